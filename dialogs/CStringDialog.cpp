#include "dialogs/CStringDialog.h"

#include "core/COptions.h"
#include "core/CUtils.h"

#include <QLineEdit>
#include <QPushButton>

CStringDialog::CStringDialog(QWidget *parent)
    : CTextPromptDialog(Options.geometrySendString, parent)
{
    lineEdit = new QLineEdit;
    lineEdit->setMaxLength(maxLength);
    lineEdit->setFixedWidth(CUtils::txtGUIWidth(lineEdit, maxLength));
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

void CStringDialog::setEditorText(const QString &text)
{
    lineEdit->setText(text);
}
