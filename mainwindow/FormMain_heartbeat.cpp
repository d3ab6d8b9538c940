// The once-a-second heartbeat: every periodic step of the program, in one fixed order.
#include "mainwindow/FormMain.h"

#include "channel/CPrfThread.h"
#include "channel/CProcessCKS.h"
#include "channel/CProcessSKK.h"
#include "channel/CSendWatch.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "channel/heartbeatSteps.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/startup.h"
#include "mainwindow/CProtocolWidget.h"
#include "widgets/CLabelClickable.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>

const CTableViewModelItem_Send *FormMain::sendQueueFirst() const
{
    const QList<CTableViewModelItem_Send> &rows = sendModel.rows();
    return rows.isEmpty() ? nullptr : &rows.first();
}

namespace {

// The heartbeat shows each value again every second: a label is touched only when its text
// changes, and a lamp only while it is lit.
void showText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void darken(QLabel *lamp, const QPalette &black)
{
    // A lamp is lit by a palette that differs from the dark one in its text colour only.
    if (lamp->palette().color(QPalette::WindowText) != black.color(QPalette::WindowText))
        lamp->setPalette(black);
}

} // namespace

void FormMain::setTrayIcon(int index)
{
    if (index == prevIconN)
        return;
    trayIcon.setIcon(icons[index]);
    prevIconN = index;
}

