/*
 * Turns typed keys, input-method commits and pasted text into the capitals, substitutes and
 * spelled-out words of a telegram, and re-flows its body to a line limit. tlgTranslateKey decides
 * for a single key; tlgHandleKey and tlgHandleInputMethod (through tlgTranslateCommit) apply that
 * decision and pass the result to the caller's base handler. Paste bypasses it and runs
 * replacements over the whole string. tlgFormatText stands apart: it edits the caller's text and
 * cursor in place and keeps nothing between calls.
 */
#include "widgets/tlgText.h"

#include "core/CUtils.h"
#include "core/mtk2.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

const QString kFileStart = QStringLiteral("-&FILE-###");
const QString kFileEnd = QStringLiteral("###-&FILE-");

// The spelled-out word of a typed character (the words of nonTlgCharReplace), or an empty
// string.
QString spelledWord(QChar c)
{
    // Only characters in this list become words when typed; any other goes on to the later rules
    // of tlgTranslateKey, even if nonTlgCharReplace would change it.
    static const QString spelled = QStringLiteral(u"\u2116\u20AC!%*;@_");
    return spelled.contains(c) ? nonTlgCharReplace(QString(c)) : QString();
}

// The near equivalent of a character the line lacks, or a null QChar.
QChar replacement(QChar c)
{
    switch (c.unicode()) {
    case '"':
    case '`': return QLatin1Char('\'');
    case '\\': return QLatin1Char('/');
    case '~': return QLatin1Char('-');
    default: return QChar();
    }
}

bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x20 || u == 0x85 || u == 0xA0 || (u > 0x7F && c.isSpace());
}

// Start of the attachment marker that position pos (a break before text[pos]) would split,
// or -1 when it splits none.
int splitMarkerStart(const QString &text, int pos)
{
    for (const QString *marker : {&kFileStart, &kFileEnd}) {
        const int len = marker->size();
        // A marker is split when it starts before pos and ends after it: with 10 characters and
        // pos 12, the starts 3 to 11 are tried.
        for (int s = qMax(0, pos - len + 1); s < pos; ++s)
            if (QStringRef(&text, s, qMin(len, text.size() - s)) == *marker)
                return s;
    }
    return -1;
}

} // namespace

bool tlgIsSmallLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u > 0x7F && c.category() == QChar::Letter_Lowercase);
}

TlgKey tlgTranslateKey(const QString &keyText)
{
    TlgKey key;
    // Arrow keys (no text) and Backspace or Enter (control characters) leave here as Base with
    // printable false.
    if (keyText.isEmpty() || !keyText.at(0).isPrint())
        return key;
    key.printable = true;
    const QChar first = keyText.at(0);
    if (tlgIsSmallLetter(first)) {
        key.action = TlgKey::Replace;
        key.text = tlgToUpper(keyText);
        return key;
    }
    const QString word = spelledWord(first);
    if (!word.isEmpty()) {
        key.action = TlgKey::Word;
        key.text = word;
        return key;
    }
    const QChar near = replacement(first);
    if (!near.isNull()) {
        key.action = TlgKey::Replace;
        // Only the first character is swapped and the rest is upper-cased: "~a" becomes "-A".
        key.text = tlgToUpper(near + keyText.mid(1));
    }
    return key;
}

bool tlgHandleKey(QKeyEvent *event, const std::function<void(QKeyEvent *)> &base)
{
    const TlgKey key = tlgTranslateKey(event->text());
    switch (key.action) {
    case TlgKey::Base:
        base(event);
        break;
    case TlgKey::Replace: {
        QKeyEvent translated(event->type(), event->key(), event->modifiers(), key.text, false, 1);
        base(&translated);
        // base saw only the copy, while Qt reads the original event; without this a key that base
        // ignored would not reach the parent widget.
        event->setAccepted(translated.isAccepted());
        break;
    }
    case TlgKey::Word: {
        // The word's first character (a blank or "(") passes the table unchanged.
        event->accept();
        QKeyEvent word(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key.text, false, 1);
        base(&word);
        break;
    }
    }
    return key.printable;
}

bool tlgHandleInputMethod(QInputMethodEvent *event,
                          const std::function<void(QInputMethodEvent *)> &base)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        base(event);
        return false;
    }
    QInputMethodEvent translated(event->preeditString(), event->attributes());
    // The replacement range refers to text already in the editor, so it stays as it is even when
    // translation changes the length of the commit.
    translated.setCommitString(tlgTranslateCommit(commit), event->replacementStart(),
                               event->replacementLength());
    base(&translated);
    event->setAccepted(translated.isAccepted());
    return commit.at(0).isPrint();
}

