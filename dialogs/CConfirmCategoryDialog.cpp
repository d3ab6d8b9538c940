#include "dialogs/CConfirmCategoryDialog.h"

#include "core/COptions.h"
#include "core/CSound.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTextEdit>

CConfirmCategoryDialog *ConfirmCategoryDialog = nullptr;

CConfirmCategoryDialog::CConfirmCategoryDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Подтверждение приема категорийной телеграммы"));

    auto *text = new QTextEdit;
    text->setPlainText(QStringLiteral("Принята категорийная телеграммам\n"));
    text->setEnabled(false);
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));

    auto *layout = new QVBoxLayout1;
    layout->addWidget(text);
    layout->addWidget(buttonClose);
    setLayout(layout);

    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
}

// Deleted while shown (at the end of the run): its sound goes with it.
CConfirmCategoryDialog::~CConfirmCategoryDialog()
{
    if (isVisible())
        sound.stop();
}

void CConfirmCategoryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && Options.soundCTlgType != 0)
        sound.play(Options.soundCTlgFile, Options.soundCTlgType);
}

void CConfirmCategoryDialog::closeEvent(QCloseEvent *event)
{
    sound.stop();
    QDialog::closeEvent(event);
}

void CConfirmCategoryDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        sound.stop();
}
