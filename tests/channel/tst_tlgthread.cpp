#include <QtTest>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/mtk2.h"
#include "platform/CPortEnumerator.h"

// The line thread without a line: command rules, adapter bytes, buffers, control fields.

static QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex(' '));
}

static QString take(CMutexString &s)
{
    QMutexLocker lock(&s.mutex);
    const QString t = s.text;
    s.text.clear();
    return t;
}

static void put(CMutexString &s, const QString &text)
{
    QMutexLocker lock(&s.mutex);
    s.text = text;
}

class TestTlgThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initMTK2Table(); }
    void cleanup()
    {
        Options.processMode = ProcessModeCKS;
        CPortEnumerator::setCurrent(nullptr);
    }

    void commandLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("@ alone") << "@" << 0;
        QTest::newRow("no @ first") << "A@C" << 0;
        QTest::newRow("@C") << "@CTEXT" << 2;
        QTest::newRow("@E") << "@E" << 2;
        QTest::newRow("@H") << "@H" << 2;
        QTest::newRow("@L") << "@L" << 2;
        QTest::newRow("@V") << "@V" << 2;
        QTest::newRow("@N no digits yet") << "@N" << 0;
        QTest::newRow("@N12 open") << "@N12" << 0;
        QTest::newRow("@N123@") << "@N123@ZZ" << 6;
        QTest::newRow("@N123 then text") << "@N123X" << 5;
        QTest::newRow("@N12+ open") << "@N12+" << 0;
        QTest::newRow("@N12+@") << "@N12+@" << 6;
        QTest::newRow("@N12+ then text") << "@N12+X" << 5;
        QTest::newRow("@n7@") << "@n7@" << 4;
        QTest::newRow("@N without digits") << "@N@" << 3;
        QTest::newRow("@N other digits") << QString::fromUtf8("@N\u0661\u0662@") << 5;
        QTest::newRow("free slots") << "@12*" << 4;
        QTest::newRow("free slots open") << "@12" << 0;
        QTest::newRow("digit not slots") << "@1X*" << 1;
        QTest::newRow("letter") << "@X" << 1;
        QTest::newRow("above 255") << QString::fromUtf8("@Ж") << 1;
    }
    void commandLength()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(CTlgThread::testCmdLength(text), length);
    }

    void commandBytes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("bytes");
        const int cks = ProcessModeCKS, skk = ProcessModeSKK, direct = ProcessModeDirect;
        QTest::newRow("code dialling") << "@N123@" << skk << "5d 42 01 02 03 40";
        QTest::newRow("code dialling +") << "@N12+@" << skk << "5d 42 01 02 0b 40";
        QTest::newRow("code dialling ended by text") << "@N45" << skk << "5d 42 04 05 40";
        QTest::newRow("pulse dialling") << "@n7@" << skk << "5e 42 07 40";
        QTest::newRow("dialling outside SKK") << "@N123@" << cks << "";
        QTest::newRow("line test CKS") << "@L" << cks << "5a";
        QTest::newRow("line test direct") << "@L" << direct << "5a";
        QTest::newRow("line test SKK") << "@L" << skk << "";
        QTest::newRow("@V CKS") << "@V" << cks << "5c";
        QTest::newRow("@V SKK") << "@V" << skk << "5c";
        QTest::newRow("call SKK") << "@C" << skk << "43";
        QTest::newRow("call CKS") << "@C" << cks << "";
        QTest::newRow("@E SKK") << "@E" << skk << "44";
        QTest::newRow("hang-up SKK") << "@H" << skk << "41";
        QTest::newRow("@H direct") << "@H" << direct << "";
        QTest::newRow("free slots") << "@12*" << skk << "";
        QTest::newRow("unknown") << "@X" << skk << "";
    }
    void commandBytes()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        QFETCH(QString, bytes);
        QCOMPARE(hex(CTlgThread::adapterCommandBytes(command, mode)), bytes);
    }

    void modeByte_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("speed");
        QTest::addColumn<char>("byte");
        QTest::newRow("SKK") << ProcessModeSKK << 50 << 'i';
        QTest::newRow("50") << ProcessModeCKS << 50 << 'e';
        QTest::newRow("100") << ProcessModeDirect << 100 << 'f';
        QTest::newRow("200") << ProcessModeCKS << 200 << 'g';
        QTest::newRow("other") << ProcessModeCKS << 0 << 'd';
    }
    void modeByte()
    {
        QFETCH(int, mode);
        QFETCH(int, speed);
        QFETCH(char, byte);
        QCOMPARE(CTlgThread::modeByteFor(mode, speed), byte);
    }

    void firmwareVersion()
    {
        QCOMPARE(CTlgThread::firmwareVersionFromReply(0x17, 0x0B, 0x0A), 20231110);
        QCOMPARE(CTlgThread::firmwareVersionFromReply(0x17, 0x0B, 0x0B), 20231111);
        QCOMPARE(CTlgThread::firmwareVersionFromReply(0, 0, 0), 20000000);
    }

    void statusByte_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("free");
        QTest::addColumn<bool>("done");    // transmitDone starts false
        QTest::addColumn<int>("reported"); // reportedFreeSlots starts -1
        QTest::addColumn<QString>("sending"); // sendingText starts "ABC"
        QTest::newRow("0x35 all sent") << 0x35 << 0 << 5 << true << 5 << "";
        QTest::newRow("0x20 old firmware") << 0x20 << 0 << 0 << false << -1 << "ABC";
        QTest::newRow("0x23 old firmware") << 0x23 << 20231110 << 3 << true << 3 << "ABC";
        QTest::newRow("0x23 new firmware") << 0x23 << 20231111 << 3 << false << 3 << "ABC";
        QTest::newRow("0x3f new firmware") << 0x3f << 20231111 << 15 << true << 15 << "";
    }
    void statusByte()
    {
        QFETCH(int, byte);
        QFETCH(int, version);
        QFETCH(int, free);
        QFETCH(bool, done);
        QFETCH(int, reported);
        QFETCH(QString, sending);

        CTlgThread t;
        CVD3Session s;
        s.firmwareVersion = version;
        t.transmitDone = false;
        t.pollPending = false;
        put(t.sendingText, QStringLiteral("ABC"));
        QCOMPARE(t.handleAdapterBytes(s, QByteArray(1, char(byte))), QString());
        QCOMPARE(int(t.freeSlots), free);
        QCOMPARE(bool(t.transmitDone), done);
        QCOMPARE(int(t.reportedFreeSlots), reported);
        QCOMPARE(take(t.sendingText), sending);
        QVERIFY(t.pollPending);
    }

    void echoBytes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("protect");
        QTest::addColumn<QString>("sendingBefore");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sendingAfter");
        QTest::addColumn<QString>("sent");
        QTest::newRow("new firmware") << 20231111 << false << "AB" << QByteArray("\x83") << "B" << "A";
        QTest::newRow("old firmware ignores") << 20231110 << false << "AB" << QByteArray("\x83") << "AB" << "";
        QTest::newRow("no version ignores") << 0 << false << "AB" << QByteArray("\x83") << "AB" << "";
        QTest::newRow("protected mode") << 20231111 << true << "AB" << QByteArray("\x83") << "B" << "";
        // Figures shift added by the encoder: no character of the text goes with it.
        QTest::newRow("automatic shift") << 20231111 << false << "A1" << QByteArray("\x83\x9b\x97") << "" << "A#1";
        QTest::newRow("explicit shift") << 20231111 << false << "#1" << QByteArray("\x9b\x97") << "" << "#1";
    }
    void echoBytes()
    {
        QFETCH(int, version);
        QFETCH(bool, protect);
        QFETCH(QString, sendingBefore);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sendingAfter);
        QFETCH(QString, sent);
        CTlgThread t;
        CVD3Session s;
        s.firmwareVersion = version;
        if (protect)
            t.startProtectedMode();
        put(t.sendingText, sendingBefore);
        t.handleAdapterBytes(s, bytes);
        QCOMPARE(take(t.sendingText), sendingAfter);
        QCOMPARE(take(t.sentText), sent);
        QCOMPARE(int(t.sentPending) > 0, version > 20231110);
    }

    void lineEvents_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("received");
        QTest::addColumn<int>("lineStatus");
        QTest::newRow("codes with shifts") << ProcessModeCKS << QByteArray("\x03\x1b\x17\x04\x00\x03", 6) << "A#1 |А" << 0;
        QTest::newRow("CR LF") << ProcessModeCKS << QByteArray("\x08\x02") << "\r\n" << 0;
        QTest::newRow("double line break once") << ProcessModeCKS << QByteArray("OO") << "^" << 1;
        QTest::newRow("break after a code again") << ProcessModeCKS << QByteArray("O\x03O") << "^A^" << 1;
        QTest::newRow("code clears break") << ProcessModeCKS << QByteArray("O\x03") << "^A" << 0;
        QTest::newRow("call events SKK") << ProcessModeSKK << QByteArray("CADE") << "@C@H@E@S" << 0;
        QTest::newRow("call events ignored CKS") << ProcessModeCKS << QByteArray("CADE") << "" << 0;
        QTest::newRow("other bytes ignored") << ProcessModeSKK << QByteArray("\x60\x7f\xa0") << "" << 0;
    }
    void lineEvents()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, received);
        QFETCH(int, lineStatus);
        Options.processMode = mode;
        CTlgThread t;
        CVD3Session s;
        QCOMPARE(t.handleAdapterBytes(s, bytes), received);
        QCOMPARE(int(t.lineStatus), lineStatus);
    }

    void noSignalState()
    {
        CTlgThread t;
        {
            QMutexLocker lock(&t.configMutex);
            t.adapterSN = QStringLiteral("10000001");
        }
        CVD3Session s;
        s.label = t.connectionLabel();
        int stateSignals = 0;
        connect(&t, &CTlgThread::signalOnState, this, [&] { ++stateSignals; }, Qt::DirectConnection);
        t.handleAdapterBytes(s, QByteArray("^^"));
        QCOMPARE(int(t.lineStatus), 2);
        QCOMPARE(t.stateText.text, QStringLiteral("ВД-3 (10000001): Нет входного сигнала "));
        QCOMPARE(stateSignals, 1);
        // A status without free slots keeps it; one with free slots clears it.
        t.handleAdapterBytes(s, QByteArray("\x30"));
        QCOMPARE(int(t.lineStatus), 2);
        t.handleAdapterBytes(s, QByteArray("O\x32"));
        QCOMPARE(int(t.lineStatus), 0);
        QCOMPARE(t.stateText.text, QStringLiteral("ВД-3 (10000001): Адаптер подключен"));
    }

    void buffers()
    {
        CTlgString b;
        b.text = QStringLiteral("ABCDE");
        QCOMPARE(b.getDataAndClear(0), QString());
        QCOMPARE(b.getDataAndClear(2), QStringLiteral("AB"));
        QCOMPARE(b.text, QStringLiteral("CDE"));
        QCOMPARE(b.getDataAndClear(3), QStringLiteral("CDE"));
        QVERIFY(b.text.isEmpty());

        CMutexString m;
        const QString s = QStringLiteral("STATE");
        m.mSet(s);
        QCOMPARE(m.text, s);
        QVERIFY(m.text.constData() != s.constData());
    }

    void setVD3()
    {
        CFixedPortEnumerator none(QList<CPortEntry>{{"/dev/ttyUSB8", "30000001"}});
        CPortEnumerator::setCurrent(&none);
        CTlgThread t;
        QVERIFY(!t.setVD3(QStringLiteral("10000099"), 100, false));
        QVERIFY(t.paused);
        QVERIFY(!t.restartPending);
        QCOMPARE(int(t.retryCountdown), 2);
        QCOMPARE(int(t.lineSpeed), 100);
        QVERIFY(t.getPortName().isEmpty());

        // No exact match: the first line adapter listed, and its serial number is kept.
        CFixedPortEnumerator e({{"/dev/ttyUSB7", "10000042"}, {"/dev/ttyUSB8", "30000001"}});
        CPortEnumerator::setCurrent(&e);
        QVERIFY(t.setVD3(QString(), 75, false));
        QCOMPARE(t.getPortName(), QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(t.getAdapterSN(), QStringLiteral("10000042"));
        QCOMPARE(int(t.lineSpeed), 0);
        QVERIFY(!t.paused);
        QVERIFY(t.restartPending);
        QVERIFY(t.queryVersion);
        QCOMPARE(int(t.retryCountdown), 0);
        QCOMPARE(t.connectionLabel(), QStringLiteral("ВД-3 (10000042)"));

        QVERIFY(t.setVD3(QStringLiteral("30000001"), 200, false));
        QCOMPARE(t.getPortName(), QStringLiteral("/dev/ttyUSB8"));
        QCOMPARE(t.connectionLabel(), QStringLiteral("ВДN-3 (30000001)"));

        QVERIFY(t.setTcp(QStringLiteral("10.0.0.5"), 7001, false));
        QCOMPARE(t.connectionLabel(), QStringLiteral("TCP (10.0.0.5:7001)"));
        QVERIFY(t.setTcp(QStringLiteral("10.0.0.5"), 7002, true));
        QCOMPARE(t.connectionLabel(), QStringLiteral("TcpServer (port:7002)"));
        QCOMPARE(int(t.channelType), 2);
    }

    void shortTestFrames_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("queued");  // characters already in sendBuffer
        QTest::addColumn<int>("sending"); // characters in sendingText
        QTest::addColumn<QString>("added");
        QTest::newRow("even minute") << 10 << 0 << 0 << "";
        QTest::newRow("empty") << 11 << 0 << 0 << "|РЫ&AO#00<>|РЫ&AO#01  |РЫ&AO#02  ";
        QTest::newRow("25 queued") << 11 << 20 << 5 << "|РЫ&AO#00<>";
        QTest::newRow("30 queued") << 11 << 30 << 0 << "";
    }
    void shortTestFrames()
    {
        QFETCH(int, minute);
        QFETCH(int, queued);
        QFETCH(int, sending);
        QFETCH(QString, added);
        CTlgThread t;
        Time.time = QTime(12, minute, 30);
        State.shortTestTx = 0;
        t.sendBuffer.text = QString(queued, QLatin1Char('X'));
        put(t.sendingText, QString(sending, QLatin1Char('Y')));
        t.SendTestData();
        QCOMPARE(t.sendBuffer.text.mid(queued), added);
        QCOMPARE(State.shortTestTx, added.size() / 11);
    }

    void shortTestNumbering()
    {
        CTlgThread t;
        Time.time = QTime(12, 1, 0);
        State.shortTestTx = 104;
        put(t.sendingText, QString(20, QLatin1Char('Y')));
        t.SendTestData();
        QCOMPARE(t.sendBuffer.text, QStringLiteral("|РЫ&AO#04  "));
        QCOMPARE(State.shortTestTx, 105);
        t.sendBuffer.text.clear();
        t.SendTestData();
        QCOMPARE(t.sendBuffer.text, QStringLiteral("|РЫ&AO#05<>"));
    }
};

QTEST_GUILESS_MAIN(TestTlgThread)
#include "tst_tlgthread.moc"
