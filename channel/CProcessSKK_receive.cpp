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
const QString CXEMA = QStringLiteral(" CXEMA RU&");
} // namespace

void CProcessSKK::playIfQuiet(const QString &file, int type)
{
    if (type != 0 && sound.playingFileName().isEmpty())
        sound.play(file, type);
}

// --- the scan ---

void CProcessSKK::scan()
{
    int i = 0;
    bool scanning = true;
    while (scanning && i < Receive.size()) {
        Scan next;
        const QStringRef at = Receive.midRef(i);
        if (!State.ignoreAO && at.startsWith(QLatin1String("#*"))) {
            next = testRequest(i);
        } else if (at.startsWith(QLatin1String("@H"))) {
            secondsSinceEvent = 0;
            if (State.callActive)
                info(QStringLiteral("Входящий отбой"), true);
            clearSendBuffer();
            clearSKKConnection();
            consume(i + 2);
            next = Scan::Restart;
        } else if (Options.TcpMode && at.startsWith(QStringLiteral("!>ОТБОЙ"))) {
            const int nl = Receive.indexOf(QLatin1Char('\n'), i);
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
        case Scan::SameAgain:
            break;
        case Scan::Wait:
        case Scan::Stop:
            scanning = false;
            break;
        }
    }
    // With no call up nothing older than the last 200 characters can still be needed.
    if (State.callDirection == 0 && Receive.size() > 256)
        Receive = Receive.right(200);
}

