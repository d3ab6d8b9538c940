#pragma once

class QComboBox;
class QLineEdit;
class QString;

// The width a line edit needs to show text whole in its own font: the text, its frame and
// margins.
int fieldWidthFor(const QLineEdit *field, const QString &text);

// The width a combo box needs to show text whole in its field (the frame, the arrow and, when
// it is editable, the margins of its line edit around the text).
int comboWidthFor(const QComboBox *combo, const QString &text);

// Keeps a combo box as wide as n digits need (comboWidthFor), also after its font changes.
void setComboWidthInDigits(QComboBox *combo, int n, bool fixed = true);
