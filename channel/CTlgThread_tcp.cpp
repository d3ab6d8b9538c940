#include "channel/CTlgThread.h"
#include "channel/waitInput.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "channel/CStreamCrypt.h"
#include "core/COptions.h"
#include "core/codepage.h"
#include "core/mtk2.h"
#include "core/systemError.h"

// TCP link to the centre: client and server connections. Text travels in the centre's
// code page; SYN (0x16) is the peer's keep-alive, 0xB0..0xBF its send allowance
// (2 × low four bits characters), answered with 0xBF. In CKS mode a stream cipher may be
// set up by exchanging one seed byte each way.

namespace {

constexpr char kSyn = 0x16;
constexpr char kAck = char(0xBF);
// The cipher takes at most this many bytes per call.
constexpr int kCipherPiece = 255;

bool isAllowance(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0xB0 && b <= 0xBF;
}

bool isLinkControl(char c)
{
    return c == kSyn || isAllowance(c);
}

// Own cipher seed: the low 8 bits of a monotonic clock.
unsigned char clockSeed()
{
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<unsigned char>(t & 0xFF);
}

// The peer's address as shown to the operator: an IPv4-mapped IPv6 address in IPv4 form.
QString addressText(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    if (ok)
        return QHostAddress(v4).toString();
    return a.toString();
}

bool sameHost(const QHostAddress &peer, const QString &configured)
{
    const QHostAddress want(configured.trimmed());
    if (want.isNull())
        return false;
    return peer.isEqual(want, QHostAddress::TolerantConversion);
}

void cipherInPlace(QByteArray &data, bool encipher)
{
    auto *p = reinterpret_cast<unsigned char *>(data.data());
    for (int off = 0; off < data.size(); off += kCipherPiece) {
        const int n = qMin(kCipherPiece, data.size() - off);
        if (encipher)
            StreamCrypt.crypt_mess(p + off, static_cast<unsigned char>(n), p + off);
        else
            StreamCrypt.decrypt_mess(p + off, static_cast<unsigned char>(n), p + off);
    }
}

} // namespace

// Working values of one TCP connection.
struct CTlgThread::TcpLink
{
    QString label;
    bool server = false;
    bool cipher = false;   // on once the seed exchange succeeded
    QByteArray leftover;   // an incomplete "@" sequence kept for the next read
    bool registerKnown = false; // the far end has been given a register shift
};

bool CTlgThread::tcpWrite(QTcpSocket &sock, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (sock.write(bytes) != bytes.size())
        return false;
    // No event loop runs in this thread: hand the bytes to the system now. A system write
    // that fails drops the connection.
    sock.flush();
    return sock.state() == QAbstractSocket::ConnectedState;
}

void CTlgThread::TcpIPThread()
{
    TcpLink link;
    link.label = connectionLabel();
    link.server = false;

    QTcpSocket sock;
    sock.setProxy(QNetworkProxy::NoProxy);
    connected = false;
    const QHostAddress address(getTcpHost().trimmed()); // numeric only, no name lookup
    sock.connectToHost(address, static_cast<quint16>(getTcpPort()));
    synCountdown = 0;
    sock.waitForConnected(3000);

    if (sock.state() != QAbstractSocket::ConnectedState) {
        if (reportFailure)
            setState(link.label, QStringLiteral(":") + systemErrorText(sock.errorString()));
        retryCountdown = 60 * failedConnects;
        if (failedConnects <= 9)
            ++failedConnects;
        reportFailure = false;
        sock.abort();
        return;
    }
    sock.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    connected = true;
    reportFailure = true;
    setState(link.label, QStringLiteral(": Соединено "));
    sleepMs(1000);
    sock.waitForReadyRead(0); // take in a close or reset that came meanwhile

    if (sock.state() != QAbstractSocket::ConnectedState) {
        connected = false;
        setState(link.label, QStringLiteral(": Сброшено соединение") + QStringLiteral(" / ")
                                 + systemErrorText(sock.errorString()));
        retryCountdown = 60 * failedConnects;
        if (failedConnects <= 9)
            ++failedConnects;
        sock.abort();
        return;
    }

    failedConnects = 1;
    tcpHandshake(sock, link);
    freeSlots = 32;
    sendAllowance = 0; // an allowance of the previous connection is not this peer's
    link.leftover.clear();
    tcpSession(sock, link);

    // End of the connection.
    if (sock.state() == QAbstractSocket::ConnectedState) {
        sock.disconnectFromHost();
        if (!stopRequest)
            setState(link.label, QStringLiteral(": Отсоединение "));
        sleepMs(1000);
    }
    sleepMs(1000);
    if (sock.isOpen())
        sock.close();
    connected = false;
    if (!stopRequest)
        setState(link.label, QStringLiteral(": Соединение закрыто"));
    retryCountdown = 10;
}

