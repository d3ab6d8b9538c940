/*
 * Drops user input for the whole application while a guard is alive, through an event filter on
 * the application object. Constructor and destructor share a nesting count, so inner guards
 * install nothing. Guards must go in reverse order of creation, as locals do, because the last one
 * removes only its own filter.
 */
#include "maintenance/CInputGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>

namespace {
int g_depth = 0;  // guards alive; only the outermost filters
}

CInputGuard::CInputGuard()
{
    if (g_depth++ == 0 && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

CInputGuard::~CInputGuard()
{
    if (--g_depth == 0 && QCoreApplication::instance()) {
        // The filter must still be installed here, or input queued during the exchange would now
        // reach the widgets.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void CInputGuard::processEvents()
{
    // Without a guard nothing would drop the input, so it is left queued instead of being handled
    // in the middle of an exchange.
    QCoreApplication::processEvents(g_depth > 0 ? QEventLoop::AllEvents
                                                : QEventLoop::ExcludeUserInputEvents);
}

bool CInputGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        if (watched->isWidgetType() && !qobject_cast<QProgressDialog*>(watched)) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}
