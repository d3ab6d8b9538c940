// The perforator thread against the RN-3 adapter peer (tools/sim/rn3) on a pseudo-terminal.

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include "channel/CPrfThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/mtk2.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/Rn3Peer.h"
#include "tests/support/ShiftMarks.h"
#include "tests/support/ThreadWakeUps.h"

namespace {

const QString kSN = QStringLiteral("20000001");

QString decode(const QByteArray& codes)
{
    return Rn3Peer::decode(codes);
}

QString sentText(CPrfThread& t)
{
    QMutexLocker lock(&t.sendMutex);
    return t.sentText;
}

QString sendBuffer(CPrfThread& t)
{
    QMutexLocker lock(&t.sendMutex);
    return t.sendBuffer;
}

QByteArray codesOf(std::initializer_list<int> list)
{
    QByteArray out;
    for (int c : list)
        out.append(char(c));
    return out;
}

}  // namespace

class TestPrfThread : public QObject
{
    Q_OBJECT

private:
    Rn3Rig m_rig{kSN};
    Rn3Peer* m_peer = nullptr;

    // Starts a peer with args and lists it under the adapter's serial number.
    bool startPeer(const QStringList& args)
    {
        const bool ok = m_rig.start(args);
        m_peer = m_rig.peer.get();
        return ok;
    }

    static bool connectTo(CPrfThread& t, int speed = 0)
    {
        if (!t.setRN3(kSN, speed, false))
            return false;
        t.start();
        return QTest::qWaitFor([&] { return t.connected.load(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        Options.nationalLanguageUse = 0;
        initMTK2Table();
        State.running = true;
    }

    void cleanup()
    {
        m_rig.stop();
        m_peer = nullptr;
    }

    void pollByteBySpeed_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("poll");
        QTest::newRow("50") << 0 << "poll 61";
        QTest::newRow("100") << 1 << "poll 62";
        QTest::newRow("MAX") << 2 << "poll 63";
    }

    // The mode/poll byte follows the speed, at opening and after each status byte.
    void pollByteBySpeed()
    {
        QFETCH(int, speed);
        QFETCH(QString, poll);
        QVERIFY(startPeer({}));
        CPrfThread t;
        QVERIFY(connectTo(t, speed));
        QCOMPARE(t.getStateText(), QStringLiteral("РН-3 (20000001): Соединено "));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->count(poll) >= 3, 3000);
        for (const QString& e : m_peer->events())
            QVERIFY2(!e.startsWith(QLatin1String("poll")) || e == poll, qPrintable(e));
    }

    // Status 0x2A (10 places): «ПРИВ» goes out with its shift (5 codes), then «ЕТ».
    void punchTextInPortions()
    {
        QVERIFY(startPeer({"--slots", "10", "--punch-rate", "0"}));
        CPrfThread t;
        std::atomic<int> portions{0};
        connect(&t, &CPrfThread::signalOnSended, &t, [&] { ++portions; }, Qt::DirectConnection);
        QVERIFY(connectTo(t));
        t.Send(QStringLiteral("ПРИВЕТ"));
        QTRY_COMPARE_WITH_TIMEOUT(sentText(t), QStringLiteral("ПРИВЕТ"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->codes("punch"), codesOf({0, 22, 10, 6, 19, 1, 16}), 3000);
        QCOMPARE(portions.load(), 2);
        QVERIFY(m_peer->codes("overflow").isEmpty());
        QVERIFY(sendBuffer(t).isEmpty());
    }

    void punchNeverOverflows_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("text");
        // Every character needs a shift: four characters are eight codes.
        QTest::newRow("figures and Latin, 5 places") << 5 << "1A2B3C4D5E6F";
        QTest::newRow("figures and national, 6 places") << 6 << "ЧАЙ 4 ЧАСА 1Я2Б";
        QTest::newRow("long mixed text, 7 places") << 7 << "ТЕКСТ 12 TEXT 34 Ч.К. <>ABC|ДЕФ#567&XYZ";
    }

    // Portions count codes, not characters, against the free places; the tape is the text.
    void punchNeverOverflows()
    {
        QFETCH(int, places);
        QFETCH(QString, text);
        QVERIFY(startPeer({"--slots", QString::number(places), "--punch-rate", "200"}));
        CPrfThread t;
        QVERIFY(connectTo(t));
        t.Send(text);
        QTRY_COMPARE_WITH_TIMEOUT(sentText(t), text, 10000);
        QString expected = withoutShifts(text);
        expected.replace(QLatin1Char('<'), QLatin1Char('\r')).replace(QLatin1Char('>'), QLatin1Char('\n'));
        expected.replace(QChar(0x0427), QLatin1Char('4'));
        QTRY_COMPARE_WITH_TIMEOUT(withoutShifts(decode(m_peer->codes("punch"))), expected, 3000);
        QCOMPARE(m_peer->codes("overflow"), QByteArray());
    }

    // Exactly four free places: nothing is punched; stopThread leaves the text queued.
    void fourSlotsPunchNothing()
    {
        QVERIFY(startPeer({"--slots", "4", "--punch-rate", "0"}));
        CPrfThread t;
        QVERIFY(connectTo(t));
        t.Send(QStringLiteral("ПРИВЕТ"));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->count(QStringLiteral("poll 61")) >= 20, 3000);
        QTest::qWait(100);
        QVERIFY(m_peer->codes("punch").isEmpty());
        QVERIFY(sentText(t).isEmpty());

        t.stopThread();
        QVERIFY(t.wait(3000));
        QCOMPARE(sendBuffer(t), QStringLiteral("ПРИВЕТ"));
        QCOMPARE(t.getStateText(), QStringLiteral("РН-3 (20000001): Соединено "));
        QVERIFY(!t.connected);
    }

