#include "core/startup.h"

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "platform/CPrompt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

const char *const textAlreadyRunning =
    "Приложение ЛОРВИ уже запущено.\nРазрешено запускать только один экземпляр приложения.";

} // namespace

WorkDirChoice workDirFromArgs(const QStringList &args, const QString &programDir,
                              const QString &currentDir)
{
    WorkDirChoice choice;
    QString dir = programDir;
    for (const QString &a : args) {
        if (a == QLatin1String("-dc")) {
            dir = currentDir;
            choice.argument = a;
        } else if (a.startsWith(QLatin1String("-d="))) {
            dir = a.mid(3);
            choice.argument = a;
        }
    }
    // A relative path (an empty one included) is taken from where the program was started,
    // before the current directory changes.
    if (QDir::isRelativePath(dir))
        dir = QDir(currentDir).absoluteFilePath(dir);
    choice.appDir = dir + QDir::separator();
    return choice;
}

bool enterWorkDir(const QString &appDir, CPrompt &prompt)
{
    if (QDir::setCurrent(appDir))
        return true;
    prompt.warning(nullptr, QString(), QStringLiteral("Нет доступа к каталогу ") + appDir);
    return false;
}

QString modeName(int processMode)
{
    switch (processMode) {
    case 0:
        return QStringLiteral("ЦКС");
    case 1:
        return QStringLiteral("СКК");
    default:
        return QStringLiteral("ПС");
    }
}

QString buildDateText()
{
    // __DATE__ pads a one-digit day with a blank ("Dec  8 2026").
    return QString::fromLatin1(__DATE__).simplified();
}

QString startLine(int processMode, const QString &version, const QString &buildDate)
{
    return QStringLiteral("Запуск ------------ ") + modeName(processMode)
           + QStringLiteral(" ------------ V:") + version + QStringLiteral(" B:") + buildDate;
}

QByteArray messageLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *kind = "?";
    switch (type) {
    case QtDebugMsg:
        kind = "D";
        break;
    case QtWarningMsg:
        kind = "W";
        break;
    case QtCriticalMsg:
        kind = "C";
        break;
    case QtFatalMsg:
        kind = "F";
        break;
    default:
        break;
    }
    QByteArray line(kind);
    line += ": ";
    line += message.toLocal8Bit();
    line += " (";
    line += context.file ? context.file : "";
    line += ':';
    line += QByteArray::number(static_cast<unsigned>(context.line));
    line += ", ";
    line += context.function ? context.function : "";
    line += ")\n";
    return line;
}

void Lorvi_MessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = messageLine(type, context, message);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString lockErrorText(QLockFile::LockError error, const QString &dir)
{
    switch (error) {
    case QLockFile::LockFailedError:
        return QString();
    case QLockFile::NoError:
        return QStringLiteral("Блокировка файла lorvi.lck произведена\n");
    case QLockFile::PermissionError:
        return QStringLiteral("Нет прав записи в каталог ") + dir + QStringLiteral(".\n");
    default:
        return QStringLiteral("Ошибка создания файла lorvi.lck\n");
    }
}

bool takeInstanceLock(QLockFile &lock, const QString &dir, bool checkStopFile, CPrompt &prompt,
                      const InstanceGuardTiming &timing, bool *stoppedPrevious)
{
    if (stoppedPrevious)
        *stoppedPrevious = false;
    const QString stopFile = QDir(dir).filePath(QString::fromLatin1(unlockFileName));
    if (lock.tryLock(timing.lockWaitMs)) {
        // No instance ran here: a stop request still lying about is left over from an instance
        // that never ended normally, and would make this one close itself.
        QFile::remove(stopFile);
        return true;
    }

    const QString refusal = lockErrorText(lock.error(), dir);
    if (!refusal.isEmpty()) {
        prompt.warning(nullptr, QString(), refusal);
        return false;
    }

    if (!checkStopFile) {
        prompt.warning(nullptr, QString(), QString::fromUtf8(textAlreadyRunning));
        return false;
    }

    for (;;) {
        QFile::remove(stopFile);
        if (!prompt.question(nullptr, QStringLiteral("ЛОРВИ"),
                             QStringLiteral("Приложение уже запущено. Остановить предыдущий экземпляр?")))
            return false;
        {
            QFile request(stopFile);
            if (request.open(QIODevice::WriteOnly))
                request.close();
        }
        for (int i = 0; i < timing.stopPollCount && QFile::exists(stopFile); ++i)
            QThread::msleep(static_cast<unsigned long>(timing.stopPollMs));
        if (!QFile::exists(stopFile))
            break;
        // Nobody took the request: an instance that died leaves a lock that can be taken now.
        if (lock.tryLock(0)) {
            QFile::remove(stopFile);
            if (stoppedPrevious)
                *stoppedPrevious = true;
            return true;
        }
    }

    // The running instance has removed the request on its way out and is releasing the lock:
    // this one goes on only once it holds the lock itself.
    if (lock.tryLock(timing.lockWaitMs)) {
        if (stoppedPrevious)
            *stoppedPrevious = true;
        return true;
    }
    prompt.warning(nullptr, QString(), QString::fromUtf8(textAlreadyRunning));
    return false;
}

