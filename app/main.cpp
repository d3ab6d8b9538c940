#include "channel/CPrfThread.h"
#include "channel/CProcessCKS.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/globals.h"
#include "core/qtTranslation.h"
#include "core/startup.h"
#include "dialogs/CCksDialogs.h"
#include "mainwindow/FormMain.h"
#include "platform/CPrompt.h"
#include "platform/CStopSignals.h"
#include "widgets/fontCorrection.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QSessionManager>

#include <clocale>

// The window and tray icons are registered before every other global object is built.
namespace {
struct CompiledResources
{
    CompiledResources();
};
} // namespace

static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

CompiledResources::CompiledResources()
{
    registerIcons();
}

LORVI_GLOBAL(LORVI_ORDER_RESOURCES) static CompiledResources compiledResources;

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "ru_RU.utf-8");
    qInstallMessageHandler(Lorvi_MessageOutput);

    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "ru_RU.utf-8");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installQtTranslation(app);
    CPrompt &prompt = CPrompt::current();

    const WorkDirChoice workDir = workDirFromArgs(QCoreApplication::arguments().mid(1),
                                                  QCoreApplication::applicationDirPath(),
                                                  QDir::currentPath());
    Options.appDir = workDir.appDir;
    if (!enterWorkDir(Options.appDir, prompt))
        return 1;

    QApplication::setStyle(createProgramStyle(QApplication::font().pointSize()));

    QLockFile lock(QString::fromLatin1(lockFileName));
    if (!loadSettingsAndLock(lock, prompt))
        return 1;

    // From here a stop signal waits in its pipe for the event loop (and the window).
    CStopSignals stopSignals;
    const bool stopSignalsInstalled = stopSignals.install();

    Time.start();
    State.Load();

    State.basePointSize = QApplication::font().pointSize();
    applyFontCorrection(State.basePointSize, Options.fontSizeCorrect);

    // Service lines written before today's protocol was open (a damaged entry of the settings
    // file, say) are kept in today's protocol too, not only in "startup.prt".
    const QStringList earlyLines = Log.lines;
    Log.Load();
    for (const QString &line : earlyLines) {
        const ushort mark = line.isEmpty() ? 0 : line.at(0).unicode();
        if (mark >= ProtocolRX && mark <= ProtocolError)
            Log.addServiceString(line.mid(1), static_cast<ProtocolTypes>(mark));
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(lorviApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(lorviApplicationVersion));
    Log.addCacheServiceString(startLine(Options.processMode, QCoreApplication::applicationVersion(),
                                        buildDateText()),
                              ProtocolInfo, false);

    CCksDialogs cksDialogs;
    ProcessCKS.setDialogHooks(&cksDialogs);

    // The line thread keeps its own copy of the channel key (the settings dialog renews it).
    TlgThread.setChannelKey(Options.key);
    mainWindow = new FormMain();
    mainWindow->show();

    // A stop from the system closes as "Выход" does: the signals here, the desktop session's
    // end in the window.
    if (!stopSignalsInstalled)
        Log.addCacheServiceString(QStringLiteral("Не удалось установить обработчик сигналов остановки"),
                                  ProtocolError, false);
    QObject::connect(&stopSignals, &CStopSignals::received, mainWindow,
                     [](int signo) { mainWindow->systemStop(CStopSignals::name(signo)); });
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    // A save of the session may come without its end (a checkpoint, a logout cancelled later):
    // the data on disk, nothing closed. The end itself comes as the application's quit.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, mainWindow, [](QSessionManager &) {
        State.Save();
        Options.Save();
    });

    State.running = true;
    const int code = mainWindow->runUntilClosed();
    State.running = false;

    ThreadStopTiming timing;
    if (mainWindow->stoppedAtOnce()) {
        timing.lineWaits = 0;
        timing.waitMs = 300;
    }
    stopWorkerThreads(TlgThread, [] { TlgThread.stopThread(); }, PrfThread,
                      [] { PrfThread.stopThread(); }, timing);
    // Complete telegrams still in the buffers are filed before the counters are saved.
    ProcessCKS.fileBeforeExit();
    // Nothing of the event loop may outlive the application object.
    Time.timer.stop();
    delete mainWindow;
    mainWindow = nullptr;
    // The receipt confirmation and the category notice go while the application object exists.
    ProcessCKS.releaseDialogs();

    finishRun(Options.appDir, Options.checkStopFile);

    lock.unlock();
    if (State.restartRequested)
        startDetached(restartCommand(QCoreApplication::applicationFilePath(), workDir));
    return code;
}
