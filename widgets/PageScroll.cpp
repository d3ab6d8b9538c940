/*
 * Scrolls a page that is too high for its room, and lets groups of rows inside a page scroll by
 * themselves without showing rows cut in half. PageScroll sets its scroll bar policy from
 * neededHeight() on resizes and on layout requests of the page. RowsScroll reports its heights to
 * the layout around it, and after such changes schedules keepWholeRow(), which corrects the scroll
 * position once the new geometry is in place. The row to fit and the held row steer both the
 * heights and the position.
 */
#include "widgets/PageScroll.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <climits>

int TabPage::heightForWidth(int width) const
{
    if (layout() && layout()->hasHeightForWidth())
        return layout()->minimumHeightForWidth(width);
    return QWidget::heightForWidth(width);
}

PageScroll::PageScroll(QWidget *page)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(page);
    // A focused widget higher than the view is left where it is, since it could not be shown whole
    // anyway.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now) && now->height() <= viewport()->height())
            ensureWidgetVisible(now, 0, 0);
    });
}

void PageScroll::keyPressEvent(QKeyEvent *event)
{
    // An ignored key event goes on to the parent widget; the base class would use arrow and page
    // keys to scroll.
    event->ignore();
}

int PageScroll::neededHeight(int width) const
{
    const QWidget *page = widget();
    if (page->hasHeightForWidth())
        return page->heightForWidth(width);
    return qMax(page->minimumSizeHint().height(), page->minimumHeight());
}

void PageScroll::fitBar()
{
    if (!widget())
        return;
    // The viewport's size as if no scroll bar were shown, so the answer does not depend on whether
    // the bar is there now.
    const QSize room = maximumViewportSize();
    setVerticalScrollBarPolicy(neededHeight(room.width()) <= room.height() ? Qt::ScrollBarAlwaysOff
                                                                           : Qt::ScrollBarAsNeeded);
}

void PageScroll::resizeEvent(QResizeEvent *event)
{
    // The policy is settled first, so that the base class works out the page's size with the right
    // bar.
    fitBar();
    QScrollArea::resizeEvent(event);
}

bool PageScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        fitBar();
    return QScrollArea::eventFilter(watched, event);
}

namespace {

// The height a widget takes at a width, within its own bounds.
int heightAt(const QWidget *w, int width)
{
    const int h = w->hasHeightForWidth() && width > 0 ? w->heightForWidth(width) : w->sizeHint().height();
    return qBound(w->minimumHeight(), qMax(h, w->minimumSizeHint().height()), w->maximumHeight());
}

} // namespace

RowsScroll::RowsScroll(QWidget *rows) : PageScroll(rows)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void RowsScroll::setRowToFit(QWidget *row)
{
    if (fit == row)
        return;
    fit = row;
    // The least height is taken from this row, so the layout around the area has to ask for it
    // again.
    updateGeometry();
}

QList<QWidget *> RowsScroll::rows() const
{
    QList<QWidget *> found;
    const QLayout *l = widget() ? widget()->layout() : nullptr;
    // isHidden() is true only for rows hidden themselves, so rows also count while the page around
    // them is not on screen yet.
    for (int i = 0; l && i < l->count(); ++i)
        if (QWidget *w = l->itemAt(i)->widget(); w && !w->isHidden())
            found << w;
    return found;
}

QList<QWidget *> RowsScroll::wholeRows() const
{
    QList<QWidget *> found;
    const QRect view = viewport()->rect();
    for (QWidget *row : rows()) {
        const QRect r(row->mapTo(viewport(), QPoint(0, 0)), row->size());
        if (!r.isEmpty() && view.contains(r))
            found << row;
    }
    return found;
}

QList<QWidget *> RowsScroll::cutRows() const
{
    QList<QWidget *> found;
    const QRect view = viewport()->rect();
    for (QWidget *row : rows()) {
        const QRect r(row->mapTo(viewport(), QPoint(0, 0)), row->size());
        if (!r.isEmpty() && view.intersects(r) && !view.contains(r))
            found << row;
    }
    return found;
}

// Worked out from the layout's margins and spacing, not from the rows' present places, so it can
// answer for a width the area does not have. With a top margin of 4, a spacing of 2 and rows 20
// and 30 high, the spans are (4, 24) and (26, 56).
QList<QPair<int, int>> RowsScroll::rowSpans(int width) const
{
    const QLayout *l = widget()->layout();
    const QMargins m = l ? l->contentsMargins() : QMargins();
    const int spacing = l ? qMax(0, l->spacing()) : 0;
    QList<QPair<int, int>> spans;
    int y = m.top();
    for (QWidget *row : rows()) {
        const int h = heightAt(row, width);
        spans << qMakePair(y, y + h);
        y += h + spacing;
    }
    return spans;
}

