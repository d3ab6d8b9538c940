// The sanitizer build's leak check outside CTest (no sanitizer options in the environment):
// what Qt keeps to the end does not fail a program, a leak of our own does; and the real
// program, asked to stop, ends with exit code 0.
#include "tests/support/RealProgram.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The environment without sanitizer options, as in a shell.
QProcessEnvironment plainEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

class TestLeaks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef __SANITIZE_ADDRESS__
        QSKIP("not a sanitizer build");
#endif
    }

    void probe_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("leaks");
        QTest::newRow("only Qt's") << QStringList() << false;
        QTest::newRow("one of ours") << QStringList{QStringLiteral("leak")} << true;
    }
    void probe()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, leaks);
        const QString program = QFileInfo(QStringLiteral(LORVI_BINARY)).dir().filePath(QStringLiteral("leakprobe"));
        QVERIFY(QFileInfo::exists(program));
        QProcess p;
        p.setProcessEnvironment(plainEnvironment());
        p.start(program, args);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        if (leaks) {
            QVERIFY(p.exitCode() != 0);
            QVERIFY2(err.contains(QStringLiteral("detected memory leaks")), qPrintable(err));
            QVERIFY2(err.contains(QStringLiteral("leakOurs")), qPrintable(err));
        } else {
            QVERIFY2(p.exitCode() == 0, qPrintable(err));
            QVERIFY2(!err.contains(QStringLiteral("LeakSanitizer")), qPrintable(err));
        }
    }

    // The program itself, started as from a shell and stopped through its stop file, offscreen
    // and on an X server (Xvfb, where it is installed).
    void programExitsCleanly_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << QStringLiteral("offscreen");
        QTest::newRow("X server") << QStringLiteral("xcb");
    }
    void programExitsCleanly()
    {
        QFETCH(QString, platform);
        std::unique_ptr<XServer> xserver;
        QString display;
        if (platform == QLatin1String("xcb")) {
            if (!XServer::installed())
                QSKIP("no Xvfb");
            xserver = std::make_unique<XServer>();
            display = xserver->display();
            QVERIFY(!display.isEmpty());
        }
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")),
                               QByteArrayLiteral("[CONNECT]\nprocessMode=2\nTcpMode=true\nHost=127.0.0.1\n"
                                                 "Port=1\nusePrf=false\n[START]\ncheckStopFile=true\n")));
        RealProgram lorvi(work.path());
        lorvi.setEnv(QStringLiteral("ASAN_OPTIONS"), QString());
        lorvi.setEnv(QStringLiteral("LSAN_OPTIONS"), QString());
        lorvi.setEnv(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            lorvi.setEnv(QStringLiteral("DISPLAY"), display);
        QVERIFY(lorvi.start());
        QTest::qWait(3000);
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLeaks)
#include "tst_leaks.moc"
