// The centre procedure's sending side: the first queued telegram numbered and put on the line,
// the centre's counts asked for until they come, and the file settled by the centre's answer.
#include "channel/CProcessCKS.h"

#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

void info(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolInfo, true);
}

void error(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolError, true);
}

// Seconds of working line after which an unanswered КГ0 is given up, and after which a
// telegram on its way without any counts asks for them again.
constexpr int countsWaitSeconds = 20;

// Numbers given back for one file at most (once after its text went out whole).
constexpr int maxNumberReturns = 3;

// A telegram ends " НННН  ": the blanks after its end signal.
constexpr int blanksAfterEnd = 2;

} // namespace

void CProcessCKS::checkForSendNewTlg(CTableViewModelItem_Send &item)
{
    if (State.PK_out != State.CKS_in) {
        info(QStringLiteral("Расхождение счетчиков, отправка  ") + item.fileName
             + QStringLiteral(" отменена"));
        State.KG0Countdown = 2;
        State.setAutomatic(false);
        return;
    }
    if (item.fileInfo.bad)
        return;

    QString text;
    switch (readQueuedFile(State.pathOut() + QLatin1Char('/') + item.fileName, text)) {
    case QueuedRead::Ok:
        break;
    case QueuedRead::NotYet:
        // Still being written: offered again at the next tick.
        return;
    case QueuedRead::Gone:
        State.scanDirsCountdown = 0;
        return;
    case QueuedRead::Unreadable:
        // Said once; the listing keeps it among the failed until it reads, the next one goes.
        if (markUnreadable(item.fileName)) {
            info(QStringLiteral("Отправка файла: ") + item.fileName);
            error(QStringLiteral("Невозможно прочитать файл"));
        }
        State.scanDirsCountdown = 0;
        return;
    }

    // The number is saved together with the name, so that a restart settles this telegram by
    // the centre's counts instead of sending it again under the next number. Without the save
    // nothing goes: it stays queued and is offered again at the next tick.
    const bool saidBefore = State.isSaveFailing();
    if (!State.takeOutNumber(item.fileName)) {
        if (!saidBefore)
            error(QStringLiteral("Ошибка записи файла состояния ") + Options.stateFileName
                  + QStringLiteral(", отправка файла ") + item.fileName + QStringLiteral(" отложена"));
        return;
    }
    const int number = State.PK_out;
    info(QStringLiteral("Отправка файла: ") + State.sendFileName);
    // An "@" would be taken for an adapter command.
    text.replace(QLatin1Char('@'), QLatin1String("(A)"));
    const QString telegram = QStringLiteral("|ЗЦЗЦ ") + CUtils::StringNNN(number)
                             + QLatin1Char(' ') + text + QStringLiteral(" НННН  ");
    // Marked so that the operator's Esc leaves it whole.
    const qint64 from = sendBufferAppended();
    SendTlgText(telegram);
    markFileText(from);
    State.sendInProgress = true;
    telegramGoingOut = true;
    secondsWithoutCounts = 0;
    secondsSinceTextOut = 0;
    textCut = false;
    // Counts that came before it say nothing about it.
    forgetDisagreement();
    if (Options.CKS_autoPrintMode == 2 || Options.CKS_autoPrintMode == 3) {
        info(QStringLiteral("Автоматическая печать файла"));
        CUtils::printClearText(telegram);
    }
}

