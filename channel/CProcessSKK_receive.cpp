// What the procedure recognises in received text: adapter events, the network adapter's
// lines, the station's go-ahead, result signals and time, answerbacks and their requests, and
// telegrams received in a call.
#include "channel/CProcessSKK.h"

#include "channel/CTlgThread.h"
#include "core/CFileAttr.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"


namespace {
// Ten characters long. Found in a subscriber's answerback, it announces a longer form that runs up
// to its second occurrence, see cases 7 and 8 of processAutoModeWaitAA().
const QString CXEMA = QStringLiteral(" CXEMA RU&");
} // namespace

// Type 0 switches the sound off. A sound already playing is left to finish, and the new one is
// dropped, not queued.
void CProcessSKK::playIfQuiet(const QString &file, int type)
{
    if (type != 0 && sound.playingFileName().isEmpty())
        sound.play(file, type);
}

// --- the scan ---
//
// Positions of the text are examined in turn, each by the tests in their fixed order, until
// one acts (it consumes the text up to the end of what it recognised, and the scan starts
// again at the front) or the end is reached. Three things keep this linear in what arrives:
// the consumed front is cut once per call; every search remembers how far it has looked; and
// the next call starts where the tests would find nothing again: after the positions that
// needed nothing, as long as nothing the tests depend on has changed since (the scan key),
// not within the last characters (a test may need more of them), and not after a position
// that waits for a text still to come (a start signal waiting for its end) once that text
// has come.

namespace {
// Characters from the end within which a test may still turn as more text comes.
constexpr int kLookahead = 80;
} // namespace

// Holds the state the tests depend on. A test that starts reading another setting or state needs
// it added here and in scanKey(), or positions passed under the old value will not be examined
// again.
bool CProcessSKK::ScanKey::operator==(const ScanKey &o) const
{
    return ignoreAO == o.ignoreAO && tcpMode == o.tcpMode && inCall == o.inCall
           && waitRunning == o.waitRunning && noCheckAOText == o.noCheckAOText
           && noCheckAOAbonent == o.noCheckAOAbonent && centre == o.centre
           && autoState == o.autoState && waitAA == o.waitAA && callPhase == o.callPhase
           && timeFormat == o.timeFormat && indexCKS == o.indexCKS && abonent == o.abonent;
}

CProcessSKK::ScanKey CProcessSKK::scanKey()
{
    // Filled by position, so the order must follow the fields of ScanKey. Direction and wait go in
    // as yes or no: a wait counter that merely moves on does not void the progress of the scan.
    return ScanKey{State.ignoreAO,
                   Options.TcpMode,
                   State.callDirection != 0,
                   State.waitTimeAfterCallEstablished != 0,
                   Options.noCheckAOText,
                   Options.noCheckAOAbonent,
                   State.sendFileInfo.centre,
                   State.AutoModeState,
                   State.AutoModeWaitAA,
                   State.callPhase,
                   Options.timeFormat,
                   Options.indexCKS,
                   State.sendFileInfo.abonent};
}

// Callers count from the consumed front, the finder from an absolute position that survives
// cutting. With origin 1000 and base 20, a search from 5 starts at 1025, and a hit at 1040 is
// returned as 20.
int CProcessSKK::rxFind(const QString &pattern, int from)
{
    const qint64 front = origin + base;
    const qint64 p = finder.find(pattern, Receive, origin, front + from);
    return p < 0 ? -1 : int(p - front);
}

// Notes that the test at position needs pattern, searched from from on. Both are stored as
// absolute positions, so they outlast cutFront().
void CProcessSKK::waitFor(const QString &pattern, int from, int position)
{
    const qint64 front = origin + base;
    for (Waiter &w : waiters) {
        if (w.pattern == pattern) {
            // One entry per pattern, with the earliest position. A scan that returns there passes
            // the later ones again anyway.
            if (front + position < w.position)
                w = Waiter{pattern, front + position, front + from};
            return;
        }
    }
    waiters.append(Waiter{pattern, front + position, front + from});
}

// Has to run before Receive is extended or a paused scan goes on. False means the text is not the
// one last remembered, and the next scan then starts at the front.
bool CProcessSKK::syncReceive()
{
    if (finder.sync(Receive))
        return true;
    // Changed by someone else: nothing learnt about it holds.
    resumeAt = origin;
    waiters.clear();
    return false;
}

bool CProcessSKK::receiveBacklog() const
{
    return backlog.pending();
}

void CProcessSKK::processReceive(QString text)
{
    backlog.receive(text, this, receiveSteps());
}

