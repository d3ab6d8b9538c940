#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

#include "channel/CTlgThread.h"  // CMutexString
#include "core/globals.h"

class QSerialPort;

// Drives the RN-3 perforator adapter on its USB serial port: punches telegraph text to
// paper tape and reads tape into text. Holds at most one connection at a time; talks to
// the GUI thread through the guarded buffers below and three signals without arguments.
class CPrfThread : public QThread
{
    Q_OBJECT

public:
    explicit CPrfThread(QObject* parent = nullptr);
    ~CPrfThread() override;

    // --- control, GUI thread ---
    // Takes the adapter by its serial number; false when no port is found for it.
    bool setRN3(const QString& serialNumber, int speedIndex, bool autodetect);
    void Activate();        // end the connection once nothing is left to punch, then open anew
    void restartThread();   // same as Activate
    void Deactivate();      // keep punching what is queued, then close the port and wait
    void pauseThread();     // same as Deactivate
    void stopThread();      // end the thread at its next pass

    void Send(const QString& text);  // append telegraph text to punch (under sendMutex)
    void clearSend();                // drop what is still queued (under sendMutex)
    void startRead();                // queue the tape reader's start command "Q"
    void stopRead();                 // queue the tape reader's stop command "P"

    QString getAndClearReceive();    // receiveBuffer, emptied (under receiveMutex)
    QString getStateText();          // copy of stateText (under its mutex)
    QString getAdapterSN() const;    // copy of adapterSN (under paramMutex)
    QString getPortName() const;     // copy of portName (under paramMutex)

    // Mode/poll byte for a punch speed index: 0 "a", 1 "b", 2 "c".
    static char pollByte(int speedIndex);

    // --- fields, in order ---
    QString portName;   // serial port found for the adapter (under paramMutex)
    QString adapterSN;  // serial number of the adapter, first digit 2 (under paramMutex)
    std::atomic<bool> autodetect{false};  // find the port by the kind digit when no exact match
    std::atomic<int> speedIndex{0};       // punch speed: 0 "50", 1 "100", 2 "MAX"
    CMutexString stateText;  // connection state text, written by the thread
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> restartPending{false};  // end the connection once nothing is left to punch
    std::atomic<bool> paused{true};           // no connection is to be held
    std::atomic<bool> connected{false};       // the adapter's port is open
    std::atomic<bool> reportFailure{true};    // the next failure is still to be reported
    std::atomic<int> retryCountdown{0};       // seconds before the next connection attempt
    QByteArray commandBytes;  // command bytes queued for the adapter (under sendMutex)

    QMutex sendMutex;     // guards sendBuffer, sentText and commandBytes
    QMutex receiveMutex;  // guards receiveBuffer
    QString sendBuffer;     // telegraph text still to be punched
    QString sentText;       // text punched so far (progress of the punch dialog)
    QString receiveBuffer;  // text read from tape

    mutable QMutex paramMutex;  // guards portName and adapterSN

    // Ends the thread's waits: signalled by the control operations and when text or a command
    // is queued.
    CWakeUp wakeUp;

signals:
    void signalOnReceived();
    void signalOnSended();
    void signalOnState();

protected:
    void run() override;

private:
    void setState(const QString& text);
    void holdConnection(QSerialPort& port);
    bool handleInput(QSerialPort& port);
    void punchNext(QSerialPort& port);
    void writePoll(QSerialPort& port);
    // How long a pass waits for input: 10 ms while something is to go out, else until woken
    // (at most a second).
    int inputWaitMs(QSerialPort& port);

    QString m_label;
    int m_freeSlots = 0;
    int m_codesSincePoll = 0;  // codes written after the last mode/poll byte
    int m_txRegister = 0;
    int m_rxRegister = 0;
};

extern CPrfThread PrfThread;
