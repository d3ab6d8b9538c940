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

// Seconds after which an unanswered КГ0 no longer holds the next telegram back, and after
// which a telegram on its way without any counts asks for them again.
constexpr int countsWaitSeconds = 20;

// A telegram ends " НННН  ": the blanks after its end signal.
constexpr int blanksAfterEnd = 2;

} // namespace

void CProcessCKS::checkForSendNewTlg(CTableViewModelItem_Send &item)
{
    // Counts asked for before this telegram would answer for the ones before it.
    if (State.KG0Unanswered > 0)
        return;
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

    State.sendFileName = item.fileName;
    info(QStringLiteral("Отправка файла: ") + State.sendFileName);
    // Saved together with the name, so that a restart settles this telegram by the first
    // counts instead of sending it again under the next number.
    const int number = State.incOut();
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
    // Counts asked for so far answer for the telegrams before this one.
    kg0BeforeHandOver += kg0AfterHandOver;
    kg0AfterHandOver = 0;
    if (Options.CKS_autoPrintMode == 2 || Options.CKS_autoPrintMode == 3) {
        info(QStringLiteral("Автоматическая печать файла"));
        CUtils::printClearText(telegram);
    }
}

void CProcessCKS::watchAwaiting()
{
    const bool up = TlgThread.connected && TlgThread.lineStatus == 0;
    const bool bufferEmpty = sendBufferLength() == 0;
    bool asked = false;
    if (!up) {
        // Whatever was asked went with the link.
        State.KG0Unanswered = 0;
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

    if (State.KG0Unanswered > 0 && ++secondsSinceKG0 >= countsWaitSeconds)
        State.KG0Unanswered = 0;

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
    // What was queued behind it asks for the counts once it has gone; with nothing behind,
    // the line's return does.
    telegramGoingOut = sendBufferLength() > 0;
    error(QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма ") + CUtils::StringNNN(State.PK_out)
          + QStringLiteral(" ждет счетчиков ЦКС: ") + State.sendFileName);
}

void CProcessCKS::linkLost()
{
    // What came over this link and waits in the buffers answers nothing asked later.
    int waiting = 0;
    {
        QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
        waiting = TlgThread.receiveBuffer.text.size();
    }
    earlierLinkChars = receivedText.size() + waiting;
    // A КГ0 sent after the hand-over and lost with the link is answered never; one still in
    // the send buffer goes out over the next link, and its answer arrives unasked for, which
    // counts as fresh. One sent before the hand-over that may still be in the send buffer
    // stays counted, so that its answer settles nothing.
    kg0AfterHandOver = 0;
    if (sendBufferLength() == 0)
        kg0BeforeHandOver = 0;
}

CProcessCKS::Counts CProcessCKS::countsAnswered(bool awaitingCounted)
{
    // Counts in which the centre has the awaiting telegram were made after it took it: they
    // answer a КГ0 sent after the hand-over, whichever link they came over.
    if (messageFromEarlierLink)
        return awaitingCounted ? Counts::Asked : Counts::Stale;
    if (State.KG0Unanswered > 0)
        --State.KG0Unanswered;
    secondsWithoutCounts = 0;
    if (kg0BeforeHandOver > 0) {
        if (!awaitingCounted) {
            --kg0BeforeHandOver;
            return Counts::Stale;
        }
        // Those asked before it are answered already, or never will be (a centre that ignored
        // a КГ0 while the channel was not yet open).
        kg0BeforeHandOver = 0;
    }
    if (kg0AfterHandOver == 0)
        return Counts::Unasked;
    --kg0AfterHandOver;
    return Counts::Asked;
}

void CProcessCKS::kg0Sent()
{
    ++State.KG0Unanswered;
    ++kg0AfterHandOver;
    secondsSinceKG0 = 0;
}

void CProcessCKS::giveNumberBack(int number)
{
    info(QStringLiteral("Телеграмма ") + CUtils::StringNNN(State.PK_out)
         + QStringLiteral(" не получена ЦКС, номер возвращен, файл ") + State.sendFileName
         + QStringLiteral(" будет отправлен повторно"));
    State.PK_out = number;
    endAwaiting(); // the file stays queued; the state file is saved with the number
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
    if (awaitingThere(from)) {
        const QString dated = State.pathOut_currentDate();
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
    State.sendFileName.clear();
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
    secondsWithoutCounts = 0;
    State.Save(); // the state file no longer names it
}
