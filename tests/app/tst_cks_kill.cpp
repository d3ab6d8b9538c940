// The program itself with the simulated centre, killed while 64 KB telegrams come in and
// started again: every telegram file on disk is whole, none is missing or doubled, and the
// counters of both sides agree at the end. Killed with a telegram awaiting the centre's counts
// and started the next day, the telegram is not sent again.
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

    // Killed in the evening while telegram 041 awaited its counts (the state file as it was
    // left), started the next day: the new day's "ВАШ 000" says nothing of it and the
    // renumbering went while the program was down, so the centre may have it. It is not sent
    // again: it fails visibly, with one error line naming it and its day, and the new day's
    // counters stay the new day's.
    void awaitingFromYesterday()
    {
        CentreAndDir run({QStringLiteral("--open-on-connect"), QStringLiteral("--time-limit"), QStringLiteral("120")});
        const QString failed = run.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        SimPeer &centre = run.centre;
        const QString work = run.dir();
        const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
        const QString name = yesterday + QStringLiteral("u001");
        const QString text = QStringLiteral("ТЕЛЕГРАММА ВЧЕРАШНЕГО ДНЯ");
        QVERIFY(QDir().mkpath(work + QStringLiteral("/out")));
        QVERIFY(writeAgedFile(work + QStringLiteral("/out/") + name, text.toUtf8(), 3600));
        QVERIFY(writeWholeFile(work + QStringLiteral("/lorvi_state.ini"),
                               QStringLiteral("[STATE]\nYYYYMMDD=%1\nautomatic=true\nCKS_in=40\nCKS_out=12\n"
                                              "PK_in=12\nPK_out=41\nEditorN=0\nsendFileName=%2\n"
                                              "sendFileDay=%1\nsendFileNumber=41\n")
                                   .arg(yesterday, name)
                                   .toUtf8()));

        RealProgram lorvi(work);
        QVERIFY(lorvi.start());
        const QString failedName = work + QStringLiteral("/out/") + name + QStringLiteral(".b041");
        QVERIFY2(centre.pumpUntil([&] { return QFile::exists(failedName); }, 40000),
                 qPrintable(protocolFilesText(work).right(3000)));
        centre.pump(3000);
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        const QString protocol = protocolFilesText(work);
        QCOMPARE(linesStarting(centre, QStringLiteral("TLG-RX")), 0);
        QVERIFY2(!protocol.contains(QStringLiteral("Отправка файла")), qPrintable(protocol.right(3000)));
        QCOMPARE(leftInOut(work), QStringList{name + QStringLiteral(".b041")});
        QVERIFY(!QDir(work + QStringLiteral("/out/") + yesterday).exists());
        QStringList errors;
        for (const QString &line : protocol.split(QLatin1Char('\n')))
            if (line.startsWith(QChar(4)))
                errors << line.mid(10);
        QCOMPARE(errors, QStringList{QStringLiteral("Телеграмма 041 за ") + yesterday
                                     + QStringLiteral(" не подтверждена счетчиками ЦКС за те сутки, файл ") + name
                                     + QStringLiteral(" не отправлен повторно, проверьте его получение в ЦКС")});
        QCOMPARE(stateFileValue(work, QStringLiteral("STATE/PK_out")).toInt(), 0);
        QCOMPARE(stateFileValue(work, QStringLiteral("STATE/CKS_in")).toInt(), 0);
        centre.stop();
    }
};

QTEST_GUILESS_MAIN(TestCksKill)
#include "tst_cks_kill.moc"
