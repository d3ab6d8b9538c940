// The operator's line work in the protocol tab: typing to the line, window keys, the
// procedure buttons, the protocol menu.
#include "mainwindow/FormMain.h"

#include "channel/CProcess.h"
#include "channel/CProcessCKS.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CStringDialog.h"
#include "dialogs/CTextDialog.h"
#include "mainwindow/CProtocolWidget.h"
#include "platform/CPrompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>

namespace {

// Shift is left out because it belongs to ordinary typing. With Ctrl, Alt or a keypad key no text
// is sent; Ctrl alone goes on to the command switch in ProtocolKeyPressed(), and Ctrl with the
// keypad plus or minus is a font step in FormKeyPressed().
constexpr Qt::KeyboardModifiers typingBlockers =
    Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier;

// What a key typed in the protocol view puts on the line: Enter as CR LF, "@" alone and
// unfiltered, else the text in upper case cut to what the line can carry, masked when a
// national language is in use. Empty when the key types nothing the line can carry.
QString typedLineText(QString text)
{
    // at(0) needs a non-empty text, which ProtocolKeyPressed() checks before the call. The LF
    // added to Enter's CR goes through the same filter below as other text.
    if (text.at(0) == QLatin1Char('\r'))
        text += QLatin1Char('\n');
    else if (text.at(0) == QLatin1Char('@'))
        return QStringLiteral("@");
    // Upper case comes before the filter, so the filter judges the letters in the form they are
    // sent in. Masking comes last and is skipped when nothing is left.
    text = QStringClearNonMTK2(text.toUpper());
    if (!text.isEmpty() && Options.nationalLanguageUse != 0)
        maskNationalLanguage(text);
    return text;
}

// Application font and the view's font one point larger or smaller, within 6..24 points.
void stepFonts(QWidget *view, int step)
{
    QFont app = QApplication::font();
    const int size = app.pointSize();
    // The limits are tested on the application font alone: at 6 a step down is refused, at 23 a
    // step up still gives 24, at 24 it is refused. The view's own font then moves by the same
    // step.
    if ((step < 0 && size <= 6) || (step > 0 && size > 23))
        return;
    app.setPointSize(size + step);
    QApplication::setFont(app);
    QFont own = view->font();
    own.setPointSize(own.pointSize() + step);
    view->setFont(own);
}

// Runs at both ends of a test: at the start so that the counts begin from zero, at the end only
// after the totals are logged.
void zeroShortTest()
{
    State.shortTestTx = 0;
    State.shortTestRx = 0;
    State.shortTestErrors = 0;
    State.shortTestReceived.clear();
}

// While State.shortTest is set, ProtocolKeyPressed() sends nothing the operator types, so his keys
// do not mix into the test.
void toggleShortTest()
{
    if (!State.shortTest) {
        State.shortTest = true;
        Log.addCacheServiceString(QStringLiteral("START SHORT TEST"), ProtocolInfo, false);
        zeroShortTest();
        return;
    }
    State.shortTest = false;
    Log.addCacheServiceString(QStringLiteral("CANCEL SHORT TEST"), ProtocolInfo, false);
    Log.addCacheServiceString(QStringLiteral("Err=%1 TX=%2 RX=%3")
                                  .arg(State.shortTestErrors)
                                  .arg(State.shortTestTx)
                                  .arg(State.shortTestRx),
                              ProtocolInfo, false);
    zeroShortTest();
}

// The whole file, or false when it cannot be opened or read to its end.
bool readWholeFile(const QString &path, QByteArray *data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    // readAll() gives back what it got even when a read fails midway, so the error state and the
    // length are both checked. A sequential device has no size to compare with and passes on the
    // error state alone. On false, *data may hold part of the file.
    return file.error() == QFileDevice::NoError && (file.isSequential() || data->size() >= file.size());
}

} // namespace

