#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>

class CTableViewModelItem_Send;

// The once-a-second steps of the main window's heartbeat that drive the channel and the
// exchange procedures, without widgets: the window runs them in its order between its own
// displays, and procedure tests run them without a window.

// Both "seconds since" counters one further (every tick, no upper bound).
void countQuietSeconds();

// The running procedure's one-second tick: CKS and SKK (CProcess::active()); the direct
// procedure and any other processMode have none.
void procedureTick();

// The output-directory rescan countdown: counts State.scanDirsCountdown down, and when it was
// 0 runs scan and starts it again from scanDirsTimeout. True when scan ran.
bool rescanStep(const std::function<void()> &scan);

// SKK idle hang-up: idleSeconds one further; when it equals Idle_Time_Before_HangUp (timing
// set 0) a call still up is hung up ("@H" through send) and the count starts again.
void idleHangUpStep(const std::function<void(const QString &)> &send);

// Age of the channel mode, held at 86400.
void modeAgeStep();

// What the hand-over of the next queued telegram does this tick.
enum class HandOver {
    Nothing,
    MidnightWait,   // CKS: the КГ0 left pending at midnight waits for 00:01:00
    MidnightKG0,    // CKS: clear that flag and send КГ0
    SetKG1Countdown, // CKS, channel mode 2, every 30 s
    SetKG0Countdown, // CKS, channel mode 0, every 60 s
    SendCKS,        // CProcessCKS::checkForSendNewTlg(row 0)
    SendSKK,        // CProcessSKK::checkForSendNewTlg(row 0)
    SendDirect      // CProcessDirect::checkForSendNewTlg(row 0)
};

// Everything the choice looks at.
struct HandOverInput
{
    int processMode = 0;
    int stopCountdown = 0;       // a closing countdown runs: nothing is handed over
    bool midnightKG0Pending = false;
    QTime time;                  // clock time of day
    QString now;                 // clock as "yyMMdd_hhmmss"
    int tlgMode = 0;
    int tlgModeSeconds = 0;
    int secondsSinceRx = 0;
    bool sendInProgress = false;
    bool hasRow = false;         // the send queue has a row 0
    QString rowAbonent;          // row 0's subscriber
    QString rowFileName;         // row 0's file name
    bool callActive = false;
    int AutoModeState = 0;
    int callDirection = 0;
    bool sendBufferEmpty = true;
    bool transmitDone = true;
};

// The input as State, TlgThread, Options and the clock hold it now; row0 null: empty queue.
HandOverInput handOverInputNow(const CTableViewModelItem_Send *row0);

// The hand-over choice by processMode (automatic mode, line up, after the pause).
HandOver handOverChoice(const HandOverInput &in);

// CKS: the КГ0 left pending at midnight waits on the clock from 23:55 to 00:01.
bool midnightKG0Waits(const QTime &time);

// The steps after the line check and the short test, in automatic mode only: return to
// manual (SKK: automatic call state cleared), the pause autoPause, the SKK automatic call step,
// then the hand-over of row0 (null: the queue is empty) as handOverChoice decides; not in the
// tick in which the automatic call step ended its attempt (the pause it set comes first).
void automaticSteps(const CTableViewModelItem_Send *row0);

// The watch over a queue that waits (CSendWatch::program()), once a second whether the line is
// up or not: fed with what the running procedure says the next file waits for (row0 the queue's
// first row, null: none) and what the line does; its error line goes to the protocol.
void sendWatchStep(const CTableViewModelItem_Send *row0);

// Tray icon of this tick (0..13): the channel-state icon when quiet (7 while the line is not
// up), else the next of the five traffic frames (trayFrame advanced), 13 in place of frame 0
// while short-test errors are counted.
int trayIconIndex(bool lineUp, int tlgMode, bool quiet, int shortTestErrors, int &trayFrame);
