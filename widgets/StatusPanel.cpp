#include "widgets/StatusPanel.h"

#include <QEvent>
#include <QGroupBox>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

void StatusPanel::setBoxes(QGroupBox *a, QGroupBox *b, QGroupBox *c)
{
    boxes = {a, b, c};
    for (QGroupBox *box : boxes)
        box->setParent(this);
}

int StatusPanel::arrange(int width)
{
    if (boxes.size() != 3)
        return minimumHeight();
    const int row = 4 * fontMetrics().boundingRect(QStringLiteral("X")).height();
    const int margin = 1;
    const int gap = 2;
    const int right = qMax(width - margin, margin + 1);
    // The lines: a box goes on to the next where the line has no room for it.
    QVector<int> lineOf(3);
    QVector<int> xOf(3);
    int x = margin;
    int line = 0;
    for (int i = 0; i < 3; ++i) {
        const int w = i == 2 ? boxes[i]->minimumSizeHint().width() : boxes[i]->width();
        if (x > margin && x + w > right) {
            ++line;
            x = margin;
        }
        lineOf[i] = line;
        xOf[i] = x;
        x += w + gap;
    }
    // One line is 4 "X" high; lines of a wrapped panel are as high as their boxes need, and so
    // is one line where that is more (a small font).
    QVector<int> lineHeight(line + 1, line == 0 ? row : 0);
    for (int i = 0; i < 3; ++i)
        lineHeight[lineOf[i]] = qMax(lineHeight[lineOf[i]], boxes[i]->minimumSizeHint().height());
    int y = margin;
    for (int l = 0; l <= line; ++l) {
        for (int i = 0; i < 3; ++i) {
            if (lineOf[i] != l)
                continue;
            // The third box takes the rest of its line.
            const int w = i == 2 ? qMax(boxes[i]->minimumSizeHint().width(), right - xOf[i]) : boxes[i]->width();
            boxes[i]->setGeometry(xOf[i], y, w, lineHeight[l]);
        }
        y += lineHeight[l] + (l < line ? gap : 0);
    }
    const int height = y + margin;
    setFixedHeight(height);
    setMinimumWidth(qMax(boxes[0]->width(), boxes[1]->width()) + 2 * margin);
    return height;
}

StatusScroll::StatusScroll(StatusPanel *panel) : PageScroll(panel), panel(panel)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitHeight();
}

void StatusScroll::resizeEvent(QResizeEvent *event)
{
    PageScroll::resizeEvent(event);
    fitHeight();
}

bool StatusScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange))
        QTimer::singleShot(0, this, [this] { fitHeight(); });
    return PageScroll::eventFilter(watched, event);
}

void StatusScroll::fitHeight()
{
    const int height = panel->arrange(width());
    const bool bar = panel->minimumWidth() > width();
    setFixedHeight(height + (bar ? horizontalScrollBar()->sizeHint().height() : 0));
}
