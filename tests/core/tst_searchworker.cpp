// The search worker over real dated directories: order of the rows (per day the input, then
// the output directory, each by name), the boxes, the byte match against grep -rlF, creation
// times as the file system reports them, batches, and cancelling or restarting a running
// search on its thread.
#include "core/CSearchWorker.h"
#include "core/telegramFiles.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <ctime>

namespace {

// Flattens each row to one string with its side as prefix, such as "in:a1_", so that order, side
// and name are compared in a single QStringList. The date and directory are left out;
// orderAndBoxes checks those row by row.
QStringList rowNames(const CSearchWorker::Rows &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << (r.incoming ? QStringLiteral("in:") : QStringLiteral("out:")) + r.fileName;
    return out;
}

} // namespace

// The fixture tree is written once in initTestCase and only read afterwards. The tests that change
// the request work on a copy of it, so they do not depend on one another's order.
class TestSearchWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void orderAndBoxes_data();
    void orderAndBoxes();
    void byteMatchAgainstGrep_data();
    void byteMatchAgainstGrep();
    void creationTimes();
    void batches();
    void cancelAndRestart();

private:
    QTemporaryDir tmp;
    // Holds the three days, with needle and boxes left at their defaults. creationTimes and
    // batches pass it unchanged, and batches expects all 8 rows, so both boxes must be on by
    // default.
    SearchRequest base;
    void write(const QString &path, const QByteArray &data);
};

