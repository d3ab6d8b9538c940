// Telegram files on real directories: atomic new files, moves that never replace, whole reads
// of queued files and the output directory listing.
#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"
#include "tests/support/TestFiles.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// Reduces rows to their file names in order, so one comparison with an expected list checks
// content, order and count together.
QStringList names(const QList<CTableViewModelItem_Send> &rows)
{
    QStringList n;
    for (const auto &r : rows)
        n << r.fileName;
    return n;
}

} // namespace

class TestTelegramFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writeNewFile();
    void writeTakenName();
    void writeIntoPlainFile();
    void moveSteps();
    void readQueued();
    void listing_data();
    void listing();
    void directStartTime();
    void listingUnreadable();

private:
    // Owns the directory of the running test. The files in it go when the pointer is reset, so a
    // test can't lean on what an earlier one wrote.
    QScopedPointer<QTemporaryDir> tmp;
    QString dir;
};

// Qt Test calls this before each test function and before each data row, so each row of listing()
// also starts in an empty directory.
void TestTelegramFiles::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    dir = tmp->path();
    // Options is global, so both values are set again for each test. The mark is the suffix of new
    // files: "20261219u001.005" becomes "20261219u001.005_". listOutputDir() is given only a mode,
    // so the directory reaches it through pathOut.
    Options.newFileMark = QStringLiteral("_");
    Options.pathOut = dir;
}

