// The input/output list model over real dated directories and the search result model, both
// under QAbstractItemModelTester: resyncs, sorts, the telegrams-only filter, the time shift,
// colours and the renames of the new and printed marks (the mark read back with getfattr).
#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "mainwindow/CTableViewModel_IO.h"
#include "mainwindow/CTableViewModel_SearchResult.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Joins the names in model order with single spaces, read through the user role of column 1. Tests
// compare whole orders as one string, so names made for these tests must hold no space. An empty
// model gives an empty string.
QString names(const CTableViewModel_IO &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.index(i, 1).data(Qt::UserRole).toString();
    return out.join(QLatin1Char(' '));
}

// Plain files only, sorted by name: without QDir::Hidden the filter leaves out dot files, and
// subdirectories never appear. Expected lists are sorted before they are compared with it.
QStringList dirNames(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// The mark as another program sees it: getfattr's exit code (0 when the attribute is there).
int getfattr(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("getfattr"), {QStringLiteral("-n"), QStringLiteral("user.lorvi.new"), path});
    // False covers both a program that did not start and one still running after ten seconds. The
    // -1 is therefore non-zero like "attribute absent", which is why attributeClearedOnSelect
    // first looks for the program and expects 0 before the mark is cleared.
    if (!p.waitForFinished(10000))
        return -1;
    return p.exitCode();
}

// An uncoloured row has no value for the role, and the conversion then gives an invalid QColor;
// tests use isValid() on the result to mean "no colour".
QColor background(const CTableViewModel_IO &m, int row)
{
    return m.index(row, 1).data(Qt::BackgroundRole).value<QColor>();
}

// These must equal the model's colours exactly. Pure yellow and green already have full
// brightness, so lighter(150) takes the excess out of the saturation and gives pale tints instead
// of the pure colours.
const QColor kYellow = QColor(Qt::yellow).lighter(150);
const QColor kGreen = QColor(Qt::green).lighter(150);

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each test
// and around each row of a _data table. The tests share the global Options, so a test may change a
// field only if init() sets it again.
class TestIOModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headersAndColumns();
    void resyncOverDirectory();
    void sortByMode_data();
    void sortByMode();
    void onlyTlgByMode_data();
    void onlyTlgByMode();
    void timeShift_data();
    void timeShift();
    void colours();
    void knownRowsNotReread();
    void renames_data();
    void renames();
    void attributeClearedOnSelect();
    void missingDirectory();
    void searchModel();

private:
    // Owns the temporary tree. Resetting it in init() deletes the previous directory with its
    // files, so no data row sees files left by another.
    QScopedPointer<QTemporaryDir> tmp;
    // The dated directory inside tmp, kept without a trailing slash; code that builds a file path
    // adds the separator itself.
    QString dir;
    void touch(const QString &name, const QByteArray &data = "ЗЦЗЦ ТЕКСТ НННН");
};

void TestIOModels::initTestCase()
{
    // The spy on layoutChanged in sortByMode stores the signal's arguments as QVariant, which
    // needs both argument types known to the meta-type system.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

void TestIOModels::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    dir = tmp->path() + QStringLiteral("/20261020");
    QVERIFY(QDir().mkpath(dir));
    // Every option the tests change is set here, so a test that fails halfway cannot leave its
    // mode, shift or marks to the next one.
    Options.processMode = ProcessModeCKS;
    Options.TZ = 0;
    Options.markPrintedFiles = true;
    Options.newFileMark = QStringLiteral("_");
    Options.printedFileMark = QStringLiteral("P");
}

void TestIOModels::cleanup()
{
    Options.processMode = ProcessModeCKS;
    Options.TZ = 0;
}

