// The settings file on arbitrary bytes: Load does not fail, a file the ini reader finds
// damaged gets the error line, and what Load made of the file saves and loads back the same
// (the access codes apart: Save stores them hashed).

#include "tests/fuzz/FuzzHarness.h"

#include "core/COptions.h"
#include "tests/support/OptionsSnapshot.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QString ini;

void init()
{
    Options.appDir = fuzzScratch() + QLatin1Char('/');
}

// Load makes the three data directories when missing; relative to the fuzzer's directory they
// would land anywhere, so inputs naming another directory than one in the scratch are left.
bool pathsStayHere(QSettings &s)
{
    for (const char *key : {"PATH/pathInp", "PATH/pathOut", "PATH/pathPrt"}) {
        const QString v = s.value(QLatin1String(key), QStringLiteral("x")).toString();
        if (v.contains(QLatin1Char('/')) || v.isEmpty())
            return false;
    }
    return true;
}

void one(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // A new name each time: the ini reader keeps what it read of a name while its size and
    // time look the same.
    static int run = 0;
    QFile::remove(ini);
    Options.iniFileName = QStringLiteral("lorvi-%1.ini").arg(run++);
    ini = Options.appDir + Options.iniFileName;
    {
        QFile f(ini);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), ini);
    }
    // The ini reader looks at a copy: its format error shows only to the first reader of a
    // file (a later one gets what it parsed), and that must be Load.
    const QString copy = ini + QStringLiteral(".copy");
    {
        QFile f(copy);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), copy);
    }
    bool stayHere, damaged;
    {
        QSettings s(copy, QSettings::IniFormat);
        damaged = s.status() != QSettings::NoError;
        stayHere = pathsStayHere(s);
    }
    QFile::remove(copy);
    if (!stayHere)
        return;
    // The data directories are made in the current directory.
    const QString before = QDir::currentPath();
    QDir::setCurrent(fuzzScratch());
    fuzzResetLog();
    Options.Load();
    if (damaged)
        FUZZ_CHECK(fuzzLogHas(QStringLiteral("Не удалось прочитать файл настроек")), fuzzShow(bytes));

    // Hashing the access codes is slow and makes them differ: left out.
    Options.accessCodeUser.clear();
    Options.accessCodeAdmin.clear();
    const QMap<QString, QVariant> loaded = optionsSnapshot(Options);
    Options.Save();
    Options.Load();
    Options.accessCodeUser.clear();
    Options.accessCodeAdmin.clear();
    const QMap<QString, QVariant> again = optionsSnapshot(Options);
    QDir::setCurrent(before);
    const QStringList changed = changedOptions(loaded, again);
    QString detail = fuzzShow(bytes);
    for (const QString &name : changed)
        detail += QStringLiteral("\n  ") + name + QStringLiteral(": ") + loaded.value(name).toString()
                  + QStringLiteral(" -> ") + again.value(name).toString();
    FUZZ_CHECK(changed.isEmpty(), detail);
}

// A list section of size bytes: the entry of step i under the key prefix + index(i).
QByteArray listSection(int size, const char *section, const char *prefix, int (*index)(int),
                       QByteArray (*entry)(int))
{
    QByteArray b = QByteArray("[") + section + "]\n";
    for (int i = 0; b.size() < size; ++i)
        b.append(prefix + QByteArray::number(index(i)) + '=' + entry(i) + '\n');
    b.truncate(size);
    return b;
}

// The list sections: a long address book, each entry on its own key; as many subscriber lists;
// an address book whose indexes lie far apart, with damaged entries between (every gap and
// every damaged entry a line of its own).
QByteArray worstAbonents(int size)
{
    return listSection(size, "ABONENTS", "A_", [](int i) { return i; },
                       [](int i) { return "ИВАНОВ|1234567|П|" + QByteArray::number(i); });
}

QByteArray worstLists(int size)
{
    return listSection(size, "ABONENTLISTS", "AL_", [](int i) { return i; },
                       [](int i) { return "СПИСОК|1234567,7654321,111|" + QByteArray::number(i); });
}

QByteArray worstGaps(int size)
{
    return listSection(size, "ABONENTS", "A_", [](int i) { return i * 1000 + 1; },
                       [](int i) { return QByteArray(i % 2 ? "ИВАНОВ|1234567" : "ИВАНОВ|1234567|П|"); });
}

const FuzzGrowthRow rows[] = {{"abonents", worstAbonents}, {"lists", worstLists}, {"gaps", worstGaps}};

} // namespace

LORVI_FUZZ_TARGET_ROWS("options", init, one, rows)
