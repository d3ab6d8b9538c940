/*
 * Edits the named lists of subscriber numbers in a table with one row per list. The constructor
 * joins the numbers of a list into one comma-separated cell; store splits that cell again and
 * replaces Options.abonentLists as a whole. Picking a list is left to CTableBookDialog.
 */
#include "dialogs/CAbonentListsListDialog.h"

#include "core/COptions.h"
#include "widgets/textSize.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {
CTableBookDialog::Setup listsSetup()
{
    CTableBookDialog::Setup s;
    s.title = QStringLiteral("Списки Абонентов");
    s.columns = QStringList{QStringLiteral("Наименование"),
                            QStringLiteral("Номера абонентов, через запятую"),
                            QStringLiteral("Примечание")};
    s.rowSelection = false;
    s.questionTitle = QStringLiteral("ЛОРВИ/Списки абонентов");
    s.selectCaption = QStringLiteral("Выбрать список");
    s.numberColumn = CAbonentListsListDialog::ColumnNumbers;
    s.textColumns = {CAbonentListsListDialog::ColumnName, CAbonentListsListDialog::ColumnNote};
    return s;
}
} // namespace

CAbonentListsListDialog::CAbonentListsListDialog(QWidget *parent)
    : CTableBookDialog(parent, listsSetup())
{
    QList<QStringList> rows;
    // Empty parts survive the round trip: "101,,103" is split by store into three parts and joined
    // here to the same text.
    for (const CAbonentList &l : qAsConst(Options.abonentLists))
        rows.append({l.name, l.numbers.join(QLatin1Char(',')), l.note});
    fill(rows);
    sizeColumns({15, 45, 15}, QSize(txtGUIWidth(table, 80), 400));
}

CAbonentListsListDialog::~CAbonentListsListDialog() = default;

void CAbonentListsListDialog::store()
{
    QList<CAbonentList> lists;
    for (int r = 0; r < table->rowCount(); ++r) {
        CAbonentList l;
        l.name = cellText(r, ColumnName);
        // An existing cell gives its parts, empty ones too; a missing cell none.
        if (hasCell(r, ColumnNumbers))
            l.numbers = cellText(r, ColumnNumbers).split(QLatin1Char(','), Qt::KeepEmptyParts);
        l.note = cellText(r, ColumnNote);
        // An existing but empty number cell splits into one empty part, so its row is kept even
        // without a name.
        if (!l.name.isEmpty() || !l.numbers.isEmpty())
            lists.append(l);
    }
    Options.abonentLists = lists;
}
