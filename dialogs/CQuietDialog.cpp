#include "dialogs/CQuietDialog.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QList>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// These windows now up, in the order they came up: the shortcut goes to the last.
QList<CQuietDialog *> &shownWindows()
{
    static QList<CQuietDialog *> list;
    return list;
}

// Room for the click that brought an activation to arrive before the activation is sent back.
constexpr int kHandBackMs = 150;

bool isPopup(const QWidget *window)
{
    return window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip;
}

} // namespace

CQuietDialog::CQuietDialog(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_shortcut = new QShortcut(shortcutKeys(), this);
    m_shortcut->setContext(Qt::ApplicationShortcut);
    m_shortcut->setEnabled(false);
    connect(m_shortcut, &QShortcut::activated, this, &CQuietDialog::take);
    // The operator moving to another window of the program while this one is up.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (isVisible() && now && now->window() != this && !isPopup(now->window()))
            m_operatorWindow = now->window();
    });
}

CQuietDialog::~CQuietDialog()
{
    qApp->removeEventFilter(this);
    shownWindows().removeAll(this);
    updateShortcuts();
}

QKeySequence CQuietDialog::shortcutKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_R);
}

QString CQuietDialog::hintText()
{
    return QStringLiteral("Перейти в это окно: щелчок мышью или ")
           + shortcutKeys().toString(QKeySequence::NativeText);
}

void CQuietDialog::showQuietly()
{
    if (isVisible())
        return;
    if (QApplication::activeModalWidget()) {
        open();
    } else {
        setWindowModality(Qt::NonModal);
        show();
    }
}

void CQuietDialog::take()
{
    m_taken = true;
    if (!isVisible())
        return;
    raise();
    activateWindow();
    if (QWidget *target = focusTarget())
        target->setFocus(Qt::OtherFocusReason);
}

void CQuietDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_movingAbove)
        return; // shown again by the window system, or above a modal dialog: nothing new
    QWidget *active = QApplication::activeWindow();
    if (auto *other = qobject_cast<CQuietDialog *>(active); other && !other->m_taken)
        active = other->m_operatorWindow;
    m_operatorWindow = active;
    m_taken = !active;
    shownWindows().removeAll(this);
    shownWindows().append(this);
    updateShortcuts();
    qApp->installEventFilter(this);
}

void CQuietDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous() || m_movingAbove)
        return;
    qApp->removeEventFilter(this);
    shownWindows().removeAll(this);
    updateShortcuts();
    // Closed while it had the keyboard, or was about to get it: back to the window the
    // operator came from. (By now the program may have let the window go, the window system
    // not yet.)
    const bool activating = std::exchange(m_activating, false);
    if (activating || isActiveWindow() || (windowHandle() && QGuiApplication::focusWindow() == windowHandle())) {
        if (QWidget *back = operatorWindow())
            QTimer::singleShot(0, back, [back] {
                if (back->isVisible())
                    back->activateWindow();
            });
    }
}

bool CQuietDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        m_activating = false;
        if (!m_taken)
            QTimer::singleShot(kHandBackMs, this, &CQuietDialog::handBack);
        break;
    case QEvent::WindowBlocked:
        // A modal dialog opened after it: it comes above that one once that one is up.
        if (!m_blocked && !m_movingAbove)
            QTimer::singleShot(0, this, &CQuietDialog::comeAbove);
        m_blocked = true;
        break;
    case QEvent::WindowUnblocked:
        m_blocked = false;
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

bool CQuietDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_taken || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_taken = true;
        if (!isActiveWindow()) {
            m_activating = true;
            activateWindow();
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: {
        QWidget *back = operatorWindow();
        QWidget *target = back && back->focusWidget() ? back->focusWidget() : back;
        if (!target)
            return true; // nobody to give it to: it changes nothing here either
        if (event->type() == QEvent::InputMethod) {
            QInputMethodEvent copy(*static_cast<QInputMethodEvent *>(event));
            QCoreApplication::sendEvent(target, &copy);
        } else {
            const auto *k = static_cast<QKeyEvent *>(event);
            QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                           k->nativeModifiers(), k->text(), k->isAutoRepeat(), ushort(k->count()));
            QCoreApplication::sendEvent(target, &copy);
        }
        return true;
    }
    default:
        return false;
    }
}

QWidget *CQuietDialog::operatorWindow() const
{
    QWidget *w = m_operatorWindow.data();
    return w && w->isVisible() && !w->isMinimized() ? w : nullptr;
}

void CQuietDialog::handBack()
{
    if (m_taken || !isVisible() || !isActiveWindow())
        return;
    if (QWidget *back = operatorWindow())
        back->activateWindow();
}

void CQuietDialog::comeAbove()
{
    if (!m_blocked || !isVisible())
        return;
    // The operator is in that dialog now: its keys are its own, as when this one comes up
    // over it.
    QWidget *active = QApplication::activeWindow();
    if (active && active != this && !qobject_cast<CQuietDialog *>(active)) {
        m_operatorWindow = active;
        m_taken = false;
    }
    // Modal to no window: it is blocked by none and blocks none. The modality takes effect
    // only on a new show.
    const QPoint at = pos();
    m_movingAbove = true;
    hide();
    setWindowModality(Qt::WindowModal);
    move(at);
    show();
    m_movingAbove = false;
}

void CQuietDialog::updateShortcuts()
{
    const QList<CQuietDialog *> &list = shownWindows();
    for (CQuietDialog *d : list)
        d->m_shortcut->setEnabled(d == list.last());
}
