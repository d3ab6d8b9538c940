// The automatic machine of an outgoing attempt and the end of an attempt with its retry.
#include "channel/CProcessSKK.h"

#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/telegramFiles.h"

#include <QMutexLocker>

namespace {

// This is the line thread's buffer, separate from Receive. States 3 and 4 empty both, so that text
// from before the request is not left in either.
void clearReceiveBuffer()
{
    QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
    TlgThread.receiveBuffer.text.clear();
}

// Applies before the file is sent. Afterwards a subscriber is still awaited with 7, but the centre
// with 10.
int awaitedAnswerback()
{
    return State.sendFileInfo.centre ? 9 : 7;
}
} // namespace

// Synchronises first because the machine cuts and clears Receive directly, behind the scan's back.
// At least 20 characters must follow from p, the length the caller removes: with 50 received, p =
// 30 passes and p = 31 does not yet.
bool CProcessSKK::centreShortAOFound(int &p)
{
    syncReceive();
    p = rxFind(QStringLiteral("\r\n#"), 0);
    if (p < 0)
        p = rxFind(QStringLiteral("#\r\n"), 0);
    return p >= 0 && rxSize() - p >= 20 && centreAOFrom(p);
}

// Each call takes one off AutoModeWaitTimer and acts on the state only when it reaches 0, so a
// value of 3 acts on the third call. A timer already at 0 means idle: a branch that stays in the
// machine must set it again. Some steps come from elsewhere, such as 1 to 2 from callEstablished
// and 5 to 6 from an accepted answerback.
void CProcessSKK::processAutoMode()
{
    // The centre's short answerback after the file, once the line has been quiet for 2 s.
    if (State.secondsSinceRx > 2 && State.AutoModeWaitAA == 10 && State.AutoModeState == 15) {
        int p;
        if (centreShortAOFound(p)) {
            Receive.remove(0, p + 20);
            info(QStringLiteral("Зафиксирован АО от ЦКС (2сек)"), false);
            compliteSKKFileSendedInAutoMode();
            if (Options.SKK_noSendCKSAOAfterSendFile) {
                State.AutoModeState = 18;
                State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_HangUp);
                return;
            }
            State.AutoModeState = 16;
            State.AutoModeWaitAA = 0;
            // The extra one is used up by the countdown just below in this same call: a pause of 5
            // is set as 6 and leaves here as 5. The branch above returns early and needs none.
            State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Send_Answer_AA) + 1;
        }
    }

    if (State.AutoModeWaitTimer == 0)
        return;
    if (--State.AutoModeWaitTimer > 0)
        return;

    const bool centre = State.sendFileInfo.centre;
    switch (State.AutoModeState) {
    case 1:
        // Not put through within the attempt's time.
        callTimedOut(false);
        break;
    case 2:
        if (Options.afterConnectAskAO) {
            State.AutoModeState = 3;
            State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Ask_Who);
        } else {
            // Nothing is asked here: the machine waits for the far end to send its answerback
            // unprompted.
            State.AutoModeWaitAA = awaitedAnswerback();
            State.AutoModeState = 5;
            State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA);
        }
        break;
    case 3:
        if (Receive.contains(QLatin1String("#\r\n"))) {
            State.AutoModeState = 5;
            State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA);
        } else {
            clearReceiveBuffer();
            Receive.clear();
            SendTlgText(QStringLiteral("#*"));
            State.AutoModeWaitAA = awaitedAnswerback();
            // State 4 is a pause before asking once more; an answerback accepted meanwhile makes
            // the second request unnecessary.
            State.AutoModeState = 4;
            State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Ask_Who2);
        }
        break;
    // The second and last request. AutoModeWaitAA stays as state 3 set it, and state 5 gives up if
    // this one goes unanswered too.
    case 4:
        clearReceiveBuffer();
        Receive.clear();
        SendTlgText(QStringLiteral("#*"));
        State.AutoModeState = 5;
        State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA);
        break;
    case 5:
        info(QStringLiteral("Автоответ не распознан"), false);
        clearAutoMode();
        break;
    case 6:
        sendAO();
        State.AutoModeState = 11;
        State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Send_File);
        break;
    case 11: {
        const int pause = slot(CallTimings::SlotPause_Before_Send_File);
        // The file starts only on a quiet line. With a pause of 5 and text received 2 s ago, the
        // timer is set to 3; from 4 s of silence on, the file is sent.
        if (State.secondsSinceRx >= pause - 1)
            sendFileOfAttempt();
        else
            State.AutoModeWaitTimer = pause - State.secondsSinceRx;
        break;
    }
    case 12:
        // Both tests are needed: an empty buffer does not yet mean that the last text taken from
        // it has been transmitted. Until then the state looks again on every call.
        if (sendBufferLength() != 0 || !TlgThread.transmitDone) {
            State.AutoModeWaitTimer = 1;
        } else if (centre && !Options.sendAskAOAfterTlgText) {
            State.AutoModeWaitAA = 10;
            State.AutoModeState = 15;
            State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA);
        } else {
            State.AutoModeState = 14;
            State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Ask_Who);
        }
        break;
    case 14:
        // Drops the answerback received before the file, which could otherwise pass for the
        // confirmation.
        Receive.clear();
        SendTlgText(QStringLiteral("#*"));
        State.AutoModeWaitAA = centre ? 10 : 7;
        State.AutoModeState = 15;
        // The centre gets 11 more seconds: a slot of 20 gives 31.
        State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA) + (centre ? 11 : 0);
        break;
    case 15:
        info(QStringLiteral("Таймаут ожидания АО: ") + QString::number(slot(CallTimings::SlotWait_AA))
                 + QStringLiteral(" сек"),
             false);
        clearAutoMode();
        break;
    // The same quiet-line rule as in state 11, so that the own answerback does not run into text
    // still arriving.
    case 16: {
        const int pause = slot(CallTimings::SlotPause_Before_Send_Answer_AA);
        if (State.secondsSinceRx < pause - 1) {
            State.AutoModeWaitTimer = pause - State.secondsSinceRx;
        } else {
            sendAO();
            State.AutoModeState = 17;
            State.AutoModeWaitTimer = 1;
        }
        break;
    }
    case 17:
        State.AutoModeState = 18;
        State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_HangUp);
        break;
    // The hang-up is queued before the attempt is closed; endAttempt has no special text for this
    // state and only resets the machine.
    case 18:
        SendTlgText(QStringLiteral("@H"));
        clearAutoMode();
        break;
    default:
        break;
    }
}