void CProcessCKS::watchAwaiting()
{
    const bool up = TlgThread.connected && TlgThread.lineStatus == 0;
    const bool bufferEmpty = sendBufferLength() == 0;
    // The send buffer emptied without a report (what was behind the text was dropped): the
    // text is gone all the same.
    if (telegramGoingOut && bufferEmpty && State.secondsSinceTx > 2)
        sendBufferEmptied();
    bool asked = false;
    if (!up) {
        if (lineWasUp)
            linkLost();
    } else if ((!lineWasUp || (State.tlgMode == 3 && tlgModeBefore != 3)) && State.sendInProgress
               && bufferEmpty) {
        // The line or the channel is back: the text may have been lost with the link, and then
        // no answer comes by itself.
        if (State.KG0Countdown == 0 || State.KG0Countdown > 2)
            State.KG0Countdown = 2;
        secondsWithoutCounts = 0;
        asked = true;
    }
    lineWasUp = up;
    tlgModeBefore = State.tlgMode;

    // A centre may keep its answers across a reconnection: only seconds of working line count.
    if (up) {
        for (Kg0Request &r : kg0Requests)
            ++r.age;
        while (!kg0Requests.isEmpty() && kg0Requests.first().age >= countsWaitSeconds)
            kg0Requests.removeFirst();
    }
    if (State.sendInProgress && !telegramGoingOut && secondsSinceTextOut < confirmAfterTextSeconds)
        ++secondsSinceTextOut;
    if (disagreement) {
        if (secondsSinceDisagreement < confirmAfterCountsSeconds)
            ++secondsSinceDisagreement;
        if (confirmationDue() && !confirmationAsked() && up && bufferEmpty && State.KG0Countdown == 0) {
            State.KG0Countdown = 1;
            asked = true;
        }
    }

    if (!asked && State.sendInProgress && up && bufferEmpty) {
        if (++secondsWithoutCounts >= countsWaitSeconds) {
            secondsWithoutCounts = 0;
            if (State.KG0Countdown == 0)
                State.KG0Countdown = 2;
        }
    }
}

void CProcessCKS::sendBufferEmptied()
{
    // Each КГ0 sent while the centre answers something else would ask for the next one: the
    // counts would be asked for ever and the channel never opened again.
    if (!State.sendInProgress || !telegramGoingOut)
        return;
    telegramGoingOut = false;
    State.KG0Countdown = 2;
}

void CProcessCKS::linkLostWhileSending()
{
    // With its end signal out the centre may have counted it: the counts decide, as ever.
    if (!State.sendInProgress || fileTextQueued() <= blanksAfterEnd)
        return;
    dropFileText();
    textCut = true;
    // What was queued behind it asks for the counts once it has gone; with nothing behind,
    // the line's return does.
    telegramGoingOut = sendBufferLength() > 0;
    error(QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма ") + CUtils::StringNNN(State.sendFileNumber)
          + QStringLiteral(" ждет счетчиков ЦКС: ") + State.sendFileName);
}

void CProcessCKS::clearOutForStop()
{
    dropTypedText();
}

void CProcessCKS::linkLost()
{
    // What came over this link and waits in the buffers came before anything asked later.
    int waiting = 0;
    {
        QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
        waiting = TlgThread.receiveBuffer.text.size();
    }
    earlierLinkChars = receivedText.size() + waiting;
}

bool CProcessCKS::awaitingToday() const
{
    return State.sendInProgress && State.sendFileDay == State.YYYYMMDD;
}

QString CProcessCKS::awaitingDayDir() const
{
    return awaitingToday() ? State.pathOut_currentDate()
                           : State.pathOut() + QLatin1Char('/') + State.sendFileDay;
}

bool CProcessCKS::confirmationDue() const
{
    if (!disagreement || secondsSinceDisagreement < confirmAfterCountsSeconds)
        return false;
    return !State.sendInProgress || (!telegramGoingOut && secondsSinceTextOut >= confirmAfterTextSeconds);
}

bool CProcessCKS::confirmationAsked() const
{
    for (const Kg0Request &r : kg0Requests)
        if (r.confirming)
            return true;
    return false;
}

void CProcessCKS::forgetDisagreement()
{
    // A request asked to confirm it answers nothing later.
    disagreement = false;
    for (Kg0Request &r : kg0Requests)
        r.confirming = false;
}

void CProcessCKS::kg0Sent()
{
    kg0Requests.append(Kg0Request{0, confirmationDue()});
}

bool CProcessCKS::countsAnswered()
{
    secondsWithoutCounts = 0;
    if (kg0Requests.isEmpty())
        return false;
    const bool confirming = kg0Requests.takeFirst().confirming;
    // Answers that came over a link now gone were made before anything asked over this one.
    return confirming && !messageFromEarlierLink;
}

