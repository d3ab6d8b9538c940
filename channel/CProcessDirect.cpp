#include "channel/CProcessDirect.h"

#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/globals.h"
#include "core/telegramFiles.h"

LORVI_GLOBAL(LORVI_ORDER_PROCESS_DIRECT) CProcessDirect ProcessDirect;

namespace {

void info(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolInfo, true);
}

void error(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolError, true);
}

// The words of the confirmation a station queues for each message it files.
QString confirmationWords()
{
    return QStringLiteral("СООБЩЕНИЕ ПРИНЯТО");
}

// The ninth character "g" marks a file for protected sending.
bool isProtectedName(const QString &name)
{
    return name.size() > 8 && name.at(8) == QLatin1Char('g');
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A signal in either alphabet at p of text.
bool signalAt(const QString &text, int p, const QString &russian, const QString &latin)
{
    const QStringRef at = text.midRef(p);
    return at.startsWith(russian) || at.startsWith(latin);
}

// The first position in [from, to) where either form of a signal begins (it may run on past
// to), -1 none. Both forms in one walk: a form that is absent costs nothing extra.
int indexOfSignal(const QString &text, int from, int to, const QString &russian, const QString &latin)
{
    const QChar r = russian.at(0);
    const QChar l = latin.at(0);
    const QChar *d = text.constData();
    const int end = qMin(to, text.size());
    for (int p = from; p < end; ++p) {
        if ((d[p] == r || d[p] == l) && signalAt(text, p, russian, latin))
            return p;
    }
    return -1;
}

const QString startRussian = QStringLiteral("ЗЦЗЦ ");
const QString startLatin = QStringLiteral("ZCZC ");
const QString endRussian = QStringLiteral("НННН  ");
const QString endLatin = QStringLiteral("NNNN  ");

int indexOfStart(const QString &text, int from, int to = INT_MAX)
{
    return indexOfSignal(text, from, to, startRussian, startLatin);
}

} // namespace

CProcessDirect::CProcessDirect(QObject *parent) : CProcess(parent) {}

void CProcessDirect::timeCheck1sec() {}

QString CProcessDirect::confirmation()
{
    return QStringLiteral("\r\nЗЦЗЦ ") + confirmationWords() + QStringLiteral(" НННН  ") + Time.strHHMM
           + QStringLiteral("\r\n");
}

void CProcessDirect::sendDirectText(QString text)
{
    text.replace(QLatin1Char('@'), QStringLiteral("(A)"));
    appendToSendBuffer(text, false);
}

void CProcessDirect::processReceive(QString text)
{
    const auto takeIn = [this](const QString &piece) {
        // What was learnt about an open message holds only for the text as it was left.
        if (!seen.unchanged(receivedText))
            endChecked = 0;
        receivedText += piece;
    };
    const auto reopen = [this] {
        if (!seen.unchanged(receivedText))
            endChecked = 0;
        return true;
    };
    backlog.receive(text, this, {takeIn, reopen, [this] { return takeMessages(); }});
}

bool CProcessDirect::receiveBacklog() const
{
    return backlog.pending();
}

bool CProcessDirect::takeMessages()
{
    // The messages are taken from a front that moves on; the text is cut once at the end.
    int front = 0;
    bool done = true;
    bool tookOne = false;
    for (;;) {
        const int size = receivedText.size();
        const int z = indexOfStart(receivedText, front);
        if (z < 0) {
            if (size - front > 256)
                front = size - 200;
            endChecked = 0;
            break;
        }
        if (z != front) {
            front = z;
            endChecked = 0;
        }
        const int e = indexOfSignal(receivedText, front + endChecked, size, endRussian, endLatin);
        if (e < 0) {
            // No end signal begins before the last five characters.
            endChecked = qMax(0, size - front - 5);
            // A start signal whose end never comes must not hold the buffer for ever.
            if (size - front - 5 > maxMessageLength) {
                QString open = receivedText.mid(front);
                dropOverlongMessage(open);
                receivedText = open;
                front = 0;
                endChecked = 0;
                continue;
            }
            break;
        }
        // Another complete message waits: it goes to the next slice when this one has had its
        // time.
        if (tookOne && backlog.timeUp()) {
            done = false;
            break;
        }
        tookOne = true;
        // The message begins at its last start signal.
        int from = front;
        for (int s = indexOfStart(receivedText, front + 1, e); s >= 0;
             s = indexOfStart(receivedText, s + 1, e))
            from = s;
        const QString message = receivedText.mid(from, e + 6 - from);
        front = e + 6;
        endChecked = 0;
        // A message without a line break (a confirmation coming back) is not filed.
        if (hasLineBreak(message))
            handleMessage(message);
        else if (isConfirmation(message))
            stationConfirmed();
    }
    receivedText.remove(0, front);
    seen.set(receivedText);
    return done;
}