void CProcessSKK::sendFileOfAttempt()
{
    const QString path = State.pathOut() + QLatin1Char('/') + State.sendFileName;
    QString text;
    switch (readQueuedFile(path, text)) {
    case QueuedRead::Ok:
        break;
    case QueuedRead::NotYet:
        // Still being written: look again next second.
        State.AutoModeWaitTimer = 1;
        return;
    case QueuedRead::Gone:
        // Taken away meanwhile: no record is written back beside a file that is not there.
        error(QStringLiteral("Ошибка открытия файла: ") + State.sendFileName);
        // Must precede clearAutoMode, because endAttempt writes the record only while this flag is
        // set.
        State.sendInProgress = false;
        clearAutoMode();
        return;
    case QueuedRead::Unreadable:
        // The machine would wait for ever in this state: the attempt ends at once, and the file
        // is not tried again.
        State.sendFileInfo.tries = 0;
        error(QStringLiteral("Ошибка открытия файла: ") + State.sendFileName);
        clearAutoMode();
        return;
    }
    // Kept before the replacement below, so State holds the file's own text and only the copy for
    // the line carries "(A)".
    State.sendFileText = text;
    // An "@" in the text would be taken for an adapter command.
    text.replace(QLatin1Char('@'), QLatin1String("(A)"));
    // Marked so that the operator's Esc leaves it whole.
    const qint64 from = sendBufferAppended();
    SendTlgText(QStringLiteral("\r\n"));
    SendTlgText(text);
    markFileText(from);
    State.AutoModeState = 12;
    State.AutoModeWaitTimer = 1;
}

