#include "tests/channel/tlgthread_fixture.h"

#include "core/CProtocol.h"

#include <QSerialPort>

// The line thread against the line adapter peer on a pseudo-terminal, with the thread's
// waits shortened (the real waits are covered by tst_tlgthread_timing).

class TestTlgThreadPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initMTK2Table(); }
    void init()
    {
        Options.processMode = ProcessModeCKS;
        Options.autodetectPortVD3 = false;
    }

    void handshakePauseRestart()
    {
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const QString path = rig.peer.endpoint();
        QVERIFY(rig.rec.waitState(": Подключение", 3000) >= 0);
        QVERIFY(rig.rec.waitState(": Соединено ", 3000) >= 0);
        const int v = rig.rec.waitState(": " + path + " (V 20231111)", 3000);
        QVERIFY(v >= 0);
        QCOMPARE(rig.rec.states().at(v), "ВД-3 (10000001): " + path + " (V 20231111)");
        QVERIFY(rig.thread.connected);
        QCOMPARE(int(rig.thread.lineStatus), 0);
        // Mode byte for 50 baud, the version request, then the poll byte after status bytes.
        QVERIFY(rig.peer.waitForLine("rx 5b"));
        QVERIFY(rig.peer.rxHex().startsWith("65 5b"));
        QVERIFY(QTest::qWaitFor([&] { return rig.peer.rxHex().startsWith("65 5b 65 65"); }, 2000));
        QTRY_COMPARE(int(rig.thread.reportedFreeSlots), 15);

        // Pause: the port is closed within a pass, connected is clear before the signal.
        const int before = rig.rec.states().size();
        rig.thread.pauseThread();
        const int closed = rig.rec.waitState(": Порт закрыт", 2000, before);
        QVERIFY(closed >= 0);
        QCOMPARE(rig.rec.connectedAt().at(closed), false);
        QVERIFY(rig.peer.waitForLine("rx 60"));
        // Paused: nothing is opened.
        QTest::qWait(400);
        QCOMPARE(rig.rec.states().size(), closed + 1);

        // Restart: a new connection; the version is asked only after setVD3.
        rig.thread.restartThread();
        QVERIFY(rig.rec.waitState(": Соединено ", 3000, closed) >= 0);
        QTest::qWait(200);
        QCOMPARE(rig.peer.rxHex().count("5b"), 1);

        // Stopping does not overwrite the state text.
        const int last = rig.rec.states().size();
        rig.thread.stopThread();
        QVERIFY(rig.thread.wait(3000));
        QTest::qWait(50);
        for (int i = last; i < rig.rec.states().size(); ++i)
            QVERIFY(!rig.rec.states().at(i).endsWith(": Порт закрыт"));
        QVERIFY(!rig.thread.connected);
    }

    // Older firmware reports text as sent once written; newer firmware echoes each code.
    void firmwareEcho_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QString>("stateVersion");
        QTest::addColumn<QString>("sent");
        QTest::newRow("20231110, echoes ignored") << "23.11.10" << "on" << "20231110" << "ABC";
        QTest::newRow("no version reply") << "none" << "on" << "" << "ABC";
        // The shift that opens the connection's text is echoed too.
        QTest::newRow("20231111 by echoes") << "23.11.11" << "on" << "20231111" << "&ABC";
        QTest::newRow("20231111 without echoes") << "23.11.11" << "off" << "20231111" << "";
    }
    void firmwareEcho()
    {
        QFETCH(QString, version);
        QFETCH(QString, echo);
        QFETCH(QString, stateVersion);
        QFETCH(QString, sent);
        TlgRig rig({"--version", version, "--echo", echo, "--cps", "20"});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(": Соединено ", 3000) >= 0);
        const int connectedAt = rig.rec.states().size();
        // The version request times out after 20 empty waits when unanswered.
        QVERIFY(QTest::qWaitFor([&] { return rig.rec.states().size() > connectedAt; }, 3000));
        if (!stateVersion.isEmpty())
            QVERIFY(rig.rec.states().last().endsWith(" (V " + stateVersion + ")"));
        else
            QVERIFY(rig.rec.states().last().endsWith(": Соединено "));
        rig.rec.queue("ABC");
        QVERIFY(rig.peer.waitForLine("line 03", 3000));
        if (stateVersion.toInt() > 20231110)
            QVERIFY(rig.rec.sent.size() < 3); // still on its way while the codes go out
        else
            QTRY_COMPARE(rig.rec.sent, QStringLiteral("ABC"));
        QVERIFY(rig.peer.waitForLine("line 0e", 3000));
        QTRY_VERIFY(rig.thread.transmitDone);
        QTest::qWait(150);
        QCOMPARE(rig.rec.sent, sent);
        QCOMPARE(rig.takeSending(), QString());
    }

    // Flow control counts MTK-2 codes: shifts and Ч take room too.
    void flowControlByCodes()
    {
        TlgRig rig({"--version", "23.11.10", "--free", "3", "--cps", "60", "--status-ms", "40"});
        rig.rec.queue(QStringLiteral("ПОЧТА 12")); // queued before any connection
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.peer.waitForLine("line 13", 8000));
        QStringList line;
        for (const QString &l : rig.peer.lines()) {
            if (l.startsWith("line "))
                line << l.mid(5);
            QVERIFY2(!l.startsWith("overflow"), qPrintable(l));
        }
        QCOMPARE(line.join(' '), QStringLiteral("00 16 18 1b 0a 00 10 03 04 1b 17 13"));
        QTRY_COMPARE(rig.rec.sent, QStringLiteral("ПОЧТА 12"));
        QVERIFY(rig.rec.sentSignals >= 3); // resumed at later status bytes, piece by piece
    }

    void noFreeSlotsHoldsText()
    {
        TlgRig rig({"--free", "0", "--version", "23.11.10"});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231110)", 3000) >= 0);
        rig.rec.queue("AB");
        rig.peer.pump(300);
        QVERIFY(!rig.peer.lines().join(',').contains("line "));
        QCOMPARE(rig.rec.sent, QString());
        rig.peer.command("free 5");
        QVERIFY(rig.peer.waitForLine("line 19"));
        QTRY_COMPARE(rig.rec.sent, QStringLiteral("AB"));
    }

    void lineEventsSkk()
    {
        Options.processMode = ProcessModeSKK;
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 3000) >= 0);
        QVERIFY(rig.peer.waitForLine("rx 5b"));
        QVERIFY(rig.peer.rxHex().startsWith("69 5b"));
        rig.peer.command("send 4f 4f");
        QTRY_COMPARE(rig.rec.received, QStringLiteral("^"));
        QCOMPARE(int(rig.thread.lineStatus), 1);
        rig.peer.command("send 03 4f");
        QTRY_COMPARE(rig.rec.received, QStringLiteral("^A^"));
        rig.peer.command("send 41");
        QTRY_COMPARE(rig.rec.received, QStringLiteral("^A^@H"));
        rig.peer.command("free 0");
        rig.peer.command("send 5e");
        QVERIFY2(rig.rec.waitState(": Нет входного сигнала ", 2000) >= 0, qPrintable(rig.rec.states().join("|") + rig.peer.lines().join(",").right(300)));
        QTest::qWait(250); // status bytes without free slots keep it
        QCOMPARE(int(rig.thread.lineStatus), 3);
        rig.peer.command("free 15");
        QTRY_COMPARE(int(rig.thread.lineStatus), 0); // the next status with free slots
        QVERIFY(rig.rec.waitState(": Адаптер подключен", 2000) >= 0);
    }

    void commandsSkk()
    {
        Options.processMode = ProcessModeSKK;
        TlgRig rig({"--free", "5", "--cps", "200", "--version", "23.11.10"});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231110)", 3000) >= 0);
        rig.rec.queue("@N123@");
        QVERIFY(rig.peer.waitForLine("dial N 123"));
        QVERIFY(rig.peer.rxHex().contains("5d 42 01 02 03 40"));
        QTRY_COMPARE(rig.rec.sent, QStringLiteral("@N123@"));
        rig.rec.sent.clear();
        // "@L" has no byte in SKK mode; the text goes first, the command follows at once.
        rig.rec.queue("@LABC@H");
        QVERIFY(rig.peer.waitForLine("rx 41"));
        const QString rx = rig.peer.rxHex();
        QVERIFY(!rx.contains("5a"));
        QVERIFY(rx.indexOf("03 19 0e") >= 0);
        QVERIFY(rx.indexOf("03 19 0e") < rx.lastIndexOf("41"));
        QTRY_COMPARE(rig.rec.sent, QStringLiteral("ABC@H"));
    }

    void commandsCks()
    {
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 3000) >= 0);
        rig.rec.queue("@C@12*@L@N12@X");
        QVERIFY(rig.peer.waitForLine("rx 5a"));
        QVERIFY(rig.peer.waitForLine("line 1d")); // "X" after the lone "@" went out as text
        const QString rx = rig.peer.rxHex();
        QVERIFY(!rx.contains("43"));
        QVERIFY(!rx.contains("5d"));
        QTRY_VERIFY(rig.rec.sent.startsWith("@L"));
        QVERIFY(!rig.rec.sent.contains("@C"));
        // An incomplete dialling command waits for the rest.
        QTest::qWait(100);
        QMutexLocker lock(&rig.thread.sendBuffer.mutex);
        QCOMPARE(rig.thread.sendBuffer.text, QString());
    }

    void incompleteCommandWaits()
    {
        Options.processMode = ProcessModeSKK;
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 3000) >= 0);
        rig.rec.queue("@N12");
        QTest::qWait(200);
        {
            QMutexLocker lock(&rig.thread.sendBuffer.mutex);
            QCOMPARE(rig.thread.sendBuffer.text, QStringLiteral("@N12"));
        }
        rig.rec.queue("3@");
        QVERIFY(rig.peer.waitForLine("dial N 123"));
    }

    void oneSignalPerPass()
    {
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 3000) >= 0);
        QVERIFY(rig.thread.startProtectedMode());
        // "AB&CD" in one read: three additions to the received text, one signal.
        rig.peer.command("send 03 19 1f 0e 09");
        QTRY_COMPARE(rig.rec.received, QStringLiteral("AB&CD"));
        QTest::qWait(50);
        QCOMPARE(rig.rec.receivedSignals, 1);
    }

    void silenceReconnects()
    {
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const int up = rig.rec.waitState(" (V 20231111)", 3000);
        QVERIFY(up >= 0);
        rig.peer.command("silent on");
        QVERIFY(rig.peer.waitForLine("silent"));
        // 31 heartbeat ticks without a byte.
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, &rig.thread, &CTlgThread::slotOnSec);
        ticks.start(15);
        const int lost = rig.rec.waitState(": Адаптер не отвечает", 3000, up);
        QVERIFY(lost >= 0);
        ticks.stop();
        QCOMPARE(rig.rec.connectedAt().at(lost), false);
        QVERIFY(!rig.peer.rxHex().endsWith("60")); // no closing byte to a silent adapter
        rig.peer.command("silent off");
        QVERIFY(rig.rec.waitState(": Соединено ", 3000, lost) >= 0);
    }

    void peerClosingReconnects()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("vd3");
        TlgRig rig({"--reopen", "--link", link}, 20, link);
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const int up = rig.rec.waitState(" (V 20231111)", 3000);
        QVERIFY(up >= 0);
        rig.peer.command("close");
        QVERIFY(rig.peer.waitForLine("reopened"));
        const int failed = rig.rec.waitState("", 2000, up + 1);
        QVERIFY(failed >= 0);
        // The port's error: ":" and its text, nothing else of the connection's texts.
        const QString state = rig.rec.states().at(failed);
        const QString prefix = QStringLiteral("ВД-3 (10000001):");
        QVERIFY2(state.startsWith(prefix) && state.size() > prefix.size() && state.at(prefix.size()) != ' ',
                 qPrintable(state));
        QVERIFY(rig.rec.waitState(": Соединено ", 3000, failed) >= 0);
    }

    // Each connection's first text brings its register shift: the line may still be in
    // another register after a reconnection.
    void firstTextShiftsEachConnection()
    {
        TlgRig rig({"--version", "23.11.10"});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231110)", 3000) >= 0);
        rig.rec.queue("AB");
        QVERIFY(rig.peer.waitForLine("line 19"));
        QVERIFY(rig.peer.rxHex().contains("1f 03 19"));
        const int before = rig.rec.states().size();
        rig.thread.restartThread();
        QVERIFY(rig.rec.waitState(" (V 20231110)", 3000, before) >= 0 || rig.rec.waitState(": Соединено ", 3000, before) >= 0);
        rig.peer.skipToEnd();
        const int from = rig.peer.rxHex().size();
        rig.rec.queue("CD");
        QVERIFY(rig.peer.waitForLine("line 09"));
        QVERIFY2(rig.peer.rxHex().mid(from).contains("1f 0e 09"), qPrintable(rig.peer.rxHex().mid(from)));
    }

    // Everything handed over counts as on the line only once the adapter says so: by the echo
    // of its last code, or by the status "everything transmitted" (firmware without echoes).
    // The window hears of it by a signal.
    void onLineReported_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("echo");
        QTest::newRow("echoes") << "23.11.11" << "on";
        QTest::newRow("echoing firmware, no echo comes") << "23.11.11" << "off";
        QTest::newRow("older firmware, status") << "23.11.10" << "on";
    }
    void onLineReported()
    {
        QFETCH(QString, version);
        QFETCH(QString, echo);
        TlgRig rig({"--version", version, "--echo", echo, "--cps", "10"});
        int signalsOnLine = 0;
        connect(&rig.thread, &CTlgThread::signalOnSended, this, [&] {
            if (rig.thread.allOnLine)
                ++signalsOnLine;
        });
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20" + QString(version).remove('.') + ")", 3000) >= 0);
        QVERIFY(rig.thread.allOnLine);
        rig.rec.queue("ABCDEF");
        QVERIFY(rig.peer.waitForLine("line 1f", 3000)); // the shift, first of seven codes
        QVERIFY(!rig.thread.allOnLine);
        QVERIFY(rig.peer.waitForLine("line 0d", 3000)); // F, the last
        QTRY_VERIFY(rig.thread.allOnLine);
        QTRY_COMPARE(signalsOnLine, 1);
    }

    // An adapter whose status never says everything is on the line: the echo of every code,
    // with nothing after it, reports it (and the next text may go); without echoes nothing does,
    // and once its bound is over the text is reported overdue, once.
    void reportWithoutStatusBit_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("onLine");
        QTest::newRow("by the echo") << "23.11.11" << true;
        QTest::newRow("firmware without echo") << "23.11.10" << false;
    }
    void reportWithoutStatusBit()
    {
        QFETCH(QString, version);
        QFETCH(bool, onLine);
        Options.TimeOut = 1;
        // Waits divided by 4: the bound is (7 codes at 50 baud and 5 s) / 4, about 1.5 s; the
        // echo's settling time (0.5 s) is the line's and is not divided.
        TlgRig rig({"--version", version, "--never-done", "--cps", "40"}, 4);
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20" + QString(version).remove('.') + ")", 5000) >= 0);
        rig.rec.queue("ABCDEF");
        QVERIFY(rig.peer.waitForLine("rx 0d", 3000)); // F, the last, handed over
        QElapsedTimer t;
        t.start();
        QVERIFY(QTest::qWaitFor([&] { return rig.thread.allOnLine || rig.thread.confirmOverdue; }, 4000));
        QCOMPARE(bool(rig.thread.allOnLine), onLine);
        QVERIFY(rig.thread.transmitDone); // the echo, or the free slots by the older rules
        if (onLine) {
            QVERIFY2(t.elapsed() < 1200, qPrintable(QString::number(t.elapsed())));
        } else {
            QVERIFY2(t.elapsed() >= 1200 && t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
            rig.thread.confirmOverdue = false;
        }
        QTest::qWait(2000);
        QVERIFY(!rig.thread.confirmOverdue);
        Options.TimeOut = 8;
    }

    // Text lost with the connection before it was on the line is never reported on the line by
    // the next connection; text of the next one is.
    void onLineNotCarriedOver()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("vd3");
        TlgRig rig({"--reopen", "--link", link, "--cps", "2"}, 20, link);
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const int up = rig.rec.waitState(" (V 20231111)", 3000);
        QVERIFY(up >= 0);
        rig.rec.queue("ABCDEF");
        QVERIFY(rig.peer.waitForLine("rx 0d", 3000)); // all handed over
        rig.peer.command("close");
        QVERIFY(rig.rec.waitState(": Соединено ", 5000, up + 1) >= 0);
        const int statuses = rig.peer.rxHex().count(QStringLiteral("65"));
        QVERIFY(QTest::qWaitFor([&] { return rig.peer.rxHex().count(QStringLiteral("65")) > statuses + 3; }, 3000));
        QVERIFY(!rig.thread.allOnLine);
        rig.peer.skipToEnd();
        rig.rec.queue("K");
        QVERIFY(!rig.peer.waitLine("line 0f", 5000).isEmpty());
        QTRY_VERIFY(rig.thread.allOnLine);
    }

    // Text handed to an echoing adapter that never comes back as put on the line: at the end
    // of the connection one information line counts it and it is no longer shown as pending;
    // it is not sent again by itself.
    void unconfirmedTextAtConnectionEnd()
    {
        Log.lines.clear();
        TlgRig rig({"--cps", "0.5", "--echo", "on"});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 3000) >= 0);
        rig.rec.queue("ABCDEF");
        QVERIFY(rig.peer.waitForLine("rx 09", 3000)); // all handed over (shift, then six codes)
        QTRY_COMPARE(rig.takeSending(), QStringLiteral("ABCDEF"));
        rig.thread.pauseThread();
        QVERIFY(rig.rec.waitState(": Порт закрыт", 3000) >= 0);
        QCOMPARE(rig.takeSending(), QString());
        const auto logged = [] { return Log.lines.join('\n') + '\n' + Log.cachedLine; };
        QTRY_VERIFY(logged().contains(QStringLiteral("Передача в линию не подтверждена адаптером, знаков: ")));
        const QString line = logged().split('\n').filter(QStringLiteral("не подтверждена")).value(0);
        const int unconfirmed = line.section(QLatin1Char(' '), -1).toInt();
        QVERIFY(unconfirmed >= 5 && unconfirmed <= 6);
        // What was echoed and what was not make the text (the shift has no character).
        QTest::qWait(100);
        QCOMPARE(QString(rig.rec.sent).remove('&').size() + unconfirmed, 6);
        {
            QMutexLocker lock(&rig.thread.sendBuffer.mutex);
            QCOMPARE(rig.thread.sendBuffer.text, QString());
        }
    }

    // A command the port does not take (the adapter went away meanwhile) stays queued and goes
    // out to the adapter plugged in next.
    void failedCommandWriteIsKept()
    {
        Options.processMode = ProcessModeSKK;
        TlgRig rig({});
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const int up = rig.rec.waitState(" (V 20231111)", 3000);
        QVERIFY(up >= 0);
        SimPeer next(QStringLiteral(LORVI_SIM_DIR "/vd3"), TlgRig::checkedAs(50));
        QVERIFY(next.start());
        CFixedPortEnumerator replugged(QList<CPortEntry>{{next.endpoint(), "10000001"}});
        {
            // Held while the adapter goes: the thread waits at its next send step, and the
            // adapter is gone once it goes on.
            QMutexLocker hold(&rig.thread.sendBuffer.mutex);
            rig.thread.sendBuffer.text = QStringLiteral("@N123@");
            QThread::msleep(200); // long enough for the thread's pass to reach the buffer
            rig.peer.stop();
            CPortEnumerator::setCurrent(&replugged);
        }
        QVERIFY(rig.rec.waitState(": Соединено ", 5000, up + 1) >= 0);
        QVERIFY(next.waitForLine("dial N 123", 5000));
        QTRY_COMPARE(rig.rec.sent, QStringLiteral("@N123@"));
        rig.finish();
    }

    // A wrong mode byte ends the checking peer and is reported: the tests fail on it.
    void peerReportsWrongModeByte()
    {
        Options.processMode = ProcessModeSKK;
        TlgRig rig({"--procedure", "cks", "--speed", "50"});
        rig.peer.expectViolations();
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.peer.waitForLine("violation mode byte 69", 5000));
        QTRY_VERIFY(!rig.peer.isRunning());
        QCOMPARE(rig.peer.process().exitCode(), 3);
    }

    // The checking peer itself: bytes written straight to it, and what it reports.
    void peerChecksWhatItIsSent_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("violation"); // empty: none
        QTest::newRow("SKK poll and dialling") << "skk" << QByteArray::fromHex("695d4201020b405e420740") << "";
        QTest::newRow("dialling without B") << "skk" << QByteArray::fromHex("5d410140") << "dialling byte 41";
        QTest::newRow("dialling with a letter") << "skk" << QByteArray::fromHex("5d42010e40") << "dialling byte 0e";
        QTest::newRow("CKS poll at 100 baud") << "cks" << QByteArray::fromHex("65") << "mode byte 65";
        QTest::newRow("call command in CKS") << "cks" << QByteArray::fromHex("6643") << "command byte 43";
        QTest::newRow("line test in SKK") << "skk" << QByteArray::fromHex("5a") << "command byte 5a";
    }
    void peerChecksWhatItIsSent()
    {
        QFETCH(QString, procedure);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, violation);
        SimPeer peer(QStringLiteral(LORVI_SIM_DIR "/vd3"), {"--procedure", procedure, "--speed", "100"});
        peer.expectViolations();
        QVERIFY(peer.start());
        QSerialPort port(peer.endpoint());
        QVERIFY(port.open(QIODevice::ReadWrite));
        port.write(bytes);
        QVERIFY(port.waitForBytesWritten(1000) || port.bytesToWrite() == 0);
        QVERIFY(peer.waitForLine("rx " + bytes.right(1).toHex()));
        peer.pump(100);
        if (violation.isEmpty()) {
            QVERIFY2(peer.violations().isEmpty(), qPrintable(peer.violations().join(';')));
            QVERIFY(peer.isRunning());
        } else {
            QVERIFY(peer.waitForLine("violation " + violation));
            QTRY_VERIFY(!peer.isRunning());
            QCOMPARE(peer.process().exitCode(), 3);
        }
    }

    // A failure to find or open the port is reported once per run of failures.
    void openFailureReportedOnce_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("no port") << false;
        QTest::newRow("port does not open") << true;
    }
    void openFailureReportedOnce()
    {
        QFETCH(bool, listed);
        // Own name per process: the serial port's lock file is named after it.
        const QString missing = "/nonexistent/ttyVD3-" + QString::number(QCoreApplication::applicationPid());
        // The port that does not open: ":" and the system's failure, in Russian with its code.
        QString state = QStringLiteral("  Нет устройства");
        if (listed) {
            QSerialPort probe(missing);
            QVERIFY(!probe.open(QIODevice::ReadWrite));
            state = QStringLiteral("Нет такого файла или каталога (код 2)");
        }
        CFixedPortEnumerator first(QList<CPortEntry>{{missing, "10000001"}});
        CFixedPortEnumerator none(QList<CPortEntry>{});
        CPortEnumerator::setCurrent(&first);
        CTlgThread t;
        TlgRecorder rec(t);
        t.timeDivisor = 200;
        QVERIFY(t.setVD3("10000001", 50, false));
        if (!listed)
            CPortEnumerator::setCurrent(&none);
        State.running = true;
        t.start();
        QVERIFY(QTest::qWaitFor([&] { return rec.states().size() >= 2; }, 2000));
        QCOMPARE(rec.states().at(0), QStringLiteral("ВД-3 (10000001): Подключение"));
        const int failed = 1;
        QCOMPARE(rec.states().at(failed), "ВД-3 (10000001):" + state);
        // Further attempts (every 60 turns) stay quiet.
        int lowest = 60;
        bool rearmed = false;
        QVERIFY(QTest::qWaitFor([&] {
            lowest = qMin(lowest, int(t.retryCountdown));
            rearmed = rearmed || (lowest < 20 && t.retryCountdown > 50);
            return rearmed;
        }, 3000));
        QCOMPARE(rec.states().size(), failed + 1);
        // A restart reports again.
        t.restartThread();
        QVERIFY(QTest::qWaitFor([&] { return rec.states().size() >= failed + 3; }, 2000));
        QCOMPARE(rec.states().at(failed + 1), rec.states().at(0));
        QCOMPARE(rec.states().at(failed + 2), rec.states().at(failed));
        t.stopThread();
        QVERIFY(t.wait(3000));
        CPortEnumerator::setCurrent(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestTlgThreadPort)
#include "tst_tlgthread_port.moc"
