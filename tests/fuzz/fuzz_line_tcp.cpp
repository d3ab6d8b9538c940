// The TCP link's received bytes in SKK and direct mode ("@" sequences are the adapter's
// events and the peer's free slots), with protected mode on and off: one read of all the
// bytes and the same bytes in reads of any size give the same received text (with what is
// held back for the next read, never more than the longest event); the peer's free slots stay
// a count of "@dd*" or 32.
//
// (In CKS mode the link's bytes go through the code page and the cipher only: fuzz_codepage
// and fuzz_cipher.)

#include "tests/fuzz/FuzzHarness.h"

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/codepage.h"
#include "core/mtk2.h"

#include <QMutexLocker>

namespace {

void init()
{
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

QString received(CTlgThread &t)
{
    QMutexLocker lock(&t.receiveBuffer.mutex);
    return t.receiveBuffer.text;
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Options.processMode = 1 + in.pick(2);
    Options.nationalLanguageUse = in.flag() ? 2 : 0;
    const bool protectedOn = in.pick(4) == 0;
    const uint32_t splitSeed = in.u32();
    const int maxPiece = 1 + in.u8();
    const QByteArray bytes = in.rest();

    CTlgThread whole, pieces;
    if (protectedOn) {
        whole.startProtectedMode();
        pieces.startProtectedMode();
    }
    QByteArray wholeLeft, piecesLeft;
    whole.tcpReceiveText(wholeLeft, bytes);
    FUZZ_CHECK(wholeLeft.size() <= CTlgThread::tcpEventLimit, fuzzShow(bytes));
    FuzzSplitter split(splitSeed, maxPiece);
    for (int off = 0; off < bytes.size();) {
        const int n = qMin(split.next(), bytes.size() - off);
        // As the link does: what was held back goes in front of the next read.
        const QByteArray data = piecesLeft + bytes.mid(off, n);
        piecesLeft.clear();
        pieces.tcpReceiveText(piecesLeft, data);
        FUZZ_CHECK(piecesLeft.size() <= CTlgThread::tcpEventLimit, fuzzShow(bytes));
        off += n;
    }
    QString wholeHeld, piecesHeld;
    QStringFromTAVR(wholeLeft, wholeHeld);
    QStringFromTAVR(piecesLeft, piecesHeld);
    const QString a = received(whole) + whole.protectedPending + wholeHeld;
    const QString b = received(pieces) + pieces.protectedPending + piecesHeld;
    FUZZ_CHECK(a == b, fuzzShow(bytes) + QStringLiteral(": ") + fuzzShow(a) + QStringLiteral(" / ") + fuzzShow(b));

    const int free = whole.freeSlots;
    FUZZ_CHECK(free == 0 || free == 32 || (free >= 0 && free <= 99), fuzzShow(bytes));
}

QByteArray worst(int size)
{
    // Dense "@" sequences: events, free slots and a sequence the zero byte cuts.
    QByteArray b;
    b.append(char(0)).append(char(0)).append(char(1)).append(QByteArray(4, char(3))).append(char(200));
    const QByteArray unit("@H@12*A@N12+@\0@C", 16);
    while (b.size() < size)
        b.append(unit);
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("line_tcp", init, one, worst)
