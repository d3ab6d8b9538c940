// The send queue and the failed list over real output directories, checked by
// QAbstractItemModelTester through resyncs and sorts.
#include "core/COptions.h"
#include "core/CTime.h"
#include "core/telegramFiles.h"
#include "mainwindow/CTableViewModel_Send.h"
#include "mainwindow/CTableViewModel_SendBad.h"
#include "mainwindow/sendQueue.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// Fills the two send models by hand and from files on disk, then compares the row order, cell data
// and signals with expected values. Each test works in its own temporary directory, which init
// makes the global Options.pathOut, so records and scans meet there. The other shared state is
// Options.processMode: it decides the columns and the sort, so a test sets it before it builds its
// models. Rows come from row(), reach the disk through writeQueued() and are read back with
// order(), while signal spies count how each change was announced.
Q_DECLARE_METATYPE(QList<CTableViewModelItem_Send>)

namespace {

const QDate kDay(2026, 12, 19);

// Start times share one date and the hour 10, so two rows differ in time only by minute, which
// must stay within 0 to 59 for a valid time. Everything not passed in, such as the check mark,
// keeps its default.
CTableViewModelItem_Send row(const QString &name, const QString &abonent, int tries, bool bad,
                             int minute, const QString &info = QString())
{
    CTableViewModelItem_Send r;
    r.fileName = name;
    r.fileInfo.abonent = abonent;
    r.fileInfo.tries = tries;
    r.fileInfo.bad = bad;
    r.fileInfo.startTime = QDateTime(kDay, QTime(10, minute));
    r.fileInfo.info = info;
    return r;
}

// File names of the rows in model order, as the views learn them (the rows themselves when
// the model has no columns).
QString order(const CTableViewModel_Send &m)
{
    // The names are joined by single spaces, so a test name must not contain one. An empty model
    // gives an empty string.
    QStringList names;
    for (int i = 0; i < m.rowCount(); ++i)
        names << (m.columnCount() > 0 ? m.index(i, 0).data(Qt::UserRole).toString()
                                      : m.rows().at(i).fileName);
    return names.join(QLatin1Char(' '));
}

// Every announcement a view would see.
struct Announcements
{
    // The spies count from construction on. Build this after the setup, or the setup's own inserts
    // are counted too.
    explicit Announcements(QAbstractItemModel *m)
        : inserted(m, &QAbstractItemModel::rowsInserted), removed(m, &QAbstractItemModel::rowsRemoved),
          moved(m, &QAbstractItemModel::rowsMoved), changed(m, &QAbstractItemModel::dataChanged),
          layout(m, &QAbstractItemModel::layoutChanged), reset(m, &QAbstractItemModel::modelReset)
    {
    }
    // A zero here means none of the six signals was emitted. It is the check for an operation that
    // must leave a view undisturbed.
    int total() const
    {
        return inserted.count() + removed.count() + moved.count() + changed.count() +
               layout.count() + reset.count();
    }
    QSignalSpy inserted, removed, moved, changed, layout, reset;
};

// The directory scan's resync of both lists.
void resync(CTableViewModel_Send &queue, CTableViewModel_SendBad &failed)
{
    // The mode is read at the time of the call, so a change of Options.processMode takes effect
    // with the next resync.
    rescanSendLists(queue, failed, Options.processMode);
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data supplies the rows
// for the slot of the same name, and init and cleanup run around every such row, not just once per
// function.
class TestSendModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dataAndHeaders_data();
    void dataAndHeaders();
    void loadFromFile();
    void resyncOverDirectory();
    void emptyListAnnouncesNothing();
    void deleteChecked_data();
    void deleteChecked();
    void duplicateNames();
    void sort_data();
    void sort();

private:
    // Owns the current output directory; replacing or destroying it deletes the directory with its
    // files.
    QScopedPointer<QTemporaryDir> tmp;
    void writeQueued(const QString &name, const CTableViewModelItem_Send &r);
};

void TestSendModels::initTestCase()
{
    // QSignalSpy stores signal arguments through the meta-type system, so both argument types of
    // layoutChanged are registered before the first spy is built.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

void TestSendModels::init()
{
    // Dropping the previous object removes the last test's directory, so no file carries over into
    // the next scan.
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    Options.pathOut = tmp->path();
    // Tests that set no mode, such as loadFromFile and deleteChecked, run in mode 0.
    Options.processMode = 0;
}

// A failed QCOMPARE returns from the test at once, so the mode is put back here, where it happens
// after a failure as well.
void TestSendModels::cleanup()
{
    Options.processMode = 0;
}

// Puts a text file in the output directory and saves the record for it. Only name decides the
// path: r.fileName is ignored, so the letters given to row() in resyncOverDirectory are mere
// labels. Calling it again with the same name overwrites both text and record.
void TestSendModels::writeQueued(const QString &name, const CTableViewModelItem_Send &r)
{
    const QString path = tmp->path() + QLatin1Char('/') + name;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write("ЗЦЗЦ ТЕКСТ НННН") > 0);
    f.close();
    QVERIFY(r.fileInfo.Save(path));
}

void TestSendModels::dataAndHeaders_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("headers");
    // Runs parallel to headers: display.at(c) is read for every header, so the two lists must have
    // equal length.
    QTest::addColumn<QVariantList>("display");
    const QString name = QStringLiteral("20261219u001");
    QTest::newRow("CKS") << 0 << QStringList{"Файл", "-"} << QVariantList{name, QVariant()};
    QTest::newRow("SKK") << 1
                         << QStringList{"Файл", "-", "Абонент", "Попыток", "Время начала",
                                        "Информация"}
                         << QVariantList{name, QVariant(), "2345", 3, "19.12.2026 10:05",
                                         "НЕТ ОТВЕТА"};
    QTest::newRow("direct") << 2 << QStringList{"Файл", "-"} << QVariantList{name, QVariant()};
    // Modes outside 0 to 2, on either side, give no columns at all, though the appended row still
    // counts.
    QTest::newRow("unknown mode") << 7 << QStringList{} << QVariantList{};
    QTest::newRow("negative mode") << -1 << QStringList{} << QVariantList{};
}

