#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <atomic>

class QSettings;

#include "core/CFileInfo.h"

// CKS: the telegram handed to the centre that awaits its counts, kept in the state file as one
// record with the number it took. With phase None the record names the last file whose number
// went back, so that its bound on returns holds across a restart; empty: none.
struct CAwaitingTelegram
{
    enum class Phase {
        None,     // nothing awaits the centre's counts
        GoingOut, // handed over, its text not all out yet
        Out,      // out (or, after a restart, out as far as is known), awaiting the counts
        Cut       // the link cut its text before its end signal was out
    };
    Phase phase = Phase::None;
    QString fileName;
    QString day;      // "yyyyMMdd" of the number
    int number = 0;
    int returns = 0;      // numbers given back for this file
    int wholeReturns = 0; // of those, after its text went out whole

    bool awaiting() const { return phase != Phase::None; }
};

// Everything the program knows about the current run that is not a setting: run flags, the
// channel mode, the day counters (kept in the state file), the working values of the exchange
// procedures and the countdowns the heartbeat runs.
class CState : public QObject
{
    Q_OBJECT

public:
    explicit CState(QObject *parent = nullptr);

    std::atomic<bool> running{false}; // the event loop runs; worker threads poll it without a lock
    int basePointSize = 8;         // application font size at start, before fontSizeCorrect
    bool restartRequested = false; // start the program again after the event loop
    bool manual = false;           // manual mode (stored inverted as "automatic")
    int tlgMode = 0;               // channel mode: 0 none, 1 БД, 2 БА, 3 РБ (open), 4 БВ, 5 БР
    bool shortTest = false;
    QString shortTestReceived = QStringLiteral("");
    int shortTestErrors = 0;
    int shortTestTx = 0;
    int shortTestRx = 0;
    int tlgModeSeconds = 0;        // seconds since tlgMode was set through setTlgMode
    QString YYYYMMDD;              // the day the day counters belong to
    int PK_in = 0;
    int PK_out = 0;
    int prevPK_in = 0;
    int prevPK_out = 0;
    int CKS_in = 0;
    int CKS_out = 0;
    int prevCKS_in = 0;
    int prevCKS_out = 0;
    int SKK_in = 0;
    int SKK_out = 0;
    int EditorN = 0;
    int editorWordsCount = 0;
    int editorCharsCount = 0;
    int scanDirsCountdown = 0;
    int scanDirsFound = 0;
    bool renumberingAnnounced = false;
    bool KG0AnswerPending = false;
    int stopCountdown = 0;
    int KG0Countdown = 0;
    int KG1Countdown = 0;
    QString channelName = QStringLiteral("");
    bool ignoreAO = false;
    int sendAOCountdown = 0;
    QString receivedAO;
    QString sendFileName;          // SKK, direct: the file being sent
    bool sendInProgress = false;   // a file is going out (CKS: awaiting.awaiting())
    CAwaitingTelegram awaiting;    // CKS
    CFileInfo sendFileInfo;
    QString sendFileText;
    bool midnightKG0Pending = false;
    int idleSeconds = 0;
    int callPhase = 0;
    int AutoModeWaitTimer = 0;
    int AutoModeState = 0;
    int AutoModeWaitAA = 0;
    int autoPause = 0;
    bool callActive = false;
    int callDirection = 0;         // 0 none, 2 outgoing, other values incoming
    QString connectionText;
    QString calledNumber = QStringLiteral("");
    int callNumberResult = 0;
    int waitTimeAfterCallEstablished = 0;
    int callResult = 0;
    bool closing = false;          // the program itself closes the main window
    QString lastManualCallNumber;
    int secondsSinceTx = 0;
    int secondsSinceRx = 0;

    void setTlgMode(const QString &word);
    void setTlgMode(int mode);
    void setAutomatic(bool automatic);
    void setChannelName(const QString &name);
    void setCallDirection(int direction);
    int incInp();
    int incOut();
    // CKS hand-over: next becomes the awaiting telegram and its number PK_out, saved in one
    // write. When the state file cannot be written, both are as they were, nothing is written
    // to the protocol, and the result is false.
    bool saveHandOver(const CAwaitingTelegram &next);
    // Reads the state file. One that is there but cannot be read or is damaged gets an error
    // line, is kept aside as "<name>.bad" (never over an earlier one) and leaves the defaults.
    // In CKS mode a telegram that awaited the centre's counts when the program stopped awaits
    // them again while its file is still queued (phase Out). A file that had been settled
    // before the state file could say so is found where it went: filed under its number in
    // its day's directory (the centre counted it: CKS_in is its number) or failed (".b", manual
    // mode), with an information line. A record whose day or number is damaged leaves its
    // queued file marked failed, with an error line and manual mode.
    void Load();
    // False when the file was not written: one error line in the protocol, and none more until
    // a save succeeds again.
    bool Save();
    // The last save (or number taken) failed and was reported.
    bool isSaveFailing() const { return saveFailing; }

    QString pathInp() const;
    QString pathOut() const;
    QString pathPrt() const;
    QString pathShablons() const;
    QString pathInp_forDate(const QDate &date) const;
    QString pathOut_forDate(const QDate &date) const;
    QString pathOut_currentDate() const;

    // Mode word of the far end to channel mode (0 for an unknown word).
    static int tlgModeFromWord(const QString &word);

public slots:
    void newDay();

private:
    void readState(QSettings *file);
    void readAwaiting(QSettings *file);
    void findSettled(const CAwaitingTelegram &gone);
    bool write();
    bool saveFailing = false;

signals:
    // The main window connects these (direct connection) to its displays:
    void signalSetTlgModeInterface();   // -> FormMain::slotSetTlgModeInterface
    void signalUpdateTitles();          // -> FormMain::updateTitles
    void signalSetAutomaticInterface(); // -> FormMain::setAutomaticInterface
};

extern CState State;
