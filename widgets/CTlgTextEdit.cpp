/*
 * Takes typed, composed and pasted text into a plain-text editor as telegraph text and then brings
 * the lines within the limit. Keys and input-method text pass through shared handlers that report
 * whether the input was printable; only then is the cursor's line checked, and a line over the
 * limit has the whole text formatted. A paste skips that check and formats at once. A limit of 0
 * or less turns both off.
 */
#include "widgets/CTlgTextEdit.h"

#include "core/CUtils.h"
#include "widgets/tlgText.h"
#include "widgets/textSize.h"

#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

CTlgTextEdit::CTlgTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // The view must not wrap by itself: the limit checks and cursorLine() count blocks, so a line
    // on screen has to be one block.
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

CTlgTextEdit::~CTlgTextEdit() = default;

void CTlgTextEdit::setMaxLineLength(int n)
{
    maxLineLength = n;
    placeLimit();
}

void CTlgTextEdit::placeLimit()
{
    limitX = maxLineLength > 0 ? txtGUIWidth(this, maxLineLength + 1) : 0;
    viewport()->update();
}

void CTlgTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeLimit();
}

int CTlgTextEdit::cursorLine() const
{
    return textCursor().blockNumber();
}

int CTlgTextEdit::cursorPos() const
{
    return textCursor().positionInBlock();
}

void CTlgTextEdit::checkAndWrapLine()
{
    if (maxLineLength <= 0)
        return;
    QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    const int before = CUtils::removeRegisters(line.left(cursor.positionInBlock())).size();
    // The whole line counts too: a character typed into the middle of a full line, or after
    // the end of one, must not leave it over the limit.
    const int whole = CUtils::removeRegisters(line).size();
    if (wordWrap) {
        if (before >= maxLineLength || whole > maxLineLength)
            formatText();
        return;
    }
    // With a limit of 5 and the cursor after ABCDE in ABCDEFG, FG moves to a new line and the
    // cursor goes with it.
    if (before == maxLineLength) {
        cursor.insertBlock();
        setTextCursor(cursor);
        // The part moved down can itself be over the limit, which one break does not cure.
        if (CUtils::removeRegisters(cursor.block().text()).size() > maxLineLength)
            formatText();
    } else if (before > maxLineLength || whole > maxLineLength) {
        formatText();
    }
}

bool CTlgTextEdit::formatText()
{
    QString text = toPlainText();
    int position = textCursor().position();
    if (!tlgFormatText(text, position, maxLineLength, wordWrap))
        return false;
    // The earlier state is put back afterwards, so a caller that has already blocked the signals
    // keeps them blocked.
    const bool wasBlocked = blockSignals(true);
    setPlainText(text);
    // setPlainText() leaves the cursor at the start; the position is bounded because QTextCursor
    // refuses one beyond the text.
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, position, text.size()));
    setTextCursor(cursor);
    blockSignals(wasBlocked);
    return true;
}

void CTlgTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool printable =
        tlgHandleKey(event, [this](QKeyEvent *e) { QPlainTextEdit::keyPressEvent(e); });
    if (printable && maxLineLength > 0)
        checkAndWrapLine();
}

void CTlgTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const bool printable = tlgHandleInputMethod(
        event, [this](QInputMethodEvent *e) { QPlainTextEdit::inputMethodEvent(e); });
    if (printable && maxLineLength > 0)
        checkAndWrapLine();
}

void CTlgTextEdit::paintEvent(QPaintEvent *event)
{
    // The text is painted first, so that the limit line lies over it.
    QPlainTextEdit::paintEvent(event);
    if (limitX == 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(QBrush(limitColor), 1, Qt::SolidLine));
    painter.drawLine(limitX, 0, limitX, viewport()->height() - 1);
}

void CTlgTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertPlainText(tlgPasteText(source->text()));
    if (maxLineLength > 0)
        formatText();
}
