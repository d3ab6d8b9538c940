#pragma once

#include <QSize>

class QWidget;

// The room a window's contents have on the screen it opens on: the screen's available area
// less a window frame and title bar.
QSize screenRoom(const QWidget *window);

// wanted, made no larger than screenRoom(window).
QSize boundedToScreen(const QSize &wanted, const QWidget *window);
