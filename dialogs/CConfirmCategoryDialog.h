#pragma once

#include <QDialog>

class QPushButton;

// Notice that the centre is sending a category telegram; plays the category sound while it is
// up. Shown without waiting; sends nothing.
class CConfirmCategoryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CConfirmCategoryDialog(QWidget *parent = nullptr);
    ~CConfirmCategoryDialog() override;

    QPushButton *buttonClose;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// The one notice, created on the first announcement (null before).
extern CConfirmCategoryDialog *ConfirmCategoryDialog;
