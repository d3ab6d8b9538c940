#include "dialogs/CTextDialog.h"

#include "core/COptions.h"
#include "core/mtk2.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

CTextDialog::CTextDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Строка"));

    textEdit = new QPlainTextEdit;
    textEdit->setMinimumWidth(600);
    buttonApply = new QPushButton(QStringLiteral("Отправить"));
    buttonApply->setEnabled(false);
    buttonCancel = new QPushButton(QStringLiteral("Отменить"));

    auto *layout = new QGridLayout0;
    layout->addWidget(textEdit, 0, 0, 1, 2);
    layout->addWidget(buttonApply, 1, 0);
    layout->addWidget(buttonCancel, 1, 1);
    setLayout(layout);
    if (Options.saveWindowPos && Options.geometrySendText.width() != 0)
        setGeometry(Options.geometrySendText);

    connect(textEdit, &QPlainTextEdit::textChanged, this, &CTextDialog::slotChanged);
    connect(buttonApply, &QPushButton::pressed, this, &CTextDialog::slotApply);
    connect(buttonCancel, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CTextDialog::~CTextDialog() = default;

int CTextDialog::exec(const QString &text, const QString &title)
{
    setWindowTitle(title);
    resultText = text;
    buttonApply->setEnabled(!text.isEmpty());
    textEdit->setPlainText(text);
    return QDialog::exec();
}

void CTextDialog::slotChanged()
{
    buttonApply->setEnabled(!textEdit->toPlainText().isEmpty());
}

void CTextDialog::slotApply()
{
    const QString typed = textEdit->toPlainText();
    resultText = QStringClearNonMTK2(typed);
    if (resultText == typed)
        done(1);
    else
        textEdit->setPlainText(resultText);
}

void CTextDialog::closeEvent(QCloseEvent *event)
{
    Options.geometrySendText = geometry();
    QDialog::closeEvent(event);
}
