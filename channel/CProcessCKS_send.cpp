// The centre procedure's sending side: the first queued telegram numbered and put on the line,
// the centre's counts asked for until they come, and the file settled by what the counts prove.
//
// How the centre's answers are read. An answer "ВАШ v НАШ w" names no request. A centre on a
// slow or busy line answers up to 30 s late, repeats an answer up to 20 s later, counts our
// telegram up to 5 s after it took it, or sends its counts unasked; so an answer may be stale.
// What it can prove (outCount, inCount):
// - v equal to the awaiting telegram's number: the centre has it, however late the answer came.
//   It is settled, and CKS_in takes v whatever the answer says of НАШ.
// - v one short of it: the centre lacked it when the answer was made. A text the link cut before
//   its end signal was out never reached the centre whole, so any answer one short gives its
//   number back. For a text that went out whole that is believed only from a certain answer
//   (CCountRequests): the last request before the answer went at least countLagSeconds after
//   the text was out, when every request sent before that moment was at least answerLife old,
//   so that no late or repeated answer to an earlier request (nor to one of an earlier run: a
//   start counts as a request just sent) can still come. One such answer is enough: a second
//   one would prove nothing more. It takes about a minute. Before it, the counts are asked for
//   again once the telegram must have been counted, which settles it with a centre that counts
//   or answers late. A file goes at most maxGoes times, twice whole, then it fails.
// - Anything else that disagrees with ours (НАШ, or ВАШ of telegrams already settled) changes
//   nothing and stops nothing until a certain answer disagrees too; an answer that agrees
//   clears the doubt. НАШ lower than PK_in is no disagreement when the centre's own telegrams
//   came after the request the answer may answer.
// - A telegram numbered on an earlier day is in none of today's counts. That day's counts settle
//   it: the renumbering's ПРИН, or counts with its number (nothing of today goes while it
//   awaits, so today's ВАШ cannot reach it). Other counts cannot tell the days apart: until
//   00:06 the renumbering may still come; after that it fails, as the centre may have it, unless
//   the link cut its text before its end signal.
// When in doubt the program rather fails visibly (".b", manual mode, an error line) than sends a
// telegram twice. A certain disagreement is said once, however often the centre repeats it.
#include "channel/CProcessCKS.h"

#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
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

QString nnn(int n)
{
    return CUtils::StringNNN(n);
}

// A telegram ends " НННН  ": the blanks after its end signal.
constexpr int blanksAfterEnd = 2;

} // namespace

CProcessCKS::OutCount CProcessCKS::outCount(int v, const CAwaitingTelegram &a, const QString &today, int pkOut,
                                           bool certain, bool grace)
{
    // A telegram of an earlier day is not in today's counts.
    const bool mine = a.awaiting() && a.day == today;
    if (mine && v == a.number)
        return OutCount::Settles;
    // Until 00:06 the old day's counts may still come.
    if (grace && v != pkOut)
        return OutCount::Ignored;
    if (!mine)
        return v == pkOut ? OutCount::Agrees : certain ? OutCount::Disagrees : OutCount::Unproven;
    if ((v + 1) % 1000 == a.number)
        return a.phase == Phase::Cut || (a.phase == Phase::Out && certain) ? OutCount::NumberBack
                                                                            : OutCount::Unproven;
    return certain ? OutCount::Disagrees : OutCount::Unproven;
}

CProcessCKS::InCount CProcessCKS::inCount(int w, int pkInLow, int pkIn, bool certain, bool grace)
{
    if (w == pkIn)
        return InCount::Agrees;
    if (grace)
        return InCount::Ignored;
    // Telegrams it counts went before it; those the centre sent after the request it answers
    // may have come before it.
    if ((w - pkInLow + 1000) % 1000 <= (pkIn - pkInLow + 1000) % 1000)
        return InCount::Explained;
    return certain ? InCount::Disagrees : InCount::Unproven;
}

