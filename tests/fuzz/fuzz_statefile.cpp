// The state file on arbitrary bytes, or a file the program wrote with damage put into it:
// Load does not fail; NUL bytes, a line that is no section, key=value pair or blank, a missing
// day or a counter that is no number are reported as damage (the error line, the file kept
// aside as ".bad", the counters from zero); anything else loads as the ini reader reads it
// (an automatic flag that is no true or false as manual), and saves and loads back the same.
//
// Each file is read as the SKK procedure reads it, and as the centre procedure does, with the
// file its record of the awaiting telegram names queued and without it. There the record is
// taken only for a plain name whose file is queued: an awaiting one with a day of eight digits
// and a number 0..999 as the ini holds them, else (a damaged day or number) none, with an
// error line, manual mode and the file marked failed. Nothing in the output directory moves.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "tests/support/StateAtRest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace {

QString dir;
QString outDir;

void init()
{
    dir = fuzzScratch() + QStringLiteral("/state");
    outDir = fuzzScratch() + QStringLiteral("/out");
    Options.pathOut = outDir;
    Options.processMode = 1;
    Time.setClockSource([] { return QDateTime(QDate(2026, 10, 20), QTime(12, 0, 0)); });
    Time.update();
}

struct Counters
{
    QString day;
    bool manual;
    int v[7];
    bool operator==(const Counters &o) const
    {
        return day == o.day && manual == o.manual && std::equal(v, v + 7, o.v);
    }
};

Counters counters()
{
    const CState &s = State;
    return Counters{s.YYYYMMDD, s.manual, {s.CKS_in, s.CKS_out, s.SKK_in, s.SKK_out, s.PK_in, s.PK_out, s.EditorN}};
}

QString show(const Counters &c)
{
    QString t = c.day + (c.manual ? QStringLiteral(" manual") : QStringLiteral(" automatic"));
    for (const int x : c.v)
        t += QLatin1Char(' ') + QString::number(x);
    return t;
}

// Lines as the ini reader cuts them: at CR as well as at LF.
bool linesDamaged(const QByteArray &content)
{
    if (content.contains('\0'))
        return true;
    QByteArray lines = content;
    lines.replace('\r', '\n');
    for (const QByteArray &raw : lines.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || (line.startsWith('[') && line.endsWith(']')))
            continue;
        if (line.indexOf('=') <= 0)
            return true;
    }
    return false;
}

// What the ini reader makes of the file: nullopt-like false when it lacks the day or a
// counter is no number.
bool readByIni(const QString &path, Counters &c)
{
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    s.beginGroup(QStringLiteral("STATE"));
    if (!s.contains(QStringLiteral("YYYYMMDD")))
        return false;
    c.day = s.value(QStringLiteral("YYYYMMDD")).toString();
    // The automatic flag counts only as "true" or "1" (any case); anything else is manual.
    const QString automatic = s.value(QStringLiteral("automatic")).toString().trimmed().toLower();
    c.manual = automatic != QLatin1String("true") && automatic != QLatin1String("1");
    const char *keys[] = {"CKS_in", "CKS_out", "SKK_in", "SKK_out", "PK_in", "PK_out", "EditorN"};
    for (int i = 0; i < 7; ++i) {
        const QString k = QLatin1String(keys[i]);
        bool ok = true;
        c.v[i] = s.contains(k) ? s.value(k).toString().trimmed().toInt(&ok) : 0;
        if (!ok)
            return false;
    }
    return true;
}

// The record of the awaiting telegram as the ini holds it, and what Load makes of it.
struct Record
{
    QString name;
    bool queued = false;
    QString day;
    QString number;
    int returns = 0;
    int wholeReturns = 0;
};

// A value's text as the file holds it: one split at unquoted commas is joined back.
QString textByIni(const QSettings &s, const QString &key, const QVariant &missing = QVariant())
{
    const QVariant v = s.value(key, missing);
    return v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

// A count kept beside the record: a number not below zero, anything else zero.
int countByIni(const QSettings &s, const QString &key)
{
    bool ok = false;
    const int v = textByIni(s, key).trimmed().toInt(&ok);
    return ok && v >= 0 ? v : 0;
}

Record recordByIni(const QString &path)
{
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("STATE"));
    Record r;
    r.name = s.value(QStringLiteral("sendFileName")).toString();
    // The flag counts only as "true" or "1" (any case), as the automatic flag does.
    const QString queued = textByIni(s, QStringLiteral("sendFileQueued")).trimmed().toLower();
    r.queued = queued == QLatin1String("true") || queued == QLatin1String("1");
    r.day = s.value(QStringLiteral("sendFileDay"), s.value(QStringLiteral("YYYYMMDD"))).toString();
    r.number = textByIni(s, QStringLiteral("sendFileNumber"), s.value(QStringLiteral("PK_out"), 0));
    r.returns = countByIni(s, QStringLiteral("sendFileReturns"));
    r.wholeReturns = countByIni(s, QStringLiteral("sendFileWholeReturns"));
    return r;
}

bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

QString show(const CAwaitingTelegram &a)
{
    return QStringLiteral("%1 %2 %3 %4 %5/%6").arg(int(a.phase)).arg(a.fileName, a.day).arg(a.number).arg(a.returns).arg(a.wholeReturns);
}

bool sameRecord(const CAwaitingTelegram &a, const CAwaitingTelegram &b)
{
    return show(a) == show(b);
}

// content as the state file of a procedure (0 the centre, 1 SKK); queue: the file the record
// names is in the output directory.
void checkLoad(const QByteArray &content, int mode, bool queue)
{
    static int run = 0;
    fuzzEmptyDir(dir);
    fuzzEmptyDir(outDir);
    Options.processMode = mode;
    // A new name each time: the ini reader keeps what it read of a name while its size and
    // time look the same.
    const QString path = dir + QStringLiteral("/lorvi_state-%1.ini").arg(run);
    Options.stateFileName = path;
    // The ini reader reads a copy: its format error shows only to the first reader of a file
    // (a later one gets what it parsed), and that must be the program.
    const QString copy = dir + QStringLiteral("/copy-%1.ini").arg(run++);
    for (const QString &name : {path, copy}) {
        QFile f(name);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(content) == content.size(), name);
    }
    putStateAtRest();
    State.YYYYMMDD.clear();
    fuzzResetLog();
    Counters byIni;
    const bool readable = readByIni(copy, byIni);
    const Record record = recordByIni(copy);
    QFile::remove(copy);
    const bool cks = mode == 0 && plainName(record.name);
    const QString queued = outDir + QLatin1Char('/') + record.name;
    if (cks && queue) {
        // A name no file can have (too long) is as a file not queued.
        QFile f(queued);
        queue = f.open(QIODevice::WriteOnly) && f.write("ТЕКСТ") > 0;
    }
    const QStringList outBefore = QDir(outDir).entryList(QDir::Files | QDir::Hidden);
    State.Load();
    const bool reported = fuzzLogHas(QStringLiteral("Ошибка чтения файла состояния"));
    const QString detail = fuzzShow(content) + QLatin1String(mode == 0 ? " (centre)" : " (SKK)")
                           + (queue ? QStringLiteral(" queued") : QString());
    if (linesDamaged(content) || !readable) {
        FUZZ_CHECK(reported, detail);
        FUZZ_CHECK(!QFile::exists(path) && QDir(dir).entryList(QDir::Files).size() == 1, detail);
        const Counters c = counters();
        FUZZ_CHECK(c.day == QStringLiteral("00000000") && c.manual
                       && std::all_of(c.v, c.v + 7, [](int x) { return x == 0; }),
                   detail + QStringLiteral(": ") + show(c));
        FUZZ_CHECK(State.awaiting.fileName.isEmpty() && !State.sendInProgress, detail + QStringLiteral(": ") + show(State.awaiting));
        return;
    }

    // The record.
    const CAwaitingTelegram &a = State.awaiting;
    bool numberOk = false;
    const int number = record.number.trimmed().toInt(&numberOk);
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    const bool sound = record.queued
                       || (numberOk && number >= 0 && number <= 999 && eightDigits.match(record.day).hasMatch());
    const bool taken = cks && queue && sound;
    const bool markedBad = cks && queue && !sound;
    FUZZ_CHECK(a.fileName == (taken ? record.name : QString()), detail + QStringLiteral(": ") + show(a));
    FUZZ_CHECK(State.sendInProgress == a.awaiting(), detail);
    if (taken) {
        FUZZ_CHECK(a.awaiting() == !record.queued && a.returns == record.returns && a.wholeReturns == record.wholeReturns,
                   detail + QStringLiteral(": ") + show(a));
        if (a.awaiting())
            FUZZ_CHECK(a.phase == CAwaitingTelegram::Phase::Out && a.day == record.day && a.number == number,
                       detail + QStringLiteral(": ") + show(a));
    }
    FUZZ_CHECK(reported == markedBad, detail);
    if (markedBad) {
        CFileInfo info;
        FUZZ_CHECK(info.Load(queued) && info.bad && State.manual, detail);
    }
    // The output directory as it was, but for the record of a file marked failed.
    QStringList outAfter = QDir(outDir).entryList(QDir::Files | QDir::Hidden);
    if (markedBad)
        outAfter.removeOne(QFileInfo(CFileInfo::recordPath(queued)).fileName());
    FUZZ_CHECK(outAfter == outBefore, detail + QStringLiteral(": ") + outAfter.join(QLatin1Char(' ')));

    // The counters as the ini reads them (a record marked failed sets manual mode).
    Counters loaded = counters();
    if (markedBad)
        byIni.manual = true;
    FUZZ_CHECK(loaded == byIni, detail + QStringLiteral(": ") + show(loaded) + QStringLiteral(" / ") + show(byIni));
    const CAwaitingTelegram first = a;
    FUZZ_CHECK(State.Save(), detail);
    putStateAtRest();
    State.YYYYMMDD.clear();
    fuzzResetLog();
    State.Load();
    FUZZ_CHECK(!fuzzLogHas(QStringLiteral("Ошибка чтения файла состояния")), detail);
    const Counters again = counters();
    FUZZ_CHECK(again == loaded, detail + QStringLiteral(": ") + show(loaded) + QStringLiteral(" -> ") + show(again));
    FUZZ_CHECK(sameRecord(State.awaiting, first), detail + QStringLiteral(": ") + show(first) + QStringLiteral(" -> ")
                                                      + show(State.awaiting));
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    fuzzEmptyDir(dir);
    static int written = 0;
    putStateAtRest();

    QByteArray content;
    if (in.flag()) {
        // A file the program wrote, then damaged: cut, a run of zeros, a byte changed, a line
        // put in.
        State.YYYYMMDD = QStringLiteral("2026%1").arg(in.u16() % 10000, 4, 10, QLatin1Char('0'));
        State.manual = in.flag();
        State.CKS_in = in.u16();
        State.PK_in = int(in.u32());
        State.PK_out = in.u8();
        State.EditorN = in.u8();
        // With the centre's awaiting telegram, or the file whose number went back.
        static const char *const names[] = {"20261020u001", "20261020q017", "../20261020u001", ".20261020u001", "a/b", ""};
        CAwaitingTelegram &a = State.awaiting;
        a.fileName = QLatin1String(names[in.pick(6)]);
        a.phase = CAwaitingTelegram::Phase(in.pick(4));
        a.day = State.YYYYMMDD;
        a.number = in.u16() % 1000;
        a.returns = in.pick(4);
        a.wholeReturns = in.pick(3);
        Options.processMode = 0;
        const QString name = dir + QStringLiteral("/written-%1.ini").arg(written++);
        Options.stateFileName = name;
        FUZZ_CHECK(State.Save(), name);
        QFile f(name);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly), name);
        content = f.readAll();
        f.close();
        f.remove();
        while (!in.atEnd()) {
            const uint8_t op = in.u8();
            const int at = content.isEmpty() ? 0 : int(in.u16() % (content.size() + 1));
            switch (op % 4) {
            case 0: content.truncate(at); break;
            case 1: content.insert(at, QByteArray(1 + in.pick(16), '\0')); break;
            case 2: if (at < content.size()) content[at] = char(in.u8()); break;
            default: content.insert(at, in.chunk(12)); break;
            }
        }
    } else {
        content = in.rest();
    }
    checkLoad(content, 1, false);
    checkLoad(content, 0, false);
    checkLoad(content, 0, true);
}

QByteArray worst(int size)
{
    // A state file with a long tail of other keys of a kilobyte each.
    QByteArray b(1, '\0');
    b.append("[STATE]\nYYYYMMDD=20261020\nPK_in=5\n[OTHER]\n");
    for (int i = 0; b.size() < size; ++i)
        b.append("k" + QByteArray::number(i) + "=" + QByteArray(1000, 'a' + i % 26) + "\n");
    b.truncate(size);
    b.append('\n');
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("statefile", init, one, worst)
