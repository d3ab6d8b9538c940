// One queued telegram to the simulated centre: cut by the link (and sent again), distorted, received by receipt,
// numbered after 999, filed beside a taken name.
#include "cks_sendroad_fixture.h"

using namespace sendroad;

// Follows a queued telegram through the running send procedure against a simulated centre, from
// the file put in the queue to the name it ends up under. Both tests set State or take it fresh
// from the fixture, start the centre, then the rig, and wait for OPENED before giving the centre
// its commands, so that the fault is armed before a file is queued. They then pump the centre
// until the awaited file appears and stop the rig before comparing the global State, the out/
// directory and the centre's list of number and text hash.
class TestCksSendFates : public QObject
{
    Q_OBJECT
    CksSendRoadFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }
    void oneTelegram_data();
    void oneTelegram();
    void cutInside();
};

void TestCksSendFates::oneTelegram_data()
{
    QTest::addColumn<QStringList>("centreArgs");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("start");     // PK_out and CKS_in before
    QTest::addColumn<QString>("taken"); // a file already there, below out/
    QTest::addColumn<QString>("result"); // where the telegram ends up, below out/
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("atCentre"); // number the centre took it under, -1: not taken

    // Qt Test builds this table before init() runs for the first row, so the date is the one Time
    // holds then. The paths fit only while oneTelegram() forms its name from the same date.
    const QString d = Time.strYYYYMMDD;
    const QString name = d + QStringLiteral("u001");
    // Not taken: the centre's counts give its number back and it goes again whole.
    QTest::newRow("the link goes inside the telegram")
        << QStringList{} << QStringList{QStringLiteral("dropinside")} << 0 << QString()
        << d + QLatin1Char('/') + name + QStringLiteral(".001") << false << 1;
    // The failed file stays directly in out/ with the reported 7 as .b07, and manual mode is set.
    // The centre takes nothing, yet PK_out has still moved from 0 to 1.
    QTest::newRow("distortion") << QStringList{} << QStringList{QStringLiteral("distortnext 7")} << 0 << QString()
                                << name + QStringLiteral(".b07") << true << -1;
    // With every КГ0 left unanswered only the receipt can file it.
    QTest::newRow("receipt") << QStringList{} << QStringList{QStringLiteral("hold"), QStringLiteral("receiptnext")} << 0
                             << QString() << d + QLatin1Char('/') + name + QStringLiteral(".001") << false << 1;
    // Both sides start from 999, so the next number is (999 + 1) % 1000 = 0, written .000 and
    // taken by the centre as 0.
    QTest::newRow("after 999: 000") << QStringList{QStringLiteral("--vash"), QStringLiteral("999")} << QStringList{}
                                    << 999 << QString() << d + QLatin1Char('/') + name + QStringLiteral(".000") << false
                                    << 0;
    QTest::newRow("taken name") << QStringList{} << QStringList{} << 0
                                << d + QLatin1Char('/') + name + QStringLiteral(".001")
                                << d + QLatin1Char('/') + name + QStringLiteral(".001-2") << false << 1;
}

void TestCksSendFates::oneTelegram()
{
    QFETCH(QStringList, centreArgs);
    QFETCH(QStringList, commands);
    QFETCH(int, start);
    QFETCH(QString, taken);
    QFETCH(QString, result);
    QFETCH(bool, manual);
    QFETCH(int, atCentre);
    // Set before the centre and the rig start, as the first exchange of counts already relies on
    // them.
    State.PK_out = State.CKS_in = start;
    const QString name = Time.strYYYYMMDD + QStringLiteral("u001");
    const QString text = QStringLiteral("ОДНА ТЕЛЕГРАММА\r\nВТОРАЯ СТРОКА ДЛИННЕЕ ТРИДЦАТИ БУКВ");
    if (!taken.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(QStringLiteral("out/") + taken).path()));
        // This f hides the fixture inside the block. Its destructor closes the file, so the
        // content is on disk before the procedure starts.
        QFile f(QStringLiteral("out/") + taken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("taken");
    }
    QScopedPointer<SimPeer> centre(f.startCentre(centreArgs));
    QVERIFY(centre);
    ProcedureRig rig;
    rig.afterTick = [] { Time.update(); };
    rig.start(1000 / K);
    QVERIFY(!centre->waitLine(QStringLiteral("OPENED"), 20000).isEmpty());
    for (const QString &c : commands)
        centre->command(c);
    // Gives the commands time to reach the centre; a telegram queued too early could pass before
    // they take effect.
    centre->pump(100);
    QVERIFY(!queueFile(name, text).isEmpty());

    // For the taken name the awaited path ends in -2, so the file placed beforehand cannot end the
    // wait.
    const bool done = centre->pumpUntil([&] { return QFile::exists(QStringLiteral("out/") + result); }, 60000);
    // The dump has to come before QVERIFY, which leaves the function on failure.
    if (!done)
        CksSendRoadFixture::dump(*centre);
    QVERIFY(done);
    // A second, unwanted delivery would show up in this extra time and break the count of one
    // below.
    centre->pump(200);
    rig.stop();
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.manual, manual);
    // A filed telegram lies in the day's directory, so out/ itself lists a file only after a
    // failure.
    QCOMPARE(CksSendRoadFixture::filesIn(QStringLiteral("out")), manual ? QStringList{QFileInfo(result).fileName()} : QStringList{});
    const QList<QPair<int, QByteArray>> got = CksSendRoadFixture::taken(*centre);
    if (atCentre < 0) {
        QCOMPARE(got.size(), 0);
        QCOMPARE(State.CKS_in, start);
    } else {
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().first, atCentre);
        QCOMPARE(got.first().second, sha(text));
    }
    // One step whatever happened: a telegram sent again after a cut reuses its number, so 0
    // becomes 1 and not 2.
    QCOMPARE(State.PK_out, (start + 1) % 1000);
    if (!taken.isEmpty()) {
        QFile f(QStringLiteral("out/") + taken);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("taken"));
    }
    centre->stop();
}

