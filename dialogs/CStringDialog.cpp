/*
 * Gives the text prompt a one-line editor of at most maxLength characters and enables the apply
 * button only while there is text in it.
 */
#include "dialogs/CStringDialog.h"

#include "core/COptions.h"
#include "widgets/screenRoom.h"
#include "widgets/textSize.h"

#include <QLineEdit>
#include <QPushButton>

CStringDialog::CStringDialog(QWidget *parent)
    : CTextPromptDialog(Options.geometrySendString, parent)
{
    lineEdit = new QLineEdit;
    lineEdit->setMaxLength(maxLength);
    // 80 characters wide, but never wider than the screen (the line then scrolls in it).
    keepWidth(lineEdit, [this](QWidget *w) { return qMin(txtGUIWidth(w, maxLength), screenRoom(this).width()); });
    setEditor(lineEdit);
    connect(lineEdit, &QLineEdit::textChanged, this, &CStringDialog::slotChanged);
}

CStringDialog::~CStringDialog() = default;

void CStringDialog::slotChanged(const QString &text)
{
    buttonApply->setEnabled(!text.isEmpty());
}

QString CStringDialog::editorText() const
{
    return lineEdit->text();
}

// Setting a text that differs from the present one raises textChanged, so the apply button follows
// a text put in by the program as it does a typed one.
void CStringDialog::setEditorText(const QString &text)
{
    lineEdit->setText(text);
}
