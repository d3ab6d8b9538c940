// Seed exchange and the stream cipher on the TCP link, against the simulated centre's own
// cipher.

#include <QtTest>

#include "channel/CStreamCrypt.h"
#include "core/codepage.h"
#include "tst_tcp_peer.h"

namespace {
const QString kKey16 = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString kKey20 = QStringLiteral("0102030405060708090A0B0C0D0E0F1011121314");
} // namespace

class TestTcpCipher : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        State.running = true;
        Options.processMode = 0;
        Options.TimeOut = 8;
        Options.nationalLanguageUse = 0;
    }

    void link_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");     // the program's setting
        QTest::addColumn<QStringList>("peerArgs"); // the centre's cipher options
        QTest::addColumn<bool>("cipher");
        QTest::newRow("16-byte key") << 0 << kKey16 << QStringList{QStringLiteral("--key"), kKey16} << true;
        // Both ends use the first 16 bytes of a longer key.
        QTest::newRow("20-byte key") << 0 << kKey20 << QStringList{QStringLiteral("--key"), kKey20} << true;
        QTest::newRow("key with separators")
            << 0 << QStringLiteral("00 11 22 33-44:55") << QStringList{QStringLiteral("--key"), QStringLiteral("001122334455")}
            << true;
        QTest::newRow("one byte: no cipher") << 0 << QStringLiteral("7F") << QStringList{} << false;
        QTest::newRow("seed unanswered: plain")
            << 0 << kKey16 << QStringList{QStringLiteral("--key"), kKey16, QStringLiteral("--no-seed-reply")} << false;
        QTest::newRow("SKK: no cipher") << 1 << kKey16 << QStringList{QStringLiteral("--mode"), QStringLiteral("skk")}
                                        << false;
    }
    // Text both ways over several enciphered writes and reads; without a cipher the first
    // bytes on the link are the text itself (no seed).
    void link()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(QStringList, peerArgs);
        QFETCH(bool, cipher);
        Options.processMode = mode;
        Options.key.clear(); // the thread works from its own copy

        CentrePeer peer;
        QVERIFY(peer.start(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                       QStringLiteral("--allow"), QStringLiteral("30")}
                           + peerArgs));
        CTlgThread t;
        StateLog log;
        log.attach(t);
        t.timeDivisor = 20;
        t.setChannelKey(key);
        // The text is queued before connecting: the first write follows the handshake.
        const QString out = QStringLiteral("|ЗЦЗЦ 001 ПРОВЕРКА ШИФРА 0123456789 ") + QString(40, QChar(0x0416));
        queueText(t, out);
        t.setTcp(QStringLiteral("127.0.0.1"), peer.port(), false);
        t.start();
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED"), 10000).isEmpty());
        if (cipher) {
            QVERIFY(!peer.waitLine(QStringLiteral("SEED-TX")).isEmpty());
        } else {
            QByteArray rx = QByteArray::fromHex(peer.waitLine(QStringLiteral("RX ")).mid(3).toLatin1());
            if (peerArgs.contains(QStringLiteral("--no-seed-reply"))) {
                QCOMPARE(rx.size(), 1); // the seed, left unanswered
            } else {
                // Answers to the centre's SYN and allowance may come first, then the text.
                for (;;) {
                    while (!rx.isEmpty() && (rx.at(0) == 0x16 || rx.at(0) == char(0xBF)))
                        rx.remove(0, 1);
                    if (!rx.isEmpty())
                        break;
                    const QString next = peer.waitLine(QStringLiteral("RX "));
                    QVERIFY(!next.isEmpty());
                    rx = QByteArray::fromHex(next.mid(3).toLatin1());
                }
                QByteArray bytes;
                TAVRFromQString(out, bytes);
                QVERIFY(!rx.isEmpty());
                QVERIFY2(bytes.startsWith(rx), rx.toHex().constData());
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(peer.textSince(), out, 8000);
        QCOMPARE(bufferText(t.sendBuffer), QString());

        const QString in = QStringLiteral("ЗЦЗЦ 002 ОТВЕТ ЦКС ") + QString(60, QChar(0x0429))
                           + QStringLiteral(" 9876543210 НННН  ");
        peer.command(QStringLiteral("send ") + in);
        QTRY_COMPARE_WITH_TIMEOUT(bufferText(t.receiveBuffer), in, 10000);
        stopLine(t);
    }
};

QTEST_GUILESS_MAIN(TestTcpCipher)
#include "tst_tcpcipher.moc"
