/*
 * Puts the shared State object back to its starting values by building a default CState and
 * copying members over one at a time. The assignments do not depend on one another, so their order
 * carries no meaning. A member not named in the list keeps the value it had, so a new member of
 * CState that changes at run time needs a line here too.
 */
#include "tests/support/StateAtRest.h"

#include "core/CState.h"

void putStateAtRest()
{
    // The resting values come from CState's own construction, so a changed default there is
    // followed here without an edit.
    const CState fresh;
    // A reference, so the assignments land in the shared object; a plain CState here would be a
    // copy, and State would stay as it was.
    CState &s = State;
    // Assigning the whole object at once would also overwrite the day and the start-up fields.
    s.manual = fresh.manual;
    s.tlgMode = fresh.tlgMode;
    s.shortTest = fresh.shortTest;
    s.shortTestReceived = fresh.shortTestReceived;
    s.shortTestErrors = fresh.shortTestErrors;
    s.shortTestTx = fresh.shortTestTx;
    s.shortTestRx = fresh.shortTestRx;
    s.tlgModeSeconds = fresh.tlgModeSeconds;
    s.PK_in = fresh.PK_in;
    s.PK_out = fresh.PK_out;
    s.prevPK_in = fresh.prevPK_in;
    s.prevPK_out = fresh.prevPK_out;
    s.CKS_in = fresh.CKS_in;
    s.CKS_out = fresh.CKS_out;
    s.prevCKS_in = fresh.prevCKS_in;
    s.prevCKS_out = fresh.prevCKS_out;
    s.SKK_in = fresh.SKK_in;
    s.SKK_out = fresh.SKK_out;
    s.EditorN = fresh.EditorN;
    s.editorWordsCount = fresh.editorWordsCount;
    s.editorCharsCount = fresh.editorCharsCount;
    s.scanDirsCountdown = fresh.scanDirsCountdown;
    s.scanDirsFound = fresh.scanDirsFound;
    s.renumberingAnnounced = fresh.renumberingAnnounced;
    s.KG0AnswerPending = fresh.KG0AnswerPending;
    s.stopCountdown = fresh.stopCountdown;
    s.KG0Countdown = fresh.KG0Countdown;
    s.KG1Countdown = fresh.KG1Countdown;
    s.channelName = fresh.channelName;
    s.ignoreAO = fresh.ignoreAO;
    s.sendAOCountdown = fresh.sendAOCountdown;
    s.receivedAO = fresh.receivedAO;
    s.sendFileName = fresh.sendFileName;
    s.awaiting = fresh.awaiting;
    s.sendInProgress = fresh.sendInProgress;
    s.sendFileInfo = fresh.sendFileInfo;
    s.sendFileText = fresh.sendFileText;
    s.midnightKG0Pending = fresh.midnightKG0Pending;
    s.idleSeconds = fresh.idleSeconds;
    s.callPhase = fresh.callPhase;
    s.AutoModeWaitTimer = fresh.AutoModeWaitTimer;
    s.AutoModeState = fresh.AutoModeState;
    s.AutoModeWaitAA = fresh.AutoModeWaitAA;
    s.autoPause = fresh.autoPause;
    s.callActive = fresh.callActive;
    s.callDirection = fresh.callDirection;
    s.connectionText = fresh.connectionText;
    s.calledNumber = fresh.calledNumber;
    s.callNumberResult = fresh.callNumberResult;
    s.waitTimeAfterCallEstablished = fresh.waitTimeAfterCallEstablished;
    s.callResult = fresh.callResult;
    s.closing = fresh.closing;
    s.lastManualCallNumber = fresh.lastManualCallNumber;
    s.secondsSinceTx = fresh.secondsSinceTx;
    s.secondsSinceRx = fresh.secondsSinceRx;
}
