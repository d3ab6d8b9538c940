// The input, output and search tabs.
#include "mainwindow/FormMain.h"

#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSearchWorker.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/attachments.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CPrintTxtDialog.h"
#include "dialogs/CReSendTlgDialog.h"
#include "mainwindow/sendQueue.h"
#include "platform/CPrompt.h"
#include "widgets/CTlgTextEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The row a selection change leaves selected: the first newly selected one, else the first
// that stays selected; -1 for none.
int chosenRow(const QItemSelectionModel *selection, const QItemSelection &selected)
{
    // A selection can hold several cells of one row, and any of them gives the row, so the first
    // index is enough.
    const QModelIndexList now = selected.indexes();
    if (!now.isEmpty())
        return now.first().row();
    // A change that only deselects brings an empty list here, so the selection model is asked
    // which rows are still selected.
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The topmost selected row, or -1 without a selection. The list of selected rows is not promised
// to be in row order, so the minimum is searched: rows 5, 2 and 7 give 2.
int firstSelectedRow(const QItemSelectionModel *selection)
{
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.first().row();
    for (const QModelIndex &i : rows)
        first = qMin(first, i.row());
    return first;
}

// A telegram as a text view shows it: register marks removed unless they are to be shown,
// adapter commands always removed.
QString shownText(const QString &text, bool showRegisters)
{
    // With the register marks hidden the text goes through both filters, otherwise through
    // removeService alone. Only the returned copy is filtered; the caller's text stays whole.
    return CUtils::removeService(showRegisters ? text : CUtils::removeRegistersAndCheck4(text));
}

// Runs the dialog modally and hands back its result; printDayFile takes 1 to mean that the text
// was printed.
int runPrintDialog(QWidget *parent, const QString &text)
{
    CPrintTxtDialog dialog(parent);
    dialog.setText(text);
    return dialog.exec();
}

// A date field's new date: one after today is set back to today, which comes back through
// the same slot (false: this call has nothing more to do).
bool keepsDate(QDateEdit *edit, const QDate &date)
{
    if (date <= Time.date)
        return true;
    // Example: today is the 10th and the 12th is picked. setDate(10th) calls the slot again with
    // the 10th, which does the reload; back here the field no longer shows the 12th, so the outer
    // call gets false and does not reload a second time. If the field's own limits hold it at the
    // picked date, nothing changes and true lets this call do the work.
    edit->setDate(Time.date);
    return edit->date() == date;
}

// The row must exist in the model: it is used as an index unchecked, so callers rule out -1 first.
QString dayFilePath(const CTableViewModel_IO &model, int row)
{
    return model.dirPath + QDir::separator() + model.rows().at(row).fileName;
}

// A day list shows the directory of its date; a new directory starts the list afresh.
void reloadDayList(CTableViewModel_IO &model, const QString &dir, const QCheckBox *onlyTlg)
{
    // Rows are dropped only when the directory differs; for the same directory the model keeps
    // them and reloadFromDir brings them up to date.
    if (dir != model.dirPath) {
        model.dirPath = dir;
        model.clear();
    }
    // In the other modes the box is not consulted and the model keeps its onlyTlg value.
    if (Options.processMode == ProcessModeSKK && onlyTlg)
        model.onlyTlg = onlyTlg->isChecked();
    // Takes no arguments, so the directory and the filter must be in the model before this call.
    model.reloadFromDir();
}

// The file a selection change chose in a day list: its row becomes the selected one and is no
// longer new, path its full name, text what it holds. Without a row or a text the list has no
// selected row (false).
bool selectDayFile(CTableViewModel_IO &model, const QItemSelectionModel *selection,
                   const QItemSelection &selected, QString &path, QString &text)
{
    // Without a row neither path nor text is touched. With a row that cannot be read or is empty,
    // path already names that file although the result is false.
    const int row = chosenRow(selection, selected);
    if (row >= 0) {
        // Set before the file is read, because the views test selectedRow to decide whether to
        // show text; a failed read takes it back to -1 below.
        model.selectedRow = row;
        model.clearIsNew(row);
        path = dayFilePath(model, row);
        if (readTelegramText(path, text) && !text.isEmpty())
            return true;
    }
    model.selectedRow = -1;
    return false;
}

// Prints a day list's shown text; once printed, the selected file is marked so and path
// follows its new name.
void printDayFile(QWidget *parent, CTableViewModel_IO &model,
                  const QItemSelectionModel *selection, const QPlainTextEdit *view, QString &path)
{
    // What is printed is the view's text, so register marks appear on paper only if they are shown
    // on screen. Any result but 1 leaves the row unmarked.
    if (runPrintDialog(parent, view->toPlainText()) != 1)
        return;
    // The row is looked up after the dialog has closed, since its event loop lets the list or the
    // selection change in the meantime.
    const int row = firstSelectedRow(selection);
    model.setPrinted(row);
    if (row >= 0)
        path = dayFilePath(model, row);
}

} // namespace

