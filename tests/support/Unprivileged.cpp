/*
 * Runs the current test case again in a child process under another user and turns the way the
 * child ended into pass or fail. The user is looked up first, then a tool to switch to it, and
 * *log is filled on each way out.
 */
#include "tests/support/Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

bool Unprivileged::isRoot()
{
    // The effective user id is asked, as file access rights follow it and not the real one.
    return ::geteuid() == 0;
}

bool Unprivileged::runCurrentTest(QString *log)
{
    const passwd *pw = ::getpwnam("nobody");
    if (pw == nullptr) {
        *log = QStringLiteral("no user \"nobody\": run scripts/services/unprivileged-user.sh");
        return false;
    }
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    // QtTest selects one data row as function:tag, e.g. "unreadableFile:empty".
    if (QTest::currentDataTag() != nullptr && *QTest::currentDataTag() != '\0')
        function += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    const QStringList test{QCoreApplication::applicationFilePath(), function};

    QString program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QStringList args;
    if (!program.isEmpty()) {
        // Without --clear-groups the child would keep root's supplementary groups and their
        // access. The "--" ends the tool's own options.
        args << QStringLiteral("--reuid=%1").arg(pw->pw_uid) << QStringLiteral("--regid=%1").arg(pw->pw_gid)
             << QStringLiteral("--clear-groups") << QStringLiteral("--") << test;
    } else {
        program = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (program.isEmpty()) {
            *log = QStringLiteral("neither setpriv nor runuser found");
            return false;
        }
        args << QStringLiteral("-u") << QStringLiteral("nobody") << QStringLiteral("--") << test;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    // This directory belongs to the calling user.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QStringLiteral("/tmp"));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits up to two minutes; false also when the program did not start.
    const bool finished = p.waitForFinished(120000);
    *log = QStringLiteral("as nobody: ") + function + QLatin1Char('\n') + QString::fromLocal8Bit(p.readAll());
    if (!finished) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    // A QtTest program exits with 0 when no test failed; a crash shows in exitStatus().
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
