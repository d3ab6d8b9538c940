#include "widgets/fieldWidth.h"

#include <QFontMetrics>
#include <QLineEdit>

int fieldWidthFor(const QLineEdit *field, const QString &text)
{
    // The style's size hint holds 17 "x" inside the frame and margins.
    const QFontMetrics fm = field->fontMetrics();
    const int around = field->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    return fm.horizontalAdvance(text) + around + 2;
}
