#pragma once

#include "channel/CProcess.h"
#include "channel/CTextFinder.h"
#include "channel/CTextMark.h"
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
    // Numbers the queued telegram of row 0 and puts it on the line (automatic mode).
    void checkForSendNewTlg(CTableViewModelItem_Send &item);
    // Once a second: the counts asked for again when a telegram on its way has no answer (the
    // line or the open channel came back, or 20 s without counts) and when counts that disagree
    // with ours are to be confirmed; a КГ0 left unanswered for 20 s of working line is given
    // up (a link loss alone forgets none).
    void watchAwaiting();
    // The line thread's send buffer ran empty while a telegram is on its way: the first time
    // after the hand-over its text is out, and the centre's counts are asked for 2 s later.
    // Later control groups going out do not ask again.
    void sendBufferEmptied();
    // The line state reports the link gone: a telegram cut off before its end signal was out
    // leaves the send buffer at once (what was queued behind it stays), so that no headless
    // rest of it reaches the centre over the next link. It still awaits the centre's counts.
    void linkLostWhileSending();
    bool telegramGoingOut = false; // handed over, its text not yet all transmitted

    // Counts that disagree with ours (a repeat, or the answer to an earlier request, may) are
    // believed only as the answer to a КГ0 sent at least this long after the first of them came
    // and after the awaiting telegram's text was out (a centre may count a telegram late).
    static constexpr int confirmAfterCountsSeconds = 12;
    static constexpr int confirmAfterTextSeconds = 12;

    // Control group n (0, 1, 2, 5) to the centre; other values queue nothing.
    void SendKG(int n);
    // Empties the line thread's send buffer.
    void clearOut();
    // The closing countdown: the send buffer emptied but for a telegram already on its way,
    // which finishes before КГ2 queued behind it; should the line stop first, no end signal
    // follows the part of it that went.
    void clearOutForStop();
    // КГ0 sent and not answered yet.
    int kg0Outstanding() const { return int(kg0Requests.size()); }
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

    // Settling the telegram file awaiting the centre (State.sendFileName): moved into today's
    // output directory with the number, or renamed in place with a failure suffix; never over
    // another file, and never left queued under its name.
    void settleAwaitingSent(int number);
    void settleAwaitingFailed(const QString &suffix);
    void endAwaiting();
    bool awaitingThere(const QString &from);
    void markAwaitingBad(const QString &path);
    bool awaitingToday() const;
    QString awaitingDayDir() const;
    // The centre's counts came: the oldest КГ0 not yet answered is taken as answered; true when
    // it was one asked to confirm counts that disagreed.
    bool countsAnswered();
    // The counts v ("ВАШ") and w ("НАШ") of the centre. One that has the awaiting telegram
    // settles it; counts that disagree with ours are taken only as the answer to a КГ0 asked to
    // confirm them (confirmed). False when the in-counter disagrees.
    bool countsCame(int v, int w, bool confirmed, bool grace);
    // The centre confirmed that it lacks the awaiting telegram (v one short) or counts
    // otherwise.
    void shortfallConfirmed(int v);
    // New numbering: the old day's count of our telegrams (ПРИН) decides the awaiting one.
    void awaitingAtRenumbering(int taken);
    // Counts of a later day know nothing of a telegram numbered on an earlier one.
    void awaitingFromEarlierDay();
    bool confirmationDue() const;
    void forgetDisagreement();
    bool confirmationAsked() const;
    void kg0Sent();
    // The awaiting file goes back to the queue (line: why), v the number PK_out goes back to
    // (-1: none). Once after it went out whole, or three times in all, and the same file fails
    // instead, so that the operator decides.
    void returnToQueue(const QString &line, int v);
    void forgetReturns();
    void linkLost();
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
    int secondsWithoutCounts = 0;
    // КГ0 sent and not answered yet, oldest first: seconds of working line since it was sent,
    // and whether it asks to confirm counts that disagreed.
    struct Kg0Request
    {
        int age = 0;
        bool confirming = false;
    };
    QList<Kg0Request> kg0Requests;
    // Counts that disagree with ours came and wait for their confirmation.
    bool disagreement = false;
    int secondsSinceDisagreement = 0;
    // Seconds since the awaiting telegram's text was out (a telegram taken up at the start went
    // long ago).
    int secondsSinceTextOut = confirmAfterTextSeconds;
    // The file whose number went back, how often, and whether once after it went out whole
    // (a text the link cut is known not to have reached the centre).
    QString numberReturnedFor;
    int numberReturns = 0;
    bool returnedAfterWholeText = false;
    // The link cut the awaiting telegram's text before its end signal was out.
    bool textCut = false;
    // The first characters of receivedText that came over an earlier link.
    int earlierLinkChars = 0;
    bool messageFromEarlierLink = false;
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