// The three steps the backlog works with: take in a piece and open a scan, check an interrupted
// scan before going on, and work until the scan is over (true) or the time is up (false).
CReceiveBacklog::Steps CProcessSKK::receiveSteps()
{
    const auto takeIn = [this](const QString &piece) {
        syncReceive();
        Receive += piece;
        // Remembered straight after the append, or the next syncReceive() would take our own
        // addition for a foreign change.
        finder.remember(Receive);
        startScan();
    };
    const auto reopen = [this] {
        // Changed by someone else while the rest waited: its scan is void.
        if (!syncReceive())
            return false;
        // The state changed meanwhile: the positions passed were examined under the old one.
        if (!(scanKey() == run.key)) {
            // The running scan goes on from where it stood, but claims no passed position as
            // settled, so the next one starts at the front again.
            run.clean = 0;
            run.cleanOpen = false;
        }
        return true;
    };
    const auto workOn = [this] {
        if (scanOn())
            return true;
        // The consumed front is cut before the pause too, which also remembers the text for the
        // check in reopen.
        cutFront();
        return false;
    };
    return {takeIn, reopen, workOn};
}

// Chooses where the scan begins. With origin 100 and resumeAt 180 it would skip 80 characters; if
// a waiter at 120 finds that its text has come, it begins at 120, which is index 20.
void CProcessSKK::startScan()
{
    base = 0;
    qint64 resume = origin;
    const ScanKey key = scanKey();
    for (int k = waiters.size() - 1; k >= 0; --k) {
        if (waiters.at(k).position < origin)
            waiters.removeAt(k); // consumed
    }
    // Under another key the passed positions might be judged differently, so the scan begins at
    // the front.
    if (resumeAt > origin && key == resumeKey) {
        resume = resumeAt;
        // A position waiting for a text that has come since needs its tests again.
        for (const Waiter &w : qAsConst(waiters)) {
            if (w.position < resume && finder.find(w.pattern, Receive, origin, w.from) >= 0)
                resume = qMax(origin, w.position);
        }
    }
    // The scan will meet these positions again, and their tests register anew if they still have
    // to wait.
    for (int k = waiters.size() - 1; k >= 0; --k) {
        if (waiters.at(k).position >= resume)
            waiters.removeAt(k);
    }
    const int start = int(qMin<qint64>(resume - origin, Receive.size()));
    run = ScanRun{start, start, true, key};
}

// Examines positions until the scan ends (true) or the time runs out (false). In the latter case
// run keeps the place, and the next call goes on from there.
bool CProcessSKK::scanOn()
{
    int steps = 0;
    while (run.i < rxSize()) {
        // The clock is asked once in 64 steps, and before the position is examined, so stopping
        // here loses nothing.
        if ((++steps & 63) == 0 && backlog.timeUp())
            return false;
        const int i = run.i;
        const int baseBefore = base;
        // Both flags are set by the tests: unstable when a position must be seen again by the next
        // scan, judged when the answerback logic ran and may have changed the state without
        // consuming text.
        unstable = false;
        judged = false;
        Scan next;
        const QStringRef at = rxRef(i);
        // Tested ahead of the call's own tests, so a request is answered in any call state, unless
        // ignoreAO is set.
        if (!State.ignoreAO && at.startsWith(QLatin1String("#*"))) {
            next = testRequest(i);
        } else if (at.startsWith(QLatin1String("@H"))) {
            secondsSinceEvent = 0;
            if (State.callActive)
                info(QStringLiteral("Входящий отбой"), true);
            // The call is cleared first and the text consumed afterwards, so what came before the
            // hang-up is still there while clearSKKConnection() decides whether the file was
            // delivered.
            clearSendBuffer();
            clearSKKConnection();
            consume(i + 2);
            next = Scan::Restart;
        } else if (Options.TcpMode && at.startsWith(QStringLiteral("!>ОТБОЙ"))) {
            // The adapter's line is acted on only when complete; until its line break arrives the
            // scan stops here.
            const int nl = rxFind(QStringLiteral("\n"), i);
            if (nl < 0) {
                next = Scan::Wait;
            } else {
                clearSendBuffer();
                clearSKKConnection();
                consume(nl);
                next = Scan::Restart;
            }
        } else if (State.callDirection != 0) {
            next = testInCall(i);
        } else {
            // With no call up, the network adapter's lines come first, then the @ events, and only
            // what neither claims goes to the call set-up.
            next = Options.TcpMode ? testNetworkAdapter(i) : Scan::NotApplied;
            if (next == Scan::NotApplied && rxAt(i) == QLatin1Char('@'))
                next = testAdapterEvent(i);
            if (next == Scan::NotApplied)
                next = testSetUp(i);
        }
        const bool passed = next == Scan::Next || next == Scan::NotApplied;
        // Whether the test changed anything the positions already passed depend on.
        const bool changed =
            base != baseBefore || ((judged || !passed) && !(scanKey() == run.key));
        switch (next) {
        case Scan::Restart:
            // Everything before the new front is gone, so indexes, waiters and key all start
            // afresh.
            run = ScanRun{0, 0, true, scanKey()};
            waiters.clear();
            break;
        case Scan::Next:
        case Scan::NotApplied:
            if (changed) {
                run.clean = 0;
                run.cleanOpen = false;
            } else if (unstable) {
                // clean stops here for the rest of the scan while i goes on. If positions 0 to 4
                // needed nothing and 5 is unstable, clean remains 5 and the next scan begins there
                // at the latest.
                run.cleanOpen = false;
            } else if (run.cleanOpen && run.clean == i) {
                run.clean = i + 1;
            }
            ++run.i;
            break;
        // The index does not move, so a test may return this only after changing the state or
        // consuming text; otherwise the loop would not end.
        case Scan::SameAgain:
            if (changed) {
                if (i == 0) {
                    run = ScanRun{0, 0, true, scanKey()};
                    waiters.clear();
                } else {
                    run.clean = 0;
                    run.cleanOpen = false;
                }
            }
            break;
        // The position is not counted as clean, so the next scan comes back to it with whatever
        // has arrived by then.
        case Scan::Wait:
        case Scan::Stop:
            if (changed) {
                run.clean = 0;
                run.cleanOpen = false;
            }
            endScan();
            return true;
        }
    }
    endScan();
    return true;
}

