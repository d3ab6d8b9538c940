// The line thread as TCP server for the simulated centre (tools/sim/centre --connect).

#include <QtTest>

#include "tst_tcp_peer.h"

// Runs a real CTlgThread as TCP server on a local port and judges it by the state texts that
// StateLog collects and by its fields; where a peer is needed, the centre simulator connects from
// outside.
class TestTcpServer : public QObject
{
    Q_OBJECT

    static QString label(int port)
    {
        return QStringLiteral("TcpServer (port:%1)").arg(port);
    }

    // The log is attached before start() so that the first state text is not missed. True means
    // the thread has announced that it waits for a connection, so a peer may be told to connect.
    bool listen(CTlgThread &t, StateLog &log, const QString &host, int port)
    {
        log.attach(t);
        t.timeDivisor = 20;
        t.setTcp(host, port, true);
        t.start();
        return log.waitFor(label(port) + QStringLiteral(": Ожидание подключения"));
    }

private slots:
    // Runs before every test and data row, because State and Options are globals that the line
    // thread shares with the test.
    void init()
    {
        State.running = true;
        Options.processMode = 0;
        Options.TimeOut = 8;
        Options.key.clear();
    }

    // A peer from another address is refused with its address in the state text and the
    // server goes on waiting; the configured peer (also when configured in IPv4-mapped
    // form) is served, with the keep-alive acknowledgement once a tick while the watch runs.
    void acceptsOnlyConfiguredPeer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv4-mapped") << QStringLiteral("::ffff:127.0.0.1");
    }
    void acceptsOnlyConfiguredPeer()
    {
        QFETCH(QString, host);
        const int port = freePort();
        CTlgThread t;
        StateLog log;
        QVERIFY(listen(t, log, host, port));

        {
            CentrePeer stranger;
            QVERIFY(stranger.start({QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                                    QStringLiteral("--bind"), QStringLiteral("127.0.0.2")}));
            QVERIFY(!stranger.waitLine(QStringLiteral("CONNECTED")).isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(log.has(label(port) + QStringLiteral(": попытка соединения с IP 127.0.0.2")), 5000);
            QVERIFY(!stranger.waitLine(QStringLiteral("CLOSED")).isEmpty());
            QVERIFY(!t.connected);
        }

        CentrePeer peer;
        QVERIFY(peer.start({QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port)}));
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(log.has(label(port) + QStringLiteral(": Соединено ")), 5000);
        QVERIFY(t.connected);
        QVERIFY(log.has(label(port) + QStringLiteral(": Подключение с IP 127.0.0.1")));
        // Still one: refusing the stranger did not make the server announce its wait again.
        QCOMPARE(log.count(label(port) + QStringLiteral(": Ожидание подключения")), 1);

        queueText(t, QStringLiteral("|ЗЦЗЦ КС 001"));
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT |ЗЦЗЦ КС 001"));
        peer.command(QStringLiteral("syn"));
        QVERIFY(!peer.waitLine(QStringLiteral("SYN-RX")).isEmpty());
        // Skips the output so far, so that the ACK-RX awaited below belongs to the tick that
        // follows.
        peer.skipToEnd();
        QVERIFY(tick(t));
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        // The doubled backslashes keep the command on one line; the simulator turns the escapes
        // into CR and LF, as the comparison below shows.
        peer.command(QStringLiteral("send ЦКС\\r\\n"));
        QTRY_COMPARE(bufferText(t.receiveBuffer), QStringLiteral("ЦКС\r\n"));
        stopLine(t);
    }

    // Peer closes: closing text, then a 5-turn wait before listening again.
    void peerCloseAndRelisten()
    {
        const int port = freePort();
        CTlgThread t;
        StateLog log;
        QVERIFY(listen(t, log, QStringLiteral("127.0.0.1"), port));
        CentrePeer peer;
        QVERIFY(peer.start({QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port)}));
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(log.has(label(port) + QStringLiteral(": Соединено ")), 5000);
        peer.command(QStringLiteral("close"));
        QTRY_VERIFY_WITH_TIMEOUT(log.has(label(port) + QStringLiteral(": Соединение закрыто")), 5000);
        QVERIFY(!t.connected);
        // Timing starts only once the closing text has been seen, so a little of the wait may
        // already be over; the 200 ms bound leaves room for that.
        QElapsedTimer timer;
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.count(label(port) + QStringLiteral(": Ожидание подключения")), 2, 5000);
        QVERIFY2(timer.elapsed() >= 200, qPrintable(QString::number(timer.elapsed())));
        stopLine(t);
    }

    // The port is taken: reported once, 60-turn wait.
    void cannotListen()
    {
        // Port 0 lets the system pick a free port, and holder keeps it occupied until the test
        // ends. The listen() helper is not used here because it waits for a text that must not
        // appear.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        const int port = holder.serverPort();
        CTlgThread t;
        StateLog log;
        log.attach(t);
        t.timeDivisor = 20;
        t.setTcp(QStringLiteral("127.0.0.1"), port, true);
        t.start();
        const QString prefix = label(port) + QStringLiteral(": не удалось запустить ");
        QTRY_VERIFY_WITH_TIMEOUT(!log.all().filter(prefix).isEmpty(), 5000);
        QVERIFY(log.all().constFirst().size() > prefix.size());
        // The thread goes on counting down while the test looks, so a few turns may already be
        // gone from the 60.
        QVERIFY(t.retryCountdown > 50);
        QVERIFY(!t.reportFailure);
        stopLine(t);
    }
};

QTEST_GUILESS_MAIN(TestTcpServer)
#include "tst_tcpserver.moc"
