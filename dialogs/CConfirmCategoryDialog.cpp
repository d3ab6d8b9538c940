/*
 * Shows a fixed text and ties the category sound to the time the window is up. showEvent() starts
 * the sound; closeEvent(), hideEvent() and the destructor stop it. The sound object is shared with
 * other dialogs, so it is touched only when this window really appears or goes.
 */
#include "dialogs/CConfirmCategoryDialog.h"

#include "core/COptions.h"
#include "core/CSound.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

CConfirmCategoryDialog *ConfirmCategoryDialog = nullptr;

CConfirmCategoryDialog::CConfirmCategoryDialog(QWidget *parent) : CQuietDialog(parent)
{
    setWindowTitle(QStringLiteral("Подтверждение приема категорийной телеграммы"));

    auto *text = new QTextEdit;
    text->setPlainText(QStringLiteral("Принята категорийная телеграммам\n"));
    // Disabled, so the text cannot take the keyboard focus either.
    text->setEnabled(false);
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));
    buttonClose->setAutoDefault(false); // Enter closes nothing

    auto *layout = new QVBoxLayout1;
    layout->addWidget(text);
    layout->addWidget(buttonClose);
    layout->addWidget(new QLabel(hintText()));
    setLayout(layout);

    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
}

// Deleted while shown (at the end of the run): its sound goes with it.
CConfirmCategoryDialog::~CConfirmCategoryDialog()
{
    // Once this destructor has run, the base class can no longer reach this hideEvent(). A hidden
    // notice leaves the shared sound alone, as another window may be using it.
    if (isVisible())
        sound.stop();
}

QWidget *CConfirmCategoryDialog::focusTarget()
{
    return buttonClose;
}

void CConfirmCategoryDialog::showEvent(QShowEvent *event)
{
    CQuietDialog::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising, and do
    // not restart the sound. Type 0 plays nothing.
    if (!event->spontaneous() && !movingAbove() && Options.soundCTlgType != 0)
        sound.play(Options.soundCTlgFile, Options.soundCTlgType);
}

void CConfirmCategoryDialog::closeEvent(QCloseEvent *event)
{
    sound.stop();
    CQuietDialog::closeEvent(event);
}

void CConfirmCategoryDialog::hideEvent(QHideEvent *event)
{
    CQuietDialog::hideEvent(event);
    if (!event->spontaneous() && !movingAbove())
        sound.stop();
}
