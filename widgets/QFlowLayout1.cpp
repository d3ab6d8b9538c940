/*
 * Lays items out from left to right and starts a new line when the next widget would pass the
 * right edge. heightForWidth() and setGeometry() both go through arrange(), the first without
 * moving anything, so the height asked for and the placement follow the same line breaks.
 * Stretches and sideways-expanding widgets share the room left on their line. Hidden widgets take
 * no room and no gap.
 */
#include "widgets/QFlowLayout1.h"

#include <QSpacerItem>
#include <QWidget>

namespace {

bool isStretch(QLayoutItem *item)
{
    return item->spacerItem() != nullptr;
}

// A widget that expands sideways: its size hint, and a stretch's share of the room over.
bool isExpanding(QLayoutItem *item)
{
    return item->widget() && (item->expandingDirections() & Qt::Horizontal);
}

// An item's height on a line of that width: its hint's, or, where the line is narrower than its
// hint and it wraps its text, the height it takes at the line's width.
int heightOn(QLayoutItem *item, int lineWidth)
{
    const QSize hint = item->sizeHint();
    if (hint.width() > lineWidth && item->hasHeightForWidth())
        return qMax(hint.height(), item->heightForWidth(lineWidth));
    return hint.height();
}

} // namespace

QFlowLayout1::QFlowLayout1()
{
    setContentsMargins(1, 1, 1, 1);
    setSpacing(2);
}

QFlowLayout1::~QFlowLayout1()
{
    // The layout owns its items, so they go with it; takeAt() returns null once the list is empty,
    // which ends the loop. Deleting an item does not delete its widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void QFlowLayout1::addStretch()
{
    addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void QFlowLayout1::addItem(QLayoutItem *item)
{
    items.append(item);
    invalidate();
}

int QFlowLayout1::count() const
{
    return items.size();
}

QLayoutItem *QFlowLayout1::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how callers walking a layout find its
    // end.
    return items.value(index);
}

QLayoutItem *QFlowLayout1::takeAt(int index)
{
    if (index < 0 || index >= items.size())
        return nullptr;
    QLayoutItem *item = items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations QFlowLayout1::expandingDirections() const
{
    return Qt::Horizontal;
}

bool QFlowLayout1::hasHeightForWidth() const
{
    return true;
}

int QFlowLayout1::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize QFlowLayout1::minimumSize() const
{
    QSize size;
    // Each widget can have a line to itself, so the least width is that of the widest one, not the
    // sum.
    for (QLayoutItem *item : items)
        if (!item->isEmpty() && !isStretch(item))
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize QFlowLayout1::sizeHint() const
{
    // The hint is for all the shown widgets side by side on one line, without wrapping.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem *item : items) {
        if (item->isEmpty() || isStretch(item))
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return QSize(width + qMax(0, shown - 1) * spacing() + m.left() + m.right(),
                 height + m.top() + m.bottom());
}

void QFlowLayout1::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Works in two passes: the first gathers lines with their widths and heights, the second places
// them. The room over on a line is known only once the line is complete, so the stretches cannot
// be sized earlier.
int QFlowLayout1::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    const QMargins m = contentsMargins();

    // Lines of items: widgets at their size hint, a line broken before the widget that would
    // pass the right edge.
    struct Line
    {
        QList<QLayoutItem *> items;
        int width = 0;  // widgets and the gaps between them
        int height = 0;
        int widgets = 0;
        int stretches = 0;
    };
    QList<Line> lines{Line()};
    for (QLayoutItem *item : items) {
        Line *line = &lines.last();
        // Spacer items report themselves as empty, so the stretch test is needed to keep them from
        // being dropped as hidden.
        if (!isStretch(item) && item->isEmpty())
            continue; // a hidden widget
        // A stretch adds no width and no gap and never breaks a line; it stays on the line of the
        // widget before it, even if the next widget wraps.
        if (isStretch(item)) {
            line->items << item;
            ++line->stretches;
            continue;
        }
        const QSize hint = item->sizeHint();
        const int needed = line->widgets > 0 ? gap + hint.width() : hint.width();
        // The first widget of a line is taken however wide it is. With an area of 100, a gap of 2
        // and widgets 40, 40 and 30 wide, the first two make 82; the third would make 114 and
        // starts a new line.
        if (line->widgets > 0 && line->width + needed > area.width()) {
            lines << Line();
            line = &lines.last();
        }
        line->items << item;
        // Worked out anew, because after a break the widget is the first on its line and has no
        // gap before it.
        line->width += line->widgets > 0 ? gap + hint.width() : hint.width();
        line->height = qMax(line->height, heightOn(item, area.width()));
        ++line->widgets;
        if (isExpanding(item))
            ++line->stretches;
    }

    int y = area.y();
    bool first = true;
    for (const Line &line : lines) {
        if (line.widgets == 0)
            continue;
        if (!first)
            y += gap;
        first = false;
        if (apply) {
            // The remainder goes out pixel by pixel to the first takers: 11 pixels over three
            // stretches give 4, 4 and 3, so the line is filled exactly.
            const int room = qMax(0, area.width() - line.width);
            const int share = line.stretches > 0 ? room / line.stretches : 0;
            int rest = line.stretches > 0 ? room % line.stretches : 0;
            int x = area.x();
            bool widgetBefore = false;
            for (QLayoutItem *item : line.items) {
                if (isStretch(item)) {
                    const int w = share + (rest-- > 0 ? 1 : 0);
                    item->setGeometry(QRect(x, y, w, line.height));
                    x += w;
                    continue;
                }
                if (widgetBefore)
                    x += gap;
                const QSize hint = item->sizeHint();
                const int grow = isExpanding(item) ? share + (rest-- > 0 ? 1 : 0) : 0;
                // A widget wider than the area is narrowed to it, the same width at which
                // heightOn() measured its wrapped height.
                const int w = qMin(hint.width() + grow, area.width());
                const int h = heightOn(item, area.width());
                // Lower widgets are centred in the height of their line.
                item->setGeometry(QRect(x, y + (line.height - h) / 2, w, h));
                x += hint.width() + grow;
                widgetBefore = true;
            }
        }
        y += line.height;
    }
    // Taking off area.y() makes the result independent of where the rectangle lies; without any
    // widget shown only the margins remain.
    return y - area.y() + m.top() + m.bottom();
}
