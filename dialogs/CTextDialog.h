#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QPlainTextEdit;
class QPushButton;

// Asks for several lines of telegraph text. "Отправить" cleans the text to what the line can
// carry; a text the cleaning changed is shown cleaned and waits for a second press.
// exec(text, title) is 1 when accepted; resultText then holds the text, lines separated by
// line feeds.
class CTextDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CTextDialog(QWidget *parent = nullptr);
    ~CTextDialog() override;

    using QDialog::exec;
    int exec(const QString &text, const QString &title);

    QString resultText;
    QPlainTextEdit *textEdit;
    QPushButton *buttonApply;
    QPushButton *buttonCancel;

public slots:
    void slotChanged();
    void slotApply();

protected:
    void closeEvent(QCloseEvent *event) override;
};
