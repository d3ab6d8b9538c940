#pragma once

#include "core/CTableViewModelItem_SearchResult.h"

#include <QAbstractListModel>
#include <QList>

// The files a search found, in the order they were appended: columns "Дата", "Время" (raw
// date and time values, formatted by the view), "Вх"/"Исх" under an empty caption, and "Файл".
// Qt::UserRole gives the file name. It reads no directories and never sorts.
class CTableViewModel_SearchResult : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CTableViewModel_SearchResult(QObject *parent);
    ~CTableViewModel_SearchResult() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QList<CTableViewModelItem_SearchResult> &rows() const { return list; }

    void clear();
    void append(const CTableViewModelItem_SearchResult &row);
    // Appends the rows in order, announced as one insertion.
    void append(const QList<CTableViewModelItem_SearchResult> &rows);

    // Width of column 0..3 in characters (0 for any other column).
    static int columnWidth(int column);

private:
    QList<CTableViewModelItem_SearchResult> list;
};
