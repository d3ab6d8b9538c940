#pragma once

#include <QString>

// What keeps the queue's next file from going, as the running procedure sees it now.
enum class SendWait {
    Nothing,    // no file due, or a wait on the clock that the procedure keeps by design
    Going,      // a file is due or on its way, and nothing the procedure knows holds it
    Line,       // the line is down or not normal
    FreeSlots,  // the line adapter takes no text: it has no free slots
    Allowance,  // the TCP peer allows no text
    LineReport, // the line adapter does not report the text handed over on the line
    Channel,    // the centre has not opened the channel
    Counts,     // the centre does not answer the requests for its counts
    Reception,  // text from the far end keeps the line from going quiet
    Call,       // the call is not put through
    Answerback, // no answerback comes
    Busy,       // another call holds the line
    StateFile,  // the state file cannot be written, and no number is taken without it
    Unfiled     // the first file was sent but could not be moved out of the queue
};

// The words of the protocol line for a wait.
QString sendWaitText(SendWait wait);

// The watch over a queue that waits without a word: while a file is due and nothing of it goes
// (no file text is queued or leaves the send buffer, the queue's first file stays the same) for
// firstSeconds, one error line says what it waits for, repeated every repeatSeconds while it
// lasts.
//
// What the line and the adapter do decides before the procedure's own wait: the line down, text
// in the send buffer that does not move for stuckSeconds (no free slots, no allowance), text
// handed to the line adapter and not reported on the line for stuckSeconds.
class CSendWatch
{
public:
    struct Input
    {
        bool watching = false;    // automatic mode, no closing countdown
        SendWait procedure = SendWait::Nothing; // what the running procedure says
        QString firstFile;        // the queue's first file (empty: none)
        qint64 fileTextEnd = 0;   // where the last file text queued ends in the send buffer's stream
        int fileTextLeft = 0;     // characters of the file text still in the send buffer
        bool lineUp = false;
        bool adapter = true;      // the line adapter (not TCP)
        int bufferLength = 0;     // characters in the send buffer
        qint64 bufferFront = 0;   // characters ever taken from the send buffer
        bool allOnLine = true;    // what was handed to the adapter is reported on the line
    };

    // One second. Returns the error line to write now (empty: none).
    QString tick(const Input &in);
    // What the status shows, in fewer words: the wait once it is reported, else empty.
    QString status() const;
    // How long it has stood ("13 мин") once it is reported, else empty: the status panel's
    // short form, status() beside it as its tip.
    QString statusTime() const;
    // The wait as the last tick judged it.
    SendWait wait() const { return current; }
    void reset();

    // 3 min and 10 min; tests shorten them (LORVI_SEND_WAIT="first[,repeat]" in seconds).
    int firstSeconds = 180;
    int repeatSeconds = 600;
    static constexpr int stuckSeconds = 30;

    // The watch of the program: its times from LORVI_SEND_WAIT when set.
    static CSendWatch &program();

private:
    QString text() const;
    QString waitedText() const;

    SendWait current = SendWait::Nothing;
    int waited = 0;        // seconds due without progress
    int nextReport = 0;    // waited at which the next line goes
    QString lastFile;
    qint64 lastFileTextEnd = -1;
    int lastFileText = -1;
    qint64 lastFront = -1;
    int stuck = 0;         // seconds the send buffer held text that did not move
    int unreported = 0;    // seconds text handed to the adapter was not reported on the line
};
