/*
 * Drives the channel from a loop that turns about once a second, counts down any retry delay and
 * calls the connection routine chosen by channelType. The control methods store settings under
 * configMutex, then set atomic flags and signal wakeUp to end a wait for input. Text passes
 * through mutex-guarded buffers, while the signals only announce that something changed.
 */
#include "channel/CTlgThread.h"

#include <QMutexLocker>

#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"

LORVI_GLOBAL(LORVI_ORDER_TLGTHREAD) CTlgThread TlgThread;

// --- buffers ---

QString CTlgString::getDataAndClear(int n)
{
    if (n <= 0)
        return QString();
    if (n >= text.size()) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(n);
    text.remove(0, n);
    return head;
}

void CTlgString::append(const QString &s)
{
    // For sendBuffer this also wakes the line thread. Text added without this method is not
    // counted, which would shift stream positions: with appended at 100 and 30 characters left,
    // the front stands at 70.
    text += s;
    appended += s.size();
}

void CMutexString::mSet(const QString &s)
{
    QMutexLocker lock(&mutex);
    // A deep copy: the GUI thread's copies and our later changes never share storage.
    text = QString(s.constData(), s.size());
}

// --- construction, control ---

CTlgThread::CTlgThread(QObject *parent)
    : QThread(parent)
{
    sendBuffer.text.setWakeUp(&wakeUp);
}

CTlgThread::~CTlgThread()
{
    if (isRunning()) {
        stopRequest = true;
        wait(5000);
    }
}

bool CTlgThread::setTcp(const QString &host, int port, bool server)
{
    {
        QMutexLocker lock(&configMutex);
        tcpHost = host;
        tcpPort = port;
    }
    channelType = server ? 2 : 1;
    reportFailure = true;
    retryCountdown = 0;
    restartPending = true;
    // Released last, when address and type are in place, so that a paused thread cannot start
    // connecting with the old ones.
    paused = false;
    wakeUp.signal();
    return true;
}

bool CTlgThread::setVD3(const QString &serialNumber, int speed, bool autodetect)
{
    Q_UNUSED(autodetect) // the connection takes the search mode from autodetectPortVD3
    channelType = 0;
    QString sn = serialNumber;
    const QString port = CUtils::getPortNameBySN(sn, 1);
    {
        QMutexLocker lock(&configMutex);
        adapterSN = sn;
        portName = port;
    }
    retryCountdown = 2;
    // Any other speed, such as 75, is kept as 0.
    lineSpeed = (speed == 50 || speed == 100 || speed == 200) ? speed : 0;
    // Without a port the new settings stay stored, but no restart is requested and a paused thread
    // remains paused.
    if (port.isEmpty())
        return false;
    queryVersion = true;
    reportFailure = true;
    retryCountdown = 0;
    restartPending = true;
    paused = false;
    wakeUp.signal();
    return true;
}

void CTlgThread::pauseThread()
{
    paused = true;
    // Asks the current connection to end; run() then idles in its pause branch, which drops this
    // request.
    restartPending = true;
    wakeUp.signal();
}

void CTlgThread::restartThread()
{
    reportFailure = true;
    retryCountdown = 0;
    restartPending = true;
    paused = false;
    wakeUp.signal();
}

void CTlgThread::endConnection()
{
    restartPending = true;
    wakeUp.signal();
}

void CTlgThread::stopThread()
{
    stopRequest = true;
    wakeUp.signal();
}

void CTlgThread::slotOnSec()
{
    secondTick = true;
    wakeUp.signal();
}

void CTlgThread::setChannelKey(const QString &key)
{
    QMutexLocker lock(&configMutex);
    // A plain QString assignment would share storage with the caller's string; building from the
    // characters gives the thread its own copy.
    channelKey = QString(key.constData(), key.size());
}

QString CTlgThread::getChannelKey()
{
    QMutexLocker lock(&configMutex);
    return QString(channelKey.constData(), channelKey.size());
}

QString CTlgThread::getAdapterSN()
{
    QMutexLocker lock(&configMutex);
    return adapterSN;
}

QString CTlgThread::getPortName()
{
    QMutexLocker lock(&configMutex);
    return portName;
}

QString CTlgThread::getTcpHost()
{
    QMutexLocker lock(&configMutex);
    return tcpHost;
}

int CTlgThread::getTcpPort()
{
    QMutexLocker lock(&configMutex);
    return tcpPort;
}

