#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <deque>

#include "channel/CWakeUp.h"
#include "core/globals.h"
#include "core/mtk2.h"

class QSerialPort;
class QTcpSocket;
class QTcpServer;

// The text of a buffer whose reader waits for it: text added to it (appended or assigned)
// signals the reader's wake-up, when one is set.
class CWakingText : public QString
{
public:
    CWakingText() = default;
    CWakingText(const CWakingText &) = delete;
    CWakingText &operator=(const CWakingText &o) { return assign(o); }
    CWakingText &operator=(const QString &s) { return assign(s); }
    template <typename T>
    CWakingText &operator+=(const T &t)
    {
        static_cast<QString &>(*this) += t;
        notify();
        return *this;
    }
    template <typename T>
    CWakingText &append(const T &t)
    {
        QString::append(t);
        notify();
        return *this;
    }
    void setWakeUp(CWakeUp *w) { wake = w; }

private:
    CWakingText &assign(const QString &s)
    {
        QString::operator=(s);
        notify();
        return *this;
    }
    void notify() const
    {
        if (wake && !isEmpty())
            wake->signal();
    }
    CWakeUp *wake = nullptr;
};

// Text buffer that one side appends to and the other cuts from the front.
// Every user holds `mutex` for each access.
class CTlgString
{
public:
    CWakingText text;
    QMutex mutex;

    // First n characters of text, removed from it. The caller holds mutex.
    QString getDataAndClear(int n);
    // Appends s and counts it in appended. The caller holds mutex.
    void append(const QString &s);

    // Characters ever appended through append(): with the length of text it places a piece
    // of text in the stream, so that a piece can be found again after the front was cut.
    qint64 appended = 0;
};

// Guarded text written by the line thread and copied by the GUI thread.
class CMutexString
{
public:
    QMutex mutex;
    QString text;

    // Under mutex: text = a private copy of s (shares no storage with s).
    void mSet(const QString &s);
};

// Working values of one connection with the line adapter (fresh for each connection).
struct CVD3Session
{
    QString label;           // "ВД-3 (sn)" or "ВДN-3 (sn)"
    char modeByte = 'd';     // mode/poll byte of this connection
    int firmwareVersion = 0; // 2×10^7 + a×10^4 + b×100 + c; 0 when not known
    int silenceSeconds = 0;  // ticks since the last byte from the adapter
    int rxRegister = 0;      // running MTK-2 register of received codes
    int txRegister = MTK2_UNKNOWN; // ... of transmitted codes: the line's is not known yet
    int echoRegister = 0;    // ... of the adapter's echo of transmitted codes
    // Text handed over in this connection that the adapter has not yet reported on the line.
    bool awaitingLine = false;

    // Milliseconds of this pass on the connection's clock (set by the connection loop).
    qint64 now = 0;

    // Codes handed over and not yet echoed, oldest first, each with the characters of
    // sendingText it completes (a register shift the encoder added completes none).
    struct Unechoed
    {
        unsigned char code;
        int chars;
    };
    std::deque<Unechoed> unechoed;
    // An echo came that was not the next code handed over (doubled, dropped or garbled): the
    // echo no longer tells how far the text has gone, until a status says everything is out.
    bool echoAstray = false;
    // When the echo of the last code awaited came (-1: it has not): the text counts as on the
    // line once no further echo has followed for echoSettleMs. A doubled echo of an equal code
    // just before the last looks like the last one's echo; only the echo too many after it
    // tells.
    qint64 echoedAllAt = -1;
    // Polls written since the last hand-over: a status byte speaks for text handed over only
    // when it answers a poll written after that text.
    int pollsSinceHandOver = 0;

    // The watch over text handed over and not reported on the line.
    qint64 handOverSince = 0; // the first hand-over since the last report
    qint64 lastHandOver = 0;
    qint64 codesAwaiting = 0; // codes handed over since the last report
    bool overdueReported = false;

    // Records codes written to the adapter; chars[i]: characters of their text code i completes.
    void handedOver(const QByteArray &codes, const QVector<int> &chars);
    // Takes the echo of code; returns the characters of sendingText it confirms.
    int takeEcho(unsigned char code);
    // A status said everything handed over is on the line: nothing awaits an echo.
    void allTransmitted();
};

// The telegraph channel: one connection at a time with the line adapter on a USB serial
// port, or a TCP link to the centre (client or server). Everything for the line goes
// through sendBuffer, everything from it arrives in receiveBuffer; the GUI thread learns
// of changes through three signals without arguments and takes the data itself.
//
// Locks: sendBuffer.mutex may be held while taking sendingText.mutex or sentText.mutex,
// never the other way round; the GUI side never holds two buffer mutexes at once.
// Protected-frame state is guarded by an inner mutex that is taken before
// receiveBuffer.mutex: neither startProtectedMode nor stopProtectedMode may be called while
// the caller holds receiveBuffer.mutex.
class CTlgThread : public QThread
{
    Q_OBJECT

public:
    explicit CTlgThread(QObject *parent = nullptr);
    ~CTlgThread() override;

