#include "channel/CTlgThread.h"
#include "channel/waitInput.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "core/systemError.h"

// Line adapter (VD-3, or the VDN-3 on its USB port) session and its byte protocol.

namespace {

// Firmware up to this version reports transmitted text only through status bytes; later
// firmware echoes every code put on the line.
constexpr int echoFirmware = 20231110;

// Reads and drops what the adapter has sent so far.
void drainInput(QSerialPort &port)
{
    for (int i = 0; i < 100 && port.waitForReadyRead(1); ++i) {
    }
    port.readAll();
    port.clearError();
}

} // namespace

namespace {

// The head-command rule over len characters, at(i) the code of character i.
template <typename At, typename IsDigit>
int headCommandRule(int len, At at, IsDigit isDigit)
{
    if (len < 2 || at(0) != '@')
        return 0;
    const unsigned c = at(1);
    if (c > 255)
        return 1;
    switch (c) {
    case 'C':
    case 'E':
    case 'H':
    case 'L':
    case 'V':
        return 2;
    case 'N':
    case 'n': {
        int i = 2;
        while (i < len && isDigit(i))
            ++i;
        if (i >= len)
            return 0;
        if (at(i) == '+') {
            ++i;
            if (i >= len)
                return 0;
        }
        return at(i) == '@' ? i + 1 : i;
    }
    default:
        break;
    }
    if (c >= '0' && c <= '9') {
        if (len < 4)
            return 0;
        return isDigit(2) && at(3) == '*' ? 4 : 1;
    }
    return 1;
}

} // namespace

int CTlgThread::testCmdLength(const QString &text)
{
    return headCommandRule(
        text.size(), [&text](int i) { return unsigned(text.at(i).unicode()); },
        [&text](int i) { return text.at(i).isDigit(); });
}

int CTlgThread::testCmdLength(const char *bytes, int len)
{
    // One character per byte; "*" travels as 0x05 in the centre's code page.
    const auto at = [bytes](int i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        return b == 0x05 ? unsigned('*') : unsigned(b);
    };
    return headCommandRule(len, at, [bytes](int i) { return bytes[i] >= '0' && bytes[i] <= '9'; });
}

char CTlgThread::modeByteFor(int processMode, int speed)
{
    if (processMode == ProcessModeSKK)
        return 'i';
    switch (speed) {
    case 50:
        return 'e';
    case 100:
        return 'f';
    case 200:
        return 'g';
    default:
        return 'd';
    }
}

int CTlgThread::firmwareVersionFromReply(unsigned char a, unsigned char b, unsigned char c)
{
    return 20000000 + a * 10000 + b * 100 + c;
}

QByteArray CTlgThread::adapterCommandBytes(const QString &command, int processMode)
{
    if (command.size() < 2 || command.at(0) != QLatin1Char('@'))
        return QByteArray();
    const bool skk = processMode == ProcessModeSKK;
    switch (command.at(1).unicode()) {
    case 'L':
        return skk ? QByteArray() : QByteArray("Z");
    case 'V':
        return QByteArray("\\");
    case 'C':
        return skk ? QByteArray("C") : QByteArray();
    case 'E':
        return skk ? QByteArray("D") : QByteArray();
    case 'H':
        return skk ? QByteArray("A") : QByteArray();
    case 'N':
    case 'n': {
        if (!skk)
            return QByteArray();
        // Code dialling "]", pulse dialling "^"; then "B", one byte per digit, 0x40.
        QByteArray bytes;
        bytes.append(command.at(1) == QLatin1Char('N') ? ']' : '^');
        bytes.append('B');
        for (int i = 2; i < command.size(); ++i) {
            const QChar ch = command.at(i);
            if (ch.isDigit())
                bytes.append(static_cast<char>(ch.digitValue()));
            else if (ch == QLatin1Char('+'))
                bytes.append(static_cast<char>(0x0B));
            else
                break;
        }
        bytes.append(static_cast<char>(0x40));
        return bytes;
    }
    default:
        return QByteArray();
    }
}

