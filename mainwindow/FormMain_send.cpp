// The send tab: the queue lists, the output directory scan, the send menu.
#include "mainwindow/FormMain.h"

#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "mainwindow/sendQueue.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// The file name of the selected row of a list, empty when none is selected.
QString selectedName(QItemSelectionModel *selection)
{
    // The first selected index is enough to find the row's file, whichever column it lies in, as
    // long as the model gives the name under Qt::UserRole.
    const QModelIndexList rows = selection->selectedIndexes();
    if (rows.isEmpty())
        return QString();
    return rows.first().data(Qt::UserRole).toString();
}

// The result points into the model's own rows, so use it before the next rescan. Null means the
// list has no row of that name.
const CTableViewModelItem_Send *rowNamed(const CTableViewModel_Send &model, const QString &name)
{
    for (const CTableViewModelItem_Send &row : model.rows())
        if (row.fileName == name)
            return &row;
    return nullptr;
}

QString pathInOut(const QString &name)
{
    return State.pathOut() + QLatin1Char('/') + name;
}

// Position of ".b" in a file name after its first character, -1 when there is none.
int failureMark(const QString &name)
{
    return name.indexOf(QLatin1String(".b"), 1);
}

} // namespace

// The commands below end with this call, so the lists show the new state of the files at once. The
// failed list is visible only while it has rows.
void FormMain::scanDir()
{
    // While the operator chooses a command for a row, the rows stay as they are.
    if (!sendMenu->isVisible()) {
        State.scanDirsFound = rescanSendLists(sendModel, sendBadModel, Options.processMode);
        sendBadView->setVisible(sendBadModel.rowCount() > 0);
    }
    // The two dated lists are reloaded even while the menu is open, but only when they show today;
    // a list opened for another date stays as it is.
    if (dateInput->date() == Time.date)
        reloadTableView_Input();
    if (dateOutput->date() == Time.date)
        reloadTableView_Output();
}

void FormMain::update_PlainTextEdit_Send()
{
    // Works from the whole text kept in sendSelectedText, so switching the check box shows or
    // hides the registers without reading the file again.
    QString text = sendSelectedText;
    if (!sendCheckBoxRegisters->isChecked())
        text = CUtils::removeRegisters(text);
    sendText->setPlainText(CUtils::removeService(text));
}

void FormMain::sendCheckBoxRegistersChanged(int)
{
    update_PlainTextEdit_Send();
}

bool FormMain::showSelectedSendFile(const QString &name, QString &path)
{
    // Both are emptied first, so a missing name or an unreadable file leaves no old path behind;
    // the commands take an empty path as "nothing selected".
    path.clear();
    sendSelectedText.clear();
    QString text;
    if (name.isEmpty() || !readTelegramText(pathInOut(name), text)) {
        sendText->clear();
        sendButtons->setEnabled(false);
        return false;
    }
    path = pathInOut(name);
    if (Options.nationalLanguageUse != 0)
        unmaskNationalLanguage(text);
    sendSelectedText = text;
    update_PlainTextEdit_Send();
    sendButtons->setEnabled(true);
    return true;
}

void FormMain::refreshSendCommands()
{
    // R: the file may be sent again. Queue: SKK with no tries left; failed list: CKS always,
    // SKK with no tries left.
    const bool failedList = !selectedSendBadFile.isEmpty();
    if (!failedList && selectedSendFile.isEmpty())
        return;
    const CTableViewModel_Send &model = failedList ? sendBadModel : sendModel;
    // The rows are keyed by bare file name, while the selection holds full paths.
    const QString name = QFileInfo(failedList ? selectedSendBadFile : selectedSendFile).fileName();
    const CTableViewModelItem_Send *row = rowNamed(model, name);
    // A file with no row counts as still having tries, so in SKK it is not offered for resending.
    const bool noTries = Options.processMode == 1 && row && row->fileInfo.tries == 0;
    const bool resend = noTries || (failedList && Options.processMode == 0);
    actionSendReSend->setEnabled(resend);
    buttonSendReSend->setEnabled(resend);
    buttonSendReSend->setVisible(resend);
    // In automatic mode a queued file that still has tries cannot be deleted; one from the failed
    // list can be in either mode.
    buttonSendDelete->setEnabled(failedList || resend || State.manual);
}

