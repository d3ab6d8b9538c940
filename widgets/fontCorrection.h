#pragma once

class QStyle;

// The application font at basePointSize + correction points (at least 1), set only when it
// differs from the font in use; a correction of 0 brings the size of the start back. Every
// window built without a font of its own follows it, open ones included.
void applyFontCorrection(int basePointSize, int correction);

// The program's widget style: "windows", with its check boxes, radio buttons, scroll bars,
// arrows and tab scroll buttons enlarged in step with the application font, so that they keep
// their size beside the text after a font correction. basePointSize is the size of the
// application font they are drawn for unscaled.
QStyle *createProgramStyle(int basePointSize);