    // --- control, GUI thread; each only sets fields ---
    bool setTcp(const QString &host, int port, bool server);
    bool setVD3(const QString &serialNumber, int lineSpeed, bool autodetect);
    void pauseThread();
    void restartThread();
    // Ends the current connection; the next one starts after the one-second turn. A paused
    // thread stays paused.
    void endConnection();
    void stopThread();

    // Protected (guaranteed) transmission: false when the mode is already on. Not to be
    // called while holding receiveBuffer.mutex.
    bool startProtectedMode();
    // Turns the mode off; text still held for the frame search goes to receiveBuffer. Not to
    // be called while holding receiveBuffer.mutex.
    void stopProtectedMode();

    // Tops up sendBuffer with short-line-test frames (heartbeat, odd minutes only).
    void SendTestData();

    // Length of the adapter command at the head of text; 0 when none or not complete.
    static int testCmdLength(const QString &text);
    // The same over len received bytes of the centre's code page (one character each).
    static int testCmdLength(const char *bytes, int len);

    // --- fields, in order ---
    QString tcpHost;                 // TCP peer address (under configMutex)
    int tcpPort = 0;                 // TCP port (under configMutex)
    std::atomic<int> synCountdown{0};  // seconds before the TCP link is declared dead; 0 = off
    std::atomic<int> sendAllowance{0}; // characters the TCP peer last allowed
    QString portName;                // serial port of the line adapter (under configMutex)
    QString adapterSN;               // serial number of the line adapter (under configMutex)
    QString channelKey;              // channel key, never logged (under configMutex)
    std::atomic<int> lineSpeed{0};   // 50, 100, 200; 0 = other
    bool pollPending = false;        // write the mode/poll byte again
    std::atomic<int> freeSlots{0};   // MTK-2 codes the adapter can still take (32 on TCP)
    std::atomic<int> channelType{0}; // 0 line adapter, 1 TCP client, 2 TCP server
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> restartPending{false};
    std::atomic<bool> paused{true};
    std::atomic<bool> connected{false};
    std::atomic<bool> secondTick{false};
    std::atomic<bool> reportFailure{true};
    std::atomic<int> lineStatus{0};  // bit 0 line break, bit 1 no input signal
    std::atomic<bool> queryVersion{false};
    std::atomic<int> retryCountdown{0};
    std::atomic<int> failedConnects{1}; // consecutive failed TCP client connects, 1..10
    CMutexString stateText;          // connection state text
    CMutexString sendingText;        // handed to the adapter, not yet reported on the line
    CMutexString sentText;           // reported transmitted, not yet taken by the window
    CTlgString sendBuffer;           // queued for the line
    std::atomic<int> reportedFreeSlots{-1};
    std::atomic<int> sentPending{0};
    std::atomic<int> receivedPending{0};
    CTlgString receiveBuffer;        // received, not yet taken by the window
    std::atomic<bool> transmitDone{true};
    // Everything handed to the line adapter has been reported put on the line: by the status
    // "everything transmitted", or by the echo of its every code. Cleared at each hand-over of
    // text; a later connection never sets it for text handed over in an earlier one. Not used
    // on TCP, where written text counts as sent.
    std::atomic<bool> allOnLine{true};
    // Text handed to the line adapter has been neither reported on the line nor lost with the
    // connection within the bound (lineConfirmBoundMs); set once per hand-over, taken by the
    // window, which decides what becomes of a file on its way.
    std::atomic<bool> confirmOverdue{false};
    std::atomic<bool> protectedMode{false};
    int frameRegister = 0;           // register of received frames (under protectedMutex)
    int lastRxSequence = 0;          // 2-bit number of the last accepted frame
    QString protectedPending;        // received text still searched for frames
    QString decodedFrame;            // text of the frame just accepted

    // Divides every wait of the thread (the one-second turn, the adapter's open and
    // handshake waits, the TCP link's sleeps); 1 in the program, larger in tests only.
    std::atomic<int> timeDivisor{1};

    // Ends the connection loop's wait for input: signalled when text is queued, by the
    // control operations and by the heartbeat's second.
    CWakeUp wakeUp;
    // How long a pass of a connection loop waits for input: 10 ms while something waits to
    // go out, else until woken (at most a second).
    int inputWaitMs(qint64 queuedOnDevice);

    // --- used by the connection routines and tests (line thread) ---
    // The one way received text enters receiveBuffer (frame search in protected mode).
    void addToReceive(const QString &text);
    // Frame at the head of text: characters taken (> 0), 0 incomplete, -1 bad. Looks at
    // the first 30 characters only; updates the frame state (addToReceive calls it under
    // the frame lock).
    int checkProtectedData(const QString &text);
    // The same for the frame beginning at text[from].
    int checkProtectedData(const QString &text, int from);
    // 3-bit check value of frame codes.
    static int protectedCheckValue(const QByteArray &codes);

