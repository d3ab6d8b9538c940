// The line adapter's bytes as the line thread takes them, in every procedure mode, with old
// and new firmware, protected mode on and off: one read of all the bytes and the same bytes
// in reads of any size leave the same received text, transmitted text, text still awaiting its
// echo, free slots and line status; each code received gives one character, each line break
// a "^" and each call event two characters.

#include "tests/fuzz/FuzzHarness.h"

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/mtk2.h"
#include "tests/support/AdapterHandOver.h"

#include <QMutexLocker>

namespace {

void init()
{
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

struct After
{
    QString received, sent, sending;
    int freeSlots, reportedFreeSlots, lineStatus;
    bool transmitDone;
    int rxRegister, echoRegister;
};

After read(CTlgThread &t, const CVD3Session &s)
{
    After a;
    {
        QMutexLocker lock(&t.receiveBuffer.mutex);
        a.received = t.receiveBuffer.text;
    }
    {
        QMutexLocker lock(&t.sentText.mutex);
        a.sent = t.sentText.text;
    }
    {
        QMutexLocker lock(&t.sendingText.mutex);
        a.sending = t.sendingText.text;
    }
    a.freeSlots = t.freeSlots;
    a.reportedFreeSlots = t.reportedFreeSlots;
    a.lineStatus = t.lineStatus;
    a.transmitDone = t.transmitDone;
    a.rxRegister = s.rxRegister;
    a.echoRegister = s.echoRegister;
    return a;
}

void prepare(CTlgThread &t, CVD3Session &s, int firmware, bool protectedOn, const QString &waiting)
{
    s.firmwareVersion = firmware;
    s.label = QStringLiteral("ВД-3 (10000001)");
    if (protectedOn)
        t.startProtectedMode();
    if (firmware > 20231110) {
        handToAdapter(t, s, waiting);
        return;
    }
    QMutexLocker lock(&t.sendingText.mutex);
    t.sendingText.text = waiting;
}

void take(CTlgThread &t, CVD3Session &s, const QByteArray &bytes)
{
    // As the connection loop does with each read.
    const QString text = t.handleAdapterBytes(s, bytes);
    if (!text.isEmpty())
        t.addToReceive(text);
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Options.processMode = in.pick(3);
    const int firmware = in.flag() ? 20231111 + in.pick(100) : (in.flag() ? 0 : 20231110);
    const bool protectedOn = in.pick(4) == 0;
    const uint32_t splitSeed = in.u32();
    const int maxPiece = 1 + in.pick(64);
    // Text handed to the adapter before, awaiting its echo: the send step hands over at most
    // what a status byte reported free (15 codes), so this is the tail of one telegram at most.
    QString waiting;
    const QByteArray waitingCodes = in.take(in.u16() % 4097);
    {
        QByteArray codes = waitingCodes;
        for (char &c : codes)
            c = char(uint8_t(c) & 0x1F);
        int reg = 0;
        QStringFromMTK2(codes, waiting, reg);
    }
    const QByteArray bytes = in.rest();

    CTlgThread whole, pieces;
    CVD3Session ws, ps;
    prepare(whole, ws, firmware, protectedOn, waiting);
    prepare(pieces, ps, firmware, protectedOn, waiting);
    take(whole, ws, bytes);
    FuzzSplitter split(splitSeed, maxPiece);
    for (int off = 0; off < bytes.size();) {
        const int n = qMin(split.next(), bytes.size() - off);
        take(pieces, ps, bytes.mid(off, n));
        off += n;
    }
    const After a = read(whole, ws), b = read(pieces, ps);
    const QString what = fuzzShow(bytes);
    FUZZ_CHECK(a.received + whole.protectedPending == b.received + pieces.protectedPending,
               what + QStringLiteral(": ") + fuzzShow(a.received) + QStringLiteral(" / ") + fuzzShow(b.received));
    FUZZ_CHECK(a.sent == b.sent, what + QStringLiteral(": ") + fuzzShow(a.sent) + QStringLiteral(" / ") + fuzzShow(b.sent));
    FUZZ_CHECK(a.sending == b.sending, what + QStringLiteral(": ") + fuzzShow(a.sending) + QStringLiteral(" / ")
                                          + fuzzShow(b.sending));
    FUZZ_CHECK(a.freeSlots == b.freeSlots && a.reportedFreeSlots == b.reportedFreeSlots, what);
    FUZZ_CHECK(a.lineStatus == b.lineStatus && a.transmitDone == b.transmitDone, what);
    FUZZ_CHECK(a.rxRegister == b.rxRegister && a.echoRegister == b.echoRegister, what);

    // What each byte gives.
    int codes = 0, breaks = 0, events = 0, echoes = 0;
    for (const char c : bytes) {
        const uint8_t v = uint8_t(c);
        if (v <= 0x1F)
            ++codes;
        else if (v >= 0x80 && v <= 0x9F)
            ++echoes;
        else if (v == 'O')
            ++breaks;
        else if (Options.processMode == 1 && (v == 'C' || v == 'A' || v == 'D' || v == 'E'))
            ++events;
    }
    if (!protectedOn) {
        const int carets = a.received.count(QLatin1Char('^'));
        FUZZ_CHECK(carets <= breaks, what);
        FUZZ_CHECK(a.received.count(QLatin1Char('@')) == events, what + QStringLiteral(": ") + fuzzShow(a.received));
        FUZZ_CHECK(a.received.size() == codes + carets + 2 * events, what + QStringLiteral(": ") + fuzzShow(a.received));
    }
    const bool echoing = firmware > 20231110;
    if (!protectedOn)
        FUZZ_CHECK(a.sent.size() == (echoing ? echoes : 0), what + QStringLiteral(": ") + fuzzShow(a.sent));
    FUZZ_CHECK(a.sending.size() <= waiting.size() && waiting.endsWith(a.sending), what);
}

QByteArray worst(int size)
{
    // Echoes against as much text awaiting them, between received codes and status bytes.
    QByteArray b;
    b.append(char(0)).append(char(1)).append(char(1)).append(char(3)).append(QByteArray(4, char(5))).append(char(63));
    b.append(char(0)).append(char(16)).append(QByteArray(4096, char(1)));
    while (b.size() < size) {
        const int k = b.size() % 5;
        b.append(k == 4 ? char(0x25) : k == 3 ? char(0x05) : char(0x81));
    }
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("line_adapter", init, one, worst)
