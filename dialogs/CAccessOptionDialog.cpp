/*
 * Collects a code in a password field and rates an entry against the two codes held in Options.
 * needed() tells whether to ask at all, slotApply() keeps the text and ends the dialog with 1, and
 * access() then rates enteredCode; the dialog itself accepts whatever is typed.
 */
#include "dialogs/CAccessOptionDialog.h"

#include "core/COptions.h"
#include "widgets/layouts.h"

#include <QLineEdit>
#include <QPushButton>

CAccessOptionDialog::CAccessOptionDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Код доступа"));
    auto *grid = new QGridLayout1;
    lineEdit_Code = new QLineEdit;
    lineEdit_Code->setMaxLength(16);
    lineEdit_Code->setEchoMode(QLineEdit::Password);
    grid->addWidget(lineEdit_Code, 0, 0, 1, 2);
    pushButton_Apply = new QPushButton(QStringLiteral("Применить"));
    pushButton_Cancel = new QPushButton(QStringLiteral("Отменить"));
    grid->addWidget(pushButton_Apply, 1, 0);
    grid->addWidget(pushButton_Cancel, 1, 1);
    setLayout(grid);
    connect(pushButton_Apply, &QPushButton::pressed, this, &CAccessOptionDialog::slotApply);
    connect(pushButton_Cancel, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CAccessOptionDialog::~CAccessOptionDialog() = default;

void CAccessOptionDialog::slotApply()
{
    enteredCode = lineEdit_Code->text();
    done(1);
}

bool CAccessOptionDialog::needed()
{
    return !Options.accessCodeUser.isEmpty() || !Options.accessCodeAdmin.isEmpty();
}

CAccessOptionDialog::Access CAccessOptionDialog::access(const QString &entered)
{
    const QString &user = Options.accessCodeUser;
    const QString &admin = Options.accessCodeAdmin;
    if (user.isEmpty() && admin.isEmpty())
        return Full;
    // Tested before the user code, so an entry that matches both codes gets Full.
    if (COptions::checkAccessCode(entered, admin))
        return Full;
    if (COptions::checkAccessCode(entered, user))
        return admin.isEmpty() ? Full : Restricted;
    // Only the administrator code can be set here: an empty entry gives Restricted, while a
    // non-empty one that matched nothing falls through to Refused.
    if (entered.isEmpty() && user.isEmpty())
        return Restricted;
    return Refused;
}
