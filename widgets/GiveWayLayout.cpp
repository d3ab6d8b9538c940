/*
 * Stacks its parts in one column and shares out the height. Each shown part first gets its least
 * height; what is spare goes to the parts that give way, lowest turn number first, and the rest to
 * a filler. setGeometry() places the parts by that division, while the size queries add up the
 * same wanted and least heights. Parts that are empty, such as hidden widgets, take neither height
 * nor spacing.
 */
#include "widgets/GiveWayLayout.h"

#include "widgets/PageScroll.h"

#include <QWidget>

#include <algorithm>

GiveWayLayout::GiveWayLayout()
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(2);
}

GiveWayLayout::~GiveWayLayout()
{
    // The layout owns the items but not their widgets, which belong to their parent widget.
    for (const Part &p : qAsConst(parts))
        delete p.item;
}

void GiveWayLayout::add(QWidget *w, Kind kind, int turn)
{
    addChildWidget(w);
    parts.append({new QWidgetItem(w), kind, turn});
    invalidate();
}

void GiveWayLayout::addKeeping(QWidget *w)
{
    add(w, Keeping, 0);
}

void GiveWayLayout::addGivingWay(QWidget *w, int turn)
{
    add(w, GivingWay, turn);
}

void GiveWayLayout::addFiller(QWidget *w)
{
    add(w, Filler, 0);
}

void GiveWayLayout::addItem(QLayoutItem *item)
{
    // Items that come in through the general QLayout interface never give way.
    parts.append({item, Keeping, 0});
    invalidate();
}

int GiveWayLayout::count() const
{
    return parts.size();
}

QLayoutItem *GiveWayLayout::itemAt(int index) const
{
    return index >= 0 && index < parts.size() ? parts.at(index).item : nullptr;
}

QLayoutItem *GiveWayLayout::takeAt(int index)
{
    // QLayout's callers loop until they get null, so an index out of range must return it. A taken
    // item belongs to the caller.
    if (index < 0 || index >= parts.size())
        return nullptr;
    QLayoutItem *item = parts.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations GiveWayLayout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

int GiveWayLayout::wanted(const Part &p, int width) const
{
    const QLayoutItem *item = p.item;
    const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return qBound(item->minimumSize().height(), h, item->maximumSize().height());
}

int GiveWayLayout::least(const Part &p, int width) const
{
    // A keeping part's least height is its wanted one, so it is never squeezed.
    if (p.kind == Keeping)
        return wanted(p, width);
    return p.item->minimumSize().height();
}

int GiveWayLayout::spacingTotal() const
{
    // Three shown parts with a spacing of 2 need 4, whatever hidden parts lie between them.
    const int shown = std::count_if(parts.begin(), parts.end(), [](const Part &p) { return !p.item->isEmpty(); });
    return shown > 1 ? (shown - 1) * spacing() : 0;
}

QList<int> GiveWayLayout::heightsFor(const QSize &size) const
{
    const int width = size.width();
    QList<int> heights;
    int used = spacingTotal();
    for (const Part &p : parts) {
        const int h = p.item->isEmpty() ? 0 : least(p, width);
        heights << h;
        used += h;
    }
    // With 100 high, spacing 4 and least heights of 30 (keeping), 20 (giving way, wants 50) and 10
    // (filler), 36 is spare: the second grows to 50 and the filler to 16. Where spare is negative,
    // nothing is shared out and the column runs past its rectangle.
    int spare = size.height() - used;
    QList<int> turns;
    for (const Part &p : parts)
        if (p.kind == GivingWay && !turns.contains(p.turn))
            turns << p.turn;
    std::sort(turns.begin(), turns.end());
    // Within one turn the parts are served in the order they were added, each up to its wanted
    // height before the next gets anything.
    for (const int turn : qAsConst(turns))
        for (int i = 0; i < parts.size() && spare > 0; ++i) {
            const Part &p = parts.at(i);
            if (p.kind != GivingWay || p.turn != turn || p.item->isEmpty())
                continue;
            const int more = qMin(spare, wanted(p, width) - heights[i]);
            if (more > 0) {
                heights[i] += more;
                spare -= more;
            }
            // Rows that scroll take whole rows only; what a cut row would have had goes on.
            if (const auto *rows = qobject_cast<const RowsScroll *>(p.item->widget()); rows && heights[i] < wanted(p, width)) {
                // If 50 was given and the whole rows take 40, the other 10 returns to spare for
                // later parts. The least height still holds, even where it cuts a row.
                const int whole = qMax(least(p, width), rows->wholeRowsHeight(width, heights[i]));
                if (whole < heights[i]) {
                    spare += heights[i] - whole;
                    heights[i] = whole;
                }
            }
        }
    // Only the first shown filler grows, and not beyond its maximum; what is left then stays empty
    // at the bottom.
    for (int i = 0; i < parts.size() && spare > 0; ++i)
        if (parts.at(i).kind == Filler && !parts.at(i).item->isEmpty()) {
            heights[i] = qMin(heights[i] + spare, parts.at(i).item->maximumSize().height());
            break;
        }
    return heights;
}

void GiveWayLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<int> heights = heightsFor(rect.size());
    int y = rect.y();
    for (int i = 0; i < parts.size(); ++i) {
        QLayoutItem *item = parts.at(i).item;
        // A skipped part must not move y on, or the column would take more spacing than
        // heightsFor() reckoned with.
        if (item->isEmpty())
            continue;
        item->setGeometry(QRect(rect.x(), y, rect.width(), heights.at(i)));
        y += heights.at(i) + spacing();
    }
}

bool GiveWayLayout::hasHeightForWidth() const
{
    return true;
}

int GiveWayLayout::heightForWidth(int width) const
{
    return columnHeight(width, false);
}

int GiveWayLayout::minimumHeightForWidth(int width) const
{
    return columnHeight(width, true);
}

int GiveWayLayout::columnHeight(int width, bool atLeast) const
{
    int h = spacingTotal();
    // A filler counts with its least height even in the preferred height, as it lives on what the
    // others leave.
    for (const Part &p : parts)
        if (!p.item->isEmpty())
            h += atLeast || p.kind == Filler ? least(p, width) : wanted(p, width);
    return h;
}

QSize GiveWayLayout::minimumSize() const
{
    return stacked(&QLayoutItem::minimumSize);
}

QSize GiveWayLayout::sizeHint() const
{
    return stacked(&QLayoutItem::sizeHint);
}

QSize GiveWayLayout::stacked(QSize (QLayoutItem::*size)() const) const
{
    // The column is as wide as its widest part. The heights here are the items' own, not those for
    // a given width, and a filler counts with its full size hint.
    QSize s(0, spacingTotal());
    for (const Part &p : parts)
        if (!p.item->isEmpty()) {
            const QSize m = (p.item->*size)();
            s.setWidth(qMax(s.width(), m.width()));
            s.rheight() += m.height();
        }
    return s;
}