void CVD3Session::handedOver(const QByteArray &codes, const QVector<int> &chars)
{
    for (int i = 0; i < codes.size(); ++i)
        unechoed.push_back({static_cast<unsigned char>(codes.at(i)), chars.at(i)});
    echoedAllAt = -1;
}

int CVD3Session::takeEcho(unsigned char code)
{
    if (echoAstray)
        return 0;
    if (unechoed.empty() || unechoed.front().code != code) {
        // Not the code that went out next: from here on the echo cannot tell where it is.
        echoAstray = true;
        echoedAllAt = -1;
        return 0;
    }
    const int chars = unechoed.front().chars;
    unechoed.pop_front();
    if (unechoed.empty() && awaitingLine)
        echoedAllAt = now;
    return chars;
}

void CVD3Session::allTransmitted()
{
    unechoed.clear();
    echoAstray = false;
    echoedAllAt = -1;
}

QString CTlgThread::handleAdapterBytes(CVD3Session &session, const QByteArray &bytes)
{
    QString received;
    bool lineChanged = false;
    const bool skk = Options.processMode == ProcessModeSKK;
    int echoed = 0;       // characters of sendingText the echoes of this read confirm
    bool emptied = false; // a status byte said everything is on the line
    QString echoText;
    int echoes = 0;
    bool onLine = false;  // what this connection handed over is all on the line
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b <= 0x1F) {
            // A code received from the line.
            if (lineStatus & 1) {
                lineStatus &= ~1;
                lineChanged = true;
            }
            received += QCharFromMTK2(b, session.rxRegister);
        } else if (b >= 0x80 && b <= 0x9F) {
            // Echo: this code has been put on the line. It confirms the code handed over at its
            // place only, so that a doubled, lost or garbled echo byte confirms nothing more.
            if (session.firmwareVersion <= echoFirmware)
                continue;
            const unsigned char code = static_cast<unsigned char>(b & 0x1F);
            echoText += QCharFromMTK2(code, session.echoRegister);
            ++echoes;
            echoed += session.takeEcho(code);
        } else if (b >= 0x20 && b <= 0x3F) {
            // Status: free slots, everything transmitted.
            const int free = b & 0x0F;
            freeSlots = free;
            if (b & 0x10) {
                transmitDone = true;
                // A status sent before the adapter had the text speaks only for what it had.
                if (session.awaitingLine && session.pollsSinceHandOver > 0)
                    onLine = true;
                // Emptied at the end of this read; later echoes find nothing to confirm.
                emptied = true;
                echoed = 0;
                session.allTransmitted();
            } else if (session.firmwareVersion <= echoFirmware) {
                transmitDone = free > 0;
            }
            if (free > 0) {
                reportedFreeSlots = free;
                if (lineStatus & 2) {
                    lineStatus = 0;
                    lineChanged = false;
                    setState(session.label, QStringLiteral(": Адаптер подключен"));
                }
            }
            pollPending = true;
        } else if (b == 'O') {
            // Line break: one "^" per break, until a code arrives.
            if (!(lineStatus & 1)) {
                received += QLatin1Char('^');
                lineStatus |= 1;
                lineChanged = true;
            }
        } else if (b == '^') {
            if (!(lineStatus & 2)) {
                lineStatus |= 2;
                lineChanged = false;
                setState(session.label, QStringLiteral(": Нет входного сигнала "));
            }
        } else if (skk) {
            switch (b) {
            case 'C':
                received += QStringLiteral("@C");
                break;
            case 'A':
                received += QStringLiteral("@H");
                break;
            case 'D':
                received += QStringLiteral("@E");
                break;
            case 'E':
                received += QStringLiteral("@S");
                break;
            default:
                break;
            }
        }
    }
    if (emptied || echoed > 0) {
        QMutexLocker lock(&sendingText.mutex);
        if (emptied)
            sendingText.text.clear();
        else
            sendingText.text.remove(0, echoed);
    }
    if (echoes > 0) {
        if (!protectedMode) {
            QMutexLocker lock(&sentText.mutex);
            sentText.text += echoText;
        }
        sentPending += echoes;
    }
    if (onLine)
        reportOnLine(session);
    if (lineChanged)
        emit signalOnState();
    return received;
}

