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

// The ninth character "g" marks a file for protected sending.
bool isProtectedName(const QString &name)
{
    return name.size() > 8 && name.at(8) == QLatin1Char('g');
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// The message from its last start signal on.
QString fromLastStart(QString message)
{
    for (;;) {
        const int s = CUtils::indexOfZCZC(message.mid(1));
        if (s < 0)
            return message;
        message.remove(0, s + 1);
    }
}

} // namespace

CProcessDirect::CProcessDirect(QObject *parent) : CProcess(parent) {}

void CProcessDirect::timeCheck1sec() {}

QString CProcessDirect::confirmation()
{
    return QStringLiteral("\r\nЗЦЗЦ СООБЩЕНИЕ ПРИНЯТО НННН  ") + Time.strHHMM + QStringLiteral("\r\n");
}

void CProcessDirect::sendDirectText(QString text)
{
    text.replace(QLatin1Char('@'), QStringLiteral("(A)"));
    appendToSendBuffer(text, false);
}

void CProcessDirect::processReceive(QString text)
{
    receivedText += text;
    for (;;) {
        const int z = CUtils::indexOfZCZC(receivedText);
        if (z < 0) {
            if (receivedText.size() > 256)
                receivedText = receivedText.right(200);
            return;
        }
        receivedText.remove(0, z);
        const int e = CUtils::indexOfNNNN(receivedText);
        if (e < 0) {
            // A start signal whose end never comes must not hold the buffer for ever.
            if (dropOverlongMessage(receivedText))
                continue;
            return;
        }
        const QString message = fromLastStart(receivedText.left(e + 6));
        receivedText.remove(0, e + 6);
        // A message without a line break (a confirmation coming back) is not filed.
        if (hasLineBreak(message))
            handleMessage(message);
    }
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

void CProcessDirect::checkForSendNewTlg(CTableViewModelItem_Send &item)
{
    if (State.sendInProgress)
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
    }
    State.sendFileName.clear();
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
}

void CProcessDirect::linkLost()
{
    if (!State.sendInProgress)
        return;
    const int left = dropFileText();
    if (left == 0 && TlgThread.transmitDone) {
        fileSended();
        return;
    }
    const QString name = State.sendFileName;
    if (isProtectedName(name))
        TlgThread.stopProtectedMode();
    // The far end never had the whole message: it goes again, from its start signal.
    error(QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ") + name);
    State.sendFileName.clear();
    State.sendInProgress = false;
    State.scanDirsCountdown = 0;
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
