// Both directions at once with the simulated centre over a real TCP link, through the real line
// thread and the window-free heartbeat, with the link cut at random (inside the centre's
// telegrams, right after a telegram of ours was taken, inside one of ours, inside the counts):
// every telegram is filed once on both sides, no file fails and the counters agree.
//
// LORVI_CKS_SOAK=N runs N telegrams each way (the full soak is 200) instead of the short one;
// LORVI_CKS_SOAK_SEED=S seeds the centre's pieces, texts and cuts (default 5).
#include "cks_sendroad_fixture.h"

#include <QHash>
#include <QSet>

using namespace sendroad;

class TestCksSoak : public QObject
{
    Q_OBJECT
    CksSendRoadFixture f;

private slots:
    void init()
    {
        f.setUp();
        Options.waitNote = 0;
        Options.markNewFilesInInp = false;
        Options.removeRegisterInInputFiles = false;
        Options.redirectInputTlg.clear();
    }
    void cleanup() { f.tearDown(); }
    void bothWays();
};

void TestCksSoak::bothWays()
{
    const int total = qEnvironmentVariableIsSet("LORVI_CKS_SOAK") ? qEnvironmentVariableIntValue("LORVI_CKS_SOAK") : 40;
    QVERIFY(total > 0 && total < 1000);
    const QString seed = qEnvironmentVariableIsSet("LORVI_CKS_SOAK_SEED") ? qEnvironmentVariable("LORVI_CKS_SOAK_SEED")
                                                                           : QStringLiteral("5");
    const QString day = Time.strYYYYMMDD;
    QRandomGenerator rnd(31);
    QHash<QByteArray, QString> queued; // text hash -> file name
    for (int i = 1; i <= total; ++i) {
        const QString name = day + QStringLiteral("u") + CUtils::StringNNN(i);
        const QString text = randomText(rnd, i);
        QVERIFY(!queueFile(name, text).isEmpty());
        queued.insert(sha(text), name);
    }
    QScopedPointer<SimPeer> centre(f.startCentre(
        {QStringLiteral("--telegrams"), QString::number(total), QStringLiteral("--size"), QStringLiteral("150"),
         QStringLiteral("--gap"), QStringLiteral("6"), QStringLiteral("--drop"), QStringLiteral("0.004"),
         QStringLiteral("--drop-after-tlg"), QStringLiteral("0.05"), QStringLiteral("--drop-inside"),
         QStringLiteral("0.05"), QStringLiteral("--drop-counts"), QStringLiteral("0.05"), QStringLiteral("--seed"),
         seed, QStringLiteral("--time-limit"), QString::number(60 + total * 3)}));
    QVERIFY(centre);
    ProcedureRig rig;
    rig.afterTick = [] { Time.update(); };
    rig.start(1000 / K);

    const QString sentDir = QStringLiteral("out/") + day;
    const bool done = centre->pumpUntil(
        [&] {
            return (State.PK_in == total && CksSendRoadFixture::filesIn(sentDir).size() == total) || State.manual;
        },
        (60 + total * 3) * 1000);
    if (!done || State.manual)
        CksSendRoadFixture::dump(*centre);
    QVERIFY(done);
    QVERIFY(!State.manual);
    QVERIFY(CksSendRoadFixture::askCounts(*centre));
    rig.stop();
    centre->pump(50);

    QSet<QString> kinds;
    const int drops = CksSendRoadFixture::linkCuts(*centre, &kinds);
    // Incoming: every number once, each file one whole version the centre sent of it.
    QCOMPARE(filedNumbers(QStringLiteral("inp"), *centre), oneTo(total));
    // Outgoing: the centre took each queued text once, numbered 1 to total in turn, and each
    // is filed under the number it went under; nothing failed.
    const QString wrong = takenOnceInTurn(*centre, queued, total, sentDir);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(CksSendRoadFixture::filesIn(QStringLiteral("out")), QStringList{});

    QCOMPARE(State.PK_in, total);
    QCOMPARE(State.CKS_out, total);
    QCOMPARE(State.PK_out, total);
    QCOMPARE(State.CKS_in, total);
    QSettings saved(Options.stateFileName, QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("STATE/PK_in")).toInt(), total);
    QCOMPARE(saved.value(QStringLiteral("STATE/PK_out")).toInt(), total);
    QCOMPARE(saved.value(QStringLiteral("STATE/sendFileName")).toString(), QString());
    // A telegram cut off by the link says so; nothing else is an error.
    QStringList errors = protocolLines({ProtocolError});
    const int cutOff = errors.size();
    errors = errors.filter(QRegularExpression(QStringLiteral("^(?!Связь потеряна, отправка файла прервана, телеграмма )")));
    QCOMPARE(errors, QStringList());
    qInfo("%d each way, seed %s: %d link cuts (%s), %d telegrams cut off, %d ticks", total, qPrintable(seed), drops,
          qPrintable(QStringList(kinds.values()).join(' ')), cutOff - int(errors.size()), rig.ticks);
    centre->stop();
}

QTEST_MAIN(TestCksSoak)
#include "tst_cks_soak.moc"
