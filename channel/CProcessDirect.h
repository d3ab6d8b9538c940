#pragma once

#include "channel/CProcess.h"
#include "channel/CReceiveBacklog.h"
#include "channel/CTextMark.h"
#include "core/CTableViewModelItem_Send.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>

// Exchange over a direct point-to-point channel: every message that arrives is filed under its
// arrival time, confirmed and printed; queued files go out as they stand.
class CProcessDirect : public CProcess
{
    Q_OBJECT
public:
    explicit CProcessDirect(QObject *parent = nullptr);

    // Nothing: the direct channel has no timed work of its own.
    void timeCheck1sec() override;
    // Takes received text and handles every complete message in it, in order. A long backlog
    // is worked through in slices continued from the event loop.
    void processReceive(QString text) override;
    SendWait sendWait(const CTableViewModelItem_Send *row0) const override;
    // Received text is still waiting to be worked through (a slice is posted).
    bool receiveBacklog() const;
    // Sends the queued file of item as it stands (protected for a "g" file when enabled).
    void checkForSendNewTlg(CTableViewModelItem_Send &item);
    // The file being sent has gone out whole: counted (PK_out), printed when asked, filed into
    // the day's output directory.
    void fileSended();
    // The link is gone. A file still on its way (part of its text queued, or handed to the
    // line adapter and not reported on the line) is taken back whole: the rest of its text
    // leaves the send buffer, protected mode ends for a "g" file, and the file stays queued to
    // go out again from its start. A file whose text had all reached the line is completed.
    // Files filed over TCP shortly before (within the keep-alive watch and 5 s) are named in
    // an error line each: written to the link, they may not have reached the station.
    void linkLost();
    // The line adapter has neither reported the file on the line nor lost it within its bound:
    // the file is taken back as not sent, with an error line. The first time it goes again
    // whole after the next connection (this one is ended); the second time in a row it stays
    // queued and the program switches to manual mode.
    void confirmationOverdue();

    // Files one received message in the day's input directory; true when it is on disk.
    bool saveText(QString message);

    // Appends text for the line: national letters masked, upper case, "<" and ">" kept, "@"
    // as "(A)" (nothing from a file may command the adapter).
    static void sendDirectText(QString text);

    // What is queued for the far end once a message is filed: "\r\nЗЦЗЦ СООБЩЕНИЕ ПРИНЯТО
    // НННН  " + the clock's "hhmm" + CR LF.
    static QString confirmation();

    QString receivedText; // received and not yet consumed

protected:
    // Files, confirms and prints one received message.
    void handleMessage(const QString &message);

private:
    // The complete messages of receivedText in order; false when the call's time ran out
    // first (the rest stays for the next slice).
    bool takeMessages();
    // The far station's "СООБЩЕНИЕ ПРИНЯТО" (a message without a line break).
    static bool isConfirmation(const QString &message);
    // The station has filed the oldest of our messages not yet confirmed.
    void stationConfirmed();
    // The file on its way stays queued to go again from its start: the rest of its text leaves
    // the send buffer and protected mode ends for a "g" file.
    void takeBack();
    void fileAway(const QString &name);
    // Filed at the clock time filedAt within the keep-alive watch and 5 s of now.
    static bool isRecent(const QDateTime &filedAt);
    void noteFiledOverTcp(const QString &name);

    // Files filed over TCP not long ago and not yet confirmed by the station, oldest first,
    // with the clock time of filing.
    QList<QPair<QString, QDateTime>> filedOverTcp;
    // Confirmations that came before the file they confirm was filed (its text all written).
    int confirmedAhead = 0;
    // Files left out of filedOverTcp unconfirmed, filed too long ago to be named: a late
    // confirmation is theirs, not that of a file filed since.
    int confirmationsOwed = 0;

    // Files whose report on the line was overdue once: the next time they fail.
    QSet<QString> unconfirmedOnce;
    // A file taken back as unconfirmed goes again only after the connection has ended.
    bool awaitingReconnect = false;

    // Sent files that could be neither filed away nor renamed in place: never sent again.
    QSet<QString> sentUnfiled;

    CReceiveBacklog backlog;
    // With a start signal at the front of receivedText: no end signal begins in its first
    // endChecked characters. Valid for the text as the last call left it.
    int endChecked = 0;
    CTextMark seen;
};

extern CProcessDirect ProcessDirect;
