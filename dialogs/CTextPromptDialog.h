#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QCloseEvent;
class QPushButton;

// What the line and text prompts share: the editor above "Отправить" and "Отменить", the
// window placed from its saved geometry and saved to it on closing. "Отправить" cleans the
// editor's text to what the line can carry; a text the cleaning changed is shown cleaned and
// waits for a second press. exec(text, title) is 1 when accepted; resultText then holds the
// text.
class CTextPromptDialog : public QDialog
{
    Q_OBJECT

public:
    ~CTextPromptDialog() override;

    using QDialog::exec;
    int exec(const QString &text, const QString &title);

    QString resultText;
    QPushButton *buttonApply;
    QPushButton *buttonCancel;

public slots:
    void slotApply();

protected:
    // savedGeometry is the setting the window is placed from and saved to.
    CTextPromptDialog(QRect &savedGeometry, QWidget *parent);

    // Lays editor out above the buttons and places the window; the subclass calls it once.
    void setEditor(QWidget *editor);
    virtual QString editorText() const = 0;
    virtual void setEditorText(const QString &text) = 0;

    void closeEvent(QCloseEvent *event) override;

private:
    QRect &m_savedGeometry;
};