bool CProcessCKS::countsCame(int v, int w, bool confirmed, bool grace)
{
    // A count that has the awaiting telegram settles it, however late it comes.
    if (awaitingToday() && v == State.sendFileNumber)
        settleAwaitingSent(v);
    else if (State.sendInProgress && !awaitingToday() && !grace)
        awaitingFromEarlierDay();

    const bool outAgrees = grace || v == State.PK_out;
    const bool inAgrees = grace || w == State.PK_in;
    if ((!outAgrees || !inAgrees) && !confirmed) {
        // A repeat, or the answer to an earlier request, may say so: asked again before it is
        // believed. A КГ0 still to go for the awaiting telegram goes.
        if (!disagreement) {
            disagreement = true;
            secondsSinceDisagreement = 0;
        }
        return inAgrees;
    }
    forgetDisagreement();
    State.CKS_in = v;
    State.CKS_out = w;
    // A pending КГ0 is not needed any more, unless a telegram still awaits its counts.
    if (!State.sendInProgress)
        State.KG0Countdown = 0;
    State.Save();

    if (!outAgrees) {
        if (awaitingToday())
            shortfallConfirmed(v);
        else
            State.setAutomatic(false);
    } else if (!State.sendInProgress) {
        State.scanDirsCountdown = 0;
        State.sendFileName.clear();
    }
    if (!inAgrees) {
        State.setAutomatic(false);
        if (State.tlgMode == 3)
            SendKG(2);
        error(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ"));
        return false;
    }
    return true;
}

void CProcessCKS::shortfallConfirmed(int v)
{
    const int number = State.sendFileNumber;
    const QString failName = QStringLiteral(".b") + CUtils::StringNNN(number);
    if ((v + 1) % 1000 != number) {
        State.setAutomatic(false);
        settleAwaitingFailed(failName);
        return;
    }
    returnToQueue(QStringLiteral("Телеграмма ") + CUtils::StringNNN(number)
                      + QStringLiteral(" не получена ЦКС, номер возвращен, файл ") + State.sendFileName
                      + QStringLiteral(" будет отправлен повторно"),
                  v);
}

void CProcessCKS::awaitingAtRenumbering(int taken)
{
    const int number = State.sendFileNumber;
    if (taken % 1000 == number) {
        settleAwaitingSent(number);
    } else if ((taken + 1) % 1000 == number) {
        // Not taken: the old day ends one telegram short of ours.
        if (!awaitingToday() && State.prevPK_out == number)
            State.prevPK_out = taken % 1000;
        returnToQueue(QStringLiteral("Телеграмма ") + CUtils::StringNNN(number) + QStringLiteral(" за ")
                          + State.sendFileDay + QStringLiteral(" не получена ЦКС, файл ") + State.sendFileName
                          + QStringLiteral(" будет отправлен повторно"),
                      -1);
    } else {
        State.setAutomatic(false);
        settleAwaitingFailed(QStringLiteral(".b") + CUtils::StringNNN(number));
    }
}

void CProcessCKS::awaitingFromEarlierDay()
{
    returnToQueue(QStringLiteral("Телеграмма ") + CUtils::StringNNN(State.sendFileNumber) + QStringLiteral(" за ")
                      + State.sendFileDay + QStringLiteral(" не подтверждена счетчиками ЦКС за те сутки, файл ")
                      + State.sendFileName + QStringLiteral(" будет отправлен повторно"),
                  -1);
}

void CProcessCKS::returnToQueue(const QString &line, int v)
{
    const QString name = State.sendFileName;
    if (numberReturnedFor != name)
        forgetReturns();
    if ((returnedAfterWholeText && !textCut) || numberReturns >= maxNumberReturns) {
        error(QStringLiteral("Телеграмма ") + CUtils::StringNNN(State.sendFileNumber)
              + QStringLiteral(" не получена ЦКС и после повторной отправки, файл ") + name
              + QStringLiteral(" не отправлен"));
        State.setAutomatic(false);
        if (v >= 0)
            State.PK_out = v; // the counters agree with the centre's; the operator decides on the file
        settleAwaitingFailed(QStringLiteral(".b") + CUtils::StringNNN(State.sendFileNumber));
        return;
    }
    info(line);
    if (v >= 0)
        State.PK_out = v;
    const bool whole = !textCut;
    endAwaiting(); // the file stays queued; the state file is saved with the number
    numberReturnedFor = name;
    ++numberReturns;
    returnedAfterWholeText = returnedAfterWholeText || whole;
}

void CProcessCKS::forgetReturns()
{
    numberReturnedFor.clear();
    numberReturns = 0;
    returnedAfterWholeText = false;
}

bool CProcessCKS::awaitingThere(const QString &from)
{
    if (QFileInfo(from).isFile())
        return true;
    error(QStringLiteral("Файл не найден: ") + from);
    State.setAutomatic(false);
    return false;
}

void CProcessCKS::markAwaitingBad(const QString &path)
{
    CFileInfo record;
    record.Load(path);
    record.bad = true;
    if (!record.Save(path))
        error(QStringLiteral("Ошибка записи файла ") + CFileInfo::recordPath(path));
}

void CProcessCKS::settleAwaitingSent(int number)
{
    const QString dir = State.pathOut();
    const QString from = dir + QLatin1Char('/') + State.sendFileName;
    const QString name = State.sendFileName + QLatin1Char('.') + CUtils::StringNNN(number);
    if (numberReturnedFor == State.sendFileName)
        forgetReturns();
    if (awaitingThere(from)) {
        const QString dated = awaitingDayDir();
        const QString to =
            moveTelegramFile(from, dated, name, Options.markNewFilesInOut, TakenName::Step);
        if (!to.isEmpty()) {
            info(QStringLiteral("Файл ") + from + QStringLiteral(" переименован в ") + to);
        } else {
            // Out of the queue all the same, under a name no listing takes: it must not go
            // to the centre a second time.
            State.setAutomatic(false);
            const QString inPlace = moveTelegramFile(from, dir, name, false, TakenName::Step);
            if (!inPlace.isEmpty()) {
                error(QStringLiteral("Ошибка перемещения файла ") + from + QStringLiteral(" в ")
                      + dated + QStringLiteral(", файл переименован в ") + inPlace);
            } else {
                error(QStringLiteral("Ошибка перемещения файла ") + from + QStringLiteral(" в ")
                      + dated + QStringLiteral(", файл отмечен как неудачный"));
                markAwaitingBad(from);
            }
        }
    }
    endAwaiting();
}

void CProcessCKS::settleAwaitingFailed(const QString &suffix)
{
    const QString dir = State.pathOut() + QLatin1Char('/');
    const QString from = dir + State.sendFileName;
    if (numberReturnedFor == State.sendFileName)
        forgetReturns();
    if (awaitingThere(from)) {
        const QString failName = from + suffix;
        QString to = failName;
        bool ok = moveNoReplace(from, to);
        if (!ok) {
            error(QStringLiteral("Ошибка переименования"));
            for (int i = 0; i < 10 && !ok; ++i) {
                to = failName + QLatin1Char('_') + QString::number(i);
                ok = moveNoReplace(from, to);
            }
        }
        if (ok) {
            info(QStringLiteral("Файл ") + from + QStringLiteral(" переименован в ") + to);
        } else {
            // Still queued under its name: the record keeps it from being sent again.
            error(QStringLiteral("Файл ") + from
                  + QStringLiteral(" не переименован, отмечен как неудачный"));
            markAwaitingBad(from);
        }
    }
    endAwaiting();
}

void CProcessCKS::endAwaiting()
{
    telegramGoingOut = false;
    forgetDisagreement();
    State.sendFileName.clear();
    State.sendFileDay.clear();
    State.sendFileNumber = 0;
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
    secondsWithoutCounts = 0;
    State.Save(); // the state file no longer names it
}
