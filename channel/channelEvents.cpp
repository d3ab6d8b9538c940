#include "channel/channelEvents.h"

#include "channel/CProcess.h"
#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/mtk2.h"

#include <QMutexLocker>

#include <utility>

const QString shortTestFrameHead = QStringLiteral("|РЫ&AO#");

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The marked file text as positions in the stream of characters appended to the send buffer.
qint64 fileTextFrom = 0;
qint64 fileTextTo = 0;

// Indices [first, second) of what is left of the marked file text in buffer.text (equal: none).
// The buffer holds the stream's characters from appended - size on. The caller holds the mutex.
std::pair<int, int> fileTextSpan(const CTlgString &buffer)
{
    const qint64 base = buffer.appended - buffer.text.size();
    const qint64 from = qMax(fileTextFrom, base);
    const qint64 to = qMin(fileTextTo, buffer.appended);
    if (from >= to)
        return {0, 0};
    return {int(from - base), int(to - base)};
}

} // namespace

int adapterEventLength(const QString &text, int from)
{
    const int size = text.size();
    if (from >= size || text.at(from) != QLatin1Char('@'))
        return 0;
    if (size - from < 2)
        return -1;
    const QChar c = text.at(from + 1);
    if (c == QLatin1Char('C') || c == QLatin1Char('E') || c == QLatin1Char('H'))
        return 2;
    if (c == QLatin1Char('N') || c == QLatin1Char('n')) {
        int i = from + 2;
        while (i < size && isDigit(text.at(i)))
            ++i;
        if (i == size)
            return -1;
        const QChar end = text.at(i);
        if (end == QLatin1Char('+')) {
            if (i + 1 == size)
                return -1;
            return (text.at(i + 1) == QLatin1Char('@') ? i + 2 : i + 1) - from;
        }
        if (end == QLatin1Char('@'))
            return i + 1 - from;
        return i - from;
    }
    if (isDigit(c)) {
        if (size - from < 4)
            return -1;
        if (isDigit(text.at(from + 2)) && text.at(from + 3) == QLatin1Char('*'))
            return 4;
        return 1;
    }
    return 1;
}

int telegraphTextLength(const QString &text, int from)
{
    const int at = text.indexOf(QLatin1Char('@'), from);
    return (at < 0 ? text.size() : at) - from;
}

void takeReceivedText()
{
    State.secondsSinceRx = 0;
    State.idleSeconds = 0;
    CTlgString &buffer = TlgThread.receiveBuffer;
    {
        QMutexLocker lock(&buffer.mutex);
        if (buffer.text.isEmpty())
            return;
    }
    if (State.shortTest) {
        shortTestReceive(buffer);
        return;
    }
    // The buffer is taken whole and walked by position; an event not yet whole goes back to
    // its front, ahead of what the line thread appended meanwhile.
    QString left;
    for (;;) {
        QString chunk;
        {
            QMutexLocker lock(&buffer.mutex);
            if (buffer.text.isEmpty()) {
                buffer.text = left;
                return;
            }
            chunk = left + buffer.text;
            buffer.text.clear();
        }
        int at = 0;
        for (;;) {
            const int e = adapterEventLength(chunk, at);
            if (e > 0) {
                const QString event = chunk.mid(at, e);
                at += e;
                Log.add(event, ProtocolRX);
                if (Options.processMode == ProcessModeSKK) {
                    if (CProcess *process = CProcess::active())
                        process->processReceiveCmd(event);
                }
            }
            const int t = telegraphTextLength(chunk, at);
            if (t > 0) {
                const QString text = chunk.mid(at, t);
                at += t;
                Log.add(text, ProtocolRX);
                const int mode = Options.processMode;
                if (mode == ProcessModeSKK)
                    State.connectionText += text;
                if (mode >= ProcessModeCKS && mode <= ProcessModeDirect) {
                    if (CProcess *process = CProcess::active())
                        process->processReceive(text);
                }
            }
            if (e <= 0 && t <= 0)
                break;
        }
        left = chunk.mid(at);
    }
}

void shortTestReceive(CTlgString &buffer)
{
    QString text;
    {
        QMutexLocker lock(&buffer.mutex);
        const int n = telegraphTextLength(buffer.text);
        if (n > 0)
            text = buffer.getDataAndClear(n);
    }
    Log.add(text, ProtocolRX);
    State.shortTestReceived += text;
    QString &received = State.shortTestReceived;
    const int p = received.indexOf(shortTestFrameHead);
    if (p < 0) {
        if (State.shortTestRx > 0) {
            if (received.size() > 14) {
                received.remove(0, 7);
                ++State.shortTestErrors;
                Log.addCacheServiceString(QStringLiteral("TEST ERROR"), ProtocolError, false);
            }
        } else if (received.size() > shortTestFrameHead.size() - 1) {
            // Before the first frame nothing counts: keep what may be the start of one.
            received = received.right(shortTestFrameHead.size() - 1);
        }
        return;
    }
    if (received.size() - p < shortTestFrameLength)
        return;
    if (State.shortTestRx > 0 && p > 0) {
        ++State.shortTestErrors;
        Log.addCacheServiceString(QStringLiteral("TEST ERROR"), ProtocolError, false);
    }
    ++State.shortTestRx;
    received = received.mid(p + shortTestFrameLength);
}