    void deactivateWaitsForText_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("punched to its end") << false;
        QTest::newRow("cleared") << true;
    }

    // After Deactivate the connection stays until the queue is punched or cleared.
    void deactivateWaitsForText()
    {
        QFETCH(bool, clear);
        const QString text = QStringLiteral("ЗЦЗЦ 123 ПРОВЕРКА ЛЕНТЫ 456 ПЕРФОРАТОРА НННН");
        // Cleared: the punch stands still, so the text cannot finish by itself.
        QVERIFY(startPeer({"--slots", "8", "--punch-rate", clear ? "0" : "60"}));
        CPrfThread t;
        int states = 0;
        // Context t: calls still queued when t goes are dropped with it, not run later.
        connect(&t, &CPrfThread::signalOnState, &t, [&] { ++states; });
        QVERIFY(connectTo(t));
        t.Send(text);
        t.Deactivate();
        QTest::qWait(150);
        QVERIFY(t.connected);
        QVERIFY(!sendBuffer(t).isEmpty());

        if (clear)
            t.clearSend();
        QTRY_VERIFY_WITH_TIMEOUT(!t.connected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(t.getStateText(), QStringLiteral("РН-3 (20000001): Ожидание"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(states >= 2, 2000);
        if (!clear) {
            QCOMPARE(sentText(t), text);
            QTRY_COMPARE_WITH_TIMEOUT(withoutShifts(decode(m_peer->codes("punch"))), text, 2000);
        } else {
            QVERIFY(sentText(t).size() < text.size());
        }

        // Paused: no new connection until the next Activate.
        QTest::qWait(300);
        QVERIFY(!t.connected);
        t.Activate();
        QTRY_VERIFY_WITH_TIMEOUT(t.connected.load(), 3000);
    }

    // A start queued before the connection goes out on it; tape read between start and
    // stop arrives in the receive buffer, and nothing more once stopped.
    void readTapeBetweenStartAndStop()
    {
        // «|ПРИВЕТ #123 » then a long run of blanks.
        QStringList tape = {"0", "22", "10", "6", "19", "1", "16", "4", "27", "23", "19", "1", "4"};
        for (int i = 0; i < 200; ++i)
            tape << "4";
        QVERIFY(startPeer({"--tape-codes", tape.join(','), "--tape-rate", "100"}));
        CPrfThread t;
        int received = 0;
        connect(&t, &CPrfThread::signalOnReceived, &t, [&] { ++received; });
        t.startRead();
        QVERIFY(connectTo(t));

        QString text;
        QTRY_VERIFY_WITH_TIMEOUT((text += t.getAndClearReceive()).startsWith(QStringLiteral("|ПРИВЕТ #123 ")), 3000);
        QVERIFY(m_peer->count(QStringLiteral("read-start")) == 1);
        // Written in the first pass: behind the opening poll and at most one answered poll.
        const int at = m_peer->events().indexOf(QStringLiteral("read-start"));
        QVERIFY2(at >= 1 && at <= 2, qPrintable(m_peer->events().mid(0, 4).join(", ")));
        QVERIFY(received > 0);

        t.stopRead();
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-stop")), 1, 2000);
        const QByteArray sent = m_peer->codes("tape");
        QVERIFY(sent.size() < tape.size());
        QTest::qWait(200);
        QCOMPARE(m_peer->codes("tape"), sent);
        text += t.getAndClearReceive();
        QCOMPARE(text, decode(sent));
        QVERIFY(t.getAndClearReceive().isEmpty());
    }

    void portLookup_data()
    {
        QTest::addColumn<QString>("sn");
        QTest::addColumn<bool>("autodetect");
        QTest::addColumn<QString>("state");
        QTest::newRow("unknown number") << "29999999" << false << "РН-3 (29999999):  Нет устройства";
        QTest::newRow("autodetect by kind") << "" << true << "РН-3 (20000001): Соединено ";
    }

    // No exact match: setRN3 refuses; the connection attempt reports or finds the adapter.
    void portLookup()
    {
        QFETCH(QString, sn);
        QFETCH(bool, autodetect);
        QFETCH(QString, state);
        QVERIFY(startPeer({}));
        CPrfThread t;
        QVERIFY(!t.setRN3(sn, 0, autodetect));
        QVERIFY(t.paused);
        t.start();
        t.Activate();
        QTRY_COMPARE_WITH_TIMEOUT(t.getStateText(), state, 3000);
        QCOMPARE(t.connected.load(), autodetect);
        if (autodetect)
            return;
        // The wait is set just after the state is shown.
        QTRY_VERIFY_WITH_TIMEOUT(t.retryCountdown > 50, 1000);
        // The operator corrects the number: the 60 s wait is cut short.
        QVERIFY(t.setRN3(kSN, 0, false));
        QTRY_VERIFY_WITH_TIMEOUT(t.connected.load(), 3000);
        QCOMPARE(t.getStateText(), QStringLiteral("РН-3 (20000001): Соединено "));
    }

    // The adapter is unplugged with text still to punch: what the port did not take is not
    // counted as punched and goes to the adapter plugged in next, its register shift first.
    void unpluggedAdapterKeepsUnpunchedText()
    {
        QVERIFY(startPeer({"--slots", "10", "--punch-rate", "0"}));
        // The adapter plugged in next, made before the thread that will look for it.
        QTemporaryDir dir;
        Rn3Peer next(dir.filePath(QStringLiteral("next.txt")));
        QVERIFY(next.start({"--slots", "10", "--punch-rate", "0"}));
        CFixedPortEnumerator replugged({{next.endpoint(), kSN}});
        CPrfThread t;
        QVERIFY(connectTo(t));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->count(QStringLiteral("poll 61")) >= 2, 3000);
        const QString text = QStringLiteral("ABCD");
        {
            // Held while the adapter goes: the thread waits before its next punch.
            QMutexLocker hold(&t.sendMutex);
            t.sendBuffer = text;
            QThread::msleep(200);
            m_rig.stop(&replugged);
            m_peer = nullptr;
        }
        QTRY_VERIFY_WITH_TIMEOUT(next.count(QStringLiteral("poll 61")) >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sentText(t), text, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(next.codes("punch"), codesOf({31, 3, 25, 14, 9}), 3000);
        QVERIFY(sendBuffer(t).isEmpty());
        t.stopThread();
        QVERIFY(t.wait(3000));
    }

    // An unplugged adapter ends the connection; the next attempt reports it missing.
    void adapterLost()
    {
        QVERIFY(startPeer({}));
        // Outlives the thread: it is the list the thread looks in after the unplugging.
        CFixedPortEnumerator unplugged({});
        CPrfThread t;
        QVERIFY(connectTo(t));
        // The port leaves the list before its pty is freed, so the thread cannot reopen a
        // pty number that another test has taken since.
        m_rig.stop(&unplugged);
        m_peer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!t.connected, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(t.getStateText(), QStringLiteral("РН-3 (20000001):  Нет устройства"), 3000);
        QVERIFY(t.retryCountdown > 50);
        QVERIFY(!t.connected);
    }

    // A listed port that does not open: its state names the system's failure in Russian, with
    // the system's code.
    void portThatDoesNotOpen()
    {
        const QString missing = QStringLiteral("/nonexistent/ttyRN3-%1").arg(QCoreApplication::applicationPid());
        CFixedPortEnumerator listed({{missing, kSN}});
        CPortEnumerator::setCurrent(&listed);
        CPrfThread t;
        QVERIFY(t.setRN3(kSN, 0, false));
        t.start();
        t.Activate();
        QTRY_COMPARE_WITH_TIMEOUT(t.getStateText(),
                                  QStringLiteral("РН-3 (20000001): Нет такого файла или каталога (код 2)"), 3000);
        t.stopThread();
        QVERIFY(t.wait(3000));
        CPortEnumerator::setCurrent(nullptr);
    }

    // Paused (no dialog open) the thread sleeps until it is asked for something: about one
    // wake-up a second, where it used to look twenty times; a request is taken at once.
    void pausedIdle()
    {
        QVERIFY(startPeer({}));
        CPrfThread t;
        t.start();
        QTest::qWait(300);
        const long long before = threadWakeUps(QStringLiteral("CPrfThread"));
        QTest::qWait(2000);
        const long long idle = threadWakeUps(QStringLiteral("CPrfThread")) - before;
        QVERIFY2(idle >= 0 && idle <= 6, qPrintable(QString::number(idle)));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(t.setRN3(kSN, 0, false));
        QTRY_VERIFY_WITH_TIMEOUT(t.connected.load(), 3000);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        t.stopThread();
        QVERIFY(t.wait(3000));
    }
};

QTEST_GUILESS_MAIN(TestPrfThread)
#include "tst_prfthread.moc"