// --- helpers of the connection routines ---

QString CTlgThread::connectionLabel()
{
    // One lock covers host and port, so the label never mixes an old address with a new port.
    QMutexLocker lock(&configMutex);
    switch (channelType) {
    case 1:
        return QStringLiteral("TCP (") + tcpHost + QLatin1Char(':') + QString::number(tcpPort)
            + QLatin1Char(')');
    case 2:
        return QStringLiteral("TcpServer (port:") + QString::number(tcpPort) + QLatin1Char(')');
    default:
        if (adapterSN.size() == 8 && adapterSN.at(0) == QLatin1Char('3'))
            return QStringLiteral("ВДN-3 (") + adapterSN + QLatin1Char(')');
        return QStringLiteral("ВД-3 (") + adapterSN + QLatin1Char(')');
    }
}

void CTlgThread::setState(const QString &label, const QString &text)
{
    stateText.mSet(label + text);
    emit signalOnState();
}

void CTlgThread::emitPendingSignals()
{
    if (receivedPending != 0) {
        // Zeroed before emitting, so a reason added during the emission is kept for the next call.
        // Several reasons collected so far become one signal.
        receivedPending = 0;
        emit signalOnReceived();
    }
    if (sentPending != 0) {
        sentPending = 0;
        emit signalOnSended();
    }
}

int CTlgThread::inputWaitMs(qint64 queuedOnDevice)
{
    if (queuedOnDevice > 0)
        return 10;
    QMutexLocker lock(&sendBuffer.mutex);
    // An empty buffer allows the long wait because text queued meanwhile signals wakeUp.
    return sendBuffer.text.isEmpty() ? 1000 : 10;
}

int CTlgThread::scaledMs(int ms) const
{
    if (ms <= 0)
        return 0;
    const int d = timeDivisor > 0 ? int(timeDivisor) : 1;
    const int r = ms / d;
    // With a divisor of 50, 1000 ms becomes 20, while 10 ms becomes 1 instead of 0, so a short
    // wait does not turn into none.
    return r > 0 ? r : 1;
}

void CTlgThread::sleepMs(int ms)
{
    QThread::msleep(static_cast<unsigned long>(scaledMs(ms)));
}

// --- thread body ---

void CTlgThread::run()
{
    stopRequest = false;
    retryCountdown = 0;
    while (State.running) {
        reportedFreeSlots = -1;
        sleepMs(1000);
        if (paused) {
            restartPending = false;
            retryCountdown = 0;
            if (stopRequest)
                break;
            continue;
        }
        // A countdown of 3 uses up three turns and the connection starts on the fourth. A restart
        // request only zeroes it here, so connecting begins one turn later.
        if (retryCountdown != 0) {
            if (restartPending)
                retryCountdown = 0;
            else
                --retryCountdown;
        } else {
            // Cleared before the routine is entered: a request made while the connection runs then
            // stays visible to it, whereas clearing afterwards would lose one.
            restartPending = false;
            switch (channelType) {
            case 1:
                TcpIPThread();
                break;
            case 2:
                TcpIPSrvThread();
                break;
            default:
                PortThread();
                break;
            }
        }
        if (stopRequest)
            break;
    }
}

// --- short line test ---

void CTlgThread::SendTestData()
{
    if (Time.time.minute() % 2 == 0)
        return;
    for (;;) {
        int queued;
        {
            QMutexLocker lock(&sendBuffer.mutex);
            queued = sendBuffer.text.size();
        }
        {
            // The two mutexes are taken one after the other, never nested, which keeps clear of
            // the lock order.
            QMutexLocker lock(&sendingText.mutex);
            queued += sendingText.text.size();
        }
        // A frame has 11 characters, so from empty buffers the totals 0, 11 and 22 each add one
        // and 33 ends the loop: three frames.
        if (queued > 29)
            break;
        const int n = State.shortTestTx;
        QString frame = QStringLiteral("|РЫ&AO#");
        // Only the last two digits are sent: 125 goes out as "25" and, being divisible by 5, ends
        // in "<>"; 126 gives "26" and two spaces.
        frame += QChar('0' + (n / 10) % 10);
        frame += QChar('0' + n % 10);
        frame += (n % 5 == 0) ? QStringLiteral("<>") : QStringLiteral("  ");
        {
            QMutexLocker lock(&sendBuffer.mutex);
            sendBuffer.append(frame);
        }
        State.shortTestTx = n + 1;
    }
}
