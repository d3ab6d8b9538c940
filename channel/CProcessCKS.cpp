#include "channel/CProcessCKS.h"

#include "channel/CCksDialogHooks.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/globals.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringView>
#include <QTimer>

LORVI_GLOBAL(LORVI_ORDER_PROCESS_CKS) CProcessCKS ProcessCKS;

qint64 CProcessCKS::sliceNs = 5 * 1000 * 1000;
int CProcessCKS::waitLimit = CProcess::maxMessageLength;

namespace {

const QString kg2Text = QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ");

const QString startRussian = QStringLiteral("ЗЦЗЦ ");
const QString startLatin = QStringLiteral("ZCZC ");
const QString crText = QStringLiteral("\r");
const QString crlfText = QStringLiteral("\r\n");
// The centre's note after a telegram's end signal, in its four forms.
const QString noteMinutes = QStringLiteral("....МИН....");
const QString noteMinutesMarked = QStringLiteral("....|МИН#....");
const QString noteDashes = QStringLiteral("----\r\n");
const QString noteShortMarked = QStringLiteral("....|МИН#.\r\n\n\n\n");
const QString noteShort = QStringLiteral("....МИН.\r\n\n\n\n");

void info(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolInfo, true);
}

void error(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolError, true);
}

bool lineWorking()
{
    return TlgThread.connected && TlgThread.lineStatus == 0;
}

// The first of two signals at or after from; the second is looked for only up to the first,
// so that a long buffer is not walked to its end for a signal it does not hold.
int firstOf(const QString &text, const QString &a, const QString &b, int from)
{
    if (from >= text.size())
        return -1;
    const int x = text.indexOf(a, from);
    const int limit = x < 0 ? text.size() : qMin(text.size(), x + int(b.size()) - 1);
    const int y = int(QStringView(text).mid(from, limit - from).indexOf(QStringView(b)));
    if (y < 0)
        return x;
    return x < 0 ? from + y : qMin(x, from + y);
}

// Start signal "ЗЦЗЦ " / "ZCZC " and end signal "НННН  " / "NNNN  " from a position on.
int indexOfStart(const QString &text, int from = 0)
{
    return firstOf(text, startRussian, startLatin, from);
}

int indexOfEnd(const QString &text, int from = 0)
{
    return firstOf(text, QStringLiteral("НННН  "), QStringLiteral("NNNN  "), from);
}

// The last start signal in text[from, to), -1 when none.
int lastStartIn(const QString &text, int from, int to)
{
    const QStringView range = QStringView(text).mid(from, to - from);
    const int a = int(range.lastIndexOf(QStringView(u"ЗЦЗЦ ")));
    const int b = int(range.lastIndexOf(QStringView(u"ZCZC ")));
    const int last = qMax(a, b);
    return last < 0 ? -1 : from + last;
}