    // TCP link in SKK and direct mode: one read's text (link bytes already taken out) after
    // the "@" sequence held back from the previous read; a sequence at its end that may still
    // become an event (at most tcpEventLimit bytes) is held in leftover for the next read.
    void tcpReceiveText(QByteArray &leftover, const QByteArray &data);
    // Longest "@" sequence of the TCP peer that is an event.
    static constexpr int tcpEventLimit = 64;
    // The "@" sequence at the head of len received bytes (ended: a zero byte follows them, so
    // nothing more joins the sequence): > 0 an event of that many bytes; 0 it may still become
    // one; -1 it cannot, and its "@" is text.
    static int tcpEventLength(const char *bytes, int len, bool ended);

    // "ВД-3 (sn)", "ВДN-3 (sn)", "TCP (host:port)" or "TcpServer (port:N)" by channelType.
    QString connectionLabel();
    // stateText = label + text, then signalOnState.
    void setState(const QString &label, const QString &text);
    // Emits signalOnReceived / signalOnSended for the reasons collected.
    void emitPendingSignals();
    // ms divided by timeDivisor (at least 1 when ms > 0).
    int scaledMs(int ms) const;
    void sleepMs(int ms);

    // Line adapter byte protocol.
    static char modeByteFor(int processMode, int lineSpeed);
    static int firmwareVersionFromReply(unsigned char a, unsigned char b, unsigned char c);
    // Bytes for the adapter of a command at the head of a send buffer (empty: none).
    static QByteArray adapterCommandBytes(const QString &command, int processMode);
    // Handles bytes from the adapter; returns the received text of this read.
    QString handleAdapterBytes(CVD3Session &session, const QByteArray &bytes);
    // MTK-2 codes for the head of text (its first length characters at most) from register
    // reg, as many characters as fit into room codes: the characters taken in *taken, reg the
    // register after them, and per code the characters it completes in chars (a character
    // without a code goes with the next code, trailing ones with the last).
    static QByteArray lineCodes(const QString &text, int length, int &reg, int room, int *taken,
                                QVector<int> &chars);
    // Text written to the adapter as codes: by the firmware rules it awaits the echo in
    // sendingText or goes to sentText; it is not on the line until the adapter says so.
    void noteHandedOver(CVD3Session &session, const QString &text, const QByteArray &codes,
                        const QVector<int> &chars);
    // A poll byte was written to the adapter.
    static void notePoll(CVD3Session &session);
    // Once a pass: text whose every code came back by echo is on the line once the echo has
    // settled; text neither reported on the line nor lost within the bound is reported
    // (confirmOverdue).
    void lineWatch(CVD3Session &session);
    // How long text handed over may wait for its report: the time of the codes handed over at
    // the line speed from the first hand-over and a margin (5 s, or a quarter of that time and
    // 2 s where that is more: a line up to a fifth slower than nominal), or TimeOut seconds from
    // the last, whichever ends later; as an offset from the first hand-over.
    qint64 lineConfirmBoundMs(const CVD3Session &session) const;
    // Milliseconds one MTK-2 code takes on the line at lineSpeed (the slowest for "other").
    double lineCodeMs() const;
    // Time for which no further echo may follow the last code's for the echo to count.
    qint64 echoSettleMs() const;

    // The channel key (Options.key) for the TCP handshake; the GUI thread hands over a copy
    // at start and after each accepted settings dialog, so the thread never reads Options.key.
    void setChannelKey(const QString &key);
    QString getChannelKey();

    // Copies under configMutex.
    QString getAdapterSN();
    QString getPortName();
    QString getTcpHost();
    int getTcpPort();

    mutable QMutex configMutex; // guards tcpHost, tcpPort, portName, adapterSN, channelKey

public slots:
    void slotOnSec();

signals:
    void signalOnReceived();
    void signalOnSended();
    void signalOnState();

protected:
    void run() override;

private:
    void PortThread();
    void portSendStep(QSerialPort &port, CVD3Session &session);
    // Everything handed over in this session is on the line: allOnLine and the window told.
    void reportOnLine(CVD3Session &session);
    // At the end of a connection: text handed over and never echoed is dropped with an
    // information line (the procedure decides whether to send it again).
    void dropUnconfirmed();
    void moveToReceive(const QString &text);

    // Guards protectedPending, frameRegister, lastRxSequence, decodedFrame and the mode switch.
    QMutex protectedMutex;

    // TCP link
    void TcpIPThread();
    void TcpIPSrvThread();
    // (members of the TCP link below)
    struct TcpLink;
    void tcpSession(QTcpSocket &sock, TcpLink &link);
    void tcpSessionLoop(QTcpSocket &sock, TcpLink &link);
    void tcpHandshake(QTcpSocket &sock, TcpLink &link);
    void tcpReceive(QTcpSocket &sock, TcpLink &link, const QByteArray &bytes);
    bool tcpSendStep(QTcpSocket &sock, TcpLink &link);
    bool tcpWrite(QTcpSocket &sock, const QByteArray &bytes);
    // end of TCP link
};

extern CTlgThread TlgThread;
