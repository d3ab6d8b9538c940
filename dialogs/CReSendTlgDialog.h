#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QTextEdit;

// "Пересылка телеграммы": where a received telegram goes on. CKS and direct: a category from
// CategoryList and an index; SKK: a subscriber number and the time from which it may be sent.
// The caller puts the telegram into textEdit and runs exec(); on 1 it reads category,
// comboBox_Number and dateTimeEdit. The dialog writes no files; it keeps the recent indexes
// and numbers.
class CReSendTlgDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CReSendTlgDialog(QWidget *parent);
    ~CReSendTlgDialog() override;

    QString category = QStringLiteral("П");
    QTextEdit *textEdit = nullptr;
    QComboBox *comboBox_Category = nullptr; // CKS and direct only
    QComboBox *comboBox_Number = nullptr;
    QDateTimeEdit *dateTimeEdit = nullptr;  // SKK only
    QPushButton *buttonForward = nullptr;
    QPushButton *buttonCancel = nullptr;

    // What "Переслать" keeps of an SKK number: digits and "+" (the adapter dials nothing else,
    // and "|" would break the send record).
    static QString cleanNumber(const QString &number);

public slots:
    // "Переслать": takes the category, adds the index or number to the recent list and
    // accepts. An SKK number that had to be cleaned is shown cleaned and the dialog stays open;
    // an empty index or number is asked about first and never kept in the recent list.
    void slotApply();
    void closeEvent(QCloseEvent *event) override;
};
