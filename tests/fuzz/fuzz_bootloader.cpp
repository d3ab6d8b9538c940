// The firmware writer's exchanges with an adapter's bootloader (bootloaderExchange, STK500
// version 1) on any reply bytes arriving at any times: one exchange after another in the order
// of a programming session, over one stream of replies, through a link in memory whose clock
// runs only while the writer waits (no input makes the target wait in real time).
//
// Each exchange counts as answered only when the first 0x14 after its command is followed by
// 0x10 within 20 ms, and then it has read nothing more. Otherwise it fails for one of three
// reasons only: a wait brought nothing; the 0x14 was followed by another byte; the bytes before
// any 0x14 took more than 1 s (said in the protocol with their count). No wait for a byte is
// longer than 100 ms, and no exchange takes longer than its bound on the link's clock.
//
// The input: four bytes seeding the pauses between exchanges and the failed writes, then the
// bootloader's bytes as pairs (delay code, byte): the delay in ms after the byte before it (or
// after the command, if that came later) is the code up to 150, else 10 ms per step above it.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CProtocol.h"
#include "maintenance/CFWUpdateThread.h"

#include <QVector>

#include <algorithm>

namespace {

// One byte at 115200 baud, 8N1.
constexpr qint64 byteUs = 87;
// An exchange's longest run: the skipping bound, the last wait of 100 ms before it was seen
// past, the 20 ms for the 0x10, and the clock's millisecond steps.
constexpr qint64 exchangeBoundMs = CFWUpdateThread::exchangeLimitMs + 100 + 20 + 2;

struct Reply
{
    qint64 delayUs;
    unsigned char value;
};

// What the writer asked of the link in one exchange.
struct Read
{
    int waitMs;
    bool got;
    unsigned char value;
    qint64 startUs;  // when the read was asked for
    qint64 endUs;    // when it returned
};

class MemoryLink : public CBootloaderLink
{
public:
    QVector<Reply> replies;
    int next = 0;
    qint64 nowUs = 0;
    bool failWrite = false;
    int writes = 0;
    QVector<Read> reads;

    bool write(const unsigned char *, int length) override
    {
        ++writes;
        FUZZ_CHECK(length > 0, QStringLiteral("an empty command"));
        if (failWrite)
            return false;
        lastWriteUs = nowUs;
        return true;
    }

    bool readByte(unsigned char *byte, int waitMs) override
    {
        Read r{waitMs, false, 0, nowUs, 0};
        if (next < replies.size()) {
            const qint64 arrival = arrivalOfNext();
            if (arrival <= nowUs + qint64(waitMs) * 1000) {
                nowUs = std::max(nowUs, arrival);
                *byte = replies.at(next).value;
                r.got = true;
                r.value = *byte;
                previousUs = arrival;
                arrivalUs = -1;
                ++next;
            }
        }
        if (!r.got)
            nowUs += qint64(waitMs) * 1000;
        r.endUs = nowUs;
        reads.append(r);
        return r.got;
    }

    qint64 clockMs() override { return nowUs / 1000; }

    void pause(int ms) { nowUs += qint64(ms) * 1000; }

private:
    // A byte leaves the bootloader after the one before it and not before the command it may
    // answer; once it is on its way, later commands do not move it.
    qint64 arrivalOfNext()
    {
        if (arrivalUs < 0)
            arrivalUs = std::max(previousUs + byteUs, lastWriteUs) + replies.at(next).delayUs;
        return arrivalUs;
    }