// Works in two stages. In manual mode with no short test running, a key that yields line text is
// sent and the method returns; otherwise the Ctrl commands are tried. What is left reaches the
// second switch, which moves the view in automatic mode and during a test too.
void FormMain::ProtocolKeyPressed(QKeyEvent *event)
{
    if (State.manual && !State.shortTest) {
        const QString text = event->text();
        if (!text.isEmpty() && !(event->modifiers() & typingBlockers)) {
            const QString line = typedLineText(text);
            // Escape also carries a text, the ESC character. It reaches the view switch below when
            // the filter leaves nothing of it, because an empty line falls through here instead of
            // returning.
            if (!line.isEmpty()) {
                TlgSend(line);
                return;
            }
        }
        // The match is on Ctrl exactly: Ctrl with Shift runs none of these commands.
        if (event->modifiers() == Qt::ControlModifier) {
            const int mode = Options.processMode;
            switch (event->key()) {
            case Qt::Key_E:
                if (mode == ProcessModeSKK)
                    TlgSend(QStringLiteral("@E"));
                break;
            case Qt::Key_H:
                if (mode == ProcessModeSKK)
                    ProcessSKK.immediateHangUp();
                break;
            case Qt::Key_L:
                TlgSend(QStringLiteral("@L"));
                break;
            case Qt::Key_V:
                TlgSend(QStringLiteral("@V"));
                break;
            case Qt::Key_P:
                // One key serves both directions, and protectedMode tells which way to switch.
                if (Options.enableProtectedSend && mode != ProcessModeCKS) {
                    if (TlgThread.protectedMode)
                        TlgThread.stopProtectedMode();
                    else
                        TlgThread.startProtectedMode();
                }
                break;
            default:
                break;
            }
        }
    }

    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape acts in steps: away from the last string it only resets the view, and typed text
        // is dropped only by a press made at the last string. Leaving an older part of the
        // protocol thus costs no typing.
        if (!protocolWidget->isLastString()) {
            protocolWidget->reset();
        } else if (State.manual) {
            // Typed text not yet handed to the adapter is dropped; the text of a file going out
            // stays, or the file would be taken for sent with its end missing.
            dropTypedText();
        }
        break;
    case Qt::Key_Home:
        protocolWidget->toFirstLine();
        break;
    case Qt::Key_End:
        protocolWidget->toLastLine();
        break;
    case Qt::Key_Up:
        protocolWidget->move(-1);
        break;
    case Qt::Key_Down:
        protocolWidget->move(1);
        break;
    case Qt::Key_PageUp:
        protocolWidget->movePage(-1);
        break;
    case Qt::Key_PageDown:
        protocolWidget->movePage(1);
        break;
    default:
        break;
    }
}

void FormMain::FormKeyPressed(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    if (mods == Qt::AltModifier) {
        switch (key) {
        case Qt::Key_A:
            // Handing over the current manual flag asks for the opposite mode: manual true means
            // automatic on.
            State.setAutomatic(State.manual);
            protocolWidget->reset();
            break;
        case Qt::Key_X:
            closeApplication();
            break;
        case Qt::Key_T:
            if (State.manual && Options.processMode == ProcessModeDirect)
                toggleShortTest();
            break;
        default:
            break;
        }
    } else if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
        // Only the date field on the open tab goes back to today, which also lets scanDir()
        // refresh its list again. The sound stops whichever tab is open.
        QWidget *tab = tabWidget->currentWidget();
        if (tab && tab->isAncestorOf(dateInput))
            dateInput->setDate(Time.date);
        else if (tab && tab->isAncestorOf(dateOutput))
            dateOutput->setDate(Time.date);
        sound.stop();
    } else if (mods == (Qt::ControlModifier | Qt::KeypadModifier)) {
        // The keypad flag is part of the match, so plus and minus on the main keys leave the fonts
        // alone.
        if (key == Qt::Key_Minus)
            stepFonts(protocolWidget, -1);
        else if (key == Qt::Key_Plus)
            stepFonts(protocolWidget, 1);
    }
}

void FormMain::slotSendKG0()
{
    ProcessCKS.SendKG(0);
}

void FormMain::slotSendKG1()
{
    protocolWidget->reset();
    ProcessCKS.SendKG(1);
}

void FormMain::slotSendKG2()
{
    protocolWidget->reset();
    ProcessCKS.SendKG(2);
}

void FormMain::slotSendKG4()
{
    ProcessCKS.SendKG(4);
}

void FormMain::slotSendKG5()
{
    ProcessCKS.SendKG(5);
}

// Hands TlgSend() the same "@E" command as Ctrl+E in ProtocolKeyPressed().
void FormMain::protocolAccept()
{
    TlgSend(QStringLiteral("@E"));
}

void FormMain::protocolCallNumber()
{
    CAbonentNumberDialog dialog(this);
    if (dialog.exec(State.lastManualCallNumber, QStringLiteral("Номер абонента")) != 1)
        return;
    // The number is remembered only once a call is asked for, so a cancelled dialog still offers
    // the previous one next time.
    ProcessSKK.callNumber(dialog.resultText);
    State.lastManualCallNumber = dialog.resultText;
}

void FormMain::protocolSendWho()
{
    CProcess::SendTlgText(QStringLiteral("#*"));
}

