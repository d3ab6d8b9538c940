/*
 * Exchanges configuration text with the adapter over a serial port and decides which edited values
 * may be written. A read runs takePort, read and fill, which puts the parsed values into the
 * global cfgDataStr. A write runs CVDNChangeSet::make, json, frame and write, and the last copies
 * the sent values into the same table. That table is therefore the baseline for the next change
 * set. The waits block the calling thread; pending events run only between them, through
 * CInputGuard.
 */
#include "maintenance/CVDNConfig.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>

#include "core/CUtils.h"
#include "maintenance/CInputGuard.h"

LORVI_GLOBAL(LORVI_ORDER_CFGDATASTR) QString cfgDataStr[21];

std::atomic<int> CVDNConfig::timeDivisor{1};

// The order must match the enum Key, since one index picks the name here, the entry of cfgDataStr
// and the control's value.
const char* const CVDNConfig::cfg_name[KeyCount] = {
    "v", "ver", "mac", "eth_spd", "local_ip", "gw", "netmask", "local_port", "tlg_baud",
    "tlg_type", "ip_mode", "tcp_timeout", "sys_mode", "remote_ip", "remote_port",
    "remote2_ip", "remote2_port", "http_mode", "http_port", "http_access", "sn"};

const CVDNConfig::Key CVDNConfig::writeOrder[19] = {
    Sn, Mac, EthSpd, LocalIp, Netmask, Gw, LocalPort, SysMode, TlgType, TlgBaud, IpMode,
    TcpTimeout, RemoteIp, RemotePort, Remote2Ip, Remote2Port, HttpPort, HttpMode, HttpAccess};

bool CVDNConfig::isStringKey(int key)
{
    switch (key) {
    case Sn: case Mac: case LocalIp: case Netmask: case Gw: case RemoteIp: case Remote2Ip:
    case HttpAccess: case V: case Ver:
        return true;
    default:
        return false;
    }
}

CVDNConfig::CVDNConfig(QSerialPort& port) : m_port(port) {}

void CVDNConfig::fixedWait(int ms)
{
    // Both lower limits matter: a divisor of 0 would divide by zero, and 1000 ms divided by 5000
    // would give no wait at all, so it becomes 1 ms.
    const int d = qMax(1, timeDivisor.load());
    QThread::msleep(static_cast<unsigned long>(qMax(1, ms / d)));
}

CVDNConfig::PortResult CVDNConfig::takePort(const QString& serialNumber, QString* portName,
                                            int waitSeconds, const std::function<void(int)>& onSecond)
{
    // An open port skips the lookup and the waits; *portName stays as it was and onSecond is not
    // called.
    if (m_port.isOpen())
        return PortReady;
    *portName = CUtils::getPortNameBySN(serialNumber);
    if (portName->isEmpty())
        return PortNoDevice;
    m_port.setPortName(*portName);
    m_port.setBaudRate(9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite))
        return PortOpenFailed;
    if (onSecond)
        onSecond(0);
    for (int i = 1; i <= waitSeconds; ++i) {
        fixedWait(1000);
        if (onSecond)
            onSecond(i);
        CInputGuard::processEvents();
    }
    return PortReady;
}

bool CVDNConfig::read(QByteArray* reply, const std::function<void(int)>& onRequest)
{
    m_port.readAll();
    fixedWait(1000);
    CInputGuard::processEvents();

    QByteArray buffer;
    QElapsedTimer sinceFirst;
    // Started once, so the 10 s limit spans all three requests together. It is looked at only
    // after bytes have arrived; silence is ended by the 500 ms wait.
    sinceFirst.start();
    for (int request = 0; request < 3; ++request) {
        if (onRequest)
            onRequest(request);
        // Each request starts afresh: a late answer to the one before is not glued on.
        m_port.readAll();
        buffer.clear();
        const char cmd = char(cfgCmdRead);
        m_port.write(&cmd, 1);
        m_port.waitForBytesWritten(500);
        for (;;) {
            // A pause of 500 ms ends the request even when part of a reply has come; the next
            // request clears that part and asks again.
            if (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(500))
                break;  // a silent wait
            buffer += m_port.readAll();
            if (buffer.contains('}')) {
                *reply = buffer;
                return true;
            }
            // Tested after the search for the closing brace, so a reply completed by the last
            // chunk still counts. Past a limit no further request is made.
            if (buffer.size() > maxReplyBytes || sinceFirst.elapsed() > maxReplyMs) {
                m_port.readAll();
                return false;
            }
            CInputGuard::processEvents();
        }
        CInputGuard::processEvents();
    }
    m_port.readAll();
    return false;
}

