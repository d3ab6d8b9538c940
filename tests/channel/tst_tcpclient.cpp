// The line thread as TCP client of the simulated centre (tools/sim/centre --listen).

#include <QtTest>

#include <atomic>

#include "tst_tcp_peer.h"

namespace {
const QString kHost = QStringLiteral("127.0.0.1");
}

class TestTcpClient : public QObject
{
    Q_OBJECT

    // Starts the centre as server with the extra arguments and the line thread against it;
    // waits until both ends see the connection.
    bool linkUp(CentrePeer &peer, CTlgThread &t, StateLog &log, const QStringList &extra = {},
                int divisor = 20)
    {
        if (!peer.start(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + extra))
            return false;
        log.attach(t);
        t.timeDivisor = divisor;
        t.setTcp(kHost, peer.port(), false);
        t.start();
        return log.waitFor(QStringLiteral("TCP (127.0.0.1:%1): Соединено ").arg(peer.port()))
            && !peer.waitLine(QStringLiteral("CONNECTED")).isEmpty();
    }

private slots:
    void init()
    {
        State.running = true;
        Options.processMode = 0;
        Options.TimeOut = 8;
        Options.key.clear();
        Options.nationalLanguageUse = 0;
    }

    // Before the centre sends anything the watch is not armed and text goes out in pieces
    // of 32 characters, in the centre's code page; the centre's text reaches receiveBuffer.
    void plainPiecesBeforeFirstData()
    {
        CentrePeer peer;
        CTlgThread t;
        QMutex m;
        QList<int> sentLengths;
        connect(
            &t, &CTlgThread::signalOnSended, &t,
            [&] {
                const int n = bufferText(t.sentText).size();
                QMutexLocker l(&m);
                sentLengths << n;
            },
            Qt::DirectConnection);
        StateLog log;
        QVERIFY(linkUp(peer, t, log));

        const QString text = QStringLiteral("|ЗЦЗЦ 001 ПРИВЕТ ОТ ПУНКТА 12345 ") + QString(37, QLatin1Char('A'));
        QCOMPARE(text.size(), 70);
        queueText(t, text);
        QTRY_COMPARE_WITH_TIMEOUT(peer.textSince(), text, 5000);
        QTRY_COMPARE(bufferText(t.sentText), text);
        {
            QMutexLocker l(&m);
            QCOMPARE(sentLengths, (QList<int>{32, 64, 70}));
        }
        QCOMPARE(t.synCountdown.load(), 0);

        peer.command(QStringLiteral("send ЗЦЗЦ 002 ТЕКСТ*<>"));
        QTRY_COMPARE_WITH_TIMEOUT(bufferText(t.receiveBuffer), QStringLiteral("ЗЦЗЦ 002 ТЕКСТ*<>"), 5000);
        stopLine(t);
    }

