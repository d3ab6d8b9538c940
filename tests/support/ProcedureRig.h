#pragma once

#include "core/CTableViewModelItem_Send.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// The main window's heartbeat for the channel, without a window, for exchange-procedure tests
// against the simulated centre or adapters.
//
// Each tick, in the window's order: TlgThread.slotOnSec; the "seconds since" counters; the
// running procedure's one-second tick; the output-directory rescan (State.scanDirsCountdown,
// Options.scanDirsTimeout; the queue is listOutputDir + the send-queue sort rule); the SKK
// idle hang-up; the channel mode's age; then, while the line is up, the return to manual,
// autoPause, the SKK automatic call step and the hand-over of queue row 0 to the running
// procedure. Received, transmitted and state signals of TlgThread are routed as the window
// routes them (takeReceivedText, takeTransmittedText, takeLineState).
//
// Not done (a test sets what it needs itself): the window's first tick (thread start,
// setAutomatic(!startInManualMode), KG0Countdown = 5 / checkAO), the day change, the short
// line test, the closing countdown, the protocol flush, every display.
//
//   State.manual = false;                 // automatic mode
//   TlgThread.timeDivisor = 10;           // the thread runs 10 times faster ...
//   TlgThread.setTcp("127.0.0.1", peer.port(), false);
//   ProcedureRig rig;
//   rig.start(1000 / 10);                 // ... and so does the heartbeat
//   QTRY_VERIFY(...);
//   rig.stop();
class ProcedureRig : public QObject
{
public:
    explicit ProcedureRig(QObject *parent = nullptr);
    ~ProcedureRig() override; // stop()

    // Sets State.running (when not set), starts TlgThread when it does not run, and ticks every
    // tickMs milliseconds.
    void start(int tickMs = 1000);
    // Stops ticking, asks TlgThread to stop and waits for it; State.running back as it was.
    void stop();

    // One heartbeat tick (also usable without start()).
    void tick();
    // Rebuilds queue and failed from the output directory now.
    void rescan();

    QList<CTableViewModelItem_Send> queue;  // the send queue, row 0 first
    QList<CTableViewModelItem_Send> failed; // the failed list
    int ticks = 0;                          // ticks run
    std::function<void()> afterTick;        // runs at the end of every tick (also on return)

private:
    void endTick();

    QTimer timer;
    bool startedRunning = false;
};
