/*
 * Supplies the shared prompt with a multi-line plain-text editor: each change, whether typed or
 * set through setEditorText(), re-evaluates the apply button, so the button stays disabled while
 * the text is empty.
 */
#include "dialogs/CTextDialog.h"

#include "core/COptions.h"

#include <QPlainTextEdit>
#include <QPushButton>

CTextDialog::CTextDialog(QWidget *parent) : CTextPromptDialog(Options.geometrySendText, parent)
{
    textEdit = new QPlainTextEdit;
    textEdit->setMinimumWidth(600);
    setEditor(textEdit);
    connect(textEdit, &QPlainTextEdit::textChanged, this, &CTextDialog::slotChanged);
}

CTextDialog::~CTextDialog() = default;

void CTextDialog::slotChanged()
{
    buttonApply->setEnabled(!textEdit->toPlainText().isEmpty());
}

QString CTextDialog::editorText() const
{
    return textEdit->toPlainText();
}

void CTextDialog::setEditorText(const QString &text)
{
    textEdit->setPlainText(text);
}