void FormMain::protocolSendAO()
{
    CProcess::SendTlgText(QStringLiteral("#<>") + Options.AO);
}

void FormMain::protocolSendFile()
{
    const QString path = CPrompt::current().openFileName(this, QStringLiteral("Отправка файла"),
                                                         QString(), QStringLiteral("Все (*.*)"));
    if (path.isEmpty())
        return;
    // The path is logged before the read, so a read error below stands in the protocol next to the
    // attempt it belongs to.
    Log.addCacheServiceString(QStringLiteral("Передача файла:") + path, ProtocolInfo, true);
    QByteArray data;
    if (!readWholeFile(path, &data)) {
        Log.addCacheServiceString(QStringLiteral("Невозможно прочитать файл:") + path,
                                  ProtocolError, true);
        return;
    }
    // A file's text carries no adapter commands.
    QString text = CUtils::CorrectCodePageToUtf8(data);
    // For example, "A@L" in a file goes out as "A(A)L", so its "@L" is not taken for the command
    // that Ctrl+L sends.
    text.replace(QLatin1Char('@'), QStringLiteral("(A)"));
    TlgSend(text);
}

// The entered text is passed on unchanged, "@" included, unlike the text of a file in
// protocolSendFile().
void FormMain::protocolSendString()
{
    CStringDialog dialog(this);
    if (dialog.exec(QString(), QStringLiteral("Строка для передачи")) == 1)
        TlgSend(dialog.resultText);
}

void FormMain::protocolSendText()
{
    CTextDialog dialog(this);
    if (dialog.exec(QString(), QStringLiteral("Тест для передачи")) == 1)
        TlgSend(dialog.resultText);
}

void FormMain::protocolBell()
{
    TlgSend(QString(12, QChar(0x042E))); // "Ю", the bell of the figures register
}

// Goes through clearSKKConnection(), a different call from the immediateHangUp() behind Ctrl+H.
void FormMain::protocolHangup()
{
    ProcessSKK.clearSKKConnection();
}

void FormMain::slotProtocolContextMenuEvent(QContextMenuEvent *event)
{
    // A negative selEnd means there is no selection to punch. The visibility is worked out anew
    // before each showing, because the selection, the clipboard and the manual state change
    // between calls.
    const bool punch = Options.usePrf && protocolWidget->selEnd >= 0;
    actionProtocolRcvToPerforator->setVisible(punch);
    actionProtocolSndToPerforator->setVisible(punch);
    actionProtocolSendClipboard->setVisible(State.manual
                                            && !QApplication::clipboard()->text().isEmpty());
    protocolMenu->exec(event->globalPos());
}

void FormMain::slotProtocolCopy()
{
    // The argument picks the side of the exchange: 0 for the plain copy, 1 for received, 2 for
    // sent. getSelect() takes the same 1 and 2 for the perforator.
    protocolWidget->copyToClipboard(0);
}

void FormMain::slotProtocolCopyRcv()
{
    protocolWidget->copyToClipboard(1);
}

void FormMain::slotProtocolCopySnd()
{
    protocolWidget->copyToClipboard(2);
}

void FormMain::slotProtocolRcvToPerforator()
{
    CPerforatorOutDialog dialog(this);
    dialog.Print(protocolWidget->getSelect(1));
}

void FormMain::slotProtocolSndToPerforator()
{
    CPerforatorOutDialog dialog(this);
    dialog.Print(protocolWidget->getSelect(2));
}

void FormMain::slotProtocolSendClipboard()
{
    QString text = QApplication::clipboard()->text();
    // Text on a single line, or with a ">" anywhere, takes the other filter and is sent without a
    // question.
    if (text.contains(QLatin1Char('>')) || !text.contains(QLatin1Char('\n'))) {
        TlgSend(QStringClearNonMTK2SkipCRNL(text));
        return;
    }
    // One CR anywhere is enough to skip the question. Without it, "A\nB" becomes "A\r\nB" on Yes,
    // keeps its bare LF on No, and on Cancel nothing is sent.
    if (!text.contains(QLatin1Char('\r'))) {
        const CPrompt::Answer answer = CPrompt::current().questionYesNoCancel(
            this, QStringLiteral("ЛОРВИ"),
            QStringLiteral("Выполнить преобразования (ПС -> ВК+ПС) во вставляемом тексте?"));
        if (answer == CPrompt::Cancel)
            return;
        if (answer == CPrompt::Yes)
            text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    TlgSend(QStringClearNonMTK2(text));
}