void CProcessDirect::handleMessage(const QString &message)
{
    // The far end hears of the message only once it is on disk.
    if (saveText(message) && Options.SendConfirmation)
        sendDirectText(confirmation());
    if (Options.Direct_autoPrintMode == 1 || Options.Direct_autoPrintMode == 3) {
        info(QStringLiteral("Печать файла"));
        CUtils::printClearText(message);
    }
}

bool CProcessDirect::saveText(QString message)
{
    const QString dir = State.pathInp() + QLatin1Char('/') + Time.strYYYYMMDD;
    const QString name = Time.strYYYYMMDD + QLatin1Char('_') + Time.strHHMMSS;
    if (Options.removeRegisterInInputFiles)
        message = CUtils::removeRegistersAndCheck4(message);
    // A second message within the same second gets "-2", "-3", ...; nothing is replaced. The
    // name ending is the only new mark of a received direct file.
    const QString path = writeTelegramFile(dir, name, message.toUtf8(), TakenName::Step,
                                           Options.markNewFilesInInp, false);
    if (path.isEmpty()) {
        error(QStringLiteral("Не получилось сохранить файл:") + dir + QLatin1Char('/') + name
              + (Options.markNewFilesInInp ? Options.newFileMark : QString()));
        return false;
    }
    State.incInp();
    info(QStringLiteral("Файл сохранен:") + path);
    return true;
}

bool CProcessDirect::isConfirmation(const QString &message)
{
    // Start signal, the words, end signal; register marks and blanks do not count.
    const int words = message.size() - startRussian.size() - endRussian.size();
    if (words <= 0)
        return false;
    return CUtils::removeRegisters(message.mid(startRussian.size(), words)).simplified()
           == confirmationWords();
}

void CProcessDirect::stationConfirmed()
{
    if (confirmationsOwed > 0)
        --confirmationsOwed;
    else if (!filedOverTcp.isEmpty())
        filedOverTcp.removeFirst();
    else if (TlgThread.channelType != 0 && State.sendInProgress && fileTextQueued() == 0)
        ++confirmedAhead;
}

void CProcessDirect::checkForSendNewTlg(CTableViewModelItem_Send &item)
{
    if (State.sendInProgress || awaitingReconnect)
        return;
    const QString name = item.fileName;
    if (sentUnfiled.contains(name))
        return;
    QString text;
    switch (readQueuedFile(State.pathOut() + QLatin1Char('/') + name, text)) {
    case QueuedRead::Ok:
        break;
    case QueuedRead::NotYet:
        return; // still being written: offered again next second
    case QueuedRead::Unreadable:
        // One report per file; the listing keeps it among the failed ones until it reads.
        if (markUnreadable(name)) {
            info(QStringLiteral("Отправка файла: ") + name);
            error(QStringLiteral("Невозможно прочитать файл"));
        }
        State.scanDirsCountdown = 0;
        return;
    case QueuedRead::Gone:
        info(QStringLiteral("Отправка файла: ") + name);
        error(QStringLiteral("Невозможно прочитать файл"));
        State.scanDirsCountdown = 0;
        return;
    }
    State.sendFileName = name;
    info(QStringLiteral("Отправка файла: ") + name);
    if (Options.enableProtectedSend && isProtectedName(name))
        TlgThread.startProtectedMode();
    State.sendInProgress = true;
    if (text.isEmpty()) {
        // Nothing will be reported transmitted: the file is done at once.
        fileSended();
        return;
    }
    const qint64 from = sendBufferAppended();
    sendDirectText(text);
    markFileText(from);
}

