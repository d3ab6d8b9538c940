#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;

// Asks for one number from 0 to 999: exec(value, title) is 1 after "Применить", and value is
// then the number confirmed; -1 while nothing was confirmed.
class CEditCounterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CEditCounterDialog(QWidget *parent = nullptr);
    ~CEditCounterDialog() override;

    using QDialog::exec;
    int exec(int value, const QString &title);

    int value = 0;
    QSpinBox *spinBox;
    QPushButton *buttonApply;
    QPushButton *buttonCancel;

public slots:
    void slotApply();
};
