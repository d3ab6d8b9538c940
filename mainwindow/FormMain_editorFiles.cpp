// The editor's files: sending (outgoing telegram files or the line), loading and saving texts
// and templates, and saving a received telegram as text, telegram or PDF.
#include "mainwindow/FormMain.h"

#include "channel/CTlgThread.h"
#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "dialogs/CSendTlgDialog.h"
#include "mainwindow/editorRules.h"
#include "mainwindow/sendQueue.h"
#include "platform/CPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextDocument>

#include <cstdio>

namespace {

void logInfo(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolInfo, true);
}

void logError(const QString &text)
{
    Log.addCacheServiceString(text, ProtocolError, true);
}

// The whole file written anew, or the old one kept and an error line.
bool saveFile(const QString &path, const QByteArray &bytes)
{
    if (saveWholeFile(path, bytes))
        return true;
    logError(QStringLiteral("Ошибка записи файла ") + path);
    return false;
}

// The printer reports no error when the file system cuts its file short; a whole PDF ends
// with its end-of-file marker.
bool pdfComplete(const QString &path)
{
    QFile f(path);
    // Only the last 64 bytes are read. For a 50-byte file 50 - 64 is negative, so reading starts
    // at 0; an empty file fails earlier.
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0 || !f.seek(qMax<qint64>(0, f.size() - 64)))
        return false;
    // A line end may follow the marker, hence the trimming.
    return f.readAll().trimmed().endsWith("%%EOF");
}

// The text as PDF: rendered into a hidden file beside the target, then renamed over it.
bool savePdf(const QString &path, const QString &text)
{
    // The hidden file is in the target's own folder because a rename cannot cross file systems.
    // Until that rename the target keeps its old content, so a failed print does not spoil an
    // earlier PDF.
    const QFileInfo target(path);
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                       + QStringLiteral(".XXXXXX"));
    bool ok = tmp.open();
    // The unique name exists only after open(). Closing keeps the file on disk, and the printer
    // then writes to it by path.
    const QString tmpPath = tmp.fileName();
    tmp.close();
    if (ok) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tmpPath);
        QTextDocument doc;
        // Escaping keeps "<" and "&" in a telegram from being read as markup; the pre element
        // keeps its spaces and line breaks.
        doc.setHtml(QStringLiteral("<h1></h1><pre>") + text.toHtmlEscaped()
                    + QStringLiteral("</pre>"));
        doc.print(&printer);
        // The order matters: the rename is tried only once the printer reports no error and the
        // file is complete. std::rename replaces an existing target on POSIX systems, which
        // QFile::rename refuses to do.
        ok = printer.printerState() != QPrinter::Error && pdfComplete(tmpPath)
             && std::rename(QFile::encodeName(tmpPath).constData(),
                            QFile::encodeName(path).constData())
                    == 0;
    }
    if (ok) {
        // After the rename the temporary name is gone and there is nothing to remove. On failure
        // the removal stays on, and the destructor deletes the unfinished file.
        tmp.setAutoRemove(false);
        return true;
    }
    logError(QStringLiteral("Ошибка записи файла ") + path);
    return false;
}

bool readFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Ошибка открытия файла ") + path);
        return false;
    }
    data = file.readAll();
    // readAll() returns what it got even when reading breaks off, so only error() shows the
    // failure. On false, data may hold part of the file and must not be used.
    if (file.error() != QFileDevice::NoError) {
        logError(QStringLiteral("Ошибка чтения файла ") + path);
        return false;
    }
    return true;
}

// Runs a file picker with the working directory put back afterwards.
template <typename Picker>
QString keepingCurrentDir(Picker pick)
{
    const QString cwd = QDir::currentPath();
    const QString name = pick();
    QDir::setCurrent(cwd);
    return name;
}

// Whether the editor loads or saves through the template store: asked when the store is on.
bool useTemplateStore(QWidget *window, const QString &caption)
{
    // With the store off no question is asked and the plain file dialogs are used.
    return Options.editorUseShablonFiles
           && CPrompt::current().question(window, caption,
                                          QStringLiteral("Использовать хранилище шаблонов?"));
}

// Where a plain file dialog of the editor starts: the set folder, else the last one used.
QString plainFileDir(const QString &last)
{
    return Options.pathForSaveLoadInEditop.isEmpty() ? last : Options.pathForSaveLoadInEditop;
}

} // namespace

