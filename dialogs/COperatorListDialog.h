#pragma once

#include "dialogs/CTableBookDialog.h"

// The operator list (Options.listOperators), one name per row. saved tells the caller that a
// changed list was stored.
class COperatorListDialog : public CTableBookDialog
{
    Q_OBJECT
public:
    explicit COperatorListDialog(QWidget *parent);
    ~COperatorListDialog() override;

    bool saved = false;

protected:
    void store() override;
};
