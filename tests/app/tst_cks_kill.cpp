// The program itself with the simulated centre, killed while 64 KB telegrams come in and
// started again: every telegram file on disk is whole, none is missing or doubled, and the
// counters of both sides agree at the end.
#include "cks_program.h"
#include "tests/support/RealProgram.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

using namespace cksprogram;

class TestCksKill : public QObject
{
    Q_OBJECT

    QString dir;

    int statePkIn() const { return stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt(); }

private slots:
    void killedAndRestarted()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        dir = work.path();
        const int total = 8;
        SimPeer centre(QStringLiteral(LORVI_SIM_DIR "/centre"),
                       {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--cks"),
                        QStringLiteral("--telegrams"), QString::number(total), QStringLiteral("--size"),
                        QStringLiteral("65536"), QStringLiteral("--gap"), QStringLiteral("1.2"),
                        QStringLiteral("--piece-max"), QStringLiteral("8192"), QStringLiteral("--receipt-every"),
                        QStringLiteral("3"), QStringLiteral("--seed"),
                        QStringLiteral("7"), QStringLiteral("--time-limit"), QStringLiteral("280")});
        QVERIFY2(centre.start(), qPrintable(centre.errorText()));
        QVERIFY(writeWholeFile(dir + QStringLiteral("/lorvi.ini"),
                               QStringLiteral("[CONNECT]\nprocessMode=0\nTcpMode=true\nHost=127.0.0.1\nPort=%1\n"
                                              "AsTspSrv=false\nTimeOut=30\n"
                                              "[PATH]\npathInp=inp\npathOut=out\npathPrt=prt\nmarkNewFilesInInp=false\n"
                                              "[START]\nstartInManualMode=false\ncheckStopFile=true\n"
                                              "[SOUND]\nsoundOTlgType=0\nsoundRTlgType=0\nsoundCTlgType=0\n"
                                              "[TAVR]\nautoConfirmRTimeOut=2\n[OPERATOR]\nlastOperator=IVANOV\n"
                                              "[OTHER]\nTZ=0\n")
                                   .arg(centre.port())
                                   .toUtf8()));

        QRandomGenerator rnd(20261219);
        for (int kill = 0; kill < 5; ++kill) {
            RealProgram lorvi(dir);
            QVERIFY(lorvi.start());
            QVERIFY2(!centre.waitLine(QStringLiteral("OPENED"), 40000).isEmpty(), "the channel opens");
            // Killed while the telegrams come: at a moment after the next one went out.
            QVERIFY(!centre.waitLine(QStringLiteral("TLG-SENT"), 20000).isEmpty());
            centre.pump(int(rnd.bounded(2400)));
            QVERIFY(lorvi.kill());
            QVERIFY(centre.waitLine(QStringLiteral("CLOSED"), 5000).startsWith(QStringLiteral("CLOSED")));

            const QList<int> numbers = receivedNumbers(dir, centre);
            QVERIFY(numbers != QList<int>{-1});
            for (int i = 0; i < numbers.size(); ++i)
                QCOMPARE(numbers.at(i), i + 1); // one file per number, none skipped
            const int pkIn = statePkIn();
            QVERIFY2(pkIn == numbers.size() || pkIn == numbers.size() - 1,
                     qPrintable(QStringLiteral("PK_in %1 with %2 files").arg(pkIn).arg(numbers.size())));
            qInfo("killed %d: %d filed, PK_in %d", kill + 1, int(numbers.size()), pkIn);

        }

        RealProgram lorvi(dir);
        QVERIFY(lorvi.start());
        centre.pumpUntil([&] { return statePkIn() == total; }, 120000);
        QCOMPARE(statePkIn(), total);
        // The centre's counts once more, seen by the program before it stops.
        const QString last = QStringLiteral("ПОСЛЕДНИЕ");
        const int countsBefore = protocolFilesText(dir).count(last);
        centre.command(QStringLiteral("counts"));
        QVERIFY(centre.pumpUntil([&] { return protocolFilesText(dir).count(last) > countsBefore; }, 15000));
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        const QList<int> numbers = receivedNumbers(dir, centre);
        QCOMPARE(numbers.size(), total);
        for (int i = 0; i < total; ++i)
            QCOMPARE(numbers.at(i), i + 1);
        QSettings state(dir + QStringLiteral("/lorvi_state.ini"), QSettings::IniFormat);
        QCOMPARE(state.value(QStringLiteral("STATE/PK_in")).toInt(), total);
        QCOMPARE(state.value(QStringLiteral("STATE/CKS_out")).toInt(), total);
        const QString protocol = protocolFilesText(dir);
        QVERIFY(!protocol.isEmpty());
        QVERIFY(!protocol.contains(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ")));
        QVERIFY(!protocol.contains(QStringLiteral("Не получилось сохранить файл")));
        // The program's own receipt dialog confirmed the centre's requests by itself.
        int confirmed = 0;
        for (const QString &line : centre.lines())
            if (line.startsWith(QLatin1String("RECEIPT-CONFIRMED ")) && line.endsWith(QLatin1String(" IVANOV")))
                ++confirmed;
        if (confirmed == 0)
            for (const QString &line : centre.lines())
                if (line.startsWith(QLatin1String("RECEIPT")))
                    qInfo("%s", qPrintable(line));
        QVERIFY(confirmed > 0);
        centre.stop();
    }
};

QTEST_GUILESS_MAIN(TestCksKill)
#include "tst_cks_kill.moc"
