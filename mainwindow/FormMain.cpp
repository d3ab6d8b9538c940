#include "mainwindow/FormMain.h"

#include "channel/CPrfThread.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/startup.h"

#include <QCoreApplication>
#include <QFile>

FormMain *mainWindow = nullptr;

FormMain::FormMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ")
                   + modeName(Options.processMode) + QStringLiteral(" / V:")
                   + QCoreApplication::applicationVersion());
    resize(800, 600);
    connect(&Time, &CTime::signal_1sec, this, &FormMain::slot_on_1sec);
}

void FormMain::slot_on_1sec()
{
    // Stop request of another instance: looked for every fifth tick.
    if (Options.checkStopFile && State.stopCountdown == 0) {
        stopCheckTick = (stopCheckTick + 1) % 5;
        if (stopCheckTick == 0 && QFile::exists(QString::fromLatin1(unlockFileName))) {
            State.stopCountdown = 5;
            Log.addCacheServiceString(QStringLiteral("Запрос на остановку приложения"),
                                      ProtocolInfo, true);
        }
    }

    // Closing countdown.
    if (State.stopCountdown != 0) {
        --State.stopCountdown;
        if (State.stopCountdown <= 1) {
            TlgThread.stopThread();
            PrfThread.stopThread();
        }
        if (State.stopCountdown == 0) {
            State.closing = true;
            close();
        }
    }
}
