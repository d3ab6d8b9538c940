#pragma once

#include "dialogs/CTextPromptDialog.h"

class QPlainTextEdit;

// Asks for several lines of telegraph text; see CTextPromptDialog. resultText holds the lines
// separated by line feeds.
class CTextDialog : public CTextPromptDialog
{
    Q_OBJECT

public:
    explicit CTextDialog(QWidget *parent = nullptr);
    ~CTextDialog() override;

    QPlainTextEdit *textEdit;

public slots:
    void slotChanged();

protected:
    QString editorText() const override;
    void setEditorText(const QString &text) override;
};
