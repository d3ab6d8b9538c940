/*
 * Keeps a flat table of a directory's files in step with the disk by marking and sweeping: a
 * reload marks every row, unmarks those whose names are still listed, appends unknown names, drops
 * the rows still marked and sorts. Rows are found by name through byName, which is rebuilt only
 * when a lookup finds indexValid false, so code that shifts or renames rows must clear that flag.
 * Marks of new and printed files live in the names, so changing them renames the file on disk
 * first and the row after.
 */
#include "mainwindow/CTableViewModel_IO.h"

#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

CTableViewModel_IO::CTableViewModel_IO(QObject *parent) : QAbstractListModel(parent) {}

CTableViewModel_IO::~CTableViewModel_IO() = default;

int CTableViewModel_IO::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : list.size();
}

int CTableViewModel_IO::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CTableViewModel_IO::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const CTableViewModelItem_IO &row = list.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            // addSecs wraps at midnight: with TZ 3 a file of 01:30:00 shows as 22:30:00. The
            // stored time stays unshifted, and sorting uses that.
            const QTime t = Options.TZ != 0 ? row.time.addSecs(-3600 * Options.TZ) : row.time;
            return t.toString(QStringLiteral("hh:mm:ss"));
        }
        if (index.column() == 1)
            return row.fileName;
        return QVariant();
    case Qt::BackgroundRole:
        if (index.column() != 1)
            return QVariant();
        // New is tested first, so a row that is both new and printed gets the yellow.
        if (row.isNew())
            return QColor(Qt::yellow).lighter(150);
        if (row.isPrinted())
            return QColor(Qt::green).lighter(150);
        return QVariant();
    case Qt::UserRole:
        return row.fileName;
    default:
        return QVariant();
    }
}

QVariant CTableViewModel_IO::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return QStringLiteral("Время");
    case 1: return QStringLiteral("Файл");
    case 2: return QStringLiteral("");
    default: return QVariant();
    }
}

void CTableViewModel_IO::clear()
{
    // The early return keeps an empty list from announcing the invalid row range 0 to -1.
    indexValid = false;
    if (list.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, list.size() - 1);
    list.clear();
    endRemoveRows();
}

int CTableViewModel_IO::findRow(const QString &fileName)
{
    if (!indexValid) {
        byName.clear();
        // Walks backwards because insert overwrites: for a name held by rows 2 and 5 the index
        // ends with 2, the first.
        for (int i = list.size() - 1; i >= 0; --i)
            byName.insert(list.at(i).fileName, i);
        indexValid = true;
    }
    return byName.value(fileName, -1);
}

void CTableViewModel_IO::reloadFromDir()
{
    QStringList names;
    // An empty dirPath gives no names, so the sweep below empties the table.
    if (!dirPath.isEmpty())
        names = QDir(dirPath).entryList(QStringList(QStringLiteral("*")), QDir::Files, QDir::Name);
    setChecked();
    const bool skipService = onlyTlg && Options.processMode != ProcessModeCKS;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // Skipping comes before the lookup, so a row already held under such a name stays marked
        // and is removed.
        if (skipService && name.startsWith(QLatin1Char('s')))
            continue;
        const int known = findRow(name);
        if (known >= 0) {
            list[known].checked = false;
            continue;
        }
        const QString path = dirPath + QDir::separator() + name;
        CTableViewModelItem_IO row;
        row.newFlag = CFileAttr::checkNew(path);
        // i counts skipped names too, and rows already known keep the number from their first
        // load.
        row.index = CUtils::StringNNN(i);
        row.time = fileCreationTime(QFileInfo(path)).time();
        row.fileName = name;
        append(row);
    }
    deleteChecked();
    sort_values();
}

void CTableViewModel_IO::setChecked()
{
    for (CTableViewModelItem_IO &row : list)
        row.checked = true;
}