// ---- day lists ----

void FormMain::reloadTableView_Input()
{
    reloadDayList(inputModel, State.pathInp_forDate(dateInput->date()), checkBoxInput);
}

void FormMain::reloadTableView_Output()
{
    // The date field alone picks the directory, so the date slot and the check box slot can share
    // this one reload.
    reloadDayList(outputModel, State.pathOut_forDate(dateOutput->date()), checkBoxOutput);
}

void FormMain::dateInputChanged(const QDate &date)
{
    if (keepsDate(dateInput, date))
        reloadTableView_Input();
}

void FormMain::dateOutputChanged(const QDate &date)
{
    if (keepsDate(dateOutput, date))
        reloadTableView_Output();
}

void FormMain::checkBoxInputChanged(int)
{
    // The new state is not needed as an argument: reloadDayList reads the box itself.
    reloadTableView_Input();
}

void FormMain::checkBoxOutputChanged(int)
{
    reloadTableView_Output();
}

// ---- text views ----

void FormMain::update_PlainTextEdit_Input()
{
    // Without a selected row the view stays empty (the last text is kept, not shown).
    inputText->setPlainText(inputModel.selectedRow < 0
                                ? QString()
                                : shownText(inputSelectedText, inputCheckBoxRegisters->isChecked()));
}

void FormMain::update_PlainTextEdit_Output()
{
    outputText->setPlainText(outputModel.selectedRow < 0
                                 ? QString()
                                 : shownText(outputSelectedText, outputCheckBoxRegisters->isChecked()));
}

void FormMain::update_PlainTextEdit_Search()
{
    // The search list has no selectedRow; here the enabled state of searchButtons tells whether a
    // text is selected.
    searchText->setPlainText(!searchButtons->isEnabled()
                                 ? QString()
                                 : shownText(searchSelectedText, searchCheckBoxRegisters->isChecked()));
}

void FormMain::inputCheckBoxRegistersChanged(int)
{
    // Filters the kept text again, without reading the file a second time.
    update_PlainTextEdit_Input();
}

void FormMain::outputCheckBoxRegistersChanged(int)
{
    update_PlainTextEdit_Output();
}

void FormMain::searchCheckBoxRegistersChanged(int)
{
    update_PlainTextEdit_Search();
}

// ---- selection ----

void FormMain::inputFileSelectChanged(const QItemSelection &selected, const QItemSelection &)
{
    QString text;
    if (selectDayFile(inputModel, inputSelection, selected, selectedInputFile, text)) {
        // Kept exactly as read, before unmasking changes text: the attachment check below and
        // inputSaveAttach work on this copy, while the view, the tape and forwarding use the
        // unmasked one.
        inputFileText = text;
        if (Options.nationalLanguageUse != 0)
            unmaskNationalLanguage(text);
        inputSelectedText = text;
        update_PlainTextEdit_Input();
        inputButtons->setEnabled(true);
        buttonInputSaveAttach->setVisible(Options.enableAttachFiles
                                          && hasReceivedAttachment(inputFileText));
        return;
    }
    // Only the view is emptied. The kept texts still belong to the previous file, and selectedRow
    // at -1 stops a register box change from showing them again.
    inputText->clear();
    inputButtons->setEnabled(false);
    buttonInputSaveAttach->hide();
}

