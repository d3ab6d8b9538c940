/*
 * Measures text with a widget's own font metrics.
 */
#include "platform/widgetMetrics.h"

#include <QFontMetrics>
#include <QWidget>

int widgetTextWidth(QWidget* widget, const QString& text)
{
    if (!widget)
        return 0;
    // Advance, not ink width, so trailing spaces count.
    return widget->fontMetrics().horizontalAdvance(text);
}
