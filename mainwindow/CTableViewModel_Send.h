#pragma once

#include "core/CTableViewModelItem_Send.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVector>

// The send queue: one row per queued telegram file, in the columns of the running exchange
// procedure (none for an unknown processMode). Qt::UserRole gives the file name in every
// column. The main window's directory scan resynchronises the rows by marks and has the queue
// sort itself; every change is announced, so selections follow the rows.
class CTableViewModel_Send : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CTableViewModel_Send(QObject *parent);
    ~CTableViewModel_Send() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QList<CTableViewModelItem_Send> &rows() const { return list; }
    // The column table of the running procedure, or null for an unknown processMode.
    static const TABLE_DATA *table();
    // Whether a column shows anything: the second ("-") never does.
    static bool showsText(int column) { return column != 1; }

    // Marks every row (not shown, not announced).
    void setChecked();
    // Position of the first row with this file name, -1 when there is none.
    int positionOf(const QString &name);
    // Clears the mark of the first row with row's file name; false when there is none.
    bool unCheckItem(CTableViewModelItem_Send row);
    // Replaces every row with row's file name by row.
    void update(CTableViewModelItem_Send row);
    void update(int position, CTableViewModelItem_Send row);
    void append(CTableViewModelItem_Send row);
    // Adds the rows at the end in one announced insertion.
    void append(const QList<CTableViewModelItem_Send> &rows);
    // Removes every marked row (each run of adjacent marked rows in one step).
    void deleteChecked();
    // Orders the rows as the running procedure takes them, by announced row moves.
    void sortValues();
    // Puts the rows into the order of these file names by announced row moves; rows of other
    // names follow in their order.
    void arrange(const QStringList &names);

protected:
    QList<CTableViewModelItem_Send> list;

private:
    // Positions of the rows with this file name, in order (null: none). The index is built on
    // first use and kept through appends and updates; removals and moves drop it.
    const QVector<int> *positionsOf(const QString &name);

    QHash<QString, QVector<int>> byName;
    bool byNameValid = false;
};