void CProcessSKK::endScan()
{
    // The last characters may still complete a text a test is looking for.
    int resume = qMin(run.clean, qMax(0, rxSize() - kLookahead));
    // The state changed during this scan, so what was passed under the old key has to be examined
    // again.
    if (!(scanKey() == run.key))
        resume = 0;
    // With no call up nothing older than the last 200 characters can still be needed.
    if (State.callDirection == 0 && rxSize() > 256) {
        // Cutting begins above 256 but leaves 200, so it does not happen with every few
        // characters. A text of 300 loses its first 100.
        consume(rxSize() - 200);
        resume = 0;
    }
    // In a call with 300 clean characters resume is 220: the last 80 are examined again, as many
    // as the centre's answerback in processAutoModeWaitAA() waits for.
    resumeAt = origin + base + resume;
    resumeKey = run.key;
    cutFront();
}

// Turns the consumed length into origin. The sum origin + base stays the same, so resumeAt and the
// waiters remain valid.
void CProcessSKK::cutFront()
{
    // Positions of the scan count from the consumed front: they stay as they are.
    if (base > 0) {
        Receive.remove(0, base);
        origin += base;
        base = 0;
    }
    // Needed even if nothing was cut: the next syncReceive() compares against the text as it is
    // left here.
    finder.remember(Receive);
}

// Handles "#*", the request for our answerback. While the centre's answerback to a sent file is
// awaited, the request may come right behind a short one, and then it also settles the delivery.
CProcessSKK::Scan CProcessSKK::testRequest(int i)
{
    if (State.AutoModeWaitAA == 10 && State.AutoModeState == 15) {
        // Searched from the front, because the answerback stands before the request. It must begin
        // before i and have at least 20 characters from its start on.
        int e = rxFind(QStringLiteral("#\r\n"), 0);
        if (e < 0)
            e = rxFind(QStringLiteral("\r\n#"), 0);
        if (e >= 0 && e < i && rxSize() - e >= 20 && centreAOFrom(e)) {
            info(QStringLiteral("Зафиксирован АО от ЦКС (Запрос АО)"), true);
            compliteSKKFileSendedInAutoMode();
            // With this option the procedure goes straight to state 17 and only the request itself
            // is answered. Otherwise state 16 sends the answerback, so answering here as well
            // would send it twice.
            if (Options.SKK_noSendCKSAOAfterSendFile) {
                State.AutoModeState = 17;
                State.AutoModeWaitTimer = 1;
                answerRequest();
            } else {
                State.AutoModeState = 16;
                State.AutoModeWaitAA = 0;
                State.AutoModeWaitTimer = 1;
            }
            consume(i + 2);
            return Scan::Restart;
        }
    }
    if (State.AutoModeState == 6 || State.AutoModeState == 16)
        State.AutoModeWaitTimer = 1; // the own answerback is due anyway
    else
        answerRequest();
    consume(i + 2);
    return Scan::Restart;
}

// Adapter events are "@" and one letter. If the letter is still to come, nothing is done: the
// position lies within the last characters, which the next scan examines again.
CProcessSKK::Scan CProcessSKK::testAdapterEvent(int i)
{
    if (i + 1 >= rxSize())
        return Scan::NotApplied;
    switch (rxAt(i + 1).unicode()) {
    case 'E':
        secondsSinceEvent = 0;
        if (!State.callActive) {
            State.callActive = true;
            emit updateTlgModeInterface();
        }
        // Moves on only from phase 1, so an @E in a later phase does not throw the set-up back.
        if (State.callPhase == 1)
            State.callPhase = 5;
        consume(i + 2);
        return Scan::Restart;
    case 'C':
        secondsSinceEvent = 0;
        info(QStringLiteral("Входящий вызов"), true);
        State.callActive = true;
        State.setCallDirection(1);
        emit updateTlgModeInterface();
        // The incoming call is accepted with the same @E the adapter uses for its own event.
        SendTlgText(QStringLiteral("@E"));
        playIfQuiet(Options.soundSKKInConnectFile, Options.soundSKKInConnectType);
        consume(i + 2);
        return Scan::Restart;
    case 'I':
        consume(i + 2);
        return Scan::Restart;
    case 'S':
        secondsSinceEvent = 0;
        // The wait after set-up is running already. The event stays in the text and must not
        // restart that wait.
        if (State.waitTimeAfterCallEstablished != 0) {
            unstable = true; // every scan that passes it counts it again
            return Scan::NotApplied;
        }
        // From phase 5 on, testSetUp() looks for the station's result signals, its time or its
        // request.
        State.callPhase = 5;
        State.waitTimeAfterCallEstablished =
            slot(CallTimings::SlotWait_Time_After_Call_Established);
        consume(i + 2);
        return Scan::Restart;
    default:
        return Scan::NotApplied;
    }
}