QString tlgTranslateCommit(const QString &commit)
{
    QString out;
    out.reserve(commit.size());
    for (const QChar c : commit) {
        const TlgKey key = tlgTranslateKey(QString(c));
        // Base leaves key.text empty, so the character itself has to be added: "a~5" gives "A-5".
        out += key.action == TlgKey::Base ? QString(c) : key.text;
    }
    return out;
}

QString tlgPasteText(const QString &text)
{
    QString t = tlgToUpper(text);
    // These four pairs repeat those of replacement(); a change in one place is needed in the
    // other, or typing and pasting will differ.
    t.replace(QLatin1Char('~'), QLatin1Char('-'));
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    t.replace(QLatin1Char('`'), QLatin1Char('\''));
    return nonTlgCharReplace(t);
}

bool tlgFormatText(QString &text, int &cursor, int maxLineLength, bool wordWrap)
{
    const bool limited = maxLineLength > 0;
    int changes = 0;
    int column = 0;
    int counted = 0;    // counted characters walked so far (the current one included)
    int lineStart = 0;  // position of the first character of the current line
    // Last blank and last punctuation opportunity: position of the break in text (the blank
    // itself, or where a line feed goes) and the count of the character they stand at.
    int blankPos = -1, blankCount = 0;
    int punctPos = -1, punctCount = 0;

    auto insertBreak = [&](int pos, int &i) {
        text.insert(pos, QLatin1Char('\n'));
        // Both positions move with the text, so cursor stays before its character and i stays on
        // the current one.
        if (pos <= cursor)
            ++cursor;
        if (pos <= i)
            ++i;
    };

    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (CUtils::isRegister(c))
            continue;
        // Any control character ends the line, a tab included. Registers are skipped first, so
        // they cannot reset the column.
        if (c.unicode() < 0x20) {
            column = 0;
            lineStart = i + 1;
            continue;
        }
        if (isBlank(c)) {
            blankPos = i;
            blankCount = counted;
        } else if (c.isPunct()) {
            // Opening brackets allow a break before themselves, other marks after. column does not
            // yet include this character: at maxLineLength the mark is itself the overflow, and a
            // break after it would leave the line too long.
            if (c == QLatin1Char('[') || c == QLatin1Char('{') || c == QLatin1Char('(')) {
                punctPos = i;
                punctCount = counted;
            } else if (c != QLatin1Char('\'') && column != maxLineLength) {
                punctPos = i + 1;
                punctCount = counted;
            }
        } else if (tlgIsSmallLetter(c)) {
            const QChar up = tlgToUpper(c);
            if (up != c) {
                text[i] = up;
                ++changes;
            }
        }
        ++column;
        ++counted;
        if (!limited || column <= maxLineLength)
            continue;

        // The line is broken: at the later opportunity, or hard before this character.
        const bool useBlank = blankPos > punctPos;
        const int oppPos = useBlank ? blankPos : punctPos;
        const int oppCount = useBlank ? blankCount : punctCount;
        const int current = counted - 1;
        // An opportunity left from before the last control character fails the lineStart test. The
        // count test rejects one at the very start of the line, which would leave that line empty.
        // With a limit of 5, "AB CDE" overflows at E: 5 - 2 = 3, so the blank becomes the break; "
        // ABCDE" gives 5 - 0 = 5 and breaks hard before E.
        const bool hard = !wordWrap || oppPos < lineStart || current - oppCount >= maxLineLength;
        int breakPos = hard ? i : oppPos; // the new line starts here
        bool replaceBlank = !hard && useBlank;
        if (replaceBlank)
            ++breakPos;
        // The marker's own "-", "&" and "#" count as punctuation, and a hard break can fall on any
        // character, so either kind may land inside a marker.
        const int marker = splitMarkerStart(text, breakPos);
        if (marker > lineStart) {
            breakPos = marker;
            replaceBlank = false;
        }
        if (replaceBlank)
            text[breakPos - 1] = QLatin1Char('\n');
        else
            insertBreak(breakPos, i);
        ++changes;
        lineStart = breakPos + (replaceBlank ? 0 : 1);
        blankPos = punctPos = -1;
        column = 0;
        // Characters from the break up to i already stand on the new line, so column restarts with
        // them, counted by the same rules as the walk: 3 for "CDE" in the example above.
        for (int j = lineStart; j <= i; ++j)
            if (!CUtils::isRegister(text.at(j)) && text.at(j).unicode() >= 0x20)
                ++column;
    }
    return changes > 0;
}
