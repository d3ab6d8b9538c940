// What the next file to send waits for, as each exchange procedure sees it (CSendWatch): the
// same conditions under which the heartbeat hands a file over, read the other way round.
#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "channel/heartbeatSteps.h"
#include "core/CState.h"
#include "core/CTime.h"

SendWait CProcessCKS::sendWait(const CTableViewModelItem_Send *row0) const
{
    const CAwaitingTelegram &a = State.awaiting;
    const bool rowDue = row0 && row0->fileInfo.abonent.isEmpty() && !row0->fileInfo.bad;
    // Before 00:01 the midnight КГ0 waits on the clock; after it, on what the channel waits for.
    if ((!a.awaiting() && !rowDue) || (State.midnightKG0Pending && midnightKG0Waits(Time.time)))
        return SendWait::Nothing;
    if (a.phase == Phase::GoingOut)
        return SendWait::Going;
    if (!a.awaiting() && State.isSaveFailing())
        return SendWait::StateFile;
    if (State.tlgMode != 3)
        return SendWait::Channel;
    if (a.awaiting() || countsInDoubt() || newDayWaits || handOverWaited > 0)
        return SendWait::Counts;
    if (State.secondsSinceRx <= 3)
        return SendWait::Reception;
    return SendWait::Going;
}

SendWait CProcessSKK::sendWait(const CTableViewModelItem_Send *row0) const
{
    switch (State.AutoModeState) {
    case 0:
        break;
    case 1:
        return SendWait::Call;
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 15:
        return SendWait::Answerback;
    case 11:
        return SendWait::Reception;
    default:
        return SendWait::Going;
    }
    const bool rowDue = row0 && !row0->fileInfo.abonent.isEmpty() && !row0->fileInfo.bad
                        && row0->fileInfo.tries > 0 && row0->fileInfo.startTime < Time.now;
    if (!rowDue)
        return SendWait::Nothing;
    return State.callActive || State.callDirection != 0 ? SendWait::Busy : SendWait::Going;
}

SendWait CProcessDirect::sendWait(const CTableViewModelItem_Send *row0) const
{
    const bool rowDue = row0 && row0->fileName.mid(13) < Time.now.toString(QStringLiteral("yyMMdd_hhmmss"));
    if (!State.sendInProgress && !rowDue)
        return SendWait::Nothing;
    // A sent file that could not leave the queue holds the ones behind it.
    if (!State.sendInProgress && sentUnfiled.contains(row0->fileName))
        return SendWait::Unfiled;
    // Nothing is handed over before the adapter says its last text is out; with an older
    // firmware that is its free slots.
    if (!State.sendInProgress && TlgThread.channelType == 0 && !TlgThread.transmitDone)
        return TlgThread.freeSlots == 0 ? SendWait::FreeSlots : SendWait::LineReport;
    return SendWait::Going;
}