bool isDecimal(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Length of the number before a numbered telegram's text at from (an optional "#", three
// digits and a blank) ending before e; 0 when the message there has no number.
int numberPrefix(const QString &text, int from, int e)
{
    const int p = from < e && text.at(from) == QLatin1Char('#') ? 1 : 0;
    const bool numbered = e - from >= p + 4 && isDecimal(text.at(from + p)) && isDecimal(text.at(from + p + 1))
                          && isDecimal(text.at(from + p + 2)) && text.at(from + p + 3) == QLatin1Char(' ');
    return numbered ? p + 4 : 0;
}

// Numbers of the complete numbered telegrams in text, in order.
QList<int> completeTelegrams(const QString &text)
{
    QList<int> numbers;
    int from = 0;
    for (;;) {
        const int z = indexOfStart(text, from);
        const int e = z < 0 ? -1 : indexOfEnd(text, z);
        if (e < 0)
            return numbers;
        const int at = lastStartIn(text, z, e) + 5;
        const int prefix = numberPrefix(text, at, e);
        if (prefix > 0)
            numbers << text.mid(at + prefix - 4, 3).toInt();
        from = e + 6;
    }
}

// Letters and file-name suffix of a telegram header; suffix "000" and no letters when none of
// the three forms matches.
void headerOf(const QString &plain, QString &letters, QString &suffix)
{
    letters.clear();
    suffix = QStringLiteral("000");
    {
        QString l, group;
        int two = 0, last = 0;
        if (CUtils::testTemplate(QStringLiteral("%.3A%2d %6D %d"), plain, &l, &two, &group, &last) == 4
            && group.size() == 6) {
            letters = l;
            suffix = group.mid(3, 3);
            return;
        }
    }
    {
        QString l, first, second;
        int last = 0;
        if (CUtils::testTemplate(QStringLiteral("%.3A%3D %3D %d"), plain, &l, &first, &second, &last) == 4
            && first.size() == 3 && second.size() == 3) {
            letters = l;
            suffix = second;
            return;
        }
    }
    {
        QString l, group;
        int a = 0, b = 0, two = 0, last = 0;
        if (CUtils::testTemplate(QStringLiteral("%.3A%3d=%3d %2d %6D %d"), plain, &l, &a, &b, &two, &group,
                                 &last) == 5
            && a == b && group.size() == 6) {
            letters = l;
            suffix = group.mid(3, 3);
        }
    }
}

// The first characters of text without register marks: enough for every header form, which
// all match at the beginning and end within the first few dozen characters.
QString plainHead(const QString &text)
{
    constexpr int enough = 256;
    QString out;
    out.reserve(enough);
    for (int i = 0; i < text.size() && out.size() < enough; ++i)
        if (!CUtils::isRegister(text.at(i)))
            out.append(text.at(i));
    return out;
}

// A telegram file's text through its end signal: a repeat of a telegram may differ only in
// the time group or the note after it.
QString throughEndSignal(const QString &content)
{
    const int e = indexOfEnd(content);
    return e < 0 ? content : content.left(e + 6);
}

// The file named name, or stepped ("-2", "-3", ...; with or without the new-file mark), in
// dir that holds the same telegram as content; empty when there is none.
QString sameTelegramFile(const QString &dir, const QString &name, const QString &content)
{
    const QString key = throughEndSignal(content);
    for (int step = 1; step < 1000; ++step) {
        const QString base = dir + QLatin1Char('/') + name
                             + (step > 1 ? QLatin1Char('-') + QString::number(step) : QString());
        bool any = false;
        for (const QString &path : {base, base + Options.newFileMark}) {
            QByteArray bytes;
            if (!QFileInfo(path).isFile())
                continue;
            any = true;
            if (readRegularFile(path, bytes) && throughEndSignal(QString::fromUtf8(bytes)) == key)
                return path;
        }
        if (!any)
            return QString();
    }
    return QString();
}

// The forwarded text without its header: from after the first ")" CR LF, white space skipped,
// to the last character that is neither white space nor a register or line mark.
QString withoutHeader(const QString &text)
{
    const int k = text.indexOf(QStringLiteral(")\r\n"));
    int from = k >= 0 ? k + 3 : 0;
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    int to = text.size();
    while (to > from && (text.at(to - 1).isSpace() || CUtils::isRegister(text.at(to - 1))))
        --to;
    return text.mid(from, to - from);
}

} // namespace

CProcessCKS::CProcessCKS(QObject *parent) : CProcess(parent) {}

// The dialogs are gone by now: the program releases them while its application object exists.
CProcessCKS::~CProcessCKS() = default;

void CProcessCKS::setDialogHooks(CCksDialogHooks *hooks)
{
    dialogHooks = hooks;
}

void CProcessCKS::releaseDialogs()
{
    if (dialogHooks)
        dialogHooks->release();
    dialogHooks = nullptr;
}

void CProcessCKS::processReceive(QString text)
{
    forgetEndSearchIfChanged();
    receivedText += text;
    seen.set(receivedText);
    ++receiveCount;
}

