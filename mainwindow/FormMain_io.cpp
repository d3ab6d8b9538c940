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
#include "core/outgoingFiles.h"
#include "core/telegramFiles.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CPrintTxtDialog.h"
#include "dialogs/CReSendTlgDialog.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The row a selection change leaves selected: the first newly selected one, else the first
// that stays selected; -1 for none.
int chosenRow(const QItemSelectionModel *selection, const QItemSelection &selected)
{
    const QModelIndexList now = selected.indexes();
    if (!now.isEmpty())
        return now.first().row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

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
    return CUtils::removeService(showRegisters ? text : CUtils::removeRegistersAndCheck4(text));
}

int runPrintDialog(QWidget *parent, const QString &text)
{
    CPrintTxtDialog dialog(parent);
    dialog.setText(text);
    return dialog.exec();
}

} // namespace

// ---- day lists ----

void FormMain::reloadTableView_Input()
{
    const QString dir = State.pathInp_forDate(dateInput->date());
    if (dir != inputModel.dirPath) {
        inputModel.dirPath = dir;
        inputModel.clear();
    }
    if (Options.processMode == ProcessModeSKK && checkBoxInput)
        inputModel.onlyTlg = checkBoxInput->isChecked();
    inputModel.reloadFromDir();
}

void FormMain::reloadTableView_Output()
{
    const QString dir = State.pathOut_forDate(dateOutput->date());
    if (dir != outputModel.dirPath) {
        outputModel.dirPath = dir;
        outputModel.clear();
    }
    if (Options.processMode == ProcessModeSKK && checkBoxOutput)
        outputModel.onlyTlg = checkBoxOutput->isChecked();
    outputModel.reloadFromDir();
}

void FormMain::dateInputChanged(const QDate &date)
{
    if (date > Time.date) {
        dateInput->setDate(Time.date); // comes back here with today
        if (dateInput->date() != date)
            return;
    }
    reloadTableView_Input();
}

void FormMain::dateOutputChanged(const QDate &date)
{
    if (date > Time.date) {
        dateOutput->setDate(Time.date);
        if (dateOutput->date() != date)
            return;
    }
    reloadTableView_Output();
}

void FormMain::checkBoxInputChanged(int)
{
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
    searchText->setPlainText(!searchButtons->isEnabled()
                                 ? QString()
                                 : shownText(searchSelectedText, searchCheckBoxRegisters->isChecked()));
}

void FormMain::inputCheckBoxRegistersChanged(int)
{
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
    const int row = chosenRow(inputSelection, selected);
    QString text;
    if (row >= 0) {
        inputModel.selectedRow = row;
        inputModel.clearIsNew(row);
        selectedInputFile = inputModel.dirPath + QDir::separator() + inputModel.rows().at(row).fileName;
        if (readTelegramText(selectedInputFile, text) && !text.isEmpty()) {
            if (Options.nationalLanguageUse != 0)
                unmaskNationalLanguage(text);
            inputSelectedText = text;
            update_PlainTextEdit_Input();
            inputButtons->setEnabled(true);
            buttonInputSaveAttach->setVisible(Options.enableAttachFiles
                                              && hasReceivedAttachment(inputSelectedText));
            return;
        }
    }
    inputModel.selectedRow = -1;
    inputText->clear();
    inputButtons->setEnabled(false);
    buttonInputSaveAttach->hide();
}

void FormMain::outputFileSelectChanged(const QItemSelection &selected, const QItemSelection &)
{
    const int row = chosenRow(outputSelection, selected);
    QString text;
    if (row >= 0) {
        outputModel.selectedRow = row;
        outputModel.clearIsNew(row);
        selectedOutputFile = outputModel.dirPath + QDir::separator() + outputModel.rows().at(row).fileName;
        if (readTelegramText(selectedOutputFile, text) && !text.isEmpty()) {
            outputSelectedText = text;
            update_PlainTextEdit_Output();
            outputButtons->setEnabled(true);
            return;
        }
    }
    outputModel.selectedRow = -1;
    outputText->clear();
    outputButtons->setEnabled(false);
}

