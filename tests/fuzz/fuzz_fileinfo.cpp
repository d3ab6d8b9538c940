// The send record: a record the program can write (no "|", line end or NUL in its texts, the
// start time to the minute) is saved and loads back equal; any record file loads, and what it
// loaded saves and loads back equal.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CFileInfo.h"
#include "core/CTime.h"

#include <QFile>

namespace {

QString telegram;

void init()
{
    Time.update();
    telegram = fuzzScratch() + QStringLiteral("/20261020u001");
}

QString fieldText(const QByteArray &bytes)
{
    QString t = QString::fromUtf8(bytes);
    t.remove(QLatin1Char('|'));
    t.remove(QLatin1Char('\n'));
    t.remove(QChar(0));
    return t;
}

QString show(const CFileInfo &r)
{
    return fuzzShow(r.toLine()) + QStringLiteral(" valid time ") + QString::number(r.startTime.isValid());
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    if (in.flag()) {
        CFileInfo r;
        r.abonent = fieldText(in.chunk(40));
        r.centre = in.flag();
        if (in.flag())
            r.startTime = QDateTime(QDate(2000, 1, 1).addDays(in.u16()),
                                    QTime(0, 0).addSecs(60 * (in.u16() % 1440)));
        r.qMark = in.flag();
        r.tries = int(in.u32());
        r.bad = in.flag();
        r.info = fieldText(in.rest());
        CFileInfo line;
        line.fromLine(r.toLine());
        FUZZ_CHECK(line == r, show(r) + QStringLiteral(" -> ") + show(line));
        FUZZ_CHECK(r.Save(telegram), show(r));
        CFileInfo back;
        FUZZ_CHECK(back.Load(telegram), show(r));
        FUZZ_CHECK(back == r, show(r) + QStringLiteral(" -> ") + show(back));
        return;
    }
    // Any record file.
    const QByteArray bytes = in.rest();
    {
        QFile f(CFileInfo::recordPath(telegram));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), QString());
    }
    CFileInfo first;
    FUZZ_CHECK(first.Load(telegram), QString());
    FUZZ_CHECK(first.Save(telegram), show(first));
    {
        QFile f(CFileInfo::recordPath(telegram));
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == first.toLine().toUtf8(), show(first));
    }
    CFileInfo second;
    FUZZ_CHECK(second.Load(telegram), QString());
    FUZZ_CHECK(second == first, fuzzShow(bytes) + QStringLiteral(": ") + show(first) + QStringLiteral(" -> ")
                                    + show(second));
}

QByteArray worst(int size)
{
    // One long line of many fields.
    QByteArray b(1, '\0');
    const QByteArray unit("7654321|S|17.12.2026 09:05|u|3|N|");
    while (b.size() < size)
        b.append(unit);
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("fileinfo", init, one, worst)