bool CVDNConfig::fill(QByteArray& reply)
{
    if (!reply.contains('{'))
        return false;
    QString values[KeyCount];
    bool any = false;
    // Collected aside first, so that a reply without any known value leaves the table untouched.
    // Once one value is found, all entries are replaced, and keys that came back empty lose their
    // old value.
    for (int k = 0; k < KeyCount; ++k) {
        values[k] = CUtils::getValueFromJSON(reply, cfg_name[k]);
        any = any || !values[k].isEmpty();
    }
    if (!any)
        return false;
    for (int k = 0; k < KeyCount; ++k)
        cfgDataStr[k] = values[k];
    return true;
}

QString CVDNConfig::json(const QVector<QPair<int, QString>>& changes)
{
    QStringList members;
    for (const auto& c : changes) {
        const QString value = isStringKey(c.first) ? QLatin1Char('"') + c.second + QLatin1Char('"') : c.second;
        members.append(QLatin1String(cfg_name[c.first]) + QLatin1Char(':') + value);
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QByteArray CVDNConfig::frame(const QString& json, bool store)
{
    QByteArray f;
    f.append(char(cfgCmdApply));
    // Values from make() lie within 0x20 to 0x7E, so no byte of the text can be mistaken for a
    // marker of 0xE0 or above.
    f.append(json.toLatin1());
    f.append(char(store ? cfgCmdStoreRestart : cfgCmdApply));
    return f;
}

bool CVDNConfig::write(const QByteArray& frameBytes, const QVector<QPair<int, QString>>& changes)
{
    m_port.readAll();
    if (m_port.write(frameBytes) != frameBytes.size())
        return false;
    // write() only queues the bytes, so the loop runs until the queue is empty. A failure returns
    // before the table changes, and the next change set still contains these values.
    while (m_port.bytesToWrite() > 0)
        if (!m_port.waitForBytesWritten(2000))
            return false;
    for (const auto& c : changes)
        cfgDataStr[c.first] = c.second;
    return true;
}

void CVDNConfig::close()
{
    if (!m_port.isOpen())
        return;
    const char cmd = char(cfgCmdApply);
    m_port.write(&cmd, 1);
    m_port.waitForBytesWritten(500);
    fixedWait(1000);
    m_port.close();
}

// ---------------------------------------------------------------------------------------------

CVDNConfigValues::CVDNConfigValues()
{
    for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
        hasItem[k] = true;
        touched[k] = false;
        held[k] = true;
    }
}

bool CVDNChangeSet::isIPv4(const QString& text)
{
    return QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
}

bool CVDNChangeSet::isHttpAccess(const QString& text)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return isIPv4(slash > 0 ? text.left(slash) : text);
}

