#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class CPrompt;
class QThread;

// Start-up and shut-down steps of the program that need no window: the working directory from
// the command line, the single-instance guard, the start line, the diagnostic message handler,
// the final saves and the restart command.

// Lock file held by the running instance, and the stop-request file of a starting one.
constexpr char lockFileName[] = "lorvi.lck";
constexpr char unlockFileName[] = "lorvi.unlck";

constexpr char lorviApplicationName[] = "LORVI";
constexpr char lorviApplicationVersion[] = "2026.10.20";

// The working directory chosen by the command line.
struct WorkDirChoice
{
    QString appDir;   // absolute, always followed by the directory separator
    QString argument; // the argument that decided ("-dc" or "-d=..."); empty: the program's directory
};

// args: the arguments after the program name. The last "-dc" or "-d=PATH" wins; a relative
// PATH resolves against currentDir (the process's current directory at start).
WorkDirChoice workDirFromArgs(const QStringList &args, const QString &programDir,
                              const QString &currentDir);

// Makes appDir the current directory; a warning box "Нет доступа к каталогу ..." and false when
// it cannot be entered.
bool enterWorkDir(const QString &appDir, CPrompt &prompt);

// "ЦКС" for 0, "СКК" for 1, "ПС" otherwise.
QString modeName(int processMode);
// The build date as "Oct 20 2026".
QString buildDateText();
// "Запуск ------------ ЦКС ------------ V:2026.10.20 B:Oct 20 2026"
QString startLine(int processMode, const QString &version, const QString &buildDate);

// One line of the message handler: "D: text (file:line, function)\n" and W, C, F, ? kinds.
QByteArray messageLine(QtMsgType type, const QMessageLogContext &context, const QString &message);
// The Qt message handler: writes messageLine to standard error.
void Lorvi_MessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Timing of the single-instance guard (tests shorten the sleeps).
struct InstanceGuardTiming
{
    int lockWaitMs = 1000;   // waiting for the lock, first and after the old instance stopped
    int stopPollMs = 2000;   // between two tests for the stop-request file
    int stopPollCount = 9;   // sleeps before the operator is asked again
};

// The box text for a lock that could not be taken; empty for a lock held by another process
// (that case goes on to the stop-previous-instance exchange).
QString lockErrorText(QLockFile::LockError error, const QString &dir);

// The single-instance guard on lock (a lock file in dir): true when this instance holds the
// lock and may go on; false after the refusing box or a declined question (exit code 1).
// With checkStopFile on, asks whether the running instance should stop and waits for it; the
// lock is tried again on each round, so a previous instance that died does not hold the start
// for good. *stoppedPrevious tells whether the lock came through that exchange.
bool takeInstanceLock(QLockFile &lock, const QString &dir, bool checkStopFile, CPrompt &prompt,
                      const InstanceGuardTiming &timing = InstanceGuardTiming(),
                      bool *stoppedPrevious = nullptr);

// The warning for a processMode in the settings file that names no procedure.
QString unknownProcessModeText(const QString &value, int processMode);

// Start-up from loading the settings to the single-instance lock: Options.Load, the
// protocol's line width, then the guard. When the lock came through the stop-previous-instance
// exchange the settings are loaded again, since the previous instance saved its own on its
// way out. A processMode that names no procedure is then told to the operator in a warning.
// False when the start is refused.
bool loadSettingsAndLock(QLockFile &lock, CPrompt &prompt,
                         const InstanceGuardTiming &timing = InstanceGuardTiming());

// Grace times of the worker threads on the way out (tests shorten them).
struct ThreadStopTiming
{
    int lineWaits = 3;         // waits for the line thread before its last second
    int waitMs = 1000;         // one wait
    int terminateWaitMs = 100; // after terminate
};

// Asks both threads to stop (stopLine, then stopPrf), gives the line thread up to
// lineWaits + 1 waits and the perforator thread one before terminating what still runs.
// A thread that was never started costs no time. Returns when neither runs any more.
void stopWorkerThreads(QThread &lineThread, const std::function<void()> &stopLine,
                       QThread &prfThread, const std::function<void()> &stopPrf,
                       const ThreadStopTiming &timing = ThreadStopTiming());

// The steps of shut-down after both threads have ended: state and settings saved, "Выход" and an
// empty line logged, today's protocol rewritten and closed, the sound stopped, the stop-request
// file in dir removed when checkStopFile is on.
void finishRun(const QString &dir, bool checkStopFile);

// How the program starts itself again: the same program file with the same working directory.
struct RestartCommand
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
};
RestartCommand restartCommand(const QString &programFile, const WorkDirChoice &choice);
bool startDetached(const RestartCommand &command);
