#pragma once

#include "dialogs/CQuietDialog.h"

class QLineEdit;
class QPushButton;

// Confirmation of a receipt the centre asks for: the receipt number, the operator's name,
// confirm or refuse. Shown without waiting and without taking the operator's keys; it plays
// the receipt sound while it is up and can confirm by itself after autoConfirmRTimeOut
// seconds. The number field takes digits only; with it empty nothing is confirmed.
class CConfirmRDialog : public CQuietDialog
{
    Q_OBJECT
public:
    explicit CConfirmRDialog(QWidget *parent = nullptr);
    ~CConfirmRDialog() override;

    void setRNumberAndOperator(int n, const QString &op);

    int countdown = 0; // seconds before it confirms by itself; 0: no countdown
    QLineEdit *lineEditNumber;
    QLineEdit *lineEditOperator;
    QPushButton *buttonConfirm;
    QPushButton *buttonCancel;

public slots:
    void slotPressConfirm();
    void slotPressCancel();
    void slotOn_1sec();

protected:
    QWidget *focusTarget() override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// The one receipt confirmation, created on the first receipt request (null before).
extern CConfirmRDialog *ConfirmRDialog;
