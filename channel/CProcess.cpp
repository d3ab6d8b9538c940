/*
 * Readies outgoing text for the line thread's send buffer, cuts a received buffer whose message
 * never ends, and picks the running exchange procedure. That choice is made anew on each call, so
 * a changed mode counts from the next one.
 */
#include "channel/CProcess.h"

#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "core/mtk2.h"

#include <QMutexLocker>

namespace {
CProcess *activeOverride = nullptr;
}

CProcess::CProcess(QObject *parent) : QObject(parent) {}

void CProcess::processReceiveCmd(QString) {}

SendWait CProcess::sendWait(const CTableViewModelItem_Send *) const
{
    return SendWait::Nothing;
}

void CProcess::SendTlgText(QString text)
{
    appendToSendBuffer(text, true);
}

void CProcess::appendToSendBuffer(QString text, bool lineMarks)
{
    if (text.isEmpty())
        return;
    if (Options.nationalLanguageUse != 0)
        maskNationalLanguage(text);
    if (lineMarks) {
        text.replace(QLatin1Char('<'), QLatin1Char('\r'));
        text.replace(QLatin1Char('>'), QLatin1Char('\n'));
    }
    text = tlgToUpper(text);
    // Conversion is done by now, so the lock is held for the append alone.
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.append(text);
}

bool CProcess::dropOverlongMessage(QString &buffer)
{
    if (buffer.size() - 5 <= maxMessageLength)
        return false;
    Log.addCacheServiceString(QStringLiteral("Слишком длинное сообщение отброшено"), ProtocolError,
                              true);
    // The search skips the buffer's own five-character start signal, which would otherwise match
    // at 0; a hit at 10 therefore means cutting 15 characters.
    const int next = CUtils::indexOfZCZC(buffer.mid(5));
    if (next >= 0)
        buffer.remove(0, next + 5);
    else
        buffer = buffer.right(200);
    return true;
}

CProcess *CProcess::active()
{
    if (activeOverride)
        return activeOverride;
    switch (Options.processMode) {
    case 0:
        return &ProcessCKS;
    case 1:
        return &ProcessSKK;
    case 2:
        return &ProcessDirect;
    default:
        return nullptr;
    }
}

void CProcess::setActiveOverride(CProcess *process)
{
    // The pointer is kept without ownership, so the object must outlive its use here; nullptr
    // restores the choice by mode.
    activeOverride = process;
}
