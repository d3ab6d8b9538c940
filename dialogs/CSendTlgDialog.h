#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// Confirmation of an outgoing telegram: shows the text as it will go and, by procedure, asks
// for the subscriber numbers, the time from which it may go, the line or a file, the centre
// and guaranteed transmission. Writes no files; in SKK mode it keeps the recent numbers.
// Widgets a procedure does not use stay null.
class CSendTlgDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CSendTlgDialog(QWidget *parent);
    ~CSendTlgDialog() override;

    bool numberValid = false;
    QTextEdit *textEdit = nullptr;
    QComboBox *comboBox_Number = nullptr;       // SKK
    QCheckBox *checkBox_CKS = nullptr;          // SKK
    QDateTimeEdit *dateTimeEdit = nullptr;      // SKK, direct
    QRadioButton *radioButton_Line = nullptr;   // SKK in a call in manual mode, direct
    QRadioButton *radioButton_Save = nullptr;   // as radioButton_Line
    QCheckBox *checkBox_Protected = nullptr;    // direct, with enableProtectedSend
    QPushButton *pushButton_Abonents = nullptr; // SKK, with a subscriber book
    QPushButton *pushButton_Lists = nullptr;    // SKK, with subscriber lists
    QPushButton *pushButton_Send = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

    // Shows the text read-only.
    void setText(const QString &text);
    // Puts a number into the number field; the accept button follows its length.
    void setNumber(const QString &number);

    // Whether a control exists and is checked.
    static bool checked(const QCheckBox *box);
    static bool checked(const QRadioButton *button);

public slots:
    void slotApply();

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    void slotNumberChanged(const QString &text);
    void slotAbonentSelect();
    void slotAbonentListsSelect();
    void slotRadioButtonClicked(bool checked);

private:
    void setSendEnabledSKK();
    // Sets the number field's text without cutting it at its length limit.
    void setNumberText(const QString &text, int commas);
};
