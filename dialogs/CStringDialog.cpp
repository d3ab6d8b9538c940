#include "dialogs/CStringDialog.h"

#include "core/COptions.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

CStringDialog::CStringDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Строка"));

    lineEdit = new QLineEdit;
    lineEdit->setMaxLength(maxLength);
    lineEdit->setFixedWidth(CUtils::txtGUIWidth(lineEdit, maxLength));
    buttonApply = new QPushButton(QStringLiteral("Отправить"));
    buttonApply->setEnabled(false);
    buttonCancel = new QPushButton(QStringLiteral("Отменить"));

    auto *layout = new QGridLayout0;
    layout->addWidget(lineEdit, 0, 0, 1, 2);
    layout->addWidget(buttonApply, 1, 0);
    layout->addWidget(buttonCancel, 1, 1);
    setLayout(layout);
    if (Options.saveWindowPos && Options.geometrySendString.width() != 0)
        setGeometry(Options.geometrySendString);

    connect(lineEdit, &QLineEdit::textChanged, this, &CStringDialog::slotChanged);
    connect(buttonApply, &QPushButton::pressed, this, &CStringDialog::slotApply);
    connect(buttonCancel, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CStringDialog::~CStringDialog() = default;

int CStringDialog::exec(const QString &text, const QString &title)
{
    setWindowTitle(title);
    resultText = text;
    buttonApply->setEnabled(!text.isEmpty());
    lineEdit->setText(text);
    return QDialog::exec();
}

void CStringDialog::slotChanged(const QString &text)
{
    buttonApply->setEnabled(!text.isEmpty());
}

void CStringDialog::slotApply()
{
    const QString typed = lineEdit->text();
    resultText = QStringClearNonMTK2(typed);
    if (resultText == typed)
        done(1);
    else
        lineEdit->setText(resultText);
}

void CStringDialog::closeEvent(QCloseEvent *event)
{
    Options.geometrySendString = geometry();
    QDialog::closeEvent(event);
}