// The lines of the network adapter, used in TcpMode with no call up. Text that is none of them
// goes on to the other tests as NotApplied.
CProcessSKK::Scan CProcessSKK::testNetworkAdapter(int i)
{
    const QStringRef at = rxRef(i);
    const QString nl = QStringLiteral("\n");
    if (at.startsWith(QStringLiteral("ТОЧКА"))) {
        int last = rxFind(nl, i);
        if (last < 0) {
            const int a = rxFind(QStringLiteral("@"), i + 1);
            if (a < 0)
                return Scan::Wait;
            // Without a line break the line is taken to end before the next "@", which stays in
            // the text so that testAdapterEvent() can see it.
            last = a - 1;
        }
        QString name;
        int p = rxFind(QStringLiteral("КАНАЛ: "), i);
        if (p > 1) {
            // Both markers are seven characters long, and the name is the nine characters after
            // them.
            name = rxMid(p + 7, 9);
        } else {
            p = rxFind(QStringLiteral(" КАНАЛ="), 0);
            if (p > 1)
                name = rxMid(p + 7, 9);
        }
        // A name cut short, or one without a hyphen as its third character, is ignored, but the
        // line is consumed all the same.
        if (name.size() == 9 && name.at(2) == QLatin1Char('-'))
            State.setChannelName(name);
        consume(last + 1);
        return Scan::Restart;
    }
    if (at.startsWith(QStringLiteral("!>СИГНАЛ: "))) {
        const int lf = rxFind(nl, i);
        // The heading is ten characters long and ends with the space that begins each word in the
        // table. " OCC" therefore starts at i + 9, below i + 10, and is recognised before the line
        // break has come.
        const int end = lf >= 0 ? lf : i + 10;
        static const QString words[] = {QStringLiteral(" OCC"), QStringLiteral(" DER"),
                                        QStringLiteral(" NC"), QStringLiteral(" NP")};
        int code = 0;
        for (int k = 0; k < 4 && code == 0; ++k) {
            const int p = rxFind(words[k], i);
            // The place in the table gives the code: OCC 2, DER 3, NC 4, NP 5, the same numbers
            // that index ResultStrDescription.
            if (p >= 0 && p < end)
                code = k + 2;
        }
        if (code != 0) {
            State.callNumberResult = code;
            info(ResultStrDescription[code], true);
            if (State.AutoModeState != 0) {
                State.callResult = code;
                clearAutoMode();
            }
            consume(end);
            return Scan::Restart;
        }
        if (lf < 0)
            return Scan::Wait;
        // A complete line with none of the four words leaves no result standing from an earlier
        // attempt.
        State.callNumberResult = 0;
        consume(lf);
        return Scan::Restart;
    }
    // The network form of the incoming call, answered with @E just like @C, but only once the
    // whole line is there.
    if (at.startsWith(QStringLiteral("!>ВЫЗОВ"))) {
        const int lf = rxFind(nl, i);
        if (lf < 0)
            return Scan::Wait;
        State.callActive = true;
        State.setCallDirection(1);
        emit updateTlgModeInterface();
        SendTlgText(QStringLiteral("@E"));
        playIfQuiet(Options.soundSKKInConnectFile, Options.soundSKKInConnectType);
        consume(lf);
        return Scan::Restart;
    }
    const bool callTaken = at.startsWith(QStringLiteral("=>ВЫЗОВ ПРИНЯТ"));
    if (callTaken || at.startsWith(QStringLiteral("=>НОМЕР ПРИНЯТ"))) {
        if (callTaken)
            emit updateTlgModeInterface();
        const int lf = rxFind(nl, i);
        // Both texts are 14 characters long, so the same length serves when the line break has not
        // come yet.
        consume(lf >= 0 ? lf : i + 14);
        return Scan::Restart;
    }
    return Scan::NotApplied;
}

