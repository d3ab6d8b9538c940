#pragma once

#include "channel/CProcess.h"
#include "channel/CProcessCKS_counts.h"
#include "channel/CTextFinder.h"
#include "channel/CTextMark.h"
#include "core/CState.h"
#include "core/CTableViewModelItem_Send.h"

#include <QList>

class CCksDialogHooks;

// Exchange with a message-switching centre: numbered telegrams, control groups, counters and
// receipts.
class CProcessCKS : public CProcess
{
    Q_OBJECT
public:
    explicit CProcessCKS(QObject *parent = nullptr);
    ~CProcessCKS() override;

    void timeCheck1sec() override;
    void processReceive(QString text) override;
    SendWait sendWait(const CTableViewModelItem_Send *row0) const override;
    // Numbers the queued telegram of row 0 and puts it on the line (automatic mode). While the
    // counters disagree because no counts came since our count changed, or counts that
    // disagree wait for their certain answer, it waits for the counts (asked for) instead of
    // refusing; after waitForCountsSeconds it refuses as ever.
    void checkForSendNewTlg(CTableViewModelItem_Send &item);
    // Once a second: the counts asked for again when a telegram on its way has no answer (the
    // line or the open channel came back, or 20 s without counts), and when counts that
    // disagree with ours wait for an answer that settles the doubt.
    void watchAwaiting();
    // The line thread's send buffer ran empty while a telegram is going out: its text is out,
    // and the centre's counts are asked for 2 s later. Later control groups going out do not
    // ask again.
    void sendBufferEmptied();
    // The line state reports the link gone: a telegram cut off before its end signal was out
    // leaves the send buffer at once (what was queued behind it stays), so that no headless
    // rest of it reaches the centre over the next link. It still awaits the centre's counts,
    // asked for when the line is back.
    void linkLostWhileSending();
    // The heartbeat's КГ0 after midnight: the new day's first telegram waits for its answer
    // (the new day's counts, certainly from after it) or the renumbering, while the old day's
    // counts may still come (to 00:06:59) at most.
    void sendMidnightKG0();

    // The centre counts our telegram at most this long after its text is out (5 s seen on busy
    // centres, and room to spare).
    static constexpr int countLagSeconds = 12;
    // Seconds of working line without any counts after which the counts are asked for again.
    static constexpr int countsWaitSeconds = 20;
    // A hand-over waits at most this long for counts before it refuses.
    static constexpr int waitForCountsSeconds = 2 * CCountRequests::answerLife;
    // A file goes at most this often in all, and at most twice whole.
    static constexpr int maxGoes = 3;

    using Phase = CAwaitingTelegram::Phase;
    // What an answer of the centre says of the out-counter (ВАШ) and the in-counter (НАШ).
    enum class OutCount {
        Agrees,     // equals PK_out, nothing awaits
        Settles,    // has the awaiting telegram
        NumberBack, // one short of the awaiting telegram, and that is known for certain
        Unproven,   // disagrees, as a stale or repeated answer may
        Disagrees,  // disagrees for certain
        Ignored     // the old day's, until 00:06
    };
    enum class InCount {
        Agrees,    // equals PK_in
        Explained, // lower, by the centre's telegrams that came after the request it answers
        Unproven,  // disagrees, as a stale or repeated answer may
        Disagrees, // disagrees for certain
        Ignored    // the old day's, until 00:06
    };
    // v against the awaiting telegram a (of the day today) and PK_out.
    static OutCount outCount(int v, const CAwaitingTelegram &a, const QString &today, int pkOut, bool certain,
                             bool grace);
    // w against PK_in now and pkInLow, PK_in when the oldest request it may answer went.
    static InCount inCount(int w, int pkInLow, int pkIn, bool certain, bool grace);
    // Counts that disagree with ours came and wait for their certain answer.
    bool countsInDoubt() const { return outDoubt || inDoubt; }
    // The last count request went when its answer would be certain.
    bool askedForCertain() const { return lastRequestCertain; }
    const CCountRequests &countRequests() const { return requests; }

