#include "widgets/QSpinBox_Limits.h"

#include "widgets/textSize.h"

QSpinBox_Limits::QSpinBox_Limits(int value, int min, int max) : QSpinBox(nullptr)
{
    // Range first, so the value is clamped into it and a negative minimum holds.
    setMinimum(min);
    setMaximum(max);
    setValue(value);
    setFixedWidthForText(this, QString::number(max) + QStringLiteral("0000"));
}

QSpinBox_Limits::~QSpinBox_Limits() = default;
