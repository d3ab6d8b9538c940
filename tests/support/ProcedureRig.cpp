/*
 * Drives the channel's shared state and the line thread from one timer. start() marks the program
 * as running, starts the thread if needed and arms the timer; each timeout runs tick(), which
 * hands the first row of the queue built by rescan() to the automatic steps. stop() takes this
 * back in reverse order.
 */
#include "tests/support/ProcedureRig.h"

#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "channel/heartbeatSteps.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/telegramFiles.h"

ProcedureRig::ProcedureRig(QObject *parent) : QObject(parent)
{
    connect(&timer, &QTimer::timeout, this, &ProcedureRig::tick);
    // With this as context, a signal emitted in another thread is queued to the rig's thread, and
    // the connections end with the rig.
    connect(&TlgThread, &CTlgThread::signalOnReceived, this, [] { takeReceivedText(); });
    connect(&TlgThread, &CTlgThread::signalOnSended, this, [] { takeTransmittedText(); });
    connect(&TlgThread, &CTlgThread::signalOnState, this, [] { takeLineState(); });
}

ProcedureRig::~ProcedureRig()
{
    stop();
}

void ProcedureRig::start(int tickMs)
{
    if (!State.running) {
        // The flag is noted only when the rig itself set it, so stop() leaves alone a
        // State.running that the test had set.
        State.running = true;
        startedRunning = true;
    }
    if (!TlgThread.isRunning())
        TlgThread.start(QThread::InheritPriority);
    timer.start(qMax(1, tickMs));
}

void ProcedureRig::stop()
{
    timer.stop();
    if (TlgThread.isRunning()) {
        TlgThread.stopThread();
        TlgThread.wait(5000);
    }
    if (startedRunning) {
        State.running = false;
        startedRunning = false;
    }
}

void ProcedureRig::rescan()
{
    OutputListing listing = listOutputDir(Options.processMode);
    CTableViewModelItem_Send::sortRows(listing.queue, Options.processMode);
    queue = listing.queue;
    failed = listing.failed;
}

void ProcedureRig::tick()
{
    ++ticks;
    TlgThread.slotOnSec();
    countQuietSeconds();
    procedureTick();
    rescanStep([this] { rescan(); });
    idleHangUpStep([](const QString &text) { queueForLine(text); });
    modeAgeStep();
    if (!lineIsUp()) {
        State.autoPause = 0;
        endTick();
        return;
    }
    // The pointer goes into the queue itself, so it holds only until the next rescan().
    automaticSteps(queue.isEmpty() ? nullptr : &queue.first());
    endTick();
}

void ProcedureRig::endTick()
{
    if (afterTick)
        afterTick();
}
