#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "Код доступа": asks for an access code before the settings open. It only collects the text;
// access() decides what the text opens.
class CAccessOptionDialog : public QDialog
{
    Q_OBJECT

public:
    enum Access { Refused, Restricted, Full };

    explicit CAccessOptionDialog(QWidget *parent);
    ~CAccessOptionDialog() override;

    // True when either access code is set, so the prompt must be shown.
    static bool needed();
    // What an entered code opens with the codes stored in Options: the administrator code
    // full access; the user code restricted access (full while no administrator code is
    // set); an empty entry restricted access when only the administrator code is set.
    static Access access(const QString &entered);

    QString enteredCode;
    QLineEdit *lineEdit_Code = nullptr;
    QPushButton *pushButton_Apply = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

public slots:
    void slotApply();
};