    // Control group n (0, 1, 2, 5) to the centre; other values queue nothing.
    void SendKG(int n);
    // Empties the line thread's send buffer.
    void clearOut();
    // The closing countdown: the send buffer emptied but for a telegram already on its way,
    // which finishes before КГ2 queued behind it; should the line stop first, no end signal
    // follows the part of it that went.
    void clearOutForStop();
    // The centre asks to confirm receipt n.
    void confirmR(int n);

    // Cuts the complete messages out of receivedText and hands them on, in order. One call
    // works for sliceNs at most (at least one message): a longer backlog goes on at once from
    // the event loop, in the same order.
    void checkReceive();
    // Time one check may take (5 ms; tests shorten it).
    static qint64 sliceNs;
    // A telegram waiting for the line end after its end signal, or for the centre's note,
    // waits no longer once this many characters have followed its end signal: it is taken as
    // after the quiet (maxMessageLength; tests shorten it).
    static int waitLimit;
    // A check goes on from the event loop.
    bool checkContinues() const { return continuationQueued; }
    // At the program's end: the text the line thread still holds is taken, and every complete
    // message is handled (without waiting for a line end or a note), in one go.
    void fileBeforeExit();
    // Back to the state of a fresh start: nothing received, no count asked for, nothing held.
    void clearWorkingState();
    // Compares the time group at position of receivedText with the clock.
    void checkTimeAfterNNNN(int position);
    // Files a numbered telegram: head is the start signal and the number part as received,
    // tail the end signal and what followed it. False when it could not be saved: it is then
    // neither counted nor dropped, and the next check tries again (the error line, sound and
    // printing only at the first try).
    bool ProcessTlg(int number, QString text, QString head, QString tail);
    // Acts on a service message of the centre.
    void ProcessKG(QString text);

    // The windows of the receipt confirmation and the category notice (not owned).
    void setDialogHooks(CCksDialogHooks *hooks);
    // Deletes those windows (receipt confirmation first) and forgets the hooks. The program
    // calls it after its event loop, while the application object still exists.
    void releaseDialogs();

    // Queues the confirmation of a receipt for the line: "|ЗЦЗЦ КС Р" + the number padded to
    // three digits + " ПРИН " + the operator + " НННН  ", upper case. Both fields lose what the
    // line cannot carry first (no adapter command can ride in them).
    static void queueReceiptConfirmation(const QString &number, const QString &operatorName);

    QString receivedText; // received and not yet consumed
    int receiveCount = 0; // processReceive calls since the last check

private:
    void writeForwardCopy(const QString &letter, const QString &text, QString &savedLine);