void TestTelegramFiles::writeNewFile()
{
    // Neither "in" nor the day directory exists yet, so the write has to create both levels.
    const QString day = dir + QStringLiteral("/in/20261219");
    const QString path = writeTelegramFile(day, QStringLiteral("20261219u001.005"), "ЗЦЗЦ",
                                           TakenName::Refuse, true);
    QCOMPARE(path, day + QStringLiteral("/20261219u001.005_"));
    QCOMPARE(readWholeFile(path), QByteArray("ЗЦЗЦ"));
    QVERIFY(CFileAttr::checkNew(path));
    // Nothing else in the directory: the hidden temporary file is gone.
    QCOMPARE(QDir(day).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestTelegramFiles::writeTakenName()
{
    QVERIFY(writeAgedFile(dir + QStringLiteral("/A"), "old", 10));
    // With Refuse a taken name gives an empty path, and the old contents must survive. An empty
    // result is how a caller learns that nothing was written.
    QVERIFY(writeTelegramFile(dir, QStringLiteral("A"), "new", TakenName::Refuse, false).isEmpty());
    QCOMPARE(readWholeFile(dir + QStringLiteral("/A")), QByteArray("old"));

    // Step looks for the next free number, counting from 2. A is taken, so the text goes to A-2.
    QCOMPARE(writeTelegramFile(dir, QStringLiteral("A"), "two", TakenName::Step, false),
             dir + QStringLiteral("/A-2"));
    // A name is taken with or without the mark: the unmarked A and A-2 push this marked file on to
    // A-3_, not to A_ or A-2_. The number stands before the mark.
    QCOMPARE(writeTelegramFile(dir, QStringLiteral("A"), "three", TakenName::Step, true),
             dir + QStringLiteral("/A-3_"));
    QVERIFY(writeAgedFile(dir + QStringLiteral("/B_"), "b", 10));
    QCOMPARE(writeTelegramFile(dir, QStringLiteral("B"), "b2", TakenName::Step, true),
             dir + QStringLiteral("/B-2_"));

    // Only Replace may write over an existing file, and it returns the plain name without a
    // number.
    QCOMPARE(writeTelegramFile(dir, QStringLiteral("A"), "replaced", TakenName::Replace, false),
             dir + QStringLiteral("/A"));
    QCOMPARE(readWholeFile(dir + QStringLiteral("/A")), QByteArray("replaced"));
    // The five are A, A-2, A-3_, B_ and B-2_. Hidden files are counted too, so a temporary file
    // left by the refused or the replacing write would show up here.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void TestTelegramFiles::writeIntoPlainFile()
{
    // A plain file where the day's directory should be: nothing written anywhere.
    QVERIFY(writeAgedFile(dir + QStringLiteral("/20261219"), "x", 10));
    QVERIFY(writeTelegramFile(dir + QStringLiteral("/20261219"), QStringLiteral("T"), "t",
                              TakenName::Refuse, false)
                .isEmpty());
    // The filter takes in hidden files and directories, so a temporary file or a half-made
    // directory beside the plain file would also fail the comparison.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("20261219")});
}

void TestTelegramFiles::moveSteps()
{
    const QString out = dir + QStringLiteral("/out/20261219");
    QVERIFY(writeAgedFile(dir + QStringLiteral("/X"), "1", 10));
    // The out directory doesn't exist before this call, so a move creates its target directory
    // just as a write does.
    QCOMPARE(moveTelegramFile(dir + QStringLiteral("/X"), out, QStringLiteral("X.001"), false,
                              TakenName::Step),
             out + QStringLiteral("/X.001"));
    // A second file under the same source name, with other contents, so that the final read can
    // tell which of the two ended up in X.001.
    QVERIFY(writeAgedFile(dir + QStringLiteral("/X"), "2", 10));
    QVERIFY(moveTelegramFile(dir + QStringLiteral("/X"), out, QStringLiteral("X.001"), false,
                             TakenName::Refuse)
                .isEmpty());
    // A refused move must leave the source where it was, or the telegram would be lost. The later
    // calls also need it: they move this same file.
    QVERIFY(QFile::exists(dir + QStringLiteral("/X")));
    // Replace is never done by a move.
    QVERIFY(moveTelegramFile(dir + QStringLiteral("/X"), out, QStringLiteral("X.001"), false,
                             TakenName::Replace)
                .isEmpty());
    // The number follows the whole name, extension included, and the mark comes last: X.001 gives
    // X.001-2_. The two refused moves before it must not have used up a number.
    QCOMPARE(moveTelegramFile(dir + QStringLiteral("/X"), out, QStringLiteral("X.001"), true,
                              TakenName::Step),
             out + QStringLiteral("/X.001-2_"));
    QCOMPARE(readWholeFile(out + QStringLiteral("/X.001")), QByteArray("1"));
    // A missing source ends in an empty path, the same answer as for a taken name, even though
    // Step could always find a free one.
    QVERIFY(moveTelegramFile(dir + QStringLiteral("/missing"), out, QStringLiteral("M"), false,
                             TakenName::Step)
                .isEmpty());
}

void TestTelegramFiles::readQueued()
{
    const QString path = dir + QStringLiteral("/20261219u001");
    QString text;
    QCOMPARE(readQueuedFile(path, text), QueuedRead::Gone);
    // The size is given because the literal holds a zero byte, where a plain C string would end.
    // In UTF-8 it is 10 bytes for five letters, 1 for the zero and 10 for the rest, 21 in all.
    QVERIFY(writeAgedFile(path, QByteArray("ТЕКСТ\0мусор", 21), 0));
    // A file of age 0 may still be being written, so the answer is NotYet and not its contents.
    // The same bytes at age 5 are read.
    QCOMPARE(readQueuedFile(path, text), QueuedRead::NotYet);
    QVERIFY(writeAgedFile(path, QByteArray("ТЕКСТ\0мусор", 21), 5));
    QCOMPARE(readQueuedFile(path, text), QueuedRead::Ok);
    // The text stops at the zero byte, and what follows it in the file is dropped.
    QCOMPARE(text, QStringLiteral("ТЕКСТ"));
    QVERIFY(QDir().mkdir(dir + QStringLiteral("/20261219u002")));
    // A directory under a telegram's name does exist, so the answer is Unreadable and not Gone.
    QCOMPARE(readQueuedFile(dir + QStringLiteral("/20261219u002"), text, 0), QueuedRead::Unreadable);
}

void TestTelegramFiles::listing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("noTries"); // files given a send record with 0 tries
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("failed");

    // Fifteen names, most of them near misses: two or four digits after the letter, a leading dot,
    // a foreign extension, a capital U, and the letter g, which only mode 2 takes. Just three
    // belong in the queue and three in the failed list; the other nine must appear in neither.
    const QStringList cksFiles{QStringLiteral("20261219u002"), QStringLiteral("20261219с001"),
                               QStringLiteral("20261219q003"), QStringLiteral("20261219u001.b07"),
                               QStringLiteral("20261219u001.brk"), QStringLiteral("20261219u004.dat"),
                               QStringLiteral(".20261219u005"), QStringLiteral("20261219u00"),
                               QStringLiteral("20261219u0066"), QStringLiteral("20261219g007"),
                               QStringLiteral("X.b005.dat"), QStringLiteral(".20261219u001.b07"),
                               QStringLiteral("20261219u008.005"), QStringLiteral("20261219u001.b"),
                               QStringLiteral("20261219U010")};
    // The queue goes by letter first: с, then u, then q. The failed list holds telegram names
    // followed by ".b" and anything or nothing after it, in name order.
    QTest::newRow("CKS") << 0 << cksFiles << QStringList{}
                         << QStringList{QStringLiteral("20261219с001"), QStringLiteral("20261219u002"),
                                        QStringLiteral("20261219q003")}
                         << QStringList{QStringLiteral("20261219u001.b"), QStringLiteral("20261219u001.b07"),
                                        QStringLiteral("20261219u001.brk")};
    // The same names in SKK; a record with no tries left sends its file to the failed list.
    QTest::newRow("SKK") << 1 << cksFiles << QStringList{QStringLiteral("20261219u002")}
                         << QStringList{QStringLiteral("20261219с001"), QStringLiteral("20261219q003")}
                         << QStringList{QStringLiteral("20261219u002"), QStringLiteral("20261219u001.b"),
                                        QStringLiteral("20261219u001.b07"), QStringLiteral("20261219u001.brk")};
    // Here a name needs a time after the dot, six digits, "_" and six digits. Order is by letter,
    // then by time: u003 at 11:00 precedes u002 at 13:00, yet q006 at 10:00 comes after both. The
    // ".b07" file isn't listed as failed in this mode.
    QTest::newRow("direct")
        << 2
        << QStringList{QStringLiteral("20261219g001.261219_120000"),
                       QStringLiteral("20261219u002.261219_130000"),
                       QStringLiteral("20261219u003.261219_110000"), QStringLiteral("20261219u004"),
                       QStringLiteral("20261219x005.261219_110000"),
                       QStringLiteral("20261219q006.261219_100000"),
                       QStringLiteral("20261219u007.261219_1100000"),
                       QStringLiteral(".20261219u008.261219_110000"),
                       QStringLiteral("20261219u009.261219-110000"),
                       QStringLiteral("20261219u001.b07")}
        << QStringList{}
        << QStringList{QStringLiteral("20261219u003.261219_110000"),
                       QStringLiteral("20261219u002.261219_130000"),
                       QStringLiteral("20261219q006.261219_100000"),
                       QStringLiteral("20261219g001.261219_120000")}
        << QStringList{};
}

void TestTelegramFiles::listing()
{
    QFETCH(int, mode);
    QFETCH(QStringList, files);
    QFETCH(QStringList, noTries);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, failed);
    for (const QString &f : files)
        QVERIFY(writeAgedFile(dir + QLatin1Char('/') + f, "t", 10));
    // The record is saved for a telegram file that already exists, so this loop has to follow the
    // one that writes the files.
    for (const QString &f : noTries) {
        CFileInfo record;
        record.abonent = QStringLiteral("123456");
        record.tries = 0;
        QVERIFY(record.Save(dir + QLatin1Char('/') + f));
    }
    // A directory and a symbolic link with well-formed telegram names. Neither is in the expected
    // lists, so modes 0 and 1 must pass over all but regular files; in mode 2 the names lack a
    // time anyway.
    QVERIFY(QDir().mkdir(dir + QStringLiteral("/20261219u009")));
    QVERIFY(QFile::link(dir + QStringLiteral("/20261219u002"), dir + QStringLiteral("/20261219u011")));
    const OutputListing listing = listOutputDir(mode);
    QCOMPARE(names(listing.queue), queue);
    QCOMPARE(names(listing.failed), failed);
    // Positions count the queue and the failed list together, in listing order.
    QStringList indexes;
    for (const auto &row : listing.queue + listing.failed)
        indexes << row.index;
    // Three-digit strings sort like numbers, so the sorted list must read 000, 001 and so on with
    // no gap or repeat. The SKK row has 2 queued and 4 failed files, which gives 000 to 005.
    indexes.sort();
    for (int i = 0; i < indexes.size(); ++i)
        QCOMPARE(indexes.at(i), CUtils::StringNNN(i));
    // The bad flag comes from the name alone. In the SKK row 20261219u002 is in the failed list
    // because it has no tries left, yet it isn't bad.
    for (const auto &row : listing.failed)
        QCOMPARE(row.fileInfo.bad, row.fileName.contains(QLatin1String(".b")));
    if (mode == 2) {
        for (const auto &row : listing.queue) {
            QVERIFY(row.fileInfo.abonent.isEmpty());
            QCOMPARE(row.fileInfo.tries, 0);
            QVERIFY(!row.fileInfo.centre);
        }
        // Row 0 is 20261219u003, third among the files written, so positions follow the sorted
        // queue and not the order of creation.
        QCOMPARE(listing.queue.at(0).index, QStringLiteral("000"));
        QCOMPARE(listing.queue.at(3).fileInfo.startTime,
                 QDateTime(QDate(2026, 12, 19), QTime(12, 0)));
    } else {
        // Without a record the defaults stand: the centre, one try.
        QCOMPARE(listing.queue.at(0).fileName, QStringLiteral("20261219с001"));
        // The first row is 20261219с001 in both modes. No data row gives it a record, which is why
        // the defaults are read from it.
        QVERIFY(listing.queue.at(0).fileInfo.centre);
        QCOMPARE(listing.queue.at(0).fileInfo.tries, 1);
        QVERIFY(listing.queue.at(0).fileInfo.startTime.isValid());
    }
}

void TestTelegramFiles::directStartTime()
{
    // "yy" of the name is this century: 260101_120000 is 1 January 2026, 12:00:00.
    QVERIFY(writeAgedFile(dir + QStringLiteral("/20251231u001.260101_120000"), "t", 10));
    const OutputListing listing = listOutputDir(2);
    QCOMPARE(listing.queue.size(), 1);
    // The date in front of the dot is a day earlier, so this also shows that the start time is
    // taken from the suffix alone.
    QCOMPARE(listing.queue.at(0).fileInfo.startTime, QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0)));
}