void CTlgThread::reportOnLine(CVD3Session &session)
{
    session.awaitingLine = false;
    session.codesAwaiting = 0;
    session.echoedAllAt = -1;
    transmitDone = true;
    allOnLine = true;
    ++sentPending; // the window learns that the text it waits for is on the line
}

QByteArray CTlgThread::lineCodes(const QString &text, int length, int &reg, int room, int *taken,
                                 QVector<int> &chars)
{
    QByteArray codes;
    chars.clear();
    int n = 0;
    int carried = 0; // characters without a code of their own, waiting for the next code
    length = qMin(length, text.size());
    while (n < length) {
        QByteArray one;
        int r = reg;
        MTK2FromQString(text.mid(n, 1), one, r);
        if (codes.size() + one.size() > room)
            break;
        ++n;
        reg = r;
        if (one.isEmpty()) {
            ++carried;
            continue;
        }
        codes += one;
        for (int i = 0; i + 1 < one.size(); ++i)
            chars.append(0);
        chars.append(1 + carried);
        carried = 0;
    }
    if (carried > 0 && !chars.isEmpty())
        chars.last() += carried;
    if (taken)
        *taken = n;
    return codes;
}

void CTlgThread::noteHandedOver(CVD3Session &session, const QString &text, const QByteArray &codes,
                                const QVector<int> &chars)
{
    transmitDone = false;
    allOnLine = false;
    if (!session.awaitingLine) {
        session.handOverSince = session.now;
        session.codesAwaiting = 0;
    }
    session.awaitingLine = true;
    session.lastHandOver = session.now;
    session.codesAwaiting += codes.size();
    session.overdueReported = false;
    session.pollsSinceHandOver = 0;
    if (session.firmwareVersion > echoFirmware) {
        session.handedOver(codes, chars);
        QMutexLocker sending(&sendingText.mutex);
        sendingText.text += text;
    } else if (!protectedMode) {
        QMutexLocker sent(&sentText.mutex);
        sentText.text += text;
    }
    ++sentPending;
}

void CTlgThread::notePoll(CVD3Session &session)
{
    ++session.pollsSinceHandOver;
}

double CTlgThread::lineCodeMs() const
{
    // Start, five units and one and a half stop units.
    const int baud = lineSpeed > 0 ? int(lineSpeed) : 50;
    return 7500.0 / baud;
}

qint64 CTlgThread::echoSettleMs() const
{
    return qint64(2 * lineCodeMs()) + 200;
}

qint64 CTlgThread::lineConfirmBoundMs(const CVD3Session &session) const
{
    // A line may run slower than its nominal speed (two stop units, a slow adapter clock): the
    // margin is 5 s, or a quarter of the codes' time and 2 s where that is more, which holds for
    // a line up to a fifth slower.
    const qint64 codesTime = qint64(session.codesAwaiting * lineCodeMs());
    const qint64 lineTime = codesTime + qMax<qint64>(5000, codesTime / 4 + 2000);
    const qint64 keepAlive = qint64(qMax(0, Options.TimeOut)) * 1000;
    const int d = timeDivisor > 0 ? int(timeDivisor) : 1;
    return qMax(lineTime / d, session.lastHandOver - session.handOverSince + keepAlive / d);
}

void CTlgThread::lineWatch(CVD3Session &session)
{
    if (!session.awaitingLine)
        return;
    if (session.echoedAllAt >= 0 && !session.echoAstray && session.unechoed.empty()
        && session.now - session.echoedAllAt >= echoSettleMs()) {
        reportOnLine(session);
        return;
    }
    if (!session.overdueReported && session.now - session.handOverSince >= lineConfirmBoundMs(session)) {
        session.overdueReported = true;
        confirmOverdue = true;
        ++sentPending;
    }
}

