#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

// Runs script on the modal dialog of type D as soon as it is up, from inside its modal run:
//
//   whenModal<CEditCounterDialog>([](CEditCounterDialog *d) { ... press its buttons ... });
//   d.exec(...);
//
// The script may wait inside the dialog's loop (QTRY_*, qWait) for a thread or a peer;
// ModalDriver, which runs one short step per turn of that loop, suits steps that do not wait.
// Whatever the script leaves, the dialog is closed afterwards, so a failed check never leaves
// the test waiting on it.
template <class D>
void whenModal(std::function<void(D *)> script)
{
    QTimer::singleShot(0, [script] {
        QWidget *w = nullptr;
        (void)QTest::qWaitFor([&] { return (w = QApplication::activeModalWidget()) != nullptr; }, 3000);
        auto *d = qobject_cast<D *>(w);
        if (!d) {
            QTest::qFail("no modal dialog of the expected kind", __FILE__, __LINE__);
            if (w)
                w->close();
            return;
        }
        QPointer<D> guard(d);
        script(d);
        if (guard && guard->isVisible())
            guard->close();
    });
}