void FormMain::outputFileSelectChanged(const QItemSelection &selected, const QItemSelection &)
{
    QString text;
    if (selectDayFile(outputModel, outputSelection, selected, selectedOutputFile, text)) {
        // The text is kept as read, without the unmasking step that received and found texts go
        // through.
        outputSelectedText = text;
        update_PlainTextEdit_Output();
        outputButtons->setEnabled(true);
        return;
    }
    outputText->clear();
    outputButtons->setEnabled(false);
}

void FormMain::searchFileSelectChanged(const QItemSelection &selected, const QItemSelection &)
{
    const int row = chosenRow(searchSelection, selected);
    if (row >= 0) {
        const CTableViewModelItem_SearchResult &found = searchModel.rows().at(row);
        // Results come from many day directories, so each row carries its own dirPath instead of
        // sharing one from the model.
        selectedSearchFile = found.dirPath + QDir::separator() + found.fileName;
        QString text;
        if (readTelegramText(selectedSearchFile, text)) {
            if (!text.isEmpty()) {
                if (Options.nationalLanguageUse != 0)
                    unmaskNationalLanguage(text);
                searchSelectedText = text;
                // Must come before the update, which shows an empty view while the buttons are
                // disabled.
                searchButtons->setEnabled(true);
                update_PlainTextEdit_Search();
                return;
            }
        } else {
            // Only a file that cannot be read is reported; an empty one just clears the view.
            Log.addCacheServiceString(QStringLiteral("Не удалось открыть файл ") + selectedSearchFile,
                                      ProtocolError, true);
        }
    }
    searchText->clear();
    searchButtons->setEnabled(false);
}

// ---- printing, tape, attachments ----

void FormMain::printTextDialog(const QString &text)
{
    runPrintDialog(this, text);
}

void FormMain::inputPrintText()
{
    printDayFile(this, inputModel, inputSelection, inputText, selectedInputFile);
}

void FormMain::outputPrintText()
{
    printDayFile(this, outputModel, outputSelection, outputText, selectedOutputFile);
}

void FormMain::searchPrintText()
{
    // The result is ignored, as a search result has no printed mark to set.
    runPrintDialog(this, searchText->toPlainText());
}


void FormMain::inputToPerforator()
{
    CPerforatorOutDialog dialog(this);
    // The tape gets the kept text with its register marks and adapter commands, not the filtered
    // text of the view.
    dialog.Print(inputSelectedText);
}

void FormMain::outputToPerforator()
{
    CPerforatorOutDialog dialog(this);
    dialog.Print(outputSelectedText);
}

void FormMain::inputSaveAttach()
{
    saveReceivedAttachments(this, inputFileText);
}

void FormMain::editorAttach()
{
    const QString path = CPrompt::current().openFileName(
        this, QStringLiteral("Включение файла на передачу"), QString(), QStringLiteral("Все (*.*)"));
    QString block;
    // A cancelled file choice gives an empty path; then, or when no block can be made, the editor
    // stays as it was.
    if (path.isEmpty() || !attachmentBlockForFile(path, block))
        return;
    editorText->setPlainText(editorText->toPlainText() + block);
}

// ---- forwarding ----

