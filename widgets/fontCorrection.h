#pragma once

#include <functional>

class QString;
class QStyle;
class QWidget;

// The application font at basePointSize + correction points (at least 1), set only when it
// differs from the font in use; a correction of 0 brings the size of the start back. Every
// window built without a font of its own follows it, open ones included.
void applyFontCorrection(int basePointSize, int correction);

// The program's widget style: "windows", with its check boxes, radio buttons, scroll bars,
// arrows and tab scroll buttons enlarged in step with the application font, so that they keep
// their size beside the text after a font correction. basePointSize is the size of the
// application font they are drawn for unscaled.
QStyle *createProgramStyle(int basePointSize);

// Keeps w at the width that width(w) gives (fixed, or as its minimum or maximum; or that as its
// minimum or fixed height), also after its font or style changes (a font correction, a new telegram
// font); a later call for the same dimension replaces the earlier.
enum class WidthKind { Fixed, Minimum, Maximum, MinimumHeight, FixedHeight };
void keepWidth(QWidget *w, std::function<int(QWidget *)> width, WidthKind kind = WidthKind::Fixed);

// Keeps w at the width of sample in its own font.
void setFixedWidthForText(QWidget *w, const QString &sample);

// Keeps w at the width of n digits "0" in its own font.
void setFixedWidthInChars(QWidget *w, int n);