void CTlgThread::TcpIPSrvThread()
{
    TcpLink link;
    link.label = connectionLabel();
    link.server = true;

    connected = false;
    QTcpServer server;
    server.setProxy(QNetworkProxy::NoProxy);
    server.setMaxPendingConnections(2);
    if (!server.listen(QHostAddress::Any, static_cast<quint16>(getTcpPort()))) {
        if (reportFailure)
            setState(link.label, QStringLiteral(": не удалось запустить ") + systemErrorText(server.errorString()));
        retryCountdown = 60;
        reportFailure = false;
        return;
    }
    setState(link.label, QStringLiteral(": Ожидание подключения"));
    synCountdown = 0;

    QTcpSocket *sock = nullptr;
    while (sock == nullptr) {
        if (restartPending || stopRequest) {
            server.close();
            return;
        }
        bool timedOut = false;
        if (!server.waitForNewConnection(1000, &timedOut)) {
            if (timedOut)
                continue;
            if (reportFailure)
                setState(link.label, QStringLiteral(": ") + systemErrorText(server.errorString()));
            retryCountdown = 60;
            reportFailure = false;
            server.close();
            return;
        }
        QTcpSocket *incoming = server.nextPendingConnection();
        if (incoming == nullptr)
            continue;
        const QHostAddress peer = incoming->peerAddress();
        if (sameHost(peer, getTcpHost())) {
            sock = incoming;
            break;
        }
        // Only the configured peer is served.
        setState(link.label, QStringLiteral(": попытка соединения с IP ") + addressText(peer));
        incoming->disconnectFromHost();
        if (incoming->state() != QAbstractSocket::UnconnectedState)
            incoming->waitForDisconnected(30000);
        delete incoming;
    }
    sock->setParent(nullptr);
    sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    setState(link.label, QStringLiteral(": Подключение с IP ") + addressText(sock->peerAddress()));
    connected = true;
    reportFailure = true;
    sleepMs(1000);
    setState(link.label, QStringLiteral(": Соединено "));
    tcpHandshake(*sock, link);
    freeSlots = 32;
    sendAllowance = 0; // an allowance of the previous connection is not this peer's
    link.leftover.clear();
    tcpSession(*sock, link);

    // End of the connection.
    sleepMs(1000);
    if (sock->isOpen()) {
        sock->disconnectFromHost();
        if (sock->state() != QAbstractSocket::UnconnectedState)
            sock->waitForDisconnected(30000);
        sock->close();
    }
    connected = false;
    delete sock;
    if (!stopRequest)
        setState(link.label, QStringLiteral(": Соединение закрыто"));
    retryCountdown = 5;
    server.close();
}

void CTlgThread::tcpHandshake(QTcpSocket &sock, TcpLink &link)
{
    link.cipher = false;
    const QString hexKey = getChannelKey();
    if (Options.processMode != 0 || hexKey.isEmpty())
        return;
    const QByteArray key = CStreamCrypt::keyFromHex(hexKey);
    if (key.size() < 2)
        return;
    const unsigned char own = clockSeed();
    if (!tcpWrite(sock, QByteArray(1, static_cast<char>(own))))
        return;
    if (sock.bytesAvailable() <= 0 && !sock.waitForReadyRead(500))
        return; // no answer: the link goes on in plain text
    char peer = 0;
    if (sock.read(&peer, 1) != 1)
        return;
    StreamCrypt.setKey(key.size(), reinterpret_cast<const unsigned char *>(key.constData()));
    StreamCrypt.init_crypt(own);
    StreamCrypt.init_decrypt(static_cast<unsigned char>(peer));
    link.cipher = true;
}