void CTlgThread::dropUnconfirmed()
{
    int n;
    {
        QMutexLocker lock(&sendingText.mutex);
        n = sendingText.text.size();
        sendingText.text.clear();
    }
    if (n == 0)
        return;
    ++sentPending;
    const QString line = QStringLiteral("Передача в линию не подтверждена адаптером, знаков: ") + QString::number(n);
    // The protocol belongs to the GUI thread.
    QMetaObject::invokeMethod(&Log, [line] { Log.addCacheServiceString(line, ProtocolInfo, true); },
                              Qt::QueuedConnection);
}

void CTlgThread::PortThread()
{
    connected = false;
    QString sn = getAdapterSN();
    const QString port = CUtils::getPortNameBySN(sn, Options.autodetectPortVD3 ? 1 : 0);
    {
        QMutexLocker lock(&configMutex);
        adapterSN = sn;
        portName = port;
    }
    CVD3Session session;
    session.label = connectionLabel();
    session.modeByte = modeByteFor(Options.processMode, lineSpeed);
    const QString &label = session.label;

    if (reportFailure)
        setState(label, QStringLiteral(": Подключение"));
    if (port.isEmpty()) {
        if (reportFailure)
            setState(label, QStringLiteral(":  Нет устройства"));
        retryCountdown = 60;
        reportFailure = false;
        return;
    }

    freeSlots = 0;
    QSerialPort serial;
    serial.setPortName(port);
    serial.setBaudRate(QSerialPort::Baud9600);
    if (!serial.open(QIODevice::ReadWrite)) {
        if (reportFailure) {
            if (serial.error() == QSerialPort::PermissionError)
                setState(label, QStringLiteral(": Доступ запрещен / Проверьте права доступа к ") + port);
            else
                setState(label, QStringLiteral(":") + systemErrorText(serial.errorString()));
        }
        retryCountdown = 60;
        reportFailure = false;
        return;
    }

    if (!serial.waitForReadyRead(scaledMs(5000))) {
        serial.close();
        setState(label, QStringLiteral(": Адаптер не отвечает"));
        retryCountdown = 30;
        return;
    }
    serial.readAll();
    connected = true;
    reportFailure = true;
    portWrite(serial, QByteArray(1, session.modeByte));
    setState(label, QStringLiteral(": Соединено "));
    sleepMs(2000);
    drainInput(serial);

    if (queryVersion) {
        portWrite(serial, QByteArray("["));
        queryVersion = false;
        QByteArray reply;
        int emptyWaits = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        // An adapter that keeps talking without answering must not hold the session here.
        while (elapsed.elapsed() < scaledMs(4000)) {
            serial.clearError();
            if (serial.waitForReadyRead(scaledMs(100))) {
                const QByteArray data = serial.readAll();
                for (const char ch : data) {
                    if (static_cast<unsigned char>(ch) <= 0x1F)
                        reply.append(ch);
                }
                if (reply.size() == 3) {
                    session.firmwareVersion = firmwareVersionFromReply(
                        static_cast<unsigned char>(reply.at(0)), static_cast<unsigned char>(reply.at(1)),
                        static_cast<unsigned char>(reply.at(2)));
                    stateText.mSet(label + QStringLiteral(": ") + port + QStringLiteral(" (V ")
                                   + QString::number(session.firmwareVersion) + QLatin1Char(')'));
                    break;
                }
            } else {
                sleepMs(100);
                if (++emptyWaits >= 20)
                    break;
            }
        }
    }

    lineStatus = 0;
    emit signalOnState();
    pollPending = false;
    session.silenceSeconds = 0;
    QElapsedTimer clock;
    clock.start();

    for (;;) {
        if (restartPending || stopRequest)
            break;
        session.now = clock.elapsed();
        lineWatch(session);
        emitPendingSignals();
        if (secondTick) {
            ++session.silenceSeconds;
            secondTick = false;
        }
        // Clearing costs a translated text and a signal each time: only when there is an error.
        if (serial.error() != QSerialPort::NoError)
            serial.clearError();
        QByteArray input;
        int waitMs = inputWaitMs(serial.bytesToWrite());
        if (session.echoedAllAt >= 0)
            waitMs = int(qBound<qint64>(1, session.echoedAllAt + echoSettleMs() - session.now, waitMs));
        const WaitResult wait = readInput(serial, waitMs, &wakeUp, input);
        session.now = clock.elapsed();
        if (wait == WaitResult::Input) {
            const QString text = handleAdapterBytes(session, input);
            if (!text.isEmpty())
                addToReceive(text);
            session.silenceSeconds = 0;
        } else {
            const QSerialPort::SerialPortError error = serial.error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                const QString errorText = systemErrorText(serial.errorString());
                serial.close();
                connected = false;
                dropUnconfirmed();
                emitPendingSignals();
                setState(label, QStringLiteral(":") + errorText);
                return;
            }
            if (wait == WaitResult::Early)
                QThread::usleep(10); // never spin on a wait that returns at once
            if (session.silenceSeconds > 30) {
                serial.close();
                connected = false;
                dropUnconfirmed();
                emitPendingSignals();
                setState(label, QStringLiteral(": Адаптер не отвечает"));
                retryCountdown = 5;
                return;
            }
        }
        if (pollPending) {
            portWrite(serial, QByteArray(1, session.modeByte));
            notePoll(session);
            pollPending = false;
        }
        portSendStep(serial, session);
    }

    if (serial.isOpen()) {
        portWrite(serial, QByteArray("`"));
        sleepMs(100);
        serial.close();
    }
    connected = false;
    dropUnconfirmed();
    emitPendingSignals();
    if (!stopRequest)
        setState(label, QStringLiteral(": Порт закрыт"));
}

