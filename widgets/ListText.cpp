/*
 * Chooses between wrapped and unwrapped lines by comparing the widget's width with lineWidth(), on
 * resizes and on font or style changes. keepLeast() runs again after a change of mode, because the
 * least height includes the horizontal scroll bar only while lines do not wrap.
 */
#include "widgets/ListText.h"

#include "widgets/textSize.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>

ListText::ListText()
{
    setLineWrapMode(NoWrap);
    setReadOnly(true);
    keepLeast();
}

int ListText::lineWidth(const QPlainTextEdit *text)
{
    // The scroll bar counts whether it shows or not, so its coming and going cannot flip the wrap
    // mode.
    return txtGUIWidth(text, 69) + 2 * qCeil(text->document()->documentMargin()) + 2 * text->frameWidth()
           + text->cursorWidth() + 2 + text->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
}

void ListText::fitWrap()
{
    const LineWrapMode mode = width() < lineWidth(this) ? WidgetWidth : NoWrap;
    if (mode != lineWrapMode()) {
        setLineWrapMode(mode);
        keepLeast();
    }
}

// Twelve characters wide; two lines high, with the scroll bar under them while the lines do
// not wrap.
void ListText::keepLeast()
{
    const int frame = 2 * frameWidth();
    const int margins = 2 * qCeil(document()->documentMargin());
    setMinimumWidth(txtGUIWidth(this, 12) + frame + margins);
    const int bar = lineWrapMode() == NoWrap ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    setMinimumHeight(2 * fontMetrics().lineSpacing() + margins + frame + bar);
}

void ListText::resizeEvent(QResizeEvent *event)
{
    // Ahead of the base class, which then handles the resize in the mode chosen for the new width.
    fitWrap();
    QPlainTextEdit::resizeEvent(event);
}

void ListText::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        keepLeast();
        fitWrap();
    }
}
