#include "widgets/QSpinBox_Limits.h"

#include "widgets/textSize.h"

QSpinBox_Limits::QSpinBox_Limits(int value, int min, int max) : QSpinBox(nullptr)
{
    // Range first, so the value is clamped into it and a negative minimum holds.
    setMinimum(min);
    setMaximum(max);
    setValue(value);
    // never narrower than the style draws its arrows and frame (a small font)
    const QString sample = QString::number(max) + QStringLiteral("0000");
    keepWidth(this, [sample](QWidget *w) {
        return qMax(w->fontMetrics().horizontalAdvance(sample), w->minimumSizeHint().width());
    });
}

QSpinBox_Limits::~QSpinBox_Limits() = default;