// Keeps at most one file selected across both lists. An empty name does not touch the other list,
// which stops the two handlers from clearing each other in turn.
void FormMain::selectSendFile(QItemSelectionModel *selection, QItemSelectionModel *other,
                              QString &path)
{
    const QString name = selectedName(selection);
    // This must come before showSelectedSendFile(): the other list's handler empties the shared
    // text and disables the buttons, and would wipe what was just shown.
    if (!name.isEmpty())
        other->clearSelection(); // its handler forgets its file
    if (showSelectedSendFile(name, path))
        refreshSendCommands();
}

void FormMain::sendFileSelectChanged(const QItemSelection &, const QItemSelection &)
{
    selectSendFile(sendSelection, sendBadSelection, selectedSendFile);
}

void FormMain::sendBadFileSelectChanged(const QItemSelection &, const QItemSelection &)
{
    selectSendFile(sendBadSelection, sendSelection, selectedSendBadFile);
}

void FormMain::slotSendCustomMenuRequested(const QPoint &pos)
{
    if (!sendSelection->hasSelection() || State.tlgMode == 3)
        return;
    // popup() returns at once, so scanDir() may run while the menu is open; it checks the menu's
    // visibility for that reason.
    sendMenu->popup(sendView->viewport()->mapToGlobal(pos));
}

void FormMain::slotSendChangeAbonentNumber()
{
    // The conditions are tested again here, because tlgMode may have changed since the menu was
    // opened.
    if (Options.processMode != 1 || State.tlgMode == 3 || selectedSendFile.isEmpty())
        return;
    CFileInfo record;
    // The record is loaded whole and saved whole, so that only the number changes and the other
    // values stay.
    record.Load(selectedSendFile);
    CAbonentNumberDialog dialog(this);
    if (dialog.exec(record.abonent, QStringLiteral("Номер абонента")) != 1)
        return;
    record.abonent = dialog.resultText;
    record.Save(selectedSendFile);
    scanDir();
}

void FormMain::slotSendResetSendTime()
{
    if (Options.processMode != 1 || State.tlgMode == 3 || selectedSendFile.isEmpty())
        return;
    CFileInfo record;
    record.Load(selectedSendFile);
    record.startTime = Time.now;
    record.Save(selectedSendFile);
    scanDir();
}

void FormMain::sendPauseFile()
{
    if (selectedSendFile.isEmpty())
        return;
    CFileInfo record;
    record.Load(selectedSendFile);
    // Zero tries is the state refreshSendCommands() looks for in SKK to offer a resend;
    // sendReSendFile() ends it by giving the tries back.
    record.tries = 0;
    record.Save(selectedSendFile);
    scanDir();
}

// CKS marks a failure in the file name, so a resend renames the file. SKK keeps the tries in the
// record, so there the file stays and the record is reset.
void FormMain::sendReSendFile()
{
    switch (Options.processMode) {
    case 0: {
        if (selectedSendBadFile.isEmpty())
            return;
        // The failure suffix is looked for in the file name only: a ".b" in a directory name
        // must not move the file out of the output directory.
        const QString name = QFileInfo(selectedSendBadFile).fileName();
        const int mark = failureMark(name);
        if (mark < 0)
            return;
        // For example, "a.tlg.b1" goes back to the output directory as "a.tlg".
        moveNoReplace(selectedSendBadFile, pathInOut(name.left(mark)));
        scanDir();
        return;
    }
    case 1: {
        const QString path = selectedSendFile.isEmpty() ? selectedSendBadFile : selectedSendFile;
        if (path.isEmpty())
            return;
        CFileInfo record;
        record.Load(path);
        record.tries = Options.sendTrys;
        record.startTime = Time.now;
        record.Save(path);
        scanDir();
        return;
    }
    default:
        return;
    }
}

void FormMain::sendDeleteFile()
{
    const QString path = !selectedSendBadFile.isEmpty() ? selectedSendBadFile : selectedSendFile;
    if (path.isEmpty())
        return;
    QFile::remove(path);
    // The record goes together with the file it describes.
    CFileInfo::Remove(path);
    scanDir();
}
