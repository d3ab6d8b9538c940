// The program itself in CKS mode, offscreen in a working directory of its own, against the
// simulated centre, killed while a queued telegram is on its way: after the centre took it
// (the counts held back), the first counts after a restart file it; before the centre got it
// whole, it goes again under its number. The centre has each once.
#include "cks_program.h"
#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestCksEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileCountsHeld()
    {
        SimPeer centre(QStringLiteral(LORVI_SIM_DIR "/centre"),
                       {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--cks"),
                        QStringLiteral("--open-on-connect"), QStringLiteral("--time-limit"), QStringLiteral("150")});
        QVERIFY2(centre.start(), qPrintable(centre.errorText()));
        centre.command(QStringLiteral("hold"));

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString dir = work.path();
        QVERIFY(writeWholeFile(dir + QStringLiteral("/lorvi.ini"),
                               QStringLiteral("[CONNECT]\nprocessMode=0\nTcpMode=true\nHost=127.0.0.1\nAsTspSrv=false\n"
                                              "Port=%1\nTimeOut=30\nusePrf=false\n"
                                              "[PATH]\npathInp=inp\npathOut=out\npathPrt=prt\nscanDirsTimeout=2\n"
                                              "markNewFilesInInp=false\nmarkNewFilesInOut=false\n"
                                              "[TAVR]\nkey=\nautoPrintMode=0\n"
                                              "[START]\nstartInManualMode=false\ncheckStopFile=true\n[OTHER]\nTZ=0\n")
                                   .arg(centre.port())
                                   .toUtf8()));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString name = day + QStringLiteral("u001");
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/out")));
        QVERIFY(writeAgedFile(dir + QStringLiteral("/out/") + name, "ТЕЛЕГРАММА В ЦЕНТР", 10));

        // The text goes out; the centre takes it and leaves the counts asked for unanswered.
        QElapsedTimer phase;
        phase.start();
        RealProgram first(dir);
        QVERIFY(first.start());
        QVERIFY(!centre.waitLine(QStringLiteral("TLG-RX 001"), 40000).isEmpty());
        QVERIFY(!centre.waitLine(QStringLiteral("KG0-HELD"), 20000).isEmpty());
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 1);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/sendFileName")).toString(), name);
        qInfo("held %lld ms after the start", phase.elapsed());
        QVERIFY(first.kill());
        QVERIFY(QFile::exists(dir + QStringLiteral("/out/") + name));
        centre.command(QStringLiteral("release"));

        // Started again, it sends nothing new: the first counts file the telegram.
        RealProgram second(dir);
        QVERIFY(second.start());
        const QString filed = dir + QStringLiteral("/out/") + day + QLatin1Char('/') + name + QStringLiteral(".001");
        QElapsedTimer t;
        t.start();
        QVERIFY2(centre.pumpUntil([&] { return QFile::exists(filed); }, 60000),
                 qPrintable(centre.lines().join(QLatin1Char('\n')).right(3000)));
        qInfo("filed %lld ms after the restart", t.elapsed());
        centre.pump(1000);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/out/") + name));
        QCOMPARE(cksprogram::linesStarting(centre, QStringLiteral("TLG-RX")), 1);

        QVERIFY(second.stop());
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 1);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 1);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/sendFileName")).toString(), QString());
        centre.stop();
    }

    // Killed after the telegram took its number (saved with the file) while the centre lets
    // nothing through, so it never got the telegram. Started again, the centre's count, once
    // it is certain (a minute after the start: an answer to a request of the killed run may
    // still come), gives the number back: the telegram is taken once under it, and the next
    // file goes out after it.
    void killedBeforeTaken()
    {
        cksprogram::CentreAndDir run(
            {QStringLiteral("--open-on-connect"), QStringLiteral("--time-limit"), QStringLiteral("200")});
        const QString failed = run.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        SimPeer &centre = run.centre;
        const QString dir = run.dir();
        QHash<QByteArray, QString> queued;
        QVERIFY(cksprogram::queueFiles(dir, {QStringLiteral("ТЕЛЕГРАММА, КОТОРАЯ НЕ ДОШЛА ДО ЦЕНТРА С ПЕРВОГО РАЗА"),
                                             QStringLiteral("СЛЕДУЮЩАЯ ЗА НЕЙ")},
                                       &queued));
        const QString first = cksprogram::today() + QStringLiteral("u001");

        // The centre allows the program nothing to send.
        centre.command(QStringLiteral("autoallow 0"));
        centre.pump(200);
        RealProgram lorvi(dir);
        QVERIFY(lorvi.start());
        QVERIFY(centre.pumpUntil(
            [&] { return stateFileValue(dir, QStringLiteral("STATE/sendFileName")).toString() == first; }, 30000));
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 1);
        centre.pump(500);
        QVERIFY(lorvi.kill());
        QVERIFY(!centre.waitLine(QStringLiteral("CLOSED"), 5000).isEmpty());
        QVERIFY(centreTaken(centre).isEmpty());
        centre.command(QStringLiteral("autoallow 30"));

        RealProgram again(dir);
        QVERIFY(again.start());
        const QString sent = dir + QStringLiteral("/out/") + cksprogram::today();
        QVERIFY2(centre.pumpUntil([&] { return QDir(sent).entryList(QDir::Files).size() == 2; }, 120000),
                 qPrintable(protocolFilesText(dir).right(3000)));
        QVERIFY(again.stop());
        QCOMPARE(again.process().exitCode(), 0);

        const QString wrong = takenOnceInTurn(centre, queued, 2, sent);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(QFile::exists(sent + QLatin1Char('/') + first + QStringLiteral(".001")));
        QCOMPARE(cksprogram::leftInOut(dir), QStringList());
        const QString protocol = protocolFilesText(dir);
        QCOMPARE(protocol.count(QStringLiteral("не получена ЦКС, номер возвращен")), 1);
        QVERIFY(!protocol.contains(QStringLiteral("Расхождение счетчиков")));
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 2);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 2);
        centre.stop();
    }
};

QTEST_GUILESS_MAIN(TestCksEndToEnd)
#include "tst_cks_endtoend.moc"