void CProcessCKS::timeCheck1sec()
{
    if (!State.midnightKG0Pending && Time.time.hour() == 23 && Time.time.minute() > 55)
        State.midnightKG0Pending = true;

    if (State.secondsSinceRx > 2) {
        if (State.KG0Countdown != 0 && lineWorking()) {
            --State.KG0Countdown;
            if (State.KG0Countdown == 0 && State.stopCountdown == 0)
                SendKG(0);
        } else if (State.KG1Countdown != 0) {
            --State.KG1Countdown;
            if (State.KG1Countdown == 0 && State.stopCountdown == 0 && lineWorking())
                SendKG(1);
        }
    }

    // A state save that failed (a full disk) is tried again until it is written; it was said
    // once.
    if (State.isSaveFailing())
        State.Save();

    // A telegram that could not be saved is tried again at every tick.
    if (receiveCount != 0 || State.secondsSinceRx % 5 == 0 || saveHeld) {
        receiveCount = 0;
        checkReceive();
    }
    watchAwaiting();
}

void CProcessCKS::clearWorkingState()
{
    receivedText.clear();
    receiveCount = 0;
    lineWasUp = false;
    tlgModeBefore = 0;
    requests.reset(State.PK_in);
    safeFrom = countLagSeconds;
    secondsWithoutCounts = 0;
    lastRequestCertain = false;
    lastRequestAt = -1;
    outDoubt = false;
    inDoubt = false;
    outSaid = Disagreement();
    inSaid = Disagreement();
    outCountKnown = false;
    handOverWaited = 0;
    askWhenBack = false;
    lostSoonAfterText = false;
    newDayWaits = false;
    midnightAt = 0;
    messageAt = -1;
    saveHeld = false;
    forgetEndSearch();
}

void CProcessCKS::forgetEndSearch()
{
    endFrom = -1;
    endChecked = 0;
    tailFinder.reset();
    lastStartFor = -1;
}

void CProcessCKS::forgetEndSearchIfChanged()
{
    // What was learnt about an open message holds only for the text as it was left.
    if (!seen.unchanged(receivedText))
        forgetEndSearch();
}

int CProcessCKS::endAfterStart(int z)
{
    if (z != endFrom) {
        endFrom = z;
        endChecked = z;
    }
    const int e = indexOfEnd(receivedText, endChecked);
    // None: an end signal may still begin in the last five characters, once more text comes.
    endChecked = e >= 0 ? e : qMax(z, int(receivedText.size()) - 5);
    return e;
}

void CProcessCKS::cutFront(int n)
{
    if (n <= 0)
        return;
    receivedText.remove(0, n);
    tailOrigin += n;
    if (endFrom >= n) {
        endFrom -= n;
        endChecked -= n;
    } else {
        forgetEndSearch();
    }
}

void CProcessCKS::checkReceive()
{
    QElapsedTimer clock;
    clock.start();
    forgetEndSearchIfChanged();
    int pos = 0;
    bool more;
    do
        more = handleNextMessage(pos, false);
    while (more && clock.nsecsElapsed() < sliceNs);
    cutFront(pos);
    seen.set(receivedText);
    if (more && !continuationQueued) {
        continuationQueued = true;
        QTimer::singleShot(0, this, &CProcessCKS::continueReceive);
    }
}

void CProcessCKS::continueReceive()
{
    continuationQueued = false;
    checkReceive();
}

