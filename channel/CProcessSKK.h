#pragma once

#include "channel/CProcess.h"
#include "channel/CReceiveBacklog.h"
#include "channel/CTextFinder.h"
#include "core/COptions.h"
#include "core/CTableViewModelItem_Send.h"

#include <QString>
#include <QVector>

// Station signals by result code (0 and 1 have none) and their texts (12 is the time-out).
extern const char *const ResultStr[12];
extern const QString ResultStrDescription[13];

// Exchange through a channel-switching station: automatic calls by number, answerbacks,
// retries by the station's result signals. The whole call and attempt state lives in State;
// the procedure keeps only the received text it has not consumed yet.
//
// Split by area: CProcessSKK.cpp (calls, set-up watch, attempt start, small operations),
// CProcessSKK_auto.cpp (the automatic machine and the end of an attempt),
// CProcessSKK_receive.cpp (the scan of received text and the answerback tests),
// CProcessSKK_complete.cpp (sent files, connection records, debug output).
class CProcessSKK : public CProcess
{
    Q_OBJECT
public:
    explicit CProcessSKK(QObject *parent = nullptr);

    void timeCheck1sec() override;
    void processReceiveCmd(QString cmd) override;
    // Appends the text to Receive and scans it. A long backlog is scanned in slices
    // continued from the event loop; the texts keep their order.
    void processReceive(QString text) override;
    SendWait sendWait(const CTableViewModelItem_Send *row0) const override;
    // Received text is still waiting to be scanned (a slice is posted).
    bool receiveBacklog() const;
    void checkForSendNewTlg(CTableViewModelItem_Send &item);

    void callNumber(QString number);
    void processAutoMode();
    void clearAutoMode();
    void clearSKKConnection();
    void compliteSKKFileSendedInAutoMode();
    void debugInfoToLog();
    void checkAO();
    void setIgnoreAO(bool ignore);
    void sendAO();

    // Judges an answerback that may begin at position d of the text not consumed yet: -1 stop
    // scanning, 1 scan the same position again, 0 go on with the other tests.
    int processAutoModeWaitAA(int d);
    // Is ao the called subscriber's answerback.
    static bool testAbonentAO(const QString &ao, const QString &number);
    // Is ao the centre's answerback; the long form needs more than 39 characters.
    static bool testCKSAO(const QString &ao);
    static bool testCKSLongAO(const QString &ao);
    // A number the adapter can dial: digits and "+" only, not empty.
    static bool isDialableNumber(const QString &number);

    // Received text not consumed yet.
    QString Receive;
    // The timing set of the current call (set 1 for the centre).
    CallTimings *timings;
    // Seconds since the last adapter event.
    int secondsSinceEvent = 0;

public slots:
    void immediateHangUp();

signals:
    // The channel state shown by the main window changed.
    void updateTlgModeInterface();

protected:
    int slot(int n) const { return (*timings)[n]; }
    // Answer to a request "#*" by the timing set 0 delay (at once or by the tick).
    void answerRequest();
    void saveReceivedTelegram(const QString &message);
    static bool isStationRefusal(const QString &message);
    void playIfQuiet(const QString &file, int type);
    // An accepted answerback: before the file the own answerback is due (state 6), after it
    // the file is completed (state 16).
    void acceptAnswerback(const QString &ao);
    // Empties the line thread's send buffer (under its mutex).
    static void clearSendBuffer();
    // Protocol lines: information (held: with the cache flag) and errors (always held).
    static void info(const QString &text, bool held);
    static void error(const QString &text);

    // Set when a refusal gives the record its own text, kept over the per-state text.
    QString refusalInfo;

private:
    void callEstablished();
    // The call was not put through in time: result 12 ("Таймаут") with its line, and an
    // automatic attempt ends with it in the record. keepStartTime (the set-up countdown ran
    // out): the record keeps its start time, so the file is due again after the pause.
    void callTimedOut(bool keepStartTime);
    // clearAutoMode; keepStartTime: no retry delay is set in the record.
    void endAttempt(bool keepStartTime);

    // The scan of the received text and its test groups; each returns what the scan does next.
    enum class Scan { Restart, Next, Wait, Stop, SameAgain, NotApplied };
    // Everything besides the text that decides whether a position needs nothing: positions
    // found so stay so while it is unchanged, and the next scan starts after them.
    struct ScanKey
    {
        bool ignoreAO, tcpMode, inCall, waitRunning, noCheckAOText, noCheckAOAbonent, centre;
        int autoState, waitAA, callPhase;
        QString timeFormat, indexCKS, abonent;
        bool operator==(const ScanKey &o) const;
    };
    static ScanKey scanKey();
    // False, with everything learnt about Receive forgotten, when someone else changed it.
    bool syncReceive();
    CReceiveBacklog::Steps receiveSteps();
    // A piece has been appended: where its scan starts.
    void startScan();
    // Scans on; false when the call's time ran out first.
    bool scanOn();
    // The scan reached its end: cuts and remembers where the next one may start.
    void endScan();
    // Cuts the consumed characters from the front of Receive.
    void cutFront();
    Scan testRequest(int i);
    Scan testAdapterEvent(int i);
    Scan testNetworkAdapter(int i);
    Scan testSetUp(int i);
    Scan testInCall(int i);
    bool matchStationTime(int i, int &end, bool &byFormat);

    // The text not consumed yet, as the tests see it: Receive less what this call consumed.
    int rxSize() const { return Receive.size() - base; }
    QChar rxAt(int i) const { return Receive.at(base + i); }
    QStringRef rxRef(int i, int n = -1) const { return Receive.midRef(base + i, n); }
    QString rxMid(int i, int n = -1) const { return Receive.mid(base + i, n); }
    // First position at or after from where pattern begins, -1 none.
    int rxFind(const QString &pattern, int from);
    void consume(int end) { base += end; }
    // testCKSAO on the text from d to the end.
    bool centreAOFrom(int d);
    // The outcome at position turns once pattern begins at or after from.
    void waitFor(const QString &pattern, int from, int position);

    // State 11: reads the file and sends it; false when the attempt had to end.
    void sendFileOfAttempt();
    // The centre's short answerback after the file, already received, completes the file
    // when the call ends before the quiet-line check has looked at it.
    void completeIfCentreConfirmed();
    bool centreShortAOFound(int &p);
    void saveConnectionText();
    // Writes the send record of a file of the output directory; an error line when it fails.
    static bool saveRecord(const CFileInfo &record, const QString &fileName);

    // --- what the scan keeps between calls ---
    int base = 0;          // characters of Receive consumed in this call, cut at its end
    qint64 origin = 0;     // absolute position of Receive[0]
    CTextFinder finder;    // searches over Receive, in absolute positions
    struct Waiter
    {
        QString pattern;
        qint64 position; // absolute
        qint64 from;     // absolute
    };
    QVector<Waiter> waiters;  // the first position waiting on each pattern
    qint64 resumeAt = 0;      // absolute: every position before it needs nothing ...
    ScanKey resumeKey{};      // ... while this holds
    // The scan in progress: positions [0, clean) need nothing under key; clean grows while
    // cleanOpen.
    struct ScanRun
    {
        int i = 0;
        int clean = 0;
        bool cleanOpen = true;
        ScanKey key{};
    } run;
    bool unstable = false; // the test at this position had an effect although nothing applied
    bool judged = false;   // the test at this position judged an answerback
    CReceiveBacklog backlog;
};

extern CProcessSKK ProcessSKK;
