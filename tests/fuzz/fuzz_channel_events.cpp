// Received text as the window takes it from the line thread (takeReceivedText), for a stream of
// telegraph text and whole adapter events cut into reads of any size: the events are taken out
// whole, and in SKK mode reach the procedure's event entry in order; the text between them
// reaches the procedure unchanged, in order, nothing added or lost (SKK: also the connection
// text); an event that has not come whole at the end stays in the buffer, nothing of it passed
// on.

#include "tests/fuzz/FuzzHarness.h"

#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "tests/support/RecordingProcess.h"

#include <QMutexLocker>

namespace {

// Telegraph text: anything but "@", digits and the characters that end events among it.
const QString textChars = QStringLiteral("АБВЗЦНЮ CEHNn0123456789+*#|&\r\n.ZX");

QString mappedText(const QByteArray &bytes)
{
    QString out;
    for (const char b : bytes)
        out += textChars.at(uint8_t(b) % textChars.size());
    return out;
}

// What may end the stream without being whole yet.
const char *const unfinished[] = {"@", "@N", "@n12", "@N3+", "@1", "@12", "@9x"};

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t setup = in.u8();
    Options.processMode = setup % 3;
    State.shortTest = false;
    State.connectionText.clear();
    fuzzResetLog();
    const uint32_t seed = in.u32();
    const int piece = 1 + in.pick(64);
    // Bit 5: a backlog of reads, taken by the window at once.
    FuzzSplitter split(seed, (setup & 0x20) ? (1 << 24) : piece);
    const int tail = (setup >> 2) % 8;

    // The stream, and what each part must become.
    QString stream, text;
    QStringList expected; // "text:" merged runs and "cmd:" events, in order
    const auto addText = [&](const QString &t) {
        if (t.isEmpty())
            return;
        stream += t;
        text += t;
        if (!expected.isEmpty() && expected.last().startsWith(QLatin1String("text:")))
            expected.last() += t;
        else
            expected << QStringLiteral("text:") + t;
    };
    while (!in.atEnd()) {
        if (in.u8() % 3 == 0) {
            const QString e = fuzzAdapterEvent(in.u32());
            stream += e;
            if (Options.processMode == 1)
                expected << QStringLiteral("cmd:") + e;
        } else {
            addText(mappedText(in.chunk(16)));
        }
    }
    const QString left = tail < 7 ? QString::fromLatin1(unfinished[tail]) : QString();
    stream += left;

    RecordingProcess process;
    {
        QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
        TlgThread.receiveBuffer.text.clear();
    }
    for (int off = 0; off < stream.size();) {
        const int n = qMin(split.next(), int(stream.size()) - off);
        {
            QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
            TlgThread.receiveBuffer.text += stream.mid(off, n);
        }
        off += n;
        takeReceivedText();
    }

    // The procedure's calls, runs of text merged.
    QStringList got;
    for (const QString &c : process.calls) {
        if (c.startsWith(QLatin1String("text:")) && !got.isEmpty() && got.last().startsWith(QLatin1String("text:")))
            got.last() += c.mid(5);
        else
            got << c;
    }
    QString buffer;
    {
        QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
        buffer = TlgThread.receiveBuffer.text;
        TlgThread.receiveBuffer.text.clear();
    }
    const QString shown = QStringLiteral("mode %1, stream ").arg(Options.processMode) + fuzzShow(stream);
    FUZZ_CHECK(got == expected, shown + QStringLiteral("\n  expected ") + fuzzShow(expected.join(QLatin1Char(' ')))
                                    + QStringLiteral("\n  got      ") + fuzzShow(got.join(QLatin1Char(' '))));
    FUZZ_CHECK(buffer == left, shown + QStringLiteral("\n  left ") + fuzzShow(buffer));
    if (Options.processMode == 1)
        FUZZ_CHECK(State.connectionText == text, shown + QStringLiteral("\n  connection ") + fuzzShow(State.connectionText));
}

// Events and text that the window takes in one piece, as after a busy moment of the window.
QByteArray worst(int size)
{
    QByteArray b;
    b.append(char(0x22)); // SKK (34 % 3), one read, "@" left
    b.append("\x35\x2c\x11\x07").append(char(63));
    while (b.size() < size) {
        b.append(char(0)).append("\x5c\x14\x00\x00", 4); // "@12*"
        b.append(char(1)).append(char(4)).append("\x01\x02\x03\x04");
    }
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("channel_events", nullptr, one, worst)
