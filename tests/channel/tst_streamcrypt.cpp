/*
 * Checks the stream cipher CStreamCrypt by itself, without a line or a thread. Three kinds of
 * evidence are used: two objects with mirrored seeds that must understand each other, fixed byte
 * sequences, and the simulated centre's own cipher run as a separate python3 process. All go
 * through setUp(), which loads key and seeds, and run(), which handles one piece per call. The
 * cipher's state carries over from call to call, so both ends must be given the same pieces in the
 * same order. The tests that call centre() fail where python3 cannot be started.
 */
#include "channel/CStreamCrypt.h"

#include <QProcess>
#include <QtTest>

namespace {

// Runs the simulated centre's own cipher (written independently) and returns its output lines.
QStringList centre(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral(LORVI_SIM_DIR "/centre")} + args);
    // A failure comes back as an "ERROR" line instead of an empty list. The comparison then fails
    // and shows the process's error output, and a failed run cannot pass for the empty answer that
    // an empty key expects.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {QStringLiteral("ERROR ") + QString::fromLocal8Bit(p.readAllStandardError())};
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray run(CStreamCrypt &c, bool enc, QByteArray data)
{
    // data is the function's own copy, and data() detaches it, so working in place leaves the
    // caller's constant pieces unchanged.
    auto *p = reinterpret_cast<unsigned char *>(data.data());
    // The length travels in one byte, so a piece may have at most 255 bytes; 300 would wrap to 44.
    // The longest piece here has 200.
    const unsigned char n = static_cast<unsigned char>(data.size());
    const unsigned char r = enc ? c.crypt_mess(p, n, p) : c.decrypt_mess(p, n, p);
    return r == n ? data : QByteArray("count mismatch");
}

void setUp(CStreamCrypt &c, const QByteArray &key, unsigned char own, unsigned char peer)
{
    // Two ends that talk to each other need the seeds crossed: if one is set up with own 1 and
    // peer 2, the other takes own 2 and peer 1.
    c.setKey(key.size(), reinterpret_cast<const unsigned char *>(key.constData()));
    c.init_crypt(own);
    c.init_decrypt(peer);
}

const QByteArray kKey = QByteArray::fromHex("0123456789ABCDEF1032547698BADCFE");
const QList<QByteArray> kPieces = {QByteArray("ЗЦЗЦ 001 "), QByteArray(1, 'A'),
                                   QByteArray(200, '\x8F'), QByteArray("TEXT <> NNNN  ")};

} // namespace