void TestTelegramFiles::listingUnreadable()
{
    // SKK: a record with no tries left and a file that could not be read go to the failed list.
    QVERIFY(writeAgedFile(dir + QStringLiteral("/20261219u001"), "a", 10));
    QVERIFY(writeAgedFile(dir + QStringLiteral("/20261219u002"), "b", 10));
    CFileInfo record;
    record.abonent = QStringLiteral("123456");
    record.tries = 0;
    record.startTime = QDateTime(QDate(2026, 12, 19), QTime(10, 0));
    QVERIFY(record.Save(dir + QStringLiteral("/20261219u002")));
    // The first call sets the mark and returns true; the second finds it set and returns false.
    // The mark goes by the bare file name, without the directory.
    QVERIFY(markUnreadable(QStringLiteral("20261219u001")));
    QVERIFY(!markUnreadable(QStringLiteral("20261219u001")));
    // It reads again: back in the queue.
    OutputListing listing = listOutputDir(1);
    QCOMPARE(names(listing.queue), QStringList{QStringLiteral("20261219u001")});
    QCOMPARE(names(listing.failed), QStringList{QStringLiteral("20261219u002")});
    // Making the listing also clears the mark of a file that reads again, so listOutputDir()
    // changes state and must come before this check.
    QVERIFY(!isMarkedUnreadable(QStringLiteral("20261219u001")));
}

// This main creates no GUI application, so the test runs without a display. The moc file is
// included below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestTelegramFiles)
#include "tst_telegramfiles.moc"
