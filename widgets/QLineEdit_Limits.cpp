#include "widgets/QLineEdit_Limits.h"

#include "widgets/textSize.h"

QLineEdit_Limits::QLineEdit_Limits(const QString &text, int maxLength) : QLineEdit(nullptr)
{
    // The width is decided on the text as passed, before the field cuts it to maxLength.
    const QString sample = text.size() == maxLength
                               ? text + QStringLiteral("00")
                               : QString(qMax(0, maxLength) + 2, QLatin1Char('0'));
    setText(text);
    setMaxLength(maxLength);
    setFixedWidthForText(this, sample);
}

QLineEdit_Limits::~QLineEdit_Limits() = default;
