#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The frame and title bar a window manager puts around a window's contents.
QMargins windowFrame();

// The room a window's contents have on a screen with that available area: less a window frame
// and title bar.
QSize roomOnScreen(const QSize &available);

// The room a window's contents have on the screen it opens on (roomOnScreen of its available
// area).
QSize screenRoom(const QWidget *window);

// wanted, made no larger than screenRoom(window).
QSize boundedToScreen(const QSize &wanted, const QWidget *window);

// rect (a window's contents, as setGeometry takes it) made no larger than the room of the screen
// it is on (the one under its centre, else the window's) and moved as little as needed for it and
// its frame to lie within that screen's available area.
QRect placedOnScreen(const QRect &rect, const QWidget *window);
