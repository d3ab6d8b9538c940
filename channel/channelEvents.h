#pragma once

#include <QString>

class CTlgString;

// What the line thread reports, taken on the GUI thread and handed to the running exchange
// procedure: the window's channel slots without their lamps and labels. Widget-free, so that
// procedure tests route line traffic exactly as the program does.

// Length of the adapter event at position from of received text (its head unless said): > 0
// an event of that many characters, 0 no event there (no "@" there, or fewer than two
// characters), -1 an event that is not complete yet (it and everything behind it wait).
//   "@C" "@E" "@H"                      two characters
//   "@N"/"@n" digits "+"                up to the "+", and a following "@" too
//   "@N"/"@n" digits "@"                up to that "@"
//   "@N"/"@n" digits other              before the other character
//   "@" digit digit "*"                 four characters
//   "@" digit, anything else            "@" alone (waits while only 2 or 3 characters)
//   "@" other                           "@" alone;  "@" alone waits
int adapterEventLength(const QString &text, int from = 0);

// Length of the telegraph text at position from (the head unless said): everything before the
// next "@" (all the rest when none).
int telegraphTextLength(const QString &text, int from = 0);

// The short line test's frame head.
extern const QString shortTestFrameHead; // "|РЫ&AO#"
constexpr int shortTestFrameLength = 11;

// Received text (TlgThread.receiveBuffer): State.secondsSinceRx and idleSeconds to 0; then,
// while the short test runs, the short-test reception; otherwise in passes an adapter event
// (logged as received, in SKK mode passed to processReceiveCmd) and the telegraph text after
// it (logged, in SKK mode appended to State.connectionText, passed to processReceive of the
// running procedure, CProcess::active()). An incomplete event stays in the buffer.
void takeReceivedText();

// Short-test reception of one signal from buffer: the text before the first "@" is logged and
// collected in State.shortTestReceived, and at most one frame is counted (shortTestRx) or an
// error (shortTestErrors, "TEST ERROR"). Until the first frame only the last 6 characters are
// kept, so the collected text cannot grow without end.
void shortTestReceive(CTlgString &buffer);

// Transmitted text (TlgThread.sentText): State.secondsSinceTx and idleSeconds to 0, the text
// logged as transmitted (SKK: also appended to State.connectionText); when the send buffer has
// run empty during a file send and what was handed over is on the line (handedTextOnLine),
// CKS asks for the centre's counts 2 s later (KG0Countdown = 2, once per telegram:
// CProcessCKS::sendBufferEmptied), direct completes the file (fileSended) and asks for a
// rescan at the next tick. Text the line adapter has not reported on the line waits for its
// report; lost with the link, the line state decides. When the adapter's report is overdue
// (TlgThread.confirmOverdue) during a file send: direct treats the file as not confirmed
// (CProcessDirect::confirmationOverdue); CKS, with the telegram handed over whole, writes an
// error line and asks for the centre's counts as after a link loss.
void takeTransmittedText();

// What the line thread handed over has reached the line: on TCP once written, on the line
// adapter once the adapter reported it put on the line (TlgThread.allOnLine).
bool handedTextOnLine();

// Line state (TlgThread.stateText): the text copied, logged as an information line and
// returned; in SKK mode a call still up when the line is lost is cleared; when the link is gone,
// in CKS mode the rest of a telegram going out is taken out of the send buffer
// (CProcessCKS::linkLostWhileSending), and one handed over whole asks for the counts as if
// transmitted; in direct mode a file on its way is taken back (CProcessDirect::linkLost).
QString takeLineState();

// The line is up: the line thread is connected and the line status is normal.
bool lineIsUp();

// Text to the line as the operator's commands queue it: empty ignored, "<" to CR, ">" to LF,
// upper case, appended to TlgThread.sendBuffer under its mutex. No filtering, no masking.
void queueForLine(QString text);

// Characters waiting in TlgThread.sendBuffer (read under its mutex).
int sendBufferLength();
// Characters ever taken from the front of TlgThread.sendBuffer (read under its mutex).
qint64 sendBufferTaken();

// The text of the file a procedure is sending, as it lies in TlgThread.sendBuffer. The
// procedure marks it right after appending it (from: TlgThread.sendBuffer.appended read before
// the append); the line thread cutting the front and later appends do not lose it.
qint64 sendBufferAppended();
void markFileText(qint64 from);
// Characters of the marked file text still waiting in the send buffer.
int fileTextQueued();
// Where the marked file text ends in the stream of the send buffer: each file text marked
// moves it on.
qint64 fileTextEnd();
// The operator's Esc: the send buffer keeps only what is left of the marked file text.
void dropTypedText();
// Takes what is left of the marked file text out of the send buffer (what was queued behind it
// stays) and forgets the mark; returns the characters taken.
int dropFileText();