void CProcessCKS::fileBeforeExit()
{
    if (Options.processMode != ProcessModeCKS)
        return;
    takeReceivedText();
    forgetEndSearchIfChanged();
    int pos = 0;
    while (handleNextMessage(pos, true)) {
    }
    cutFront(pos);
    seen.set(receivedText);
    // Still not saved: what the program received and drops now must come from the centre again.
    if (saveHeld) {
        const QList<int> lost = completeTelegrams(receivedText);
        if (!lost.isEmpty()) {
            const QString numbers = lost.size() == 1 ? QStringLiteral("номер ") + CUtils::StringNNN(lost.first())
                                                     : QStringLiteral("номера ") + CUtils::StringNNN(lost.first())
                                                           + QLatin1Char('-') + CUtils::StringNNN(lost.last());
            error(QStringLiteral("Не сохранено принятых телеграмм: ") + QString::number(lost.size())
                  + QStringLiteral(" (") + numbers + QStringLiteral("), ЦКС должен передать их повторно"));
        }
    }
}

bool CProcessCKS::handleNextMessage(int &pos, bool final)
{
    const int size = receivedText.size();
    const int z = indexOfStart(receivedText, pos);
    if (z < 0) {
        // No start signal: end signals are cut with what stands before them, one at a time
        // as separate checks would, keeping the buffer within its bound after each.
        for (;;) {
            const int e = indexOfEnd(receivedText, pos);
            const bool endCut = e >= 0 && e + 11 < size;
            if (endCut) {
                checkTimeAfterNNNN(e + 6);
                pos = e + 6;
            }
            if (size - pos > 256)
                pos = size - 200;
            if (!endCut)
                return false;
        }
    }
    pos = z;

    const int e = endAfterStart(pos);
    if (e < 0) {
        // A start signal whose end never comes must not hold the buffer for ever.
        cutFront(pos);
        pos = 0;
        const int before = receivedText.size();
        if (dropOverlongMessage(receivedText)) {
            forgetEndSearch();
            tailOrigin += before - int(receivedText.size());
        }
        return false;
    }

    // The tail: the end signal and what follows it up to the line end, but never into the next
    // message (a time group lost with the link must not pull its start in). While a telegram
    // waits for its line end or its note, each search goes on where the last check left it;
    // past waitLimit characters after the end signal it waits no more, as after the quiet.
    const int afterEnd = e + 6;
    const int next = startAfter(afterEnd);
    const int restEnd = next >= 0 ? next : size;
    const int crAt = tailFind(crText, e);
    const int cr = crAt >= 0 && crAt < restEnd ? crAt : -1;
    const bool waitOver = final || size - afterEnd > waitLimit;
    int tailTo = cr;
    bool checkTime = true;
    if (next >= 0 && cr < 0) {
        tailTo = next;
    } else if (cr < 0) {
        if (State.secondsSinceRx <= 4 && !waitOver)
            return false;
        tailTo = afterEnd;
        checkTime = false;
    }

    // The message after its last start signal; a numbered one begins with an optional "#",
    // three digits and a blank.
    const int last = lastStartBefore(pos, e);
    const int from = last + 5;
    const int prefix = numberPrefix(receivedText, from, e);
    const bool numbered = prefix > 0;
    if (numbered && Options.waitNote != 0 && State.secondsSinceRx < Options.waitNoteTimeOut && !waitOver) {
        const int end = noteEnd(e, restEnd);
        if (end >= 0)
            tailTo = end;
        else if (next < 0)
            return false; // wait for the note, the buffer unchanged
    }
    const QString startPart = receivedText.mid(last, 5);
    QString message = receivedText.mid(from, e - from);
    const QString tail = receivedText.mid(e, tailTo - e);
    if (checkTime)
        checkTimeAfterNNNN(afterEnd);
    if (!numbered) {
        messageAt = tailOrigin + last;
        ProcessKG(message);
        messageAt = -1;
    } else {
        const int number = message.mid(prefix - 4, 3).toInt();
        const QString head = startPart + message.left(prefix);
        message.remove(0, prefix);
        // Not saved: it stays at the head of the buffer, and what follows waits behind it.
        if (!ProcessTlg(number, message, head, tail))
            return false;
    }
    pos = afterEnd;
    return true;
}

