/*
 * Sizes a scroll area by its contents plus the frame on both sides, and fits a window's wanted
 * size into the room there is.
 */
#include "widgets/FitScrollArea.h"

#include <QStyle>

QSize FitScrollArea::sizeHint() const
{
    const int f = 2 * frameWidth();
    return (widget() ? widget()->sizeHint() : QSize()) + QSize(f, f);
}

int FitScrollArea::heightForWidth(int width) const
{
    const QWidget *contents = widget();
    if (!contents)
        return -1;
    // The contents get the width inside the frame, and the frame is added back to their height.
    const int f = 2 * frameWidth();
    const int inner = width - f;
    const int h = contents->hasHeightForWidth() ? contents->heightForWidth(inner) : contents->sizeHint().height();
    return qMax(h, contents->minimumSizeHint().height()) + f;
}

QSize fittedToRoom(QSize wanted, const QSize &room, const QWidget *window)
{
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    // This test sees the width with the bar added: 790x700 in a room of 800x600 with a bar of 16
    // becomes 806x716, then 800x600.
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    return wanted.boundedTo(room);
}
