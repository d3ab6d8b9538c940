// What the line and perforator threads and the procedures report, and the window's small mode
// and status operations.
#include "mainwindow/FormMain.h"

#include "channel/CPrfThread.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/startup.h"
#include "mainwindow/CProtocolWidget.h"
#include "platform/CPrompt.h"
#include "widgets/CLabelClickable.h"
#include "widgets/fontCorrection.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/CTlgLineEdit.h"
#include "widgets/QLineEditBlocked.h"

namespace {

QString modeNameOf(int processMode)
{
    switch (processMode) {
    case ProcessModeCKS:
        return QStringLiteral("ЦКС");
    case ProcessModeSKK:
        return QStringLiteral("СКК");
    default:
        return QStringLiteral("ПС");
    }
}

void enable(QPushButton *button, bool on)
{
    // Null buttons are skipped, so slotSetTlgModeInterface() can name a mode's buttons without
    // asking which of them were created.
    if (button)
        button->setEnabled(on);
}

} // namespace

void FormMain::TlgSend(QString text)
{
    // This comes before the test for empty text, so even an empty call brings the protocol back
    // from an earlier place; only the queueing is skipped.
    if (!protocolWidget->isLastString())
        protocolWidget->reset();
    if (text.isEmpty())
        return;
    queueForLine(text);
    protocolWidget->slotProtocolDataChanged();
}

void FormMain::slotOnTlgReceived()
{
    labelRxLamp->setPalette(paletteWhite);
    takeReceivedText();
}

void FormMain::slotOnTlgSended()
{
    takeTransmittedText();
    labelTxLamp->setPalette(paletteWhite);
}

void FormMain::slotOnTlgState()
{
    const QString text = takeLineState();
    labelConnectString->setText(text);
    const bool up = lineIsUp();
    labelConnectString->setPalette(up ? paletteGreen : paletteRed);
    // There may be no panel; where there is one, its controls work only while the line is up.
    if (QFrame *panel = protocolPanel())
        panel->setEnabled(up);
}

void FormMain::slotOnPrfState()
{
    labelPrfConnectString->setText(PrfThread.getStateText());
    if (PrfThread.connected)
        labelPrfConnectString->setPalette(paletteGreen);
    else if (PrfThread.reportFailure)
        labelPrfConnectString->setPalette(paletteWhite);
    else
        labelPrfConnectString->setPalette(paletteRed);
}

// Shows the channel mode and enables the buttons it allows, by rules that differ per process mode.
// It reads only State and Options, so it can be called again at any time; the log line appears
// only when the shown text changes.
void FormMain::slotSetTlgModeInterface()
{
    const bool n = Options.noLockButtonInProtocol;
    const int mode = State.tlgMode;
    QString text = QStringLiteral("--");
    switch (Options.processMode) {
    case ProcessModeCKS: {
        // Per channel mode: text, then КГ0 КГ1 КГ2 КГ4 КГ5 (1 always, 0 only with
        // noLockButtonInProtocol).
        static const struct
        {
            const char *text;
            bool kg[5];
        } table[] = {{"--", {1, 0, 0, 0, 0}}, {"БД", {1, 0, 0, 0, 0}}, {"БА", {1, 1, 0, 0, 1}},
                     {"РБ", {1, 0, 1, 0, 0}}, {"БВ", {1, 0, 0, 0, 0}}, {"БР", {0, 0, 1, 1, 0}}};
        // Guards the table index: a mode outside 0 to 5 shows "?" and enables the buttons only
        // through noLockButtonInProtocol.
        const bool known = mode >= 0 && mode <= 5;
        text = known ? QString::fromUtf8(table[mode].text) : QStringLiteral("?");
        QPushButton *buttons[5] = {buttonKG0, buttonKG1, buttonKG2, buttonKG4, buttonKG5};
        // In mode 2 (БА) the row {1, 1, 0, 0, 1} enables КГ0, КГ1 and КГ5. known is tested before
        // the table is read, so an unknown mode never indexes it.
        for (int i = 0; i < 5; ++i)
            enable(buttons[i], n || (known && table[mode].kg[i]));
        break;
    }
    case ProcessModeSKK: {
        text = mode == 2 ? QStringLiteral("БА")
               : mode == 3 ? QStringLiteral("РБ")
               : mode == 1 ? QStringLiteral("БД")
                           : QStringLiteral("--");
        const bool call = State.callActive;
        // Dialling is the opposite of the rest: it needs no call in progress, while the buttons
        // below need one. Hanging up is possible at any time.
        enable(buttonCallNumber, !call || n);
        for (QPushButton *b : {buttonSendWho, buttonSendAO, buttonSendFile, buttonSendString,
                               buttonBell})
            enable(b, call || n);
        enable(buttonHangup, true);
        break;
    }
    case ProcessModeDirect:
        // No button depends on the channel mode here, and the label keeps "--".
        for (QPushButton *b : {buttonSendFile, buttonSendString, buttonSendText})
            enable(b, true);
        break;
    default:
        break;
    }
    if (labelTlgMode->text() != text) {
        labelTlgMode->setText(text);
        Log.addCacheServiceString(QStringLiteral("Состояние ") + text, ProtocolInfo, true);
    }
    // Restarted on every call, even when the mode text has not changed.
    State.scanDirsCountdown = 2;
}

