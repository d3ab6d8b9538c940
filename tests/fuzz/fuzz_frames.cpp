// Protected frames: frames built by the rules (a new sequence number each, or a repeat of the
// last) among plain text without "&", received in pieces of any size, give the plain text and
// each new frame's payload text in order, and repeats nothing. Any received text gives the
// same received text in one piece as in pieces, and the search never holds more than one
// frame's worth of it.

#include "tests/fuzz/FuzzHarness.h"

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/mtk2.h"

#include <QMutexLocker>

namespace {

void init()
{
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

// Plain text around the frames: no "&", so no frame can begin in it.
const QString plainChars = QStringLiteral("ABCZ0123 \r\n|#^ЖЩЫ-=?");

QString received(CTlgThread &t)
{
    QMutexLocker lock(&t.receiveBuffer.mutex);
    return t.receiveBuffer.text;
}

void feed(CTlgThread &t, const QString &text, FuzzSplitter &split)
{
    for (int off = 0; off < text.size();) {
        const int n = qMin(split.next(), text.size() - off);
        t.addToReceive(text.mid(off, n));
        off += n;
    }
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint32_t splitSeed = in.u32();
    const int maxPiece = 1 + in.pick(40);
    FuzzSplitter split(splitSeed, maxPiece);

    if (in.flag()) {
        // Any text: in one piece and in pieces alike.
        const QString text = QString::fromUtf8(in.rest());
        CTlgThread whole, pieces;
        whole.startProtectedMode();
        pieces.startProtectedMode();
        whole.addToReceive(text);
        FUZZ_CHECK(whole.protectedPending.size() <= 30, fuzzShow(text));
        feed(pieces, text, split);
        FUZZ_CHECK(pieces.protectedPending.size() <= 30, fuzzShow(text));
        FUZZ_CHECK(received(whole) + whole.protectedPending == received(pieces) + pieces.protectedPending,
                   fuzzShow(text) + QStringLiteral(": ") + fuzzShow(received(whole)) + QStringLiteral(" / ")
                       + fuzzShow(received(pieces)));
        return;
    }

    // Frames among plain text.
    QString line;    // what arrives
    QString expected;
    int sequence = 0; // last accepted
    int payloadRegister = 0;
    int lineRegister = in.pick(3);
    while (!in.atEnd()) {
        const uint8_t what = in.u8();
        if (what & 1) {
            QString plain;
            const int n = in.pick(8);
            for (int i = 0; i < n; ++i)
                plain += plainChars.at(in.pick(plainChars.size()));
            line += plain;
            expected += plain;
            continue;
        }
        const bool repeat = (what & 2) && sequence != 0;
        const int seq = repeat ? sequence : (sequence + 1) % 4;
        const int length = 1 + in.pick(25);
        QByteArray frame;
        frame.append(char(MTK2_SHIFT_LATIN)).append(char(MTK2_SHIFT_FIGURES));
        frame.append(char(0)); // sequence and check, below
        frame.append(char(length));
        const uint8_t startCode = in.u8();
        frame.append(char((startCode & 3) == 0 ? MTK2_SHIFT_LATIN
                                             : (startCode & 3) == 1 ? MTK2_SHIFT_NATIONAL
                                             : (startCode & 3) == 2 ? MTK2_SHIFT_FIGURES
                                                                    : (startCode >> 2) & 0x1F));
        for (int i = 0; i < length; ++i)
            frame.append(char(in.u8() & 0x1F));
        const int check = CTlgThread::protectedCheckValue(frame.mid(3));
        frame[2] = char(seq * 8 + check);
        QString text;
        QStringFromMTK2(frame, text, lineRegister);
        line += text;
        if (!repeat) {
            QString payload;
            QStringFromMTK2(frame.mid(4), payload, payloadRegister);
            expected += payload;
            sequence = seq;
        }
    }
    CTlgThread t;
    t.startProtectedMode();
    feed(t, line, split);
    FUZZ_CHECK(t.protectedPending.isEmpty(), fuzzShow(line) + QStringLiteral(" held ") + fuzzShow(t.protectedPending));
    FUZZ_CHECK(received(t) == expected,
               fuzzShow(line) + QStringLiteral(": ") + fuzzShow(received(t)) + QStringLiteral(" expected ")
                   + fuzzShow(expected));
}

QByteArray worst(int size)
{
    // "&" runs: every character starts a search.
    QByteArray b;
    b.append(QByteArray(4, char(9))).append(char(40)).append(char(1));
    while (b.size() < size)
        b.append(b.size() % 3 ? '&' : '#');
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("frames", init, one, worst)