namespace {
// The station's result signals as texts, by code.
const QString *resultSignals()
{
    static const QString texts[12] = {
        QString(), QString(),
        QString::fromLatin1(ResultStr[2]), QString::fromLatin1(ResultStr[3]),
        QString::fromLatin1(ResultStr[4]), QString::fromLatin1(ResultStr[5]),
        QString::fromLatin1(ResultStr[6]), QString::fromLatin1(ResultStr[7]),
        QString::fromLatin1(ResultStr[8]), QString::fromLatin1(ResultStr[9]),
        QString::fromLatin1(ResultStr[10]), QString::fromLatin1(ResultStr[11]),
    };
    return texts;
}
} // namespace

// Follows the station while a call is being set up: phase 2 waits for the go-ahead, phase 5 for a
// refusal signal, the station time or a request. The searches look ahead from i, so one position
// can settle the whole text.
CProcessSKK::Scan CProcessSKK::testSetUp(int i)
{
    if (State.callPhase == 2) {
        const QString goAhead = QStringLiteral("\r\n&GA #");
        const int p = rxFind(goAhead, i);
        if (p < 0)
            return Scan::Wait;
        State.callPhase = 4;
        State.waitTimeAfterCallEstablished =
            slot(CallTimings::SlotWait_Time_After_Call_Established);
        consume(p + goAhead.size());
        return Scan::Stop; // the number is keyed at the next tick
    }
    // In the other phases the station's text means nothing here and is passed over.
    if (State.callPhase != 5)
        return Scan::Next;

    // Tried by code, not by place in the text: if signal 3 stands before signal 2, code 2 is still
    // the one reported.
    for (int code = 2; code <= 11; ++code) {
        const QString &signal = resultSignals()[code];
        const int p = rxFind(signal, i);
        if (p < 0)
            continue;
        // Whatever stood before the signal goes with it, so it cannot be read as part of the next
        // attempt.
        consume(p + signal.size());
        State.callResult = code;
        if (!ResultStrDescription[code].isEmpty())
            info(ResultStrDescription[code], true);
        clearAutoMode();
        State.waitTimeAfterCallEstablished = 0;
        State.callPhase = 0;
        return Scan::Restart;
    }

    int end = 0;
    bool byFormat = false;
    // Comes after the result signals, so a text holding both a refusal and a time counts as a
    // refusal.
    if (matchStationTime(i, end, byFormat)) {
        consume(end);
        State.callPhase = 6;
        if (Options.writeDebugToProtocol && byFormat)
            info(QStringLiteral("Время распознано"), false);
        return Scan::Restart;
    }

    // Some text ahead may hold the request with no time before it. That too shows the connection
    // is up, so phase 6 follows and the request is answered at once.
    const int p = rxFind(QStringLiteral("#*"), i);
    if (p < 0)
        return Scan::Wait;
    consume(p + 2);
    State.callPhase = 6;
    answerRequest();
    return Scan::Stop;
}

namespace {
// One character of the station time against one character of timeFormat.
bool formatAccepts(QChar f, QChar c)
{
    switch (f.unicode()) {
    case '<':
        return c == QLatin1Char('\r') || c == QLatin1Char('<');
    case '>':
        return c == QLatin1Char('\n') || c == QLatin1Char('>');
    case 'd':
    case 'h':
    case 'm':
        return c.isDigit();
    default:
        if (f.unicode() > 0xFF && c.unicode() > 0xFF)
            return true;
        return f == c;
    }
}

// Can c begin a match of a format beginning with f.
bool beginsMatch(QChar f, QChar c)
{
    switch (f.unicode()) {
    case '<':
        return c == QLatin1Char('\r');
    case '>':
        return c == QLatin1Char('\n');
    case 'd':
    case 'h':
    case 'm':
        return c.isDigit();
    default:
        return c == f;
    }
}
} // namespace

// On true, end is the index just past the recognised text, and byFormat tells whether timeFormat
// matched. On false, end is left as it was.
bool CProcessSKK::matchStationTime(int i, int &end, bool &byFormat)
{
    const QString &format = Options.timeFormat;
    const int size = rxSize();
    byFormat = false;
    if (format.isEmpty()) {
        const int p = rxFind(QStringLiteral("#"), i);
        // Only the first "#" from i on is looked at, and it must have two digits behind it.
        if (p >= 0 && p + 2 < size && rxAt(p + 1).isDigit() && rxAt(p + 2).isDigit()) {
            end = p + 3;
            return true;
        }
    } else {
        // Each start s looks at the first candidate at or after it; the starts that share a
        // candidate share its outcome, so every candidate is tried once, in order, as long
        // as a start still reaches it.
        const int f = format.size();
        int s = i;
        // With a format of 8 characters and a text of 30, a start may lie at 21 at most and a
        // candidate at 22 at most, where exactly 8 characters remain.
        for (int c = s; c < size && s < size - f; ++c) {
            if (!beginsMatch(format.at(0), rxAt(c)))
                continue;
            if (size - c < f)
                break; // and every later candidate is shorter still
            bool match = true;
            for (int k = 0; k < f && match; ++k)
                match = formatAccepts(format.at(k), rxAt(c + k));
            if (match) {
                end = c + f;
                byFormat = true;
                return true;
            }
            // Starts up to the failed candidate would all meet that same candidate, so the next
            // start worth trying is the one after it.
            s = c + 1;
        }
    }
    // Accepted with any format, and also when the format found nothing.
    const int p = rxFind(QStringLiteral("&DF"), i);
    if (p < 0)
        return false;
    end = p + 3;
    return true;
}

