// New outgoing telegram files: the first free name, taken names and records passed over,
// records beside the file, failures reported with nothing left behind.
#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/outgoingFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The QVERIFY here returns from touch() alone: a file that cannot be opened is recorded as a
// failure, but the calling test runs on. The default "old" is the content that
// takesTheFirstFreeName later compares to show that a taken file was not overwritten.
void touch(const QString &path, const QByteArray &data = "old")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Searches from the end and passes over blank lines, since init() itself leaves an empty line in
// the log. With no text at all it returns a null string, so a contains() check on the result
// fails.
QString lastServiceLine()
{
    for (int i = Log.lines.size() - 1; i >= 0; --i)
        if (!Log.lines.at(i).trimmed().isEmpty())
            return Log.lines.at(i);
    return QString();
}

} // namespace

class TestOutgoingFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;
    // A subdirectory of tmp, not tmp itself, so that init() can delete and recreate it while the
    // temporary directory stays valid.
    QString dir;

private slots:
    // QtTest calls this before each test function and each data row, so names taken in one row do
    // not count in the next.
    void init()
    {
        QVERIFY(tmp.isValid());
        dir = tmp.path() + QStringLiteral("/out");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        // A service line is written at once after an ended line.
        Log.lines = QStringList{QString()};
        Log.cachedType = 0;
    }

    // The search starts at 5 in each row, so number is 5 plus skipped. In "two taken" a file holds
    // 005 and a record holds 006, which gives 7 with two names passed over.
    void takesTheFirstFreeName_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("skipped");
        QTest::newRow("free") << QStringList() << 5 << 0;
        QTest::newRow("file taken") << QStringList{"20261020u005"} << 6 << 1;
        QTest::newRow("record taken") << QStringList{"20261020u005.dat"} << 6 << 1;
        QTest::newRow("new-marked file taken") << QStringList{"20261020u005_"} << 6 << 1;
        QTest::newRow("two taken")
            << QStringList{"20261020u005", "20261020u006.dat"} << 7 << 2;
        // The letter is part of the name: q005 does not take u005.
        QTest::newRow("other letter is free") << QStringList{"20261020q005"} << 5 << 0;
    }
    void takesTheFirstFreeName()
    {
        QFETCH(QStringList, present);
        QFETCH(int, number);
        QFETCH(int, skipped);
        for (const QString &name : present)
            touch(dir + QLatin1Char('/') + name);
        // The trailing spaces and the Cyrillic text show that the bytes reach the file unchanged.
        const QByteArray data = QStringLiteral("ЗЦЗЦ ТЕКСТ НННН  ").toUtf8();
        const OutgoingFile f =
            writeOutgoingFile(dir, QStringLiteral("20261020"), QStringLiteral("u"), 5, QString(),
                              data, nullptr);
        QVERIFY(f.ok());
        QCOMPARE(f.number, number);
        // Two fixed zeros before the number are enough because the rows expect one-digit numbers,
        // 5 to 7.
        QCOMPARE(f.path, dir + QStringLiteral("/20261020u00") + QString::number(number));
        QCOMPARE(readWholeFile(f.path), data);
        for (const QString &name : present)
            QCOMPARE(readWholeFile(dir + QLatin1Char('/') + name), QByteArray("old"));
        // No record was asked for, and no temporary file stays.
        QVERIFY(!QFile::exists(f.path + QStringLiteral(".dat")));
        QDir d(dir);
        // Hidden files are counted too, so a leftover temporary file with a leading dot would
        // break the sum of the present files plus the new one.
        QCOMPARE(d.entryList(QDir::Files | QDir::Hidden).size(), present.size() + 1);
        int infoLines = 0;
        for (const QString &line : qAsConst(Log.lines))
            if (line.contains(QStringLiteral("уже есть, взят следующий номер")))
                ++infoLines;
        QCOMPARE(infoLines, skipped);
    }

    void recordAndSuffix()
    {
        CFileInfo record;
        record.abonent = QStringLiteral("123456");
        record.tries = 3;
        record.centre = true;
        record.startTime = QDateTime(QDate(2026, 10, 20), QTime(15, 30));
        // The name has three digits, so number 1000 becomes 000. The record's name is the full
        // file name, suffix included, plus .dat: 20261020u000.x.dat.
        const OutgoingFile f = writeOutgoingFile(dir, QStringLiteral("20261020"),
                                                 QStringLiteral("u"), 1000, QStringLiteral(".x"),
                                                 QByteArray("T"), &record);
        QVERIFY(f.ok());
        QCOMPARE(QFileInfo(f.path).fileName(), QStringLiteral("20261020u000.x"));
        QCOMPARE(readWholeFile(f.path + QStringLiteral(".dat")),
                 QByteArray("123456|C|20.10.2026 15:30|u|3|N|"));
    }

    void noFreeName()
    {
        // Takes all names from 000 to 999, padded so that 7 gives 007. The search starts at 1 and
        // must end with a failure instead of going round for ever.
        for (int n = 0; n < 1000; ++n)
            touch(dir + QStringLiteral("/20261020u") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
        const OutgoingFile f = writeOutgoingFile(dir, QStringLiteral("20261020"),
                                                 QStringLiteral("u"), 1, QString(), "T", nullptr);
        QVERIFY(!f.ok());
        QVERIFY(lastServiceLine().contains(QStringLiteral("Нет свободного имени")));
    }

    void unwritableDirectory()
    {
        LORVI_AS_UNPRIVILEGED();
        // Mode 0500 allows listing the directory but not creating files in it. The superuser would
        // pass over these bits, hence the unprivileged run.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0500) == 0);
        const OutgoingFile f = writeOutgoingFile(dir, QStringLiteral("20261020"),
                                                 QStringLiteral("u"), 1, QString(), "T", nullptr);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        // The checks come after the mode is restored, because a failing QVERIFY returns at once
        // and would leave a directory that cannot be emptied.
        QVERIFY(!f.ok());
        QVERIFY(lastServiceLine().contains(QStringLiteral("Ошибка записи файла ") + dir));
        QVERIFY(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void failedRecordRemovesTheFile()
    {
        // Files may grow to 16 bytes: the telegram fits, its record line does not.
        CFileInfo record;
        // Sixteen characters fill the limit by themselves, so the separators alone push the record
        // line over it, while the telegram "T" takes one byte.
        record.abonent = QStringLiteral("1234567890123456");
        OutgoingFile f;
        {
            // The limit is destroyed at the end of this block, before the checks; f is declared
            // outside to outlive it.
            FileSizeLimit limit(16);
            QVERIFY(limit.ok());
            f = writeOutgoingFile(dir, QStringLiteral("20261020"), QStringLiteral("u"), 1, QString(),
                                  "T", &record);
        }
        QVERIFY2(!f.ok(), readWholeFile(f.path + ".dat").constData());
        QVERIFY(lastServiceLine().contains(QStringLiteral("20261020u001 удален")));
        // Neither the telegram, its partial record nor a temporary file may remain.
        QVERIFY(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOutgoingFiles)
#include "tst_outgoingfiles.moc"
