#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

#include "core/globals.h"

class QSerialPort;

// Last values read from (or written to) the network adapter, indexed like
// CVDNConfig::cfg_name; one table for the whole run.
extern QString cfgDataStr[21];

// The network adapter's configuration exchange on its USB serial port (9600 baud): one
// request byte brings the configuration text back, a write is one frame of the changed
// values between marker bytes. Runs synchronously on the calling (GUI) thread.
class CVDNConfig
{
public:
    enum : unsigned char { cfgCmdRead = 0xE0, cfgCmdApply = 0xE1, cfgCmdStoreRestart = 0xE3 };
    enum Key {
        V, Ver, Mac, EthSpd, LocalIp, Gw, Netmask, LocalPort, TlgBaud, TlgType, IpMode,
        TcpTimeout, SysMode, RemoteIp, RemotePort, Remote2Ip, Remote2Port, HttpMode, HttpPort,
        HttpAccess, Sn, KeyCount
    };
    static const char* const cfg_name[KeyCount];
    // Keys of a write frame, in their order (v and ver are never written).
    static const Key writeOrder[19];
    static bool isStringKey(int key);

    // A reply is given up after this many bytes or seconds without its "}".
    static const int maxReplyBytes = 4096;
    static const int maxReplyMs = 10000;

    explicit CVDNConfig(QSerialPort& port);

    enum PortResult { PortReady, PortNoDevice, PortOpenFailed };
    // The port for an exchange: used as it is when open; otherwise looked up by the serial
    // number (*portName takes the name), opened at 9600 baud, and then waitSeconds waited in
    // steps of one second (onSecond(0) right after the open, onSecond(n) after the n-th).
    PortResult takePort(const QString& serialNumber, QString* portName, int waitSeconds,
                        const std::function<void(int)>& onSecond = nullptr);

    // The read exchange: onRequest(n) runs before the n-th request (0, 1, 2). True with the
    // complete reply in *reply; false when three waits of 500 ms brought nothing, or the
    // reply ran past its cap.
    bool read(QByteArray* reply, const std::function<void(int)>& onRequest = nullptr);
    // Fills cfgDataStr from a complete reply. A reply without "{", or in which no key has a
    // value, fills nothing and gives false.
    static bool fill(QByteArray& reply);

    // "{key:value,...}" of the changes (strings quoted, numbers plain).
    static QString json(const QVector<QPair<int, QString>>& changes);
    // cfgCmdApply, the text as Latin-1, and cfgCmdStoreRestart (store) or cfgCmdApply.
    static QByteArray frame(const QString& json, bool store);
    // Discards pending input and writes the frame in one piece; true when every byte went
    // out. Only then the entries of the changed keys take the values sent.
    bool write(const QByteArray& frameBytes, const QVector<QPair<int, QString>>& changes);

    // The closing byte when the port is open: cfgCmdApply alone, 1 s, then the port closes.
    void close();

    // Divides the fixed waits (after opening, before a request, after the closing byte),
    // not the reply's 500 ms waits; 1 in the program, larger in tests only.
    static std::atomic<int> timeDivisor;
    static void fixedWait(int ms);

private:
    QSerialPort& m_port;
};

// What the dialog's controls hold, by key, for a write.
struct CVDNConfigValues
{
    QString value[CVDNConfig::KeyCount];  // new value as text (numbers as digits)
    bool hasItem[CVDNConfig::KeyCount];   // false for a combo box left without an item
    bool touched[CVDNConfig::KeyCount];   // changed by the operator since the last fill
    // The control took the value as read (false: missing, cut, clamped or not among its
    // items); such a key is written only once the operator has changed it.
    bool held[CVDNConfig::KeyCount];
    CVDNConfigValues();
};

// The change set of a write against cfgDataStr, with the checks of each key.
struct CVDNChangeSet
{
    QVector<QPair<int, QString>> changes;  // in frame order
    QStringList log;                       // lines for the log pane, in order
    bool stopped = false;                  // a check refused a value: nothing is sent

    static CVDNChangeSet make(const CVDNConfigValues& values, const QString& adapterSN);

    // The MAC to send for a typed text that differs from the last read one (with the line
    // that says why, when a rule applied); empty when even the result is no MAC.
    static QString macRule(const QString& text, const QString& adapterSN, QString* line);
    static bool isIPv4(const QString& text);
    // An address, optionally followed by "/" and a suffix.
    static bool isHttpAccess(const QString& text);
};