void FormMain::slot_on_1sec()
{
    const int mode = Options.processMode;

    // 1. First tick: the worker threads and the mode.
    if (firstStart) {
        protocolWidget->reset();
        TlgThread.start(QThread::InheritPriority);
        if (Options.usePrf) {
            PrfThread.start(QThread::InheritPriority);
            PrfThread.Activate();
            PrfThread.Deactivate();
        }
        State.setAutomatic(!Options.startInManualMode);
        if (mode == ProcessModeCKS)
            State.KG0Countdown = 5;
        else if (mode == ProcessModeSKK)
            ProcessSKK.checkAO();
        firstStart = false;
    }

    // 2. Stop request of another instance, every fifth tick.
    if (Options.checkStopFile && State.stopCountdown == 0) {
        stopCheckTick = (stopCheckTick + 1) % 5;
        if (stopCheckTick == 0 && QFile::exists(QString::fromLatin1(unlockFileName))) {
            State.stopCountdown = 5;
            Log.addCacheServiceString(QStringLiteral("Запрос на остановку приложения"),
                                      ProtocolInfo, true);
        }
    }

    // 3. The line thread's second.
    TlgThread.slotOnSec();

    // 4. Input state of the protocol view.
    protocolWidget->setInputStopped(!lineIsUp() || TlgThread.freeSlots == 0);

    // 5. Protocol file flush.
    if (Options.protocolFileNoClose) {
        if (Options.protocolFileCacheTime <= 1) {
            Log.flushPending = true;
        } else {
            flushTick = (flushTick + 1) % Options.protocolFileCacheTime;
            if (flushTick == 0)
                Log.flushPending = true;
        }
    }

    // 6. Tray icon.
    const bool quiet = State.secondsSinceTx != 0 && State.secondsSinceRx != 0;
    setTrayIcon(trayIconIndex(lineIsUp(), State.tlgMode, quiet, State.shortTestErrors, trayFrame));
    countQuietSeconds();

    // 7. Status panel.
    showText(labelFreeSlots, QString::number(TlgThread.reportedFreeSlots));
    showText(labelTime, Time.strHH_MM_SS);
    darken(labelTxLamp, paletteBlack);
    darken(labelRxLamp, paletteBlack);

    // 8. Closing countdown.
    if (State.stopCountdown != 0) {
        if (State.tlgMode == 3) {
            if (mode == ProcessModeCKS) {
                State.setAutomatic(false);
                ProcessCKS.clearOutForStop();
                ProcessCKS.SendKG(2);
            } else if (mode == ProcessModeSKK) {
                ProcessSKK.clearSKKConnection();
            }
            State.setTlgMode(0);
        }
        --State.stopCountdown;
        if (State.stopCountdown <= 1) {
            TlgThread.stopThread();
            PrfThread.stopThread();
        }
        if (State.stopCountdown == 0) {
            State.closing = true;
            close();
            // A modeless dialog still shown must not keep the event loop (and the lock) alive.
            if (State.running)
                QCoreApplication::quit();
        }
    }

    // 9. Day change.
    if (Time.strYYYYMMDD != State.YYYYMMDD) {
        Log.addCacheServiceString(QStringLiteral("Смена суток"), ProtocolInfo, true);
        State.newDay();
        Options.newDay();
        Log.Load();
        Log.addCacheServiceString(QStringLiteral("Протокол открыт. --- Тип подключения: ")
                                      + modeName(mode) + QStringLiteral(". Версия ЛОРВИ:")
                                      + QCoreApplication::applicationVersion(),
                                  ProtocolInfo, false);
        slotNewDay();
    }

    // 10. The procedure's second and the counters.
    procedureTick();
    if (mode == ProcessModeCKS || mode == ProcessModeSKK) {
        const bool cks = mode == ProcessModeCKS;
        showText(labelLineIn, CUtils::StringNNN(cks ? State.CKS_in : State.SKK_in));
        showText(labelLineOut, CUtils::StringNNN(cks ? State.CKS_out : State.SKK_out));
        showText(labelPKin, CUtils::StringNNN(State.PK_in));
        showText(labelPKout, CUtils::StringNNN(State.PK_out));
    }

    // 11. Output directory rescan.
    if (rescanStep([this] { scanDir(); }))
        showText(labelFilesFound, CUtils::StringNNN(State.scanDirsFound));
    showText(labelScanDirsTimeout, CUtils::StringNNN(State.scanDirsCountdown));

    // 12. SKK idle hang-up; 13. age of the channel mode.
    idleHangUpStep([this](const QString &text) { TlgSend(text); });
    modeAgeStep();

    // A queue that waits says what for, also while the line is down.
    sendWatchStep(sendQueueFirst());
    const CSendWatch &watch = CSendWatch::program();
    const QString waited = watch.statusTime();
    showText(labelSendWait, waited);
    if (labelSendWait->toolTip() != watch.status()) {
        labelSendWait->setToolTip(watch.status());
        labelSendWaitCaption->setToolTip(watch.status());
    }
    // Shown only while there is a wait.
    if (labelSendWait->isHidden() != waited.isEmpty()) {
        labelSendWait->setHidden(waited.isEmpty());
        labelSendWaitCaption->setHidden(waited.isEmpty());
    }

    // The short test's status gives the perforator label back once the test has stopped.
    if (shortTestShown && !State.shortTest) {
        shortTestShown = false;
        slotOnPrfState();
    }

    // 14. Nothing more while the line is down or not normal.
    if (!lineIsUp()) {
        State.autoPause = 0;
        return;
    }

    // 15. Short line test.
    if (State.shortTest) {
        TlgThread.SendTestData();
        const QString text = QStringLiteral("SHORT TEST. Error cnt=")
                             + QString::number(State.shortTestErrors) + QStringLiteral(" TX=")
                             + QString::number(State.shortTestTx) + QStringLiteral(" RX=")
                             + QString::number(State.shortTestRx);
        showText(labelPrfConnectString, text);
        shortTestShown = true;
        if (Time.time.second() == 0 && Time.time.minute() % 5 == 0) {
            Log.addCacheServiceString(QStringLiteral("---"), ProtocolInfo, false);
            Log.addCacheServiceString(text, ProtocolInfo, false);
            Log.addCacheServiceString(QStringLiteral("---"), ProtocolInfo, false);
        }
    }

    // 16-19. Automatic mode: pause, automatic call step, hand-over of the next telegram.
    automaticSteps(sendQueueFirst());
}
