#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Drives the modal dialog that the test runs next, as an operator would: each step acts on
// the active modal widget from a zero timer, one step per turn of the dialog's event loop.
// A dialog still open after the last step is closed and counted in leftOpen, so that no test
// ever waits on it. Arm it right before the call that runs the dialog.
class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        QTimer::singleShot(0, this, [this] { next(); });
    }

    int stepsRun = 0;
    bool leftOpen = false;
    // The modal widget each step acted on (null once destroyed: a later dialog may take
    // the same address).
    QList<QPointer<QWidget>> seen;

    bool done() const { return stepsRun == m_steps.size() && !leftOpen; }

private:
    void next()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (stepsRun < m_steps.size()) {
            if (!w) {
                if (++m_waits < 200) // the dialog may not be up yet
                    QTimer::singleShot(5, this, [this] { next(); });
                return;
            }
            m_waits = 0;
            seen << w;
            // Armed first: a step may open a nested dialog whose loop runs the next step.
            QTimer::singleShot(0, this, [this] { next(); });
            m_steps.at(stepsRun++)(w);
            return;
        }
        if (w && seen.contains(QPointer<QWidget>(w))) {
            leftOpen = true;
            // the dialog below a nested one is closed in the next turn
            QTimer::singleShot(0, this, [this] { next(); });
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    }

    QList<Step> m_steps;
    int m_waits = 0;
};
