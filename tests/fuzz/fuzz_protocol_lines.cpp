// The protocol view's display lines: protocol lines growing at their end (text added to the
// last line, new lines begun), with the filtered or the split form and a width limit, give
// step by step the same display lines as a fresh build of the same lines, and both the lines
// the build rules of the view describe.

#include "tests/fuzz/FuzzHarness.h"

#include "mainwindow/CProtocolDisplayList.h"
#include "tests/support/ProtocolDisplayReference.h"

namespace {

// Kind marks 0 to 5, traffic, line and register marks.
const QString chars = QString(QChar(0)) + QStringLiteral("\x01\x02\x03\x04\x05") + QStringLiteral("AБ 9<>|#&\"");

QString describe(const QStringList &l)
{
    QString s;
    for (const QString &x : l)
        s += fuzzShow(x) + QLatin1Char(' ');
    return s;
}

void compare(const CProtocolDisplayList &got, const ProtocolDisplayReference &want, const QStringList &lines,
             const char *what)
{
    const QString detail = QLatin1String(what) + QStringLiteral(" of ") + describe(lines) + QStringLiteral(": ")
                           + describe(got.filteredLines) + QStringLiteral("| ") + describe(got.splitRxLines)
                           + QStringLiteral(" expected ") + describe(want.lines) + QStringLiteral("| ")
                           + describe(want.rxLines);
    FUZZ_CHECK(got.filteredLines == want.lines && got.splitRxLines == want.rxLines, detail);
    FUZZ_CHECK(got.filteredFeeds == want.feeds && got.splitRxFeeds == want.rxFeeds, detail);
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    CProtocolDisplayList::Form form = in.flag() ? CProtocolDisplayList::Split : CProtocolDisplayList::Filtered;
    int width = in.pick(4) == 0 ? 0 : 1 + in.pick(12);
    QStringList lines;
    CProtocolDisplayList stepwise;
    int step = 0;
    while (!in.atEnd()) {
        const uint8_t op = in.u8();
        if (op < 16 || lines.isEmpty()) {
            lines << QString();
        } else if (op < 20) {
            // The view switched form or width: the lists start over.
            form = (op & 1) ? CProtocolDisplayList::Split : CProtocolDisplayList::Filtered;
            width = (op & 2) ? 0 : 1 + in.pick(12);
        } else {
            QString &last = lines.last();
            const int n = 1 + op % 8;
            for (int i = 0; i < n; ++i)
                last += chars.at(in.pick(chars.size()));
        }
        stepwise.update(&lines, 1, form, width);
        if (fuzzCheckpoint(++step)) {
            CProtocolDisplayList fresh;
            fresh.update(&lines, 1, form, width);
            compare(stepwise, referenceBuild(lines, form == CProtocolDisplayList::Split, width), lines, "step by step");
            compare(fresh, referenceBuild(lines, form == CProtocolDisplayList::Split, width), lines, "fresh");
        }
    }
    CProtocolDisplayList fresh;
    fresh.update(&lines, 1, form, width);
    const ProtocolDisplayReference want = referenceBuild(lines, form == CProtocolDisplayList::Split, width);
    compare(stepwise, want, lines, "step by step");
    compare(fresh, want, lines, "fresh");
}

QByteArray worst(int size)
{
    // Traffic growing one character at a time, every few characters a new line.
    QByteArray b;
    b.append(char(0)).append(char(1)).append(char(5));
    for (int i = 0; b.size() < size; ++i) {
        b.append(char(i % 29 == 0 ? 3 : 20));
        b.append(char(6 + i % 8));
    }
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("protocol_lines", nullptr, one, worst)
