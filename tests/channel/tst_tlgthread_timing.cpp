#include "tests/channel/tlgthread_fixture.h"
#include "tests/channel/tst_tcp_peer.h"
#include "tests/support/ThreadWakeUps.h"

// The line thread's real waits, once each: the one-second turn, the 2 s settling after the
// mode byte, the 5 s wait for a first byte and the restart of a 30 s wait. Connected and idle
// it waits for input or to be woken, not a hundred times a second, while the poll byte still
// follows every status byte at once, the server's allowance acknowledgement goes out every
// second and queued text leaves at once.

namespace {

// Milliseconds from queueing text on an idle TCP link until the centre has received it.
qint64 queuedTextDelay(CentrePeer &peer, CTlgThread &t, const QString &text)
{
    peer.skipToEnd();
    QElapsedTimer clock;
    clock.start();
    queueText(t, text);
    QString received;
    if (!QTest::qWaitFor([&] { return (received += peer.textSince()).contains(text); }, 5000))
        return -1;
    return clock.elapsed();
}

} // namespace

class TestTlgThreadTiming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initMTK2Table();
        Options.processMode = ProcessModeCKS;
        Options.autodetectPortVD3 = false;
    }

    void handshakeWaits()
    {
        TlgRig rig({}, 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(": Соединено ", 4000) >= 0);
        const qint64 connectedAt = clock.elapsed();
        QVERIFY2(connectedAt >= 900, qPrintable(QString::number(connectedAt)));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 5000) >= 0);
        const qint64 versionAt = clock.elapsed();
        QVERIFY2(versionAt - connectedAt >= 1900, qPrintable(QString::number(versionAt - connectedAt)));
        // Below a second settling too many, with room for a loaded machine.
        QVERIFY2(versionAt - connectedAt < 3800, qPrintable(QString::number(versionAt - connectedAt)));
    }

    void silentAdapter()
    {
        TlgRig rig({"--silent"}, 1);
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const int connecting = rig.rec.waitState(": Подключение", 3000);
        QVERIFY(connecting >= 0);
        QElapsedTimer clock;
        clock.start();
        const int silent = rig.rec.waitState(": Адаптер не отвечает", 8000, connecting);
        QVERIFY(silent >= 0);
        QVERIFY2(clock.elapsed() >= 4800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rig.thread.connected);
        QTRY_VERIFY(rig.thread.retryCountdown >= 29);
        // A restart cuts the 30 s wait short: a new attempt within about a second (well under
        // the wait's third even on a loaded machine).
        clock.restart();
        rig.thread.restartThread();
        QVERIFY(rig.rec.waitState(": Подключение", 10000, silent + 1) >= 0);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    // The adapter answers each poll byte with a status byte a tenth of a second later; the
    // poll byte goes out again after each of them, so they follow each other ten a second.
    // Between them the thread sleeps.
    void pollFollowsStatus()
    {
        TlgRig rig({}, 1);
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 8000) >= 0);
        QVERIFY(rig.peer.waitForLine(QStringLiteral("rx 65"), 3000));
        rig.peer.skipToEnd();
        const long long before = threadWakeUps(QStringLiteral("CTlgThread"));
        rig.peer.pump(2000);
        const int polls = rig.peer.linesFrom(QStringLiteral("rx 65")).size();
        const long long wakeUps = threadWakeUps(QStringLiteral("CTlgThread")) - before;
        // 20 in the two seconds; room for a loaded machine, and far from one a second.
        QVERIFY2(polls >= 10, qPrintable(QString::number(polls)));
        QVERIFY2(wakeUps < 5 * polls + 20, qPrintable(QStringLiteral("%1 wake-ups, %2 polls").arg(wakeUps).arg(polls)));
    }

    // Connected to the centre and idle, the thread wakes for the centre's SYN and the
    // heartbeat's second only; text queued meanwhile leaves at once all the same.
    void tcpIdle()
    {
        Options.processMode = ProcessModeCKS;
        Options.TimeOut = 30;
        CentrePeer peer;
        const int port = peer.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                     QStringLiteral("--syn"), QStringLiteral("3"),
                                     QStringLiteral("--allow"), QStringLiteral("30")});
        QVERIFY(port > 0);
        CTlgThread t;
        t.setChannelKey(QString());
        State.running = true;
        t.setTcp(QStringLiteral("127.0.0.1"), port, false);
        t.start();
        QVERIFY(peer.waitForLine(QStringLiteral("CONNECTED"), 10000));
        QTRY_VERIFY_WITH_TIMEOUT(t.freeSlots == 32, 5000);
        QVERIFY(queuedTextDelay(peer, t, QStringLiteral("START")) >= 0);

        const long long before = threadWakeUps(QStringLiteral("CTlgThread"));
        QTest::qWait(2000);
        const long long idle = threadWakeUps(QStringLiteral("CTlgThread")) - before;
        // A wait for each second and each SYN; the former loop woke 200 times.
        QVERIFY2(idle <= 12, qPrintable(QString::number(idle)));

        // Woken by the queue, not found by the next turn of a one-second wait.
        for (int n = 0; n < 5; ++n) {
            const qint64 delay = queuedTextDelay(peer, t, QStringLiteral("TEXT%1").arg(n));
            QVERIFY2(delay >= 0 && delay < 300, qPrintable(QString::number(delay)));
            QTest::qWait(150 + 70 * n);
        }
        stopLine(t);
    }

    // As server, with the SYN watch running, one allowance acknowledgement a second: one for
    // each heartbeat tick, each leaving at once.
    void serverAcknowledgesEverySecond()
    {
        Options.processMode = ProcessModeCKS;
        Options.TimeOut = 30;
        CTlgThread t;
        t.setChannelKey(QString());
        const int port = freePort();
        State.running = true;
        t.setTcp(QStringLiteral("127.0.0.1"), port, true);
        t.start();
        CentrePeer peer;
        QVERIFY(peer.start({QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                            QStringLiteral("--syn"), QStringLiteral("2")}) > 0);
        QVERIFY(peer.waitForLine(QStringLiteral("CONNECTED"), 10000));
        QVERIFY(peer.waitForLine(QStringLiteral("SYN-RX"), 10000)); // the watch runs
        peer.skipToEnd();
        for (int n = 0; n < 4; ++n) {
            QElapsedTimer clock;
            clock.start();
            t.slotOnSec();
            QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX"), 2000).isEmpty());
            QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
            QTest::qWait(1000);
        }
        stopLine(t);
    }
};

QTEST_GUILESS_MAIN(TestTlgThreadTiming)
#include "tst_tlgthread_timing.moc"