// --- in a call ---

bool CProcessSKK::isStationRefusal(const QString &message)
{
    static const char *const refusals[] = {
        "ЗЦЗЦ ПРОВЕРЬТЕ СВОЙ АВТООТВЕТ НННН ",
        "ЗЦЗЦ АБОНЕНТ НЕЗАРЕГИСТРИРОВАН НННН ",
        "ЗЦЗЦ АБОНЕНТ НЕ ЗАРЕГИСТРИРОВАН НННН ",
    };
    // The whole message is compared, so register characters have to go first.
    const QString clean = CUtils::removeRegisters(message);
    for (const char *r : refusals) {
        // The texts above end in one space, while a message cut out by testInCall() ends in two;
        // the second is added here.
        if (clean == QString::fromUtf8(r) + QLatin1Char(' '))
            return true;
    }
    return false;
}

// In automatic mode the awaited answerback is judged first. Then come telegrams, the heading that
// switches requests off, and the end mark that switches them on again.
CProcessSKK::Scan CProcessSKK::testInCall(int i)
{
    // Three characters are the shortest beginning by which an answerback can be told.
    if (State.AutoModeState > 1 && State.AutoModeWaitAA != 0 && rxSize() - i >= 3) {
        judged = true;
        const int r = processAutoModeWaitAA(i);
        if (r == -1)
            return Scan::Stop;
        if (r == 1)
            return Scan::SameAgain;
        // The answerback logic may have consumed text, so i can now lie beyond the end.
        if (i >= rxSize())
            return Scan::Next;
    }
    const QStringRef at = rxRef(i);
    if (at.startsWith(QStringLiteral("ЗЦЗЦ "))) {
        const QString endMark = QStringLiteral("НННН  ");
        const int e = rxFind(endMark, i + 5);
        if (e >= 0) {
            // Six is the length of the end mark with its two spaces. A telegram starting at 40
            // with its end mark at 300 has 266 characters, and the text is consumed up to 306.
            const QString message = rxMid(i, e + 6 - i);
            if (isStationRefusal(message)) {
                if (State.sendFileInfo.centre) {
                    info(QStringLiteral("Абонент не зарегистрирован на ЦКС. Прием прерван ЦКС"),
                         false);
                    State.sendFileInfo.info = QStringLiteral("Абонент не зарегистрирован на ЦКС");
                    // Noted before clearAutoMode() ends the automatic procedure.
                    if (State.AutoModeState != 0)
                        refusalInfo = State.sendFileInfo.info;
                }
                clearSendBuffer();
                // With no tries left the file is not sent again.
                State.sendFileInfo.tries = 0;
                clearAutoMode();
                consume(e + 6);
                return Scan::Restart;
            }
            saveReceivedTelegram(message);
            consume(e + 6);
            if (State.ignoreAO)
                setIgnoreAO(false);
            return Scan::Restart;
        }
        // The end has not come. The scan goes on behind this start, and the waiter brings a later
        // scan back once the mark arrives.
        waitFor(endMark, i + 5, i);
    }
    if (at.startsWith(QStringLiteral(" КРПТ КРПТ КРПТ "))) {
        const QString marks = QStringLiteral("ЮЮЮЮЮЮЮЮЮ");
        if (rxFind(marks, i + 1) >= 0) {
            // From here "#*" is no longer taken for a request, until an end mark or a complete
            // telegram has come.
            setIgnoreAO(true);
            // The heading has 16 characters and the marks nine, together 25 when they follow
            // directly.
            consume(i + 25);
            return Scan::Restart;
        }
        waitFor(marks, i + 1, i);
    }
    if (State.ignoreAO && at.startsWith(QStringLiteral("НННН  "))) {
        setIgnoreAO(false);
        consume(i + 6);
        return Scan::Restart;
    }
    return Scan::Next;
}