// Tries each run of neighbouring rows and keeps the highest that fits. With no frame, spans (4,
// 24), (26, 46) and (48, 68) and 50 offered, the first two rows need 46, the last two 42 and all
// three 68, so the answer is 46.
int RowsScroll::wholeRowsHeight(int width, int offered) const
{
    if (!widget() || offered >= rowsHeight(width))
        return offered;
    // Lower than all the rows: the scroll bar stands beside them.
    const int frame = 2 * frameWidth();
    const QList<QPair<int, int>> spans = rowSpans(width - frame - verticalScrollBar()->sizeHint().width());
    // The row held in view, or else the row to fit, is among those shown; higher than the room,
    // it cannot be whole: as much of it as there is room for.
    const QWidget *shown = held && !held->isHidden() ? held.data() : fit && !fit->isHidden() ? fit : nullptr;
    const int fitAt = shown ? rows().indexOf(const_cast<QWidget *>(shown)) : -1;
    if (fitAt >= 0 && spans.at(fitAt).second - spans.at(fitAt).first > offered - frame)
        return offered;
    int best = -1;
    for (int i = 0; i < spans.size(); ++i)
        for (int j = i; j < spans.size(); ++j) {
            if (fitAt >= 0 && (fitAt < i || fitAt > j))
                continue;
            // scrolled to the top, the margin above the first row shows too
            const int h = spans.at(j).second - (i == 0 ? 0 : spans.at(i).first) + frame;
            if (h <= offered)
                best = qMax(best, h);
        }
    return best < 0 ? offered : best;
}

// A position worth trying puts a row's top at the view's top or a row's bottom at the view's
// bottom; each is bounded to the bar's range, and the nearest one that cuts no row wins. With
// spans (4, 24), (26, 46) and (48, 68), a view of 46 and a bar maximum of 26, positions 0 and 26
// cut nothing while 4 and 22 do. From 10 the answer is 0, from 15 it is 26.
int RowsScroll::uncutPosition() const
{
    const QScrollBar *bar = verticalScrollBar();
    const int view = viewport()->height();
    QList<QPair<int, int>> spans;
    int heldAt = -1;
    for (QWidget *row : rows()) {
        if (row == held)
            heldAt = spans.size();
        const int y = row->mapTo(widget(), QPoint(0, 0)).y();
        spans << qMakePair(y, y + row->height());
    }
    QList<int> candidates{0};
    for (const auto &span : qAsConst(spans))
        candidates << span.first << span.second - view;
    const int now = bar->value();
    int best = -1;
    for (int v : qAsConst(candidates)) {
        v = qBound(bar->minimum(), v, bar->maximum());
        bool cut = false;
        int whole = 0;
        // Without a held row among those shown, the condition counts as met from the start.
        bool heldWhole = heldAt < 0;
        for (int i = 0; i < spans.size(); ++i) {
            const int top = spans.at(i).first - v;
            const int bottom = spans.at(i).second - v;
            if (bottom <= 0 || top >= view)
                continue;
            if (top < 0 || bottom > view) {
                cut = true;
                break;
            }
            ++whole;
            heldWhole = heldWhole || i == heldAt;
        }
        // A position that shows only a gap between rows has nothing cut either, hence the demand
        // for at least one whole row.
        if (!cut && whole > 0 && heldWhole && (best < 0 || qAbs(v - now) < qAbs(best - now)))
            best = v;
    }
    return best;
}

// All the rows shown need no scroll bar beside them.
int RowsScroll::rowsHeight(int width) const
{
    const QWidget *contents = widget();
    return contents->hasHeightForWidth() && width > 0 ? contents->heightForWidth(width)
                                                      : contents->sizeHint().height();
}

int RowsScroll::leastHeight() const
{
    // At its least height the area normally has its scroll bar showing, so the rows are measured
    // at the width left beside it.
    const int width = this->width() - verticalScrollBar()->sizeHint().width();
    int least = -1;
    if (fit && !fit->isHidden()) {
        least = heightAt(fit, width);
    } else {
        for (QWidget *row : rows())
            least = least < 0 ? heightAt(row, width) : qMin(least, heightAt(row, width));
    }
    if (least < 0)
        return 0;
    const QMargins m = widget()->layout() ? widget()->layout()->contentsMargins() : QMargins();
    return least + m.top() + m.bottom();
}