// The link goes while the first of two telegrams arrives at the centre: nothing of it goes over
// the next link before it goes again whole under its number, and the second follows under the
// next one.
void TestCksSendFates::cutInside()
{
    const QString d = Time.strYYYYMMDD;
    const QString first = d + QStringLiteral("u001");
    const QString second = d + QStringLiteral("u002");
    const QString text = QStringLiteral("ОДНА ТЕЛЕГРАММА\r\nВТОРАЯ СТРОКА ДЛИННЕЕ ТРИДЦАТИ БУКВ");
    const QString next = QStringLiteral("ДРУГАЯ ТЕЛЕГРАММА ИДЕТ СЛЕДОМ");
    QScopedPointer<SimPeer> centre(f.startCentre({}));
    QVERIFY(centre);
    ProcedureRig rig;
    rig.afterTick = [] { Time.update(); };
    rig.start(1000 / K);
    QVERIFY(!centre->waitLine(QStringLiteral("OPENED"), 20000).isEmpty());
    centre->command(QStringLiteral("dropinside"));
    centre->pump(100);
    QVERIFY(!queueFile(first, text).isEmpty());
    QVERIFY(!queueFile(second, next).isEmpty());

    const QString sent = QStringLiteral("out/") + d + QLatin1Char('/');
    // Manual mode also ends the wait, so a failure is reported at once and not after the full
    // minute; it is checked again further down.
    const bool done = centre->pumpUntil(
        [&] { return QFile::exists(sent + second + QStringLiteral(".002")) || State.manual; }, 60000);
    if (!done || State.manual)
        CksSendRoadFixture::dump(*centre);
    QVERIFY(done);
    centre->pump(200);
    rig.stop();

    // What the centre got over the link after the cut, up to the repeat's start signal.
    const QStringList lines = centre->lines();
    const int cut = lines.indexOf(QStringLiteral("DROP-INSIDE"));
    QVERIFY(cut >= 0);
    // Skips what was logged before the next connection, so text from the broken link is not
    // counted as sent over the new one.
    int i = cut;
    while (i < lines.size() && !lines.at(i).startsWith(QLatin1String("CONNECTED ")))
        ++i;
    // TEXT lines are joined without their five-character prefix, because a start signal may be
    // split between two of them.
    QString newLink;
    for (; i < lines.size(); ++i)
        if (lines.at(i).startsWith(QLatin1String("TEXT ")))
            newLink += lines.at(i).mid(5);
    const int repeat = newLink.indexOf(QStringLiteral("ЗЦЗЦ 001 "));
    QVERIFY2(repeat >= 0, qPrintable(newLink));
    const QString before = newLink.left(repeat);
    // The text is put in the same escaped form as the log. Every run of six characters is then
    // looked for; a shorter run could match service groups by chance.
    const QString wire = SimPeer::escaped(text);
    for (int k = 0; k + 6 <= wire.size(); ++k)
        QVERIFY2(!before.contains(wire.mid(k, 6)), qPrintable(before));

    const QList<QPair<int, QByteArray>> taken = CksSendRoadFixture::taken(*centre);
    // Comparing the whole list checks number, content, order and the absence of duplicates
    // together.
    QCOMPARE(taken, (QList<QPair<int, QByteArray>>{{1, sha(text)}, {2, sha(next)}}));
    QVERIFY(QFile::exists(sent + first + QStringLiteral(".001")));
    QCOMPARE(CksSendRoadFixture::filesIn(QStringLiteral("out")), QStringList{});
    QVERIFY(!State.manual);
    QCOMPARE(State.PK_out, 2);
    QCOMPARE(State.CKS_in, 2);
    // The lost link must be the only error reported, and it names the number that waits for the
    // counts.
    QCOMPARE(protocolLines({ProtocolError}),
             QStringList{QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма 001 ждет счетчиков ЦКС: ")
                         + first});
    centre->stop();
}

QTEST_MAIN(TestCksSendFates)
#include "tst_cks_sendfates.moc"
