// The program itself in CKS mode with traffic both ways: a burst of the centre's telegrams at
// the opening of the channel while files are queued (the answers to the program's count
// requests come behind the burst), a stop in the middle of a burst, and long telegrams that
// come in small pieces over several checks.
#include "cks_program.h"
#include "tests/support/RealProgram.h"


using namespace cksprogram;

class TestCksBothWays : public QObject
{
    Q_OBJECT

private slots:
    void burstWithQueuedFiles();
    void stopDuringBurst();
    void longTelegramsInSmallPieces();
};

// Every queued file taken once under consecutive numbers and filed with its number, no failed
// file, no switch to manual mode, every incoming telegram filed once.
void TestCksBothWays::burstWithQueuedFiles()
{
    CentreAndDir run({QStringLiteral("--telegrams"), QStringLiteral("12"), QStringLiteral("--gap"), QStringLiteral("0.05"),
                      QStringLiteral("--open-on-connect"), QStringLiteral("--seed"), QStringLiteral("11"),
                      QStringLiteral("--time-limit"), QStringLiteral("150")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();
    QHash<QByteArray, QString> queued;
    QVERIFY(queueFiles(dir, {QStringLiteral("ПЕРВАЯ ТЕЛЕГРАММА В ЦЕНТР"), QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА"),
                             QStringLiteral("ТРЕТЬЯ\r\nИ ПОСЛЕДНЯЯ")},
                       &queued));

    RealProgram lorvi(dir);
    QVERIFY(lorvi.start());
    const QString sent = dir + QStringLiteral("/out/") + today();
    const bool done = centre.pumpUntil(
        [&] { return QDir(sent).entryList(QDir::Files).size() == 3 || !leftInOut(dir).filter(QStringLiteral(".b")).isEmpty(); },
        90000);
    const QString protocol = protocolFilesText(dir);
    QVERIFY2(done, qPrintable(protocol.right(3000)));
    QVERIFY2(!protocol.contains(QStringLiteral("РУЧНОЙ")), "switched to manual mode");
    QVERIFY(lorvi.stop());
    QCOMPARE(lorvi.process().exitCode(), 0);

    const QString wrong = takenOnceInTurn(centre, queued, 3, sent);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(leftInOut(dir), QStringList());
    QCOMPARE(receivedNumbers(dir, centre), oneTo(12));
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt(), 12);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 3);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 3);
    QVERIFY(!protocolFilesText(dir).contains(QStringLiteral("РАСХОЖДЕНИЕ")));
    centre.stop();
}

// Asked to stop while a burst comes in: every telegram that had arrived whole is filed and
// counted before the program ends; none is left half-filed.
void TestCksBothWays::stopDuringBurst()
{
    const int total = 400;
    CentreAndDir run({QStringLiteral("--telegrams"), QString::number(total), QStringLiteral("--gap"), QStringLiteral("0.02"),
                      QStringLiteral("--open-on-connect"), QStringLiteral("--seed"), QStringLiteral("4"),
                      QStringLiteral("--time-limit"), QStringLiteral("120")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();

    RealProgram lorvi(dir);
    QVERIFY(lorvi.start());
    QVERIFY(!centre.waitLine(QStringLiteral("TLG-SENT 030"), 40000).isEmpty());
    QVERIFY(lorvi.stop());
    QCOMPARE(lorvi.process().exitCode(), 0);
    QVERIFY(!centre.waitLine(QStringLiteral("CLOSED"), 5000).isEmpty());

    // The centre stops at the program's КГ2; everything it sent before had come in whole.
    int sentBeforeStop = 0;
    for (const QString &line : centre.lines()) {
        if (line == QLatin1String("KG2-RX"))
            break;
        if (line.startsWith(QLatin1String("TLG-SENT ")))
            ++sentBeforeStop;
    }
    const QList<int> numbers = receivedNumbers(dir, centre);
    QVERIFY2(numbers.size() >= sentBeforeStop,
             qPrintable(QStringLiteral("%1 filed, %2 sent before the stop").arg(numbers.size()).arg(sentBeforeStop)));
    QCOMPARE(numbers, oneTo(numbers.size()));
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt(), numbers.size());
    qInfo("%d sent before the stop, %d filed", sentBeforeStop, int(numbers.size()));
    centre.stop();
}

// Telegrams of 40000 characters in pieces of at most 32, each arriving over several seconds and
// so over several checks before its end signal comes: each is filed once, whole, and counted.
void TestCksBothWays::longTelegramsInSmallPieces()
{
    CentreAndDir run({QStringLiteral("--telegrams"), QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("40000"),
                      QStringLiteral("--piece-max"), QStringLiteral("32"), QStringLiteral("--piece-interval"),
                      QStringLiteral("0.0005"), QStringLiteral("--gap"), QStringLiteral("0.05"),
                      QStringLiteral("--open-on-connect"), QStringLiteral("--seed"), QStringLiteral("7"),
                      QStringLiteral("--time-limit"), QStringLiteral("120")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();

    RealProgram lorvi(dir);
    QVERIFY(lorvi.start());
    QVERIFY(centre.pumpUntil([&] { return stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt() == 2; }, 90000));
    QVERIFY(lorvi.stop());
    QCOMPARE(lorvi.process().exitCode(), 0);

    QCOMPARE(receivedNumbers(dir, centre), oneTo(2));
    const QString protocol = protocolFilesText(dir);
    QCOMPARE(protocol.count(QStringLiteral("Файл сохранен:")), 2);
    QVERIFY(!protocol.contains(QStringLiteral("РАСХОЖДЕНИЕ")));
    QVERIFY(!protocol.contains(QStringLiteral("Слишком длинное")));
    centre.stop();
}

QTEST_GUILESS_MAIN(TestCksBothWays)
#include "tst_cks_bothways.moc"