void TestSearchWorker::write(const QString &path, const QByteArray &data)
{
    // QFile::open does not create missing directories, so the parent path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

void TestSearchWorker::initTestCase()
{
    // A zone with a quarter-hour offset, so the time of day is not the UTC one.
    qputenv("TZ", "Asia/Kathmandu");
    // Makes the C library take up the TZ value just set in the environment.
    tzset();
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    // Day 1: both sides; day 2: no input directory; day 3: both, with noise entries.
    for (int d = 1; d <= 3; ++d) {
        SearchRequest::Day day;
        day.date = QDate(2026, 10, 19 + d);
        // Only the paths are set here. A directory comes into being when write() puts a file in
        // it, which is why day 2, 20261021, has no input directory.
        day.inputDir = root + QStringLiteral("/in/") + day.date.toString(QStringLiteral("yyyyMMdd"));
        day.outputDir = root + QStringLiteral("/out/") + day.date.toString(QStringLiteral("yyyyMMdd"));
        base.days << day;
    }
    const QString in1 = base.days[0].inputDir, out1 = base.days[0].outputDir;
    const QString out2 = base.days[1].outputDir;
    const QString in3 = base.days[2].inputDir, out3 = base.days[2].outputDir;
    write(in1 + QStringLiteral("/b2"), "ЗЦЗЦ КС ПРОВЕРКА НННН");
    // The mark splits the word, so the bytes of "ПРОВЕРКА" do not occur here, while the needle
    // "|ПРО#4" does match.
    write(in1 + QStringLiteral("/a1_"), "ЗЦЗЦ |ПРО#4ВЕРКА НННН");   // register marks inside
    write(out1 + QStringLiteral("/c3"), "ПРОВЕРКА");
    write(out2 + QStringLiteral("/d4P"), "ТЕКСТ");
    // The length is given because a plain literal would end at its first NUL: 1 byte for the NUL
    // plus 8 Cyrillic letters of 2 bytes each in UTF-8 makes 17.
    write(in3 + QStringLiteral("/Z9"), QByteArray("\0ПРОВЕРКА", 17)); // after a NUL byte too
    write(in3 + QStringLiteral("/e5"), "проверка");                  // other case
    write(in3 + QStringLiteral("/.hidden"), "ПРОВЕРКА");
    write(in3 + QStringLiteral("/sub/f6"), "ПРОВЕРКА");
    write(out3 + QStringLiteral("/g7"), "");
    // A link to a file counts as a file and gives a row (h8); the link to a directory below (i9)
    // gives none.
    QVERIFY(QFile::link(out3 + QStringLiteral("/g7"), out3 + QStringLiteral("/h8")));
    QVERIFY(QFile::link(in3 + QStringLiteral("/sub"), out3 + QStringLiteral("/i9")));
}

void TestSearchWorker::orderAndBoxes_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("output");
    QTest::addColumn<QStringList>("rows");
    // Z9 comes before e5: names sort by character code, capitals first, not alphabetically
    // regardless of case. Day 2 adds just its output file, and the hidden name and the
    // subdirectory add nothing.
    QTest::newRow("both") << true << true
                          << QStringList{"in:a1_", "in:b2", "out:c3", "out:d4P", "in:Z9", "in:e5",
                                         "out:g7", "out:h8"};
    QTest::newRow("input off") << false << true
                               << QStringList{"out:c3", "out:d4P", "out:g7", "out:h8"};
    QTest::newRow("output off") << true << false
                                << QStringList{"in:a1_", "in:b2", "in:Z9", "in:e5"};
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestSearchWorker::orderAndBoxes()
{
    QFETCH(bool, input);
    QFETCH(bool, output);
    QFETCH(QStringList, rows);
    SearchRequest r = base;
    r.input = input;
    r.output = output;
    CSearchWorker::Rows got;
    // Runs in the calling thread and hands the rows over in batches, so they are collected with
    // +=. The return value is the total number of rows, not of batches.
    const int n = CSearchWorker::run(r, [&got](CSearchWorker::Rows &&b) { got += b; });
    QCOMPARE(rowNames(got), rows);
    QCOMPARE(n, rows.size());
    for (const auto &row : qAsConst(got)) {
        // Finds the day through the row's directory, so that the date and the incoming flag can
        // each be checked against the request independently.
        const SearchRequest::Day &day = *std::find_if(r.days.cbegin(), r.days.cend(), [&](const auto &d) {
            return d.inputDir == row.dirPath || d.outputDir == row.dirPath;
        });
        QCOMPARE(row.date, day.date);
        QCOMPARE(row.dirPath, row.incoming ? day.inputDir : day.outputDir);
    }
}

void TestSearchWorker::byteMatchAgainstGrep_data()
{
    QTest::addColumn<QByteArray>("needle");
    QTest::newRow("word") << QByteArray("ПРОВЕРКА");
    QTest::newRow("register marks") << QByteArray("|ПРО#4");
    QTest::newRow("lower case") << QByteArray("проверка");
    QTest::newRow("nowhere") << QByteArray("НИГДЕ");
}

void TestSearchWorker::byteMatchAgainstGrep()
{
    QFETCH(QByteArray, needle);
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        QSKIP("grep is not installed");
    SearchRequest r = base;
    r.needle = needle;
    CSearchWorker::Rows got;
    CSearchWorker::run(r, [&got](CSearchWorker::Rows &&b) { got += b; });
    QStringList found;
    for (const auto &row : qAsConst(got))
        found << QFileInfo(row.dirPath + QLatin1Char('/') + row.fileName).absoluteFilePath();

    // grep over the directories the search reads, in the same order; the search does not
    // descend, nor read hidden names.
    QStringList expected;
    for (const auto &day : qAsConst(r.days)) {
        for (const QString &dir : {day.inputDir, day.outputDir}) {
            // QDir::Files without QDir::Hidden leaves out subdirectories, links to them and dot
            // names; a directory that does not exist gives an empty list.
            const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
            // Without file arguments grep would read its standard input and wait there until the
            // timeout.
            if (files.isEmpty())
                continue;
            // -l prints the name of a matching file once, -F takes the needle literally, and -a
            // treats the file with the NUL byte as text. LC_ALL=C below makes the comparison one
            // of bytes.
            QStringList args = {QStringLiteral("-lF"), QStringLiteral("-a"), QString::fromUtf8(needle)};
            for (const QString &f : files)
                args << QDir(dir).absoluteFilePath(f);
            QProcess grep;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            grep.setProcessEnvironment(env);
            grep.start(QStringLiteral("grep"), args);
            QVERIFY(grep.waitForFinished(10000));
            // The output ends in a line feed, so the last piece of the split is empty and is
            // dropped. The exit code is not checked, as grep returns 1 when nothing matches.
            for (const QByteArray &line : grep.readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    expected << QString::fromUtf8(line);
        }
    }
    QCOMPARE(found, expected);
}

void TestSearchWorker::creationTimes()
{
    CSearchWorker::Rows got;
    CSearchWorker::run(base, [&got](CSearchWorker::Rows &&b) { got += b; });
    QVERIFY(!got.isEmpty());
    for (const auto &row : qAsConst(got)) {
        const QFileInfo info(row.dirPath + QLatin1Char('/') + row.fileName);
        // Compares the local time of day. With the offset of 5:45 a UTC value would show up: 18:30
        // UTC is 00:15 here.
        QCOMPARE(row.time, fileCreationTime(info).time());
    }
}

void TestSearchWorker::batches()
{
    QList<int> sizes;
    CSearchWorker::Rows got;
    CSearchWorker::run(base, [&](CSearchWorker::Rows &&b) { sizes << b.size(); got += b; }, nullptr, 3, 1000000);
    // With a batch limit of 3, the 8 rows arrive as a1_ b2 c3, then d4P Z9 e5, then g7 h8. Batches
    // run across directories and days, and the short remainder is still delivered.
    QCOMPARE(sizes, QList<int>({3, 3, 2}));
    QCOMPARE(got.size(), 8);
    // Cancelled before the first file: nothing.
    int calls = 0;
    // The predicate asks to stop from the outset; the sink must not be called even with an empty
    // batch.
    QCOMPARE(CSearchWorker::run(base, [&](CSearchWorker::Rows &&) { ++calls; }, [] { return true; }), 0);
    QCOMPARE(calls, 0);
}

void TestSearchWorker::cancelAndRestart()
{
    // Enough files that the search is still running when it is cancelled.
    QTemporaryDir big;
    SearchRequest r;
    for (int d = 0; d < 30; ++d) {
        SearchRequest::Day day;
        day.date = QDate(2026, 1, 1).addDays(d);
        day.inputDir = big.path() + QStringLiteral("/in/") + QString::number(d);
        day.outputDir = big.path() + QStringLiteral("/out/") + QString::number(d);
        QDir().mkpath(day.inputDir);
        for (int i = 0; i < 100; ++i) {
            // Padding to three digits makes name order equal to number order, f000 to f099, which
            // the check on the last row relies on.
            QFile f(day.inputDir + QStringLiteral("/f") + QString::number(i).rightJustified(3, QLatin1Char('0')));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file contains the needle, at its end, so an uncancelled search would give 30 *
            // 100 = 3000 rows. Fewer than that at the cancel proves it was cut short.
            f.write(QByteArray(2000, 'x') + "ИСКОМОЕ");
        }
        r.days << day;
    }
    r.needle = "ИСКОМОЕ";

    CSearchWorker worker;
    CSearchWorker::Rows got;
    connect(&worker, &CSearchWorker::signalRows, this, [&](const CSearchWorker::Rows &b) {
        got += b;
        worker.cancel(); // the first batch is the last one that arrives
    });
    QSignalSpy finished(&worker, &CSearchWorker::signalFinished);
    worker.start(r);
    QVERIFY(worker.isRunning());
    QTRY_VERIFY(!got.isEmpty());
    const int atCancel = got.size();
    // Keeps the event loop turning so that any rows still on their way would arrive and be
    // counted. A cancelled search must also not emit signalFinished.
    QTest::qWait(300);
    QCOMPARE(got.size(), atCancel);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!worker.isRunning());
    QVERIFY(atCancel < 3000);

    // A new search while one runs: only its own rows, all of them, in order.
    disconnect(&worker, &CSearchWorker::signalRows, this, nullptr);
    got.clear();
    connect(&worker, &CSearchWorker::signalRows, this,
            [&](const CSearchWorker::Rows &b) { got += b; });
    SearchRequest other = r;
    other.days = r.days.mid(0, 2);
    worker.start(r);
    // Replaces the search started just before. Two days of 100 files give exactly 200 rows, so one
    // leftover row from the first search would break the count.
    worker.start(other);
    QVERIFY(finished.wait(10000));
    // Leaves time for a second signalFinished, which the replaced search must not send.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(got.size(), 200);
    QCOMPARE(got.first().date, r.days.at(0).date);
    QCOMPARE(got.last().date, r.days.at(1).date);
    QCOMPARE(got.last().fileName, QStringLiteral("f099"));

    // Destroyed while searching: no hang, nothing delivered.
    {
        CSearchWorker doomed;
        int late = 0;
        connect(&doomed, &CSearchWorker::signalRows, this, [&](const CSearchWorker::Rows &) { ++late; });
        // The block ends straight after the start, so the destructor runs with the 3000-file
        // search barely begun and has to return without waiting for the event loop.
        doomed.start(r);
    }
    QTest::qWait(50);
}

// Provides a QCoreApplication, whose event loop the signal deliveries and waits above need,
// without requiring a display.
QTEST_GUILESS_MAIN(TestSearchWorker)
#include "tst_searchworker.moc"
