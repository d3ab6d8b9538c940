/*
 * Keeps the body's minimum height at a fixed number of text lines and offers that same height as
 * its size hint. The height is worked out anew when the font, the style, the application font or
 * the horizontal scroll range changes, since each can alter the line height or the room the scroll
 * bar takes.
 */
#include "widgets/EditorBody.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>

EditorBody::EditorBody() : CTlgTextEdit(nullptr)
{
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keepLines(); });
    // The style's scroll bar grows with the application font, also where this body keeps a font
    // of its own.
    connect(qApp, &QGuiApplication::fontChanged, this, [this] { keepLines(); });
    keepLines();
}

QSize EditorBody::sizeHint() const
{
    return QSize(CTlgTextEdit::sizeHint().width(), minimumHeight());
}

bool EditorBody::event(QEvent *event)
{
    const bool done = CTlgTextEdit::event(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        keepLines();
        break;
    default:
        break;
    }
    return done;
}

void EditorBody::keepLines()
{
    // The range tells whether a bar is needed even before the window is shown, when isVisible()
    // would still be false.
    const bool bar = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                     || (horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                         && horizontalScrollBar()->maximum() > horizontalScrollBar()->minimum());
    // With a line spacing of 20, a margin of 4 and a frame of 1 this gives 80 + 8 + 2 = 90, and
    // 106 with a bar of 16.
    setMinimumHeight(lines * fontMetrics().lineSpacing() + 2 * qCeil(document()->documentMargin())
                     + 2 * frameWidth()
                     + (bar ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0));
}