void takeTransmittedText()
{
    State.secondsSinceTx = 0;
    QString text;
    {
        QMutexLocker lock(&TlgThread.sentText.mutex);
        text = TlgThread.sentText.text;
        TlgThread.sentText.text.clear();
    }
    Log.add(text, ProtocolTX);
    if (Options.processMode == ProcessModeSKK)
        State.connectionText += text;
    State.idleSeconds = 0;
    // The buffer is read first: text it no longer holds has been handed over, and its
    // hand-over cleared the line adapter's confirmation before that.
    if (sendBufferLength() == 0 && State.sendInProgress && handedTextOnLine()) {
        if (Options.processMode == ProcessModeCKS) {
            ProcessCKS.sendBufferEmptied();
        } else if (Options.processMode == ProcessModeDirect) {
            ProcessDirect.fileSended();
            State.scanDirsCountdown = 0;
        }
    }
    // The line adapter has neither reported the text on the line nor lost it in time.
    if (TlgThread.confirmOverdue.exchange(false) && State.sendInProgress && !handedTextOnLine()) {
        if (Options.processMode == ProcessModeDirect) {
            ProcessDirect.confirmationOverdue();
        } else if (Options.processMode == ProcessModeCKS && sendBufferLength() == 0) {
            // As after a link loss: the centre may have it, its counts decide.
            Log.addCacheServiceString(
                QStringLiteral("Передача в линию не подтверждена адаптером, телеграмма ждет счетчиков ЦКС: ")
                    + State.awaiting.fileName,
                ProtocolError, true);
            ProcessCKS.sendBufferEmptied();
        }
    }
}

bool handedTextOnLine()
{
    return TlgThread.channelType != 0 || TlgThread.allOnLine;
}

QString takeLineState()
{
    QString text;
    {
        QMutexLocker lock(&TlgThread.stateText.mutex);
        text = TlgThread.stateText.text;
    }
    Log.addCacheServiceString(text, ProtocolInfo, false);
    if (Options.processMode == ProcessModeSKK && !lineIsUp() && State.callActive)
        ProcessSKK.clearSKKConnection();
    if (Options.processMode == ProcessModeCKS && !TlgThread.connected) {
        ProcessCKS.linkLostWhileSending();
        // A telegram handed over whole that the adapter never reported on the line may have
        // reached the centre: its counts decide, asked for once the line is back.
        if (State.sendInProgress && sendBufferLength() == 0)
            ProcessCKS.sendBufferEmptied();
    }
    if (Options.processMode == ProcessModeDirect && !TlgThread.connected)
        ProcessDirect.linkLost();
    return text;
}

bool lineIsUp()
{
    return TlgThread.connected && TlgThread.lineStatus == 0;
}

void queueForLine(QString text)
{
    if (text.isEmpty())
        return;
    text.replace(QLatin1Char('<'), QLatin1Char('\r'));
    text.replace(QLatin1Char('>'), QLatin1Char('\n'));
    text = tlgToUpper(text);
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.append(text);
}

int sendBufferLength()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return TlgThread.sendBuffer.text.size();
}

qint64 sendBufferTaken()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return TlgThread.sendBuffer.appended - TlgThread.sendBuffer.text.size();
}

qint64 sendBufferAppended()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return TlgThread.sendBuffer.appended;
}

void markFileText(qint64 from)
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    fileTextFrom = from;
    fileTextTo = TlgThread.sendBuffer.appended;
}

qint64 fileTextEnd()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return fileTextTo;
}

int fileTextQueued()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    const auto span = fileTextSpan(TlgThread.sendBuffer);
    return span.second - span.first;
}

void dropTypedText()
{
    CTlgString &buffer = TlgThread.sendBuffer;
    QMutexLocker lock(&buffer.mutex);
    const auto span = fileTextSpan(buffer);
    if (span.first == span.second) {
        buffer.text.clear();
        return;
    }
    // What follows the file text was appended last: the stream ends with the file text again.
    buffer.appended -= buffer.text.size() - span.second;
    buffer.text = buffer.text.mid(span.first, span.second - span.first);
}

int dropFileText()
{
    CTlgString &buffer = TlgThread.sendBuffer;
    QMutexLocker lock(&buffer.mutex);
    const auto span = fileTextSpan(buffer);
    const int n = span.second - span.first;
    buffer.text.remove(span.first, n);
    buffer.appended -= n;
    fileTextFrom = fileTextTo = 0;
    return n;
}
