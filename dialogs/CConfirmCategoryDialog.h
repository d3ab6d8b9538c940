#pragma once

#include "dialogs/CQuietDialog.h"

class QPushButton;

// Notice that the centre is sending a category telegram; plays the category sound while it is
// up. Shown without waiting and without taking the operator's keys; sends nothing.
class CConfirmCategoryDialog : public CQuietDialog
{
    Q_OBJECT
public:
    explicit CConfirmCategoryDialog(QWidget *parent = nullptr);
    ~CConfirmCategoryDialog() override;

    QPushButton *buttonClose;

protected:
    QWidget *focusTarget() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// The one notice, created on the first announcement (null before).
extern CConfirmCategoryDialog *ConfirmCategoryDialog;
