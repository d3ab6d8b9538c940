#pragma once

#include <QObject>

// The exchanges with the adapters block the GUI thread and process pending events between
// their steps, so that their progress windows are drawn. While a guard lives, what the
// operator types or clicks meanwhile is dropped instead of being held back and run after the
// exchange; the window system may still close a progress window, but no other window.
class CInputGuard : public QObject
{
public:
    CInputGuard();
    ~CInputGuard() override;  // drops the input still pending before it goes

    // Processes pending events; user input is dropped while a guard lives.
    static void processEvents();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
