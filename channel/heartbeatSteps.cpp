/*
 * Carries out the per-second channel work: ages the counters in State, triggers the rescan, hangs
 * up an idle call, hands the next queued telegram to the procedure of the current mode and picks
 * the tray icon. The hand-over has three stages: handOverInputNow takes a snapshot of the shared
 * state, handOverChoice decides from that snapshot alone, and automaticSteps acts on the decision.
 * The counters count calls, not clock time, so they are seconds only while each step runs once per
 * tick.
 */
#include "channel/heartbeatSteps.h"

#include "channel/CProcess.h"
#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CSendWatch.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTableViewModelItem_Send.h"
#include "core/CTime.h"

void countQuietSeconds()
{
    ++State.secondsSinceTx;
    ++State.secondsSinceRx;
}

void procedureTick()
{
    const int mode = Options.processMode;
    if (mode != ProcessModeCKS && mode != ProcessModeSKK)
        return;
    if (CProcess *process = CProcess::active())
        process->timeCheck1sec();
}

bool rescanStep(const std::function<void()> &scan)
{
    // The tick that brings the countdown to 0 does not scan yet; the next one does. With
    // scanDirsTimeout 5 a scan therefore comes every sixth tick, and setting scanDirsCountdown to
    // 0 elsewhere brings the scan forward to the next tick.
    if (State.scanDirsCountdown != 0) {
        --State.scanDirsCountdown;
        return false;
    }
    if (scan)
        scan();
    // Set after scan has run, so a countdown value that scan itself might leave is overwritten.
    State.scanDirsCountdown = Options.scanDirsTimeout;
    return true;
}

void idleHangUpStep(const std::function<void(const QString &)> &send)
{
    ++State.idleSeconds;
    // Equality makes this run in the one tick that reaches the limit: with a limit of 90, after 90
    // ticks without traffic. The count restarts below even when no call is up.
    if (Options.processMode != ProcessModeSKK
        || State.idleSeconds != Options.callTimingSets[0].Idle_Time_Before_HangUp)
        return;
    if (State.callDirection != 0) {
        Log.addCacheServiceString(QStringLiteral("Исходящий отбой (отсутствие приема/передачи ")
                                      + QString::number(State.idleSeconds)
                                      + QStringLiteral(" сек)"),
                                  ProtocolInfo, false);
        // The debug record and the "@H" come before clearSKKConnection, while State still
        // describes the call.
        if (Options.writeDebugToProtocol && State.callDirection == 2)
            ProcessSKK.debugInfoToLog();
        if (send)
            send(QStringLiteral("@H"));
        ProcessSKK.clearSKKConnection();
    }
    State.idleSeconds = 0;
}

void modeAgeStep()
{
    if (State.tlgModeSeconds <= 86399)
        ++State.tlgModeSeconds;
}

HandOverInput handOverInputNow(const CTableViewModelItem_Send *row0)
{
    HandOverInput in;
    in.processMode = Options.processMode;
    in.stopCountdown = State.stopCountdown;
    in.midnightKG0Pending = State.midnightKG0Pending;
    in.time = Time.time;
    in.now = Time.now.toString(QStringLiteral("yyMMdd_hhmmss"));
    in.tlgMode = State.tlgMode;
    in.tlgModeSeconds = State.tlgModeSeconds;
    in.secondsSinceRx = State.secondsSinceRx;
    in.sendInProgress = State.sendInProgress;
    // hasRow is needed beside the copied fields: without a row rowAbonent stays empty, which by
    // itself looks like a telegram due in CKS mode.
    in.hasRow = row0 != nullptr;
    if (row0) {
        in.rowAbonent = row0->fileInfo.abonent;
        in.rowFileName = row0->fileName;
    }
    in.callActive = State.callActive;
    in.AutoModeState = State.AutoModeState;
    in.callDirection = State.callDirection;
    in.sendBufferEmpty = sendBufferLength() == 0;
    in.transmitDone = TlgThread.transmitDone;
    return in;
}

bool midnightKG0Waits(const QTime &time)
{
    // The span crosses midnight, hence "or": 23:55:00 and 00:00:59 wait, 23:54:59 and 00:01:00 do
    // not.
    return time >= QTime(23, 55, 0) || time < QTime(0, 1, 0);
}