// Saves under the date and the incoming serial number. PK_in is read for the name before incInp()
// advances it, and a failed save leaves the number for the next telegram.
void CProcessSKK::saveReceivedTelegram(const QString &message)
{
    info(QStringLiteral("Обнаружена телеграмма"), true);
    playIfQuiet(Options.soundOTlgFile, Options.soundOTlgType);
    const QString dir = State.pathInp_forDate(Time.date);
    const QString name = Time.strYYYYMMDD + QLatin1Char('_') + CUtils::StringNNN(State.PK_in);
    const QString text =
        Options.removeRegisterInInputFiles ? CUtils::removeRegistersAndCheck4(message) : message;
    const QString path = writeTelegramFile(dir, name, text.toUtf8(), TakenName::Step, false);
    if (path.isEmpty()) {
        error(QStringLiteral("Ошибка сохранения телеграммы в файл: ") + dir + QLatin1Char('/')
              + name);
    } else {
        State.incInp();
        if (Options.markNewFilesInInp)
            CFileAttr::setNew(path);
        info(QStringLiteral("Телеграмма сохранена в файл: ") + path, true);
    }
    // Modes 1 and 3 print received telegrams, even if saving failed, and with their registers as
    // received.
    if (Options.SKK_autoPrintMode == 1 || Options.SKK_autoPrintMode == 3) {
        info(QStringLiteral("Автоматическая печать телеграммы"), true);
        CUtils::printClearText(message);
    }
}

// --- answerbacks ---

int CProcessSKK::processAutoModeWaitAA(int d)
{
    // One more than the slot, as with the other timers set from slots in this method.
    const int fileSlot = slot(CallTimings::SlotPause_Before_Send_Answer_AA) + 1;
    // With text checking off, any 20 characters pass for the subscriber's answerback, without even
    // its "#" and line break.
    if (Options.noCheckAOText && State.AutoModeWaitAA == 7 && rxSize() > 19) {
        if (State.AutoModeState == 4 || State.AutoModeState == 5) {
            State.AutoModeState = 6;
            State.AutoModeWaitAA = 0;
            State.AutoModeWaitTimer = fileSlot;
        } else if (State.AutoModeState == 15) {
            compliteSKKFileSendedInAutoMode();
            State.AutoModeState = 16;
            State.AutoModeWaitAA = 0;
            State.AutoModeWaitTimer = fileSlot;
        }
        consume(d + 20);
    }

    // An answerback opens with "#" and a line break in either order. Anything else is left to the
    // tests of testInCall().
    const QStringRef head = rxRef(d, 3);
    if (head != QLatin1String("#\r\n") && head != QLatin1String("\r\n#"))
        return 0;

    const bool centre = State.sendFileInfo.centre;
    // The opening alone moves the state on and restarts the timer, so the rest gets its full time
    // to arrive. Seeing it again does no harm: states 5 and 15 have no case here.
    switch (State.AutoModeState) {
    case 3:
        State.AutoModeState = 5;
        State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Ask_Who2) + 1;
        break;
    case 4:
        State.AutoModeState = 5;
        State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA) + 1;
        break;
    case 14:
        State.AutoModeState = 15;
        // After a file the centre is expected to send its long answerback (10), a subscriber the
        // 20-character one (7).
        State.AutoModeWaitAA = centre ? 10 : 7;
        State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA) + 1;
        break;
    default:
        break;
    }
    const int available = rxSize() - d;
    if (available < 18)
        return 0;

    switch (State.AutoModeWaitAA) {
    case 7: {
        if (available < 20)
            return 0;
        const QString ao = rxMid(d, 20);
        if (!testAbonentAO(ao, State.sendFileInfo.abonent)) {
            info(QStringLiteral("Неправильный АО"), true);
            clearAutoMode();
            return -1;
        }
        // The longer form is still arriving. Its start is moved to the front, because case 8 takes
        // the text from index 0, and the timer gets a longer wait.
        if (ao.indexOf(CXEMA, 1) >= 1) {
            consume(d);
            State.AutoModeWaitAA = 8;
            State.AutoModeWaitTimer =
                slot(CallTimings::SlotWait_AA) + slot(CallTimings::SlotWait_Call_Setup);
            return 0;
        }
        acceptAnswerback(ao);
        consume(d + 20);
        return -1;
    }
    case 8: {
        if (rxSize() <= 20)
            return 0;
        const int p = rxFind(CXEMA, 0);
        if (p <= 0) {
            if (p < 0)
                waitFor(CXEMA, 0, d);
            return 0;
        }
        // Searching from p + 5 starts inside the first mark and so cannot find it again. With
        // marks at 12 and 40 the answerback is the first 50 characters.
        const int q = rxFind(CXEMA, p + 5);
        if (q <= 0) {
            waitFor(CXEMA, p + 5, d);
            return 0;
        }
        acceptAnswerback(rxMid(0, q + 10));
        consume(q + 10);
        return 0;
    }
    case 9:
        if (available < 20)
            return 0;
        if (centreAOFrom(d)) {
            State.AutoModeState = 6;
            State.AutoModeWaitAA = 0;
            State.AutoModeWaitTimer = fileSlot;
            consume(d + 20);
        } else {
            info(QStringLiteral("Неправильный АО ЦКС"), true);
            clearAutoMode();
        }
        // The position is looked at once more under the new state, since what now stands there may
        // be something else.
        return 1;
    case 10: {
        // Shorter answerbacks do not get past this line. They are recognised when the centre sends
        // a request, in testRequest(), or hangs up, in completeIfCentreConfirmed().
        if (available < 80)
            return 0;
        if (available > 39 && centreAOFrom(d)) {
            if (State.AutoModeState == 15) {
                info(QStringLiteral("Получен АО от ЦКС "), true);
                compliteSKKFileSendedInAutoMode();
                if (Options.SKK_noSendCKSAOAfterSendFile) {
                    State.AutoModeState = 17;
                    State.AutoModeWaitTimer = 1;
                } else {
                    State.AutoModeState = 16;
                    State.AutoModeWaitAA = 0;
                    State.AutoModeWaitTimer = fileSlot;
                }
            }
            return -1;
        }
        const int z = rxFind(QStringLiteral("ЗЦЗЦ "), d);
        if (z >= 0) {
            // A message of the centre in the place of its answerback is skipped.
            const int e = rxFind(QStringLiteral("НННН  "), z);
            // Half a message proves nothing yet: the scan stops, and the next one returns here.
            if (e < 0)
                return -1;
            consume(e + 6);
            return 1;
        }
        info(QStringLiteral("Неправильный длинный АО ЦКС"), true);
        State.sendFileInfo.tries = 0;
        clearAutoMode();
        return -1;
    }
    default:
        return 0;
    }
}

