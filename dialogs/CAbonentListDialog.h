#pragma once

#include "dialogs/CTableBookDialog.h"

// The subscriber book (Options.abonents): name, category, call number(s), note. In select mode
// "Выбрать абонента" hands back the numbers of the selected rows.
class CAbonentListDialog : public CTableBookDialog
{
    Q_OBJECT
public:
    explicit CAbonentListDialog(QWidget *parent);
    ~CAbonentListDialog() override;

    enum Column { ColumnName = 0, ColumnCategory = 1, ColumnNumber = 2, ColumnNote = 3 };

protected:
    void store() override;
    bool pick() override;
};
