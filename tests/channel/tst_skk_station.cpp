// Channel-switching procedure, whole calls: the real line thread on the simulated adapter with
// a station behind it (tools/sim/vd3 --station), driven by the window-free heartbeat at K
// times the real speed.
#include "skk_fixture.h"

#include "channel/channelEvents.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/SimPeer.h"
#include "tests/support/ShiftMarks.h"

using skk::Fixture;

namespace {
// One factor feeds the station's --time-scale, the line thread's timeDivisor and the heartbeat
// interval, and the three must agree. At 50 a tick comes every 1000 / 50 = 20 ms and stands for
// one second.
constexpr int K = 50;
const QString subscriber = QStringLiteral("123456");
// The backslashes are doubled, so the argument carries the characters \r\n as text and not real
// line breaks.
const QString subscriberAO = QStringLiteral("\\r\\n#123456 АБОНЕНТ\\r\\n");
const QString sn = QStringLiteral("10000001");

} // namespace

// Each test queues its file first if it has one, then calls startLine(), and from there watches
// two sides: the lines the station prints and the program's globals, files and counters. The
// program's time is fx.clock, which moves only with the heartbeat, so waits are written in real
// milliseconds but the times compared are simulated.
class TestSkkStation : public QObject
{
    Q_OBJECT

    Fixture fx;
    QScopedPointer<SimPeer> peer;
    QScopedPointer<CFixedPortEnumerator> ports;
    QScopedPointer<ProcedureRig> rig;
    QList<QDateTime> dialTimes; // clock when each attempt dialled
    // AutoModeState as of the previous tick, kept to notice the moment it changes to 1.
    int lastState = 0;

    // The station with these arguments, the line thread on it and the heartbeat running.
    bool startLine(const QStringList &args)
    {
        peer.reset(new SimPeer(QStringLiteral(LORVI_SIM_DIR "/vd3"),
                               QStringList{QStringLiteral("--station"), QStringLiteral("--time-scale"),
                                           QString::number(K), QStringLiteral("--status-ms"),
                                           QStringLiteral("5"), QStringLiteral("--time-limit"),
                                           QStringLiteral("120")}
                                   + args));
        if (!peer->start()) {
            qWarning("%s", qPrintable(peer->errorText()));
            return false;
        }
        // The enumerator offers a single port that ties the simulator's endpoint to sn, the same
        // serial number setVD3() is given below. It has to be current before that call. The raw
        // pointer stays in use until cleanup() replaces it, so ports must keep the object alive
        // until then.
        ports.reset(new CFixedPortEnumerator(QList<CPortEntry>{{peer->endpoint(), sn}}));
        CPortEnumerator::setCurrent(ports.data());
        TlgThread.timeDivisor = K;
        if (!TlgThread.setVD3(sn, 50, false))
            return false;
        rig.reset(new ProcedureRig);
        rig->afterTick = [this] {
            // Only the change into state 1 counts as a dialling, so an attempt that stays there
            // for many ticks adds one entry. The time is taken before the clock moves on and is
            // therefore that of the tick just run.
            if (State.AutoModeState == 1 && lastState != 1)
                dialTimes << fx.clock;
            lastState = State.AutoModeState;
            // The clock advances before Time.update(), so the next tick works with the new second.
            fx.clock = fx.clock.addSecs(1);
            Time.update();
        };
        rig->start(1000 / K);
        return true;
    }

    // Everything the station decoded from the line so far, in telegraph notation.
    QString lineText()
    {
        // Lines already printed are taken in first. The text is then rebuilt from the whole list,
        // not from a cursor, so repeated calls return a growing text and a telegram sent twice
        // would show up twice.
        peer->pump(0);
        QString all;
        for (const QString &line : peer->lines()) {
            if (line.startsWith(QLatin1String("text ")))
                all += line.mid(5);
        }
        return all;
    }

    QString sentPath(const QString &name) const
    {
        return Options.pathOut + QLatin1Char('/') + fx.today() + QLatin1Char('/') + name
               + QStringLiteral(".000");
    }

    // The connection files of today in dir.
    QStringList connectionFiles(const QString &dir) const
    {
        // The name pattern keeps telegram files out of the count: those in the same folder begin
        // with the date's digits, such as 20260302с001.000.
        return QDir(dir + QLatin1Char('/') + fx.today())
            .entryList(QStringList{QStringLiteral("s*")}, QDir::Files);
    }

private slots:
    void initTestCase() { fx.initProgram(); }