int CProcessCKS::tailFind(const QString &pattern, int from)
{
    const qint64 at = tailFinder.find(pattern, receivedText, tailOrigin, tailOrigin + from);
    return at < 0 ? -1 : int(at - tailOrigin);
}

int CProcessCKS::startAfter(int from)
{
    const int a = tailFind(startRussian, from);
    const int b = tailFind(startLatin, from);
    return a < 0 ? b : b < 0 ? a : qMin(a, b);
}

int CProcessCKS::lastStartBefore(int from, int e)
{
    if (lastStartFor != tailOrigin + e) {
        lastStartFor = tailOrigin + e;
        lastStartAt = tailOrigin + lastStartIn(receivedText, from, e);
    }
    return int(lastStartAt - tailOrigin);
}

int CProcessCKS::noteEnd(int e, int restEnd)
{
    // A note counts only when it stands whole before restEnd.
    const auto within = [this, restEnd](const QString &pattern, int from) {
        const int at = tailFind(pattern, from);
        return at >= 0 && at + int(pattern.size()) <= restEnd ? at : -1;
    };
    int m = within(noteMinutes, e);
    if (m < 0)
        m = within(noteMinutesMarked, e);
    if (m >= 0) {
        const int dashes = within(noteDashes, m);
        if (dashes >= 0)
            return dashes + 6;
        const int crlf = within(crlfText, m);
        return crlf >= 0 ? crlf + 2 : -1;
    }
    m = within(noteShortMarked, e);
    if (m < 0)
        m = within(noteShort, e);
    return m >= 0 ? m + 13 : -1;
}

void CProcessCKS::checkTimeAfterNNNN(int position)
{
    const QString &t = receivedText;
    int p = position;
    if (p < t.size() && t.at(p) == QLatin1Char('#'))
        ++p;
    if (p + 4 > t.size())
        return;
    for (int i = 0; i < 4; ++i)
        if (!isDecimal(t.at(p + i)))
            return;
    if (p + 4 < t.size() && t.at(p + 4).unicode() > 32)
        return;
    const int now = Time.time.hour() * 60 + Time.time.minute();
    if (now < 6 || now > 23 * 60 + 54)
        return;
    const int group = t.mid(p, 2).toInt() * 60 + t.mid(p + 2, 2).toInt();
    if (group + 1 < now || group - 1 > now)
        info(QStringLiteral("Расхождение времени c ЦКС более 1 мин"));
}

