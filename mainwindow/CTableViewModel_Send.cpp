/*
 * Keeps the rows of the send queue and announces changes to attached views. The scan marks the
 * rows with setChecked, clears the marks of files it still finds, appends new ones and has
 * deleteChecked drop the rest. A hash from file name to row positions speeds the lookups; code
 * that shifts rows or changes a name has to clear byNameValid, and the next lookup then builds the
 * hash anew.
 */
#include "mainwindow/CTableViewModel_Send.h"

#include "core/COptions.h"
#include "core/CTime.h"

#include <vector>

CTableViewModel_Send::CTableViewModel_Send(QObject *parent) : QAbstractListModel(parent) {}

CTableViewModel_Send::~CTableViewModel_Send() = default;

const TABLE_DATA *CTableViewModel_Send::table()
{
    // processMode indexes tableData directly, so the range is tested first. The null result gives
    // a model without columns or captions.
    const int mode = Options.processMode;
    if (mode < 0 || mode > 2)
        return nullptr;
    return &CTableViewModelItem_Send::tableData[mode];
}

int CTableViewModel_Send::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : list.size();
}

int CTableViewModel_Send::columnCount(const QModelIndex &parent) const
{
    const TABLE_DATA *t = table();
    return parent.isValid() || !t ? 0 : t->columns;
}

QVariant CTableViewModel_Send::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const CTableViewModelItem_Send &row = list.at(index.row());
    if (role == Qt::UserRole)
        return row.fileName;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return row.fileName;
    case 2: return row.fileInfo.abonent;
    case 3: return row.fileInfo.tries;
    case 4: return row.fileInfo.startTime.toString(CTime::formatDD_MM_YYYY_HH_MM);
    case 5: return row.fileInfo.info;
    default: return QVariant();
    }
}

QVariant CTableViewModel_Send::headerData(int section, Qt::Orientation orientation,
                                          int role) const
{
    const TABLE_DATA *t = table();
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !t || section < 0
        || section >= t->columns)
        return QVariant();
    return t->columnName[section];
}

void CTableViewModel_Send::setChecked()
{
    for (CTableViewModelItem_Send &row : list)
        row.checked = true;
}

// The rebuild walks the list from the front, so positions of one name ascend. A name in the hash
// has at least one position, which lets callers take first(). The pointer leads into byName and
// holds just until the hash changes.
const QVector<int> *CTableViewModel_Send::positionsOf(const QString &name)
{
    if (!byNameValid) {
        byName.clear();
        byName.reserve(list.size());
        for (int i = 0; i < list.size(); ++i)
            byName[list.at(i).fileName].append(i);
        byNameValid = true;
    }
    const auto it = byName.constFind(name);
    return it == byName.constEnd() ? nullptr : &it.value();
}

int CTableViewModel_Send::positionOf(const QString &name)
{
    const QVector<int> *at = positionsOf(name);
    return at ? at->first() : -1;
}

bool CTableViewModel_Send::unCheckItem(CTableViewModelItem_Send row)
{
    const QVector<int> *at = positionsOf(row.fileName);
    if (!at)
        return false;
    // With two rows of one name the second keeps its mark, and deleteChecked then removes it.
    list[at->first()].checked = false;
    return true;
}

void CTableViewModel_Send::update(CTableViewModelItem_Send row)
{
    const QVector<int> *at = positionsOf(row.fileName);
    if (!at)
        return;
    // Copied because a slot run by dataChanged may come back to the index and change what the
    // pointer leads to.
    const QVector<int> positions = *at;
    for (const int i : positions)
        update(i, row);
}

void CTableViewModel_Send::update(int position, CTableViewModelItem_Send row)
{
    if (position < 0 || position >= list.size())
        return;
    // Under a new name the hash would still find the row by its old one.
    if (list.at(position).fileName != row.fileName)
        byNameValid = false;
    list[position] = row;
    const int columns = columnCount();
    if (columns > 0)
        emit dataChanged(index(position, 0), index(position, columns - 1));
}

void CTableViewModel_Send::append(CTableViewModelItem_Send row)
{
    const int position = list.size();
    beginInsertRows(QModelIndex(), position, position);
    list.append(row);
    // The new position is the greatest, so the name's positions stay ascending; an index not in
    // use is left for the next lookup to build.
    if (byNameValid)
        byName[row.fileName].append(position);
    endInsertRows();
}

void CTableViewModel_Send::append(const QList<CTableViewModelItem_Send> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = list.size();
    beginInsertRows(QModelIndex(), first, first + rows.size() - 1);
    list.append(rows);
    if (byNameValid)
        for (int i = first; i < list.size(); ++i)
            byName[list.at(i).fileName].append(i);
    endInsertRows();
}

void CTableViewModel_Send::deleteChecked()
{
    // From the end, so that the positions of the runs still to go stay as they are.
    int last = list.size() - 1;
    while (last >= 0) {
        if (!list.at(last).checked) {
            --last;
            continue;
        }
        // With rows 1, 2 and 4 of 0 to 4 marked, row 4 goes first, then rows 1 to 2 in one
        // removal.
        int first = last;
        while (first > 0 && list.at(first - 1).checked)
            --first;
        byNameValid = false;
        beginRemoveRows(QModelIndex(), first, last);
        list.erase(list.begin() + first, list.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void CTableViewModel_Send::sortValues()
{
    // The two callbacks bracket each move of one row. Qt counts the target before the move: row 0
    // put after row 2 has the target 3.
    CTableViewModelItem_Send::sortRows(
        list, Options.processMode,
        [this](int from, int to) {
            byNameValid = false;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
        },
        [this] { endMoveRows(); });
}

void CTableViewModel_Send::arrange(const QStringList &names)
{
    // Holds old positions in their new order: rows a, b, a, c with the names c, a give 3, 0, 2, 1.
    // placed keeps a name given twice from listing its rows twice.
    std::vector<int> order;
    order.reserve(list.size());
    std::vector<bool> placed(list.size(), false);
    for (const QString &name : names) {
        const QVector<int> *at = positionsOf(name);
        if (!at)
            continue;
        for (const int i : *at) {
            if (!placed[i]) {
                placed[i] = true;
                order.push_back(i);
            }
        }
    }
    for (int i = 0; i < list.size(); ++i)
        if (!placed[i])
            order.push_back(i);
    CTableViewModelItem_Send::moveIntoOrder(
        list, order,
        [this](int from, int to) {
            byNameValid = false;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
        },
        [this] { endMoveRows(); });
}
