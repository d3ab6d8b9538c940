#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QLineEdit;
class QPushButton;

// Asks for one line of telegraph text (at most 80 characters). "Отправить" cleans the line to
// what the line can carry; a line the cleaning changed is shown cleaned and waits for a second
// press. exec(text, title) is 1 when accepted; resultText then holds the line.
class CStringDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CStringDialog(QWidget *parent = nullptr);
    ~CStringDialog() override;

    using QDialog::exec;
    int exec(const QString &text, const QString &title);

    static constexpr int maxLength = 80;

    QString resultText;
    QLineEdit *lineEdit;
    QPushButton *buttonApply;
    QPushButton *buttonCancel;

public slots:
    void slotChanged(const QString &text);
    void slotApply();

protected:
    void closeEvent(QCloseEvent *event) override;
};
