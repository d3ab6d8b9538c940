/*
 * Runs a modal prompt around one number box. exec(value_, title) loads the box and resets the
 * result before the event loop starts; slotApply() copies the number back and ends the loop.
 */
#include "dialogs/CEditCounterDialog.h"

#include "widgets/QSpinBox_Limits.h"
#include "widgets/layouts.h"

#include <QPushButton>

CEditCounterDialog::CEditCounterDialog(QWidget *parent) : QDialog(parent)
{
    spinBox = new QSpinBox_Limits(0, 0, 999);
    buttonApply = new QPushButton(QStringLiteral("Применить"));
    buttonCancel = new QPushButton(QStringLiteral("Отменить"));

    // Four columns: the number box stands centred above the two buttons.
    auto *layout = new QGridLayout1;
    // The box takes columns 1 and 2, the buttons columns 0-1 and 2-3, so it overlaps half of each.
    layout->addWidget(spinBox, 0, 1, 1, 2);
    layout->addWidget(buttonApply, 1, 0, 1, 2);
    layout->addWidget(buttonCancel, 1, 2, 1, 2);
    setLayout(layout);

    connect(buttonApply, &QPushButton::pressed, this, &CEditCounterDialog::slotApply);
    connect(buttonCancel, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CEditCounterDialog::~CEditCounterDialog() = default;

int CEditCounterDialog::exec(int value_, const QString &title)
{
    setWindowTitle(title);
    spinBox->setValue(value_);
    // Outside the box's range, so it cannot be mistaken for an entered number.
    value = -1;
    return QDialog::exec();
}

void CEditCounterDialog::slotApply()
{
    value = spinBox->value();
    done(1);
}