void FormMain::inputForward()
{
    CReSendTlgDialog dialog(nullptr);
    dialog.textEdit->setPlainText(inputSelectedText);
    // Read-only because the telegram is built from inputSelectedText below; edits made in the
    // dialog would be lost.
    dialog.textEdit->setReadOnly(true);
    if (dialog.exec() != 1)
        return;
    const bool skk = Options.processMode == ProcessModeSKK;
    // The direct queue lists only names that carry their send-after time.
    const QString suffix = Options.processMode == ProcessModeDirect
        ? QLatin1Char('.') + Time.now.toString(QStringLiteral("yyMMdd_hhmmss"))
        : QString();
    const QString number = dialog.comboBox_Number->currentText();
    // In SKK mode the number travels in the record and the text stays as received. Otherwise
    // category and number form a first line: category A and number 12 put "A12" and a line break
    // before the text.
    const QString text = skk ? inputSelectedText
                             : dialog.category + number + QStringLiteral("\r\n") + inputSelectedText;
    CFileInfo record;
    if (skk) {
        record.abonent = number;
        record.tries = Options.sendTrys;
        record.centre = false;
        record.qMark = false;
        record.startTime = dialog.dateTimeEdit->dateTime();
        record.bad = false;
    }
    // The upper-casing covers the added first line too. The record is passed in SKK mode only, and
    // State is saved only if the file was written.
    if (writeNextOutgoingFile(CUtils::categoryLetter(dialog.category), suffix,
                              tlgToUpper(text).toUtf8(), skk ? &record : nullptr))
        State.Save();
    // Rescans at once instead of waiting for the heartbeat's countdown.
    scanDir();
}

// ---- search ----

void FormMain::dateSearchFromChanged(const QDate &date)
{
    searchDateChanged(dateSearchFrom, dateSearchTo, date);
}

void FormMain::dateSearchToChanged(const QDate &date)
{
    searchDateChanged(dateSearchTo, dateSearchFrom, date);
}

// Example: the range is 5 to 10 and the start moves to 12. The end is set to 12 too, which runs
// this method once more for the other field; that call finds the range in order and moves nothing.
void FormMain::searchDateChanged(QDateEdit *edited, QDateEdit *other, const QDate &date)
{
    if (!keepsDate(edited, date))
        return;
    // The range stays ordered: the other end follows the edited one past it.
    if (dateSearchFrom->date() > dateSearchTo->date())
        other->setDate(edited->date());
    // The results belong to the old range, so the running search is cancelled before its rows are
    // cleared. No worker exists until the first search.
    if (searchWorker)
        searchWorker->cancel();
    searchModel.clear();
    searchInfo->clear();
}

void FormMain::searchSearch()
{
    // Created once and reused: connecting again on each search would append every row several
    // times.
    if (!searchWorker) {
        searchWorker = new CSearchWorker(this);
        connect(searchWorker, &CSearchWorker::signalRows, this,
                [this](const QList<CTableViewModelItem_SearchResult> &rows) { searchModel.append(rows); });
        connect(searchWorker, &CSearchWorker::signalFinished, this, [this] {
            if (searchModel.rowCount() == 0)
                searchInfo->setText(QStringLiteral("Ничего не найдено"));
        });
        connect(qApp, &QCoreApplication::aboutToQuit, searchWorker, &CSearchWorker::cancel);
    }
    searchWorker->cancel();
    searchModel.clear();
    // The filtered string goes back into the field, so the user sees exactly what is searched for.
    const QString filtered = QStringClearNonMTK2(searchString->text());
    searchString->setText(filtered);
    // Takes away the red that an earlier warning may have left.
    searchInfo->setPalette(QPalette());
    searchInfo->clear();
    if (!searchCheckBoxInput->isChecked() && !searchCheckBoxOutput->isChecked()) {
        searchInfo->setPalette(paletteRed);
        searchInfo->setText(QStringLiteral("Отметьте \"Прием\" или \"Передача\""));
        return;
    }

    SearchRequest request;
    request.input = searchCheckBoxInput->isChecked();
    request.output = searchCheckBoxOutput->isChecked();
    request.needle = filtered.toUtf8();
    // Both ends count: from the 3rd to the 5th gives three days. An invalid start date gives none.
    // Both paths are filled in whichever boxes are checked; the input and output flags carry that
    // choice.
    for (QDate day = dateSearchFrom->date(); day.isValid() && day <= dateSearchTo->date();
         day = day.addDays(1))
        request.days.append({day, State.pathInp_forDate(day), State.pathOut_forDate(day)});
    searchWorker->start(request);
}