void CProcessCKS::checkForSendNewTlg(CTableViewModelItem_Send &item)
{
    if (newDayWaits)
        return;
    if (State.PK_out != State.CKS_in) {
        // No counts yet since our count changed, or counts in doubt: the counts decide, not a
        // comparison with what they have not yet set.
        if ((!outCountKnown || countsInDoubt()) && handOverWaited < waitForCountsSeconds) {
            if (handOverWaited++ == 0)
                askCounts(2);
            return;
        }
        info(QStringLiteral("Расхождение счетчиков, отправка  ") + item.fileName
             + QStringLiteral(" отменена"));
        State.KG0Countdown = 2;
        State.setAutomatic(false);
        return;
    }
    handOverWaited = 0;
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

    // The number is saved together with the file, its day and its returns, so that a restart
    // settles this telegram by the centre's counts instead of sending it again under the next
    // number. Without the save nothing goes: it stays queued and is offered again at the next
    // tick.
    CAwaitingTelegram next;
    const CAwaitingTelegram &last = State.awaiting;
    if (!last.awaiting() && last.fileName == item.fileName) {
        next.returns = last.returns;
        next.wholeReturns = last.wholeReturns;
    }
    next.phase = Phase::GoingOut;
    next.fileName = item.fileName;
    next.day = State.YYYYMMDD;
    next.number = (State.PK_out + 1) % 1000;
    const bool saidBefore = State.isSaveFailing();
    if (!State.saveHandOver(next)) {
        if (!saidBefore)
            error(QStringLiteral("Ошибка записи файла состояния ") + Options.stateFileName
                  + QStringLiteral(", отправка файла ") + item.fileName + QStringLiteral(" отложена"));
        return;
    }
    enter(Phase::GoingOut);
    info(QStringLiteral("Отправка файла: ") + item.fileName);
    // An "@" would be taken for an adapter command.
    text.replace(QLatin1Char('@'), QLatin1String("(A)"));
    const QString telegram = QStringLiteral("|ЗЦЗЦ ") + nnn(next.number) + QLatin1Char(' ') + text
                             + QStringLiteral(" НННН  ");
    // Marked so that the operator's Esc leaves it whole.
    const qint64 from = sendBufferAppended();
    SendTlgText(telegram);
    markFileText(from);
    if (Options.CKS_autoPrintMode == 2 || Options.CKS_autoPrintMode == 3) {
        info(QStringLiteral("Автоматическая печать файла"));
        CUtils::printClearText(telegram);
    }
}

void CProcessCKS::enter(Phase next)
{
    CAwaitingTelegram &a = State.awaiting;
    a.phase = next;
    State.sendInProgress = a.awaiting();
    switch (next) {
    case Phase::GoingOut:
        // Counts that came before it say nothing about it.
        safeFrom = never;
        outDoubt = false;
        lastRequestCertain = false;
        secondsWithoutCounts = 0;
        askWhenBack = false;
        lostSoonAfterText = false;
        break;
    case Phase::Out:
        safeFrom = requests.now() + countLagSeconds;
        secondsWithoutCounts = 0;
        State.KG0Countdown = 2;
        break;
    case Phase::Cut:
        askWhenBack = true;
        break;
    case Phase::None:
        // Settled before its text was out (a receipt, a count): counted soon all the same.
        if (safeFrom == never)
            safeFrom = requests.now() + countLagSeconds;
        secondsWithoutCounts = 0;
        State.scanDirsCountdown = 0;
        // Tried again each second until it is written (timeCheck1sec).
        State.Save();
        break;
    }
}

void CProcessCKS::askCounts(int in)
{
    if (State.KG0Countdown == 0 || State.KG0Countdown > in)
        State.KG0Countdown = in;
}

qint64 CProcessCKS::receivedSoFar() const
{
    int waiting = 0;
    {
        QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
        waiting = TlgThread.receiveBuffer.text.size();
    }
    return tailOrigin + receivedText.size() + waiting;
}