void CProcessDirect::fileSended()
{
    const QString name = State.sendFileName;
    if (!name.isEmpty()) {
        if (isProtectedName(name))
            TlgThread.stopProtectedMode();
        // Counted once it has gone out, so that a file sent again after a link loss counts once.
        State.incOut();
        if (Options.Direct_autoPrintMode == 2 || Options.Direct_autoPrintMode == 3) {
            QString text;
            if (readTelegramText(State.pathOut() + QLatin1Char('/') + name, text)) {
                info(QStringLiteral("Печать файла"));
                CUtils::printClearText(text);
            }
        }
        fileAway(name);
        unconfirmedOnce.remove(name);
        if (TlgThread.channelType != 0)
            noteFiledOverTcp(name);
    }
    State.sendFileName.clear();
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
}

void CProcessDirect::linkLost()
{
    awaitingReconnect = false;
    if (State.sendInProgress) {
        if (fileTextQueued() == 0 && handedTextOnLine()) {
            fileSended();
        } else {
            // The far end never had the whole message: it goes again, from its start signal.
            error(QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ")
                  + State.sendFileName);
            takeBack();
        }
    }
    // Written to the link is not yet received: the operator checks these with the station.
    for (const auto &filed : qAsConst(filedOverTcp)) {
        if (isRecent(filed.second))
            error(QStringLiteral("Связь потеряна вскоре после отправки файла, проверьте его получение: ")
                  + filed.first);
    }
    filedOverTcp.clear();
    confirmedAhead = 0;
    confirmationsOwed = 0;
}

void CProcessDirect::confirmationOverdue()
{
    if (!State.sendInProgress)
        return;
    const QString name = State.sendFileName;
    takeBack();
    if (!unconfirmedOnce.contains(name)) {
        unconfirmedOnce.insert(name);
        error(QStringLiteral("Передача файла в линию не подтверждена адаптером, файл будет отправлен повторно "
                             "после переподключения: ")
              + name);
        // What the adapter still holds goes with the connection; the next one starts afresh.
        awaitingReconnect = true;
        TlgThread.endConnection();
        return;
    }
    unconfirmedOnce.remove(name);
    error(QStringLiteral("Передача файла в линию не подтверждена адаптером и после повторной отправки, "
                         "файл остается в очереди: ")
          + name);
    State.setAutomatic(false);
}

void CProcessDirect::takeBack()
{
    dropFileText();
    if (isProtectedName(State.sendFileName))
        TlgThread.stopProtectedMode();
    State.sendFileName.clear();
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
}

bool CProcessDirect::isRecent(const QDateTime &filedAt)
{
    // A link that dies silently is seen only when its keep-alive watch runs out.
    const qint64 s = filedAt.secsTo(Time.now);
    return s >= 0 && s <= Options.TimeOut + 5;
}

void CProcessDirect::noteFiledOverTcp(const QString &name)
{
    // Filed in order: the ones too old to be named lead the list.
    while (!filedOverTcp.isEmpty() && !isRecent(filedOverTcp.first().second)) {
        filedOverTcp.removeFirst();
        ++confirmationsOwed;
    }
    if (confirmedAhead > 0) {
        --confirmedAhead;
        return;
    }
    filedOverTcp.append({name, Time.now});
}

void CProcessDirect::fileAway(const QString &name)
{
    const QString from = State.pathOut() + QLatin1Char('/') + name;
    const QString to = moveTelegramFile(from, State.pathOut_currentDate(), name,
                                        Options.markNewFilesInOut, TakenName::Step);
    if (!to.isEmpty()) {
        info(QStringLiteral("Файл ") + from + QStringLiteral(" переименован в ") + to);
        return;
    }
    error(QStringLiteral("Ошибка переименования"));
    State.setAutomatic(false);
    // Out of the queue under a name no listing takes, so that it is not sent twice.
    const QString inPlace = from + QLatin1Char('.') + CUtils::StringNNN(State.PK_out);
    if (moveNoReplace(from, inPlace))
        info(QStringLiteral("Файл ") + from + QStringLiteral(" переименован в ") + inPlace);
    else
        sentUnfiled.insert(name);
}