// Checks the index, builds the text, lets the operator confirm it in the dialog, then sends it to
// the line or writes outgoing files. The paths through the line return early; only written files
// reach the state save at the end.
void FormMain::editorSendEditorText()
{
    const bool categoryShown = !editorCategoryRow->isHidden();
    // The category used for the file letter when the form has no category row.
    QString category = QStringLiteral("П");
    if (categoryShown) {
        category = editorCategory->currentText();
        // A wrong index stops here, before the dialog and before the body is touched by the
        // character replacement.
        const QString error = editor::sendIndexError(category, editorIndex->text());
        if (!error.isEmpty()) {
            editorIndex->setFocus(Qt::OtherFocusReason);
            editorIndexWarning->setText(error);
            return;
        }
    }

    CSendTlgDialog dialog(this);
    QString text = getEditorTextForSend();
    const int mode = Options.processMode;
    switch (mode) {
    case ProcessModeSKK:
        if (categoryShown) {
            dialog.setWindowTitle(QStringLiteral("Отправка телеграммы"));
            dialog.checkBox_CKS->setVisible(true);
            dialog.checkBox_CKS->setChecked(true);
            // Only an index of six or more characters is offered as the number.
            if (Options.indexCKS.size() > 5)
                dialog.setNumber(Options.indexCKS);
        } else {
            // A text without a category row starts with the box off, and the box is visible only
            // if the message already has a frame.
            dialog.checkBox_CKS->setChecked(false);
            dialog.checkBox_CKS->setVisible(editor::messageHasFrame(text));
            dialog.setWindowTitle(QStringLiteral("Отправка текста"));
        }
        break;
    case ProcessModeDirect:
        dialog.setWindowTitle(QStringLiteral("Отправка сообщения"));
        break;
    default:
        dialog.setWindowTitle(QStringLiteral("Отправка телеграммы"));
        break;
    }
    // Framed before it is handed over, so the dialog holds the same text that is sent or written
    // afterwards.
    text = editor::frameForSend(mode, categoryShown, text);
    dialog.setText(text);
    if (dialog.exec() != 1)
        return;

    const QString letter =
        editor::fileLetter(CSendTlgDialog::checked(dialog.checkBox_Protected), category);
    const QByteArray bytes = tlgToUpper(text).toUtf8();
    int written = 0;

    if (mode == ProcessModeSKK) {
        if (CSendTlgDialog::checked(dialog.radioButton_Line)) {
            // On this path text goes out only during a call; no file is written in either case.
            if (State.callActive)
                TlgSend(tlgToUpper(text));
            return;
        }
        const QString numbers = dialog.comboBox_Number->currentText();
        // "101,102" gives two parts, and so two files with the same bytes, each with a record for
        // its own number. Without a comma the whole text is one number.
        const QStringList parts = numbers.contains(QLatin1Char(','))
                                      ? numbers.split(QLatin1Char(','))
                                      : QStringList{numbers};
        for (const QString &number : parts) {
            CFileInfo record;
            record.abonent = number;
            record.tries = Options.sendTrys;
            record.centre = CSendTlgDialog::checked(dialog.checkBox_CKS);
            record.startTime = dialog.dateTimeEdit->dateTime();
            record.qMark = false;
            record.bad = false;
            // Only successes are counted: if one of two files fails, written is 1 and the steps
            // after the loop still run.
            if (writeNextOutgoingFile(letter, QString(), bytes, &record))
                ++written;
        }
    } else if (mode == ProcessModeDirect) {
        if (CSendTlgDialog::checked(dialog.radioButton_Line)) {
            // Sent only while the line is connected with status 0; the first tab then comes to the
            // front.
            if (TlgThread.connected && TlgThread.lineStatus == 0) {
                TlgSend(text);
                tabWidget->setCurrentIndex(0);
            }
            return;
        }
        QString suffix;
        // For 5 March 2024, 14:07:00 the suffix is ".240305_140700"; without the save choice it
        // stays empty.
        if (CSendTlgDialog::checked(dialog.radioButton_Save))
            suffix = QLatin1Char('.')
                     + dialog.dateTimeEdit->dateTime().toString(QStringLiteral("yyMMdd_hhmmss"));
        if (writeNextOutgoingFile(letter, suffix, bytes, nullptr))
            ++written;
    } else {
        if (writeNextOutgoingFile(letter, QString(), bytes, nullptr))
            ++written;
    }

    // When no file could be written, the send button stays as it was and the operator can try
    // again.
    if (written == 0)
        return;
    State.Save();
    // Keeps the same telegram from being sent twice by a second click; the next
    // editorCheckInterface() decides on the button anew.
    buttonEditorSend->setEnabled(false);
    State.scanDirsCountdown = 2;
}