    // The one place where the awaiting telegram changes phase, with what each phase starts.
    void enter(Phase next);
    // Settling the awaiting telegram's file (State.awaiting): moved into its day's output
    // directory with the number, or renamed in place with a failure suffix; never over another
    // file, and never left queued under its name.
    void settleAwaitingSent(int number);
    void settleAwaitingFailed(const QString &suffix);
    void endAwaiting();
    bool awaitingThere(const QString &from);
    void markAwaitingBad(const QString &path);
    bool awaitingToday() const;
    QString awaitingDayDir() const;
    // The counts v ("ВАШ") and w ("НАШ") of the centre, read as reading allows. False when the
    // in-counter disagrees or is in doubt.
    bool countsCame(int v, int w, const CCountRequests::Reading &reading, bool grace);
    void outDisagrees(int v);
    // New numbering: the old day's count of our telegrams (ПРИН) decides the awaiting one.
    void awaitingAtRenumbering(int taken);
    // Counts that come while a telegram of an earlier day awaits: true when they have it (they
    // are that day's, and settle it), false when they say nothing of it.
    bool earlierDayCounts(int v, int w);
    // Counts of a later day know nothing of a telegram numbered on an earlier one: it fails,
    // unless the link cut its text.
    void awaitingFromEarlierDay();
    // A certain disagreement of the centre's count with ours, said once.
    struct Disagreement
    {
        int theirs = -1;
        int ours = -1;
    };
    // True the first time this disagreement comes (said is then set to it).
    static bool firstSaid(Disagreement &said, int theirs, int ours);
    // The awaiting file goes back to the queue (line: why), v the number PK_out goes back to
    // (-1: none). At most maxGoes goes in all and two whole: then the same file fails instead,
    // so that the operator decides.
    void returnToQueue(const QString &line, int v);
    // The counts asked for in `in` seconds unless a countdown runs.
    void askCounts(int in);
    void kg0Sent();
    // Position in the text received so far (since the start) up to which text has come.
    qint64 receivedSoFar() const;
    // One message at pos of receivedText handled (pos moves past it); false when nothing more
    // can be handled now.
    bool handleNextMessage(int &pos, bool final);
    // The first end signal after the start signal at z, searched from where the last search
    // for that start signal stopped.
    int endAfterStart(int z);
    // The first position at or after from where pattern begins, -1 none; remembered between
    // checks in tailFinder.
    int tailFind(const QString &pattern, int from);
    // The first start signal at or after from, -1 none.
    int startAfter(int from);
    // The last start signal in [from, e) before the end signal at e.
    int lastStartBefore(int from, int e);
    // End of the centre's note in receivedText[e, restEnd), the end signal at e; -1 when no
    // note stands whole there.
    int noteEnd(int e, int restEnd);
    void forgetEndSearch();
    // Someone else changed receivedText since this procedure last left it.
    void forgetEndSearchIfChanged();
    void cutFront(int n);
    void continueReceive();

    CCksDialogHooks *dialogHooks = nullptr;
    bool lineWasUp = false;
    int tlgModeBefore = 0;
    // The count requests, and the clock of the awaiting telegram's certainty: from safeFrom on
    // the centre has counted it (never while it is going out).
    CCountRequests requests;
    static constexpr int never = 1 << 30;
    int safeFrom = countLagSeconds;
    // Seconds of working line without counts while they are wanted.
    int secondsWithoutCounts = 0;
    // The last request went when a certain answer was possible.
    bool lastRequestCertain = false;
    int lastRequestAt = -1;
    // Counts that disagree with ours wait for their certain answer.
    bool outDoubt = false;
    bool inDoubt = false;
    // The out-counter's and the in-counter's disagreement last said, until counts agree again.
    Disagreement outSaid;
    Disagreement inSaid;
    // Since PK_out last changed without counts (a receipt, a start), counts have set CKS_in.
    bool outCountKnown = false;
    int handOverWaited = 0;
    // The link went while something awaited the counts: they are asked for once it is back.
    bool askWhenBack = false;
    // The link went as the awaiting text's end went out or soon after: a TCP peer may have
    // dropped it unread, so its number going back does not count as a whole go.
    bool lostSoonAfterText = false;
    static constexpr int lostSoonSeconds = 5;
    // The new day's first hand-over waits for the answer to the midnight КГ0.
    bool newDayWaits = false;
    int midnightAt = 0;
    // Where the message ProcessKG handles stood in the received text (-1: it came just now).
    qint64 messageAt = -1;
    // A telegram that could not be saved waits at the head of receivedText.
    bool saveHeld = false;
    bool continuationQueued = false;
    // With a start signal at endFrom of receivedText, no end signal begins between it and
    // endChecked. Valid for the text as the last call left it (seen).
    int endFrom = -1;
    int endChecked = 0;
    // The searches after an end signal, in positions counted from the first character
    // receivedText ever held (tailOrigin is that of receivedText[0]); with the last start
    // signal of the message before the end signal at lastStartFor. Forgotten with the end
    // search.
    CTextFinder tailFinder;
    qint64 tailOrigin = 0;
    qint64 lastStartFor = -1;
    qint64 lastStartAt = -1;
    CTextMark seen;
};

extern CProcessCKS ProcessCKS;
