/*
 * Each round takes a piece in or reopens the one left open, then works on it. When workOn returns
 * false, pieceOpen stays set and a queued call re-enters through reopen.
 */
#include "channel/CReceiveBacklog.h"

#include <QMetaObject>
#include <QObject>

qint64 CReceiveBacklog::sliceNs = 8 * 1000 * 1000;

void CReceiveBacklog::receive(const QString &piece, QObject *owner, const Steps &steps)
{
    pieces << piece;
    if (!posted)
        workThrough(owner, steps);
}

void CReceiveBacklog::workThrough(QObject *owner, const Steps &steps)
{
    slice.start();
    for (;;) {
        if (!pieceOpen) {
            if (pieces.isEmpty())
                return;
            pieceOpen = true;
            steps.takeIn(pieces.takeFirst());
        } else if (!steps.reopen()) {
            pieceOpen = false;
            continue;
        }
        if (!steps.workOn()) {
            posted = true;
            QMetaObject::invokeMethod(
                owner,
                [this, owner, steps] {
                    // Cleared first because workThrough may run out of time again and post anew;
                    // this object must outlive the posted call.
                    posted = false;
                    workThrough(owner, steps);
                },
                Qt::QueuedConnection);
            return;
        }
        pieceOpen = false;
    }
}