    qint64 lastWriteUs = 0;
    qint64 previousUs = -byteUs;
    qint64 arrivalUs = -1;
};

// The session's commands in their order: get sync, enter programming mode, load address and
// the end of a page for each page, leave programming mode.
const unsigned char getSync[] = {0x30, 0x20};
const unsigned char enterProgmode[] = {0x50, 0x20};
const unsigned char loadAddress[] = {0x55, 0x40, 0x00, 0x20};
const unsigned char endOfPage[] = {0x20};
const unsigned char leaveProgmode[] = {0x51, 0x20};

void commandAt(int step, int pages, const unsigned char **command, int *length)
{
    if (step == 0) {
        *command = getSync;
        *length = sizeof getSync;
    } else if (step == 1) {
        *command = enterProgmode;
        *length = sizeof enterProgmode;
    } else if (step < 2 + 2 * pages) {
        const bool address = (step - 2) % 2 == 0;
        *command = address ? loadAddress : endOfPage;
        *length = address ? int(sizeof loadAddress) : int(sizeof endOfPage);
    } else {
        *command = leaveProgmode;
        *length = sizeof leaveProgmode;
    }
}

QString readsShown(const QVector<Read> &reads, int from)
{
    QString out;
    for (int i = from; i < reads.size() && out.size() < 600; ++i) {
        const Read &r = reads.at(i);
        out += r.got ? QStringLiteral("%1@%2us ").arg(r.value, 2, 16, QLatin1Char('0')).arg(r.endUs - reads.at(from).startUs)
                     : QStringLiteral("none(%1ms) ").arg(r.waitMs);
    }
    return out;
}

void checkExchange(const MemoryLink &link, int firstRead, qint64 startUs, bool answered, bool writeFailed)
{
    const QVector<Read> &reads = link.reads;
    const int n = reads.size() - firstRead;
    const QString seen = readsShown(reads, firstRead);
    const bool limitLine = fuzzLogHas(QStringLiteral("Нет ответа загрузчика за 1 с"));
    if (writeFailed) {
        FUZZ_CHECK(!answered && n == 0, QStringLiteral("an unwritten command read an answer: ") + seen);
        return;
    }
    FUZZ_CHECK(n > 0, QStringLiteral("no answer read"));
    qint64 longestWait = 0;
    for (int i = firstRead; i < reads.size(); ++i) {
        longestWait = std::max<qint64>(longestWait, reads.at(i).waitMs);
        FUZZ_CHECK(reads.at(i).got || i == reads.size() - 1,
                   QStringLiteral("read on after a wait that brought nothing: ") + seen);
    }
    FUZZ_CHECK(longestWait <= 100, QStringLiteral("a wait of %1 ms for one byte").arg(longestWait));
    // Bytes are skipped for 1 s at most: each one read before the first 0x14, but the last read,
    // came within it.
    const qint64 tookMs = (link.nowUs - startUs) / 1000;
    FUZZ_CHECK(tookMs <= exchangeBoundMs, QStringLiteral("the exchange took %1 ms: ").arg(tookMs) + seen);

    const Read &last = reads.constLast();
    int firstInSync = -1;
    for (int i = firstRead; i < reads.size(); ++i) {
        if (reads.at(i).got && reads.at(i).value == 0x14) {
            firstInSync = i;
            break;
        }
    }
    const int skippedUpTo = firstInSync >= 0 ? firstInSync : reads.size() - 1;
    for (int i = firstRead; i < skippedUpTo; ++i)
        FUZZ_CHECK(reads.at(i).endUs / 1000 - startUs / 1000 <= CFWUpdateThread::exchangeLimitMs,
                   QStringLiteral("bytes skipped for more than 1 s: ") + seen);
    if (answered) {
        FUZZ_CHECK(firstInSync >= 0 && firstInSync == reads.size() - 2 && last.got && last.value == 0x10,
                   QStringLiteral("counted as answered: ") + seen);
        FUZZ_CHECK(last.endUs - reads.at(firstInSync).endUs <= 20000,
                   QStringLiteral("the 0x10 came more than 20 ms after the 0x14: ") + seen);
        FUZZ_CHECK(!limitLine, QStringLiteral("an answered exchange reported no answer"));
        return;
    }
    // Not answered, for one of the three reasons.
    const bool nothingCame = !last.got;
    const bool wrongAfterInSync = firstInSync >= 0 && firstInSync == reads.size() - 2 && last.got && last.value != 0x10;
    const bool tooLong = firstInSync < 0 && last.got && (last.endUs / 1000 - startUs / 1000) > CFWUpdateThread::exchangeLimitMs;
    FUZZ_CHECK(nothingCame || wrongAfterInSync || tooLong, QStringLiteral("an answer refused: ") + seen);
    FUZZ_CHECK(firstInSync < 0 || firstInSync >= reads.size() - 2,
               QStringLiteral("read on past the first 0x14: ") + seen);
    FUZZ_CHECK(limitLine == tooLong, QStringLiteral("the line on skipped bytes: %1 for ").arg(limitLine) + seen);
    if (tooLong)
        FUZZ_CHECK(fuzzLogHas(QStringLiteral("пропущено %1 байт").arg(n)), QStringLiteral("the count of skipped bytes"));
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    FuzzSplitter session(in.u32(), 1 << 16);
    MemoryLink link;
    while (!in.atEnd()) {
        const int code = in.u8();
        const qint64 delayMs = code <= 150 ? code : 150 + qint64(code - 150) * 10;
        link.replies.append(Reply{delayMs * 1000, in.u8()});
    }

    // Sessions until the bootloader has nothing more to say; a failed exchange ends its
    // session, and the next one begins again with getting in sync.
    int pages = 1;
    int step = 0;
    for (int exchanges = 0; link.next < link.replies.size() || exchanges == 0; ++exchanges) {
        const int choice = session.next() - 1;
        if (step == 0)
            pages = 1 + choice % 3;
        link.pause(choice % 13 == 0 ? 100 : (choice >> 4) % 11);
        link.failWrite = choice % 97 == 0;
        const unsigned char *command = nullptr;
        int length = 0;
        commandAt(step, pages, &command, &length);

        fuzzResetLog();
        const int firstRead = link.reads.size();
        const qint64 startUs = link.nowUs;
        unsigned char reply[2] = {0, 0};
        const bool answered = bootloaderExchange(link, command, length, reply);
        checkExchange(link, firstRead, startUs, answered, link.failWrite);
        step = answered && step < 2 + 2 * pages ? step + 1 : 0;
    }
}

QByteArray worst(int size)
{
    // A port that keeps talking without ever answering: every exchange skips bytes until its
    // second is up.
    QByteArray b(4, '\1');
    while (b.size() < size)
        b.append('\0').append('\x55');
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("bootloader", nullptr, one, worst)