void CProcessCKS::kg0Sent()
{
    lastRequestCertain = requests.certainNow(safeFrom) || (newDayWaits && requests.certainNow(midnightAt));
    lastRequestAt = requests.now();
    requests.sent(receivedSoFar(), State.PK_in);
    secondsWithoutCounts = 0;
}

void CProcessCKS::watchAwaiting()
{
    const CAwaitingTelegram &a = State.awaiting;
    const bool up = lineIsUp();
    const bool bufferEmpty = sendBufferLength() == 0;
    // The line or the open channel is back: a text may have been lost with the link, and then
    // no answer comes by itself.
    if (up && (!lineWasUp || (State.tlgMode == 3 && tlgModeBefore != 3)))
        askWhenBack = true;
    lineWasUp = up;
    tlgModeBefore = State.tlgMode;
    // The send buffer emptied without a report (what was behind the text was dropped, or the
    // link went between two looks): the text is gone all the same.
    if (a.phase == Phase::GoingOut && bufferEmpty && (State.secondsSinceTx > 2 || askWhenBack))
        sendBufferEmptied();
    requests.tick(up && bufferEmpty);
    if (newDayWaits && Time.strHHMM > QStringLiteral("0006"))
        newDayWaits = false;
    if (!up || !bufferEmpty)
        return;

    const bool out = a.phase == Phase::Out || a.phase == Phase::Cut;
    const bool doubt = countsInDoubt();
    const bool wanted = out || doubt || newDayWaits || handOverWaited > 0;
    if (wanted)
        ++secondsWithoutCounts;
    const int now = requests.now();
    const bool certainWanted = (doubt && requests.certainNow(safeFrom))
                               || (newDayWaits && requests.certainNow(midnightAt));
    int in = 0;
    if (askWhenBack && (out || doubt || newDayWaits))
        in = 2;
    else if (certainWanted && !(lastRequestCertain && now - lastRequestAt < countsWaitSeconds))
        in = 1;
    else if (a.phase == Phase::Out && now >= safeFrom && !requests.askedSince(safeFrom))
        in = 1; // counted by now: settles it with a centre that counts or answers late
    else if (wanted && secondsWithoutCounts >= countsWaitSeconds)
        in = 2;
    askWhenBack = false;
    if (in != 0) {
        askCounts(in);
        secondsWithoutCounts = 0;
    }
}

void CProcessCKS::sendBufferEmptied()
{
    // Each КГ0 sent while the centre answers something else would ask for the next one: the
    // counts would be asked for ever and the channel never opened again.
    if (State.awaiting.phase == Phase::GoingOut)
        enter(Phase::Out);
}

void CProcessCKS::linkLostWhileSending()
{
    const CAwaitingTelegram &a = State.awaiting;
    if (a.awaiting() || countsInDoubt() || newDayWaits)
        askWhenBack = true;
    if (a.phase == Phase::GoingOut || (a.phase == Phase::Out && State.secondsSinceTx <= lostSoonSeconds))
        lostSoonAfterText = true;
    // With its end signal out the centre may have counted it: the counts decide, as ever.
    if (a.phase != Phase::GoingOut || fileTextQueued() <= blanksAfterEnd)
        return;
    dropFileText();
    enter(Phase::Cut);
    error(QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма ") + nnn(a.number)
          + QStringLiteral(" ждет счетчиков ЦКС: ") + a.fileName);
}

void CProcessCKS::sendMidnightKG0()
{
    State.midnightKG0Pending = false;
    newDayWaits = true;
    midnightAt = requests.now();
    SendKG(0);
}

void CProcessCKS::clearOutForStop()
{
    dropTypedText();
}

bool CProcessCKS::awaitingToday() const
{
    return State.awaiting.awaiting() && State.awaiting.day == State.YYYYMMDD;
}