void TestSendModels::dataAndHeaders()
{
    QFETCH(int, mode);
    QFETCH(QStringList, headers);
    QFETCH(QVariantList, display);
    Options.processMode = mode;
    CTableViewModel_Send queue(nullptr);
    CTableViewModel_SendBad failed(nullptr);
    // The testers are attached while the models are still empty, so the appends below are checked
    // as well. In this reporting mode a broken model rule fails the running test.
    QAbstractItemModelTester t1(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&failed, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const CTableViewModelItem_Send r =
        row(QStringLiteral("20261219u001"), QStringLiteral("2345"), 3, false, 5,
            QStringLiteral("НЕТ ОТВЕТА"));
    queue.append(r);
    failed.append(r);

    // The cast gives both pointers one type, which the braced list needs, so both lists go through
    // the same checks.
    for (CTableViewModel_Send *m : {&queue, static_cast<CTableViewModel_Send *>(&failed)}) {
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->columnCount(), headers.size());
        const QModelIndex first = m->index(0, 0);
        // Without columns no cell exists, so index(0, 0) is invalid even with one row present.
        QCOMPARE(first.isValid(), !headers.isEmpty());
        if (first.isValid()) {
            QCOMPARE(m->rowCount(first), 0);
            QCOMPARE(m->columnCount(first), 0);
        }
        // Runs one step past each end. With six headers c goes from -1 to 6, and both outer values
        // must give an invalid header.
        for (int c = -1; c <= headers.size(); ++c) {
            const QVariant h = m->headerData(c, Qt::Horizontal, Qt::DisplayRole);
            if (c < 0 || c >= headers.size()) {
                QVERIFY(!h.isValid());
                continue;
            }
            // The failed list differs from the queue only in the title of its first column.
            QCOMPARE(h.toString(), m == &failed && c == 0 ? QStringLiteral("Неудачные") : headers.at(c));
            QVERIFY(!m->headerData(c, Qt::Vertical, Qt::DisplayRole).isValid());
            QVERIFY(!m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).isValid());
            const QModelIndex i = m->index(0, c);
            QCOMPARE(i.data(Qt::DisplayRole), display.at(c));
            // The file name is available from every column, so a view can find the file from
            // whichever cell it holds.
            QCOMPARE(i.data(Qt::UserRole).toString(), r.fileName);
            for (const int role : {int(Qt::EditRole), int(Qt::DecorationRole), int(Qt::ToolTipRole),
                                   int(Qt::FontRole), int(Qt::TextAlignmentRole),
                                   int(Qt::BackgroundRole), int(Qt::ForegroundRole),
                                   int(Qt::CheckStateRole), int(Qt::UserRole + 1)})
                QVERIFY2(!i.data(role).isValid(), qPrintable(QString::number(role)));
        }
        // QVariant comparison may convert between text and numbers, so a "3" could pass the check
        // above. The stored type is therefore checked separately.
        if (mode == 1)
            QCOMPARE(m->index(0, 3).data().userType(), int(QMetaType::Int));
    }
}