CProcessSKK::Scan CProcessSKK::testRequest(int i)
{
    if (State.AutoModeWaitAA == 10 && State.AutoModeState == 15) {
        int e = Receive.indexOf(QLatin1String("#\r\n"));
        if (e < 0)
            e = Receive.indexOf(QLatin1String("\r\n#"));
        if (e >= 0 && e < i && Receive.size() - e >= 20 && testCKSAO(Receive.mid(e))) {
            info(QStringLiteral("Зафиксирован АО от ЦКС (Запрос АО)"), true);
            compliteSKKFileSendedInAutoMode();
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

CProcessSKK::Scan CProcessSKK::testAdapterEvent(int i)
{
    if (i + 1 >= Receive.size())
        return Scan::NotApplied;
    switch (Receive.at(i + 1).unicode()) {
    case 'E':
        secondsSinceEvent = 0;
        if (!State.callActive) {
            State.callActive = true;
            emit updateTlgModeInterface();
        }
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
        SendTlgText(QStringLiteral("@E"));
        playIfQuiet(Options.soundSKKInConnectFile, Options.soundSKKInConnectType);
        consume(i + 2);
        return Scan::Restart;
    case 'I':
        consume(i + 2);
        return Scan::Restart;
    case 'S':
        secondsSinceEvent = 0;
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

CProcessSKK::Scan CProcessSKK::testNetworkAdapter(int i)
{
    const QStringRef at = Receive.midRef(i);
    if (at.startsWith(QStringLiteral("ТОЧКА"))) {
        int last = Receive.indexOf(QLatin1Char('\n'), i);
        if (last < 0) {
            const int a = Receive.indexOf(QLatin1Char('@'), i + 1);
            if (a < 0)
                return Scan::Wait;
            last = a - 1;
        }
        QString name;
        int p = Receive.indexOf(QStringLiteral("КАНАЛ: "), i);
        if (p > 1) {
            name = Receive.mid(p + 7, 9);
        } else {
            p = Receive.indexOf(QStringLiteral(" КАНАЛ="));
            if (p > 1)
                name = Receive.mid(p + 7, 9);
        }
        if (name.size() == 9 && name.at(2) == QLatin1Char('-'))
            State.setChannelName(name);
        consume(last + 1);
        return Scan::Restart;
    }
    if (at.startsWith(QStringLiteral("!>СИГНАЛ: "))) {
        const int nl = Receive.indexOf(QLatin1Char('\n'), i);
        const int end = nl >= 0 ? nl : i + 10;
        static const char *const words[] = {" OCC", " DER", " NC", " NP"};
        int code = 0;
        for (int k = 0; k < 4 && code == 0; ++k) {
            const int p = Receive.indexOf(QLatin1String(words[k]), i);
            if (p >= 0 && p < end)
                code = k + 2;
        }
        if (code != 0) {
            State.callNumberResult = code;
            if (State.AutoModeState != 0) {
                State.callResult = code;
                clearAutoMode();
            }
            consume(end);
            return Scan::Restart;
        }
        if (nl < 0)
            return Scan::Wait;
        State.callNumberResult = 0;
        consume(nl);
        return Scan::Restart;
    }
    if (at.startsWith(QStringLiteral("!>ВЫЗОВ"))) {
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
        consume(nl >= 0 ? nl : i + 14);
        return Scan::Restart;
    }
    return Scan::NotApplied;
}

CProcessSKK::Scan CProcessSKK::testSetUp(int i)
{
    if (State.callPhase == 2) {
        const QString goAhead = QStringLiteral("\r\n&GA #");
        const int p = Receive.indexOf(goAhead, i);
        if (p < 0)
            return Scan::Wait;
        State.callPhase = 4;
        State.waitTimeAfterCallEstablished =
            slot(CallTimings::SlotWait_Time_After_Call_Established);
        consume(p + goAhead.size());
        return Scan::Stop; // the number is keyed at the next tick
    }
    if (State.callPhase != 5)
        return Scan::Next;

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
    if (matchStationTime(i, end, byFormat)) {
        consume(end);
        State.callPhase = 6;
        if (Options.writeDebugToProtocol && byFormat)
            info(QStringLiteral("Время распознано"), false);
        return Scan::Restart;
    }

    const int p = Receive.indexOf(QLatin1String("#*"), i);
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

// Position of the first character at or after from that can begin a match of f.
int firstCandidate(const QString &text, QChar f, int from)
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
} // namespace

bool CProcessSKK::matchStationTime(int i, int &end, bool &byFormat) const
{
    const QString &format = Options.timeFormat;
    byFormat = false;
    if (format.isEmpty()) {
        const int p = Receive.indexOf(QLatin1Char('#'), i);
        if (p >= 0 && p + 2 < Receive.size() && Receive.at(p + 1).isDigit()
            && Receive.at(p + 2).isDigit()) {
            end = p + 3;
            return true;
        }
    } else {
        const int f = format.size();
        for (int s = i; s < Receive.size() - f; ++s) {
            const int c = firstCandidate(Receive, format.at(0), s);
            if (c < 0 || Receive.size() - c < f)
                continue;
            bool match = true;
            for (int k = 0; k < f && match; ++k)
                match = formatAccepts(format.at(k), Receive.at(c + k));
            if (match) {
                end = c + f;
                byFormat = true;
                return true;
            }
        }
    }
    const int p = Receive.indexOf(QLatin1String("&DF"), i);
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
    const QString clean = CUtils::removeRegisters(message);
    for (const char *r : refusals) {
        if (clean == QString::fromUtf8(r) + QLatin1Char(' '))
            return true;
    }
    return false;
}

CProcessSKK::Scan CProcessSKK::testInCall(int i)
{
    if (State.AutoModeState > 1 && State.AutoModeWaitAA != 0 && Receive.size() - i >= 3) {
        const int r = processAutoModeWaitAA(i);
        if (r == -1)
            return Scan::Stop;
        if (r == 1)
            return Scan::SameAgain;
        if (i >= Receive.size())
            return Scan::Next;
    }
    const QStringRef at = Receive.midRef(i);
    if (at.startsWith(QStringLiteral("ЗЦЗЦ "))) {
        const int e = Receive.indexOf(QStringLiteral("НННН  "), i + 5);
        if (e >= 0) {
            const QString message = Receive.mid(i, e + 6 - i);
            if (isStationRefusal(message)) {
                if (State.sendFileInfo.centre) {
                    info(QStringLiteral("Абонент не зарегистрирован на ЦКС. Прием прерван ЦКС"),
                         false);
                    State.sendFileInfo.info = QStringLiteral("Абонент не зарегистрирован на ЦКС");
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
            if (State.ignoreAO)
                setIgnoreAO(false);
            return Scan::Restart;
        }
    }
    if (at.startsWith(QStringLiteral(" КРПТ КРПТ КРПТ "))
        && Receive.indexOf(QStringLiteral("ЮЮЮЮЮЮЮЮЮ"), i + 1) >= 0) {
        setIgnoreAO(true);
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
    if (Options.SKK_autoPrintMode == 1 || Options.SKK_autoPrintMode == 3) {
        info(QStringLiteral("Автоматическая печать телеграммы"), true);
        CUtils::printClearText(message);
    }
}

// --- answerbacks ---

int CProcessSKK::processAutoModeWaitAA(int d)
{
    const int fileSlot = slot(CallTimings::SlotPause_Before_Send_Answer_AA) + 1;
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
    if (head != QLatin1String("#\r\n") && head != QLatin1String("\r\n#"))
        return 0;

    const bool centre = State.sendFileInfo.centre;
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
        State.AutoModeWaitAA = centre ? 10 : 7;
        State.AutoModeWaitTimer = slot(CallTimings::SlotWait_AA) + 1;
        break;
    default:
        break;
    }
    const int available = Receive.size() - d;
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
        const int z = Receive.indexOf(QStringLiteral("ЗЦЗЦ "), d);
        if (z >= 0) {
            // A message of the centre in the place of its answerback is skipped.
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
    int p = ao.indexOf(number.left(6));
    if (p < 0 && number.size() > 7)
        p = ao.indexOf(number.mid(2, 6));
    return p > 0;
}

bool CProcessSKK::testCKSAO(const QString &ao)
{
    if (ao.size() < 20)
        return false;
    if (Options.noCheckAOText)
        return true;
    const QString &index = Options.indexCKS;
    const QString x = index.left(3);
    const int k = ao.indexOf(x);
    const int c = ao.indexOf(QStringLiteral("ЦКС"));
    const bool centreAfterIndex = k > 0 && c > k;
    const bool indexTwice = ao.indexOf(x + x) > 0;
    const bool wholeIndex = ao.indexOf(index) > 0;
    const QString at3 = ao.mid(3, 3);
    const bool firstForm = at3 == QLatin1String("01 ") && ao.mid(6, 3) == x;
    if (ao.startsWith(QLatin1String("\r\n#"))) {
        if (Options.noCheckAOAbonent)
            return true;
        if (at3 == QLatin1String("01 "))
            return ao.mid(6, 3) == x && c > 0;
        return centreAfterIndex || indexTwice || wholeIndex;
    }
    if (ao.startsWith(QLatin1String("#\r\n"))) {
        if (Options.noCheckAOAbonent)
            return true;
        return centreAfterIndex || indexTwice || wholeIndex || at3 == x || firstForm;
    }
    return false;
}

bool CProcessSKK::testCKSLongAO(const QString &ao)
{
    return ao.size() > 39 && testCKSAO(ao);
}
