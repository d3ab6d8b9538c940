#pragma once

#include <functional>

class QComboBox;
class QLineEdit;
class QString;
class QWidget;

// Sizes given in text. The measures take the widget's font as it is now; the keepers set a
// size from such a measure and set it again whenever the widget's font or style changes (a
// font correction, a new telegram font), so that every size given in text follows the font.

// The width of n digits "0" in w's font (0 without a widget).
int txtGUIWidth(const QWidget *w, int n);

// The width a line edit needs to show text whole in its own font: the text, its frame and
// margins.
int fieldWidthFor(const QLineEdit *field, const QString &text);

// The width a combo box needs to show text whole in its field (the frame, the arrow and, when
// it is editable, the margins of its line edit around the text).
int comboWidthFor(const QComboBox *combo, const QString &text);

// Runs apply(w) now and again after each change of w's font or style. A later call with the
// same key replaces the earlier one; keys of the keepers below are theirs.
void keepSize(QWidget *w, const char *key, std::function<void(QWidget *)> apply);

// Keeps w at the width that width(w) gives: fixed, or as its minimum or maximum.
enum class WidthKind { Fixed, Minimum, Maximum };
void keepWidth(QWidget *w, std::function<int(QWidget *)> width, WidthKind kind = WidthKind::Fixed);

// Keeps w at the height that height(w) gives: fixed, or as its minimum. A kept height and a
// kept width live side by side.
enum class HeightKind { Fixed, Minimum };
void keepHeight(QWidget *w, std::function<int(QWidget *)> height, HeightKind kind = HeightKind::Fixed);

// Keeps w at the width of sample in its own font.
void setFixedWidthForText(QWidget *w, const QString &sample);

// Keeps w at the width of n digits "0" in its own font.
void setFixedWidthInChars(QWidget *w, int n);

// Keeps a combo box as wide as n digits need (comboWidthFor): fixed, or as its minimum.
void setComboWidthInDigits(QComboBox *combo, int n, bool fixed = true);
