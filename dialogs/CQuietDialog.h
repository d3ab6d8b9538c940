#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QPointer>

class QShortcut;

// A window that comes up by itself while the operator may be typing in another one of the
// program. It stays above the others, never takes the keyboard by itself, and has no default
// button. The window the operator is in keeps the keys until the operator goes to this one with
// a click or the shortcut (Ctrl+R): an activation that the window system gives it before that
// goes back to the operator's window, and keys that reach it meanwhile go on to where the
// operator was typing. Shown while no window of the program has the keyboard, it is the
// operator's from the start.
class CQuietDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CQuietDialog(QWidget *parent = nullptr);
    ~CQuietDialog() override;

    // The keys that go to the latest of these windows still up.
    static QKeySequence shortcutKeys();
    // The line that tells the operator how to go to it.
    static QString hintText();

    // Shown without waiting. Not modal, since the window system is asked to give the keyboard
    // to every modal window as it comes up; only while a modal dialog of the program is up it
    // comes up modal too, so as not to be blocked by that one. A modal dialog opened while it
    // is up brings it up again above that one, modal to no window, as the same showing.
    void showQuietly();

    // The operator has gone to it: its keys are its own.
    bool taken() const { return m_taken; }

public slots:
    // Goes to it: raised, made active, the keyboard on focusTarget().
    void take();

protected:
    // Where the keyboard goes when the operator goes to it by the shortcut.
    virtual QWidget *focusTarget() = 0;

    // The hide and show that bring it above a modal dialog opened later: no new showing, and
    // no closing either.
    bool movingAbove() const { return m_movingAbove; }

    // Subclasses call these first.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *operatorWindow() const;
    void handBack();
    void comeAbove();
    static void updateShortcuts();

    QShortcut *m_shortcut;
    QPointer<QWidget> m_operatorWindow;
    bool m_taken = true;
    bool m_activating = false; // asked the window system for the keyboard on a click
    bool m_blocked = false;
    bool m_movingAbove = false;
};