void CTableViewModel_IO::appendOrCheckDublicate(const CTableViewModelItem_IO &row)
{
    const int known = findRow(row.fileName);
    if (known >= 0)
        list[known].checked = false;
    else
        append(row);
}

void CTableViewModel_IO::append(const CTableViewModelItem_IO &row)
{
    const int position = list.size();
    beginInsertRows(QModelIndex(), position, position);
    list.append(row);
    // A valid index can be extended in place, since appending shifts no row; an earlier row of the
    // same name keeps its entry.
    if (indexValid && !byName.contains(row.fileName))
        byName.insert(row.fileName, position);
    endInsertRows();
}

void CTableViewModel_IO::deleteChecked()
{
    // Going from the end, a removal shifts only rows already visited.
    for (int i = list.size() - 1; i >= 0; --i) {
        if (!list.at(i).checked)
            continue;
        indexValid = false;
        beginRemoveRows(QModelIndex(), i, i);
        list.removeAt(i);
        endRemoveRows();
    }
}

void CTableViewModel_IO::sort_values()
{
    const int mode = Options.processMode;
    if (mode < ProcessModeCKS || mode > ProcessModeDirect)
        return;
    // Strict comparison leaves rows with equal keys in their present order.
    auto less = [mode](const CTableViewModelItem_IO &a, const CTableViewModelItem_IO &b) {
        return mode == ProcessModeCKS ? a.fileName < b.fileName : a.time < b.time;
    };
    // Selection sort by single announced moves, so views can follow each row. Times 10:00, 12:00,
    // 09:00 give best 2 at t 0; one move makes 09:00, 10:00, 12:00.
    const int n = list.size();
    for (int t = 0; t < n; ++t) {
        int best = t;
        for (int j = t + 1; j < n; ++j)
            if (less(list.at(j), list.at(best)))
                best = j;
        if (best == t)
            continue;
        indexValid = false;
        beginMoveRows(QModelIndex(), best, best, QModelIndex(), t);
        list.move(best, t);
        endMoveRows();
    }
}

// The row must be in range. A failed move leaves row and index untouched; after success the caller
// announces the change through rowChanged.
bool CTableViewModel_IO::renameRow(int row, const QString &name)
{
    CTableViewModelItem_IO &r = list[row];
    const QString from = dirPath + QDir::separator() + r.fileName;
    const QString to = dirPath + QDir::separator() + name;
    if (!moveNoReplace(from, to))
        return false;
    r.fileName = name;
    indexValid = false;
    return true;
}

void CTableViewModel_IO::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void CTableViewModel_IO::clearIsNew(int row)
{
    if (row < 0 || row >= list.size())
        return;
    CTableViewModelItem_IO &r = list[row];
    const QString &mark = Options.newFileMark;
    const bool markedByName = !mark.isEmpty() && r.fileName.endsWith(mark);
    if (!r.newFlag && !markedByName)
        return;
    r.newFlag = false;
    if (markedByName)
        renameRow(row, r.fileName.left(r.fileName.size() - mark.size()));
    // The name is read again from the list because the rename may have changed it; the attribute
    // must be cleared under the file's current name.
    CFileAttr::clearNew(dirPath + QDir::separator() + list.at(row).fileName);
    rowChanged(row);
}

void CTableViewModel_IO::setPrinted(int row)
{
    if (!Options.markPrintedFiles || row < 0 || row >= list.size())
        return;
    const QString &name = list.at(row).fileName;
    const QString &newMark = Options.newFileMark;
    const QString &printedMark = Options.printedFileMark;
    // With marks ".n" and ".p", "a.n" and "a" both become "a.p", while "a.p" is left alone.
    QString target;
    if (!newMark.isEmpty() && name.endsWith(newMark))
        target = name.left(name.size() - newMark.size()) + printedMark;
    else if (!printedMark.isEmpty() && name.endsWith(printedMark))
        return;
    else
        target = name + printedMark;
    if (renameRow(row, target))
        rowChanged(row);
}
