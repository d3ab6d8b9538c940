#pragma once

#include <QObject>
#include <QString>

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

    // Appends telegraph text to the line thread's send buffer: national letters masked when a
    // national language is used, "<" to CR and ">" to LF, upper case.
    static void SendTlgText(QString text);

    // The procedure of Options.processMode (nullptr for any other value), or the one a test
    // installed with setActiveOverride.
    static CProcess *active();
    static void setActiveOverride(CProcess *process);
};
