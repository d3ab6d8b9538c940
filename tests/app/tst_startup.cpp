/*
 * Exercises what the program does around its main work: choosing and entering the working
 * directory, taking the single-instance lock, loading settings, stopping worker threads and saving
 * on exit. A running instance is played by a second QLockFile on the same path, in some tests with
 * a std::thread that answers the stop request. Questions and warnings go to a ScriptedPrompt,
 * which gives the queued answers and records the calls for comparison. The tests share one
 * process, so the current directory and the globals Options, Log, State, Time and sound carry over
 * from one to the next; a test that moves the directory puts it back.
 */
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/startup.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Compared character by character, line break included, so a change of wording in the program has
// to be made here too.
const QString alreadyRunning = QStringLiteral(
    "Приложение ЛОРВИ уже запущено.\nРазрешено запускать только один экземпляр приложения.");
const QString stopQuestion = QStringLiteral("Приложение уже запущено. Остановить предыдущий экземпляр?");

// Short waits for the tests that run into a held lock or an unanswered stop request. The helper
// threads look for the request file every 5 ms, well inside the 20 ms poll step, so they can react
// before the polling runs out.
InstanceGuardTiming fastTiming()
{
    InstanceGuardTiming t;
    t.lockWaitMs = 100;
    t.stopPollMs = 20;
    t.stopPollCount = 3;
    return t;
}

