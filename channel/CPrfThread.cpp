#include "channel/CPrfThread.h"
#include "channel/waitInput.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>

#include "core/CState.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "core/systemError.h"

LORVI_GLOBAL(LORVI_ORDER_PRFTHREAD) CPrfThread PrfThread;

namespace {

bool portLost(const QSerialPort& port)
{
    return port.error() == QSerialPort::ResourceError || port.error() == QSerialPort::ReadError;
}

const char kStartRead = 'Q';
const char kStopRead = 'P';
// Free slots the adapter must report before a portion is punched.
const int kMinFreeSlots = 4;
// Bytes allowed to wait in the port's output queue before a portion is punched.
const int kMaxQueuedBytes = 7;
// Characters taken from the send buffer per portion at most.
const int kMaxPortionChars = 4;

}  // namespace

CPrfThread::CPrfThread(QObject* parent) : QThread(parent) {}

CPrfThread::~CPrfThread()
{
    if (isRunning()) {
        stopRequest = true;
        if (!wait(5000)) {
            terminate();
            wait();
        }
    }
}

char CPrfThread::pollByte(int speedIndex)
{
    return char((speedIndex + 1) | 0x60);
}

bool CPrfThread::setRN3(const QString& serialNumber, int speedIndex_, bool autodetect_)
{
    QString found = CUtils::getPortNameBySN(serialNumber);
    {
        QMutexLocker lock(&paramMutex);
        adapterSN = serialNumber;
        portName = found;
    }
    speedIndex = speedIndex_;
    autodetect = autodetect_;
    if (found.isEmpty())
        return false;
    restartPending = true;
    retryCountdown = 0;
    paused = false;
    wakeUp.signal();
    return true;
}

void CPrfThread::Activate()
{
    restartPending = true;
    retryCountdown = 0;
    paused = false;
    wakeUp.signal();
}

void CPrfThread::restartThread()
{
    Activate();
}

void CPrfThread::Deactivate()
{
    paused = true;
    restartPending = true;
    wakeUp.signal();
}

void CPrfThread::pauseThread()
{
    Deactivate();
}

void CPrfThread::stopThread()
{
    stopRequest = true;
    wakeUp.signal();
}

void CPrfThread::Send(const QString& text)
{
    {
        QMutexLocker lock(&sendMutex);
        sendBuffer += text;
    }
    wakeUp.signal();
}

void CPrfThread::clearSend()
{
    {
        QMutexLocker lock(&sendMutex);
        sendBuffer.clear();
    }
    wakeUp.signal(); // a pause waiting for the punch to finish may go on now
}

void CPrfThread::startRead()
{
    {
        QMutexLocker lock(&sendMutex);
        commandBytes.append(kStartRead);
    }
    wakeUp.signal();
}

void CPrfThread::stopRead()
{
    {
        QMutexLocker lock(&sendMutex);
        commandBytes.append(kStopRead);
    }
    wakeUp.signal();
}

QString CPrfThread::getAndClearReceive()
{
    QMutexLocker lock(&receiveMutex);
    QString text = receiveBuffer;
    receiveBuffer.clear();
    return text;
}

QString CPrfThread::getStateText()
{
    QMutexLocker lock(&stateText.mutex);
    return stateText.text;
}

QString CPrfThread::getAdapterSN() const
{
    QMutexLocker lock(&paramMutex);
    return adapterSN;
}

QString CPrfThread::getPortName() const
{
    QMutexLocker lock(&paramMutex);
    return portName;
}

void CPrfThread::setState(const QString& text)
{
    stateText.mSet(m_label + text);
    emit signalOnState();
}

void CPrfThread::run()
{
    stopRequest = false;
    retryCountdown = 0;

    // Sleeps about a second; ends early when done() says so once woken.
    auto sleepSecond = [this](auto done) {
        QElapsedTimer second;
        second.start();
        for (qint64 left = 1000; left > 0; left = 1000 - second.elapsed()) {
            if (stopRequest || done())
                return;
            wakeUp.wait(int(left));
        }
    };

    // 60 s before the next attempt; a new request (setRN3, Activate) made during this
    // attempt is not kept waiting behind it.
    auto failureWait = [this] {
        retryCountdown = restartPending ? 0 : 60;
        reportFailure = false;
    };

    for (;;) {
        if (stopRequest || !State.running)
            break;
        connected = false;

        if (paused) {
            sleepSecond([this] { return !paused; });
            continue;
        }
        int countdown = retryCountdown;
        if (countdown > 0) {
            sleepSecond([this] { return retryCountdown == 0 || paused; });
            retryCountdown.compare_exchange_strong(countdown, countdown - 1);
            continue;
        }

        restartPending = false;
        const QString asked = getAdapterSN();
        QString sn = asked;
        QString name = CUtils::getPortNameBySN(sn, autodetect ? 2 : 0);
        {
            // A setRN3 during the lookup wins; its restart request starts a new attempt.
            QMutexLocker lock(&paramMutex);
            if (adapterSN == asked) {
                adapterSN = sn;
                portName = name;
            }
        }
        m_label = QStringLiteral("РН-3 (") + sn + QStringLiteral(")");

        if (name.isEmpty()) {
            if (reportFailure)
                setState(QStringLiteral(":  Нет устройства"));
            failureWait();
            continue;
        }

        QSerialPort port;
        port.setPortName(name);
        port.setBaudRate(9600);
        if (!port.open(QIODevice::ReadWrite)) {
            if (reportFailure)
                setState(QStringLiteral(": ") + systemErrorText(port.errorString()));
            failureWait();
            continue;
        }

        connected = true;
        reportFailure = true;
        setState(QStringLiteral(": Соединено "));
        m_freeSlots = 0;
        m_txRegister = MTK2_UNKNOWN; // the tape may still be in another register
        m_rxRegister = 0;
        writePoll(port);

        holdConnection(port);

        if (port.isOpen())
            port.close();
        connected = false;
        if (!stopRequest)
            setState(QStringLiteral(": Ожидание"));
    }
    connected = false;
}

