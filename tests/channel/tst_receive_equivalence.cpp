// The receive paths of the channel-switching and the direct procedure against the way they
// first scanned, kept here as the reference: a scan from the front on every call, a search to
// the end for every signal, a cut from the front for every message. For a table of inputs and
// for random ones, in one read, split at every character and in reads of random sizes, with
// and without one-second ticks between the reads, and worked through in the shortest slices,
// both must leave the same files, counters, state, protocol lines and text queued for the line.
// The centre procedure, which cuts its messages at its checks, must leave the same in reads of
// any size, each followed by a check, also in the shortest slices, as the whole text read at
// once.

#include "channel/CProcessDirect.h"
#include "channel/CReceiveBacklog.h"
#include "core/CUtils.h"
#include "tests/channel/cks_fixture.h"
#include "tests/channel/skk_fixture.h"

#include <QDirIterator>
#include <QRandomGenerator>

namespace {

// The mark is ten characters long, counting the leading blank. waitAA relies on that when it takes
// q + 10 as the end of the second mark.
const QString CXEMA = QStringLiteral(" CXEMA RU&");

// --- the channel-switching procedure's scan as it first was ---
class ReferenceSKK : public CProcessSKK
{
public:
    // The whole scan runs inside the call and nothing is posted to the event loop, so runSkk need
    // not drain this object between reads.
    void processReceive(QString text) override
    {
        Receive += text;
        scan();
    }

private:
    // Restart goes back to position 0 and Next moves one character on. NotApplied hands the
    // position to the following test and counts as Next if none takes it. SameAgain tests the same
    // position once more. Wait and Stop both end the scan; what is left in Receive is scanned from
    // the front at the next read.
    enum class Scan { Restart, Next, Wait, Stop, SameAgain, NotApplied };
    // Cuts from the front, so text standing before a recognised signal goes with it. Positions
    // taken earlier no longer fit afterwards, which is why callers mostly return Restart.
    void consume(int end) { Receive.remove(0, end); }
    void scan();
    Scan testRequest(int i);
    Scan testAdapterEvent(int i);
    Scan testNetworkAdapter(int i);
    Scan testSetUp(int i);
    Scan testInCall(int i);
    // On a match, end is one past the last character to consume. byFormat is true only when
    // Options.timeFormat matched, not for the short "#12" form or "&DF".
    bool matchStationTime(int i, int &end, bool &byFormat) const;
    // Returns 0 to go on with the other in-call tests at this position, 1 to test the position
    // again and -1 to end the scan until the next read. It may already have cut Receive when it
    // returns 0.
    int waitAA(int d);
};

// Tries the tests at each position in a fixed order: request, hang-up, then the in-call or the
// set-up tests. With no call and phase 0, "X#*Y" moves past X, finds the request at i = 1,
// consumes three characters and starts again on "Y".
void ReferenceSKK::scan()
{
    int i = 0;
    bool scanning = true;
    while (scanning && i < Receive.size()) {
        Scan next;
        const QStringRef at = Receive.midRef(i);
        if (!State.ignoreAO && at.startsWith(QLatin1String("#*"))) {
            next = testRequest(i);
        } else if (at.startsWith(QLatin1String("@H"))) {
            // The hang-up is tested before the call direction is looked at, so it takes effect
            // during a call as well as during set-up.
            secondsSinceEvent = 0;
            if (State.callActive)
                info(QStringLiteral("Входящий отбой"), true);
            clearSendBuffer();
            clearSKKConnection();
            consume(i + 2);
            next = Scan::Restart;
        } else if (Options.TcpMode && at.startsWith(QStringLiteral("!>ОТБОЙ"))) {
            // The adapter's line is acted on only once its line feed has arrived. Until then the
            // scan waits, and nothing behind the unfinished line is looked at.
            const int nl = Receive.indexOf(QLatin1Char('\n'), i);
            if (nl < 0) {
                next = Scan::Wait;
            } else {
                clearSendBuffer();
                clearSKKConnection();
                // Cuts up to the line feed but leaves the line feed itself as the first character
                // of Receive. The signal, call and number lines in testNetworkAdapter end the same
                // way.
                consume(nl);
                next = Scan::Restart;
            }
        } else if (State.callDirection != 0) {
            // With a direction set, neither adapter events nor set-up signals are tested, so "@C"
            // inside a telegram stays plain text.
            next = testInCall(i);
        } else {
            // Outside a call the tests form a chain: network adapter, then "@" events, then
            // set-up. A test passes the position on by returning NotApplied; without TcpMode the
            // chain begins at the second link.
            next = Options.TcpMode ? testNetworkAdapter(i) : Scan::NotApplied;
            if (next == Scan::NotApplied && Receive.at(i) == QLatin1Char('@'))
                next = testAdapterEvent(i);
            if (next == Scan::NotApplied)
                next = testSetUp(i);
        }
        switch (next) {
        case Scan::Restart:
            i = 0;
            break;
        case Scan::Next:
        case Scan::NotApplied:
            ++i;
            break;
        // The position stays as it is. The loop still advances because waitAA asks for this only
        // after cutting text or acting on the awaited answerback.
        case Scan::SameAgain:
            break;
        case Scan::Wait:
        case Scan::Stop:
            scanning = false;
            break;
        }
    }
    // The direction is read after the scan, so a call accepted during it keeps its text whole.
    // Outside a call 256 characters stay untouched and 257 are cut to the last 200, which leaves
    // room for a signal split between reads. In a call nothing is trimmed, since an open telegram
    // must stay complete.
    if (State.callDirection == 0 && Receive.size() > 256)
        Receive = Receive.right(200);
}

ReferenceSKK::Scan ReferenceSKK::testRequest(int i)
{
    // State 15 with wait 10 is what waitAA sets for a centre when the answerback mark arrives in
    // state 14. Here the centre's own request comes before its long answerback was recognised, so
    // a shorter answerback in front of the request can still confirm the file.
    if (State.AutoModeWaitAA == 10 && State.AutoModeState == 15) {
        int e = Receive.indexOf(QLatin1String("#\r\n"));
        if (e < 0)
            e = Receive.indexOf(QLatin1String("\r\n#"));
        // The answerback must begin before the request and have at least 20 characters from its
        // mark to the end of Receive. Otherwise the request is handled in the ordinary way below.
        if (e >= 0 && e < i && Receive.size() - e >= 20 && testCKSAO(Receive.mid(e))) {
            info(QStringLiteral("Зафиксирован АО от ЦКС (Запрос АО)"), true);
            compliteSKKFileSendedInAutoMode();
            // With the option set the request is answered at once and the state becomes 17.
            // Without it the state becomes 16, the wait for an answerback is dropped and no answer
            // is sent from here.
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
    // In states 6 and 16 the request is not answered here. The timer is set to 1 instead, leaving
    // the next step to the automatic machine.
    if (State.AutoModeState == 6 || State.AutoModeState == 16)
        State.AutoModeWaitTimer = 1;
    else
        answerRequest();
    consume(i + 2);
    return Scan::Restart;
}

ReferenceSKK::Scan ReferenceSKK::testAdapterEvent(int i)
{
    // A lone "@" at the end may be the first half of an event. Nothing is consumed, so when "C"
    // comes with the next read the scan from the front sees "@C" whole.
    if (i + 1 >= Receive.size())
        return Scan::NotApplied;
    switch (Receive.at(i + 1).unicode()) {
    case 'E':
        secondsSinceEvent = 0;
        if (!State.callActive) {
            State.callActive = true;
            emit updateTlgModeInterface();
        }
        // Only phase 1 moves on to 5, the phase in which testSetUp looks for result signals and
        // the station's time. In other phases the event leaves the phase alone.
        if (State.callPhase == 1)
            State.callPhase = 5;
        consume(i + 2);
        return Scan::Restart;
    case 'C':
        secondsSinceEvent = 0;
        info(QStringLiteral("Входящий вызов"), true);
        State.callActive = true;
        // Once the direction is set, the restarted scan treats the remaining text as in-call text.
        // A telegram glued behind "@C" is therefore received in the same read.
        State.setCallDirection(1);
        emit updateTlgModeInterface();
        SendTlgText(QStringLiteral("@E"));
        playIfQuiet(Options.soundSKKInConnectFile, Options.soundSKKInConnectType);
        consume(i + 2);
        return Scan::Restart;
    case 'I':
        consume(i + 2);
        return Scan::Restart;
    case 'S':
        secondsSinceEvent = 0;
        // With the wait already running the signal is not consumed. It is passed on to testSetUp
        // like any other text.
        if (State.waitTimeAfterCallEstablished != 0)
            return Scan::NotApplied;
        State.callPhase = 5;
        State.waitTimeAfterCallEstablished =
            slot(CallTimings::SlotWait_Time_After_Call_Established);
        consume(i + 2);
        return Scan::Restart;
    default:
        return Scan::NotApplied;
    }
}

ReferenceSKK::Scan ReferenceSKK::testNetworkAdapter(int i)
{
    const QStringRef at = Receive.midRef(i);
    if (at.startsWith(QStringLiteral("ТОЧКА"))) {
        int last = Receive.indexOf(QLatin1Char('\n'), i);
        // Without a line feed the next "@" ends the line. last is then the character before it, so
        // consume(last + 1) keeps the "@" for testAdapterEvent. With a line feed, the line feed is
        // cut as well.
        if (last < 0) {
            const int a = Receive.indexOf(QLatin1Char('@'), i + 1);
            if (a < 0)
                return Scan::Wait;
            last = a - 1;
        }
        QString name;
        int p = Receive.indexOf(QStringLiteral("КАНАЛ: "), i);
        // Both labels, "КАНАЛ: " and " КАНАЛ=", are seven characters long, so the nine-character
        // name begins at p + 7 in either form.
        if (p > 1) {
            name = Receive.mid(p + 7, 9);
        } else {
            p = Receive.indexOf(QStringLiteral(" КАНАЛ="));
            if (p > 1)
                name = Receive.mid(p + 7, 9);
        }
        // A name cut short by the end of the text has fewer than nine characters and is ignored.
        // "12-345678" passes: nine characters with the hyphen at index 2.
        if (name.size() == 9 && name.at(2) == QLatin1Char('-'))
            State.setChannelName(name);
        consume(last + 1);
        return Scan::Restart;
    }
    if (at.startsWith(QStringLiteral("!>СИГНАЛ: "))) {
        const int nl = Receive.indexOf(QLatin1Char('\n'), i);
        // The prefix "!>СИГНАЛ: " is ten characters and ends in the blank with which a result word
        // begins. In "!>СИГНАЛ: OCC" the word " OCC" starts at i + 9, below i + 10, so it is
        // recognised before the line feed arrives.
        const int end = nl >= 0 ? nl : i + 10;
        static const char *const words[] = {" OCC", " DER", " NC", " NP"};
        int code = 0;
        for (int k = 0; k < 4 && code == 0; ++k) {
            const int p = Receive.indexOf(QLatin1String(words[k]), i);
            // The word's place in the list gives the code: " OCC" is 2, " DER" 3, " NC" 4 and "
            // NP" 5. The same numbers index ResultStrDescription, so the order of the list must
            // not change. With several words in the line the earlier one in the list wins, not the
            // earlier one in the text.
            if (p >= 0 && p < end)
                code = k + 2;
        }
        if (code != 0) {
            State.callNumberResult = code;
            info(ResultStrDescription[code], true);
            // callResult is set, and the attempt ended, only when the automatic mode is running. A
            // call made by hand gets only callNumberResult.
            if (State.AutoModeState != 0) {
                State.callResult = code;
                clearAutoMode();
            }
            consume(end);
            return Scan::Restart;
        }
        // Without a known word an unfinished line may still bring one, so the scan waits. A
        // complete line with none resets callNumberResult to 0.
        if (nl < 0)
            return Scan::Wait;
        State.callNumberResult = 0;
        consume(nl);
        return Scan::Restart;
    }
    if (at.startsWith(QStringLiteral("!>ВЫЗОВ"))) {
        // Does what "@C" does in testAdapterEvent, except that it writes no protocol note and
        // leaves secondsSinceEvent alone.
        const int nl = Receive.indexOf(QLatin1Char('\n'), i);
        if (nl < 0)
            return Scan::Wait;
        State.callActive = true;
        State.setCallDirection(1);
        emit updateTlgModeInterface();
        SendTlgText(QStringLiteral("@E"));
        playIfQuiet(Options.soundSKKInConnectFile, Options.soundSKKInConnectType);
        consume(nl);
        return Scan::Restart;
    }
    const bool callTaken = at.startsWith(QStringLiteral("=>ВЫЗОВ ПРИНЯТ"));
    if (callTaken || at.startsWith(QStringLiteral("=>НОМЕР ПРИНЯТ"))) {
        if (callTaken)
            emit updateTlgModeInterface();
        const int nl = Receive.indexOf(QLatin1Char('\n'), i);
        // Both texts are 14 characters long, so without a line feed just the notice itself is cut.
        // It does not wait for the rest of the line.
        consume(nl >= 0 ? nl : i + 14);
        return Scan::Restart;
    }
    return Scan::NotApplied;
}

ReferenceSKK::Scan ReferenceSKK::testSetUp(int i)
{
    // In phase 2 only the go-ahead counts. It is searched for through to the end of the text, so
    // the scan does not step through the characters before it.
    if (State.callPhase == 2) {
        const QString goAhead = QStringLiteral("\r\n&GA #");
        const int p = Receive.indexOf(goAhead, i);
        if (p < 0)
            return Scan::Wait;
        State.callPhase = 4;
        State.waitTimeAfterCallEstablished =
            slot(CallTimings::SlotWait_Time_After_Call_Established);
        consume(p + goAhead.size());
        // Ends the scan although text may remain. From "ШУМ\r\n&GA #ABC" ten characters are cut
        // and "ABC" stays until the next read.
        return Scan::Stop;
    }
    if (State.callPhase != 5)
        return Scan::Next;

    // Result signals come before the station's time, so a refusal wins when both are in the text.
    // Among several signals the lowest code wins, wherever it stands, and the text in front of it
    // is cut too.
    for (int code = 2; code <= 11; ++code) {
        const QLatin1String signal(ResultStr[code]);
        const int p = Receive.indexOf(signal, i);
        if (p < 0)
            continue;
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
    // A recognised time moves the phase to 6. Restart then lets the text behind it be scanned in
    // the same call.
    if (matchStationTime(i, end, byFormat)) {
        consume(end);
        State.callPhase = 6;
        if (Options.writeDebugToProtocol && byFormat)
            info(QStringLiteral("Время распознано"), false);
        return Scan::Restart;
    }

    // Looks ahead for a request, because returning Wait at the first position would keep scan from
    // ever walking to it. A request standing exactly at i has already gone to testRequest, unless
    // ignoreAO is set.
    const int p = Receive.indexOf(QLatin1String("#*"), i);
    if (p < 0)
        return Scan::Wait;
    consume(p + 2);
    State.callPhase = 6;
    answerRequest();
    return Scan::Stop;
}

// Compares one format character with one received character. "d", "h" and "m" take any digit
// without a range check, so "99.99" fits "hh.mm". Two characters above 0xFF match whatever they
// are, so letters outside Latin-1 need not agree.
bool refFormatAccepts(QChar f, QChar c)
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

// Finds where a match may begin and is stricter than refFormatAccepts: "<" needs a real CR, ">" a
// real LF, and a letter above 0xFF must be the same letter. The looser rules apply only from a
// place found here.
int refFirstCandidate(const QString &text, QChar f, int from)
{
    for (int p = from; p < text.size(); ++p) {
        const QChar c = text.at(p);
        switch (f.unicode()) {
        case '<':
            if (c == QLatin1Char('\r'))
                return p;
            break;
        case '>':
            if (c == QLatin1Char('\n'))
                return p;
            break;
        case 'd':
        case 'h':
        case 'm':
            if (c.isDigit())
                return p;
            break;
        default:
            if (c == f)
                return p;
            break;
        }
    }
    return -1;
}

bool ReferenceSKK::matchStationTime(int i, int &end, bool &byFormat) const
{
    const QString &format = Options.timeFormat;
    byFormat = false;
    if (format.isEmpty()) {
        // Only the first "#" from i is examined. "#12" gives end = 3; a "#" without two digits
        // behind it leaves just the "&DF" test.
        const int p = Receive.indexOf(QLatin1Char('#'), i);
        if (p >= 0 && p + 2 < Receive.size() && Receive.at(p + 1).isDigit()
            && Receive.at(p + 2).isDigit()) {
            end = p + 3;
            return true;
        }
    } else {
        const int f = format.size();
        // The strict bound decides when a time at the very end counts. With the nine-character
        // format, "\r\n #15.30" alone gives no pass of the loop and needs one more character,
        // while an "X" in front makes s = 0 find the CR at 1, and the time matches at once.
        for (int s = i; s < Receive.size() - f; ++s) {
            const int c = refFirstCandidate(Receive, format.at(0), s);
            if (c < 0 || Receive.size() - c < f)
                continue;
            bool match = true;
            for (int k = 0; k < f && match; ++k)
                match = refFormatAccepts(format.at(k), Receive.at(c + k));
            if (match) {
                end = c + f;
                byFormat = true;
                return true;
            }
        }
    }
    // "&DF" ends the set-up with any format, also when the format was searched for and not found.
    const int p = Receive.indexOf(QLatin1String("&DF"), i);
    if (p < 0)
        return false;
    end = p + 3;
    return true;
}

ReferenceSKK::Scan ReferenceSKK::testInCall(int i)
{
    // Three characters are the least that waitAA needs to recognise either order of the answerback
    // mark.
    if (State.AutoModeState > 1 && State.AutoModeWaitAA != 0 && Receive.size() - i >= 3) {
        const int r = waitAA(i);
        if (r == -1)
            return Scan::Stop;
        if (r == 1)
            return Scan::SameAgain;
        // waitAA may have cut the text so far that i lies past its end. Next then ends the loop
        // before anything reads from that position.
        if (i >= Receive.size())
            return Scan::Next;
    }
    // Taken only after waitAA, which may have changed Receive. A reference made earlier would
    // point into different text.
    const QStringRef at = Receive.midRef(i);
    if (at.startsWith(QStringLiteral("ЗЦЗЦ "))) {
        // The search starts behind the five characters of the start signal, and the end signal has
        // six, hence e + 6. In "АЗЦЗЦ Б НННН  " i is 1 and e is 8: the message has 13 characters
        // and 14 are consumed. Without an end signal the text stays, and the following characters
        // are still scanned.
        const int e = Receive.indexOf(QStringLiteral("НННН  "), i + 5);
        if (e >= 0) {
            const QString message = Receive.mid(i, e + 6 - i);
            if (isStationRefusal(message)) {
                if (State.sendFileInfo.centre) {
                    info(QStringLiteral("Абонент не зарегистрирован на ЦКС. Прием прерван ЦКС"),
                         false);
                    State.sendFileInfo.info = QStringLiteral("Абонент не зарегистрирован на ЦКС");
                    // The automatic state is read here, before clearAutoMode below ends the
                    // attempt.
                    if (State.AutoModeState != 0)
                        refusalInfo = State.sendFileInfo.info;
                }
                clearSendBuffer();
                State.sendFileInfo.tries = 0;
                clearAutoMode();
                consume(e + 6);
                return Scan::Restart;
            }
            saveReceivedTelegram(message);
            consume(e + 6);
            // A complete telegram also ends the time in which requests are ignored.
            if (State.ignoreAO)
                setIgnoreAO(false);
            return Scan::Restart;
        }
    }
    if (at.startsWith(QStringLiteral(" КРПТ КРПТ КРПТ "))
        && Receive.indexOf(QStringLiteral("ЮЮЮЮЮЮЮЮЮ"), i + 1) >= 0) {
        setIgnoreAO(true);
        // The opening mark has 16 characters and the row of Ю nine, so 25 covers both when they
        // stand together. The cut stays 25 when the second mark comes later in the text; what lies
        // beyond is scanned with ignoreAO set.
        consume(i + 25);
        return Scan::Restart;
    }
    if (State.ignoreAO && at.startsWith(QStringLiteral("НННН  "))) {
        setIgnoreAO(false);
        consume(i + 6);
        return Scan::Restart;
    }
    return Scan::Next;
}

int ReferenceSKK::waitAA(int d)
{
    // The timer value used wherever an accepted answerback leads to state 6 or 16 in this method.
    const int fileSlot = slot(CallTimings::SlotPause_Before_Send_Answer_AA) + 1;
    // With the check of the text switched off, any 20 characters pass for the subscriber's
    // answerback. The size tested is that of the whole of Receive, while the cut is counted from
    // d. In states other than 4, 5 and 15 the cut is made but the wait stays at 7.
    if (Options.noCheckAOText && State.AutoModeWaitAA == 7 && Receive.size() > 19) {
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

    const QStringRef head = Receive.midRef(d, 3);
    // Text without the mark at d is no answerback. The mark is accepted with the "#" before or
    // after the line break.
    if (head != QLatin1String("#\r\n") && head != QLatin1String("\r\n#"))
        return 0;

    const bool centre = State.sendFileInfo.centre;
    // The mark alone moves the state on, before the length is checked, so an answerback arriving
    // in pieces already restarts the timer. States 3, 4 and 14 are left at once, and a rescan of
    // the same mark does not repeat the step.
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
        // A centre answers in the long form handled by case 10, a subscriber in the 20-character
        // form of case 7.
        State.AutoModeWaitAA = centre ? 10 : 7;
        State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA) + 1;
        break;
    default:
        break;
    }
    const int available = Receive.size() - d;
    // Too little has arrived to judge. The text stays and is tried again from the front at the
    // next read.
    if (available < 18)
        return 0;

    switch (State.AutoModeWaitAA) {
    case 7: {
        if (available < 20)
            return 0;
        const QString ao = Receive.mid(d, 20);
        if (!testAbonentAO(ao, State.sendFileInfo.abonent)) {
            info(QStringLiteral("Неправильный АО"), true);
            clearAutoMode();
            return -1;
        }
        // The mark within the first 20 characters means the long form. Cutting at d puts the
        // answerback at the front, where case 8 expects it. The result 0 lets the scan walk on
        // past that place, so case 8 is reached only when a scan starts from the front again, for
        // a text in one read at the read after it.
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
        if (Receive.size() <= 20)
            return 0;
        const int p = Receive.indexOf(CXEMA);
        if (p <= 0)
            return 0;
        // Searching from p + 5 steps over the first mark. For "\r\n#123456" with six letters
        // between the marks p is 9 and q is 25, so 35 characters are accepted and cut and "TAIL"
        // remains.
        const int q = Receive.indexOf(CXEMA, p + 5);
        if (q <= 0)
            return 0;
        acceptAnswerback(Receive.left(q + 10));
        consume(q + 10);
        return 0;
    }
    case 9:
        if (available < 20)
            return 0;
        // Either way the position is tested again: after a match on the text behind the
        // answerback, after a mismatch with the attempt cleared.
        if (testCKSAO(Receive.mid(d))) {
            State.AutoModeState = 6;
            State.AutoModeWaitAA = 0;
            State.AutoModeWaitTimer = fileSlot;
            consume(d + 20);
        } else {
            info(QStringLiteral("Неправильный АО ЦКС"), true);
            clearAutoMode();
        }
        return 1;
    case 10: {
        if (available < 80)
            return 0;
        // The long answerback is not consumed. It completes the file only in state 15; in other
        // states it merely ends the scan.
        if (testCKSLongAO(Receive.mid(d))) {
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
        // A telegram may come in place of the answerback. If its end is still missing the scan
        // stops until more text arrives; otherwise it is cut without being saved and the position
        // tested again. Only text without a start signal is reported as a wrong answerback.
        const int z = Receive.indexOf(QStringLiteral("ЗЦЗЦ "), d);
        if (z >= 0) {
            const int e = Receive.indexOf(QStringLiteral("НННН  "), z);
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

// --- the direct procedure's receiving as it first was ---
class ReferenceDirect : public CProcessDirect
{
public:
    void processReceive(QString text) override
    {
        receivedText += text;
        for (;;) {
            const int z = CUtils::indexOfZCZC(receivedText);
            if (z < 0) {
                // No start signal yet: once over 256 characters the last 200 are kept, so a signal
                // begun at the end of this read can be completed by the next.
                if (receivedText.size() > 256)
                    receivedText = receivedText.right(200);
                return;
            }
            receivedText.remove(0, z);
            const int e = CUtils::indexOfNNNN(receivedText);
            if (e < 0) {
                // When an overlong message was dropped the search begins afresh, as the remaining
                // text may hold another start signal.
                if (dropOverlongMessage(receivedText))
                    continue;
                return;
            }
            QString message = receivedText.left(e + 6);
            for (;;) {
                // A message runs from its last start signal. Searching from the second character
                // skips the one at the front, and s + 1 makes up for that shift. In "ЗЦЗЦ АБВ ZCZC
                // Б" s is 8 and nine characters go, leaving "ZCZC Б".
                const int s = CUtils::indexOfZCZC(message.mid(1));
                if (s < 0)
                    break;
                message.remove(0, s + 1);
            }
            receivedText.remove(0, e + 6);
            // A message without any line break is dropped without being handled. It has already
            // been cut from receivedText, so the loop moves on to the next one.
            if (message.contains(QLatin1Char('\r')) || message.contains(QLatin1Char('\n')))
                handleMessage(message);
        }
    }
};

// --- runs and what they leave ---

// The input cut into reads: 0 one read, 1 every character alone, 2 one read and one more
// character, else random sizes (1..40) from that seed.
QStringList reads(const QString &text, quint32 mode)
{
    if (mode == 0)
        return {text};
    // The extra character causes a second call, which rescans what the first one left. That shows
    // up results that wait for another read, such as a long answerback received whole.
    if (mode == 2)
        return {text, QStringLiteral(".")};
    QStringList out;
    QRandomGenerator r(mode);
    for (int i = 0; i < text.size();) {
        // bounded(40) gives 0 to 39, so a read has 1 to 40 characters and qMin shortens the last.
        // The seed is the mode, so a given mode cuts the same text the same way each time.
        const int n = mode == 1 ? 1 : qMin(text.size() - i, 1 + int(r.bounded(40)));
        out << text.mid(i, n);
        i += n;
    }
    return out;
}

// Every file below the working directory with its content.
QStringList filesAndContents()
{
    QStringList out;
    const QString root = QDir::currentPath();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << path.mid(root.size() + 1) + QStringLiteral(": ")
                   + QString::fromUtf8(readWholeFile(path));
    }
    // The iterator promises no order. Without sorting, two equal directories could give different
    // outcomes.
    out.sort();
    return out;
}

QString sendBufferText()
{
    // The buffer belongs to TlgThread and is guarded by its mutex, so the text is copied out under
    // the lock.
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return TlgThread.sendBuffer.text;
}

// Drains what the procedure posted for itself.
template <typename P>
void drain(P &p)
{
    // The count bounds the loop, so a procedure that keeps posting work for itself fails the check
    // below instead of hanging the test.
    for (int guard = 0; p.receiveBacklog() && guard < 1000000; ++guard)
        QCoreApplication::processEvents();
    QVERIFY(!p.receiveBacklog());
}

QString skkOutcome(CProcessSKK &p)
{
    // Everything compared is turned into one text with labelled lines, so a single comparison
    // covers a run and reportDifference can name the first line that differs. It must be taken
    // before the next run resets the shared state.
    QStringList o;
    const CState &s = State;
    o << QStringLiteral("Receive=") + p.Receive
      << QStringLiteral("sendBuffer=") + sendBufferText()
      << QStringLiteral("secondsSinceEvent=%1").arg(p.secondsSinceEvent)
      << QStringLiteral("call=%1 %2 %3 ignoreAO=%4").arg(s.callActive).arg(s.callDirection).arg(s.callPhase).arg(s.ignoreAO)
      << QStringLiteral("auto=%1 %2 %3 wait=%4").arg(s.AutoModeState).arg(s.AutoModeWaitAA).arg(s.AutoModeWaitTimer).arg(s.waitTimeAfterCallEstablished)
      << QStringLiteral("result=%1 %2 aoCountdown=%3 autoPause=%4").arg(s.callResult).arg(s.callNumberResult).arg(s.sendAOCountdown).arg(s.autoPause)
      << QStringLiteral("counters=%1 %2 %3 %4").arg(s.PK_in).arg(s.PK_out).arg(s.SKK_in).arg(s.SKK_out)
      << QStringLiteral("send=%1 %2 tries=%3 info=%4").arg(s.sendInProgress).arg(s.sendFileName).arg(s.sendFileInfo.tries).arg(s.sendFileInfo.info)
      << QStringLiteral("receivedAO=") + s.receivedAO << QStringLiteral("channel=") + s.channelName
      << QStringLiteral("tlgMode=%1 scan=%2").arg(s.tlgMode).arg(s.scanDirsCountdown)
      << QStringLiteral("connectionText=") + s.connectionText
      << QStringLiteral("protocol=") + skk::Fixture::protocol();
    o << filesAndContents();
    return o.join(QLatin1Char('\n'));
}

// A state the scan may meet, with the settings that go with it.
struct SkkStart
{
    // The defaults matter: skkTable leaves ignoreAO, tcp, noCheckAbonent, noSendCKSAO, debug and
    // timeFormat as they stand here, so settings such as TcpMode vary only in skkRandom.
    int direction = 0, phase = 0, autoState = 0, waitAA = 0, waitTime = 0;
    bool ignoreAO = false, tcp = false, noCheckText = false, noCheckAbonent = false;
    bool centre = false, noSendCKSAO = false, debug = false;
    QString timeFormat = QStringLiteral("<> #hh.mm");
};

// The random words the inputs are made of: every text a test looks for, parts of them, and
// plain text.
const QStringList &skkWords()
{
    // Parts such as "#" and "*", or "НННН " and " ", join into whole signals or near misses. The
    // runs of 30 and 90 characters carry the text past limits such as 80 and 256. Adding or moving
    // a word changes the inputs drawn from the fixed seed.
    static const QStringList w = {
        QStringLiteral("#*"), QStringLiteral("#"), QStringLiteral("*"), QStringLiteral("@H"),
        QStringLiteral("@E"), QStringLiteral("@C"), QStringLiteral("@I"), QStringLiteral("@S"),
        QStringLiteral("@"), QStringLiteral("!>ОТБОЙ"), QStringLiteral("\n"), QStringLiteral("\r\n"),
        QStringLiteral("\r"), QStringLiteral("ЗЦЗЦ "), QStringLiteral("НННН  "), QStringLiteral("НННН "),
        QStringLiteral(" КРПТ КРПТ КРПТ "), QStringLiteral("ЮЮЮЮЮЮЮЮЮ"), QStringLiteral("#\r\n"),
        QStringLiteral("\r\n#"), CXEMA, QStringLiteral("ТОЧКА "), QStringLiteral("КАНАЛ: 12-345678"),
        QStringLiteral(" КАНАЛ=AB-CDEFGH"), QStringLiteral("!>СИГНАЛ: "), QStringLiteral(" OCC"),
        QStringLiteral(" DER"), QStringLiteral(" NC"), QStringLiteral(" NP"), QStringLiteral("!>ВЫЗОВ"),
        QStringLiteral("=>ВЫЗОВ ПРИНЯТ"), QStringLiteral("=>НОМЕР ПРИНЯТ"), QStringLiteral("\r\n&GA #"),
        QStringLiteral("\r\n&OCC"), QStringLiteral("\r\n&NP&"), QStringLiteral("\r\n&BK\r\n"),
        QStringLiteral("\r\n #15.30"), QStringLiteral("#12"), QStringLiteral("&DF"), QStringLiteral("777"),
        QStringLiteral("ЦКС"), QStringLiteral("777777"), QStringLiteral("01 "), QStringLiteral("654321"),
        QStringLiteral("123456"), QStringLiteral("ТЕКСТ"), QStringLiteral("ABC"), QStringLiteral(" "),
        QStringLiteral("  "), QStringLiteral("5"), QStringLiteral("ЗЦЗЦ ПРОВЕРЬТЕ СВОЙ АВТООТВЕТ НННН  "),
        QStringLiteral("\r\n#777 ЦКС МОСКВА 1234567"), QStringLiteral("#\r\n123456 АБОНЕНТ X"),
        QString(30, QLatin1Char('X')), QString(90, QChar(0x0416)),
    };
    return w;
}

QString randomText(QRandomGenerator &r, int words)
{
    QString t;
    for (int k = 0; k < words; ++k)
        t += skkWords().at(int(r.bounded(skkWords().size())));
    return t;
}

SkkStart randomStart(QRandomGenerator &r)
{
    SkkStart s;
    // Repeated entries are weights: half the cases start outside a call, and phase 5, state 15 and
    // wait 10 come up twice as often as their neighbours. The bounds in the draws below must equal
    // the lengths of these arrays.
    static const int directions[] = {0, 0, 1, 2};
    static const int phases[] = {0, 1, 2, 5, 5, 6};
    static const int states[] = {0, 1, 3, 4, 5, 6, 11, 14, 15, 15, 16, 17};
    static const int waits[] = {0, 7, 8, 9, 10, 10};
    static const char *const formats[] = {"", "<> #hh.mm", "hh.mm", "<>#hh"};
    s.direction = directions[r.bounded(4)];
    s.phase = phases[r.bounded(6)];
    s.autoState = states[r.bounded(12)];
    s.waitAA = waits[r.bounded(6)];
    s.waitTime = r.bounded(3) == 0 ? 0 : 20;
    s.ignoreAO = r.bounded(4) == 0;
    s.tcp = r.bounded(2) == 0;
    s.noCheckText = r.bounded(5) == 0;
    s.noCheckAbonent = r.bounded(4) == 0;
    s.centre = r.bounded(2) == 0;
    s.noSendCKSAO = r.bounded(3) == 0;
    s.debug = r.bounded(2) == 0;
    s.timeFormat = QString::fromLatin1(formats[r.bounded(4)]);
    return s;
}

} // namespace

// The references are built per comparison, but the procedures under test are the program's own
// objects, and both kinds work on the same State and Options. Runs must therefore follow one
// another, each from a reset, with the first outcome stored as text before the second begins.
class TestReceiveEquivalence : public QObject
{
    Q_OBJECT

    skk::Fixture fx;

    void startSkk(const SkkStart &s)
    {
        // The reset must come first, since the settings and state below are laid over what it
        // leaves.
        fx.reset();
        Options.TcpMode = s.tcp;
        Options.noCheckAOText = s.noCheckText;
        Options.noCheckAOAbonent = s.noCheckAbonent;
        Options.SKK_noSendCKSAOAfterSendFile = s.noSendCKSAO;
        Options.writeDebugToProtocol = s.debug;
        Options.timeFormat = s.timeFormat;
        if (s.autoState != 0) {
            // An attempt of a queued file is under way.
            fx.queueFile(QStringLiteral("20260302u001.260302_095900"), QStringLiteral("ТЕКСТ"),
                         QStringLiteral("123456"), 3, s.centre);
            State.sendInProgress = true;
            State.sendFileName = QStringLiteral("20260302u001.260302_095900");
            State.sendFileInfo = skk::Fixture::recordOf(State.sendFileName);
            State.sendFileText = QStringLiteral("ТЕКСТ");
            ProcessSKK.timings = &Options.callTimingSets[s.centre ? 1 : 0];
        }
        // The state under test is written last, after the file has been queued, so that nothing
        // done above replaces it.
        State.callDirection = s.direction;
        State.callActive = s.direction != 0;
        State.callPhase = s.phase;
        State.AutoModeState = s.autoState;
        State.AutoModeWaitAA = s.waitAA;
        State.AutoModeWaitTimer = s.autoState != 0 ? 30 : 0;
        State.waitTimeAfterCallEstablished = s.waitTime;
        State.ignoreAO = s.ignoreAO;
    }

    // One run of pieces; after the reads given in ticks a tick, or (negative values) a change
    // of state as the automatic machine or the operator makes it between two reads.
    QString runSkk(CProcessSKK &p, const SkkStart &s, const QStringList &pieces, const QHash<int, int> &ticks)
    {
        startSkk(s);
        // These belong to the procedure and not to State. ProcessSKK lives on from run to run and
        // would otherwise begin with text left by the last case.
        p.Receive.clear();
        p.secondsSinceEvent = 0;
        for (int k = 0; k < pieces.size(); ++k) {
            State.secondsSinceRx = 0;
            p.processReceive(pieces.at(k));
            // The reference finishes within its call. ProcessSKK may have posted the rest of its
            // work, which must be done before the tick or change of state below, or that change
            // would meet the two at different points of the text.
            if (&p == &ProcessSKK)
                drain(ProcessSKK);
            const int change = ticks.value(k, 0);
            if (change < 0) {
                // Values from -1 to -6 pick the change: -6 % 6 gives case 0, and -1 to -5 give
                // cases 1 to 5.
                switch (-change % 6) {
                case 0:
                    State.AutoModeWaitAA = State.sendFileInfo.centre ? 10 : 7;
                    break;
                case 1:
                    State.ignoreAO = !State.ignoreAO;
                    break;
                case 2:
                    State.setCallDirection(State.callDirection == 0 ? 1 : 0);
                    break;
                case 3:
                    State.callPhase = 5;
                    break;
                case 4:
                    State.waitTimeAfterCallEstablished = State.waitTimeAfterCallEstablished == 0 ? 5 : 0;
                    break;
                case 5:
                    State.AutoModeState = State.AutoModeState == 15 ? 5 : 15;
                    break;
                }
            } else if (change > 0) {
                fx.clock = fx.clock.addSecs(1);
                Time.update();
                State.secondsSinceRx = 3;
                p.timeCheck1sec();
                // The timer is read after timeCheck1sec, so a change made by the tick decides
                // whether the automatic machine runs in this second.
                if (State.AutoModeWaitTimer != 0)
                    p.processAutoMode();
            }
        }
        return skkOutcome(p);
    }

    void compareSkk(const SkkStart &s, const QStringList &pieces, const QHash<int, int> &ticks = {})
    {
        ReferenceSKK ref;
        const QString expected = runSkk(ref, s, pieces, ticks);
        const QString got = runSkk(ProcessSKK, s, pieces, ticks);
        // Called ahead of QCOMPARE, which leaves the function on a failure.
        reportDifference(expected, got, pieces);
        QCOMPARE(got, expected);
    }

    // The input and the first line in which two outcomes differ, for the log.
    static void reportDifference(const QString &expected, const QString &got, const QStringList &pieces)
    {
        if (got == expected)
            return;
        const QStringList e = expected.split(QLatin1Char('\n'));
        const QStringList g = got.split(QLatin1Char('\n'));
        // value(k) gives an empty string past the end, so outcomes with different numbers of lines
        // can be compared to the longer one's end.
        for (int k = 0; k < qMax(e.size(), g.size()); ++k) {
            if (e.value(k) != g.value(k)) {
                QString input = pieces.join(QStringLiteral("|"));
                // Line breaks are shown as "<" and ">", as in the time formats, which keeps the
                // input on one line of the log.
                input.replace(QLatin1Char('\r'), QLatin1Char('<')).replace(QLatin1Char('\n'), QLatin1Char('>'));
                qWarning("input: %s", qPrintable(input));
                qWarning("first difference, line %d:\n  reference: %s\n  mended:    %s", k,
                         qPrintable(e.value(k)), qPrintable(g.value(k)));
                return;
            }
        }
    }

    void compareDirect(const QStringList &pieces, bool confirm = true)
    {
        ReferenceDirect ref;
        const QString expected = runDirect(ref, pieces, confirm);
        QCOMPARE(runDirect(ProcessDirect, pieces, confirm), expected);
    }

private slots:
    void initTestCase()
    {
        fx.initProgram();
    }

    void cleanup()
    {
        // The slices are static and changed by the tests, also by rows that stop early on a
        // failure. Qt Test calls cleanup after each row, so the next one starts from 8 ms and 5 ms
        // again.
        CReceiveBacklog::sliceNs = 8 * 1000 * 1000;
        CProcessCKS::sliceNs = 5 * 1000 * 1000;
    }

    void skkTable_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("autoState");
        QTest::addColumn<int>("waitAA");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noCheckText");

        const QString tlg = QStringLiteral("ЗЦЗЦ 12 ВХОДЯЩАЯ ТЕЛЕГРАММА\r\nСЛОВО СЛОВО\r\nНННН  ");
        // The text is 90 characters long, 30 before the X's and 60 of them, and so passes the 80
        // that wait 10 asks for.
        const QString centreAO = QStringLiteral("\r\n#777 ЦКС МОСКВА 01 КАНАЛ 12 ") + QString(60, QLatin1Char('X'));
        QTest::newRow("telegram in a call") << 1 << 0 << 0 << 0 << false << tlg << false;
        QTest::newRow("telegrams glued") << 1 << 0 << 0 << 0 << false << tlg + tlg + QStringLiteral("ШУМ") + tlg << false;
        QTest::newRow("repeated start signals") << 1 << 0 << 0 << 0 << false
                                                << QStringLiteral("ЗЦЗЦ ЗЦЗЦ ЗЦЗЦ ") + tlg + QStringLiteral("ЗЦЗЦ ЗЦЗЦ ") << false;
        QTest::newRow("empty message") << 1 << 0 << 0 << 0 << false << QStringLiteral("ЗЦЗЦ НННН  ") + QString(90, QLatin1Char('E')) << false;
        QTest::newRow("open message") << 2 << 0 << 0 << 0 << false
                                      << QStringLiteral("ЗЦЗЦ ") + QString(500, QLatin1Char('A')) << false;
        QTest::newRow("station refusal") << 2 << 0 << 15 << 10 << true
                                         << QStringLiteral("ЗЦЗЦ АБОНЕНТ НЕ ЗАРЕГИСТРИРОВАН НННН  ") << false;
        QTest::newRow("enciphered traffic") << 1 << 0 << 0 << 0 << false
                                            << QStringLiteral(" КРПТ КРПТ КРПТ ЮЮЮЮЮЮЮЮЮ ТЕКСТ НННН  ") + tlg << false;
        // From the CR to the blank after X the answerback has exactly 20 characters, so the cut
        // falls right before ТЕКСТ.
        QTest::newRow("subscriber's answerback") << 2 << 0 << 5 << 7 << false
                                                 << QStringLiteral("ШУМ\r\n#123456 АБОНЕНТ X ТЕКСТ") << false;
        QTest::newRow("long answerback form") << 2 << 0 << 5 << 7 << false
                                              << QStringLiteral("\r\n#123456") + CXEMA + QStringLiteral("ABCDEF") + CXEMA + QStringLiteral("TAIL") << false;
        QTest::newRow("centre's answerback") << 2 << 0 << 5 << 9 << true << centreAO << false;
        QTest::newRow("centre's long answerback") << 2 << 0 << 15 << 10 << true << QString(200, QLatin1Char('T')) + centreAO << false;
        QTest::newRow("centre's message instead") << 2 << 0 << 15 << 10 << true << QStringLiteral("#\r\n") + tlg + centreAO << false;
        QTest::newRow("request in a call") << 1 << 0 << 0 << 0 << false << QStringLiteral("ТЕКСТ #* ТЕКСТ #*") << false;
        // The nine-character time is found at index 3 and 12 characters are consumed, leaving the
        // final line break.
        QTest::newRow("station time") << 0 << 5 << 1 << 0 << false << QStringLiteral("ШУМ\r\n #15.30\r\n") << false;
        QTest::newRow("station time after long text") << 0 << 5 << 1 << 0 << false
                                                      << QString(400, QLatin1Char('Z')) + QStringLiteral("\r\n #15.30\r\n") << false;
        QTest::newRow("result signal") << 0 << 5 << 1 << 0 << false << QStringLiteral("ШУМ\r\n&OCC ТЕКСТ") << false;
        QTest::newRow("go-ahead") << 0 << 2 << 1 << 0 << false << QStringLiteral("ШУМ\r\n&GA #ABC") << false;
        QTest::newRow("adapter events") << 0 << 1 << 1 << 0 << false << QStringLiteral("@E@S@I@C") + tlg << false;
        QTest::newRow("long answerback form after text")
            << 2 << 0 << 5 << 7 << false
            << QStringLiteral("ABCDEFGHIJ\r\n#123456") + CXEMA + QStringLiteral("ABCDEF") + CXEMA + QStringLiteral("TAIL ") + QString(100, QChar(0x0422)) << false;
        // The second mark begins at 9 + 10 + 200 = 219, so in small reads many scans pass before
        // the 229 characters are complete.
        QTest::newRow("long answerback form, second mark late")
            << 2 << 0 << 5 << 7 << false
            << QStringLiteral("\r\n#123456") + CXEMA + QString(200, QLatin1Char('L')) + CXEMA + QStringLiteral("TAIL") << false;
        // The cut of 25 takes the 16-character opening mark and nine of the K's, so 191 of them
        // and the row of Ю are still scanned.
        QTest::newRow("enciphered traffic, marks late") << 1 << 0 << 0 << 0 << false
                                                        << QStringLiteral(" КРПТ КРПТ КРПТ ") + QString(200, QLatin1Char('K')) + QStringLiteral("ЮЮЮЮЮЮЮЮЮ НННН  ") << false;
        QTest::newRow("answerback unchecked") << 2 << 0 << 5 << 7 << false
                                              << QStringLiteral("ТЕКСТ ") + tlg + QStringLiteral("#* ") + tlg << true;
        // The first 20 W's pass for the answerback and complete the file. The wait is then over,
        // and the telegram behind the other 30 is received normally.
        QTest::newRow("answerback unchecked after the file") << 2 << 0 << 15 << 7 << false
                                                             << QString(50, QLatin1Char('W')) + tlg << true;
        // State 11 has no branch in the unchecked test, so the wait stays at 7 and text is cut at
        // one position after another: 20 characters at i = 0, 21 at i = 1 and so on. 0x57 is the
        // letter W.
        QTest::newRow("answerback unchecked while sending") << 2 << 0 << 11 << 7 << false
                                                            << QString(5000, QLatin1Char(0x57)) + QStringLiteral("#*") << true;
        // The text has 11 characters, so s takes only 0 and 1, and both lead to the first CR,
        // where the format fails. The time beginning at the second CR is recognised only when
        // another character arrives, as in mode 2.
        QTest::newRow("time ending the text, a CR before it") << 0 << 5 << 1 << 0 << false
                                                              << QStringLiteral("X\r\r\n #15.30") << false;
        QTest::newRow("idle text") << 0 << 0 << 0 << 0 << false << QString(700, QLatin1Char('Q')) + QStringLiteral("@C") << false;
    }

    // Each input in one read, split at every character and in reads of random sizes, also in
    // the shortest slices.
    void skkTable()
    {
        QFETCH(int, direction);
        QFETCH(int, phase);
        QFETCH(int, autoState);
        QFETCH(int, waitAA);
        QFETCH(bool, centre);
        QFETCH(QString, text);
        QFETCH(bool, noCheckText);
        SkkStart s;
        s.noCheckText = noCheckText;
        s.direction = direction;
        s.phase = phase;
        s.autoState = autoState;
        s.waitAA = waitAA;
        s.centre = centre;
        s.waitTime = phase != 0 ? 20 : 0;
        // A slice of 0 makes the procedure break off as early as it can, so the work goes through
        // the event loop in the smallest steps.
        for (const qint64 slice : {qint64(8000000), qint64(0)}) {
            CReceiveBacklog::sliceNs = slice;
            for (quint32 mode : {0u, 1u, 2u, 7u, 8u, 9u})
                compareSkk(s, reads(text, mode));
        }
    }

    // Random states and inputs from the words the tests look for, with ticks between reads.
    void skkRandom()
    {
        // The fixed seed makes a failing case repeatable by its number. Adding, removing or
        // reordering a draw changes the cases after it.
        QRandomGenerator r(20261218);
        for (int n = 0; n < 400; ++n) {
            const SkkStart s = randomStart(r);
            const QString text = randomText(r, 5 + int(r.bounded(60)));
            // Cases divisible by three take mode 0 or 2, as n is even or odd. The others use a
            // seed from 3 to 1002, clear of the modes with a meaning of their own.
            const quint32 mode = n % 3 == 0 ? n % 2 * 2 : quint32(3 + r.bounded(1000));
            const QStringList pieces = reads(text, mode);
            QHash<int, int> ticks;
            if (n % 2 == 1) {
                for (int k = 0; k < pieces.size(); ++k) {
                    if (r.bounded(4) == 0)
                        ticks.insert(k, r.bounded(2) == 0 ? 1 : -1 - int(r.bounded(6)));
                }
            }
            CReceiveBacklog::sliceNs = n % 5 == 0 ? 0 : 8000000;
            compareSkk(s, pieces, ticks);
            // A failed QCOMPARE returns only from compareSkk, so the loop has to ask for the
            // failure itself.
            if (QTest::currentTestFailed()) {
                qWarning("case %d", n);
                return;
            }
        }
    }

    void directTable_data()
    {
        QTest::addColumn<QString>("text");
        const QString msg = QStringLiteral("ЗЦЗЦ ТЕСТ\r\nНННН  ");
        QTest::newRow("one message") << msg;
        QTest::newRow("glued, latin and mixed") << msg + QStringLiteral("ZCZC TEST\r\nNNNN  ЗЦЗЦ А\nNNNN  ") + msg;
        // The five messages without a line break are cut and dropped; the last one shows that the
        // search goes on behind them.
        QTest::newRow("no line break") << QStringLiteral("ЗЦЗЦ ТЕСТ НННН  ").repeated(5) + msg;
        QTest::newRow("repeated start signals") << QStringLiteral("ЗЦЗЦ АБВ ZCZC ЗЦЗЦ ТЕКСТ\r\nНННН  ZCZC ZCZC Б\r\nNNNN  ");
        QTest::newRow("text around") << QStringLiteral("ШУМ\r\n") + msg + QStringLiteral("ХВОСТ") + QString(300, QLatin1Char('X')) + msg;
        QTest::newRow("end without start") << QStringLiteral("ТЕКСТ НННН  ") + msg + QStringLiteral("НННН  ");
        QTest::newRow("open message") << QStringLiteral("ЗЦЗЦ ") + QString(600, QLatin1Char('A')) + QStringLiteral("\r\nНННН  ");
        QTest::newRow("confirmation") << CProcessDirect::confirmation() + msg;
    }

    void directTable()
    {
        QFETCH(QString, text);
        for (const bool confirm : {true, false}) {
            for (const qint64 slice : {qint64(8000000), qint64(0)}) {
                CReceiveBacklog::sliceNs = slice;
                for (quint32 mode : {0u, 1u, 2u, 5u, 6u})
                    compareDirect(reads(text, mode), confirm);
            }
        }
    }

    void directRandom()
    {
        static const QStringList words = {
            QStringLiteral("ЗЦЗЦ "), QStringLiteral("ZCZC "), QStringLiteral("НННН  "), QStringLiteral("NNNN  "),
            QStringLiteral("НННН "), QStringLiteral("ЗЦЗЦ"), QStringLiteral("\r\n"), QStringLiteral("\n"),
            QStringLiteral("ТЕКСТ"), QStringLiteral(" "), QString(120, QLatin1Char('X')),
        };
        QRandomGenerator r(1405);
        for (int n = 0; n < 200; ++n) {
            QString text;
            const int count = 3 + int(r.bounded(40));
            for (int k = 0; k < count; ++k)
                text += words.at(int(r.bounded(words.size())));
            const quint32 mode = n % 3 == 0 ? n % 2 * 2 : quint32(3 + r.bounded(1000));
            CReceiveBacklog::sliceNs = n % 4 == 0 ? 0 : 8000000;
            compareDirect(reads(text, mode));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Past the longest message the open one is dropped the same way.
    void directOverlong()
    {
        // The second message shows whether the search picks up properly after the long one has
        // been dropped.
        const QString text = QStringLiteral("ЗЦЗЦ ") + QString(CProcess::maxMessageLength + 10, QLatin1Char('A'))
                             + QStringLiteral("ЗЦЗЦ Б\r\nНННН  ");
        QStringList pieces;
        // Large pieces reach the limit in few calls; the reference searches its whole text again
        // at each one.
        for (int i = 0; i < text.size(); i += 100000)
            pieces << text.mid(i, 100000);
        compareDirect(pieces);
    }

    // A backlog longer than a call's share is worked through from the event loop, and what
    // arrives meanwhile waits behind it in order.
    void slices()
    {
        CReceiveBacklog::sliceNs = 0;
        SkkStart s;
        s.direction = 1;
        startSkk(s);
        const QString tlg = QStringLiteral("ЗЦЗЦ ТЕКСТ\r\nНННН  ");
        ProcessSKK.processReceive(QString(5000, QLatin1Char('W')) + tlg);
        // With a slice of 0 the 5000 characters cannot be finished within the call. The second
        // telegram joins the backlog, and no telegram is counted before the event loop runs.
        QVERIFY(ProcessSKK.receiveBacklog());
        ProcessSKK.processReceive(tlg);
        QCOMPARE(State.PK_in, 0);
        QTRY_VERIFY(!ProcessSKK.receiveBacklog());
        QCOMPARE(State.PK_in, 2);
        // The W's go with the first telegram, since a cut starts at the front, so nothing remains
        // after both are received.
        QCOMPARE(ProcessSKK.Receive, QString());

        fx.reset();
        const QString msg = QStringLiteral("ЗЦЗЦ А\r\nНННН  ");
        ProcessDirect.receivedText.clear();
        ProcessDirect.processReceive(msg + msg + msg);
        QVERIFY(ProcessDirect.receiveBacklog());
        // Even the shortest slice handles one complete message within the call; the other two wait
        // for the event loop.
        QCOMPARE(State.PK_in, 1);
        ProcessDirect.processReceive(QStringLiteral("ЗЦЗЦ Б"));
        QTRY_VERIFY(!ProcessDirect.receiveBacklog());
        QCOMPARE(State.PK_in, 3);
        // The message without an end arrived behind the backlog and must stay whole, as the start
        // of a later read.
        QCOMPARE(ProcessDirect.receivedText, QStringLiteral("ЗЦЗЦ Б"));
    }

    void cksTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("waitNote");
        // runCks sets the counters to 16, so 017 and 018 are the next numbers in sequence. The 019
        // in the row "wrong number" is out of turn.
        const QString t17 = QStringLiteral("ЗЦЗЦ 017 МСК 12 123456 5\r\nТЕКСТ ТЕЛЕГРАММЫ\r\nНННН  1530\r\n");
        const QString t18 = QStringLiteral("ZCZC #018 ТЕКСТ\r\nNNNN  1531\r\n");
        const QString service = QStringLiteral("ЗЦЗЦ ПРОВЕРКА СВЯЗИ НННН  1530\r\n");
        // The line has 36 characters with its line break, so 150 of them make a telegram of 5400
        // characters.
        const QString line = QStringLiteral("ТЕКСТ ТЕЛЕГРАММЫ 12345 СЛОВО СЛОВО\r\n");
        QTest::newRow("telegrams") << t17 + t18 << 0;
        QTest::newRow("service messages glued") << service + service + t17 + service << 0;
        QTest::newRow("repeated start signals") << QStringLiteral("ЗЦЗЦ ЗЦЗЦ ") + t17 + QStringLiteral("ЗЦЗЦ ZCZC ") + t18 << 0;
        // (An end signal between two messages is looked at only when the next start has not
        // come by the check: that one depends on how the text arrives.)
        QTest::newRow("text around") << QString(300, QLatin1Char('X')) + t17 + QStringLiteral("ШУМ\r\n") + t18 << 0;
        QTest::newRow("time groups off") << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  1200\r\nЗЦЗЦ 018 А\r\nНННН  #1532 \r\n") << 0;
        QTest::newRow("wrong number") << QStringLiteral("ЗЦЗЦ 019 ТЕКСТ\r\nНННН  1530\r\n") + t17 << 0;
        QTest::newRow("no line end after the end signal") << t17 + QStringLiteral("ЗЦЗЦ 018 ТЕКСТ\r\nНННН  1530") << 0;
        // A long message's end is looked for from where the last check stopped, also when it
        // straddles two reads.
        QTest::newRow("long telegram") << QStringLiteral("ЗЦЗЦ 017 ") + line.repeated(150) + QStringLiteral("НННН  1532\r\n") + t18 << 0;
        // Runs of three, four and six letters, and Latin ones, with differing blanks come before
        // the one complete end signal. The search must not stop at them, nor miss the real one
        // when a read ends inside it.
        QTest::newRow("end signal nearly, then whole") << QStringLiteral("ЗЦЗЦ 017 НННН НННННН ННН  NNNN Т\r\nНННН  \r\n") << 0;
        QTest::newRow("open message") << QStringLiteral("ШУМ ЗЦЗЦ 017 ") + line.repeated(40) << 0;
        QTest::newRow("open message, then another") << QStringLiteral("ЗЦЗЦ ") + line.repeated(20) + t17 << 0;
        QTest::newRow("counts after") << t17 + QStringLiteral("ЗЦЗЦ ВАШ 000 НАШ 017\r\nНННН  \r\n") << 0;
        QTest::newRow("notes") << t17 + QStringLiteral("....МИН....05 ----\r\nЗЦЗЦ 018 ") + line.repeated(10)
                                      + QStringLiteral("НННН  1530\r\n....|МИН#.\r\n\n\n\n")
                               << 1;
        QTest::newRow("note after a long telegram")
            << QStringLiteral("ЗЦЗЦ 017 ") + line.repeated(80) + QStringLiteral("НННН  1530\r\n....МИН.\r\n\n\n\n") << 2;
    }

    void cksTable()
    {
        QFETCH(QString, text);
        QFETCH(int, waitNote);
        // There is no separate reference here: the same procedure, given the text in one read,
        // sets the standard for the smaller reads.
        const QString expected = runCks(reads(text, 0), waitNote);
        for (const qint64 slice : {qint64(5000000), qint64(0)}) {
            CProcessCKS::sliceNs = slice;
            for (quint32 mode : {1u, 11u, 12u, 13u}) {
                const QStringList pieces = reads(text, mode);
                const QString got = runCks(pieces, waitNote);
                reportDifference(expected, got, pieces);
                QCOMPARE(got, expected);
            }
        }
        // filesAndContents works from the current directory, so it is set back to that of fx for
        // the tests that follow.
        QDir::setCurrent(fx.dir.path());
    }

    // Random texts of the signals, their parts, numbers, notes and plain text.
    void cksRandom()
    {
        static const QStringList words = {
            QStringLiteral("ЗЦЗЦ "), QStringLiteral("ZCZC "), QStringLiteral("НННН  "), QStringLiteral("NNNN  "),
            QStringLiteral("НННН "), QStringLiteral("ЗЦЗЦ"), QStringLiteral("НН"), QStringLiteral("017 "),
            QStringLiteral("018 "), QStringLiteral("#019 "), QStringLiteral("\r\n"), QStringLiteral("1530"),
            QStringLiteral("ТЕКСТ"), QStringLiteral(" "), QStringLiteral("ССС"),
            QStringLiteral("....МИН....05 ----\r\n"), QString(120, QLatin1Char('X')),
        };
        QRandomGenerator r(3312);
        for (int n = 0; n < 150; ++n) {
            QString text;
            const int count = 3 + int(r.bounded(40));
            for (int k = 0; k < count; ++k)
                text += words.at(int(r.bounded(words.size())));
            // Takes the values 0, 1 and 2 in turn, the same ones the table uses.
            const int waitNote = n % 3;
            // Text without a start signal is kept within its bound wherever the checks come:
            // only the open message left must be the same.
            const QString expected = runCks(reads(text, 0), waitNote, false);
            for (quint32 mode : {1u, quint32(3 + r.bounded(1000))}) {
                CProcessCKS::sliceNs = n % 4 == 0 ? 0 : 5000000;
                const QStringList pieces = reads(text, mode);
                const QString got = runCks(pieces, waitNote, false);
                reportDifference(expected, got, pieces);
                QCOMPARE(got, expected);
            }
        }
        QDir::setCurrent(fx.dir.path());
    }

private:
    // The centre procedure fed pieces, a check (one second) after each, then the seconds of
    // quiet until it has nothing more to do. Without wholeRest, of the text left only what
    // begins at its first start signal counts.
    QString runCks(const QStringList &pieces, int waitNote, bool wholeRest = true)
    {
        CksFixture cks;
        cks.setUp();
        Options.waitNote = waitNote;
        // Set after setUp and before the first read, so that telegram 017 is the next in order.
        State.PK_in = 16;
        State.CKS_out = 16;
        for (const QString &piece : pieces) {
            CksFixture::feed(piece);
            CksFixture::tick();
        }
        // Twelve further seconds without input let work that waits for quiet finish before the
        // outcome is taken.
        CksFixture::tick(12);
        const QString &left = ProcessCKS.receivedText;
        // With wholeRest false, "ШУМ ЗЦЗЦ А" counts as "ЗЦЗЦ А", and a rest without a start signal
        // counts as empty.
        const int z = CUtils::indexOfZCZC(left);
        QStringList o;
        o << QStringLiteral("rest=") + (wholeRest ? left : z < 0 ? QString() : left.mid(z))
          << QStringLiteral("counters=%1 %2 %3 %4").arg(State.PK_in).arg(State.PK_out).arg(State.CKS_in).arg(State.CKS_out)
          << QStringLiteral("manual=%1 tlgMode=%2").arg(State.manual).arg(State.tlgMode)
          << QStringLiteral("sendBuffer=") + sendBufferText()
          << CksFixture::serviceLines();
        // The files and the text left over must be collected before tearDown ends the fixture they
        // belong to.
        o << filesAndContents();
        cks.tearDown();
        return o.join(QLatin1Char('\n'));
    }

    QString runDirect(CProcessDirect &p, const QStringList &pieces, bool confirm)
    {
        fx.reset();
        Options.processMode = ProcessModeDirect;
        Options.SendConfirmation = confirm;
        // As in runSkk, the program's own object may still hold text from the run before.
        p.receivedText.clear();
        for (const QString &piece : pieces) {
            p.processReceive(piece);
            if (&p == &ProcessDirect)
                drain(ProcessDirect);
        }
        QStringList o;
        o << QStringLiteral("rest=") + p.receivedText << QStringLiteral("PK_in=%1").arg(State.PK_in)
          << QStringLiteral("sendBuffer=") + sendBufferText()
          << QStringLiteral("protocol=") + skk::Fixture::protocol();
        o << filesAndContents();
        return o.join(QLatin1Char('\n'));
    }
};

// Supplies a QCoreApplication without a GUI. Its event loop is what drain and QTRY_VERIFY use to
// work off a backlog.
QTEST_GUILESS_MAIN(TestReceiveEquivalence)
#include "tst_receive_equivalence.moc"