// Protocol lines with the type marks and the time stamp taken off.
QStringList protocolTexts(const QString &file)
{
    QStringList result;
    // A file that ends in a line feed yields one more, empty entry at the end of the list; callers
    // have to allow for it.
    const QStringList lines = QString::fromUtf8(readWholeFile(file)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // The mark bytes go first because the time pattern below is anchored to the start of the
        // line: a mark left in front of the stamp would keep it from matching. With both steps
        // "\x01" followed by "12:34:56 Выход\r" becomes "Выход".
        line.remove(QRegularExpression(QStringLiteral("[\\x01-\\x04\\r]")));
        // The space is optional, so a line that holds nothing but a stamp becomes empty too.
        line.remove(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ?")));
        result << line;
    }
    return result;
}

// A worker thread that ends when asked (or, stubborn, never by itself).
class WorkerThread : public QThread
{
public:
    // endDelayMs_ is the time the thread still needs after it was asked to end; a stubborn thread
    // never gets that far.
    explicit WorkerThread(bool stubborn_, int endDelayMs_ = 0)
        : stubborn(stubborn_), endDelayMs(endDelayMs_) {}
    // Atomic because the test thread writes it while run() polls it from the worker.
    std::atomic<bool> stopRequested{false};
    // Set by the last statement of run(), so it stays false for a thread that was terminated as
    // well as for one never started.
    std::atomic<bool> endedNormally{false};

protected:
    void run() override
    {
        // For a stubborn thread the request is not even looked at, so only termination ends this
        // loop.
        while (stubborn || !stopRequested)
            QThread::msleep(5);
        QThread::msleep(static_cast<unsigned long>(endDelayMs));
        endedNormally = true;
    }

private:
    bool stubborn;
    int endDelayMs;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot it is named after, which then runs once for each row; QFETCH and QTEST read
// the columns of the current row by name.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void workDir_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QString>("argument");

        // The directory is passed in without a final separator and has to come back with one,
        // since file names are appended to it directly.
        QTest::newRow("no argument: program's directory") << QStringList() << "/opt/lorvi/" << "";
        QTest::newRow("-dc") << QStringList{"-dc"} << "/home/op/" << "-dc";
        QTest::newRow("-d=") << QStringList{"-d=/srv/tlg"} << "/srv/tlg/" << "-d=/srv/tlg";
        // Together with the next row this fixes that the last directory argument wins, whichever
        // of the two kinds it is, and that the argument reported is the one that won.
        QTest::newRow("-dc then -d=") << QStringList{"-dc", "-d=/srv/tlg"} << "/srv/tlg/"
                                      << "-d=/srv/tlg";
        QTest::newRow("-d= then -dc") << QStringList{"-d=/srv/tlg", "-dc"} << "/home/op/" << "-dc";
        // -dc counts only as a whole word and -d only with its equals sign; anything else leaves
        // the program's directory and an empty argument.
        QTest::newRow("-dcx changes nothing") << QStringList{"-dcx"} << "/opt/lorvi/" << "";
        QTest::newRow("-d alone changes nothing") << QStringList{"-d"} << "/opt/lorvi/" << "";
        // The upper-case -DC comes last and would win if case were ignored; the expected "/a/"
        // shows that it is not.
        QTest::newRow("others ignored") << QStringList{"-x", "-d=/a", "file", "-DC"} << "/a/"
                                        << "-d=/a";
        QTest::newRow("relative -d= from the start directory") << QStringList{"-d=work/one"}
                                                               << "/home/op/work/one/"
                                                               << "-d=work/one";
        // The separator is added without looking at what is there. The doubled one still names the
        // same directory.
        QTest::newRow("trailing separator gets a second one") << QStringList{"-d=/srv/tlg/"}
                                                              << "/srv/tlg//" << "-d=/srv/tlg/";
        // An empty relative path resolves to the start directory itself, so the result is the same
        // as for -dc while the argument stays "-d=".
        QTest::newRow("empty -d= is the start directory") << QStringList{"-d="} << "/home/op/"
                                                          << "-d=";
    }
    void workDir()
    {
        QFETCH(QStringList, args);
        const WorkDirChoice c = workDirFromArgs(args, QStringLiteral("/opt/lorvi"),
                                                QStringLiteral("/home/op"));
        QTEST(c.appDir, "appDir");
        QTEST(c.argument, "argument");
    }

    void enterWorkDir_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing") << true;
        QTest::newRow("missing") << false;
    }
    void enterWorkDir()
    {
        QFETCH(bool, exists);
        QTemporaryDir tmp;
        const QString before = QDir::currentPath();
        // The directory "none" is never created, so entering it must fail.
        const QString dir = tmp.path() + (exists ? QStringLiteral("/") : QStringLiteral("/none/"));
        ScriptedPrompt prompt;
        // The leading :: is needed: inside the class the plain name finds this test slot, which
        // takes no arguments, and hides the function under test.
        QCOMPARE(::enterWorkDir(dir, prompt), exists);
        if (exists) {
            // The temporary path may lead through a symbolic link while currentPath() reports the
            // resolved one, hence the canonical form on the expected side.
            QCOMPARE(QDir::currentPath(), QDir(tmp.path()).canonicalPath());
            QCOMPARE(prompt.calls.size(), 0);
        } else {
            // A refused change must leave the process where it was, with one warning that names
            // the directory.
            QCOMPARE(QDir::currentPath(), before);
            QCOMPARE(prompt.texts(QStringLiteral("warning")),
                     QStringList{QStringLiteral("Нет доступа к каталогу ") + dir});
        }
        // The current directory belongs to the whole process, and tmp is deleted when this test
        // returns; without this step later tests would start in a directory that is gone.
        QDir::setCurrent(before);
    }

    void startLineText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("line");
        QTest::newRow("CKS") << 0 << "Запуск ------------ ЦКС ------------ V:2026.10.20 B:Oct 20 2026";
        QTest::newRow("SKK") << 1 << "Запуск ------------ СКК ------------ V:2026.10.20 B:Oct 20 2026";
        QTest::newRow("direct") << 2 << "Запуск ------------ ПС ------------ V:2026.10.20 B:Oct 20 2026";
        // A number outside the known modes gets the same text as mode 2.
        QTest::newRow("other") << 7 << "Запуск ------------ ПС ------------ V:2026.10.20 B:Oct 20 2026";
    }
    void startLineText()
    {
        QFETCH(int, mode);
        QTEST(startLine(mode, QStringLiteral("2026.10.20"), QStringLiteral("Oct 20 2026")), "line");
        // The date changes with each build, so only its form is checked. The compiler's __DATE__
        // pads days below ten with a second space, as in "Oct  5 2026"; this pattern accepts only
        // "Oct 5 2026".
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [1-9]\\d? \\d{4}$"))
                    .match(buildDateText())
                    .hasMatch());
    }

    void messageFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withContext");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << true << QByteArray("D: текст (a.cpp:12, f())\n");
        QTest::newRow("warning") << int(QtWarningMsg) << true << QByteArray("W: текст (a.cpp:12, f())\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << true << QByteArray("C: текст (a.cpp:12, f())\n");
        QTest::newRow("fatal") << int(QtFatalMsg) << true << QByteArray("F: текст (a.cpp:12, f())\n");
        // Info messages have no letter of their own and get the question mark.
        QTest::newRow("info") << int(QtInfoMsg) << true << QByteArray("?: текст (a.cpp:12, f())\n");
        QTest::newRow("no context") << int(QtWarningMsg) << false << QByteArray("W: текст (:0, )\n");
    }
    void messageFormat()
    {
        QFETCH(int, type);
        QFETCH(bool, withContext);
        const QMessageLogContext context = withContext
                                               ? QMessageLogContext("a.cpp", 12, "f()", nullptr)
                                               : QMessageLogContext();
        QTEST(messageLine(QtMsgType(type), context, QStringLiteral("текст")), "line");
    }

    void restart_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("restartArgs");
        QTest::newRow("program's directory") << QStringList() << QStringList();
        // The path has to be absolute because the new process starts in the chosen directory:
        // "-d=work" passed on as it stands would be resolved again from /home/op/work and end in
        // /home/op/work/work.
        QTest::newRow("relative -d=") << QStringList{"-d=work"} << QStringList{"-d=/home/op/work"};
        QTest::newRow("-dc") << QStringList{"-dc"} << QStringList{"-d=/home/op"};
        // The choice itself holds "/srv/tlg//". Passing the path on without a separator makes the
        // next start arrive at "/srv/tlg/", so slashes do not pile up from restart to restart.
        QTest::newRow("trailing separator") << QStringList{"-d=/srv/tlg/"} << QStringList{"-d=/srv/tlg"};
    }
    void restart()
    {
        QFETCH(QStringList, args);
        const WorkDirChoice c = workDirFromArgs(args, QStringLiteral("/opt/lorvi"),
                                                QStringLiteral("/home/op"));
        const RestartCommand r = restartCommand(QStringLiteral("/opt/lorvi/lorvi"), c);
        QCOMPARE(r.program, QStringLiteral("/opt/lorvi/lorvi"));
        QTEST(r.arguments, "restartArgs");
        QCOMPARE(r.workingDirectory, c.appDir);
    }

    // No instance runs: the lock is taken at once, and a stop request left over from an
    // instance that did not end normally is cleared (it would close this one).
    void guardFreeLock()
    {
        QTemporaryDir tmp;
        // An empty file stands for the request here and below; the tests look only at whether it
        // exists.
        QVERIFY(writeWholeFile(tmp.filePath(QStringLiteral("lorvi.unlck")), QByteArray()));
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        QVERIFY(takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), true, prompt, fastTiming()));
        QVERIFY(lock.isLocked());
        QCOMPARE(prompt.calls.size(), 0);
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("lorvi.unlck"))));
    }

    void guardCheckStopFileOff()
    {
        QTemporaryDir tmp;
        QLockFile holder(tmp.filePath(QStringLiteral("lorvi.lck")));
        // A timeout of 0 means one attempt without waiting. The lock belongs to the QLockFile
        // object, so a second object on the same path is refused even within this process.
        QVERIFY(holder.tryLock(0));
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        // This "yes" must stay unused: with the stop-request guard off the operator gets the
        // warning and no question, as the count below confirms.
        prompt.answers << true;
        QVERIFY(!takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), false, prompt, fastTiming()));
        QCOMPARE(prompt.texts(QStringLiteral("warning")), QStringList{alreadyRunning});
        QCOMPARE(prompt.calls[0].title, QString());
        QCOMPARE(prompt.count(QStringLiteral("question")), 0);
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("lorvi.unlck"))));
    }

    // A running instance's lock stays valid when it is older than the stale-lock time.
    void guardOldLockOfLiveInstance()
    {
        QTemporaryDir tmp;
        QLockFile holder(tmp.filePath(QStringLiteral("lorvi.lck")));
        QVERIFY(holder.tryLock(0));
        QTest::qWait(50);
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        // The holder's lock is at least 50 ms old by now, so with a limit of 10 ms it counts as
        // stale by age alone, although its process is alive. The guard must refuse all the same.
        lock.setStaleLockTime(10);
        ScriptedPrompt prompt;
        QVERIFY(!takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), false, prompt, fastTiming()));
        QCOMPARE(prompt.texts(QStringLiteral("warning")), QStringList{alreadyRunning});
        QVERIFY(holder.isLocked());
    }

    void guardAnswerNo()
    {
        QTemporaryDir tmp;
        const QString stopFile = tmp.filePath(QStringLiteral("lorvi.unlck"));
        QVERIFY(writeWholeFile(stopFile, QByteArray())); // left over from an earlier request
        QLockFile holder(tmp.filePath(QStringLiteral("lorvi.lck")));
        QVERIFY(holder.tryLock(0));
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        // Starts as true so that the check below also fails if the question is never asked.
        bool fileAtQuestion = true;
        // Looks at the file at the moment of the question, because its absence afterwards would
        // not show when it was removed. The old request has to be gone before the operator
        // decides.
        prompt.onQuestion = [&](const ScriptedPrompt::Call &) { fileAtQuestion = QFile::exists(stopFile); };
        prompt.answers << false;
        QVERIFY(!takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), true, prompt, fastTiming()));
        QCOMPARE(prompt.calls.size(), 1);
        QCOMPARE(prompt.calls[0].kind, QStringLiteral("question"));
        QCOMPARE(prompt.calls[0].title, QStringLiteral("ЛОРВИ"));
        QCOMPARE(prompt.calls[0].text, stopQuestion);
        QVERIFY(!fileAtQuestion);
        QVERIFY(!QFile::exists(stopFile));
        QVERIFY(!lock.isLocked());
    }

    // The running instance does not react: after the wait the operator is asked again.
    void guardAsksAgainWhenNotStopped()
    {
        QTemporaryDir tmp;
        const QString stopFile = tmp.filePath(QStringLiteral("lorvi.unlck"));
        QLockFile holder(tmp.filePath(QStringLiteral("lorvi.lck")));
        QVERIFY(holder.tryLock(0));
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        QList<bool> requestSeen;
        prompt.onQuestion = [&](const ScriptedPrompt::Call &) { requestSeen << QFile::exists(stopFile); };
        // The first answer places a request that nobody takes, so the polling runs out and the
        // question returns; the second answer ends the exchange. No warning follows, since the
        // operator declined.
        prompt.answers << true << false;
        QVERIFY(!takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), true, prompt, fastTiming()));
        QCOMPARE(prompt.count(QStringLiteral("question")), 2);
        QCOMPARE(prompt.count(QStringLiteral("warning")), 0);
        QCOMPARE(requestSeen, (QList<bool>{false, false})); // removed again before each question
        QVERIFY(!QFile::exists(stopFile));
    }

    // The request disappears. releaseLock: the old instance has also released the lock.
    void guardAfterRequestTaken_data()
    {
        QTest::addColumn<bool>("releaseLock");
        QTest::newRow("old instance ended") << true;
        QTest::newRow("request removed but lock still held") << false;
    }
    void guardAfterRequestTaken()
    {
        QFETCH(bool, releaseLock);
        QTemporaryDir tmp;
        const QString stopFile = tmp.filePath(QStringLiteral("lorvi.unlck"));
        QLockFile holder(tmp.filePath(QStringLiteral("lorvi.lck")));
        QVERIFY(holder.tryLock(0));
        std::atomic<bool> done{false};
        // Plays the running instance. The done flag lets the thread end even if no request is ever
        // written; without it join() would wait for good.
        std::thread oldInstance([&] {
            while (!done && !QFile::exists(stopFile))
                QThread::msleep(5);
            // The request goes before the lock, so for a moment the file is gone while the lock is
            // still held. The guard must then wait for the lock instead of giving up at once.
            QFile::remove(stopFile);
            if (releaseLock)
                holder.unlock();
        });
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        // The second answer is a reserve that ends the exchange if the guard asks again; the count
        // of one question below shows that it was not needed.
        prompt.answers << true << false;
        const bool ok = takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), true, prompt,
                                         fastTiming());
        done = true;
        // Joined before the first comparison: a failing QCOMPARE returns from the test, and
        // destroying a std::thread that is still joinable ends the whole process.
        oldInstance.join();
        QCOMPARE(ok, releaseLock);
        QCOMPARE(lock.isLocked(), releaseLock);
        QCOMPARE(prompt.count(QStringLiteral("question")), 1);
        // A request that was taken while the lock stays held leads to the warning, not to a second
        // question.
        QCOMPARE(prompt.texts(QStringLiteral("warning")),
                 releaseLock ? QStringList() : QStringList{alreadyRunning});
    }

    // The box texts of a lock that could not be taken.
    void lockErrorTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        // No text for this case: a lock held by another instance is dealt with by the question and
        // the "already running" warning.
        QTest::newRow("held by another process") << int(QLockFile::LockFailedError) << QString();
        QTest::newRow("no error") << int(QLockFile::NoError) << "Блокировка файла lorvi.lck произведена\n";
        QTest::newRow("permission") << int(QLockFile::PermissionError)
                                    << "Нет прав записи в каталог /srv/tlg/.\n";
        QTest::newRow("unknown") << int(QLockFile::UnknownError) << "Ошибка создания файла lorvi.lck\n";
    }
    void lockErrorTexts()
    {
        QFETCH(int, error);
        QTEST(lockErrorText(QLockFile::LockError(error), QStringLiteral("/srv/tlg/")), "text");
    }

    // The lock file cannot be created at all.
    void guardCannotCreateLock()
    {
        QTemporaryDir tmp;
        ScriptedPrompt prompt;
        // The directory in this path does not exist, so no lock file can be created and nobody
        // holds the lock; the expected text is the one of the "unknown" row above.
        QLockFile lock(tmp.filePath(QStringLiteral("none/lorvi.lck")));
        QVERIFY(!takeInstanceLock(lock, tmp.path() + QStringLiteral("/none/"), true, prompt, fastTiming()));
        QCOMPARE(prompt.texts(QStringLiteral("warning")),
                 QStringList{QStringLiteral("Ошибка создания файла lorvi.lck\n")});
    }

    // A working directory without write access (root would write into it anyway).
    void guardReadOnlyDirectory()
    {
        LORVI_AS_UNPRIVILEGED();
        QTemporaryDir tmp;
        ScriptedPrompt prompt;
        QDir(tmp.path()).mkdir(QStringLiteral("ro"));
        // Reading and entering stay allowed and writing is not, so the lock fails with a
        // permission error, not as a missing directory.
        QVERIFY(QFile::setPermissions(tmp.filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));
        QLockFile lock(tmp.filePath(QStringLiteral("ro/lorvi.lck")));
        const QString dir = tmp.path() + QStringLiteral("/ro/");
        QVERIFY(!takeInstanceLock(lock, dir, true, prompt, fastTiming()));
        QCOMPARE(prompt.texts(QStringLiteral("warning")),
                 QStringList{QStringLiteral("Нет прав записи в каталог ") + dir + QStringLiteral(".\n")});
    }

    // The previous instance saves its settings on its way out: after the exchange they are
    // loaded again (with what start-up takes from them), so this run does not later write its
    // stale copy over them.
    void settingsLoadedAgainAfterStop()
    {
        QTemporaryDir tmp;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        // loadSettingsAndLock is given no directory, so both the global Options and the current
        // directory are pointed at the temporary one first.
        Options.appDir = tmp.path() + QStringLiteral("/");
        QVERIFY(writeWholeFile(tmp.filePath(QStringLiteral("lorvi.ini")),
                               "[START]\ncheckStopFile=true\n[ABONENTS]\nA_0=old|1|P|\nA_1=end\n"));
        const QString stopFile = tmp.filePath(QStringLiteral("lorvi.unlck"));
        QLockFile holder(tmp.filePath(QStringLiteral("lorvi.lck")));
        QVERIFY(holder.tryLock(0));
        std::atomic<bool> done{false};
        std::thread previous([&] {
            while (!done && !QFile::exists(stopFile))
                QThread::msleep(5);
            // Its exit: settings saved, request removed, lock released.
            QFile ini(tmp.filePath(QStringLiteral("lorvi.ini")));
            // The order of the exit matters: the new settings are complete on disk before the
            // request and the lock go away. Otherwise the waiting side could read the file
            // half-written or still with the old subscriber.
            if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
                ini.write("[START]\ncheckStopFile=true\n[OTHER]\nlimitProtocolStringWidth=true\n"
                          "protocolStringWidth=50\n[ABONENTS]\nA_0=last|2|C|\nA_1=end\n");
            ini.close();
            QFile::remove(stopFile);
            holder.unlock();
        });
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        prompt.answers << true;
        // The settings are first read with subscriber "old"; the file is replaced only once the
        // stop request has appeared, so "last" below can come only from a second reading.
        const bool ok = loadSettingsAndLock(lock, prompt, fastTiming());
        done = true;
        previous.join();
        QVERIFY(ok);
        QCOMPARE(Options.abonents.size(), 1);
        QCOMPARE(Options.abonents[0].name, QStringLiteral("last"));
        // The width of 50 stands only in the second file and is held by Log, not Options, so this
        // covers the values that start-up hands on to other objects.
        QCOMPARE(Log.lineWidthLimit, 50);
        // Written back and read through a separate QSettings, to see the file itself: a stale copy
        // in memory would have put "old|1|P|" back.
        QVERIFY(Options.Save());
        QSettings saved(tmp.filePath(QStringLiteral("lorvi.ini")), QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("ABONENTS/A_0")).toString(), QStringLiteral("last|2|C|"));
        // Log is shared by all tests of this process, so the limit is taken off again.
        Log.lineWidthLimit = 0;
        QDir::setCurrent(before);
    }

    void unknownProcessModeIsTold_data()
    {
        QTest::addColumn<QByteArray>("connect");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("warning");
        QTest::newRow("good") << QByteArray("processMode=2\n") << 2 << QString();
        // Without processMode the older CKSMode key decides, and that is no reason for a warning.
        QTest::newRow("missing, legacy") << QByteArray("CKSMode=true\n") << 0 << QString();
        QTest::newRow("mistyped") << QByteArray("processMode=l\n") << 0
                                  << QStringLiteral("В файле настроек lorvi.ini неизвестный режим обмена: processMode = «l».\n"
                                                    "Запускается режим ЦКС. Выберите режим обмена в настройках.");
        // The fallback differs between the two bad values: "l" ends in mode 0 and "4" in mode 1.
        // The warning has to name the one really taken.
        QTest::newRow("out of range") << QByteArray("processMode=4\n") << 1
                                      << QStringLiteral("В файле настроек lorvi.ini неизвестный режим обмена: processMode = «4».\n"
                                                        "Запускается режим СКК. Выберите режим обмена в настройках.");
    }

    // A processMode that names no procedure is told to the operator before anything starts;
    // the procedure taken instead is the one the warning names.
    void unknownProcessModeIsTold()
    {
        QFETCH(QByteArray, connect);
        QFETCH(int, mode);
        QFETCH(QString, warning);
        QTemporaryDir tmp;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        Options.appDir = tmp.path() + QStringLiteral("/");
        QVERIFY(writeWholeFile(tmp.filePath(QStringLiteral("lorvi.ini")), "[CONNECT]\n" + connect));
        QLockFile lock(tmp.filePath(QStringLiteral("lorvi.lck")));
        ScriptedPrompt prompt;
        // A bad mode does not stop the start: the call still succeeds and the lock is taken.
        QVERIFY(loadSettingsAndLock(lock, prompt, fastTiming()));
        QDir::setCurrent(before);
        QCOMPARE(Options.processMode, mode);
        QCOMPARE(prompt.texts(QStringLiteral("warning")), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    void stopThreads_data()
    {
        QTest::addColumn<bool>("startLine");
        QTest::addColumn<bool>("lineStubborn");
        QTest::addColumn<int>("lineEndMs");
        QTest::addColumn<bool>("startPrf");
        QTest::addColumn<bool>("prfStubborn");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // Grace time unit below: 1000 ms (three waits for the line thread, then one more).
        // The upper bounds leave most of a unit (two where a terminated thread may need its
        // longer second wait) for a loaded machine under the sanitizers.
        QTest::newRow("never started: no delay") << false << false << 0 << false << false << 0 << 900;
        // The 150 ms fall within the first wait of 1000 ms, so the thread ends by itself and the
        // remaining waits are not used up.
        QTest::newRow("line thread ends when asked") << true << false << 150 << false << false << 150 << 900;
        // Three waits and one more make 4 × 1000 = 4000 ms as the least possible time; ending
        // sooner would mean the thread was cut off before its grace time was over.
        QTest::newRow("line thread terminated after four waits")
            << true << true << 0 << false << false << 4000 << 5900;
        QTest::newRow("perforator thread terminated after one wait")
            << false << false << 0 << true << true << 1000 << 2900;
        QTest::newRow("both end when asked") << true << false << 0 << true << false << 0 << 900;
    }
    void stopThreads()
    {
        QFETCH(bool, startLine);
        QFETCH(bool, lineStubborn);
        QFETCH(int, lineEndMs);
        QFETCH(bool, startPrf);
        QFETCH(bool, prfStubborn);
        WorkerThread line(lineStubborn, lineEndMs);
        WorkerThread prf(prfStubborn);
        if (startLine)
            line.start();
        if (startPrf)
            prf.start();
        QStringList order;
        ThreadStopTiming timing;
        timing.waitMs = 1000;
        timing.terminateWaitMs = 50;
        QElapsedTimer t;
        t.start();
        // The callbacks only record their turn and set the flag; waiting and terminating are left
        // to the function under test.
        stopWorkerThreads(
            line, [&] { order << "line"; line.stopRequested = true; },
            prf, [&] { order << "prf"; prf.stopRequested = true; }, timing);
        const qint64 elapsed = t.elapsed();
        // Both requests are made, line first, even in the rows where a thread was never started.
        QCOMPARE(order, (QStringList{"line", "prf"}));
        // Has to hold before the test returns, because destroying a QThread that is still running
        // aborts the program.
        QVERIFY(!line.isRunning());
        QVERIFY(!prf.isRunning());
        QCOMPARE(bool(line.endedNormally), startLine && !lineStubborn);
        QCOMPARE(bool(prf.endedNormally), startPrf && !prfStubborn);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
    }

    // The saving steps of shut-down, on real files in a working directory.
    void finishRunSavesAndLogs_data()
    {
        QTest::addColumn<bool>("checkStopFile");
        QTest::newRow("stop-request guard on") << true;
        QTest::newRow("stop-request guard off") << false;
    }
    void finishRunSavesAndLogs()
    {
        QFETCH(bool, checkStopFile);
        QTemporaryDir tmp;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        Options.appDir = tmp.path() + QStringLiteral("/");
        Options.Load();
        // Set after Load(), which could otherwise replace the row's value.
        Options.checkStopFile = checkStopFile;
        Time.start();
        State.Load();
        Log.Load();
        // Queued before the exit, so that the test can see finishRun bring waiting protocol lines
        // to disk ahead of its own last line.
        Log.addCacheServiceString(QStringLiteral("строка до выхода"), ProtocolInfo, false);
        QVERIFY(writeWholeFile(QStringLiteral("lorvi.unlck"), QByteArray()));
        // Kept as a plain pointer because the test reads the player's record after finishRun has
        // shut the sound down.
        auto *backend = new FakeSoundBackend;
        sound.setBackend(backend);
        sound.play(QStringLiteral("sound/raketa.wav"), 2);

        finishRun(Options.appDir, Options.checkStopFile);
        QVERIFY(backend->players[0]->stopped && backend->players[0]->destroyed);
        Time.timer.stop();

        QVERIFY(QFile::exists(QStringLiteral("lorvi.ini")));
        QVERIFY(QFile::exists(QStringLiteral("lorvi_state.ini")));
        // With the guard on, the request is removed on the way out; with it off, the file is not
        // touched.
        QCOMPARE(QFile::exists(QStringLiteral("lorvi.unlck")), !checkStopFile);
        const QString prt = Options.pathPrt + QStringLiteral("/") + Time.strYYYYMMDD + QStringLiteral(".prt");
        QStringList texts = protocolTexts(prt);
        // Shortens a run of empty entries at the end to a single one: "Выход", "", "", "" becomes
        // "Выход", "". The size check keeps the index of the last but one entry valid.
        while (!texts.isEmpty() && texts.last().isEmpty() && texts.size() > 2
               && texts[texts.size() - 2].isEmpty())
            texts.removeLast();
        const int exitLine = texts.lastIndexOf(QStringLiteral("Выход"));
        // lastIndexOf gives -1 when the line is missing, and 0 would leave no entry before it for
        // the next comparison, so the index must be above 0.
        QVERIFY2(exitLine > 0, qPrintable(QString::fromUtf8(readWholeFile(prt))));
        QCOMPARE(texts[exitLine - 1], QStringLiteral("строка до выхода"));
        QVERIFY(texts.mid(exitLine + 1).join(QString()).trimmed().isEmpty());
        QVERIFY(exitLine + 1 < texts.size()); // the empty line after "Выход"
        QVERIFY(!Log.file.isOpen());
        QDir::setCurrent(before);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