// The same step serves both ends of the exchange: before the file it leads to state 6 and keeps
// the text in receivedAO, after the file it records the delivery and leads to state 16.
void CProcessSKK::acceptAnswerback(const QString &ao)
{
    if (State.AutoModeState == 4 || State.AutoModeState == 5) {
        State.receivedAO = ao;
        State.AutoModeState = 6;
    } else if (State.AutoModeState == 15) {
        compliteSKKFileSendedInAutoMode();
        State.AutoModeState = 16;
    }
    State.AutoModeWaitAA = 0;
    State.AutoModeWaitTimer = slot(CallTimings::SlotPause_Before_Send_Answer_AA) + 1;
}

bool CProcessSKK::testAbonentAO(const QString &ao, const QString &number)
{
    if (Options.noCheckAOText)
        return true;
    if (!ao.startsWith(QLatin1String("\r\n#")) && !ao.startsWith(QLatin1String("#\r\n")))
        return false;
    if (Options.noCheckAOAbonent)
        return true;
    // The first six characters of the number are looked for, then, in numbers longer than seven,
    // the six after the first two: for 12345678 that is 123456 or 345678. Index 0 belongs to the
    // opening, so a real hit lies above it.
    int p = ao.indexOf(number.left(6));
    if (p < 0 && number.size() > 7)
        p = ao.indexOf(number.mid(2, 6));
    return p > 0;
}

namespace {
// The centre's answerback test over ao, with find(t) the first position of t in it (-1 none).
template <typename Find>
bool centreAnswerback(const QStringRef &ao, Find find)
{
    if (ao.size() < 20)
        return false;
    if (Options.noCheckAOText)
        return true;
    const QString &index = Options.indexCKS;
    const QString x = index.left(3);
    const int k = find(x);
    const int c = find(QStringLiteral("ЦКС"));
    const bool centreAfterIndex = k > 0 && c > k;
    const bool indexTwice = find(x + x) > 0;
    const bool wholeIndex = find(index) > 0;
    const QStringRef at3 = ao.mid(3, 3);
    // With an index beginning ABC this is "01 ABC" right after the three opening characters.
    const bool firstForm = at3 == QLatin1String("01 ") && ao.mid(6, 3) == x;
    if (ao.startsWith(QLatin1String("\r\n#"))) {
        if (Options.noCheckAOAbonent)
            return true;
        // In this order of the opening, "01 " decides alone: the index must follow it and ЦКС must
        // appear somewhere. The looser forms below are not tried.
        if (at3 == QLatin1String("01 "))
            return ao.mid(6, 3) == x && c > 0;
        return centreAfterIndex || indexTwice || wholeIndex;
    }
    if (ao.startsWith(QLatin1String("#\r\n"))) {
        if (Options.noCheckAOAbonent)
            return true;
        // With "#" first, the index directly after the opening is enough, and "01 " does not
        // require ЦКС.
        return centreAfterIndex || indexTwice || wholeIndex || at3 == x || firstForm;
    }
    return false;
}
} // namespace

bool CProcessSKK::testCKSAO(const QString &ao)
{
    return centreAnswerback(QStringRef(&ao), [&ao](const QString &t) { return ao.indexOf(t); });
}

bool CProcessSKK::testCKSLongAO(const QString &ao)
{
    // Long means at least 40 characters; the content is judged by the same rules.
    return ao.size() > 39 && testCKSAO(ao);
}

// Judges the received text from d to its end. Hits are made relative to d: with d at 30, a hit at
// 41 becomes 11, so the tests for a position above 0 mean the same as in testCKSAO().
bool CProcessSKK::centreAOFrom(int d)
{
    return centreAnswerback(rxRef(d), [this, d](const QString &t) {
        const int p = rxFind(t, d);
        return p < 0 ? -1 : p - d;
    });
}