QString unknownProcessModeText(const QString &value, int processMode)
{
    return QStringLiteral("В файле настроек lorvi.ini неизвестный режим обмена: processMode = «%1».\n"
                          "Запускается режим %2. Выберите режим обмена в настройках.")
        .arg(value, modeName(processMode));
}

namespace {

// Steps 6 and 7 of start-up.
void loadSettings()
{
    Options.Load();
    Log.lineWidthLimit = Options.limitProtocolStringWidth ? Options.protocolStringWidth : 0;
}

} // namespace

bool loadSettingsAndLock(QLockFile &lock, CPrompt &prompt, const InstanceGuardTiming &timing)
{
    loadSettings();
    bool stoppedPrevious = false;
    if (!takeInstanceLock(lock, Options.appDir, Options.checkStopFile, prompt, timing, &stoppedPrevious))
        return false;
    // What the previous instance saved at its exit is newer than what was read above.
    if (stoppedPrevious)
        loadSettings();
    // A mistyped procedure is not started without a word: the operator reads which one runs
    // before the line is opened.
    if (!Options.unknownProcessMode().isNull())
        prompt.warning(nullptr, QStringLiteral("ЛОРВИ"), unknownProcessModeText(Options.unknownProcessMode(),
                                                                              Options.processMode));
    return true;
}

namespace {

// Terminates a thread still running after one more wait. The globals outlive the application
// object: a QThread must not be left running when they are destroyed.
void terminateIfRunning(QThread &thread, const ThreadStopTiming &timing)
{
    if (!thread.isRunning() || thread.wait(static_cast<unsigned long>(timing.waitMs)))
        return;
    thread.terminate();
    if (!thread.wait(static_cast<unsigned long>(timing.terminateWaitMs)))
        thread.wait(static_cast<unsigned long>(20 * timing.terminateWaitMs));
}

} // namespace

void stopWorkerThreads(QThread &lineThread, const std::function<void()> &stopLine,
                       QThread &prfThread, const std::function<void()> &stopPrf,
                       const ThreadStopTiming &timing)
{
    stopLine();
    stopPrf();
    for (int i = 0; i < timing.lineWaits && lineThread.isRunning(); ++i)
        lineThread.wait(static_cast<unsigned long>(timing.waitMs));
    terminateIfRunning(lineThread, timing);
    // The perforator thread has no loop that polls the request: it gets one wait.
    terminateIfRunning(prfThread, timing);
}

void finishRun(const QString &dir, bool checkStopFile)
{
    State.Save();
    Options.Save();
    Log.addCacheServiceString(QStringLiteral("Выход"), ProtocolInfo, false);
    Log.addCacheServiceString(QString(), ProtocolInfo, false);
    Log.rewriteAll = true;
    Log.Save();
    sound.stop();
    if (checkStopFile)
        QFile::remove(QDir(dir).filePath(QString::fromLatin1(unlockFileName)));
}

RestartCommand restartCommand(const QString &programFile, const WorkDirChoice &choice)
{
    RestartCommand command;
    command.program = programFile;
    command.workingDirectory = choice.appDir;
    // The restart applies the settings just saved in this working directory, so the new
    // instance is given the same one (as an absolute path).
    if (!choice.argument.isEmpty())
        command.arguments << QStringLiteral("-d=") + QDir::cleanPath(choice.appDir);
    return command;
}

bool startDetached(const RestartCommand &command)
{
    return QProcess::startDetached(command.program, command.arguments, command.workingDirectory);
}