int RowsScroll::heightForWidth(int width) const
{
    return rowsHeight(width);
}

int RowsScroll::neededHeight(int width) const
{
    return rowsHeight(width);
}

QSize RowsScroll::sizeHint() const
{
    return QSize(widget()->sizeHint().width(), rowsHeight(width()));
}

// As wide as the rows with the scroll bar beside them, and one row high.
QSize RowsScroll::minimumSizeHint() const
{
    // The lower of the two, so that rows which together need less than leastHeight() do not ask
    // for more than their full height.
    return QSize(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                 qMin(rowsHeight(width()), leastHeight()));
}

void RowsScroll::showRow(QWidget *row)
{
    // After the layout has taken the change that asked for it.
    QPointer<QWidget> target(row);
    // The row may be deleted or moved out of the contents before the timer fires, so it is checked
    // again then. A row higher than the view is scrolled to its top.
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !widget() || !widget()->isAncestorOf(target))
            return;
        if (target->height() <= viewport()->height())
            ensureWidgetVisible(target, 0, 0);
        else
            verticalScrollBar()->setValue(target->mapTo(widget(), QPoint(0, 0)).y());
    });
}

void RowsScroll::holdRow(QWidget *row)
{
    // Only remembers the row; the next keepWholeRow() does the scrolling. The guarded pointer
    // turns null if the row is deleted.
    held = row;
}

// Sets the bar's step, then tries in order: a position with no row cut, the held row brought into
// view, and the nearest row that fits. The first two are skipped while the focus is inside the
// rows, so the view does not jump under someone typing. The last applies even then, but only if no
// row is whole in view.
void RowsScroll::keepWholeRow()
{
    // Cleared before the early return, or a call that finds nothing to do would block all later
    // ones.
    keepScheduled = false;
    if ((fit && fit->isHidden()) || !widget())
        return;
    const int view = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    const QList<QWidget *> shown = rows();
    int step = fit ? fit->height() : 0;
    if (!fit)
        for (QWidget *row : shown)
            step = step == 0 ? row->height() : qMin(step, row->height());
    bar->setSingleStep(qMax(1, step));
    const QList<QWidget *> whole = wholeRows();
    const QWidget *focus = QApplication::focusWidget();
    const bool working = focus && widget()->isAncestorOf(focus);
    // Where the area is as high as some of its rows (the page gives it that), it shows them
    // whole and no row cut.
    if (!working && (!cutRows().isEmpty() || (held && !held->isHidden() && !whole.contains(held)))) {
        const int uncut = uncutPosition();
        if (uncut >= 0) {
            bar->setValue(uncut);
            return;
        }
    }
    if (held && !held->isHidden() && !whole.contains(held) && !working) {
        if (held->height() <= view)
            ensureWidgetVisible(held, 0, 0);
        else // its top
            bar->setValue(held->mapTo(widget(), QPoint(0, 0)).y());
        return;
    }
    if (!whole.isEmpty())
        return;
    const int top = bar->value();
    int best = INT_MAX;
    int target = top;
    // A row starting above the view is aligned to its top, another to its bottom, and the shortest
    // move wins. With the bar at 40 and a view of 30, a row from 30 to 50 needs position 30, a
    // move of 10; one from 52 to 72 needs 42, a move of 2, and is chosen.
    for (QWidget *row : shown) {
        if (row->height() > view)
            continue;
        const int y = row->mapTo(widget(), QPoint(0, 0)).y();
        const int value = y < top ? y : y + row->height() - view;
        if (qAbs(value - top) < best) {
            best = qAbs(value - top);
            target = value;
        }
    }
    bar->setValue(target);
}

bool RowsScroll::eventFilter(QObject *watched, QEvent *event)
{
    // The rows' sizes are the area's: a change of them (a font, a form) reaches the page.
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        keepLater();
    }
    return PageScroll::eventFilter(watched, event);
}

void RowsScroll::resizeEvent(QResizeEvent *event)
{
    PageScroll::resizeEvent(event);
    // The rows' heights, and so the area's, follow its width.
    if (event->oldSize().width() != width())
        updateGeometry();
    keepLater();
}

void RowsScroll::keepLater()
{
    if (keepScheduled)
        return;
    keepScheduled = true;
    QTimer::singleShot(0, this, [this] { keepWholeRow(); });
}
