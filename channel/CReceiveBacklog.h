#pragma once

#include <QElapsedTimer>
#include <QStringList>

#include <functional>

class QObject;

// Received text an exchange procedure still has to work through on the window's thread. A
// call takes at most its share of time; what is left is continued at once from the event loop
// (not at the next tick), so that a long backlog never freezes the window. The pieces keep
// their order and are worked through one by one, each as if it had come alone.
class CReceiveBacklog
{
public:
    // Time one call may take before it hands the rest to the event loop (8 ms; tests shorten it).
    static qint64 sliceNs;

    // What the procedure does with the pieces.
    struct Steps
    {
        std::function<void(const QString &)> takeIn; // a piece begins: appended to the text
        std::function<bool()> reopen; // an open piece is continued: false when it cannot be
        std::function<bool()> workOn; // works on the open piece: false when the time ran out
    };

    // Queues a received piece, then works through what waits (unless a continuation is posted:
    // the piece waits for it, in order).
    void receive(const QString &piece, QObject *owner, const Steps &steps);
    // Work is waiting: a piece is open or pieces are queued.
    bool pending() const { return pieceOpen || !pieces.isEmpty(); }
    // The call has had its share.
    bool timeUp() const { return slice.nsecsElapsed() >= sliceNs; }

private:
    void workThrough(QObject *owner, const Steps &steps);

    QStringList pieces;      // received texts not yet taken in, oldest first
    bool pieceOpen = false;  // the last piece taken in is not worked through yet
    bool posted = false;     // a continuation waits in the event loop
    QElapsedTimer slice;
};