void CTlgThread::tcpSession(QTcpSocket &sock, TcpLink &link)
{
    tcpSessionLoop(sock, link);
    // Text received in the last pass is signalled too.
    emitPendingSignals();
}

void CTlgThread::tcpSessionLoop(QTcpSocket &sock, TcpLink &link)
{
    for (;;) {
        if (restartPending || stopRequest || sock.state() != QAbstractSocket::ConnectedState)
            return;
        emitPendingSignals();
        if (secondTick) {
            if (synCountdown != 0) {
                --synCountdown;
                if (synCountdown == 0) {
                    secondTick = false;
                    setState(link.label, QStringLiteral(": Таймаут SYN ") + QString::number(Options.TimeOut)
                                             + QStringLiteral("сек"));
                    return;
                }
                if (link.server && !tcpWrite(sock, QByteArray(1, kAck))) {
                    secondTick = false;
                    if (sock.state() != QAbstractSocket::ConnectedState)
                        return; // the peer has gone: the closing texts follow
                    connected = false;
                    setState(link.label, QStringLiteral(": Ошибка отправки данных"));
                    return;
                }
            }
            secondTick = false;
        }
        const WaitResult wait = sock.bytesAvailable() > 0
                                    ? WaitResult::Input
                                    : waitInput(sock, inputWaitMs(sock.bytesToWrite()), &wakeUp);
        if (wait == WaitResult::Input) {
            const QByteArray bytes = sock.readAll();
            if (!bytes.isEmpty())
                tcpReceive(sock, link, bytes);
        } else if (wait == WaitResult::Early) {
            QThread::usleep(10); // never spin on a wait that returns at once
        }
        // The peer closed while this pass read: nothing more goes out on this connection.
        if (sock.state() != QAbstractSocket::ConnectedState)
            return;
        if (!tcpSendStep(sock, link)) {
            if (sock.state() != QAbstractSocket::ConnectedState)
                return;
            connected = false;
            setState(link.label, QStringLiteral(": Ошибка отправки данных"));
            return;
        }
    }
}

void CTlgThread::tcpReceive(QTcpSocket &sock, TcpLink &link, const QByteArray &bytes)
{
    QByteArray data = link.leftover + bytes;
    link.leftover.clear();

    synCountdown = Options.TimeOut; // any data re-arms the watch
    if (data.contains(kSyn)) {
        tcpWrite(sock, QByteArray(1, kSyn));
        data.replace(QByteArray(1, kSyn), QByteArray());
    }
    QByteArray rest;
    rest.reserve(data.size());
    for (const char c : qAsConst(data)) {
        if (isAllowance(c)) {
            const int n = 2 * (static_cast<unsigned char>(c) & 0x0F);
            sendAllowance = n;
            reportedFreeSlots = n;
            tcpWrite(sock, QByteArray(1, kAck));
        } else {
            rest.append(c);
        }
    }
    if (rest.isEmpty())
        return;

    if (Options.processMode == 0) {
        if (link.cipher)
            cipherInPlace(rest, false);
        QString text;
        QStringFromTAVR(rest, text);
        if (!text.isEmpty())
            addToReceive(text);
        return;
    }
    tcpReceiveText(link.leftover, rest);
}

int CTlgThread::tcpEventLength(const char *bytes, int len, bool ended)
{
    // The rule sees no further than one byte past the longest event: whatever follows cannot
    // change the answer, so it is the same for one read and for the same bytes in pieces.
    const int n = testCmdLength(bytes, qMin(len, tcpEventLimit + 1));
    if (n > 0)
        return n <= tcpEventLimit ? n : -1;
    return !ended && len <= tcpEventLimit ? 0 : -1;
}