void FormMain::updateTitles()
{
    const QString mode = modeNameOf(Options.processMode);
    const QString app = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    if (!Options.mainTitle.isEmpty()) {
        setWindowTitle(Options.mainTitle + QStringLiteral(" / ") + app + QStringLiteral(" - ")
                       + mode + QStringLiteral(" / V:") + version);
        trayIcon.setToolTip(Options.mainTitle);
    } else {
        // Without a main title the channel's name leads, or the application's name if the channel
        // has none. The tooltip then has a second line with the link: host and port for TCP, the
        // VD3_SN text otherwise.
        const QString name = State.channelName.isEmpty() ? app : State.channelName;
        setWindowTitle(name + QStringLiteral(" - ") + mode + QStringLiteral(" / V:") + version);
        const QString name2 = State.channelName.isEmpty()
                                  ? app + QStringLiteral(" (") + QString::fromLatin1(lorviApplicationVersion)
                                        + QStringLiteral(")")
                                  : State.channelName;
        const QString link = Options.TcpMode
                                 ? Options.Host + QStringLiteral(":") + QString::number(Options.Port)
                                 : Options.VD3_SN;
        trayIcon.setToolTip(name2 + QStringLiteral(" - ") + mode + QStringLiteral("\n") + link);
    }
    // Also back to the start's size when the correction went back to 0.
    applyFontCorrection(State.basePointSize, Options.fontSizeCorrect);
}

// Brings the window in line with State.manual but does not change it; toggleAutomaticMode() asks
// State for the change. In automatic mode the options cannot be opened and the panel, if there is
// one, is hidden.
void FormMain::setAutomaticInterface()
{
    QFrame *panel = protocolPanel();
    if (State.manual) {
        actionOptions->setEnabled(true);
        labelMode->setText(QStringLiteral(" РУЧНОЙ "));
        labelMode->setPalette(paletteYellow);
        if (panel)
            panel->show();
    } else {
        actionOptions->setEnabled(false);
        labelMode->setText(QStringLiteral(" АВТОМАТ "));
        labelMode->setPalette(paletteGreen);
        if (panel)
            panel->hide();
    }
    protocolWidget->setCursorEnable(State.manual);
    // A queued file may be deleted in manual mode only.
    refreshSendCommands();
}

void FormMain::setPrfInterface()
{
    const bool on = Options.usePrf;
    buttonInputToPerforator->setVisible(on);
    buttonEditorToPrf->setVisible(on);
    buttonEditorFromPrf->setVisible(on);
}

void FormMain::clickedLabelScanDirsTimeout()
{
    State.scanDirsCountdown = 2;
}

void FormMain::clickedLabelConnectString()
{
    // Restarts only a line that is down, so a stray click cannot break a working connection.
    if (!lineIsUp())
        TlgThread.restartThread();
}

void FormMain::clickedLabelPrfConnectString()
{
    if (!PrfThread.connected)
        PrfThread.restartThread();
}

void FormMain::toggleAutomaticMode()
{
    // The argument is the mode wanted: in manual mode State.manual is true, which asks for
    // automatic, and the other way round.
    State.setAutomatic(State.manual);
    protocolWidget->reset();
}

void FormMain::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // A minimised window counts as out of sight, so the click restores it and does not hide it.
    if (isHidden() || isMinimized())
        showNormal();
    else
        hide();
}

void FormMain::slotNewDay()
{
    const QDate today = Time.date;
    // The limits go up before the dates are set: a date edit holds its date within the maximum, so
    // today would be refused while yesterday is still the limit.
    for (QDateEdit *edit : {dateInput, dateOutput, dateSearchFrom, dateSearchTo})
        edit->setMaximumDate(today);
    dateInput->setDate(today);
    dateOutput->setDate(today);
    protocolWidget->setCurrentDate();
    // With 30 days to keep, on 31 March the limit is 1 March; with 0 it is today.
    const QDate limit = today.addDays(-Options.keepFilesDays);
    CUtils::clearDir(State.pathInp(), limit);
    CUtils::clearDir(State.pathOut(), limit);
    CUtils::clearInDir(State.pathPrt(), limit);
}

void FormMain::startClosingCountdown()
{
    // Mode 3, shown as РБ in CKS and SKK, gets the longer countdown of 5, the others 2. A value of
    // 0 means that no closing is under way, which systemStop() and runUntilClosed() rely on.
    State.stopCountdown = State.tlgMode == 3 ? 5 : 2;
}