QString CVDNChangeSet::macRule(const QString& text, const QString& adapterSN, QString* line)
{
    // The first eight characters of the serial number become four MAC bytes: 30112233 gives
    // 30:11:22:33.
    const QString p = adapterSN.mid(0, 2) + QLatin1Char(':') + adapterSN.mid(2, 2) + QLatin1Char(':')
        + adapterSN.mid(4, 2) + QLatin1Char(':') + adapterSN.mid(6, 2);
    int digits = 0;
    for (QChar c : text)
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            digits += c.unicode() < 128 ? 1 : 0;
    QString mac = text;
    line->clear();
    // Ten hex digits give 11 / 2 = 5 and count as too short. Eleven give 6, pass this test and
    // fail the pattern below, so the result is empty instead of a replacement.
    if ((digits + 1) / 2 < 6) {
        *line = QStringLiteral("Некорректный MAC, подставляем серийник");
        mac = QStringLiteral("56:74:") + p;
    } else if (text.mid(5) == QLatin1String(":00:00:00:00")) {
        *line = QStringLiteral("Незаданный MAC, подставляем серийник");
        // The first two bytes typed are kept: AA:BB:00:00:00:00 becomes AA:BB:30:11:22:33 for
        // serial number 30112233.
        mac = text.left(6) + p;
    } else if (text == QLatin1String("56:74:30:00:00:77")) {
        *line = QStringLiteral("Заводской MAC, подставляем серийник");
        mac = QStringLiteral("56:74:") + p;
    }
    static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return six.match(mac).hasMatch() ? mac : QString();
}

CVDNChangeSet CVDNChangeSet::make(const CVDNConfigValues& values, const QString& adapterSN)
{
    CVDNChangeSet set;
    // Clears what earlier keys had added, so a refusal at a late key never leaves half a change
    // set; the log lines stay.
    auto stop = [&set](const QString& line) {
        set.log.append(line);
        set.stopped = true;
        set.changes.clear();
        return set;
    };
    for (CVDNConfig::Key k : CVDNConfig::writeOrder) {
        QString value = values.value[k];
        // Stands before the comparison with the table, so a local port of 0 stops the write even
        // when it is unchanged.
        if (k == CVDNConfig::LocalPort && value.toInt() == 0)
            return stop(QStringLiteral("Некорректный PORT"));
        if (!values.hasItem[k])
            continue;  // a combo box without an item has no value to send
        // Runs before the address checks, so an odd value the adapter itself reported does not
        // block the write of other keys.
        if (value == cfgDataStr[k])
            continue;
        // What the control could not show as reported goes out only when the operator set it:
        // a long http_access cut at its last characters, a port of 70000 clamped, a short MAC.
        if (!values.held[k] && !values.touched[k])
            continue;
        switch (k) {
        case CVDNConfig::Mac: {
            QString line;
            value = macRule(value, adapterSN, &line);
            if (!line.isEmpty())
                set.log.append(line);
            if (value.isEmpty())
                return stop(QStringLiteral("Некорректный MAC"));
            if (value == cfgDataStr[k])
                continue;  // the rule gave the address the adapter has
            break;
        }
        case CVDNConfig::LocalIp:
        case CVDNConfig::RemoteIp:
            if (!isIPv4(value))
                return stop(QStringLiteral("Некорректный IP"));
            break;
        case CVDNConfig::Netmask:
            if (!isIPv4(value))
                return stop(QStringLiteral("Некорректная MASK"));
            break;
        case CVDNConfig::Gw:
            if (!isIPv4(value))
                return stop(QStringLiteral("Некорректный GW"));
            break;
        case CVDNConfig::Remote2Ip:
            // Leaves out this key alone, whereas a bad first remote address stops the whole write.
            if (!isIPv4(value))
                continue;
            break;
        case CVDNConfig::HttpAccess:
            if (!isHttpAccess(value))
                continue;
            break;
        default:
            break;
        }
        // The frame has no escapes: these characters would end a value or the text.
        for (QChar c : value)
            if (c == QLatin1Char('"') || c == QLatin1Char('{') || c == QLatin1Char('}')
                || c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() > 0x7E)
                return stop(QStringLiteral("Недопустимый символ в значении ")
                            + QLatin1String(CVDNConfig::cfg_name[k]));
        set.changes.append(qMakePair(int(k), value));
    }
    // With nothing changed the set is empty but not stopped, and writeCfg still sends {} between
    // its marker bytes.
    return set;
}
