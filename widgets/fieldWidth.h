#pragma once

class QLineEdit;
class QString;

// The width a line edit needs to show text whole in its own font: the text, its frame and
// margins.
int fieldWidthFor(const QLineEdit *field, const QString &text);
