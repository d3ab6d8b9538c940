/*
 * Runs the calling side of an exchange: checks a due file's number, counts the attempt in its
 * record, dials, and follows the set-up on the one-second tick. checkForSendNewTlg puts the
 * attempt into State, callNumber queues the dialling command and arms the countdown, and
 * timeCheck1sec leads to callEstablished or callTimedOut. In an automatic attempt (AutoModeState
 * 1) the first moves the machine to state 2, the second ends the attempt. The timing set has to be
 * chosen before dialling, because the countdowns are read from it.
 */
#include "channel/CProcessSKK.h"

#include "channel/CTlgThread.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/globals.h"

#include <QMutexLocker>

LORVI_GLOBAL(LORVI_ORDER_PROCESS_SKK) CProcessSKK ProcessSKK;

// The index is the code kept in State.callResult, from which endAttempt picks the retry delay: 2
// gives 300 s, 3 gives 3600 s. Moving a row therefore changes the retry rules.
const char *const ResultStr[12] = {
    nullptr,
    nullptr,
    "\r\n&OCC",
    "\r\n&DER",
    "\r\n&NC&",
    "\r\n&NP&",
    "\r\n&ABS",
    "\r\n&CI&",
    "\r\n&NA&",
    "\r\n&INF",
    "\r\n&NCH",
    "\r\n&BK\r\n",
};

// One entry longer than ResultStr, since code 12 is set by callTimedOut and not by a signal: an
// index valid here can be past the end of the other table.
const QString ResultStrDescription[13] = {
    QString(),
    QString(),
    QStringLiteral("Абонент занят"),
    QStringLiteral("Повреждение абонента"),
    QStringLiteral("Нет цепи"),
    QStringLiteral("Неправильный набор"),
    QStringLiteral("Абонент временно не работает"),
    QStringLiteral("Повреждение на сети"),
    QStringLiteral("Связь с абонентом запрещена"),
    QString(),
    QString(),
    QStringLiteral("Соединение не установлено"),
    QStringLiteral("Таймаут"),
};

void CProcessSKK::info(const QString &text, bool held)
{
    Log.addCacheServiceString(text, ProtocolInfo, held);
}

void CProcessSKK::error(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolError, true);
}

// Starts on set 0, so that slot() has a set to read for a call dialled before the first automatic
// attempt.
CProcessSKK::CProcessSKK(QObject *parent)
    : CProcess(parent)
    , timings(&Options.callTimingSets[0])
{
}

void CProcessSKK::processReceiveCmd(QString cmd)
{
    processReceive(cmd);
}

// Compares with the Latin digits on purpose: QChar::isDigit would let digits of other scripts
// through. "12-34" is refused because of the hyphen.
bool CProcessSKK::isDialableNumber(const QString &number)
{
    if (number.isEmpty())
        return false;
    for (QChar c : number) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+'))
            return false;
    }
    return true;
}

void CProcessSKK::callNumber(QString number)
{
    info(QStringLiteral("Набор номера ") + number, false);
    // Anything but digits and "+" would end the adapter's dialling command early and go out
    // as text.
    if (!isDialableNumber(number)) {
        error(QStringLiteral("Неверный номер: ") + number);
        // Leaves before the phase and the countdown are touched, so a refused number starts no
        // set-up watch.
        return;
    }
    switch (Options.tlgSig) {
    case 1:
        State.calledNumber = number;
        SendTlgText(QStringLiteral("@C@N") + number + QLatin1Char('@'));
        State.callPhase = 1;
        break;
    case 0: {
        State.calledNumber = number;
        // Queued as it is: the upper case of the text routine would turn pulse dialling ("@n")
        // into code dialling ("@N").
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        TlgThread.sendBuffer.append(QStringLiteral("@C@n") + number + QLatin1Char('@'));
        State.callPhase = 1;
        break;
    }
    // Only the request goes out here. The number waits in State.calledNumber until the phase
    // reaches 4, when timeCheck1sec sends it after "#".
    case 2:
        State.calledNumber = number;
        SendTlgText(QStringLiteral("@E"));
        State.callPhase = 2;
        break;
    default:
        break;
    }
    State.waitTimeAfterCallEstablished = slot(CallTimings::SlotWait_Time_After_Call_Established);
}

void CProcessSKK::timeCheck1sec()
{
    ++secondsSinceEvent;
    if (State.waitTimeAfterCallEstablished != 0) {
        --State.waitTimeAfterCallEstablished;
        // The countdown is lowered before it is tested, so a value of 30 times out on the 30th
        // tick. On that tick the time-out wins even if the phase has just become 6.
        if (State.waitTimeAfterCallEstablished == 0) {
            callTimedOut(true);
            return;
        }
        switch (State.callPhase) {
        // The phase moves on together with the sending, otherwise the number would go out again on
        // every tick.
        case 4:
            State.callPhase = 5;
            SendTlgText(QStringLiteral("#") + State.calledNumber);
            break;
        case 6:
            callEstablished();
            break;
        default:
            // When no station time is expected, silence after the number counts as success. With a
            // limit of 3, the call is taken as established on the tick that brings
            // secondsSinceEvent to 4.
            if (!Options.stationTimeAfterConnect && State.callPhase == 5
                && secondsSinceEvent > Options.waitErrorReactionAfterConnect)
                callEstablished();
            break;
        }
        return;
    }
    // Reached only when no set-up is being watched, so a delayed answerback stands still during
    // dialling. If stopCountdown is running when the delay ends, the answerback is dropped, not
    // postponed.
    if (State.sendAOCountdown != 0) {
        --State.sendAOCountdown;
        if (State.sendAOCountdown == 0 && State.stopCountdown == 0)
            sendAO();
    }
}

