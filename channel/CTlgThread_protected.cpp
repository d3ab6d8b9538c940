#include "channel/CTlgThread.h"

#include <QMutexLocker>
#include <QVector>

#include "core/mtk2.h"

// Protected (guaranteed) transmission: the received text is searched for numbered frames
//   & # (sequence×8 + check) L (register code) payload[L]
// that carry a 3-bit check value; a good frame delivers its text, a repeat is dropped.

namespace {
constexpr int maxFrameCodes = 30; // 5 header codes + at most 25 payload codes
constexpr int maxPayload = 25;
}

bool CTlgThread::startProtectedMode()
{
    QMutexLocker lock(&protectedMutex);
    if (protectedMode)
        return false;
    protectedMode = true;
    return true;
}

void CTlgThread::stopProtectedMode()
{
    QMutexLocker lock(&protectedMutex);
    protectedMode = false;
    // Nothing is searched for frames any more: what was held goes on as plain text.
    const QString held = protectedPending;
    protectedPending.clear();
    moveToReceive(held);
    // Called by the window: the thread reports what was moved at its next pass.
    if (!held.isEmpty())
        wakeUp.signal();
}

void CTlgThread::moveToReceive(const QString &text)
{
    if (text.isEmpty())
        return;
    QMutexLocker lock(&receiveBuffer.mutex);
    receiveBuffer.text += text;
    ++receivedPending;
}

void CTlgThread::addToReceive(const QString &text)
{
    QMutexLocker lock(&protectedMutex);
    if (!protectedMode) {
        moveToReceive(text);
        return;
    }
    protectedPending += text;
    // One walk with a read position: what passes on is collected and handed over once,
    // counting one move each as it would go one by one; the pending text is cut once.
    const QString &pending = protectedPending;
    const int size = pending.size();
    QString moved;
    int moves = 0;
    const auto move = [&](int from, int n) {
        if (n <= 0)
            return;
        moved += QStringView(pending).mid(from, n);
        ++moves;
    };
    int pos = 0;
    while (pos < size) {
        const int amp = pending.indexOf(QLatin1Char('&'), pos);
        if (amp < 0) {
            move(pos, size - pos);
            pos = size;
            break;
        }
        if (amp > pos) {
            move(pos, amp - pos);
            pos = amp;
        }
        // "&" at the head: with fewer than three characters wait for the next call.
        if (size - pos < 3)
            break;
        if (pending.at(pos + 1) == QLatin1Char('#')) {
            const int r = checkProtectedData(pending, pos);
            if (r == 0)
                break; // frame not complete yet
            if (r > 0) {
                if (!decodedFrame.isEmpty()) {
                    moved += decodedFrame;
                    ++moves;
                }
                pos += r;
                continue;
            }
            // A bad frame: its extent cannot be trusted; pass the "&" on and search on.
        }
        // "&" followed by anything else (acknowledgements "&|" included) is plain text.
        move(pos, 1);
        ++pos;
    }
    protectedPending.remove(0, pos);
    if (moves == 0)
        return;
    QMutexLocker receive(&receiveBuffer.mutex);
    receiveBuffer.text += moved;
    receivedPending += moves;
}

int CTlgThread::protectedCheckValue(const QByteArray &codes)
{
    int s = 7;
    for (const char ch : codes) {
        const int code = static_cast<unsigned char>(ch);
        for (int bit = 0; bit < 3; ++bit) {
            const bool top = (s & 4) != 0;
            s = (s << 1) & 7;
            if (top)
                s ^= 3;
            if ((code >> bit) & 1)
                s |= 1;
        }
    }
    return s & 7;
}

int CTlgThread::checkProtectedData(const QString &text)
{
    return checkProtectedData(text, 0);
}

int CTlgThread::checkProtectedData(const QString &text, int from)
{
    decodedFrame.clear();
    // The largest frame is 30 codes, one character each: nothing beyond matters here.
    // charsUpTo[i] = characters that gave the first i + 1 codes.
    QByteArray codes;
    QVector<int> charsUpTo;
    int reg = frameRegister;
    const QString head30 = text.mid(from, maxFrameCodes);
    for (int i = 0; i < head30.size(); ++i) {
        QByteArray one;
        MTK2FromQString(head30.mid(i, 1), one, reg);
        codes += one;
        for (int k = 0; k < one.size(); ++k)
            charsUpTo.append(i + 1);
    }
    // Short of codes although more text follows: a character without a code (a line
    // break "^") sits inside, so this is no frame; waiting would hold the search for good.
    const int incomplete = text.size() - from > maxFrameCodes ? -1 : 0;
    if (codes.size() < 4)
        return incomplete;
    const int length = static_cast<unsigned char>(codes.at(3));
    if (length == 0 || length > maxPayload)
        return -1;
    if (codes.size() < length + 5)
        return incomplete;
    const int head = static_cast<unsigned char>(codes.at(2));
    const int sequence = head / 8;
    const int check = head % 8;
    if (protectedCheckValue(codes.mid(3, length + 2)) != check)
        return -1;
    const int taken = charsUpTo.at(length + 4);
    if (sequence == lastRxSequence)
        return taken; // a repeat: dropped
    if (sequence == (lastRxSequence + 1) % 4) {
        QStringFromMTK2(codes.mid(4, length + 1), decodedFrame, frameRegister);
        lastRxSequence = sequence;
        return taken;
    }
    return -1;
}
