// Telegram files as the program reads them: a whole file is its UTF-8 text up to the first
// NUL, for display and for sending alike; the output directory's scan lists, in every
// procedure, exactly the regular, visible files that match the procedure's name patterns,
// once each, numbered in order, with each file's send record as it loads (or its send-after
// time), and the failed ones apart.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/telegramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {

// Each input fills an emptied scratch directory with files, directories, links and send records,
// while a map keeps the bytes every regular file should hold. The file readers are then compared
// with that map, and the scan is run in modes 0 to 2 and compared with a second, independent
// statement of its rules in listed and sendAfter. The directory path is shared: init must set it
// here and in Options before the first input runs.
QString out;

// The clock source is fixed before Time.update(), so the time taken there is the same on every
// run.
void init()
{
    Time.setClockSource([] { return QDateTime(QDate(2026, 10, 20), QTime(12, 0, 0)); });
    Time.update();
    out = fuzzScratch() + QStringLiteral("/out");
    Options.pathOut = out;
}

// Gives the text both text readers must return: "AB", NUL, "CD" gives "AB", and a leading NUL
// gives an empty string.
QString text(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes);
}

QString digits(FuzzInput &in, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(QLatin1Char(char('0' + in.pick(10))));
    return s;
}

// Mixes names that fit the patterns with near misses. The base has 12 characters, 8 digits, a sign
// and 3 digits, and the dated form has 12 + 1 + 6 + 1 + 6 = 26.
QString nameFrom(FuzzInput &in)
{
    const QString letters = QStringLiteral("сuqgxC.b_");
    const QString base = digits(in, 8) + letters.at(in.pick(letters.size())) + digits(in, 3);
    switch (in.pick(6)) {
    case 0:
        return base;
    case 1:
        return base + QStringLiteral(".b") + digits(in, in.pick(4));
    case 2:
        return base + QLatin1Char('.') + digits(in, 6) + QLatin1Char('_') + digits(in, 6);
    case 3:
        return QLatin1Char('.') + base;
    case 4:
        return base.left(in.pick(12)) + QStringLiteral(".dat");
    default: {
        QString s;
        const QString any = QStringLiteral("0123u.bсg_-a");
        const int n = 1 + in.pick(28);
        for (int i = 0; i < n; ++i)
            s += any.at(in.pick(any.size()));
        // These two names always exist as directory entries, so no file could be created under
        // them.
        return s == QLatin1String(".") || s == QLatin1String("..") ? QStringLiteral("x") : s;
    }
    }
}

// Modes 0 and 1 share one rule: 12 characters with a known sign at position 8, or ".b" at position
// 12 with any sign. The size test before it keeps at(13) in range. Mode 2 takes only the dated
// form, such as 20261020u001.261020_120000.
bool listed(const QString &name, int mode)
{
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".dat")))
        return false;
    if (mode == 2)
        return name.size() == 26 && QStringLiteral("uqg").contains(name.at(8)) && name.at(12) == QLatin1Char('.')
               && name.at(19) == QLatin1Char('_');
    if (name.size() == 12)
        return QStringLiteral("сuq").contains(name.at(8));
    return name.size() > 13 && name.at(12) == QLatin1Char('.') && name.at(13) == QLatin1Char('b');
}

