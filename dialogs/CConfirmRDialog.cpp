/*
 * Shows a receipt number and an operator's name, and queues the confirmation on a button press or
 * when a countdown runs out. showEvent() starts the sound and loads the countdown, the shared Time
 * object drives slotOn_1sec(), and both ways of confirming end in slotPressConfirm(). Refusing
 * only closes the window and queues nothing.
 */
#include "dialogs/CConfirmRDialog.h"

#include "channel/CProcessCKS.h"
#include "core/COptions.h"
#include "core/CSound.h"
#include "core/CTime.h"
#include "widgets/layouts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

CConfirmRDialog *ConfirmRDialog = nullptr;

CConfirmRDialog::CConfirmRDialog(QWidget *parent) : CQuietDialog(parent)
{
    setWindowTitle(QStringLiteral("Подтверждение приема Р"));

    lineEditNumber = new QLineEdit;
    // The pattern also matches an empty text, which is why the confirming code tests for that
    // separately.
    lineEditNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), lineEditNumber));
    lineEditOperator = new QLineEdit(Options.lastOperator);
    buttonConfirm = new QPushButton(QStringLiteral("Подтвердить"));
    buttonCancel = new QPushButton(QStringLiteral("Отказаться"));
    // No default button: Enter confirms nothing.
    for (QPushButton *b : {buttonConfirm, buttonCancel})
        b->setAutoDefault(false);

    auto *fields = new QHBoxLayout1;
    fields->addWidget(new QLabel(QStringLiteral("Р")));
    fields->addWidget(lineEditNumber);
    fields->addWidget(new QLabel(QStringLiteral("Оператор")));
    fields->addWidget(lineEditOperator);
    auto *buttons = new QHBoxLayout1;
    buttons->addWidget(buttonConfirm);
    buttons->addWidget(buttonCancel);
    auto *layout = new QVBoxLayout1;
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(hintText()));
    setLayout(layout);

    connect(buttonConfirm, &QPushButton::pressed, this, &CConfirmRDialog::slotPressConfirm);
    connect(buttonCancel, &QPushButton::pressed, this, &CConfirmRDialog::slotPressCancel);
    connect(&Time, &CTime::signal_1sec, this, &CConfirmRDialog::slotOn_1sec);
    // textChanged is also emitted by setText(), so a number set by setRNumberAndOperator() updates
    // the button just as typing does.
    connect(lineEditNumber, &QLineEdit::textChanged, this,
            [this](const QString &text) { buttonConfirm->setEnabled(!text.isEmpty()); });
}

void CConfirmRDialog::setRNumberAndOperator(int n, const QString &op)
{
    lineEditNumber->setText(QString::number(n));
    lineEditOperator->setText(op);
}

void CConfirmRDialog::slotPressConfirm()
{
    // One line per showing: a press that reaches a hidden dialog sends nothing.
    if (!isVisible() || lineEditNumber->text().isEmpty())
        return;
    // Both texts are read at this moment, so changes the operator made to the number or name are
    // what is queued.
    CProcessCKS::queueReceiptConfirmation(lineEditNumber->text(), lineEditOperator->text());
    sound.stop();
    close();
}

void CConfirmRDialog::slotPressCancel()
{
    close();
}

void CConfirmRDialog::slotOn_1sec()
{
    // 0 means that the option is 0 or that the time has already run out. While the window is
    // hidden or minimised to invisibility by the program, the count stands still.
    if (countdown == 0 || !isVisible())
        return;
    // An incomplete form pauses the countdown without resetting it: with a three-character name
    // and 10 seconds left it stays at 10, and goes on from there once a fourth character is typed.
    if (lineEditOperator->text().size() < 4 || lineEditNumber->text().isEmpty())
        return;
    // With a timeout of 3 the button shows 2, 1 and 0 on successive ticks, and the third tick
    // confirms.
    --countdown;
    buttonConfirm->setText(QStringLiteral("Подтвердить (") + QString::number(countdown)
                           + QStringLiteral(" сек)"));
    if (countdown == 0)
        slotPressConfirm();
}

QWidget *CConfirmRDialog::focusTarget()
{
    return buttonConfirm;
}

void CConfirmRDialog::closeEvent(QCloseEvent *event)
{
    sound.stop();
    CQuietDialog::closeEvent(event);
}

// Deleted while shown (at the end of the run): its sound goes with it.
CConfirmRDialog::~CConfirmRDialog()
{
    if (isVisible())
        sound.stop();
}

void CConfirmRDialog::showEvent(QShowEvent *event)
{
    CQuietDialog::showEvent(event);
    if (event->spontaneous() || movingAbove())
        return; // shown again (after a minimise, or above a modal dialog): no new request
    sound.play(Options.soundRTlgFile, Options.soundRTlgType);
    // Loaded on each real showing, so every new appearance gets the full time, whatever was left
    // of the last one.
    countdown = Options.autoConfirmRTimeOut;
}

// Escape, the procedure closing it and the buttons all end here: the sound never outlives
// the dialog.
void CConfirmRDialog::hideEvent(QHideEvent *event)
{
    CQuietDialog::hideEvent(event);
    // Minimising arrives as a spontaneous hide, so the sound goes on while the request is still
    // open.
    if (!event->spontaneous() && !movingAbove())
        sound.stop();
}
