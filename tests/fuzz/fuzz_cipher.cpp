// The stream cipher of the TCP link: two ends with the same key and crossed seeds decipher
// each other's bytes both ways, cut into the same pieces (at most 255 bytes a call, as the
// link calls it); the key text reads back from its hexadecimal digits.

#include "tests/fuzz/FuzzHarness.h"

#include "channel/CStreamCrypt.h"

#include <cstring>

namespace {

QString hex(const QByteArray &key, FuzzInput &in)
{
    // Pairs of digits in either case, with the odd character the reader skips between them.
    QString t;
    for (const char c : key) {
        QString pair = QString::fromLatin1(QByteArray(1, c).toHex());
        if (in.flag())
            pair = pair.toUpper();
        t += pair;
        if (in.pick(4) == 0)
            t += QStringLiteral(" :-gЖ").at(in.pick(5));
    }
    return t;
}

// One direction: from enciphers, to deciphers, piece by piece.
void runDirection(CStreamCrypt &from, CStreamCrypt &to, const QByteArray &plain, FuzzSplitter &split,
                  bool encipherSide)
{
    QByteArray wire(plain.size(), '\0');
    QByteArray back(plain.size(), '\0');
    int off = 0;
    while (off < plain.size()) {
        const int n = qMin(qMin(split.next(), 255), plain.size() - off);
        const auto *src = reinterpret_cast<const unsigned char *>(plain.constData() + off);
        auto *w = reinterpret_cast<unsigned char *>(wire.data() + off);
        auto *b = reinterpret_cast<unsigned char *>(back.data() + off);
        FUZZ_CHECK(from.crypt_mess(src, uchar(n), w) == n, QString());
        // In place, as the link does it.
        std::memcpy(b, w, size_t(n));
        FUZZ_CHECK(to.decrypt_mess(b, uchar(n), b) == n, QString());
        off += n;
    }
    FUZZ_CHECK(back == plain, QStringLiteral("%1 side: ").arg(encipherSide ? "our" : "peer's") + fuzzShow(plain)
                                  + QStringLiteral(" -> ") + fuzzShow(back));
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QByteArray key = in.take(2 + in.pick(19));
    if (key.size() < 2)
        return; // the link goes on in plain text without a key of two bytes
    const QString keyText = hex(key, in);
    FUZZ_CHECK(CStreamCrypt::keyFromHex(keyText) == key, fuzzShow(keyText));
    const unsigned char ownSeed = in.u8();
    const unsigned char peerSeed = in.u8();
    const uint32_t splitSeed = in.u32();
    const int maxPiece = 1 + in.u8();
    const QByteArray plain = in.rest();
    const int half = plain.size() / 2;

    CStreamCrypt ours, peer;
    FUZZ_CHECK(ours.setKey(key.size(), reinterpret_cast<const unsigned char *>(key.constData())) == qMin(key.size(), 16),
               QString());
    peer.setKey(key.size(), reinterpret_cast<const unsigned char *>(key.constData()));
    ours.init_crypt(ownSeed);
    ours.init_decrypt(peerSeed);
    peer.init_crypt(peerSeed);
    peer.init_decrypt(ownSeed);

    FuzzSplitter split(splitSeed, maxPiece);
    // Both directions, interleaved, each in its own pieces.
    runDirection(ours, peer, plain.left(half), split, true);
    runDirection(peer, ours, plain.mid(half), split, false);
    runDirection(ours, peer, plain.mid(half), split, true);
    runDirection(peer, ours, plain.left(half), split, false);
}

QByteArray worst(int size)
{
    QByteArray b;
    b.append(char(14)).append(QByteArray(16, char(0x5A))); // a 16-byte key
    b.append(char(0x11)).append(char(0x22)).append(QByteArray(4, char(7))).append(char(255));
    while (b.size() < size)
        b.append(char(b.size()));
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("cipher", nullptr, one, worst)