bool CProcessCKS::ProcessTlg(int number, QString text, QString head, QString tail)
{
    const bool retry = saveHeld;
    saveHeld = false;
    if (number != (State.PK_in + 1) % 1000) {
        error(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ"));
        if (!State.manual)
            SendTlgText(kg2Text);
        return true;
    }

    QString letters, suffix;
    headerOf(plainHead(text), letters, suffix);
    const QString letter = CUtils::categoryLetter(letters);

    if (!retry && Options.soundOTlgType != 0 && sound.playingFileName().isEmpty())
        sound.play(Options.soundOTlgFile, Options.soundOTlgType);

    const QString dir = State.pathInp() + QLatin1Char('/') + Time.strYYYYMMDD;
    const QString name = Time.strYYYYMMDD + letter + suffix + QLatin1Char('.') + CUtils::StringNNN(number);
    QString content = head + text + tail;
    if (Options.removeRegisterInInputFiles)
        content = CUtils::removeRegistersAndCheck4(content);

    // The same telegram again (sent once more after a restart) replaces its file; another one
    // under a taken name (a renumbering, a corrected counter, no header) gets a name of its own.
    const QString same = sameTelegramFile(dir, name, content);
    QString path;
    bool stepped = false;
    if (!same.isEmpty()) {
        const QString sameName = QFileInfo(same).fileName();
        path = writeTelegramFile(dir, sameName, content.toUtf8(), TakenName::Replace,
                                 Options.markNewFilesInInp && sameName.endsWith(Options.newFileMark));
    } else {
        path = writeTelegramFile(dir, name, content.toUtf8(), TakenName::Step, Options.markNewFilesInInp);
        const QString plain = dir + QLatin1Char('/') + name;
        stepped = !path.isEmpty() && path != plain && path != plain + Options.newFileMark;
    }
    const bool print = Options.CKS_autoPrintMode == 1 || Options.CKS_autoPrintMode == 3;
    if (path.isEmpty()) {
        // Held: neither counted nor dropped. Said and printed once; tried again at each check.
        saveHeld = true;
        if (!retry) {
            path = dir + QLatin1Char('/') + name
                   + (Options.markNewFilesInInp ? Options.newFileMark : QString());
            error(QStringLiteral("Не получилось сохранить файл:") + path);
            if (print) {
                info(QStringLiteral("Автоматическая печать файла ") + path);
                CUtils::printClearText(head + text + tail);
            }
        }
        return false;
    }

    if (stepped)
        info(QStringLiteral("Файл ") + dir + QLatin1Char('/') + name
             + QStringLiteral(" уже есть с другой телеграммой, эта сохранена под другим именем"));
    State.incInp();
    QString savedLine = QStringLiteral("Файл сохранен:") + path;
    if (Options.redirectInputTlg.size() == 6)
        writeForwardCopy(letter, text, savedLine);
    info(savedLine);

    if (print && !retry) {
        info(QStringLiteral("Автоматическая печать файла ") + path);
        CUtils::printClearText(head + text + tail);
    }
    return true;
}

void CProcessCKS::writeForwardCopy(const QString &letter, const QString &text, QString &savedLine)
{
    const QString body = Options.redirectInputTlgNoHeader ? withoutHeader(text) : text;
    const QByteArray data =
        (QStringLiteral("П") + Options.redirectInputTlg + QStringLiteral("\r\n") + body).toUtf8();
    const QString dir = State.pathOut();
    QString first;
    // A new file only, at the next number that no telegram (marked new or not) or send record
    // holds.
    for (int k = 1; k <= 1000; ++k) {
        const int n = State.EditorN + k;
        const QString name = Time.strYYYYMMDD + letter + CUtils::StringNNN(n);
        const QString path = dir + QLatin1Char('/') + name;
        if (first.isEmpty())
            first = path;
        if (QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".dat"))
            || QFileInfo::exists(path + Options.newFileMark))
            continue;
        const QString written = writeTelegramFile(dir, name, data, TakenName::Refuse, false);
        if (written.isEmpty()) {
            error(QStringLiteral("Не получилось сохранить файл:") + path);
            return;
        }
        State.EditorN = n;
        State.Save();
        savedLine += QStringLiteral(", для пересылки ") + written;
        return;
    }
    error(QStringLiteral("Не получилось сохранить файл:") + first);
}

