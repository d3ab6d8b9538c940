/*
 * Edits the operator names as a table with one column. The constructor sets up the base class
 * through operatorSetup() and copies the names from Options into rows; store() reads the table
 * back.
 */
#include "dialogs/COperatorListDialog.h"

#include "core/COptions.h"

#include <QTableWidget>

namespace {
CTableBookDialog::Setup operatorSetup()
{
    CTableBookDialog::Setup s;
    s.title = QStringLiteral("Операторы");
    s.columns = QStringList{QStringLiteral("ФИО")};
    s.rowSelection = false;
    s.questionTitle = QStringLiteral("ЛОРВИ/Список операторов");
    return s;
}
} // namespace

COperatorListDialog::COperatorListDialog(QWidget *parent)
    : CTableBookDialog(parent, operatorSetup())
{
    QList<QStringList> rows;
    // qAsConst keeps the loop from detaching, and so copying, the shared list.
    for (const QString &name : qAsConst(Options.listOperators))
        rows.append({name});
    fill(rows);
    sizeColumns({}, QSize(640, 480));
}

COperatorListDialog::~COperatorListDialog() = default;

void COperatorListDialog::store()
{
    QStringList names;
    // Rows that hasCell() rejects are left out, so the stored list can be shorter than the table.
    for (int r = 0; r < table->rowCount(); ++r)
        if (hasCell(r, 0))
            names.append(cellText(r, 0));
    Options.listOperators = names;
    saved = true;
}
