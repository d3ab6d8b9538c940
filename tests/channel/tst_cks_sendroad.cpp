// Queued telegrams to the simulated centre: each reaches it once under the next number and is
// filed away when the centre's counts agree, also when the link goes between text and counts.
#include "cks_sendroad_fixture.h"

using namespace sendroad;

class TestCksSendRoad : public QObject
{
    Q_OBJECT
    CksSendRoadFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }
    void road_data();
    void road();
};

void TestCksSendRoad::road_data()
{
    QTest::addColumn<QStringList>("centreArgs");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("drops"); // kinds of link cuts that must have happened
    QTest::newRow("scripted drops") << QStringList{} << QStringList{QStringLiteral("dropnext")}
                                    << QStringList{QStringLiteral("DROP-AFTER-TLG")};
    QTest::newRow("random drops")
        << QStringList{QStringLiteral("--drop-after-tlg"), QStringLiteral("0.2"), QStringLiteral("--drop-counts"),
                       QStringLiteral("0.2"), QStringLiteral("--seed"), QStringLiteral("3")}
        << QStringList{} << QStringList{QStringLiteral("DROP-AFTER-TLG"), QStringLiteral("DROP-COUNTS")};
}

// 30 queued files: each at the centre once, under consecutive numbers, filed as
// out/<day>/<name>.NNN with the number it went under; the counters agree at the end.
void TestCksSendRoad::road()
{
    QFETCH(QStringList, centreArgs);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, drops);
    const int total = 30;
    QRandomGenerator rnd(42);
    QHash<QByteArray, QString> byHash; // text hash -> file name
    for (int i = 1; i <= total; ++i) {
        const QString name = Time.strYYYYMMDD + QStringLiteral("u") + CUtils::StringNNN(i);
        const QString text = randomText(rnd, i);
        QVERIFY(!queueFile(name, text).isEmpty());
        byHash.insert(sha(text), name);
    }
    QScopedPointer<SimPeer> centre(f.startCentre(centreArgs));
    QVERIFY(centre);
    ProcedureRig rig;
    rig.afterTick = [] { Time.update(); };
    rig.start(1000 / K);
    QVERIFY(!centre->waitLine(QStringLiteral("OPENED"), 20000).isEmpty());
    for (const QString &c : commands)
        centre->command(c);
    // Scripted: the link goes after the 1st, the 3rd and the 6th telegram.
    int next = 0;
    const int after[] = {3, 6};
    if (!commands.isEmpty()) {
        rig.afterTick = [&] {
            Time.update();
            if (next < 2 && CksSendRoadFixture::taken(*centre).size() >= after[next]) {
                centre->command(QStringLiteral("dropnext"));
                ++next;
            }
        };
    }

    const QString day = QStringLiteral("out/") + Time.strYYYYMMDD;
    const bool done = centre->pumpUntil([&] {
        return CksSendRoadFixture::filesIn(day).size() == total || State.manual;
    }, 120000);
    if (!done || State.manual)
        CksSendRoadFixture::dump(*centre);
    QVERIFY(done);
    QVERIFY(!State.manual);
    rig.stop();
    centre->pump(50);

    // The centre took each text once, numbered 1 to 30 in turn, each filed under its number.
    const QString wrong = takenOnceInTurn(*centre, byHash, total, day);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(CksSendRoadFixture::filesIn(QStringLiteral("out")), QStringList{});
    QCOMPARE(State.PK_out, total);
    QCOMPARE(State.CKS_in, total);
    QCOMPARE(protocolLines({ProtocolError}), QStringList{});
    QSettings saved(Options.stateFileName, QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("STATE/PK_out")).toInt(), total);
    QCOMPARE(saved.value(QStringLiteral("STATE/sendFileName")).toString(), QString());
    QSet<QString> kinds;
    const int cuts = CksSendRoadFixture::linkCuts(*centre, &kinds);
    qInfo("%d drops, %d ticks", cuts, rig.ticks);
    for (const QString &kind : drops)
        QVERIFY2(kinds.contains(kind), qPrintable(kind));
    centre->stop();
}

QTEST_MAIN(TestCksSendRoad)
#include "tst_cks_sendroad.moc"