int CPrfThread::inputWaitMs(QSerialPort& port)
{
    if (port.bytesToWrite() > 0)
        return 10;
    QMutexLocker lock(&sendMutex);
    // Nothing to punch or to command: until the adapter or the window says something.
    return sendBuffer.isEmpty() && commandBytes.isEmpty() ? 1000 : 10;
}

void CPrfThread::holdConnection(QSerialPort& port)
{
    for (;;) {
        if (stopRequest)
            return;
        if (restartPending) {
            QMutexLocker lock(&sendMutex);
            if (sendBuffer.isEmpty()) {
                // A command queued before the pause (the reader's stop as a dialog closes)
                // still reaches the adapter on this connection.
                if (!commandBytes.isEmpty()) {
                    port.write(commandBytes);
                    commandBytes.clear();
                    port.waitForBytesWritten(100);
                }
                return;
            }
        }

        const WaitResult wait =
            port.bytesAvailable() > 0 ? WaitResult::Input : waitInput(port, inputWaitMs(port), &wakeUp);
        if (wait == WaitResult::Input) {
            if (!handleInput(port))
                return;
        } else {
            // The device went away (unplugged adapter): end this connection and look
            // for the port again instead of spinning on a dead handle.
            if (portLost(port))
                return;
            if (wait == WaitResult::Early)
                usleep(10); // never spin on a wait that returns at once
        }

        {
            QMutexLocker lock(&sendMutex);
            // Commands the port does not take wait for the next connection.
            if (!commandBytes.isEmpty() && portWrite(port, commandBytes))
                commandBytes.clear();
        }

        punchNext(port);
    }
}

bool CPrfThread::handleInput(QSerialPort& port)
{
    QByteArray data = port.readAll();
    if (data.isEmpty())
        return !portLost(port);

    QByteArray codes;
    bool pollNeeded = false;
    for (char c : data) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x1F) {
            codes.append(char(b));
            continue;
        }
        // The adapter counts what came before our last poll; codes written behind it are
        // still on their way and not in this count.
        if (b <= 0x3F)
            m_freeSlots = qMax(0, (b & 0x1F) - m_codesSincePoll);
        pollNeeded = true;
    }

    if (!codes.isEmpty()) {
        QString text;
        QStringFromMTK2(codes, text, m_rxRegister);
        {
            QMutexLocker lock(&receiveMutex);
            receiveBuffer += text;
        }
        emit signalOnReceived();
    }
    if (pollNeeded)
        writePoll(port);
    return true;
}

void CPrfThread::writePoll(QSerialPort& port)
{
    port.write(QByteArray(1, pollByte(speedIndex)));
    port.flush();
    m_codesSincePoll = 0;
}

void CPrfThread::punchNext(QSerialPort& port)
{
    if (m_freeSlots <= kMinFreeSlots || port.bytesToWrite() > kMaxQueuedBytes)
        return;

    {
        QMutexLocker lock(&sendMutex);
        if (sendBuffer.isEmpty())
            return;

        // Take at most four characters, but no more than the adapter has room for:
        // a character may need a register shift, so four characters can be eight codes.
        QByteArray codes;
        int reg = m_txRegister;
        int n = qMin(kMaxPortionChars, sendBuffer.size());
        for (; n > 0; --n) {
            reg = m_txRegister;
            MTK2FromQString(sendBuffer.left(n), codes, reg);
            if (codes.size() <= m_freeSlots)
                break;
        }
        if (n == 0)
            return;

        // Codes the port does not take stay to be punched on the next connection.
        if (!codes.isEmpty() && !portWrite(port, codes))
            return;
        m_txRegister = reg;
        sentText += sendBuffer.left(n);
        sendBuffer.remove(0, n);
        m_freeSlots = qMax(0, m_freeSlots - codes.size());
        m_codesSincePoll += codes.size();
    }
    emit signalOnSended();
}
