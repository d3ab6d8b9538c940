/*
 * Serves a flat list of found files to a view, giving the date and time as raw values. The rows
 * change through clear and the two append overloads alone, and each of them puts its change of the
 * list between the begin and end calls of QAbstractItemModel, so attached views and selections
 * stay in step with it. The column numbers in data, headerData and columnWidth have to agree.
 */
#include "mainwindow/CTableViewModel_SearchResult.h"

CTableViewModel_SearchResult::CTableViewModel_SearchResult(QObject *parent)
    : QAbstractListModel(parent)
{
}

CTableViewModel_SearchResult::~CTableViewModel_SearchResult() = default;

int CTableViewModel_SearchResult::rowCount(const QModelIndex &parent) const
{
    // A found file has no children, so a valid parent gives 0 here and in columnCount.
    return parent.isValid() ? 0 : list.size();
}

int CTableViewModel_SearchResult::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant CTableViewModel_SearchResult::data(const QModelIndex &index, int role) const
{
    // checkIndex refuses a row or column outside the model, so list.at below gets a row that
    // exists.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const CTableViewModelItem_SearchResult &row = list.at(index.row());
    if (role == Qt::UserRole)
        return row.fileName;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return row.date;
    case 1: return row.time;
    case 2: return row.incoming ? QStringLiteral("Вх") : QStringLiteral("Исх");
    case 3: return row.fileName;
    default: return QVariant();
    }
}

QVariant CTableViewModel_SearchResult::headerData(int section, Qt::Orientation orientation,
                                                  int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return QStringLiteral("Дата");
    case 1: return QStringLiteral("Время");
    case 2: return QStringLiteral("");
    case 3: return QStringLiteral("Файл");
    default: return QVariant();
    }
}

void CTableViewModel_SearchResult::clear()
{
    // Without this return an empty list would be announced as a removal of rows 0 to -1, a range
    // that Qt does not allow.
    if (list.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, list.size() - 1);
    list.clear();
    endRemoveRows();
}

void CTableViewModel_SearchResult::append(const CTableViewModelItem_SearchResult &row)
{
    const int position = list.size();
    beginInsertRows(QModelIndex(), position, position);
    list.append(row);
    endInsertRows();
}

void CTableViewModel_SearchResult::append(const QList<CTableViewModelItem_SearchResult> &rows)
{
    if (rows.isEmpty())
        return;
    const int position = list.size();
    // The last row counts as inserted: 3 rows added to 5 are announced as 5 to 7.
    beginInsertRows(QModelIndex(), position, position + rows.size() - 1);
    list.append(rows);
    endInsertRows();
}

int CTableViewModel_SearchResult::columnWidth(int column)
{
    static const int widths[4] = {10, 8, 6, 16};
    return column >= 0 && column < 4 ? widths[column] : 0;
}