void FormMain::searchFileSelectChanged(const QItemSelection &selected, const QItemSelection &)
{
    const int row = chosenRow(searchSelection, selected);
    if (row >= 0) {
        const CTableViewModelItem_SearchResult &found = searchModel.rows().at(row);
        selectedSearchFile = found.dirPath + QDir::separator() + found.fileName;
        QString text;
        if (readTelegramText(selectedSearchFile, text)) {
            if (!text.isEmpty()) {
                if (Options.nationalLanguageUse != 0)
                    unmaskNationalLanguage(text);
                searchSelectedText = text;
                searchButtons->setEnabled(true);
                update_PlainTextEdit_Search();
                return;
            }
        } else {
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
    if (runPrintDialog(this, inputText->toPlainText()) != 1)
        return;
    const int row = firstSelectedRow(inputSelection);
    inputModel.setPrinted(row);
    if (row >= 0) // the file may carry its new name now
        selectedInputFile = inputModel.dirPath + QDir::separator() + inputModel.rows().at(row).fileName;
}

void FormMain::outputPrintText()
{
    if (runPrintDialog(this, outputText->toPlainText()) != 1)
        return;
    const int row = firstSelectedRow(outputSelection);
    outputModel.setPrinted(row);
    if (row >= 0)
        selectedOutputFile = outputModel.dirPath + QDir::separator() + outputModel.rows().at(row).fileName;
}

void FormMain::searchPrintText()
{
    runPrintDialog(this, searchText->toPlainText());
}


void FormMain::inputToPerforator()
{
    CPerforatorOutDialog dialog(this);
    dialog.Print(inputSelectedText);
}

void FormMain::outputToPerforator()
{
    CPerforatorOutDialog dialog(this);
    dialog.Print(outputSelectedText);
}

void FormMain::inputSaveAttach()
{
    saveReceivedAttachments(this, inputSelectedText);
}

void FormMain::editorAttach()
{
    const QString path = CPrompt::current().openFileName(
        this, QStringLiteral("Включение файла на передачу"), QString(), QStringLiteral("Все (*.*)"));
    QString block;
    if (path.isEmpty() || !attachmentBlockForFile(path, block))
        return;
    editorText->setPlainText(editorText->toPlainText() + block);
}

// ---- forwarding ----

void FormMain::inputForward()
{
    CReSendTlgDialog dialog(nullptr);
    dialog.textEdit->setPlainText(inputSelectedText);
    dialog.textEdit->setReadOnly(true);
    if (dialog.exec() != 1)
        return;
    const bool skk = Options.processMode == ProcessModeSKK;
    // The direct queue lists only names that carry their send-after time.
    const QString suffix = Options.processMode == ProcessModeDirect
        ? QLatin1Char('.') + Time.now.toString(QStringLiteral("yyMMdd_hhmmss"))
        : QString();
    const QString number = dialog.comboBox_Number->currentText();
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
    const OutgoingFile file = writeOutgoingFile(State.pathOut(), Time.strYYYYMMDD,
                                                CUtils::categoryLetter(dialog.category),
                                                State.EditorN + 1, suffix, tlgToUpper(text).toUtf8(),
                                                skk ? &record : nullptr);
    if (file.ok()) {
        State.EditorN = file.number;
        State.Save();
    }
    scanDir();
}

// ---- search ----

void FormMain::dateSearchFromChanged(const QDate &date)
{
    if (date > Time.date) {
        dateSearchFrom->setDate(Time.date);
        if (dateSearchFrom->date() != date)
            return;
    }
    if (dateSearchFrom->date() > dateSearchTo->date())
        dateSearchTo->setDate(dateSearchFrom->date());
    if (searchWorker)
        searchWorker->cancel();
    searchModel.clear();
}

void FormMain::dateSearchToChanged(const QDate &date)
{
    if (date > Time.date) {
        dateSearchTo->setDate(Time.date);
        if (dateSearchTo->date() != date)
            return;
    }
    if (dateSearchFrom->date() > dateSearchTo->date())
        dateSearchFrom->setDate(dateSearchTo->date());
    if (searchWorker)
        searchWorker->cancel();
    searchModel.clear();
}

void FormMain::searchSearch()
{
    if (!searchWorker) {
        searchWorker = new CSearchWorker(this);
        connect(searchWorker, &CSearchWorker::signalRows, this,
                [this](const QList<CTableViewModelItem_SearchResult> &rows) { searchModel.append(rows); });
        connect(qApp, &QCoreApplication::aboutToQuit, searchWorker, &CSearchWorker::cancel);
    }
    searchWorker->cancel();
    searchModel.clear();
    const QString filtered = QStringClearNonMTK2(searchString->text());
    searchString->setText(filtered);

    SearchRequest request;
    request.input = searchCheckBoxInput->isChecked();
    request.output = searchCheckBoxOutput->isChecked();
    request.needle = filtered.toUtf8();
    for (QDate day = dateSearchFrom->date(); day.isValid() && day <= dateSearchTo->date();
         day = day.addDays(1))
        request.days.append({day, State.pathInp_forDate(day), State.pathOut_forDate(day)});
    searchWorker->start(request);
}
