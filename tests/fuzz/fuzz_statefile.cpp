// The state file on arbitrary bytes, or a file the program wrote with damage put into it:
// Load does not fail; NUL bytes, a line that is no section, key=value pair or blank, a missing
// day or a counter that is no number are reported as damage (the error line, the file kept
// aside as ".bad", the counters from zero); anything else loads as the ini reader reads it
// (an automatic flag that is no true or false as manual), and saves and loads back the same.

#include "tests/fuzz/FuzzHarness.h"

#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "tests/support/StateAtRest.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QString dir;

void init()
{
    dir = fuzzScratch() + QStringLiteral("/state");
    Options.pathOut = fuzzScratch() + QStringLiteral("/out");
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

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    fuzzEmptyDir(dir);
    // A new name each time: the ini reader keeps what it read of a name while its size and
    // time look the same.
    static int run = 0;
    const QString path = dir + QStringLiteral("/lorvi_state-%1.ini").arg(run);
    const QString written = dir + QStringLiteral("/written-%1.ini").arg(run++);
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
        Options.stateFileName = written;
        FUZZ_CHECK(State.Save(), written);
        QFile f(written);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly), written);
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
    Options.stateFileName = path;
    // The ini reader reads a copy: its format error shows only to the first reader of a file
    // (a later one gets what it parsed), and that must be the program.
    const QString copy = dir + QStringLiteral("/copy-%1.ini").arg(run);
    for (const QString &name : {path, copy}) {
        QFile f(name);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(content) == content.size(), name);
    }
    putStateAtRest();
    State.YYYYMMDD.clear();
    fuzzResetLog();
    Counters byIni;
    const bool readable = readByIni(copy, byIni);
    QFile::remove(copy);
    State.Load();
    const bool reported = fuzzLogHas(QStringLiteral("Ошибка чтения файла состояния"));
    const QString detail = fuzzShow(content);
    if (linesDamaged(content) || !readable) {
        FUZZ_CHECK(reported, detail);
        FUZZ_CHECK(!QFile::exists(path) && QDir(dir).entryList(QDir::Files).size() == 1, detail);
        const Counters c = counters();
        FUZZ_CHECK(c.day == QStringLiteral("00000000") && c.manual
                       && std::all_of(c.v, c.v + 7, [](int x) { return x == 0; }),
                   detail + QStringLiteral(": ") + show(c));
        return;
    }
    FUZZ_CHECK(!reported, detail);
    const Counters loaded = counters();
    FUZZ_CHECK(loaded == byIni, detail + QStringLiteral(": ") + show(loaded) + QStringLiteral(" / ") + show(byIni));
    FUZZ_CHECK(State.Save(), detail);
    putStateAtRest();
    State.YYYYMMDD.clear();
    fuzzResetLog();
    State.Load();
    FUZZ_CHECK(!fuzzLogHas(QStringLiteral("Ошибка чтения файла состояния")), detail);
    const Counters again = counters();
    FUZZ_CHECK(again == loaded, detail + QStringLiteral(": ") + show(loaded) + QStringLiteral(" -> ") + show(again));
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
