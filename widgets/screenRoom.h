#pragma once

#include <QSize>

class QWidget;

// The room a window's contents have on a screen with that available area: less a window frame
// and title bar.
QSize roomOnScreen(const QSize &available);

// The room a window's contents have on the screen it opens on (roomOnScreen of its available
// area).
QSize screenRoom(const QWidget *window);

// wanted, made no larger than screenRoom(window).
QSize boundedToScreen(const QSize &wanted, const QWidget *window);
