#pragma once

#include <QScrollArea>

// A scroll area that asks for the whole of its contents (at a width, the height they take
// there), so that it scrolls only where the screen is too small for them.
class FitScrollArea : public QScrollArea
{
public:
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
};

// The size a window of that size hint, whose contents scroll in such areas, is given within
// room: where its height does not fit, a vertical scroll bar's width more, and where its width
// does not, a horizontal one's height more, so that it scrolls only the way the screen is too
// small for.
QSize fittedToRoom(QSize wanted, const QSize &room, const QWidget *window);