HandOver handOverChoice(const HandOverInput &in)
{
    // While the program closes nothing new starts: an SKK attempt would count a try and dial
    // into a stopping thread, a direct file would go out half and be sent again.
    if (in.stopCountdown != 0)
        return HandOver::Nothing;
    switch (in.processMode) {
    case ProcessModeCKS:
        // A pending midnight КГ0 comes before everything else in CKS mode: whatever tlgMode is, no
        // telegram and no countdown is chosen until the flag is cleared.
        if (in.midnightKG0Pending)
            return midnightKG0Waits(in.time) ? HandOver::MidnightWait : HandOver::MidnightKG0;
        switch (in.tlgMode) {
        case 3:
            // Reception must have been quiet for at least 4 seconds. An empty rowAbonent marks a
            // row for CKS, a filled one a row for SKK, so a row of the other kind at the head is
            // not handed over.
            if (in.secondsSinceRx > 3 && in.hasRow && !in.sendInProgress
                && in.rowAbonent.isEmpty())
                return HandOver::SendCKS;
            return HandOver::Nothing;
        case 2:
            return in.tlgModeSeconds % 30 == 0 ? HandOver::SetKG1Countdown : HandOver::Nothing;
        case 0:
            return in.tlgModeSeconds % 60 == 0 ? HandOver::SetKG0Countdown : HandOver::Nothing;
        default:
            return HandOver::Nothing;
        }
    case ProcessModeSKK:
        if (!in.callActive && !in.sendInProgress && in.hasRow && in.AutoModeState == 0
            && in.callDirection == 0 && !in.rowAbonent.isEmpty())
            return HandOver::SendSKK;
        return HandOver::Nothing;
    case ProcessModeDirect:
        // The name from its 14th character on is compared as text with the clock. Both run from
        // year to second in fixed width, so text order is time order: "240131_235959" is due at
        // "240201_000000". A name of 13 characters or fewer gives an empty text and is due at
        // once.
        if (!in.sendInProgress && in.hasRow && in.sendBufferEmpty && in.transmitDone
            && in.rowFileName.mid(13) < in.now)
            return HandOver::SendDirect;
        return HandOver::Nothing;
    default:
        return HandOver::Nothing;
    }
}

void automaticSteps(const CTableViewModelItem_Send *row0)
{
    if (State.manual) {
        if (Options.processMode == ProcessModeSKK && State.AutoModeState != 0)
            ProcessSKK.clearAutoMode();
        return;
    }
    // The tick that counts the pause down to 0 still returns, so autoPause 3 skips three whole
    // ticks.
    if (State.autoPause != 0) {
        --State.autoPause;
        return;
    }
    // The automatic call moves on only when the send buffer is empty and the last text has been
    // transmitted; otherwise its step is left for a later tick.
    if (State.AutoModeWaitTimer != 0) {
        if (sendBufferLength() == 0 && TlgThread.transmitDone)
            ProcessSKK.processAutoMode();
        // An attempt that ended just now starts the pause: row 0 was listed before it ended, and
        // handing it over at once would dial again on the record as it was (the try uncounted).
        if (State.manual || State.autoPause != 0)
            return;
    }
    // The procedures take the row by reference and keep nothing of it.
    CTableViewModelItem_Send row;
    // With an empty queue the default row stays unused, because each of the three Send choices
    // requires hasRow.
    if (row0)
        row = *row0;
    switch (handOverChoice(handOverInputNow(row0))) {
    case HandOver::Nothing:
    case HandOver::MidnightWait:
        break;
    case HandOver::MidnightKG0:
        ProcessCKS.sendMidnightKG0();
        break;
    case HandOver::SetKG1Countdown:
        State.KG1Countdown = 1;
        break;
    case HandOver::SetKG0Countdown:
        State.KG0Countdown = 1;
        break;
    case HandOver::SendCKS:
        ProcessCKS.checkForSendNewTlg(row);
        break;
    case HandOver::SendSKK:
        ProcessSKK.checkForSendNewTlg(row);
        break;
    case HandOver::SendDirect:
        ProcessDirect.checkForSendNewTlg(row);
        break;
    }
}

void sendWatchStep(const CTableViewModelItem_Send *row0)
{
    CSendWatch::Input in;
    // The watch is ticked in manual mode and during closing too, but with watching false.
    in.watching = !State.manual && State.stopCountdown == 0;
    if (const CProcess *process = CProcess::active())
        in.procedure = process->sendWait(row0);
    if (row0)
        in.firstFile = row0->fileName;
    in.fileTextEnd = fileTextEnd();
    in.fileTextLeft = fileTextQueued();
    in.lineUp = lineIsUp();
    in.adapter = TlgThread.channelType == 0;
    in.bufferLength = sendBufferLength();
    in.bufferFront = sendBufferTaken();
    in.allOnLine = TlgThread.allOnLine;
    const QString line = CSendWatch::program().tick(in);
    if (!line.isEmpty())
        Log.addCacheServiceString(line, ProtocolError, true);
}

int trayIconIndex(bool lineUp, int tlgMode, bool quiet, int shortTestErrors, int &trayFrame)
{
    if (quiet) {
        if (!lineUp)
            return 7;
        switch (tlgMode) {
        case 3:
            return 5;
        case 2:
            return 3;
        case 1:
            return 4;
        case 4:
            return 6;
        default:
            return 0;
        }
    }
    // trayFrame belongs to the caller and stands still in quiet ticks, so the animation resumes
    // where it stopped. Frames 0 to 4 give icons 8 to 12; from 4 the next is 0, shown as 8, or as
    // 13 with errors counted.
    trayFrame = (trayFrame + 1) % 5;
    if (trayFrame == 0 && shortTestErrors != 0)
        return 13;
    return trayFrame + 8;
}
