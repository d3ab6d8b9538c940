/*
 * Fits window sizes and positions into a screen's available area, less a fixed allowance for the
 * window frame. Sizes go through roomOnScreen(); placedOnScreen() takes the same margins off the
 * rectangle itself, because it also needs the position.
 */
#include "widgets/screenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QMargins windowFrame()
{
    return QMargins(4, 28, 4, 4);
}

QSize roomOnScreen(const QSize &available)
{
    // An area of 1920 by 1040 leaves 1912 by 1008.
    return available.shrunkBy(windowFrame());
}

QSize screenRoom(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    return roomOnScreen(available);
}

QSize boundedToScreen(const QSize &wanted, const QWidget *window)
{
    return wanted.boundedTo(screenRoom(window));
}

QRect placedOnScreen(const QRect &rect, const QWidget *window)
{
    // Null when the centre lies on no screen; the window's screen and then the primary one are
    // tried next.
    const QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect inner = (screen ? screen->availableGeometry() : QRect(0, 0, 800, 600)) - windowFrame();
    // Bounding the size first lets the moves below satisfy all four edges. With inner running from
    // 4 to 1915, a rect at 1500 and 600 wide ends at 2099; it is moved to end at 1915 and starts
    // at 1316.
    QRect placed(rect.topLeft(), rect.size().boundedTo(inner.size()));
    placed.moveRight(qMin(placed.right(), inner.right()));
    placed.moveBottom(qMin(placed.bottom(), inner.bottom()));
    placed.moveLeft(qMax(placed.left(), inner.left()));
    placed.moveTop(qMax(placed.top(), inner.top()));
    return placed;
}