// Creates the file in dir or truncates one already there. A failed QVERIFY here marks the test as
// failed but returns only from this helper; the calling test goes on.
void TestIOModels::touch(const QString &name, const QByteArray &data)
{
    QFile f(dir + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

void TestIOModels::headersAndColumns()
{
    CTableViewModel_IO io(nullptr);
    QCOMPARE(io.columnCount(), 3);
    QCOMPARE(io.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время"));
    QCOMPARE(io.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Файл"));
    // An empty caption is still a valid variant, while a column that does not exist gives an
    // invalid one. Comparing the text alone could not tell column 2 from column 3.
    QVERIFY(io.headerData(2, Qt::Horizontal).isValid());
    QCOMPARE(io.headerData(2, Qt::Horizontal).toString(), QString());
    QVERIFY(!io.headerData(3, Qt::Horizontal).isValid());
    QVERIFY(!io.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!io.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Comparing the whole array also fixes its length: a column added without a width, or a width
    // without a column, fails here.
    QCOMPARE(QVector<int>(std::begin(CTableViewModelItem_IO::columnWidth),
                          std::end(CTableViewModelItem_IO::columnWidth)),
             QVector<int>({8, 17, 10}));
    QCOMPARE(io.selectedRow, -1);
    QVERIFY(!io.onlyTlg);

    CTableViewModel_SearchResult sr(nullptr);
    QCOMPARE(sr.columnCount(), 4);
    const QStringList captions = {QStringLiteral("Дата"), QStringLiteral("Время"), QString(),
                                  QStringLiteral("Файл")};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(sr.headerData(c, Qt::Horizontal).toString(), captions.at(c));
    QVERIFY(!sr.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!sr.headerData(0, Qt::Vertical).isValid());
    const int widths[4] = {10, 8, 6, 16};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(CTableViewModel_SearchResult::columnWidth(c), widths[c]);
    // Columns on either side of the range 0 to 3 give width 0 and must not read outside the
    // widths.
    QCOMPARE(CTableViewModel_SearchResult::columnWidth(4), 0);
    QCOMPARE(CTableViewModel_SearchResult::columnWidth(-1), 0);
}

void TestIOModels::resyncOverDirectory()
{
    CTableViewModel_IO m(nullptr);
    // The tester is attached before the first load, so it checks the begin and end signals and
    // indexes of every later change, and in this mode reports a breach as a test failure.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.dirPath = dir;
    touch(QStringLiteral("20261020u003"));
    touch(QStringLiteral("20261020u001"));
    // The subdirectory and the dot file are there to be left out: the list below holds just the
    // two ordinary files, sorted although 003 was created first.
    QVERIFY(QDir().mkdir(dir + QStringLiteral("/sub")));
    touch(QStringLiteral(".hidden"));
    m.reloadFromDir();
    QCOMPARE(names(m), QStringLiteral("20261020u001 20261020u003"));
    QCOMPARE(m.rows().at(1).index, QStringLiteral("001"));

    // A file added and one removed: selection follows the kept row.
    QItemSelectionModel sel(&m);
    // Selects 20261020u003. The selection model follows a row through inserts and removals but
    // loses it on a model reset, so this only holds if reloadFromDir() changes single rows.
    sel.select(m.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    touch(QStringLiteral("20261020u002"));
    QVERIFY(QFile::remove(dir + QStringLiteral("/20261020u001")));
    // These spies start after the first load and so count the second one alone: one insert for
    // u002, one removal for u001, no reset.
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.reloadFromDir();
    QCOMPARE(names(m), QStringLiteral("20261020u002 20261020u003"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(sel.selectedRows().size(), 1);
    QCOMPARE(sel.selectedRows().first().data(Qt::UserRole).toString(),
             QStringLiteral("20261020u003"));

    QSignalSpy removedAll(&m, &QAbstractItemModel::rowsRemoved);
    m.clear();
    QCOMPARE(m.rowCount(), 0);
    // Two rows leave in one announced range, so the count is 1 and not 2.
    QCOMPARE(removedAll.count(), 1);
    m.clear();
    QCOMPARE(removedAll.count(), 1); // nothing to announce on an empty list
}

void TestIOModels::sortByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("order");
    // Created in the order c, a, b: CKS by name, SKK and direct by creation time.
    QTest::newRow("CKS") << ProcessModeCKS << QStringLiteral("a b c");
    QTest::newRow("SKK") << ProcessModeSKK << QStringLiteral("c a b");
    QTest::newRow("direct") << ProcessModeDirect << QStringLiteral("c a b");
    QTest::newRow("unknown") << 3 << QStringLiteral("a b c"); // listing order stays
}

void TestIOModels::sortByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, order);
    Options.processMode = mode;
    // Modification times also rise in the order c, a, b, one second apart, starting a minute in
    // the past. Both the creation and the modification time therefore lead to "c a b", which
    // differs from the order by name.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-60);
    int k = 0;
    for (const char *n : {"c", "a", "b"}) {
        touch(QString::fromLatin1(n));
        QFile f(dir + QLatin1Char('/') + QString::fromLatin1(n));
        // ReadWrite keeps the content, and setFileTime() works only on an open file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(base.addSecs(k++), QFileDevice::FileModificationTime));
        QTest::qWait(15); // distinct creation times where the file system keeps them
    }
    CTableViewModel_IO m(nullptr);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.dirPath = dir;
    m.reloadFromDir();
    QCOMPARE(names(m), order);

    // Rows appended out of order with equal times keep their order among equals.
    m.clear();
    auto row = [](const char *name, int hour) {
        CTableViewModelItem_IO r;
        r.fileName = QString::fromLatin1(name);
        r.time = QTime(hour, 0);
        return r;
    };
    // The times are 9, 10, 8 and 9 hours. By time this gives x (8), z1 and z2 (both 9, in the
    // order appended), y (10); by name it gives x, y, z1, z2.
    m.append(row("z1", 9));
    m.append(row("y", 10));
    m.append(row("x", 8));
    m.append(row("z2", 9));
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    QSignalSpy layout(&m, &QAbstractItemModel::layoutChanged);
    m.sort_values();
    if (mode == ProcessModeSKK || mode == ProcessModeDirect)
        QCOMPARE(names(m), QStringLiteral("x z1 z2 y"));
    else if (mode == ProcessModeCKS)
        QCOMPARE(names(m), QStringLiteral("x y z1 z2"));
    else
        QCOMPARE(names(m), QStringLiteral("z1 y x z2"));
    // Sorting has to be announced as row moves, not as a layout change. With mode 3 nothing is
    // sorted, so no move may be announced either; in the other modes this input needs at least
    // one.
    QCOMPARE(layout.count(), 0);
    QCOMPARE(moved.isEmpty(), mode == 3);
}

void TestIOModels::onlyTlgByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("onlyTlg");
    QTest::addColumn<QString>("listed");
    // The flag depends on the mode: s0001 stays listed in CKS mode even with it set, but is
    // dropped in SKK and direct mode. u001 is listed in each case.
    QTest::newRow("CKS, only telegrams") << ProcessModeCKS << true << QStringLiteral("s0001 u001");
    QTest::newRow("SKK, only telegrams") << ProcessModeSKK << true << QStringLiteral("u001");
    QTest::newRow("SKK, all") << ProcessModeSKK << false << QStringLiteral("s0001 u001");
    QTest::newRow("direct, only telegrams") << ProcessModeDirect << true << QStringLiteral("u001");
}

void TestIOModels::onlyTlgByMode()
{
    QFETCH(int, mode);
    QFETCH(bool, onlyTlg);
    QFETCH(QString, listed);
    Options.processMode = mode;
    touch(QStringLiteral("s0001"));
    touch(QStringLiteral("u001"));
    CTableViewModel_IO m(nullptr);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.dirPath = dir;
    // The filter acts while the directory is read, so the flag is set before reloadFromDir();
    // changing it later needs another reload, as at the end of this test.
    m.onlyTlg = onlyTlg;
    m.reloadFromDir();
    // Same times in the SKK sort would be by creation; compare as a set.
    QStringList got = names(m).split(QLatin1Char(' '));
    got.sort();
    QCOMPARE(got.join(QLatin1Char(' ')), listed);
    // Clearing the flag lists the skipped file again.
    m.onlyTlg = false;
    m.reloadFromDir();
    QCOMPARE(m.rowCount(), 2);
}

void TestIOModels::timeShift_data()
{
    QTest::addColumn<int>("tz");
    QTest::addColumn<QTime>("fileTime");
    QTest::addColumn<QString>("shown");
    // The shown time is the file's time minus TZ hours, wrapped at midnight: 03:00 - 7 h gives
    // 20:00, and 23:30:05 with TZ -2 gives 01:30:05. A null time gives empty text, not a shifted
    // midnight.
    QTest::newRow("TZ 7") << 7 << QTime(3, 0) << QStringLiteral("20:00:00");
    QTest::newRow("TZ 0") << 0 << QTime(3, 0) << QStringLiteral("03:00:00");
    QTest::newRow("TZ -2") << -2 << QTime(23, 30, 5) << QStringLiteral("01:30:05");
    QTest::newRow("no time") << 7 << QTime() << QString();
}

void TestIOModels::timeShift()
{
    QFETCH(int, tz);
    QFETCH(QTime, fileTime);
    QFETCH(QString, shown);
    Options.TZ = tz;
    CTableViewModel_IO m(nullptr);
    CTableViewModelItem_IO r;
    r.fileName = QStringLiteral("20261020u001");
    r.time = fileTime;
    // An appended row needs no file on disk; dirPath is not even set here.
    m.append(r);
    QCOMPARE(m.index(0, 0).data().toString(), shown);
    QCOMPARE(m.index(0, 1).data().toString(), r.fileName);
    QVERIFY(!m.index(0, 2).data().isValid());
    // The user role gives the file name from the time column too, so a caller need not know which
    // column was clicked.
    QCOMPARE(m.index(0, 0).data(Qt::UserRole).toString(), r.fileName);
    QVERIFY(!m.index(0, 1).data(Qt::ToolTipRole).isValid());
}

void TestIOModels::colours()
{
    touch(QStringLiteral("a_"));        // new by name
    touch(QStringLiteral("bP"));        // printed
    touch(QStringLiteral("cP"));        // printed and new by mark: new wins
    touch(QStringLiteral("d"));         // neither
    // The mark is set before the reload because it is read when the row is first built;
    // knownRowsNotReread shows that a later one goes unnoticed.
    CFileAttr::setNew(dir + QStringLiteral("/cP"));
    CTableViewModel_IO m(nullptr);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.dirPath = dir;
    m.reloadFromDir();
    QCOMPARE(names(m), QStringLiteral("a_ bP cP d"));
    QCOMPARE(background(m, 0), kYellow);
    QCOMPARE(background(m, 1), kGreen);
    QCOMPARE(background(m, 2), kYellow);
    // Only the file name column is coloured: the plain row has no background at all, and neither
    // do the time and the third column of a new row.
    QVERIFY(!m.index(3, 1).data(Qt::BackgroundRole).isValid());
    QVERIFY(!m.index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!m.index(0, 2).data(Qt::BackgroundRole).isValid());
}

void TestIOModels::knownRowsNotReread()
{
    touch(QStringLiteral("u001"));
    CTableViewModel_IO m(nullptr);
    m.dirPath = dir;
    m.reloadFromDir();
    QVERIFY(!background(m, 0).isValid());
    // Marked new from outside: the same directory reloaded keeps the row as it was ...
    CFileAttr::setNew(dir + QStringLiteral("/u001"));
    m.reloadFromDir();
    QVERIFY(!background(m, 0).isValid());
    // ... another day and back reads it again.
    m.dirPath = tmp->path();
    // clear() drops the known rows, and with them what was remembered about their marks. tmp
    // itself holds only the dated directory, so the list stays empty until the way back.
    m.clear();
    m.reloadFromDir();
    m.dirPath = dir;
    m.clear();
    m.reloadFromDir();
    QCOMPARE(background(m, 0), kYellow);
}

void TestIOModels::renames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("newByMark");
    QTest::addColumn<QString>("other");    // a file already beside it ("" none)
    QTest::addColumn<bool>("print");       // setPrinted, else clearIsNew
    QTest::addColumn<bool>("markPrinted");
    QTest::addColumn<QString>("rowName");  // the row's name afterwards (= the file's)
    QTest::addColumn<bool>("newAfter");

    QTest::newRow("open X_") << "u001_" << false << "" << false << true << "u001" << false;
    // Opening would strip the mark and give u001, but that name belongs to another file. The
    // rename is not done, and the row keeps both its name and its new state.
    QTest::newRow("open X_, X taken") << "u001_" << false << "u001" << false << true << "u001_" << true;
    QTest::newRow("open new by mark") << "u001" << true << "" << false << true << "u001" << false;
    QTest::newRow("open seen") << "u001" << false << "" << false << true << "u001" << false;
    // Printing replaces the new mark: u001_ becomes u001P, not u001_P, and is no longer new.
    QTest::newRow("print X_") << "u001_" << false << "" << true << true << "u001P" << false;
    QTest::newRow("print X") << "u001" << false << "" << true << true << "u001P" << false;
    QTest::newRow("print XP") << "u001P" << false << "" << true << true << "u001P" << false;
    // With marking off, printing touches neither the name nor the new state.
    QTest::newRow("print, marking off") << "u001_" << false << "" << true << false << "u001_" << true;
    QTest::newRow("print X, XP taken") << "u001" << false << "u001P" << true << true << "u001" << false;
    // The mark here is an attribute of the file, not part of its name, so it survives the rename:
    // u001P is printed and still new. Only clearIsNew() takes it away.
    QTest::newRow("print new by mark") << "u001" << true << "" << true << true << "u001P" << true;
}

void TestIOModels::renames()
{
    QFETCH(QString, name);
    QFETCH(bool, newByMark);
    QFETCH(QString, other);
    QFETCH(bool, print);
    QFETCH(bool, markPrinted);
    QFETCH(QString, rowName);
    QFETCH(bool, newAfter);
    Options.markPrintedFiles = markPrinted;
    touch(name, "OWN");
    if (!other.isEmpty())
        touch(other, "OTHER");
    if (newByMark)
        CFileAttr::setNew(dir + QLatin1Char('/') + name);
    CTableViewModel_IO m(nullptr);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.dirPath = dir;
    m.reloadFromDir();
    // The row is looked up by name since the other file can sort before it: with u001 beside
    // u001_, the row under test is 1.
    const int row = names(m).split(QLatin1Char(' ')).indexOf(name);
    QVERIFY(row >= 0);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    if (print)
        m.setPrinted(row);
    else
        m.clearIsNew(row);
    QCOMPARE(m.rows().at(row).fileName, rowName);
    QCOMPARE(m.rows().at(row).isNew(), newAfter);
    // The row names its own file, whose content is still its own.
    QFile f(dir + QLatin1Char('/') + rowName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("OWN"));
    QStringList expected = {rowName};
    if (!other.isEmpty())
        expected << other;
    expected.sort();
    // The directory holds exactly these names, so the old name is gone after a rename and no copy
    // was left behind.
    QCOMPARE(dirNames(dir), expected);
    if (!other.isEmpty()) {
        QFile o(dir + QLatin1Char('/') + other);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QCOMPARE(o.readAll(), QByteArray("OTHER"));
    }
    // A row reloaded from the same directory keeps its new name (no duplicate row).
    m.reloadFromDir();
    // A rename has to update the stored row as well as the disk; otherwise the reload would take
    // the new name for another file.
    QCOMPARE(m.rowCount(), expected.size());
    // Out-of-range rows are ignored.
    m.setPrinted(-1);
    m.clearIsNew(-1);
    m.setPrinted(99);
    m.clearIsNew(99);
}

void TestIOModels::attributeClearedOnSelect()
{
    if (QStandardPaths::findExecutable(QStringLiteral("getfattr")).isEmpty())
        QSKIP("getfattr (package attr) is not installed");
    touch(QStringLiteral("20261020u001"));
    const QString path = dir + QStringLiteral("/20261020u001");
    CFileAttr::setNew(path);
    QCOMPARE(getfattr(path), 0);
    CTableViewModel_IO m(nullptr);
    m.dirPath = dir;
    m.reloadFromDir();
    QCOMPARE(background(m, 0), kYellow);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.clearIsNew(0);
    // Clearing must reach the disk and not just the row, or the file would show as new again once
    // the row is rebuilt.
    QVERIFY(getfattr(path) != 0);
    QVERIFY(!background(m, 0).isValid());
    // One dataChanged for the real change. The second call finds the row already seen and must
    // stay silent.
    QCOMPARE(changed.count(), 1);
    // A second open changes nothing.
    m.clearIsNew(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(dirNames(dir), QStringList{QStringLiteral("20261020u001")});
}

void TestIOModels::missingDirectory()
{
    touch(QStringLiteral("u001"));
    CTableViewModel_IO m(nullptr);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.dirPath = dir;
    m.reloadFromDir();
    QCOMPARE(m.rowCount(), 1);
    // A directory that cannot be listed counts as empty, so the row from the earlier load is
    // removed and not kept.
    m.dirPath = dir + QStringLiteral("/none");
    m.reloadFromDir();
    QCOMPARE(m.rowCount(), 0);
    // No directory at all lists nothing, not the working directory.
    m.dirPath.clear();
    m.reloadFromDir();
    QCOMPARE(m.rowCount(), 0);
}

void TestIOModels::searchModel()
{
    CTableViewModel_SearchResult m(nullptr);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The day also serves as the minute: day 21 gives 2026-10-21, 12:21:07 and in/20261021. It
    // needs two digits for dirPath to come out as a date.
    auto row = [](bool in, int day, const char *name) {
        CTableViewModelItem_SearchResult r;
        r.incoming = in;
        r.date = QDate(2026, 10, day);
        r.time = QTime(12, day, 7);
        r.fileName = QString::fromLatin1(name);
        r.dirPath = QStringLiteral("in/202610%1").arg(day);
        return r;
    };
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    m.append(row(false, 21, "z"));
    m.append(QList<CTableViewModelItem_SearchResult>{row(true, 20, "b"), row(true, 20, "a")});
    m.append(QList<CTableViewModelItem_SearchResult>{});
    // Three appends, two signals: one for the single row, one for the pair as a block, none for
    // the empty list, since an insert of no rows may not be announced.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(m.rowCount(), 3);
    QStringList order;
    for (int i = 0; i < 3; ++i)
        order << m.index(i, 3).data().toString();
    QCOMPARE(order, QStringList({"z", "b", "a"})); // never sorted
    QCOMPARE(m.index(0, 2).data().toString(), QStringLiteral("Исх"));
    QCOMPARE(m.index(1, 2).data().toString(), QStringLiteral("Вх"));
    // Raw values: the view formats them.
    QCOMPARE(m.index(0, 0).data().userType(), int(QMetaType::QDate));
    QCOMPARE(m.index(0, 0).data().toDate(), QDate(2026, 10, 21));
    QCOMPARE(m.index(0, 1).data().userType(), int(QMetaType::QTime));
    QCOMPARE(m.index(0, 1).data().toTime(), QTime(12, 21, 7));
    QCOMPARE(m.index(2, 0).data(Qt::UserRole).toString(), QStringLiteral("a"));
    QVERIFY(!m.index(2, 0).data(Qt::BackgroundRole).isValid());
    m.clear();
    QCOMPARE(m.rowCount(), 0);
}

// Supplies main() with the application object and runs the slots. The moc output is included after
// it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestIOModels)
#include "tst_iomodels.moc"