void FormMain::editorLoadText()
{
    CPrompt &prompt = CPrompt::current();
    if (!useTemplateStore(this, QStringLiteral("Загрузка"))) {
        const QString name =
            prompt.openFileName(this, QStringLiteral("Загрузка файла в редактор"),
                                plainFileDir(Options.lastOpenFilePath), QStringLiteral("Все (*.*)"));
        QByteArray data;
        // The tests run in this order so that the operator is asked about the old body only once
        // there is a file that has been read.
        if (name.isEmpty() || !readFile(name, data) || !editorBodyMayBeReplaced())
            return;
        setEditorText(CUtils::CorrectCodePageToUtf8(data));
        Options.lastOpenFilePath = QFileInfo(name).absolutePath();
        return;
    }

    // Each form has its own folder in the store, named after the form; editorSaveText() builds the
    // same path.
    const QString formDir = QDir(State.pathShablons())
                                .filePath(Options.editorModes[Options.editorInterfaceMode].name);
    const QString name = keepingCurrentDir([&] {
        return prompt.openFileName(this, QStringLiteral("Загрузка из шаблона"), formDir,
                                   QStringLiteral("Текстовые (*.txt);;Все (*.*)"));
    });
    QByteArray data;
    // A template that does not read leaves the editor as it is.
    if (name.isEmpty() || !readFile(name, data) || !editorBodyMayBeReplaced())
        return;
    // parseTemplate() works on the current fields, so it starts from the present form and its mask
    // of shown rows. The body is set separately, as setEditorFields() does not write it.
    editor::Fields fields = editorFields();
    editor::parseTemplate(CUtils::CorrectCodePageToUtf8(data), fields);
    setEditorFields(fields);
    setEditorText(fields.body);
}

void FormMain::editorSaveText()
{
    CPrompt &prompt = CPrompt::current();
    if (!useTemplateStore(this, QStringLiteral("Сохранение"))) {
        QString filter;
        QString name = prompt.saveFileName(this, QStringLiteral("Сохранение файла из редактора"),
                                           plainFileDir(Options.lastSaveFilePath),
                                           QStringLiteral("Текст (*.txt);;Все (*.*)"), &filter);
        if (name.isEmpty())
            return;
        // The chosen filter takes part in the final name, so the log line and the remembered
        // folder use the name after this step.
        name = editor::plainSaveName(name, filter);
        if (!saveFile(name, getEditorText().toUtf8()))
            return;
        logInfo(QStringLiteral("Содержимое редактора сохранено в ") + name);
        Options.lastSaveFilePath = QFileInfo(name).absolutePath();
        return;
    }

    const QString store = State.pathShablons();
    const QString formDir =
        QDir(store).filePath(Options.editorModes[Options.editorInterfaceMode].name);
    QString name = keepingCurrentDir([&] {
        // The store comes before the form's folder because mkdir() creates one level only. Both
        // are made before the dialog opens, so cancelling it leaves them in place.
        if (!QDir(store).exists())
            QDir().mkdir(store);
        if (!QDir(formDir).exists())
            QDir().mkdir(formDir);
        return prompt.saveFileName(this, QStringLiteral("Сохранение шаблона"), formDir,
                                   QStringLiteral("Текстовые (*.txt);;Все (*.*)"));
    });
    if (name.isEmpty())
        return;
    name = editor::templateSaveName(name);
    if (saveFile(name, editor::buildTemplate(editorFields()).toUtf8()))
        logInfo(QStringLiteral("Содержимое редактора сохранено как шаблон в ") + name);
}

void FormMain::inputSaveText()
{
    QString proposed = QFileInfo(selectedInputFile).fileName();
    if (!Options.pathForSaveInInput.isEmpty())
        proposed = Options.pathForSaveInInput + QDir::separator() + proposed;
    QString filter;
    QString name = CPrompt::current().saveFileName(
        this, QStringLiteral("Сохранение входящего файла"), proposed,
        QStringLiteral("Текст (*.txt);;ТЛГ (*.tlg);;PDF (*.pdf);;Все (*.*)"), &filter);
    if (name.isEmpty())
        return;
    name = editor::inputSaveName(name, filter);
    bool ok;
    // Text and PDF get the telegram with the registers taken out; any other ending, such as .tlg,
    // gets the text as it was received.
    if (name.endsWith(QLatin1String(".txt")))
        ok = saveFile(name, CUtils::removeRegistersAndCheck4(inputSelectedText).toUtf8());
    else if (name.endsWith(QLatin1String(".pdf")))
        ok = savePdf(name, CUtils::removeRegistersAndCheck4(inputSelectedText));
    else
        ok = saveFile(name, inputSelectedText.toUtf8());
    // Only success is logged here, since saveFile() and savePdf() write their own error lines.
    if (ok)
        logInfo(QStringLiteral("Входящий файл сохранен в ") + name);
}
