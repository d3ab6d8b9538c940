#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QLabel;
class QPushButton;
class QTextEdit;

// Print preview: the text read-only in the telegram font, "Распечатать" prints it through the
// program's printing routine. exec() is 1 after a successful print, 0 after closing.
class CPrintTxtDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CPrintTxtDialog(QWidget *parent = nullptr);
    ~CPrintTxtDialog() override;

    // The one way to fill the preview: the text is taken as plain text, never as markup, so
    // what is shown and printed is exactly the text.
    void setText(const QString &text);
    QString text() const;

    QTextEdit *textEdit;
    QLabel *labelError; // why the last print failed; hidden until one fails
    QPushButton *buttonPrint;
    QPushButton *buttonClose;

public slots:
    // Prints the preview's text; ends the dialog with 1 only when the print went out (a
    // failed print leaves its error line in the protocol, shows it in the dialog and keeps
    // the dialog open).
    void slotApply();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_text;
};