// The result is stored first because endAttempt copies its text into the record. Outside state 1
// there is no attempt to close, so only the connection is cleared.
void CProcessSKK::callTimedOut(bool keepStartTime)
{
    State.callResult = 12;
    State.callPhase = 0;
    info(ResultStrDescription[12], true);
    if (State.AutoModeState == 1)
        endAttempt(keepStartTime);
    else
        clearSKKConnection();
}

void CProcessSKK::callEstablished()
{
    State.callActive = true;
    State.setCallDirection(2);
    State.Save(); // the outgoing connection just counted
    // Stops the set-up watch; left running, it would report a time-out on a connected call.
    State.waitTimeAfterCallEstablished = 0;
    State.callResult = 1;
    State.callPhase = 0;
    if (State.AutoModeState == 1) {
        State.AutoModeState = 2;
        // One is the shortest wait that still fires: the next processAutoMode call acts on state
        // 2, while 0 would leave the machine idle.
        State.AutoModeWaitTimer = 1;
    }
    emit updateTlgModeInterface();
}

void CProcessSKK::checkForSendNewTlg(CTableViewModelItem_Send &item)
{
    const CFileInfo &record = item.fileInfo;
    // A start time equal to the current time is not due yet; the comparison is strict.
    if (record.bad || record.tries <= 0 || !(record.startTime < Time.now))
        return;
    if (!isDialableNumber(record.abonent)) {
        // The changed copy is what reaches the disk. With tries at 0 the record fails the check
        // above once it is read again.
        CFileInfo stopped = record;
        stopped.tries = 0;
        stopped.info = QStringLiteral("Неверный номер");
        saveRecord(stopped, item.fileName);
        error(QStringLiteral("Неверный номер абонента \"") + record.abonent
              + QStringLiteral("\" в файле ") + item.fileName);
        State.scanDirsCountdown = 0;
        return;
    }

    State.callResult = 0; // a result of an earlier attempt must not end this one
    State.sendInProgress = true;
    State.sendFileName = item.fileName;
    State.sendFileInfo = record;
    timings = &Options.callTimingSets[record.centre ? 1 : 0];

    // The attempt is counted before it is made; one that cannot be counted is not made.
    State.sendFileInfo.tries -= 1;
    if (!saveRecord(State.sendFileInfo, item.fileName)) {
        State.sendInProgress = false;
        State.sendFileName.clear();
        // Automatic mode goes off because the uncounted record may still look due and would be
        // picked again.
        State.setAutomatic(false);
        return;
    }

    info(QStringLiteral("Установка соединения для отправки файла ") + item.fileName, false);
    callNumber(record.abonent);
    State.AutoModeState = 1;
    // Two countdowns now run side by side. If the one armed by callNumber ends first, the record
    // keeps its start time; if this one does, the file is put off by 300 s.
    State.AutoModeWaitTimer = slot(CallTimings::SlotWait_Call_Setup);
}

// Reports a failure itself, so callers need only decide whether to go on.
bool CProcessSKK::saveRecord(const CFileInfo &record, const QString &fileName)
{
    if (record.Save(State.pathOut() + QLatin1Char('/') + fileName))
        return true;
    error(QStringLiteral("Ошибка записи параметров отправки файла ") + fileName);
    return false;
}

void CProcessSKK::clearSendBuffer()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text.clear();
}

void CProcessSKK::immediateHangUp()
{
    // Emptied first, so the hang-up does not queue behind unsent text; the other way round, the
    // command itself would be wiped.
    clearSendBuffer();
    SendTlgText(QStringLiteral("@H"));
}

void CProcessSKK::setIgnoreAO(bool ignore)
{
    State.ignoreAO = ignore;
    SendTlgText(ignore ? QStringLiteral("<>|АО ВЫКЛ") : QStringLiteral("<>|АО ВКЛ"));
}

void CProcessSKK::sendAO()
{
    SendTlgText(QStringLiteral("#<>") + Options.AO);
}

void CProcessSKK::answerRequest()
{
    // Reads set 0 directly and not through slot(), because timings may still point to the centre's
    // set. A repeated request restarts the delay.
    const int delay = Options.callTimingSets[0][CallTimings::SlotPause_Before_Send_AA];
    if (delay != 0)
        State.sendAOCountdown = delay;
    else
        sendAO();
}

// Takes the channel name from the own answerback: "123456 ab" gives "123456". Six digits with
// nothing after them change nothing, as more than 6 characters are required.
void CProcessSKK::checkAO()
{
    const QString &ao = Options.AO;
    if (ao.size() <= 6)
        return;
    for (int i = 0; i < 6; ++i) {
        if (!ao.at(i).isDigit())
            return;
    }
    State.setChannelName(ao.left(6));
}
