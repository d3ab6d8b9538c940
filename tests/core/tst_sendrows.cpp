// The send queue's order by procedure: the rule that picks row 0.
#include "core/CTableViewModelItem_Send.h"

#include <QRandomGenerator>
#include <QtTest>

// Lets a whole queue be one column of the sort() table, since QTest stores column values by their
// meta type.
Q_DECLARE_METATYPE(QList<CTableViewModelItem_Send>)

namespace {

// name: letter, subscriber ("-" none), tries, "B" failed, start minute past 10:00
CTableViewModelItem_Send row(const QString &name, const QString &abonent, int tries, bool bad,
                             int minute)
{
    // The minute has to stay within 0 to 59, otherwise QTime and with it the start time would be
    // invalid.
    CTableViewModelItem_Send r;
    r.fileName = name;
    r.fileInfo.abonent = abonent;
    r.fileInfo.tries = tries;
    r.fileInfo.bad = bad;
    r.fileInfo.startTime = QDateTime(QDate(2026, 10, 20), QTime(10, minute));
    return r;
}

// The rule as a plain selection: for each position the rows below are looked at one by one.
QList<QPair<int, int>> selectionMoves(QList<CTableViewModelItem_Send> &rows, int mode)
{
    // Pairs of (from, to) in the order they are made, so that they compare directly with the moves
    // sortRows announces.
    QList<QPair<int, int>> moves;
    for (int t = 0; t < rows.size(); ++t) {
        int best = t;
        for (int j = t + 1; j < rows.size(); ++j) {
            const CFileInfo &b = rows.at(best).fileInfo;
            const CFileInfo &c = rows.at(j).fileInfo;
            if (mode == 0) {
                // The relation is not transitive: a failed row without a subscriber yields to a
                // row with one that has not failed, and that yields to any row without a
                // subscriber. In "CKS ACB" B wins over A and C over B, though A and C are equal.
                // The result thus depends on looking at the rows in this order, which a comparison
                // sort would not keep.
                if (!b.abonent.isEmpty()) {
                    if (c.abonent.isEmpty())
                        best = j;
                } else if (b.bad && !c.bad) {
                    best = j;
                }
            } else if (c.startTime < b.startTime) {
                best = j;
            }
        }
        if (best != t) {
            moves << qMakePair(best, t);
            // Moving shifts the rows between by one and keeps their order; a swap would break ties
            // differently.
            rows.move(best, t);
        }
    }
    return moves;
}

QString order(const QList<CTableViewModelItem_Send> &rows)
{
    QString s;
    for (const auto &r : rows)
        s += r.fileName;
    return s;
}

} // namespace

class TestSendRows : public QObject
{
    Q_OBJECT

private slots:
    void sort_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<CTableViewModelItem_Send>>("rows");
        QTest::addColumn<QString>("sorted");
        QTest::addColumn<int>("moves");
        // C goes from 2 to 0, giving CAB, then B passes the failed A from 2 to 1: CBA.
        QTest::newRow("CKS ACB") << 0
            << QList<CTableViewModelItem_Send>{row("A", "", 1, true, 0), row("B", "5", 1, false, 0), row("C", "", 1, true, 0)}
            << QStringLiteral("CBA") << 2;
        // A wins over B for lack of a subscriber, then D over the failed A: DBA, and after the
        // second move DAB.
        QTest::newRow("CKS BAD") << 0
            << QList<CTableViewModelItem_Send>{row("B", "5", 1, false, 0), row("A", "", 1, true, 0), row("D", "", 1, false, 0)}
            << QStringLiteral("DAB") << 2;
        // P has no tries left and ends last; Q stays before R although R started five minutes
        // earlier.
        QTest::newRow("SKK tries left first") << 1
            << QList<CTableViewModelItem_Send>{row("P", "5", 0, false, 1), row("Q", "5", 2, false, 10), row("R", "5", 2, false, 5)}
            << QStringLiteral("QRP") << 2;
        QTest::newRow("SKK subscriber first, then time") << 1
            << QList<CTableViewModelItem_Send>{row("S", "", 1, false, 0), row("Q", "5", 2, false, 10), row("R", "5", 2, false, 5)}
            << QStringLiteral("RQS") << 2;
        // Only C moves, from 2 to 0; A and B have the same time and keep their places.
        QTest::newRow("direct stable by time") << 2
            << QList<CTableViewModelItem_Send>{row("A", "", 0, false, 5), row("B", "", 0, false, 5), row("C", "", 0, false, 1)}
            << QStringLiteral("CAB") << 1;
        QTest::newRow("other mode keeps order") << 3
            << QList<CTableViewModelItem_Send>{row("B", "", 0, false, 5), row("A", "", 0, false, 1)}
            << QStringLiteral("BA") << 0;
        QTest::newRow("empty") << 0 << QList<CTableViewModelItem_Send>{} << QString() << 0;
    }
    void sort()
    {
        QFETCH(int, mode);
        QFETCH(QList<CTableViewModelItem_Send>, rows);
        QFETCH(QString, sorted);
        QFETCH(int, moves);
        int before = 0, after = 0;
        // Copied before the sort and changed by the announced moves alone.
        QList<CTableViewModelItem_Send> shadow = rows;
        CTableViewModelItem_Send::sortRows(rows, mode,
            [&](int from, int to) { ++before; QVERIFY(from > to); shadow.move(from, to); },
            [&] { ++after; });
        QCOMPARE(order(rows), sorted);
        QCOMPARE(before, moves);
        QCOMPARE(after, moves);
        // The announced moves reproduce the order.
        QCOMPARE(order(shadow), sorted);
    }

    // CKS and direct take their short cuts: the same moves as the plain selection, on random
    // queues with few distinct values (ties, no start time, subscribers, failed rows).
    void sameMovesAsSelection()
    {
        // A fixed seed gives the same queues on each run, so a failure can be repeated.
        QRandomGenerator rnd(17);
        for (int round = 0; round < 400; ++round) {
            const int mode = round % 2 == 0 ? 0 : 2;
            QList<CTableViewModelItem_Send> rows;
            // The upper bound is exclusive: 0 to 39 rows, the empty queue included.
            const int n = rnd.bounded(0, 40);
            for (int i = 0; i < n; ++i) {
                CTableViewModelItem_Send r = row(QString::number(i), rnd.bounded(4) == 0 ? QStringLiteral("5") : QString(),
                                                 1, rnd.bounded(3) == 0, rnd.bounded(6));
                if (rnd.bounded(8) == 0)
                    r.fileInfo.startTime = QDateTime();
                rows << r;
            }
            QList<CTableViewModelItem_Send> expected = rows;
            // This also sorts expected in place, which the last comparison of the round relies on.
            const QList<QPair<int, int>> wanted = selectionMoves(expected, mode);
            QList<QPair<int, int>> seen;
            CTableViewModelItem_Send::sortRows(rows, mode, [&](int from, int to) { seen << qMakePair(from, to); });
            QCOMPARE(seen, wanted);
            QCOMPARE(order(rows), order(expected));
        }
    }
};

QTEST_GUILESS_MAIN(TestSendRows)
#include "tst_sendrows.moc"