void TestSendModels::loadFromFile()
{
    CTableViewModelItem_Send written =
        row(QStringLiteral("20261219u001"), QStringLiteral("2345"), 2, true, 30, QStringLiteral("ЗАНЯТО"));
    // Both flags are set against their defaults, which the second half of this test shows, so a
    // load that skipped them would be noticed.
    written.fileInfo.centre = false;
    written.fileInfo.qMark = true;
    writeQueued(written.fileName, written);

    CTableViewModelItem_Send r;
    // Only the name is set. The directory has to come from Options.pathOut.
    r.fileName = written.fileName;
    QVERIFY(r.loadFromFile());
    QCOMPARE(r.fileInfo, written.fileInfo);

    // No record beside the file: the record's defaults.
    CTableViewModelItem_Send bare;
    bare.fileName = QStringLiteral("20261219u002");
    QFile f(tmp->path() + QStringLiteral("/20261219u002"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Filled with other values first, so the checks below prove that a failed load resets the
    // record: tries goes from 2 back to 1, and centre from false to true.
    bare.fileInfo = written.fileInfo;
    QVERIFY(!bare.loadFromFile());
    QVERIFY(bare.fileInfo.abonent.isEmpty());
    QVERIFY(bare.fileInfo.info.isEmpty());
    QCOMPARE(bare.fileInfo.tries, 1);
    QVERIFY(bare.fileInfo.centre);
    QVERIFY(!bare.fileInfo.bad);
    QVERIFY(!bare.fileInfo.qMark);
    QVERIFY(!bare.checked);
}

void TestSendModels::resyncOverDirectory()
{
    Options.processMode = 1;
    CTableViewModel_Send queue(nullptr);
    CTableViewModel_SendBad failed(nullptr);
    QAbstractItemModelTester t1(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&failed, QAbstractItemModelTester::FailureReportingMode::QtTest);

    writeQueued(QStringLiteral("20261219u001"), row("A", "111", 2, false, 10));
    writeQueued(QStringLiteral("20261219u002"), row("B", "222", 2, false, 20));
    writeQueued(QStringLiteral("20261219u003"), row("C", "333", 2, false, 30));
    // Two ways into the failed list: this file has no tries left, while the next one still has a
    // try but carries a .b1 suffix.
    writeQueued(QStringLiteral("20261219u004"), row("F", "444", 0, false, 40));
    writeQueued(QStringLiteral("20261219u006.b1"), row("G", "555", 1, false, 50));
    resync(queue, failed);
    QCOMPARE(order(queue), QStringLiteral("20261219u001 20261219u002 20261219u003"));
    QCOMPARE(order(failed), QStringLiteral("20261219u004 20261219u006.b1"));
    QVERIFY(failed.index(1, 0).isValid());
    QCOMPARE(failed.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Неудачные"));
    // The index is the zero-based place in the directory listing as three digits, so the second
    // file has 001.
    QCOMPARE(queue.rows().at(1).index, QStringLiteral("001"));

    // The two persistent indexes sit in different rows and columns, to show that both keep
    // pointing at their own cell while rows come, go and move.
    const QPersistentModelIndex a = queue.index(0, 5);
    const QPersistentModelIndex c = queue.index(2, 0);
    Announcements seen(&queue);

    // B is sent (gone), D is new and may start earlier than all, A's record changed.
    QVERIFY(QFile::remove(tmp->path() + QStringLiteral("/20261219u002")));
    QVERIFY(CFileInfo::Remove(tmp->path() + QStringLiteral("/20261219u002")));
    writeQueued(QStringLiteral("20261219u005"), row("D", "666", 1, false, 0));
    writeQueued(QStringLiteral("20261219u001"), row("A", "111", 1, false, 10, "ЗАНЯТО"));
    resync(queue, failed);
    QCOMPARE(order(queue), QStringLiteral("20261219u005 20261219u001 20261219u003"));
    QCOMPARE(seen.inserted.count(), 1);
    QCOMPARE(seen.removed.count(), 1);
    // The one move is the new row: it is not inserted at the front, and the sort then takes it
    // there, ahead of u001 and u003.
    QCOMPARE(seen.moved.count(), 1);
    QCOMPARE(seen.changed.count(), 2); // A (its record) and C (its place in the listing)
    QCOMPARE(seen.layout.count() + seen.reset.count(), 0);
    // Row 0 became row 1 because u005 now stands before it; the index also shows the new record's
    // text.
    QCOMPARE(a.row(), 1);
    QCOMPARE(a.data().toString(), QStringLiteral("ЗАНЯТО"));
    QCOMPARE(queue.index(1, 3).data().toInt(), 1);
    QCOMPARE(c.row(), 2);
    QCOMPARE(c.data().toString(), QStringLiteral("20261219u003"));
    QCOMPARE(order(failed), QStringLiteral("20261219u004 20261219u006.b1"));

    // Nothing changed on disk: nothing is announced.
    Announcements again(&queue);
    Announcements againFailed(&failed);
    resync(queue, failed);
    QCOMPARE(again.total() + againFailed.total(), 0);

    // Everything sent: both lists empty.
    for (const QString &name : QDir(tmp->path()).entryList(QDir::Files))
        QVERIFY(QFile::remove(tmp->path() + QLatin1Char('/') + name));
    resync(queue, failed);
    QCOMPARE(queue.rowCount(), 0);
    QCOMPARE(failed.rowCount(), 0);
    // Removing a row invalidates the persistent indexes held on it.
    QVERIFY(!a.isValid());
}

void TestSendModels::emptyListAnnouncesNothing()
{
    for (const int mode : {0, 1, 2}) {
        Options.processMode = mode;
        CTableViewModel_Send queue(nullptr);
        CTableViewModel_SendBad failed(nullptr);
        QAbstractItemModelTester t(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Announcements seen(&queue);
        Announcements seenFailed(&failed);
        queue.setChecked();
        // False means that no row has this name.
        QVERIFY(!queue.unCheckItem(row("A", "", 1, false, 0)));
        // An update for an unknown name adds nothing, as the row count of zero below confirms.
        queue.update(row("A", "", 1, false, 0));
        queue.deleteChecked();
        queue.sortValues();
        resync(queue, failed);
        QCOMPARE(seen.total(), 0);
        QCOMPARE(seenFailed.total(), 0);
        QCOMPARE(queue.rowCount(), 0);
    }
}

void TestSendModels::deleteChecked_data()
{
    QTest::addColumn<QString>("kept"); // rows left unmarked
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("removals");
    // Adjacent marked rows go in one removal.
    QTest::newRow("marks at 0 and 1") << "Z" << "Z" << 1;
    // Keeping Y leaves X and Z marked. They are not neighbours, so they go in two removals.
    QTest::newRow("marks at 0 and 2") << "Y" << "Y" << 2;
    QTest::newRow("mark at the end") << "XY" << "X Y" << 1;
    QTest::newRow("all marked") << "" << "" << 1;
    QTest::newRow("none marked") << "XYZ" << "X Y Z" << 0;
}

void TestSendModels::deleteChecked()
{
    QFETCH(QString, kept);
    QFETCH(QString, left);
    QFETCH(int, removals);
    CTableViewModel_Send queue(nullptr);
    QAbstractItemModelTester t(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const char *name : {"X", "Y", "Z"})
        queue.append(row(QString::fromLatin1(name), "", 1, false, 0));
    // Everything is marked first and the kept names are then unmarked one by one, which leaves the
    // marks on exactly the rows to delete.
    queue.setChecked();
    for (const QChar k : kept)
        QVERIFY(queue.unCheckItem(row(QString(k), "", 1, false, 0)));
    // Held on Z, so it must survive exactly when Z is among the kept rows.
    const QPersistentModelIndex last = queue.index(2, 0);
    QSignalSpy removed(&queue, &QAbstractItemModel::rowsRemoved);
    queue.deleteChecked();
    QCOMPARE(order(queue), left);
    QCOMPARE(removed.count(), removals);
    QCOMPARE(last.isValid(), kept.contains(QLatin1Char('Z')));
}

void TestSendModels::duplicateNames()
{
    Options.processMode = 1;
    CTableViewModel_Send queue(nullptr);
    QAbstractItemModelTester t(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    queue.append(row("A", "1", 1, false, 0, "first"));
    queue.append(row("B", "2", 1, false, 0));
    queue.append(row("A", "3", 1, false, 0, "second"));
    queue.setChecked();
    // Unmarking stops at the first row of that name: row 0 loses its mark, and row 2 keeps it.
    QVERIFY(queue.unCheckItem(row("A", "", 1, false, 0)));
    QVERIFY(!queue.unCheckItem(row("a", "", 1, false, 0))); // names compare case-sensitively
    QCOMPARE(queue.rows().at(0).checked, false);
    QCOMPARE(queue.rows().at(2).checked, true);

    QSignalSpy changed(&queue, &QAbstractItemModel::dataChanged);
    CTableViewModelItem_Send fresh = row("A", "9", 4, false, 0, "new");
    // The mark is copied along with the record, so row 0, unmarked above, ends up marked again.
    fresh.checked = true;
    queue.update(fresh);
    // Unlike unmarking, an update reaches every row of that name. Rows 0 and 2 are announced
    // separately, each over the full width from column 0 to 5.
    QCOMPARE(changed.count(), 2);
    for (const auto &args : changed) {
        const QModelIndex from = args.at(0).value<QModelIndex>();
        const QModelIndex to = args.at(1).value<QModelIndex>();
        QCOMPARE(from.row(), to.row());
        QCOMPARE(from.column(), 0);
        QCOMPARE(to.column(), 5);
    }
    for (const int r : {0, 2}) {
        QCOMPARE(queue.index(r, 5).data().toString(), QStringLiteral("new"));
        QCOMPARE(queue.index(r, 2).data().toString(), QStringLiteral("9"));
        QVERIFY(queue.rows().at(r).checked);
    }
    QCOMPARE(queue.index(1, 2).data().toString(), QStringLiteral("2"));
}

void TestSendModels::sort_data()
{
    QTest::addColumn<int>("mode");
    // A list column can be fetched only because the type is declared to the meta-type system at
    // the top.
    QTest::addColumn<QList<CTableViewModelItem_Send>>("rows");
    QTest::addColumn<QString>("sorted");
    using Rows = QList<CTableViewModelItem_Send>;
    // A and B hold the same values in this case and the next, yet B precedes A here and follows it
    // there. The result depends on the whole input arrangement, so no fixed sort key can satisfy
    // both cases.
    QTest::newRow("CKS A B C") << 0
        << Rows{row("A", "", 1, true, 0), row("B", "5", 1, false, 0), row("C", "", 1, true, 0)}
        << "C B A";
    QTest::newRow("CKS B A D") << 0
        << Rows{row("B", "5", 1, false, 0), row("A", "", 1, true, 0), row("D", "", 1, false, 0)}
        << "D A B";
    // The same holds for Q and R in mode 1: Q comes first in this case, R in the next.
    QTest::newRow("SKK P Q R") << 1
        << Rows{row("P", "5", 0, false, 1), row("Q", "5", 2, false, 10), row("R", "5", 2, false, 5)}
        << "Q R P";
    QTest::newRow("SKK S Q R") << 1
        << Rows{row("S", "", 1, false, 0), row("Q", "5", 2, false, 10), row("R", "5", 2, false, 5)}
        << "R Q S";
    // E starts at 10:01 and goes first. The other three all start at 10:05 and keep the order in
    // which they were appended.
    QTest::newRow("direct ties") << 2
        << Rows{row("A", "", 0, false, 5), row("B", "", 0, false, 5), row("C", "", 0, false, 5),
                row("E", "", 0, false, 1)}
        << "E A B C";
    // An unknown mode leaves the rows as they were appended, although A starts earlier than B.
    QTest::newRow("unknown mode") << 5
        << Rows{row("B", "", 0, false, 5), row("A", "", 0, false, 1)} << "B A";
}

void TestSendModels::sort()
{
    QFETCH(int, mode);
    QFETCH(QList<CTableViewModelItem_Send>, rows);
    QFETCH(QString, sorted);
    Options.processMode = mode;
    CTableViewModel_Send queue(nullptr);
    QAbstractItemModelTester t(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const auto &r : rows)
        queue.append(r);
    QList<QPersistentModelIndex> held;
    // In the unknown mode these indexes are invalid for lack of columns, which is why the check on
    // them below is limited to modes 0 to 2.
    for (int i = 0; i < queue.rowCount(); ++i)
        held << QPersistentModelIndex(queue.index(i, 0));
    QSignalSpy layout(&queue, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&queue, &QAbstractItemModel::modelReset);
    queue.sortValues();
    QCOMPARE(order(queue), sorted);
    // Sorting has to announce itself through row moves alone; a reset would invalidate the held
    // indexes.
    QCOMPARE(layout.count() + reset.count(), 0);
    // Every held index follows its row.
    if (mode >= 0 && mode <= 2)
        for (int i = 0; i < held.size(); ++i)
            QCOMPARE(held.at(i).data(Qt::UserRole).toString(), rows.at(i).fileName);
    if (mode == 2) {
        // A stable sort: sorting again moves nothing.
        QSignalSpy moved(&queue, &QAbstractItemModel::rowsMoved);
        queue.sortValues();
        QCOMPARE(moved.count(), 0);
    }
}

// The test class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestSendModels)
#include "tst_sendmodels.moc"