void CTlgThread::portSendStep(QSerialPort &port, CVD3Session &session)
{
    {
        QMutexLocker lock(&sendBuffer.mutex);
        if (sendBuffer.text.isEmpty())
            return;
    }
    if (port.bytesToWrite() > 7)
        return;

    QMutexLocker lock(&sendBuffer.mutex);
    const QString &buffer = sendBuffer.text;
    if (buffer.isEmpty())
        return;
    int at = buffer.indexOf(QLatin1Char('@'));
    if (at < 0)
        at = buffer.size();

    if (at > 0) {
        // Telegraph text: take characters while their codes (shifts included) fit into
        // the free slots the adapter last reported.
        const int room = freeSlots;
        if (room <= 0)
            return;
        int reg = session.txRegister;
        int n = 0;
        QVector<int> chars;
        const QByteArray codes = lineCodes(buffer, at, reg, room, &n, chars);
        if (n == 0)
            return;
        const QString taken = sendBuffer.getDataAndClear(n);
        if (codes.isEmpty())
            return; // nothing the line can carry
        if (!portWrite(port, codes)) {
            // The port fails; the text stays queued for the next connection.
            sendBuffer.text.prepend(taken);
            return;
        }
        session.txRegister = reg;
        noteHandedOver(session, taken, codes, chars);
        freeSlots = 0; // the next text waits for the next status byte
        return;
    }

    // An adapter command at the head.
    if (buffer.size() == 1)
        return;
    const int n = testCmdLength(buffer);
    if (n == 0)
        return;
    const QString command = sendBuffer.getDataAndClear(n);
    if (command.size() < 2)
        return;
    const QByteArray bytes = adapterCommandBytes(command, Options.processMode);
    if (bytes.isEmpty())
        return;
    if (!portWrite(port, bytes)) {
        // The port fails; the command stays queued for the next connection.
        sendBuffer.text.prepend(command);
        return;
    }
    transmitDone = false;
    QMutexLocker sent(&sentText.mutex);
    sentText.text += command;
    ++sentPending;
}