QString CProcessCKS::awaitingDayDir() const
{
    return awaitingToday() ? State.pathOut_currentDate()
                           : State.pathOut() + QLatin1Char('/') + State.awaiting.day;
}

bool CProcessCKS::countsCame(int v, int w, const CCountRequests::Reading &reading, bool grace)
{
    handOverWaited = 0;
    if (State.awaiting.awaiting() && !awaitingToday()) {
        if (earlierDayCounts(v, w)) {
            if (!countsInDoubt() && !newDayWaits)
                State.KG0Countdown = 0;
            return true;
        }
        // Until 00:06 the renumbering, which has that day's count, may still come.
        if (!grace) {
            awaitingFromEarlierDay();
            // Nothing of today has gone: counts other than today's are the old day's, and the
            // fault they show is the one just told, not one of today's counters.
            if (v != State.PK_out) {
                if (!countsInDoubt() && !newDayWaits)
                    State.KG0Countdown = 0;
                return true;
            }
        }
    }
    const OutCount out = outCount(v, State.awaiting, State.YYYYMMDD, State.PK_out, reading.certain, grace);
    const InCount in = inCount(w, reading.pkInLow, State.PK_in, reading.certain, grace);
    outDoubt = out == OutCount::Unproven;
    inDoubt = in == InCount::Unproven;
    if (out != OutCount::Unproven && out != OutCount::Ignored) {
        State.CKS_in = v;
        outCountKnown = true;
    }
    if (in != InCount::Unproven && in != InCount::Ignored)
        State.CKS_out = w;

    const bool awaited = State.awaiting.awaiting();
    switch (out) {
    case OutCount::Settles:
        settleAwaitingSent(v);
        break;
    case OutCount::NumberBack:
        returnToQueue(QStringLiteral("Телеграмма ") + nnn(State.awaiting.number)
                          + QStringLiteral(" не получена ЦКС, номер возвращен, файл ") + State.awaiting.fileName
                          + QStringLiteral(" будет отправлен повторно"),
                      v);
        break;
    case OutCount::Disagrees:
        outDisagrees(v);
        break;
    case OutCount::Agrees:
    case OutCount::Unproven:
    case OutCount::Ignored:
        break;
    }
    // A pending КГ0 is not needed any more, unless something still waits for counts.
    if (!State.awaiting.awaiting() && !countsInDoubt() && !newDayWaits)
        State.KG0Countdown = 0;
    // A telegram settled or given back above has saved the state with these counts.
    if (!awaited || State.awaiting.awaiting())
        State.Save();

    if (out == OutCount::Agrees || out == OutCount::Settles)
        outSaid = Disagreement();
    if (in == InCount::Agrees || in == InCount::Explained)
        inSaid = Disagreement();
    if (in == InCount::Disagrees) {
        if (firstSaid(inSaid, w, State.PK_in)) {
            State.setAutomatic(false);
            if (State.tlgMode == 3)
                SendKG(2);
            error(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: НАШ ") + nnn(w) + QStringLiteral(", ПК вх ") + nnn(State.PK_in));
        }
        return false;
    }
    return in != InCount::Unproven;
}

bool CProcessCKS::firstSaid(Disagreement &said, int theirs, int ours)
{
    // The same counts again (a repeat, a late answer) while the program is still in the manual
    // mode it set: the same fault.
    if (State.manual && said.theirs == theirs && said.ours == ours)
        return false;
    said = Disagreement{theirs, ours};
    return true;
}

void CProcessCKS::outDisagrees(int v)
{
    if (firstSaid(outSaid, v, State.PK_out)) {
        State.setAutomatic(false);
        error(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: ВАШ ") + nnn(v) + QStringLiteral(", ПК исх ") + nnn(State.PK_out));
    }
    if (awaitingToday())
        settleAwaitingFailed(QStringLiteral(".b") + nnn(State.awaiting.number));
}

void CProcessCKS::awaitingAtRenumbering(int taken)
{
    const CAwaitingTelegram &a = State.awaiting;
    const int number = a.number;
    if (taken % 1000 == number) {
        settleAwaitingSent(number);
    } else if ((taken + 1) % 1000 == number) {
        // Not taken: the old day ends one telegram short of ours.
        if (!awaitingToday() && State.prevPK_out == number)
            State.prevPK_out = taken % 1000;
        returnToQueue(QStringLiteral("Телеграмма ") + nnn(number) + QStringLiteral(" за ") + a.day
                          + QStringLiteral(" не получена ЦКС, файл ") + a.fileName
                          + QStringLiteral(" будет отправлен повторно"),
                      -1);
    } else {
        State.setAutomatic(false);
        settleAwaitingFailed(QStringLiteral(".b") + nnn(number));
    }
}

bool CProcessCKS::earlierDayCounts(int v, int w)
{
    const CAwaitingTelegram &a = State.awaiting;
    // Nothing of today has gone while it awaits: counts with its number are that day's.
    if (v != a.number || v == State.PK_out)
        return false;
    State.prevCKS_in = v;
    State.prevCKS_out = w;
    settleAwaitingSent(v);
    return true;
}

void CProcessCKS::awaitingFromEarlierDay()
{
    const CAwaitingTelegram &a = State.awaiting;
    const QString what = QStringLiteral("Телеграмма ") + nnn(a.number) + QStringLiteral(" за ") + a.day
                         + QStringLiteral(" не подтверждена счетчиками ЦКС за те сутки, файл ") + a.fileName;
    // A text the link cut before its end signal never reached the centre as a telegram.
    if (a.phase == Phase::Cut) {
        returnToQueue(what + QStringLiteral(" будет отправлен повторно"), -1);
        return;
    }
    // The centre may have it: neither these counts nor any later ones can tell, so the operator
    // checks with the centre rather than the centre getting it twice.
    error(what + QStringLiteral(" не отправлен повторно, проверьте его получение в ЦКС"));
    State.setAutomatic(false);
    settleAwaitingFailed(QStringLiteral(".b") + nnn(a.number));
}

void CProcessCKS::returnToQueue(const QString &line, int v)
{
    CAwaitingTelegram &a = State.awaiting;
    const bool whole = a.phase != Phase::Cut && !lostSoonAfterText;
    // This go would be followed by one more: at most maxGoes in all, two of them whole.
    if (a.returns + 1 >= maxGoes || (whole && a.wholeReturns >= 1)) {
        error(QStringLiteral("Телеграмма ") + nnn(a.number)
              + QStringLiteral(" не получена ЦКС и после повторной отправки, файл ") + a.fileName
              + QStringLiteral(" не отправлен"));
        State.setAutomatic(false);
        if (v >= 0)
            State.PK_out = v; // the counters agree with the centre's; the operator decides on the file
        settleAwaitingFailed(QStringLiteral(".b") + nnn(a.number));
        return;
    }
    if (v >= 0)
        State.PK_out = v;
    // The file stays queued; the record keeps its returns, saved with the number before the
    // protocol says so, so that a stop after the line cannot give the number back again.
    ++a.returns;
    if (whole)
        ++a.wholeReturns;
    a.day.clear();
    a.number = 0;
    enter(Phase::None);
    info(line);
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
    if (!CFileInfo::markBad(path))
        error(QStringLiteral("Ошибка записи файла ") + CFileInfo::recordPath(path));
}

void CProcessCKS::settleAwaitingSent(int number)
{
    const QString dir = State.pathOut();
    const QString from = dir + QLatin1Char('/') + State.awaiting.fileName;
    const QString name = State.awaiting.fileName + QLatin1Char('.') + nnn(number);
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
    const QString from = dir + State.awaiting.fileName;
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
    // Settled: the record goes with it, its returns too.
    State.awaiting = CAwaitingTelegram();
    enter(Phase::None);
}
