#include "channel/CProcess.h"

#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/mtk2.h"

#include <QMutexLocker>

namespace {
CProcess *activeOverride = nullptr;
}

CProcess::CProcess(QObject *parent) : QObject(parent) {}

void CProcess::processReceiveCmd(QString) {}

void CProcess::SendTlgText(QString text)
{
    if (text.isEmpty())
        return;
    if (Options.nationalLanguageUse != 0)
        maskNationalLanguage(text);
    text.replace(QLatin1Char('<'), QLatin1Char('\r'));
    text.replace(QLatin1Char('>'), QLatin1Char('\n'));
    text = tlgToUpper(text);
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text += text;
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
    activeOverride = process;
}
