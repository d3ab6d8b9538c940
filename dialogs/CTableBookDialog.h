#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The family of address-book editors: a table of the book's rows, read-only until
// "Разрешить редактирование" is checked, rows added and removed by buttons or Ctrl+Insert /
// Ctrl+Delete, a save question on closing with changes, and (subscriber books) a pick in select
// mode. Each book says what it lists and how its rows are stored.
class CTableBookDialog : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString title;
        QStringList columns;
        bool rowSelection = false;   // a click selects the whole row (else one cell)
        QString questionTitle;       // title of "Сохранить изменения?"
        QString selectCaption;       // the pick button; empty: the book has no select mode
        int numberColumn = -1;       // normalised as call numbers; -1: none
        QList<int> textColumns;      // "|" typed into these becomes "/"
    };

    bool selectMode = false; // set by a caller that wants a pick, before exec()
    QString resultText;      // after a pick: the number or numbers handed back

    QTableWidget *table = nullptr;
    QCheckBox *checkBoxEditing = nullptr;
    QPushButton *buttonAddRow = nullptr;
    QPushButton *buttonRemoveRow = nullptr;
    QPushButton *buttonSelect = nullptr; // null without select mode
    QPushButton *buttonClose = nullptr;

    bool modified = false;

    ~CTableBookDialog() override;

    // A call-number cell as stored: digits and "+", commas after more than five characters,
    // cleaned again until nothing changes (as the cell's repeated normalisation does).
    static QString normalisedNumbers(const QString &text);
    // In a list of several numbers, the first one of five characters or fewer: the comma rule
    // would join it to the next number (or leave the last unusable). Empty when there is none.
    static QString shortNumberInList(const QString &numbers);
    // The text of a cell, empty for a missing one.
    QString cellText(int row, int column) const;
    bool hasCell(int row, int column) const;

public slots:
    void editingStateChanged(int state);
    void addRow();
    void removeRow();
    void selectionChanged();
    void cellChanged(int row, int column);
    void cellDoubleClicked(int row, int column);
    void itemChanged(QTableWidgetItem *item);
    void slotSelect();
    void askForSave();

protected:
    CTableBookDialog(QWidget *parent, const Setup &setup);

    // Rows of the book in stored order, one text per column; the table is filled with sorting
    // off (so each record's cells stay in one row), then sorted by the first column,
    // descending, and the signals are connected.
    void fill(const QList<QStringList> &rows);
    // The rows the table shows, top-down, into the book.
    virtual void store() = 0;
    // The pick of the select button, or false when there is nothing to take.
    virtual bool pick();

    // A cell editor still open hands its text to the cell (as Enter would).
    void commitOpenEditor();

    // The columns: each as wide as widthChars[c] digits "0" in the table's font, or, for a
    // negative count, as its contents; never narrower than its caption needs in the header
    // (bold, beside the sort indicator). Set anew after a font change. The window opens at
    // least at least's size and as wide as its columns need, within the screen. A cell entered
    // later widens its column to its text, and the window with it.
    void sizeColumns(const QList<int> &widthChars, const QSize &least);
    // At least least's size and as wide as the columns are, within the screen.
    QSize columnsSize(const QSize &least) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    Setup setup;
};
