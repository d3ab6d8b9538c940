// The program itself as a second process: start line, single-instance guard against a running
// instance, stop request and orderly exit.
#include "core/startup.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Today's protocol lines of a working directory, without type marks and time stamps.
QStringList protocolTexts(const QString &workDir)
{
    // With no prt folder the listing is empty and so is the result, so callers can poll from the
    // moment the program is launched. An existing but empty file still adds one empty string,
    // because split keeps empty parts.
    QStringList result;
    const QStringList files = QDir(workDir + QStringLiteral("/prt")).entryList({"*.prt"}, QDir::Files);
    for (const QString &name : files) {
        const QStringList lines = QString::fromUtf8(readWholeFile(workDir + QStringLiteral("/prt/") + name)).split(QLatin1Char('\n'));
        for (QString line : lines) {
            // The marks go first because the time pattern is anchored to the start of the line:
            // "\x0412:34:56 Запуск" must become "12:34:56 Запуск" before the next step can reduce
            // it to "Запуск".
            line.remove(QRegularExpression(QStringLiteral("[\\x01-\\x04\\r]")));
            line.remove(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ?")));
            result << line;
        }
    }
    return result;
}

} // namespace

// Each test launches the real binary on a temporary directory of its own and plays the second
// instance itself by calling takeInstanceLock in this process. The two sides meet only through
// files in that directory: the lock, the stop request and the protocol.
class TestInstance : public QObject
{
    Q_OBJECT

private slots:
    // Three attempts on one lock file, in an order that matters: both refusals must leave the
    // first instance running, so that the last attempt still has something to stop.
    void secondInstanceAgainstRunningProgram()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("work")));
        const QString work = tmp.path() + QStringLiteral("/work");
        {
            // The inner block closes the file, and so flushes it, before the program starts and
            // reads it.
            QFile ini(work + QStringLiteral("/lorvi.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[CONNECT]\nprocessMode=0\n[START]\ncheckStopFile=true\n");
        }

        // A relative "-d=" is taken from the directory the program was started in.
        QProcess first;
        first.setWorkingDirectory(tmp.path());
        first.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=work")});
        QVERIFY(first.waitForStarted(5000));
        // The leading 0 matches processMode=0 in the ini; the restart test pairs 1 with 1 in the
        // same way.
        const QString expected = startLine(0, QStringLiteral("2026.10.20"), buildDateText());
        const bool started = QTest::qWaitFor([&] { return protocolTexts(work).contains(expected); }, 30000);
        QVERIFY2(started, qPrintable(protocolTexts(work).join('\n') + first.readAllStandardError()));
        QVERIFY(QFile::exists(work + QStringLiteral("/lorvi.lck")));

        const QString dir = work + QStringLiteral("/");
        const QString stopFile = work + QStringLiteral("/lorvi.unlck");
        // Constructing the QLockFile takes nothing yet. The same object goes through all three
        // attempts and must stay unlocked after each refusal.
        QLockFile lock(work + QStringLiteral("/lorvi.lck"));
        {
            // Guard off: refused with the box, the first instance goes on.
            ScriptedPrompt prompt;
            prompt.answers << true;
            QVERIFY(!takeInstanceLock(lock, dir, false, prompt));
            QCOMPARE(prompt.count(QStringLiteral("warning")), 1);
            QCOMPARE(prompt.count(QStringLiteral("question")), 0);
        }
        {
            // Guard on, answer No: refused, no request left behind.
            ScriptedPrompt prompt;
            prompt.answers << false;
            QVERIFY(!takeInstanceLock(lock, dir, true, prompt));
            QCOMPARE(prompt.count(QStringLiteral("question")), 1);
            // A request file left here would ask the first instance to close although the answer
            // was No.
            QVERIFY(!QFile::exists(stopFile));
        }
        QCOMPARE(first.state(), QProcess::Running);

        // Answer Yes: the running instance sees the request, closes, and this one holds the lock.
        ScriptedPrompt prompt;
        prompt.answers << true;
        QVERIFY(takeInstanceLock(lock, dir, true, prompt));
        QVERIFY(lock.isLocked());
        QCOMPARE(prompt.count(QStringLiteral("question")), 1);
        QCOMPARE(prompt.count(QStringLiteral("warning")), 0);
        QVERIFY(!QFile::exists(stopFile));

        // A free lock does not prove that the process has ended. Its exit status, exit code and
        // complete error output can be judged only after this wait.
        QVERIFY(first.waitForFinished(10000));
        const QString err = QString::fromLocal8Bit(first.readAllStandardError());
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY2(first.exitCode() == 0, qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("QThread: Destroyed")), qPrintable(err));
        // Qt's own messages in the handler's format.
        const QRegularExpression format(QStringLiteral("^[DWCF?]: .* \\(.*:\\d+, .*\\)$"));
        // Each line is matched by itself: "W: text (a.cpp:12, void f())" passes, a bare "text"
        // fails. Skipping empty parts drops the piece after the last newline.
        for (const QString &line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(format.match(line).hasMatch(), qPrintable(line));

        const QStringList texts = protocolTexts(work);
        const int request = texts.indexOf(QStringLiteral("Запрос на остановку приложения"));
        const int exit = texts.lastIndexOf(QStringLiteral("Выход"));
        // A text that is not found has index -1, so a missing request fails the first comparison
        // and a missing exit line the second.
        QVERIFY2(request > texts.indexOf(expected) && exit > request, qPrintable(texts.join('\n')));
        QVERIFY(QFile::exists(work + QStringLiteral("/lorvi_state.ini")));
    }

    // The running instance dies (killed) while this one waits for it to stop: the request is
    // never taken, and the lock it left is taken on the next round instead of asking again.
    void previousInstanceDiesDuringExchange()
    {
        QTemporaryDir work;
        {
            QFile ini(work.path() + QStringLiteral("/lorvi.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[START]\ncheckStopFile=true\n");
        }
        QProcess first;
        first.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=") + work.path()});
        QVERIFY(first.waitForStarted(5000));
        // A failed QVERIFY returns from the test at once, so the guard ends the process on every
        // path. It is declared after the directory and the process, and therefore runs before
        // either is destroyed.
        const auto guard = qScopeGuard([&] { first.kill(); first.waitForFinished(5000); });
        // QStringList::indexOf matches the pattern against the whole string, so ".*" has to cover
        // the rest of the line.
        const QRegularExpression start(QStringLiteral("Запуск .*"));
        QVERIFY2(QTest::qWaitFor([&] { return protocolTexts(work.path()).indexOf(start) >= 0; }, 30000),
                 qPrintable(first.readAllStandardError()));

        QLockFile lock(work.path() + QStringLiteral("/lorvi.lck"));
        ScriptedPrompt prompt;
        // Only the first answer should be needed. The No is there for a repeated question, which
        // the count below rules out.
        prompt.answers << true << false;
        // The question comes after the lock was found held, so killing here puts the death between
        // the refusal and the wait for the stop. Waiting for the end also reaps the child; until
        // then its process id still exists and the lock could look owned.
        prompt.onQuestion = [&](const ScriptedPrompt::Call &) {
            first.kill();
            first.waitForFinished(5000);
        };
        InstanceGuardTiming timing;
        // Four polls of 50 ms keep the vain wait for a dead instance to about 0.2 s.
        timing.stopPollMs = 50;
        timing.stopPollCount = 4;
        bool stopped = false;
        QVERIFY(takeInstanceLock(lock, work.path() + QStringLiteral("/"), true, prompt, timing, &stopped));
        QVERIFY(lock.isLocked());
        QVERIFY(stopped);
        QCOMPARE(prompt.count(QStringLiteral("question")), 1);
        QVERIFY(!QFile::exists(work.path() + QStringLiteral("/lorvi.unlck")));
    }

    // An error found while the settings load, before today's protocol is open, reaches
    // today's protocol ahead of the start line.
    void settingsErrorInTodaysProtocol()
    {
        QTemporaryDir work;
        {
            QFile ini(work.path() + QStringLiteral("/lorvi.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[ABONENTS]\nA_0=broken\nA_1=end\n");
        }
        QProcess p;
        p.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=") + work.path()});
        QVERIFY(p.waitForStarted(5000));
        const auto guard = qScopeGuard([&] { p.kill(); p.waitForFinished(5000); });
        const QRegularExpression start(QStringLiteral("Запуск .*"));
        QVERIFY2(QTest::qWaitFor([&] { return protocolTexts(work.path()).indexOf(start) >= 0; }, 30000),
                 qPrintable(protocolTexts(work.path()).join(QLatin1Char(10)) + p.readAllStandardError()));
        const QStringList texts = protocolTexts(work.path());
        const int error = texts.indexOf(QRegularExpression(QStringLiteral(".* A_0 .*")));
        // The check for >= 0 is needed because a missing error gives -1, which would also count as
        // ahead of the start line.
        QVERIFY2(error >= 0 && error < texts.indexOf(start), qPrintable(texts.join('\n')));
    }

    // The lock left behind by an instance that was killed does not stop the next start.
    void lockOfKilledInstanceIsTaken()
    {
        QTemporaryDir tmp;
        QProcess first;
        first.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=") + tmp.path()});
        QVERIFY(first.waitForStarted(5000));
        const QString lockPath = tmp.filePath(QStringLiteral("lorvi.lck"));
        QVERIFY(QTest::qWaitFor([&] { return !protocolTexts(tmp.path()).isEmpty(); }, 30000));
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        // A killed process cannot remove its lock file. Without this check the test could pass
        // with no leftover lock at all.
        QVERIFY(QFile::exists(lockPath));

        QLockFile lock(lockPath);
        ScriptedPrompt prompt;
        // With the guard off a live owner would mean a refusal with a warning, so success without
        // any prompt shows that the lock was recognised as stale.
        QVERIFY(takeInstanceLock(lock, tmp.path() + QStringLiteral("/"), false, prompt));
        QCOMPARE(prompt.calls.size(), 0);
    }

    // The restart command of a run started with a relative "-d=" starts the program again
    // on the same working directory.
    void restartStartsOnSameWorkDir()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("start/work")));
        const QString work = tmp.path() + QStringLiteral("/start/work");
        {
            QFile ini(work + QStringLiteral("/lorvi.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[CONNECT]\nprocessMode=1\n[START]\ncheckStopFile=true\n");
        }
        // "work" taken from the third argument gives start/work, the directory that holds the ini.
        const WorkDirChoice choice = workDirFromArgs({QStringLiteral("-d=work")},
                                                     QStringLiteral("/nonexistent"),
                                                     tmp.path() + QStringLiteral("/start"));
        const RestartCommand command = restartCommand(QStringLiteral(LORVI_BINARY), choice);

        // Declared ahead of the guard, which captures it by reference. It stays 0 until the lock
        // file is read, and the guard must not signal 0: kill would then hit the test's own
        // process group.
        qint64 pid = 0;
        // The restarted program is detached, so no QProcess can end it. The guard is armed before
        // the launch, asks for a stop by creating the request file, waits up to 20 s for the lock
        // file to vanish, and kills only if it knows the process id. If nothing was started, there
        // is no lock file and the wait ends at once.
        auto stopIt = qScopeGuard([&] {
            QFile request(work + QStringLiteral("/lorvi.unlck"));
            if (request.open(QIODevice::WriteOnly))
                request.close();
            if (!QTest::qWaitFor([&] { return !QFile::exists(work + QStringLiteral("/lorvi.lck")); }, 20000)
                && pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        });
        QVERIFY(startDetached(command));
        const QString expected = startLine(1, QStringLiteral("2026.10.20"), buildDateText());
        QVERIFY2(QTest::qWaitFor([&] { return protocolTexts(work).contains(expected); }, 30000),
                 qPrintable(protocolTexts(work).join('\n')));
        // The probe never locks; it only reads the owner's process id from the file, for the
        // guard's last resort.
        QLockFile probe(work + QStringLiteral("/lorvi.lck"));
        QString host, app;
        QVERIFY(probe.getLockInfo(&pid, &host, &app));
        QVERIFY(pid > 0);
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