void CProcessCKS::ProcessKG(QString text)
{
    const QString msg = CUtils::removeRegisters(text);
    auto begins = [&msg](const char *words) { return msg.startsWith(QString::fromUtf8(words)); };
    const bool grace = State.PK_out == 0 && Time.strHHMM <= QStringLiteral("0006");

    if (begins("ЗАПРОСИТЕ КВИТАНЦИЮ")) {
        State.KG0Countdown = 1;
        if (begins("ЗАПРОСИТЕ КВИТАНЦИЮ СМЕНА НУМЕРАЦИИ В "))
            State.renumberingAnnounced = true;
    } else if (begins("ВАШ ")) {
        int v = 0, w = 0;
        QString s1, s2, s3;
        const int n = CUtils::testTemplate(QStringLiteral("ВАШ %3d НАШ %3d ПОСЛЕДНИЕ %s %s %s"), msg, &v,
                                           &w, &s1, &s2, &s3);
        State.KG0AnswerPending = false;
        secondsWithoutCounts = 0;
        if (n < 2)
            return;
        if (n >= 4) {
            if (s1 == QStringLiteral("ОТКРОЙТЕ"))
                State.setTlgMode(2);
            else if (s1 == QStringLiteral("СВЯЗЬ"))
                State.setTlgMode(s2);
            else if (s1 == QStringLiteral("ЗАКРЫТО") && s2 == QStringLiteral("ПО"))
                State.setTlgMode(4);
            else if (s1 == QStringLiteral("ПОДТВЕРДИТЕ") && s2 == QStringLiteral("ПРИЕМ")
                     && msg.contains(QStringLiteral("ПРИЕМ Р")))
                confirmR(w);
        }
        if (n == 5)
            State.setChannelName(s3);
        const qint64 at = messageAt >= 0 ? messageAt : receivedSoFar();
        // The new day's counts, for certain from after the midnight КГ0: its first telegram goes.
        if (newDayWaits && v == State.PK_out && requests.read(at, midnightAt, State.PK_in).certain)
            newDayWaits = false;
        if (!countsCame(v, w, requests.read(at, safeFrom, State.PK_in), grace))
            return;
        if (n >= 4 && s1 == QStringLiteral("ОТКРОЙТЕ") && !State.manual)
            State.KG1Countdown = 3;
    } else if (begins("ОТКРОЙТЕ СВЯЗЬ")) {
        if (State.tlgMode != 2) {
            const QString name = msg.mid(15, 9);
            State.setTlgMode(2);
            if (name.size() > 6 && name.at(6) == QLatin1Char('/'))
                State.setChannelName(name);
        }
        if (!State.manual)
            State.KG1Countdown = 3;
    } else if (begins("СВЯЗЬ ")) {
        QString word;
        if (CUtils::testTemplate(QStringLiteral("СВЯЗЬ %s"), msg, &word) >= 1)
            State.setTlgMode(word);
    } else if (begins("ЖДУ ")) {
        QString w1, w2;
        if (CUtils::testTemplate(QStringLiteral("ЖДУ %s %s"), msg, &w1, &w2) < 2)
            return;
        if (w1 == QStringLiteral("ОТКРЫТИЯ") && w2 == QStringLiteral("СВЯЗИ") && State.tlgMode == 3)
            State.setTlgMode(2);
        if (State.manual)
            return;
        if (w2 == QStringLiteral("СВЯЗИ")) {
            State.setTlgMode(w1);
            if (w1 == QStringLiteral("ОТКРЫТИЯ"))
                State.KG0Countdown = 2;
        }
    } else if (begins("СМЕНА ")) {
        int received = 0, sent = 0;
        QString w1, w2;
        if (CUtils::testTemplate(QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН %04d ПЕР %04d %s %s"), msg, &received,
                                 &sent, &w1, &w2)
            < 2)
            return;
        State.midnightKG0Pending = false;
        newDayWaits = false;
        outDoubt = false;
        inDoubt = false;
        if (State.awaiting.awaiting())
            awaitingAtRenumbering(received);
        const bool agree = State.prevPK_out == received && State.prevPK_in >= sent - 9
                           && State.prevPK_in <= sent;
        if (agree) {
            if (!State.manual && w1 == QStringLiteral("ОТКРОЙТЕ")) {
                const QString count = CUtils::StringNNN(State.prevPK_in);
                SendTlgText(QStringLiteral("\r\n|ЗЦЗЦ КС ВАШ ") + count + QLatin1Char('=') + count
                            + QStringLiteral(" НННН  "));
            }
        } else {
            error(QString::asprintf("Расхождение за предыдущие сутки: ПРИН %04d ПЕР %04d", State.prevCKS_in,
                                    State.prevCKS_out));
            if (!State.manual)
                State.setAutomatic(false);
        }
        info(QStringLiteral("Счетчики сброшены"));
        State.PK_in = 0;
        State.PK_out = 0;
        State.Save();
    } else if (begins("ОБРАЩАЙТЕСЬ В КСС ЗА ")) {
        QString word;
        int a = 0, b = 0;
        if (CUtils::testTemplate(QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА %s %03d-%03d"), msg, &word, &a, &b) == 3
            && a - 1 == State.PK_in) {
            info(QStringLiteral("КОРРЕКТИРОВКА СЧЕТЧИКОВ ПРИЕМ "));
            State.PK_in = b;
            State.Save();
        }
    } else if (begins("ПОВТОР ОКОНЧЕН")) {
        // nothing to do
    } else if (begins("ИСКАЖЕНИ")) {
        if (State.tlgMode != 3)
            return;
        State.setTlgMode(2);
        clearOut();
        State.setAutomatic(false);
        if (!State.awaiting.awaiting())
            return;
        int first = 0, second = 0;
        int n = CUtils::testTemplate(QStringLiteral("ИСКАЖЕНИЕ %d ВАШ %d"), msg, &first, &second);
        if (n == 2) {
            State.CKS_in = second;
            State.Save();
        }
        if (n == 0)
            n = CUtils::testTemplate(QStringLiteral("ИСКАЖЕНИЯ %d"), msg, &first);
        settleAwaitingFailed(QStringLiteral(".b")
                             + (n >= 1 ? CUtils::StringNN(first) : QStringLiteral("rk")));
    } else if (begins("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ")) {
        if (dialogHooks)
            dialogHooks->showCategoryNotice();
    } else if (begins("Р ")) {
        int number = 0;
        if (CUtils::testTemplate(QStringLiteral("Р %d ПРИНЯТА"), msg, &number) < 1)
            return;
        // The centre took it; its counts are asked for before the next hand-over compares them.
        if (State.awaiting.awaiting()) {
            settleAwaitingSent(State.awaiting.number);
            outCountKnown = false;
        }
        State.scanDirsCountdown = 0;
    } else if (begins("ПОДТВЕРДИТЕ ПРИЕМ Р ")) {
        int number = 0;
        if (CUtils::testTemplate(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р %d"), msg, &number) >= 1)
            confirmR(number);
        else
            confirmR(State.CKS_out);
    } else if (begins("ТЕЛЕГРАММА НЕ ПРИНЯТА")) {
        State.setTlgMode(2);
        State.setAutomatic(false);
    }
    // "ССС" and every other message: nothing.
}

void CProcessCKS::SendKG(int n)
{
    switch (n) {
    case 0:
        SendTlgText(QStringLiteral("|ЗЗ "));
        State.KG0Countdown = 0;
        State.KG0AnswerPending = true;
        kg0Sent();
        break;
    case 1: {
        const QString count = CUtils::StringNNN(State.PK_in);
        SendTlgText(QStringLiteral("|ЗЦЗЦ КС ВАШ ") + count + QLatin1Char('=') + count
                    + QStringLiteral(" НННН  "));
        State.KG1Countdown = 0;
        break;
    }
    case 2:
        SendTlgText(kg2Text);
        break;
    case 5:
        SendTlgText(QStringLiteral("|ЗЦЗЦ КС ТЕКСТ НННН  "));
        break;
    default:
        break;
    }
}

void CProcessCKS::clearOut()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text.clear();
}

void CProcessCKS::confirmR(int n)
{
    if (dialogHooks) {
        dialogHooks->closeCategoryNotice();
        dialogHooks->showReceipt(n, Options.lastOperator);
    }
    State.setTlgMode(5);
}

void CProcessCKS::queueReceiptConfirmation(const QString &number, const QString &operatorName)
{
    const QString line = QStringLiteral("|ЗЦЗЦ КС Р")
                         + QStringClearNonMTK2(number).rightJustified(3, QLatin1Char('0'))
                         + QStringLiteral(" ПРИН ") + QStringClearNonMTK2(operatorName)
                         + QStringLiteral(" НННН  ");
    const QString upper = tlgToUpper(line);
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.append(upper);
}

