#include "widgets/screenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize roomOnScreen(const QSize &available)
{
    return available - QSize(8, 32); // frame and title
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
