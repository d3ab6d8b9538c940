// The ends of things: a sent file filed away, a call cleared with its connection record, and
// the procedure's state written out for diagnosis.
#include "channel/CProcessSKK.h"

#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"


// Closes the books on the file named in State.sendFileName. That name is cleared at the end, so a
// second call for the same delivery stops at the guard and neither moves nor counts the file
// again.
void CProcessSKK::compliteSKKFileSendedInAutoMode()
{
    if (State.sendFileName.isEmpty()) {
        info(QStringLiteral("Попытка отметить отсутствующий файл отправленым"), true);
        return;
    }
    // A copy, since the name is still needed after State.sendFileName has been cleared.
    const QString name = State.sendFileName;
    info(QStringLiteral("Файл ") + name + QStringLiteral(" отправлен"), true);
    const QString from = State.pathOut() + QLatin1Char('/') + name;
    // The serial number becomes part of the new name, so PK_out has to be read here, before
    // incOut() moves it on.
    const QString target =
        moveTelegramFile(from, State.pathOut_currentDate(),
                         name + QLatin1Char('.') + CUtils::StringNNN(State.PK_out),
                         Options.markNewFilesInOut, TakenName::Step);
    if (!target.isEmpty()) {
        info(QStringLiteral("Файл ") + from + QStringLiteral(" переименован в ") + target, false);
        CFileInfo::Remove(from);
    } else {
        // Delivered, but still in the queue: its record stops further tries, and the operator
        // takes over.
        error(QStringLiteral("Ошибка переименования файла ") + name);
        CFileInfo kept = State.sendFileInfo;
        kept.tries = 0;
        kept.info = QStringLiteral("Отправлен, не перемещен");
        saveRecord(kept, name);
        State.setAutomatic(false);
    }
    State.sendFileName.clear();
    // Counted whether or not the move worked: the telegram itself did go out.
    State.incOut();
    State.scanDirsCountdown = 0;
    if (Options.SKK_autoPrintMode == 2 || Options.SKK_autoPrintMode == 3)
        CUtils::printClearText(State.sendFileText);
}

void CProcessSKK::completeIfCentreConfirmed()
{
    // State 15 with wait 10 is a file sent to the centre whose answerback has not yet been
    // accepted. In other states a hang-up proves nothing about delivery.
    if (State.AutoModeState != 15 || State.AutoModeWaitAA != 10)
        return;
    int p;
    if (!centreShortAOFound(p))
        return;
    info(QStringLiteral("Зафиксирован АО от ЦКС (Отбой)"), false);
    compliteSKKFileSendedInAutoMode();
}

void CProcessSKK::clearSKKConnection()
{
    // The centre may hang up right after its short answerback: the file is delivered then.
    completeIfCentreConfirmed();

    State.autoPause = 5;
    // Whatever is still queued belongs to the call that ends here.
    clearSendBuffer();
    // Sent after the buffer is cleared, so that the clearing cannot drop the hang-up together with
    // the rest.
    SendTlgText(QStringLiteral("@H"));
    State.callActive = false;
    State.callPhase = 0;
    State.waitTimeAfterCallEstablished = 0;
    State.receivedAO.clear();
    State.AutoModeState = 0;
    State.sendInProgress = false;
    State.sendFileName.clear();

    // Without a direction there is no conversation to record, and only the state above needed
    // resetting.
    if (State.callDirection == 0) {
        emit updateTlgModeInterface();
        return;
    }
    if (Options.TcpMode) {
        // The network adapter's own lines before and after the conversation.
        QString &text = State.connectionText;
        // The tail goes first, then the head. Both cuts change State.connectionText itself, so the
        // length test and the saved file see the trimmed text.
        const int end = text.indexOf(QStringLiteral("\n!>ОТБОЙ"));
        if (end > 0)
            text.truncate(end);
        const int start = text.indexOf(QStringLiteral("\n=>СОЕДИНЕНИЕ УСТАНОВЛЕНО"));
        // The marker is 25 characters long, line break included. One more is skipped for the
        // character that follows it.
        if (start > 0)
            text = text.mid(start + 26);
    }
    // Shorter texts, up to 39 characters, are dropped without a file.
    if (State.connectionText.size() >= 40)
        saveConnectionText();
    State.connectionText.clear();
    // Only after saving: saveConnectionText() picks the directory, the counter and the print mode
    // by the direction.
    State.setCallDirection(0);
    State.scanDirsCountdown = 0;
    emit updateTlgModeInterface();
}

void CProcessSKK::saveConnectionText()
{
    const bool incoming = State.callDirection != 2;
    // A reference, so State.connectionText must stay untouched until the printing at the end.
    const QString &text = State.connectionText;
    const QString dir = (incoming ? State.pathInp() : State.pathOut()) + QLatin1Char('/')
                        + Time.strYYYYMMDD;
    const QString name = QStringLiteral("s") + Time.strHHMMSS;
    const QString content =
        Options.removeRegisterInInputFiles ? CUtils::removeRegistersAndCheck4(text) : text;
    const bool markNew = incoming ? Options.markNewFilesInInp : Options.markNewFilesInOut;
    const QString path =
        writeTelegramFile(dir, name, content.toUtf8(), TakenName::Step, markNew);
    if (path.isEmpty()) {
        error(QStringLiteral("Ошибка сохранения соединения в файл: ") + dir + QLatin1Char('/')
              + name);
    } else {
        info(QStringLiteral("Соединение сохранено в файл: ") + path, true);
        if (incoming && text.size() > 20)
            playIfQuiet(Options.soundSKKInConnectMessageSaveFile,
                        Options.soundSKKInConnectMessageSaveType);
    }
    const int mode = Options.SKK_autoPrintMode;
    if (incoming) {
        State.SKK_in += 1;
        State.Save();
    }
    // Mode 4 prints incoming calls, 5 outgoing ones, 6 both. The text printed is the one received,
    // even where registers were removed for the file.
    if ((incoming && (mode == 4 || mode == 6)) || (!incoming && (mode == 5 || mode == 6))) {
        info(QStringLiteral("Автоматическая печать соединения"), true);
        CUtils::printClearText(text);
    }
}

void CProcessSKK::debugInfoToLog()
{
    // Only what the scan has not consumed yet; logging it changes nothing in the procedure.
    info(QStringLiteral("Receive=") + rxMid(0), false);
    info(QStringLiteral("AutoModeWaitTimer=") + QString::number(State.AutoModeWaitTimer), false);
    info(QStringLiteral("AutoModeState=") + QString::number(State.AutoModeState), false);
    info(QStringLiteral("AutoModeWaitAA=") + QString::number(State.AutoModeWaitAA), false);
    info(QStringLiteral("callNumberResult=") + QString::number(State.callNumberResult), false);
    info(QStringLiteral("waitTimeAfterCallEstablished=")
             + QString::number(State.waitTimeAfterCallEstablished),
         false);
}
