#pragma once

#include "channel/CSendWatch.h"

#include <QObject>
#include <QString>

class CTableViewModelItem_Send;

// Base of the three exchange procedures. Exactly one runs, chosen by Options.processMode; the
// callers switch on it (through active()) and call that procedure.
class CProcess : public QObject
{
    Q_OBJECT
public:
    explicit CProcess(QObject *parent = nullptr);

    // The procedure's one-second tick.
    virtual void timeCheck1sec() = 0;
    // An adapter event ("@..." at the head of the received text); nothing by default.
    virtual void processReceiveCmd(QString cmd);
    // Received telegraph text.
    virtual void processReceive(QString text) = 0;
    // What the next file to send waits for, with row0 the queue's first row (null: none);
    // Nothing when no file is due. Nothing by default.
    virtual SendWait sendWait(const CTableViewModelItem_Send *row0) const;

    // Appends telegraph text to the line thread's send buffer: national letters masked when a
    // national language is used, "<" to CR and ">" to LF, upper case.
    static void SendTlgText(QString text);

    // Longest text after a start signal that waits for its end signal.
    static constexpr int maxMessageLength = 1048576;
    // buffer begins with a start signal and holds no end signal. When more than
    // maxMessageLength characters follow the start signal: the error line "Слишком длинное
    // сообщение отброшено", and the buffer keeps only what begins at its next start signal
    // (none: its last 200 characters). True when it cut.
    static bool dropOverlongMessage(QString &buffer);

    // The procedure of Options.processMode (nullptr for any other value), or the one a test
    // installed with setActiveOverride.
    static CProcess *active();
    static void setActiveOverride(CProcess *process);

protected:
    // SendTlgText's steps; without lineMarks "<" and ">" stay as they are.
    static void appendToSendBuffer(QString text, bool lineMarks);
};
