#pragma once

#include <QString>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;

// Rules that turn typed, committed and pasted text into telegraph text, and the re-flow of
// the editor body. No widgets here: the telegram text widgets apply them.

// What a typed key becomes, decided on the first character of its text.
struct TlgKey
{
    enum Action {
        Base,    // the key goes to the base class unchanged
        Replace, // the key goes to the base class with text instead of its own
        Word     // the key is consumed; text (a spelled-out word) is typed in its place
    };
    Action action = Base;
    QString text;
    bool printable = false; // the first character is printable: the editor checks its limit
};
TlgKey tlgTranslateKey(const QString &keyText);

// Runs a key through the table: base gets the key itself, the key with its translated text,
// or a key event carrying the spelled-out word, typed at once (so that keys already waiting
// come after it). Returns true when the key had printable text (the editor checks its limit).
bool tlgHandleKey(QKeyEvent *event, const std::function<void(QKeyEvent *)> &base);
// The same for an input-method event: its commit string is translated; true when one was
// committed.
bool tlgHandleInputMethod(QInputMethodEvent *event,
                          const std::function<void(QInputMethodEvent *)> &base);

// Text committed by an input method: each character as a key of that text would become.
QString tlgTranslateCommit(const QString &commit);

// Pasted text: upper case, "~" "\" '"' "`" replaced in this order, then nonTlgCharReplace.
QString tlgPasteText(const QString &text);

// A Latin small letter or a small letter above U+007F.
bool tlgIsSmallLetter(QChar c);

// Re-flows and upper-cases text so that no line holds more than maxLineLength counted
// characters (register and line marks take no room; 0 or less: no limit). With wordWrap a
// line breaks at its last blank or punctuation opportunity, else (or when both lie too far
// back) hard before the character beyond the limit. A break never splits an attachment
// marker: it moves before the marker. cursor (a position in text) stays before the same
// character. Returns true when anything changed.
bool tlgFormatText(QString &text, int &cursor, int maxLineLength, bool wordWrap);