    void init()
    {
        // The reset goes first so that the settings below it hold for the test. The countdown is
        // zeroed as well, or a test would inherit the rest of the previous test's wait for a
        // directory scan.
        fx.reset();
        Options.scanDirsTimeout = 2;
        State.idleSeconds = 0;
        State.scanDirsCountdown = 0;
        dialTimes.clear();
        lastState = 0;
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && peer) {
            // What the station saw and what the program logged, for the failure report.
            QStringList seen;
            for (const QString &line : peer->lines()) {
                if (!line.startsWith(QLatin1String("rx ")) && !line.startsWith(QLatin1String("line ")))
                    seen << line;
            }
            // Only the last 40 lines are shown: of 100 lines mid() starts at 60, and with 10 lines
            // qMax() turns -30 into 0 and all are kept.
            qWarning("station:\n%s", qPrintable(seen.mid(qMax(0, seen.size() - 40)).join(QLatin1Char('\n'))));
            qWarning("protocol:\n%s", qPrintable(Fixture::protocol().right(3000)));
        }
        // The heartbeat stops before the station goes, because its callback works on this object's
        // state. Either pointer may be null when a test failed before or inside startLine(). The
        // enumerator is detached last, which lets the next startLine() delete the old one.
        if (rig)
            rig->stop();
        rig.reset();
        if (peer)
            peer->stop();
        peer.reset();
        CPortEnumerator::setCurrent(nullptr);
    }

    void deliversToSubscriber_data();
    void deliversToSubscriber();
    void busyThenRetry();
    void incomingTelegram();
    void breakDuringTheFile();
};

void TestSkkStation::deliversToSubscriber_data()
{
    QTest::addColumn<int>("tlgSig");
    QTest::addColumn<QString>("dialLine");
    QTest::newRow("code dialling") << 1 << "dial N 123456";
    QTest::newRow("pulse dialling") << 0 << "dial n 123456";
    // An empty dialLine skips the check for a dial line; the call itself is still checked through
    // "call out".
    QTest::newRow("programmed dialling") << 2 << "";
}