    // After the first data nothing goes out without an allowance; 0xB3 lets exactly six
    // characters through once and is acknowledged with 0xBF; of two allowances in one read
    // both are acknowledged and the later one counts. A SYN is answered with a SYN.
    void allowancesRationWrites()
    {
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log));

        peer.command(QStringLiteral("syn"));
        QVERIFY(!peer.waitLine(QStringLiteral("SYN-RX")).isEmpty());
        QTRY_COMPARE(t.synCountdown.load(), 8);
        queueText(t, QStringLiteral("0123456789ABCDEFGHIJ"));
        QTest::qWait(300);
        QVERIFY(peer.linesFrom(QStringLiteral("TEXT")).isEmpty());
        QVERIFY(bufferText(t.sentText).isEmpty());

        // The first text of the connection brings its register shift, which takes one place.
        peer.command(QStringLiteral("raw B3"));
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT #01234"));
        QTest::qWait(300);
        QCOMPARE(bufferText(t.sentText), QStringLiteral("01234"));
        QCOMPARE(t.reportedFreeSlots.load(), 6);

        peer.command(QStringLiteral("raw B5 B2"));
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT 5678"));
        QTest::qWait(300);
        QCOMPARE(bufferText(t.sentText), QStringLiteral("012345678"));
        QCOMPARE(t.reportedFreeSlots.load(), 4);
        QCOMPARE(bufferText(t.sendBuffer), QStringLiteral("9ABCDEFGHIJ"));
        // Ended by a stop: no state text on the way out.
        const int before = log.all().size();
        stopLine(t);
        QCOMPARE(log.all().size(), before);
    }

    // An allowance granted on one connection is not used on the next one.
    void allowanceEndsWithConnection()
    {
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log, {}, 50));
        peer.command(QStringLiteral("raw BF"));
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        QTRY_COMPARE(t.sendAllowance.load(), 30);

        peer.command(QStringLiteral("close"));
        QVERIFY(!peer.waitLine(QStringLiteral("CLOSED")).isEmpty());
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED"), 10000).isEmpty());
        peer.command(QStringLiteral("syn"));
        QVERIFY(!peer.waitLine(QStringLiteral("SYN-RX")).isEmpty());
        queueText(t, QStringLiteral("ABC"));
        QTest::qWait(300);
        QVERIFY(peer.linesFrom(QStringLiteral("TEXT")).isEmpty());
        // A new connection: the shift first again.
        peer.command(QStringLiteral("allow 2"));
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT &A"));
        stopLine(t);
    }

    // SYN re-arms the watch; with no data for TimeOut ticks the link reports the time-out,
    // closes, and the next attempt comes after the client's 10-turn wait.
    void synWatchTimesOut()
    {
        Options.TimeOut = 3;
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log, {}, 50));

        peer.command(QStringLiteral("syn"));
        QVERIFY(!peer.waitLine(QStringLiteral("SYN-RX")).isEmpty());
        QVERIFY(tick(t));
        QVERIFY(tick(t));
        QCOMPARE(t.synCountdown.load(), 1);
        peer.command(QStringLiteral("syn"));
        QVERIFY(!peer.waitLine(QStringLiteral("SYN-RX")).isEmpty());
        QTRY_COMPARE(t.synCountdown.load(), 3);
        QVERIFY(tick(t));
        QVERIFY(tick(t));
        QVERIFY(t.connected);
        const QString label = QStringLiteral("TCP (127.0.0.1:%1)").arg(peer.port());
        QVERIFY(!log.has(label + QStringLiteral(": Таймаут SYN 3сек")));
        QVERIFY(tick(t));
        QTRY_VERIFY(log.has(label + QStringLiteral(": Таймаут SYN 3сек")));
        QVERIFY(!peer.waitLine(QStringLiteral("CLOSED")).isEmpty());
        QTRY_VERIFY(log.has(label + QStringLiteral(": Соединение закрыто")));
        QVERIFY(!t.connected);
        const QStringList s = log.all();
        QCOMPARE(s.mid(s.indexOf(label + QStringLiteral(": Таймаут SYN 3сек"))),
                 (QStringList{label + QStringLiteral(": Таймаут SYN 3сек"),
                              label + QStringLiteral(": Отсоединение "),
                              label + QStringLiteral(": Соединение закрыто")}));
        // The wait before the next connection: 10 turns of 20 ms at this divisor.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED"), 5000).isEmpty());
        QVERIFY2(timer.elapsed() >= 180, qPrintable(QString::number(timer.elapsed())));
        stopLine(t);
    }

    // A refused connect is reported once, and the waits grow 60, 120 ... turns.
    void connectFailureBacksOff()
    {
        const int port = freePort();
        CTlgThread t;
        StateLog log;
        log.attach(t);
        t.timeDivisor = 200;
        t.setTcp(kHost, port, false);
        t.start();
        QTRY_COMPARE_WITH_TIMEOUT(t.failedConnects.load(), 2, 5000);
        QVERIFY(t.retryCountdown > 50);
        QTRY_COMPARE_WITH_TIMEOUT(t.failedConnects.load(), 3, 5000);
        QVERIFY(t.retryCountdown > 110);
        QVERIFY(!t.connected);
        const QStringList s = log.all();
        QCOMPARE(s.size(), 1);
        QVERIFY2(s.at(0).startsWith(QStringLiteral("TCP (127.0.0.1:%1):").arg(port)), qPrintable(s.at(0)));
        QVERIFY(s.at(0).size() > QStringLiteral("TCP (127.0.0.1:%1):").arg(port).size());

        // restartThread reports again and tries at once.
        t.restartThread();
        QTRY_COMPARE_WITH_TIMEOUT(log.all().size(), 2, 3000);
        stopLine(t);
    }

    // A host name is not looked up: aimed at a listening centre by name, no connection is
    // made, and the failure is reported once.
    void hostNameIsNotLookedUp()
    {
        CentrePeer peer;
        QVERIFY(peer.start(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        StateLog log;
        CTlgThread t;
        log.attach(t);
        t.timeDivisor = 200;
        t.setTcp(QStringLiteral("localhost"), peer.port(), false);
        t.start();
        QTRY_COMPARE_WITH_TIMEOUT(t.failedConnects.load(), 2, 5000);
        t.restartThread();
        QTRY_COMPARE_WITH_TIMEOUT(t.failedConnects.load(), 3, 5000);
        peer.pump(200);
        QVERIFY(peer.linesFrom(QStringLiteral("CONNECTED")).isEmpty());
        QVERIFY(!t.connected);
        QCOMPARE(log.all().size(), 2);
        stopLine(t);
    }

    // The centre closes while a long text is going out: nothing of it is lost or reported as
    // sent twice, the rest goes on the next connection, and the states are the closing ones.
    void peerClosingLosesNoText()
    {
        CentrePeer peer;
        StateLog log; // outlives the thread it listens to
        CTlgThread t;
        QVERIFY(linkUp(peer, t, log, {}, 20));
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("%1 ").arg(i, 4, 10, QLatin1Char('0'));
        queueText(t, text);
        QVERIFY(!peer.waitLine(QStringLiteral("RX ")).isEmpty());
        peer.command(QStringLiteral("close"));
        QVERIFY(!peer.waitLine(QStringLiteral("CLOSED")).isEmpty());
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED"), 10000).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(bufferText(t.sendBuffer).isEmpty(), 10000);
        peer.pump(300);
        QString got;
        peer.skipToEnd();
        for (const QString &l : peer.lines().filter(QRegularExpression(QStringLiteral("^TEXT "))))
            got += l.mid(5);
        // Each connection's first text brings the figures shift.
        const int shifts = got.count(QLatin1Char('#'));
        QCOMPARE(got.remove(QLatin1Char('#')), text);
        QCOMPARE(shifts, 2);
        QCOMPARE(bufferText(t.sentText), text);
        const QString label = QStringLiteral("TCP (127.0.0.1:%1)").arg(peer.port());
        const QStringList s = log.all();
        const int closed = s.indexOf(label + QStringLiteral(": Соединение закрыто"));
        QVERIFY2(closed > 0, qPrintable(s.join('\n')));
        QCOMPARE(s.value(closed - 1), label + QStringLiteral(": Соединено "));
        QCOMPARE(s.value(closed + 1), label + QStringLiteral(": Соединено "));
        stopLine(t);
    }

    // A connection that ends signals the text received in its last pass.
    void endSignalsLastText()
    {
        CentrePeer peer;
        StateLog log; // outlives the thread it listens to
        CTlgThread t;
        std::atomic<int> received{0};
        connect(&t, &CTlgThread::signalOnReceived, &t, [&] { ++received; }, Qt::DirectConnection);
        QVERIFY(linkUp(peer, t, log));
        {
            // The thread reads the text and waits for the buffer; the pause comes meanwhile,
            // so that pass is its last.
            QMutexLocker hold(&t.receiveBuffer.mutex);
            peer.command(QStringLiteral("send ПРИВЕТ"));
            QThread::msleep(1000);
            QCOMPARE(received.load(), 0);
            t.pauseThread();
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.load(), 1, 3000);
        QCOMPARE(bufferText(t.receiveBuffer), QStringLiteral("ПРИВЕТ"));
        stopLine(t);
    }

    // A peer that drops the link within the first second: reset text, the failure counts.
    void connectionGoneWithinSecond()
    {
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log, {}, 1));
        peer.command(QStringLiteral("close"));
        const QString reset = QStringLiteral("TCP (127.0.0.1:%1): Сброшено соединение / ").arg(peer.port());
        QTRY_VERIFY_WITH_TIMEOUT(!log.all().filter(reset).isEmpty(), 5000);
        // The failure is counted just after the state is shown.
        QTRY_COMPARE_WITH_TIMEOUT(t.failedConnects.load(), 2, 1000);
        QVERIFY(t.retryCountdown >= 59);
        QVERIFY(!t.connected);
        stopLine(t);
    }

    // SKK mode: "@" sequences from the centre. "@dd*" sets the free slots (also when cut
    // over two reads), the next write takes at most half of them; other sequences pass as
    // received text; an unfinished sequence is held at most 64 bytes.
    void skkSequences()
    {
        Options.processMode = 1;
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log, {QStringLiteral("--mode"), QStringLiteral("skk")}));

        peer.command(QStringLiteral("send @0"));
        QTRY_VERIFY(t.synCountdown != 0);
        QTest::qWait(100);
        QCOMPARE(t.freeSlots.load(), 32);
        QVERIFY(bufferText(t.receiveBuffer).isEmpty());
        peer.command(QStringLiteral("send 7*"));
        QTRY_COMPARE(t.freeSlots.load(), 7);
        peer.command(QStringLiteral("raw BF"));
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        queueText(t, QStringLiteral("ABCDEFGH"));
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT &AB"));
        QTRY_COMPARE(t.freeSlots.load(), 32);
        QCOMPARE(bufferText(t.sendBuffer), QStringLiteral("CDEFGH"));

        peer.command(QStringLiteral("send ТЕКСТ@HДАЛЕЕ@12*КОНЕЦ"));
        QTRY_COMPARE(bufferText(t.receiveBuffer), QStringLiteral("ТЕКСТ@HДАЛЕЕКОНЕЦ"));
        QCOMPARE(t.freeSlots.load(), 12);
        // An allowance read together with "@00*": the turn it serves takes nothing, and
        // the text waits for the next allowance.
        peer.command(QStringLiteral("raw BF 40 30 30 05"));
        QVERIFY(!peer.waitLine(QStringLiteral("ACK-RX")).isEmpty());
        QTest::qWait(300);
        QCOMPARE(bufferText(t.sendBuffer), QStringLiteral("CDEFGH"));
        peer.command(QStringLiteral("allow 4"));
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT CDEF"));
        {
            QMutexLocker l(&t.receiveBuffer.mutex);
            t.receiveBuffer.text.clear();
        }
        // "@N" and digits never finished: held, then passed on as text once past 64 bytes.
        const QString digits(40, QLatin1Char('1'));
        peer.command(QStringLiteral("send @N") + digits);
        QTest::qWait(150);
        QVERIFY(bufferText(t.receiveBuffer).isEmpty());
        peer.command(QStringLiteral("send ") + digits);
        QTRY_COMPARE(bufferText(t.receiveBuffer), QStringLiteral("@N") + digits + digits);
        // A zero byte ends an unfinished sequence: it goes on as text, and so does what follows.
        {
            QMutexLocker l(&t.receiveBuffer.mutex);
            t.receiveBuffer.text.clear();
        }
        peer.command(QStringLiteral("raw 40 4E 31 00 41"));
        QTRY_COMPARE(bufferText(t.receiveBuffer), QStringLiteral("@N1A"));
        peer.command(QStringLiteral("send Б"));
        QTRY_COMPARE(bufferText(t.receiveBuffer), QStringLiteral("@N1AБ"));
        stopLine(t);
    }

    // The demo centre: keep-alive and allowances keep the link going both ways, and its
    // greeting arrives as received text.
    void demoCentre()
    {
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log,
                       {QStringLiteral("--forever"), QStringLiteral("--greet"), QStringLiteral("0.2"),
                        QStringLiteral("--syn"), QStringLiteral("0.3")}));
        QTRY_VERIFY_WITH_TIMEOUT(bufferText(t.receiveBuffer).startsWith(QStringLiteral(
                                     "ЗЦЗЦ ССС ДЕМОНСТРАЦИОННЫЙ ЦКС НА СВЯЗИ\r\nНННН  #")),
                                 5000);
        QVERIFY(t.synCountdown != 0);
        const QString out = QStringLiteral("|ЗЦЗЦ 001 ПРОВЕРКА СВЯЗИ С ДЕМОНСТРАЦИОННЫМ ЦКС НННН  ");
        queueText(t, out);
        QTRY_COMPARE_WITH_TIMEOUT(peer.textSince(), out, 5000);
        QVERIFY(!peer.linesFrom(QStringLiteral("SYN-RX")).isEmpty());
        stopLine(t);
    }

    // Commands in the send buffer go out as plain text in the code page, whole, without
    // waiting for the budget; a lone "@" waits for more.
    void commandsGoAsText()
    {
        Options.processMode = 1;
        CentrePeer peer;
        CTlgThread t;
        StateLog log;
        QVERIFY(linkUp(peer, t, log, {QStringLiteral("--mode"), QStringLiteral("skk")}));
        queueText(t, QStringLiteral("@N123@"));
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT @N123@"));
        queueText(t, QStringLiteral("@"));
        QTest::qWait(150);
        QCOMPARE(bufferText(t.sendBuffer), QStringLiteral("@"));
        queueText(t, QStringLiteral("C"));
        QCOMPARE(peer.waitLine(QStringLiteral("TEXT ")), QStringLiteral("TEXT @C"));
        stopLine(t);
    }
};

QTEST_GUILESS_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"