class TestStreamCrypt : public QObject
{
    Q_OBJECT
private slots:
    void roundTripMirroredSeeds_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("t");
        QTest::newRow("16 bytes") << kKey << 0x3B << 0xC4;
        QTest::newRow("2 bytes, seeds equal") << QByteArray::fromHex("FF01") << 7 << 7;
        QTest::newRow("5 bytes, zero seeds") << QByteArray::fromHex("A1B2C3D4E5") << 0 << 0;
    }
    // One end's sending and the other end's receiving stay in step over several calls, in
    // both directions at once, and the other direction's calls do not disturb them.
    void roundTripMirroredSeeds()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, s);
        QFETCH(int, t);
        CStreamCrypt a, b;
        setUp(a, key, static_cast<unsigned char>(s), static_cast<unsigned char>(t));
        setUp(b, key, static_cast<unsigned char>(t), static_cast<unsigned char>(s));
        for (const QByteArray &plain : kPieces) {
            const QByteArray c1 = run(a, true, plain);
            // A cipher that changed nothing would pass the round trip too, so the enciphered piece
            // must differ from the plain one.
            QVERIFY(c1 != plain);
            QCOMPARE(run(b, false, c1), plain);
            // The opposite direction runs between two pieces of the first one. If sending and
            // receiving shared their state, the next piece would come out wrong.
            const QByteArray c2 = run(b, true, plain);
            QCOMPARE(run(a, false, c2), plain);
        }
    }

    // Cut at other places, the stream no longer deciphers: both ends must cut alike.
    void differentCutsDoNotAgree()
    {
        CStreamCrypt a, b;
        setUp(a, kKey, 1, 2);
        setUp(b, kKey, 2, 1);
        // The own seed is added at each call. Eight bytes sent in one call get it once, while
        // reading them as 4 + 4 adds it again before the fifth byte.
        const QByteArray whole = run(a, true, QByteArray("ABCDEFGH"));
        QVERIFY(run(b, false, whole.left(4)) + run(b, false, whole.mid(4)) != QByteArray("ABCDEFGH"));
    }

    // Same key, seeds and pieces as the centre's own implementation gives the same bytes.
    void matchesCentre()
    {
        CStreamCrypt a;
        setUp(a, kKey, 0x5A, 0x91);
        QStringList args{QStringLiteral("--cipher"), QString::fromLatin1(kKey.toHex()),
                         QStringLiteral("5A"), QStringLiteral("91")};
        QStringList mine;
        for (const QByteArray &plain : kPieces) {
            // Each piece is a separate argument, so the centre cuts the stream exactly where run()
            // does.
            args << QString::fromLatin1(plain.toHex());
            mine << QString::fromLatin1(run(a, true, plain).toHex().toUpper());
        }
        QCOMPARE(centre(args), mine);
        // The centre deciphers what we sent it with seeds mirrored.
        QStringList back{QStringLiteral("--decipher"), QStringLiteral("--cipher"),
                         QString::fromLatin1(kKey.toHex()), QStringLiteral("91"), QStringLiteral("5A")};
        for (const QString &c : mine)
            back << c;
        QStringList plains;
        for (const QByteArray &plain : kPieces)
            plains << QString::fromLatin1(plain.toHex().toUpper());
        QCOMPARE(centre(back), plains);
    }

    // Fixed answers worked out by hand from the cipher's rules (state = key, the position
    // from the peer's seed, the own seed added there at each call, then byte by byte).
    void knownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("peer");
        QTest::addColumn<bool>("encipher");
        QTest::addColumn<QList<QByteArray>>("pieces"); // in, out, in, out ...
        const QByteArray k8 = QByteArray::fromHex("0123456789ABCDEF");
        QTest::newRow("enciphering, three calls")
            << k8 << 0x5A << 0x91 << true
            << QList<QByteArray>{QByteArray::fromHex("414243"), QByteArray::fromHex("3C4112"),
                                 QByteArray::fromHex("00000000"), QByteArray::fromHex("D7B50C86"),
                                 QByteArray::fromHex("8F90"), QByteArray::fromHex("BE76")};
        // The plain bytes equal the first two pieces of the row above, but the enciphered ones
        // differ (97BFD3 against 3C4112), because the other end sends with the two seeds
        // exchanged.
        QTest::newRow("deciphering what the other end sent")
            << k8 << 0x5A << 0x91 << false
            << QList<QByteArray>{QByteArray::fromHex("97BFD3"), QByteArray::fromHex("414243"),
                                 QByteArray::fromHex("67C8B059"), QByteArray::fromHex("00000000")};
        QTest::newRow("two-byte key, equal seeds")
            << QByteArray::fromHex("FF01") << 7 << 7 << true
            << QList<QByteArray>{QByteArray::fromHex("000000"), QByteArray::fromHex("080E2C")};
    }
    void knownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, own);
        QFETCH(int, peer);
        QFETCH(bool, encipher);
        QFETCH(QList<QByteArray>, pieces);
        CStreamCrypt c;
        setUp(c, key, static_cast<unsigned char>(own), static_cast<unsigned char>(peer));
        // One object serves all pairs of a row, so every later pair also checks the state left by
        // the earlier calls. Inputs sit at even indexes, each followed by its expected output.
        for (int i = 0; i + 1 < pieces.size(); i += 2)
            QCOMPARE(run(c, encipher, pieces[i]).toHex(), pieces[i + 1].toHex());
    }

    void zeroCountAndLongKey()
    {
        CStreamCrypt a;
        const QByteArray key20 = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F10111213");
        // Of a 20-byte key the first 16 bytes count, and both the return value and keyLen report
        // 16.
        QCOMPARE(a.setKey(key20.size(), reinterpret_cast<const unsigned char *>(key20.constData())), 16);
        QCOMPARE(int(a.keyLen), 16);
        a.init_crypt(3);
        a.init_decrypt(4);
        unsigned char buf[1] = {0x41};
        // With a count of zero the result is 0 and the byte in the buffer keeps its value 0x41.
        QCOMPARE(int(a.crypt_mess(buf, 0, buf)), 0);
        QCOMPARE(int(buf[0]), 0x41);
    }

    void keyFromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "0a1B" << QByteArray::fromHex("0A1B");
        // Digits pair up across whatever is skipped: dropping the separators and "zz" leaves
        // 01020304, four bytes.
        QTest::newRow("separators skipped") << "01 02-03:zz04" << QByteArray::fromHex("01020304");
        QTest::newRow("odd digit dropped") << "ABC" << QByteArray::fromHex("AB");
        QTest::newRow("one byte") << "7F" << QByteArray::fromHex("7F");
        QTest::newRow("empty") << "" << QByteArray();
        // The Cyrillic А and В look like hex digits but are not taken as such, which leaves 12 and
        // cd.
        QTest::newRow("cyrillic skipped") << QString::fromUtf8("АБ12Вcd") << QByteArray::fromHex("12CD");
    }
    void keyFromHex()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CStreamCrypt::keyFromHex(text), bytes);
        const QStringList c = centre({QStringLiteral("--parse-key"), text});
        // For an empty key centre() drops the blank line and returns an empty list; value(0) then
        // yields an empty string, which equals the hex of no bytes.
        QCOMPARE(c.value(0), QString::fromLatin1(bytes.toHex().toUpper()));
    }
};

QTEST_GUILESS_MAIN(TestStreamCrypt)
#include "tst_streamcrypt.moc"