void TestSkkStation::deliversToSubscriber()
{
    QFETCH(int, tlgSig);
    QFETCH(QString, dialLine);
    Options.tlgSig = tlgSig;
    const QString name = QStringLiteral("20260302с001");
    const QString text = QStringLiteral("ЗЦЗЦ ПРИВЕТ 123 МИР НННН");
    fx.queueFile(name, text, subscriber, 3);
    QVERIFY(startLine({QStringLiteral("--cps"), QStringLiteral("3000"), QStringLiteral("--number"),
                       subscriber + QStringLiteral("=subscriber:") + subscriberAO}));

    if (!dialLine.isEmpty())
        QVERIFY(!peer->waitLine(dialLine, 10000).isEmpty());
    QVERIFY(!peer->waitLine(QStringLiteral("call out 123456 subscriber"), 10000).isEmpty());
    QVERIFY(!peer->waitLine(QStringLiteral("telegram ЗЦЗЦ ПРИВЕТ 123 МИР НННН"), 10000).isEmpty());
    QVERIFY(!peer->waitLine(QStringLiteral("hangup pc"), 10000).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sentPath(name)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(State.callDirection, 0, 5000);

    // Exactly the file, after a line start, between the answerbacks.
    const QString line = withoutShifts(lineText());
    const int request = line.indexOf(QStringLiteral("*"));
    const int own = line.indexOf(QStringLiteral("<>654321 ЛОРВИ"));
    const int file = line.indexOf(QStringLiteral("<>ЗЦЗЦ ПРИВЕТ 123 МИР НННН"));
    // indexOf() gives -1 for missing text. Only request needs the test against 0, since own >
    // request and file > own then prove that the other two were found.
    QVERIFY2(request >= 0 && own > request && file > own, qPrintable(line));
    QCOMPARE(line.count(QStringLiteral("ЗЦЗЦ")), 1);
    QVERIFY(line.indexOf(QLatin1Char('*'), file) > file); // asked again after the file

    QVERIFY(!QFile::exists(Options.pathOut + QLatin1Char('/') + name));
    QVERIFY(!QFile::exists(Options.pathOut + QLatin1Char('/') + name + QStringLiteral(".dat")));
    QCOMPARE(Fixture::savedCounter("PK_out"), 1);
    QCOMPARE(Fixture::savedCounter("SKK_out"), 1);
    const QStringList conn = connectionFiles(Options.pathOut);
    QCOMPARE(conn.size(), 1);
    QFile f(Options.pathOut + QLatin1Char('/') + fx.today() + QLatin1Char('/') + conn.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString saved = withoutShifts(QString::fromUtf8(f.readAll()));
    // The connection file must hold both directions: the telegram we sent and the answerback the
    // subscriber returned.
    QVERIFY2(saved.contains(text) && saved.contains(QStringLiteral("АБОНЕНТ")), qPrintable(saved));
}

void TestSkkStation::busyThenRetry()
{
    const QString name = QStringLiteral("20260302с001");
    fx.queueFile(name, QStringLiteral("ЗЦЗЦ ПОВТОР НННН"), QStringLiteral("555000"), 3);
    // The same number is given twice, and the entries serve successive calls: the first finds it
    // occupied, the second reaches a subscriber.
    QVERIFY(startLine({QStringLiteral("--cps"), QStringLiteral("3000"), QStringLiteral("--number"),
                       QStringLiteral("555000=OCC"), QStringLiteral("--number"),
                       QStringLiteral("555000=subscriber:\\r\\n#555000 ЗАВОД ЛОРВИ\\r\\n")}));
    QVERIFY(!peer->waitLine(QStringLiteral("call out 555000 result 2"), 10000).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(State.AutoModeState, 0, 5000);
    const QDateTime busyAt = fx.clock;
    const CFileInfo record = Fixture::recordOf(name);
    // Queued with 3 tries, and the busy call has used one.
    QCOMPARE(record.tries, 2);
    QCOMPARE(record.info, QStringLiteral("Абонент занят"));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Занято. Повторная передача после: ")
                                         + busyAt.addSecs(300).toString(QStringLiteral("hh:mm"))));

    // Dialled again once the start time has passed (the record keeps minutes).
    QVERIFY(!peer->waitLine(QStringLiteral("call out 555000 subscriber"), 20000).isEmpty());
    QCOMPARE(dialTimes.size(), 2);
    // The record was copied before the second call, so this is the start time set by the busy
    // result. The upper bound of five seconds leaves room for the directory scan, whose timeout
    // init() sets to 2.
    const QDateTime due = record.startTime;
    QVERIFY2(dialTimes.at(1) > due && dialTimes.at(1) <= due.addSecs(5),
             qPrintable(dialTimes.at(1).toString() + QStringLiteral(" / ") + due.toString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sentPath(name)), 10000);
}

void TestSkkStation::incomingTelegram()
{
    QVERIFY(startLine({QStringLiteral("--cps"), QStringLiteral("3000")}));
    // The call is placed only once the thread is connected and free slots have been reported, so
    // the test does not race the start of the line.
    QTRY_VERIFY_WITH_TIMEOUT(TlgThread.connected && TlgThread.reportedFreeSlots > 0, 10000);
    peer->command(QStringLiteral("call"));
    QVERIFY(!peer->waitLine(QStringLiteral("call in"), 10000).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(withoutShifts(lineText()).contains(QStringLiteral("<>654321 ЛОРВИ")), 5000);
    QCOMPARE(State.callDirection, 1);

    peer->command(QStringLiteral("text \\r\\nЗЦЗЦ 1 ВХОДЯЩАЯ ТЕЛЕГРАММА НННН  "));
    const QString file = Options.pathInp + QLatin1Char('/') + fx.today() + QLatin1Char('/') + fx.today()
                         + QStringLiteral("_000");
    // The telegram is filed while the call still stands, as the hang-up is commanded only further
    // down. The expected text has no leading line break but keeps the two spaces after НННН.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(withoutShifts(QString::fromUtf8(f.readAll())), QStringLiteral("ЗЦЗЦ 1 ВХОДЯЩАЯ ТЕЛЕГРАММА НННН  "));
    QCOMPARE(Fixture::savedCounter("PK_in"), 1);

    peer->command(QStringLiteral("hangup"));
    QTRY_COMPARE_WITH_TIMEOUT(State.callDirection, 0, 5000);
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Входящий отбой")));
    QCOMPARE(connectionFiles(Options.pathInp).size(), 1);
    QCOMPARE(Fixture::savedCounter("SKK_in"), 1);
}

void TestSkkStation::breakDuringTheFile()
{
    const QString name = QStringLiteral("20260302с001");
    // At 200 characters a second the 400 letters take about two seconds, which leaves time to
    // break between СТАРТ and КОНЕЦ.
    const QString text = QStringLiteral("ЗЦЗЦ СТАРТ ") + QString(400, QChar(0x0416))
                         + QStringLiteral(" КОНЕЦ НННН");
    fx.queueFile(name, text, subscriber, 3);
    // A slow line: the file takes seconds.
    QVERIFY(startLine({QStringLiteral("--cps"), QStringLiteral("200"), QStringLiteral("--number"),
                       subscriber + QStringLiteral("=subscriber:") + subscriberAO}));
    QTRY_VERIFY_WITH_TIMEOUT(lineText().contains(QStringLiteral("СТАРТ")), 20000);
    peer->command(QStringLiteral("break"));
    peer->command(QStringLiteral("hangup"));
    QTRY_COMPARE_WITH_TIMEOUT(State.callDirection, 0, 5000);
    QCOMPARE(Fixture::recordOf(name).tries, 2);
    // The rest of the file is not queued any more: nothing of its end reaches the line.
    peer->pump(1500);
    QVERIFY(!lineText().contains(QStringLiteral("КОНЕЦ")));
    QCOMPARE(sendBufferLength(), 0);

    // The line comes back (a code arrives); the file is dialled again with one try fewer.
    peer->command(QStringLiteral("text \\r\\n"));
    // The first call's "call out" line was never waited for in this test. Without the skip it
    // would satisfy the next wait before any second call was made.
    peer->skipToEnd();
    QVERIFY(!peer->waitLine(QStringLiteral("call out 123456 subscriber"), 20000).isEmpty());
    // The count is already 1 when the second call is out and its telegram is still to come, so
    // making the call uses the try, not its failure.
    QCOMPARE(Fixture::recordOf(name).tries, 1);
    QVERIFY(!peer->waitLine(QStringLiteral("telegram ЗЦЗЦ СТАРТ"), 30000).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sentPath(name)), 10000);
}

QTEST_GUILESS_MAIN(TestSkkStation)
#include "tst_skk_station.moc"