void FormMain::closeApplication()
{
    if (!CPrompt::current().question(this, QStringLiteral("ЛОРВИ"),
                                     QStringLiteral("Завершить приложение?")))
        return;
    startClosingCountdown();
}

// The first request starts the ordinary countdown; a later one ends the program without waiting.
// With the first at 0 ms, one at 20 ms is dropped as its twin, while one at 800 ms counts as the
// second.
void FormMain::systemStop(const QString &reason)
{
    // The system stops a session's programs with SIGTERM and SIGHUP at once: one request.
    if (systemStopsSeen == 1 && firstSystemStop.isValid() && firstSystemStop.elapsed() < 500)
        return;
    ++systemStopsSeen;
    if (systemStopsSeen == 1) {
        firstSystemStop.start();
        Log.addCacheServiceString(QStringLiteral("Запрос на остановку приложения: ") + reason,
                                  ProtocolInfo, false);
        // A close already counting down (the operator's, another instance's) goes on as it is.
        if (State.stopCountdown == 0 && !State.closing)
            startClosingCountdown();
        return;
    }
    if (State.closing)
        return; // the window has closed: shut-down is under way
    Log.addCacheServiceString(QStringLiteral("Повторный запрос на остановку приложения: ") + reason
                                  + QStringLiteral(", выход без ожидания"),
                              ProtocolInfo, false);
    // The state is saved and both threads are stopped before the window closes. State.closing must
    // be true before close(), or closeEvent() would only hide or minimise the window.
    State.Save();
    State.stopCountdown = 0;
    TlgThread.stopThread();
    PrfThread.stopThread();
    State.closing = true;
    close();
    if (State.running)
        QCoreApplication::quit();
}

int FormMain::runUntilClosed()
{
    // The event loop can end before the program's own closing has run. A stop is then requested,
    // unless a countdown is already going, and the loop is run again so that the countdown has
    // events to work with.
    int code = QApplication::exec();
    if (!State.closing) {
        if (State.stopCountdown == 0)
            systemStop(QStringLiteral("завершение сеанса"));
        code = QApplication::exec();
    }
    return code;
}

void FormMain::reportProtocolNotWritten(const QString &fileName)
{
    Log.addCacheServiceString(QStringLiteral("Не удалось записать файл протокола ") + fileName
                                  + QStringLiteral(": протокол ведется только в окне, пока запись не станет "
                                                   "возможной"),
                              ProtocolError, false);
}

bool FormMain::eventFilter(QObject *watched, QEvent *event)
{
    // Its default would close the windows, which only hide, and then end the loop at once.
    if (watched == qApp && event->type() == QEvent::Quit) {
        systemStop(QStringLiteral("завершение сеанса"));
        // Returning true keeps the event from the application object, so the loop goes on and the
        // countdown can finish. The filter must be installed on qApp for this.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FormMain::closeEvent(QCloseEvent *event)
{
    // Only a real shut-down is accepted, and the window's settings are copied into Options at this
    // point, while the widgets still exist. Any other close leaves the program running.
    if (State.closing) {
        Options.geometryMainForm = geometry();
        Options.ShowRegisters = protocolWidget->showRegisters;
        Options.ShowInfo = protocolWidget->showInfo;
        Options.ShowCmd = protocolWidget->showCmd;
        Options.editorFromString = editorFrom->text();
        Options.editorPScriptString = editorPScript->text();
        Options.editorFKassaString = editorFKassa->text();
        Options.editorFFromString = editorFFrom->text();
        // Only a text with "$" is kept; a plain count such as 125 belongs to one telegram and is
        // stored as an empty string.
        Options.editorWordsCountShablon =
            editorWords->text().contains(QLatin1Char('$')) ? editorWords->text() : QString();
        event->accept();
        trayIcon.hide();
        return;
    }
    event->ignore();
    // Without a system tray a hidden window could not be brought back: minimise instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void FormMain::setThreadsParams()
{
    if (Options.TcpMode)
        TlgThread.setTcp(Options.Host, Options.Port, Options.AsTspSrv);
    else
        TlgThread.setVD3(Options.VD3_SN, Options.tlgBaud, false);
    // With the perforator switched off, its thread keeps the parameters it had.
    if (Options.usePrf)
        PrfThread.setRN3(Options.RN3_SN, Options.prfBaudIndex, Options.autodetectPortRN3);
}

void FormMain::changedTabWidget()
{
    // The recount also refreshes the time fields, which may have grown old while another tab was
    // in front.
    editorTextChanged();
}

void FormMain::slotInputTabKeyPressed(QKeyEvent *) {}
void FormMain::slotOutputTabKeyPressed(QKeyEvent *) {}

void FormMain::keyPressEvent(QKeyEvent *event)
{
    // The form's own handling comes first; the event then goes to the base class whatever was done
    // with it.
    FormKeyPressed(event);
    QWidget::keyPressEvent(event);
}
