#pragma once

#include "mainwindow/CTableViewModelItem_IO.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

// The telegram files of one dated directory (a day of the input or the output list): columns
// "Время", "Файл" and an empty mark column. New files are shown yellow, printed ones green
// (new wins). The owner sets dirPath (and clears the model when it changes) and calls
// reloadFromDir; rows follow the directory by marks and sort themselves by announced row
// moves, so selections follow the rows. Qt::UserRole gives the file name.
class CTableViewModel_IO : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CTableViewModel_IO(QObject *parent);
    ~CTableViewModel_IO() override;

    bool onlyTlg = false;  // SKK and direct: names beginning with "s" are not listed
    int selectedRow = -1;  // the owner's current row, -1 for none
    QString dirPath;       // the directory listed

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QList<CTableViewModelItem_IO> &rows() const { return list; }

    void clear();
    // Resynchronises the rows with the files of dirPath and sorts them (CKS by name, SKK and
    // direct by time). Rows of files already listed are kept as they are, not read again.
    void reloadFromDir();
    // Clears the new mark of the row's file: a trailing "_" is dropped from its name (the row
    // takes the new name only when the rename succeeded) and the file's mark is cleared.
    void clearIsNew(int row);
    // With markPrintedFiles on, renames the row's file to end with "P" (a trailing "_" gives
    // way to it); the row takes the new name only when the rename succeeded.
    void setPrinted(int row);

    // The steps of reloadFromDir.
    void setChecked();
    void appendOrCheckDublicate(const CTableViewModelItem_IO &row);
    void append(const CTableViewModelItem_IO &row);
    void deleteChecked();
    void sort_values();

private:
    // Renames the row's file to name without replacing anything; true when done.
    bool renameRow(int row, const QString &name);
    void rowChanged(int row);
    // Position of the row with this file name, or -1 (through the name index).
    int findRow(const QString &fileName);

    QList<CTableViewModelItem_IO> list;
    QHash<QString, int> byName;  // file name -> row, valid while indexValid
    bool indexValid = false;
};
