#pragma once

#include "channel/CProcess.h"
#include "core/COptions.h"
#include "core/CTableViewModelItem_Send.h"

#include <QString>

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
    void processReceive(QString text) override;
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

    // Judges an answerback that may begin at position d of Receive: -1 stop scanning,
    // 1 scan the same position again, 0 go on with the other tests.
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

private:
    int slot(int n) const { return (*timings)[n]; }
    void callEstablished();
    // Answer to a request "#*" by the timing set 0 delay (at once or by the tick).
    void answerRequest();

    // The scan of Receive and its test groups; each returns what the scan does next.
    enum class Scan { Restart, Next, Wait, Stop, SameAgain, NotApplied };
    void scan();
    Scan testRequest(int i);
    Scan testAdapterEvent(int i);
    Scan testNetworkAdapter(int i);
    Scan testSetUp(int i);
    Scan testInCall(int i);
    bool matchStationTime(int i, int &end, bool &byFormat) const;
    void consume(int end) { Receive.remove(0, end); }
    void saveReceivedTelegram(const QString &message);
    static bool isStationRefusal(const QString &message);

    // State 11: reads the file and sends it; false when the attempt had to end.
    void sendFileOfAttempt();
    // The centre's short answerback after the file, already received, completes the file
    // when the call ends before the quiet-line check has looked at it.
    void completeIfCentreConfirmed();
    bool centreShortAOFound(int &p) const;
    void saveConnectionText();
    void playIfQuiet(const QString &file, int type);
    // Writes the send record of a file of the output directory; an error line when it fails.
    static bool saveRecord(const CFileInfo &record, const QString &fileName);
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
};

extern CProcessSKK ProcessSKK;