void CProcessSKK::clearAutoMode()
{
    endAttempt(false);
}

// The common exit of an attempt: the state it stopped in decides what the record says and when the
// file is due again. The tries were already lowered by checkForSendNewTlg, so they are changed
// here only to stop or limit repeats. In state 0 nothing happens, so a second call neither saves
// nor pauses.
void CProcessSKK::endAttempt(bool keepStartTime)
{
    if (State.AutoModeState == 0)
        return;
    State.autoPause = 5;
    CFileInfo &record = State.sendFileInfo;
    switch (State.AutoModeState) {
    case 1: {
        const int result = State.callResult;
        // The range test keeps an unexpected code from reading past the 13 texts; such a code
        // leaves the text empty.
        record.info = result >= 0 && result <= 12 ? ResultStrDescription[result] : QString();
        // The delay for results without one of their own, the time-out among them: an attempt
        // ending at 10:00 is due again at 10:05.
        int delay = 300;
        QString line;
        switch (result) {
        case 2:
            line = QStringLiteral("Занято. Повторная передача после: ");
            break;
        case 3:
            delay = 3600;
            line = QStringLiteral("Повреждение. Повторная передача после: ");
            break;
        case 4:
            line = QStringLiteral("Нет свободных каналов. Повторная передача после: ");
            break;
        case 5:
            delay = 30;
            // Lowers only: 4 tries left become 1, so the number is dialled once more after 30 s,
            // while 0 stays 0.
            if (record.tries > 1)
                record.tries = 1;
            line = QStringLiteral("Не распознан номер. Повторная передача после: ");
            break;
        case 7:
            delay = 900;
            break;
        case 8:
            // The subscriber may not be called: no tries remain, so the start time is left as it
            // is.
            delay = 0;
            record.tries = 0;
            break;
        default:
            break;
        }
        if (delay != 0 && !keepStartTime)
            record.startTime = Time.now.addSecs(delay);
        // With no tries left the line would promise a repeat that is not coming.
        if (!line.isEmpty() && record.tries > 0)
            info(line + record.startTime.toString(QStringLiteral("hh:mm")), true);
        break;
    }
    case 3:
        record.startTime = Time.now.addSecs(300);
        info(QStringLiteral("АО не распознан"), false);
        break;
    // From here on only the text changes. The start time stays, so a file with tries left is
    // already due again.
    case 4:
    case 5:
        record.info = QStringLiteral("Нет ответа");
        info(QStringLiteral("АО не распознан"), false);
        break;
    case 6:
    case 11:
    case 12:
    case 14:
        record.info = QStringLiteral("Файл не отправлен");
        info(QStringLiteral("Файл не отправлен"), false);
        break;
    case 15:
        record.info = QStringLiteral("Нет ответа после отправки файла");
        info(QStringLiteral("Нет АО после отправки файла"), false);
        break;
    default:
        break;
    }
    // The refusal's own text replaces the one chosen above, and is cleared so that it cannot end
    // up in the next file's record.
    if (!refusalInfo.isEmpty()) {
        record.info = refusalInfo;
        refusalInfo.clear();
    }
    // A completed file has no record any more (its name is cleared then).
    if (State.sendInProgress && !State.sendFileName.isEmpty())
        saveRecord(record, State.sendFileName);
    // Reset only after the record is saved, and before the connection is cleared: a call back into
    // this method from there returns at once.
    State.AutoModeState = 0;
    State.AutoModeWaitAA = 0;
    State.AutoModeWaitTimer = 0;
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
    clearSKKConnection();
}
