#pragma once

#include <QString>

class QWidget;

// Horizontal advance of text in the widget's current font (0 without a widget). Lets code
// below the windows size widgets without including widget headers.
int widgetTextWidth(QWidget* widget, const QString& text);
