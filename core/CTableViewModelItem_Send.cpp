#include "core/CTableViewModelItem_Send.h"

#include "core/CState.h"
#include "core/globals.h"

#include <QDir>

#include <algorithm>
#include <vector>

bool CTableViewModelItem_Send::loadFromFile()
{
    return fileInfo.Load(State.pathOut() + QDir::separator() + fileName);
}

namespace {

// Counts of rows still to be placed, by their position before the sort.
class RemainingCounts
{
public:
    explicit RemainingCounts(int n) : tree(n + 1, 0)
    {
        for (int i = 1; i <= n; ++i) {
            tree[i] += 1;
            const int up = i + (i & -i);
            if (up <= n)
                tree[up] += tree[i];
        }
    }
    // Rows still to be placed whose old position is below i.
    int before(int i) const
    {
        int sum = 0;
        for (; i > 0; i -= i & -i)
            sum += tree[i];
        return sum;
    }
    void remove(int i)
    {
        for (++i; i < static_cast<int>(tree.size()); i += i & -i)
            tree[i] -= 1;
    }

private:
    std::vector<int> tree;
};

} // namespace

void CTableViewModelItem_Send::sortRows(QList<CTableViewModelItem_Send> &rows, int processMode,
                                        const std::function<void(int, int)> &beforeMove,
                                        const std::function<void()> &afterMove)
{
    if (processMode < 0 || processMode > 2)
        return;
    const int n = rows.size();
    const auto move = [&](int from, int to) {
        if (beforeMove)
            beforeMove(from, to);
        rows.move(from, to);
        if (afterMove)
            afterMove();
    };

    if (processMode == 2) {
        // Picking the first of the earliest rows for each position in turn is the stable sort
        // by start time.
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::vector<QDateTime> times;
        times.reserve(n);
        for (const CTableViewModelItem_Send &r : qAsConst(rows))
            times.push_back(r.fileInfo.startTime);
        std::stable_sort(order.begin(), order.end(),
                         [&times](int a, int b) { return times[a] < times[b]; });
        moveIntoOrder(rows, order, beforeMove, afterMove);
        return;
    }

    for (int t = 0; t < n; ++t) {
        int best = t;
        for (int j = t + 1; j < n; ++j) {
            const CFileInfo &b = rows.at(best).fileInfo;
            const CFileInfo &c = rows.at(j).fileInfo;
            if (processMode == 0) {
                // A row without a subscriber and not failed is never replaced.
                if (b.abonent.isEmpty() && !b.bad)
                    break;
                if (!b.abonent.isEmpty()) {
                    if (c.abonent.isEmpty())
                        best = j;
                } else if (!c.bad) {
                    best = j;
                }
            } else {
                if (b.abonent.isEmpty()) {
                    if (!c.abonent.isEmpty())
                        best = j;
                } else if (c.abonent.isEmpty()) {
                    // best stays
                } else if (b.tries == 0 && c.tries != 0) {
                    best = j;
                    break;
                } else if (c.startTime < b.startTime) {
                    best = j;
                }
            }
        }
        if (best != t)
            move(best, t);
    }
}

void CTableViewModelItem_Send::moveIntoOrder(QList<CTableViewModelItem_Send> &rows,
                                             const std::vector<int> &order,
                                             const std::function<void(int, int)> &beforeMove,
                                             const std::function<void()> &afterMove)
{
    // The rows not yet placed keep their old order behind the placed ones, so a row's place
    // now follows from how many of them stood before it.
    const int n = static_cast<int>(order.size());
    RemainingCounts remaining(n);
    for (int t = 0; t < n; ++t) {
        const int from = t + remaining.before(order[t]);
        remaining.remove(order[t]);
        if (from == t)
            continue;
        if (beforeMove)
            beforeMove(from, t);
        rows.move(from, t);
        if (afterMove)
            afterMove();
    }
}

LORVI_GLOBAL(LORVI_ORDER_SEND_TABLEDATA) TABLE_DATA CTableViewModelItem_Send::tableData[3] = {
    {2, {17, 8}, {QStringLiteral("Файл"), QStringLiteral("-")}},
    {6,
     {17, 2, 9, 9, 16, 50},
     {QStringLiteral("Файл"), QStringLiteral("-"), QStringLiteral("Абонент"),
      QStringLiteral("Попыток"), QStringLiteral("Время начала"), QStringLiteral("Информация")}},
    {2, {27, 8}, {QStringLiteral("Файл"), QStringLiteral("-")}},
};
