/*
 * Shows the subscriber book as a table and turns the table back into the book. The constructor
 * copies Options.abonents into rows, store rebuilds the whole list from the cells, and pick joins
 * the call numbers of the selected rows into resultText. The rest of the behaviour comes from
 * CTableBookDialog, configured by abonentSetup.
 */
#include "dialogs/CAbonentListDialog.h"

#include "core/COptions.h"

#include <QTableWidget>

namespace {
CTableBookDialog::Setup abonentSetup()
{
    CTableBookDialog::Setup s;
    s.title = QStringLiteral("Абоненты");
    // The captions must keep the order of enum Column, whose values serve as cell indexes in store
    // and pick.
    s.columns = QStringList{QStringLiteral("Наименование"), QStringLiteral("Категория"),
                            QStringLiteral("Номер"), QStringLiteral("Примечание")};
    s.rowSelection = true;
    s.questionTitle = QStringLiteral("ЛОРВИ/Список абонентов");
    s.selectCaption = QStringLiteral("Выбрать абонента");
    s.numberColumn = CAbonentListDialog::ColumnNumber;
    s.textColumns = {CAbonentListDialog::ColumnName, CAbonentListDialog::ColumnCategory,
                     CAbonentListDialog::ColumnNote};
    return s;
}
} // namespace

CAbonentListDialog::CAbonentListDialog(QWidget *parent)
    : CTableBookDialog(parent, abonentSetup())
{
    QList<QStringList> rows;
    for (const CAbonent &a : qAsConst(Options.abonents))
        rows.append({a.name, a.category, a.number, a.note});
    fill(rows);
    sizeColumns({}, QSize(640, 480));
}

CAbonentListDialog::~CAbonentListDialog() = default;

void CAbonentListDialog::store()
{
    QList<CAbonent> book;
    for (int r = 0; r < table->rowCount(); ++r) {
        // The number comes before the category here, the reverse of the table's columns.
        CAbonent a{cellText(r, ColumnName), cellText(r, ColumnNumber), cellText(r, ColumnCategory),
                   cellText(r, ColumnNote)};
        // A row with neither name nor number is dropped, even if it has a category or a note.
        if (!a.name.isEmpty() || !a.number.isEmpty())
            book.append(a);
    }
    Options.abonents = book;
}

bool CAbonentListDialog::pick()
{
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (ranges.isEmpty())
        return CTableBookDialog::pick();
    resultText.clear();
    for (const QTableWidgetSelectionRange &range : ranges) {
        for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
            if (!hasCell(r, ColumnNumber))
                continue;
            // Selected rows with 101 and 102 give "101,102".
            if (!resultText.isEmpty())
                resultText += QLatin1Char(',');
            resultText += cellText(r, ColumnNumber);
        }
    }
    return true;
}
