#pragma once

#include "dialogs/CTableBookDialog.h"

// The subscriber lists (Options.abonentLists): name, the numbers joined by ",", note. In select
// mode "Выбрать список" hands back the current row's numbers.
class CAbonentListsListDialog : public CTableBookDialog
{
    Q_OBJECT
public:
    explicit CAbonentListsListDialog(QWidget *parent);
    ~CAbonentListsListDialog() override;

    enum Column { ColumnName = 0, ColumnNumbers = 1, ColumnNote = 2 };

protected:
    void store() override;
};