// SKK and direct mode: "@" sequences in the received bytes are adapter events, "@dd*" the
// peer's free slots. One walk over the read: each byte is looked at a fixed number of times.
void CTlgThread::tcpReceiveText(QByteArray &leftover, const QByteArray &data)
{
    const char *p = data.constData();
    const int size = data.size();
    QString out;
    QString piece;
    const auto text = [&](int from, int n) {
        QStringFromTAVR(QByteArray::fromRawData(p + from, n), piece);
        out += piece;
    };
    int zero = -2; // the first zero byte at or after i; -1: none left; -2: not looked for yet
    int i = 0;
    while (i < size) {
        const void *found = std::memchr(p + i, '@', size_t(size - i));
        if (found == nullptr) {
            text(i, size - i);
            break;
        }
        const int at = int(static_cast<const char *>(found) - p);
        if (at > i)
            text(i, at - i);
        i = at;
        if (zero != -1 && zero < i) {
            const void *z = std::memchr(p + i, '\0', size_t(size - i));
            zero = z ? int(static_cast<const char *>(z) - p) : -1;
        }
        const int n = tcpEventLength(p + i, (zero < 0 ? size : zero) - i, zero >= 0);
        if (n == 0) {
            leftover = data.mid(i);
            break;
        }
        if (n < 0) {
            // No event begins here: the "@" is text, and the walk goes on behind it.
            text(i, 1);
            ++i;
            continue;
        }
        if (n == 4 && p[i + 1] >= '0' && p[i + 1] <= '9') {
            freeSlots = 10 * (p[i + 1] - '0') + (p[i + 2] - '0');
            reportedFreeSlots = sendAllowance.load();
        } else {
            freeSlots = 32;
            text(i, n);
        }
        i += n;
    }
    if (!out.isEmpty())
        addToReceive(out);
}

bool CTlgThread::tcpSendStep(QTcpSocket &sock, TcpLink &link)
{
    {
        QMutexLocker lock(&sendBuffer.mutex);
        if (sendBuffer.text.isEmpty())
            return true;
    }
    if (sock.bytesToWrite() > 7)
        return true;

    int budget = 32; // nothing received yet: pieces of 32 characters
    if (synCountdown != 0) {
        budget = sendAllowance;
        if (budget == 0)
            return true;
        // One allowance serves one turn, also when the peer's free slots leave it nothing.
        sendAllowance = 0;
    }
    if (freeSlots != 32) {
        budget = qMin(budget, freeSlots / 2);
        freeSlots = 32;
    }

    QString taken;
    QString mark; // the register shift the first text of a connection brings
    {
        QMutexLocker lock(&sendBuffer.mutex);
        const QString &buf = sendBuffer.text;
        int at = buf.indexOf(QLatin1Char('@'));
        if (at < 0)
            at = buf.size();
        if (at > 0 && budget > 0) {
            int n = qMin(budget, at);
            // The far end may still be in another register: the shift goes first and takes
            // one place of the budget.
            if (!link.registerKnown) {
                mark = MTK2LeadingShiftMark(buf.left(n));
                if (!mark.isEmpty())
                    n = qMin(budget - 1, at);
            }
            taken = sendBuffer.getDataAndClear(n);
        } else if (at == 0 && buf.size() > 1) {
            const int n = testCmdLength(buf);
            if (n > 0)
                taken = sendBuffer.getDataAndClear(n);
        }
    }
    if (taken.isEmpty() && mark.isEmpty())
        return true;
    const bool text = !mark.isEmpty() || !taken.startsWith(QLatin1Char('@'));
    const QString wire = mark + taken;
    QByteArray bytes;
    TAVRFromQString(wire, bytes);
    if (Options.processMode == 0 && link.cipher) {
        cipherInPlace(bytes, true);
        int controls = 0;
        for (const char c : qAsConst(bytes))
            if (isLinkControl(c))
                ++controls;
        if (controls != 0)
            qDebug("TCP: %d enciphered byte(s) fall on link control values", controls);
    }
    if (!tcpWrite(sock, bytes)) {
        // Nothing of it counts as sent: it goes first on the next connection.
        QMutexLocker lock(&sendBuffer.mutex);
        sendBuffer.text.prepend(taken);
        return false;
    }
    // Known from here: the shift went out, or the text brought its own before anything that
    // depends on the register.
    if (!link.registerKnown && text) {
        link.registerKnown =
            !mark.isEmpty() || std::any_of(taken.cbegin(), taken.cend(), isShiftMark);
    }
    if (!protectedMode) {
        QMutexLocker lock(&sentText.mutex);
        sentText.text += taken;
    }
    ++sentPending;
    {
        QMutexLocker lock(&sentText.mutex);
        if (!sentText.text.isEmpty())
            ++sentPending;
    }
    return true;
}