// For 20261020u001.261020_120000 the part from position 13 is 261020_120000, read as 2026-10-20
// 12:00:00. Digits that form no date, such as month 13, give an invalid time.
QDateTime sendAfter(const QString &name)
{
    const QDateTime t = QDateTime::fromString(QStringLiteral("20") + name.mid(13), QStringLiteral("yyyyMMdd_hhmmss"));
    return t;
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    fuzzEmptyDir(out);
    QMap<QString, QByteArray> files;
    QSet<QString> notRegular;
    const int count = 1 + in.pick(12);
    for (int f = 0; f < count && !in.atEnd(); ++f) {
        const QString name = nameFrom(in);
        const uint8_t kind = in.u8();
        const QString path = out + QLatin1Char('/') + name;
        if (files.contains(name) || notRegular.contains(name))
            continue;
        // The low four bits choose the kind and bit 16 separately asks for a record: 18 gives a
        // plain file with a record, 2 one without.
        if (kind % 16 == 0) {
            QDir().mkdir(path);
            notRegular << name;
            continue;
        }
        if (kind % 16 == 1 && !files.isEmpty()) {
            QFile::link(out + QLatin1Char('/') + files.firstKey(), path);
            notRegular << name;
            continue;
        }
        const QByteArray content = f == count - 1 ? in.rest() : in.chunk(200);
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), path);
        file.close();
        files.insert(name, content);
        // A directory under the record's name could not be opened for writing, and a link there
        // would send the record into the file it points to, leaving the map wrong.
        if ((kind & 16) && !notRegular.contains(name + QStringLiteral(".dat"))) {
            const QByteArray record = in.chunk(60);
            QFile r(CFileInfo::recordPath(path));
            FUZZ_CHECK(r.open(QIODevice::WriteOnly) && r.write(record) == record.size(), path);
            // If a file of this name was made earlier, the write above replaced its content, and
            // insert replaces the map entry to match.
            files.insert(name + QStringLiteral(".dat"), record);
        }
    }

    // The readers.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = out + QLatin1Char('/') + it.key();
        QString shown;
        FUZZ_CHECK(readTelegramText(path, shown) && shown == text(it.value()), fuzzShow(it.value()));
        QString queued;
        FUZZ_CHECK(readQueuedFile(path, queued, 0) == QueuedRead::Ok && queued == text(it.value()), fuzzShow(it.value()));
        QByteArray whole;
        FUZZ_CHECK(readRegularFile(path, whole) && whole == it.value(), path);
    }
    for (const QString &name : notRegular) {
        QByteArray whole;
        QString shown;
        // isFile() follows links, so a link to a regular file is left out here and only names that
        // lead to no regular file must be refused.
        if (!QFileInfo(out + QLatin1Char('/') + name).isFile()) {
            FUZZ_CHECK(!readRegularFile(out + QLatin1Char('/') + name, whole), name);
            FUZZ_CHECK(!readTelegramText(out + QLatin1Char('/') + name, shown), name);
        }
    }

    // The scan.
    for (int mode = 0; mode < 3; ++mode) {
        const OutputListing listing = listOutputDir(mode);
        // Shared by both lists, so a name that appears in the queue and again among the failed
        // ones is caught.
        QSet<QString> seen;
        int index = 0;
        for (int part = 0; part < 2; ++part) {
            for (const CTableViewModelItem_Send &row : part == 0 ? listing.queue : listing.failed) {
                const QString &name = row.fileName;
                FUZZ_CHECK(!seen.contains(name), name);
                seen << name;
                FUZZ_CHECK(files.contains(name) && listed(name, mode), QString::number(mode) + QLatin1Char(' ') + name);
                FUZZ_CHECK(row.index.size() == 3, row.index);
                ++index;
                const bool failed = part == 1;
                // Dated files are checked for their time only, and none may be among the failed
                // ones.
                if (mode == 2) {
                    FUZZ_CHECK(!failed && row.fileInfo.startTime == sendAfter(name), name);
                    continue;
                }
                CFileInfo expected;
                expected.Load(out + QLatin1Char('/') + name);
                // The mark may stand anywhere after the first character: 0123.b01u012 is listed
                // for its u at position 8 and is still bad.
                const bool bad = name.indexOf(QLatin1String(".b"), 1) > 0;
                if (bad)
                    expected.bad = true;
                FUZZ_CHECK(row.fileInfo == expected, name + QStringLiteral(": ") + fuzzShow(row.fileInfo.toLine())
                                                         + QStringLiteral(" / ") + fuzzShow(expected.toLine()));
                // Only the mark in the name counts as bad here, not a flag read from the record.
                // Mode 1 also fails a file with no tries left.
                FUZZ_CHECK(failed == (bad || (mode == 1 && expected.tries <= 0)), QString::number(mode) + QLatin1Char(' ') + name);
            }
        }
        // The rows above prove that nothing extra is listed; this proves that nothing is missing.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            FUZZ_CHECK(seen.contains(it.key()) == listed(it.key(), mode), QString::number(mode) + QLatin1Char(' ') + it.key());
        QStringList indexes;
        for (const auto &row : listing.queue + listing.failed)
            indexes << row.index;
        // The numbers run through both lists together, so three rows must hold 000, 001 and 002 in
        // some order. Zero padding makes the text sort numeric.
        indexes.sort();
        for (int i = 0; i < indexes.size(); ++i)
            FUZZ_CHECK(indexes.at(i) == QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), indexes.join(QLatin1Char(' ')));
        FUZZ_CHECK(index == seen.size(), QString());
    }
}

QByteArray worst(int size)
{
    // One queued file of the whole input, with a record.
    QByteArray b;
    b.append(char(0));                                   // one file
    // These picks give the name 22222222u333.
    b.append(QByteArray(8, char(2))).append(char(1)).append(QByteArray(3, char(3))); // date, u, number
    b.append(char(0));                                   // the twelve characters alone
    b.append(char(2));                                   // a plain file
    while (b.size() < size)
        b.append("ЗЦЗЦ 001 ТЕКСТ\r\n\0");
    // The cut may split a two-byte Cyrillic letter, so the content need not end as valid UTF-8.
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("files", init, one, worst)
