// The input, output and search tabs of the real window offscreen, driven as the operator
// drives them: selecting telegrams (new marks, texts), printing, forwarding in each procedure,
// saving a carried file sent from the editor, and searching over days against grep.
#include "formmain_fixture.h"

#include "core/CFileAttr.h"
#include "core/CFileInfo.h"
#include "core/CSearchWorker.h"
#include "core/CUtils.h"
#include "core/attachments.h"
#include "core/mtk2.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CPrintTxtDialog.h"
#include "dialogs/CReSendTlgDialog.h"
#include "tests/support/ShiftMarks.h"
#include "widgets/CTlgTextEdit.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>

namespace {

// Creates missing parent directories and replaces an existing file. The checks inside return from
// this helper alone, so after a failed write the calling test goes on to its own next check.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// Sorted by name, plain files without subdirectories, so the result can be compared directly with
// an expected list. A directory that does not exist gives an empty list.
QStringList files(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Clicks a row of a list as the operator does.
void clickRow(QTableView *view, int row)
{
    // visualRect is in viewport coordinates, hence the click goes to the viewport and not to the
    // view. A row past the end of the model has no rectangle and fails the check instead of
    // clicking somewhere else.
    const QRect r = view->visualRect(view->model()->index(row, 1));
    QVERIFY(r.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Runs act on the modal dialog that the next step opens.
void onModal(const std::function<void(QWidget *)> &act)
{
    // Must be called before the click that opens the dialog: the click does not return while the
    // dialog runs its own event loop, and it is that loop which fires this timer. act has to close
    // the dialog, or the click stays blocked. Variables that act captures by reference stay alive
    // because the caller is still inside that click.
    QTimer::singleShot(0, [act] {
        QWidget *w = nullptr;
        QTRY_VERIFY((w = QApplication::activeModalWidget()) != nullptr);
        act(w);
    });
}

} // namespace

// Qt Test runs the private slots as tests, once per row where a slot with the same name plus _data
// supplies rows, and calls cleanup after each run. The environment lives as long as the object,
// while the window is built anew by open().
class TestFormMainIO : public QObject
{
    Q_OBJECT

    WindowEnv env;
    // Held by pointer because the window has to be built after the environment is reset and
    // destroyed before its directory is emptied.
    QScopedPointer<FormMain> w;
    // The dated input and output directories of the current day, filled in by open().
    QString inDir, outDir;

    // Brings up a fresh window in the given procedure with the given tab in front. Options are set
    // before the constructor runs, so the window starts with them. Tests that need other values
    // change them after this call.
    void open(int mode, int tab)
    {
        env.reset(mode);
        Options.enableAttachFiles = true;
        Options.markPrintedFiles = true;
        initMTK2Table();
        w.reset(new FormMain);
        w->resize(1000, 640);
        w->tabWidget->setCurrentIndex(tab);
        w->show();
        // Clicks need a laid-out window on screen, since clickRow takes its position from the
        // view's geometry.
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        inDir = State.pathInp_forDate(Time.date);
        outDir = State.pathOut_forDate(Time.date);
    }

private slots:
    void cleanup()
    {
        // The window goes first, while its files are still there. The directory is then made again
        // empty, because the same env serves the next test and files left behind would show up in
        // its lists.
        w.reset();
        QDir(env.dir.path()).removeRecursively();
        QDir().mkpath(env.dir.path());
    }

    void selectingReceivedTelegrams();
    void printingMarksPrinted();
    void forward_data();
    void forward();
    void forwardFailureKeepsCounter();
    void attachmentFromEditorSavesIdentical();
    void attachmentWithTatarRegister_data();
    void attachmentWithTatarRegister();
    void searchOverDays();
    void searchKeepsWindowAnswering();
    void searchRange();
};

void TestFormMainIO::selectingReceivedTelegrams()
{
    open(ProcessModeCKS, 2);
    const QString d = Time.strYYYYMMDD;
    // The four files cover different cases: new by the trailing underscore in the name, carrying a
    // file, empty, and cut by a NUL byte.
    writeFile(inDir + "/" + d + "u001_", "ЗЦЗЦ |ТЕКСТ #123 @AКОНЕЦ\r\nНННН");
    writeFile(inDir + "/" + d + "u002", "-&FILE#-###612.747874#48690+###-&FILE#-");
    writeFile(inDir + "/" + d + "u003", "");
    // The length is given because a plain C string would end at the NUL. In UTF-8 it is 4 bytes
    // for ДО, 1 for the space, 3 for NUL, 1 for the zero byte and 10 for ПОСЛЕ, 19 in all.
    writeFile(inDir + "/" + d + "u004", QByteArray("ДО NUL\0ПОСЛЕ", 19));
    // The second way of being new: a mark set through CFileAttr, with the name left as it is.
    CFileAttr::setNew(inDir + "/" + d + "u002");
    w->reloadTableView_Input();
    QCOMPARE(w->inputModel.rowCount(), 4);
    QVERIFY(!w->inputButtons->isEnabled());

    // A new file by name: renamed at once, its text shown without marks and commands.
    clickRow(w->inputView, 0);
    QCOMPARE(files(inDir), QStringList({d + "u001", d + "u002", d + "u003", d + "u004"}));
    // The model row has to take the new name together with the disk, or a later click on it would
    // look for a file that is gone.
    QCOMPARE(w->inputModel.rows().at(0).fileName, d + "u001");
    QVERIFY(!w->inputModel.index(0, 1).data(Qt::BackgroundRole).isValid());
    QCOMPARE(w->selectedInputFile, inDir + "/" + d + "u001");
    QCOMPARE(w->inputText->toPlainText(), QStringLiteral("ЗЦЗЦ ТЕКСТ 123 КОНЕЦ\nНННН"));
    QVERIFY(w->inputButtons->isEnabled());
    QVERIFY(w->buttonInputSaveAttach->isHidden());
    // With the box toggled the register marks | and # appear, but the command @A stays hidden. The
    // stored text keeps all three and its \r\n, so the view can be rebuilt from it either way.
    QTest::mouseClick(w->inputCheckBoxRegisters, Qt::LeftButton);
    QCOMPARE(w->inputText->toPlainText(), QStringLiteral("ЗЦЗЦ |ТЕКСТ #123 КОНЕЦ\nНННН"));
    QCOMPARE(w->inputSelectedText, QStringLiteral("ЗЦЗЦ |ТЕКСТ #123 @AКОНЕЦ\r\nНННН"));
    // The tape gets the stored text, register marks included.
    QString punched;
    // Armed before the button is clicked. The text is copied out before the dialog closes, since
    // the dialog may not exist afterwards. Inside the lambda d is the dialog and hides the date
    // string of the same name.
    onModal([&](QWidget *m) {
        auto *d = qobject_cast<CPerforatorOutDialog *>(m);
        QVERIFY(d);
        punched = d->text;
        QTest::mouseClick(d->buttonClose, Qt::LeftButton);
    });
    QTest::mouseClick(w->buttonInputToPerforator, Qt::LeftButton);
    QCOMPARE(punched, w->inputSelectedText);

    // New by mark, carrying a file: the mark goes, the save button shows.
    clickRow(w->inputView, 1);
    QVERIFY(!CFileAttr::checkNew(inDir + "/" + d + "u002"));
    // The -&FILE block in the text of u002 is what brings the button up; u001 has none and left it
    // hidden.
    QVERIFY(w->buttonInputSaveAttach->isVisible());

    // An empty file is no selection; so is one that went away; the text ends at a NUL byte.
    clickRow(w->inputView, 2);
    QCOMPARE(w->inputModel.selectedRow, -1);
    QCOMPARE(w->inputText->toPlainText(), QString());
    QVERIFY(!w->inputButtons->isEnabled());
    QVERIFY(w->buttonInputSaveAttach->isHidden());
    // Toggling the registers draws the text again from the stored copy, so this shows that the
    // copy was emptied too and not just the widget.
    QTest::mouseClick(w->inputCheckBoxRegisters, Qt::LeftButton);
    QCOMPARE(w->inputText->toPlainText(), QString()); // the old text does not come back
    clickRow(w->inputView, 3);
    QCOMPARE(w->inputSelectedText, QStringLiteral("ДО NUL"));
    // Removed behind the model's back: the list is not reloaded, so row 0 still names the file
    // when it is clicked.
    QVERIFY(QFile::remove(inDir + "/" + d + "u001"));
    clickRow(w->inputView, 0);
    QCOMPARE(w->inputModel.selectedRow, -1);
    QVERIFY(!w->inputButtons->isEnabled());

    // Without attachments allowed the button stays hidden.
    Options.enableAttachFiles = false;
    // The option was changed after the window was built, so it has to be looked at on selection.
    // The telegram itself is still selected and its other buttons work.
    clickRow(w->inputView, 1);
    QVERIFY(w->inputButtons->isEnabled());
    QVERIFY(w->buttonInputSaveAttach->isHidden());

    // The output tab: same rules, no unmasking; the dated output directory.
    writeFile(outDir + "/" + d + "u009_", "#ИСХОДЯЩАЯ");
    w->tabWidget->setCurrentIndex(3);
    w->reloadTableView_Output();
    clickRow(w->outputView, 0);
    // The underscore goes on selection here as well, and the # is dropped from the view as on the
    // input tab.
    QCOMPARE(files(outDir), QStringList{d + "u009"});
    QCOMPARE(w->outputText->toPlainText(), QStringLiteral("ИСХОДЯЩАЯ"));
    QVERIFY(w->outputButtons->isEnabled());
}

void TestFormMainIO::printingMarksPrinted()
{
    open(ProcessModeCKS, 2);
    Options.PrinterType = 1;
    Options.PrinterCodePage = 2;
    Options.PrinterRawLFCount = 0;
    // The raw printer is an ordinary file in the test directory, so the bytes sent to it can be
    // read back and compared.
    Options.PrinterRaw = env.dir.path() + QStringLiteral("/printer.out");
    const QString name = Time.strYYYYMMDD + "u001_";
    writeFile(inDir + "/" + name, "#ТЕКСТ 1");
    w->reloadTableView_Input();
    // Selecting removes the new mark from the name first; from here on the printed mark is the one
    // change to expect.
    clickRow(w->inputView, 0);
    const QString seen = Time.strYYYYMMDD + "u001";
    QCOMPARE(files(inDir), QStringList{seen});

    // Closed without printing: the name stays.
    QString previewed;
    onModal([&](QWidget *m) {
        auto *d = qobject_cast<CPrintTxtDialog *>(m);
        QVERIFY(d);
        previewed = d->text();
        QTest::mouseClick(d->buttonClose, Qt::LeftButton);
    });
    QTest::mouseClick(w->buttonInputPrint, Qt::LeftButton);
    // The preview shows the text without its register mark: "#ТЕКСТ 1" becomes "ТЕКСТ 1".
    QCOMPARE(previewed, QStringLiteral("ТЕКСТ 1"));
    QCOMPARE(files(inDir), QStringList{seen});

    // Printed: "P" at the end, and the tab follows the new name.
    onModal([](QWidget *m) { QTest::mouseClick(qobject_cast<CPrintTxtDialog *>(m)->buttonPrint, Qt::LeftButton); });
    QTest::mouseClick(w->buttonInputPrint, Qt::LeftButton);
    QCOMPARE(files(inDir), QStringList{seen + "P"});
    QCOMPARE(readWholeFile(Options.PrinterRaw), QByteArray("ТЕКСТ 1"));
    // The selection must follow the rename, because the next print starts from this path and the
    // old one no longer exists.
    QCOMPARE(w->selectedInputFile, inDir + "/" + seen + "P");
    QCOMPARE(w->inputModel.index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
             QColor(Qt::green).lighter(150));
    // Printed again: nothing changes.
    onModal([](QWidget *m) { QTest::mouseClick(qobject_cast<CPrintTxtDialog *>(m)->buttonPrint, Qt::LeftButton); });
    QTest::mouseClick(w->buttonInputPrint, Qt::LeftButton);
    // A second printing must not add another mark, which would give a name ending in PP.
    QCOMPARE(files(inDir), QStringList{seen + "P"});
}

// The procedures differ in what forwarding writes: CKS one plainly numbered file, SKK a file with
// a .dat send record beside it, direct one file with the send time in its name.
void TestFormMainIO::forward_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("CKS") << ProcessModeCKS;
    QTest::newRow("SKK") << ProcessModeSKK;
    QTest::newRow("direct") << ProcessModeDirect;
}

void TestFormMainIO::forward()
{
    QFETCH(int, mode);
    open(mode, 2);
    Options.sendTrys = 4;
    // The counter holds the last number used, so the search for a free one starts at 5.
    State.EditorN = 4;
    writeFile(inDir + "/" + Time.strYYYYMMDD + "u001", "зцзц Текст\r\nнннн");
    w->reloadTableView_Input();
    clickRow(w->inputView, 0);
    // The next number is taken already (by a file or a send record): it is passed over.
    const QString out = State.pathOut();
    const QString taken = Time.strYYYYMMDD + "u005";
    writeFile(out + "/" + taken, "ЧУЖОЙ");
    // An empty send record with no telegram beside it is enough to make 6 taken. With 5 taken by a
    // file, the first free plain number is 7.
    writeFile(out + "/" + Time.strYYYYMMDD + "u006.dat", "");
    const QDateTime sendAt(Time.date, QTime(15, 30));
    QString shown;
    onModal([&](QWidget *m) {
        auto *d = qobject_cast<CReSendTlgDialog *>(m);
        QVERIFY(d);
        QVERIFY(!d->parent());
        shown = d->textEdit->toPlainText();
        QVERIFY(d->textEdit->isReadOnly());
        // The category box and the time field can be absent, depending on the procedure, so both
        // pointers are tested before use.
        if (d->comboBox_Category)
            d->comboBox_Category->setCurrentIndex(1); // "С"
        // Typed in as text and not chosen from the list, so that the test can later see the number
        // enter the recent list.
        d->comboBox_Number->setEditText(mode == ProcessModeSKK ? QStringLiteral("2223322")
                                                               : QStringLiteral("12345"));
        if (d->dateTimeEdit)
            d->dateTimeEdit->setDateTime(sendAt);
        QTest::mouseClick(d->buttonForward, Qt::LeftButton);
    });
    QTest::mouseClick(w->buttonInputForward, Qt::LeftButton);
    // The dialog shows the text as received, in lower case; the change to upper case is seen in
    // the written file.
    QCOMPARE(shown, QStringLiteral("зцзц Текст\nнннн"));

    // What forwarding made is whatever remains after the two files planted above are taken out.
    QStringList made = files(out);
    made.removeAll(taken);
    made.removeAll(Time.strYYYYMMDD + "u006.dat");
    // Direct names carry their send time, so the plain names beside them do not take theirs.
    const int number = mode == ProcessModeDirect ? 5 : 7;
    const QString base = Time.strYYYYMMDD + "u00" + QString::number(number);
    if (mode == ProcessModeSKK) {
        // Both files carry the same number. The telegram keeps its \r\n and is upper-cased without
        // a header line, as the call number and the send time stand in the record instead.
        QCOMPARE(made, QStringList({base, base + ".dat"}));
        QCOMPARE(readWholeFile(out + "/" + base), QByteArray("ЗЦЗЦ ТЕКСТ\r\nНННН"));
        QCOMPARE(readWholeFile(out + "/" + base + ".dat"),
                 QByteArray("2223322|S|") + sendAt.toString("dd.MM.yyyy hh:mm").toUtf8() + "|u|4|N|");
    } else {
        QCOMPARE(made.size(), 1);
        const QString name = made.first();
        if (mode == ProcessModeDirect) {
            // 8 characters of date, u, 3 digits and a dot make 13, and the time stamp
            // yyMMdd_hhmmss makes 13 more, 26 in all. The stamp therefore starts at position 13.
            QCOMPARE(name.size(), 26);
            QVERIFY(name.startsWith(base + "."));
            QVERIFY(QDateTime::fromString(name.mid(13), "yyMMdd_hhmmss").isValid());
        } else {
            QCOMPARE(name, base);
        }
        // Without a send record the addressing goes into the telegram: category letter and index
        // form a first line of their own, before the upper-cased text.
        QCOMPARE(readWholeFile(out + "/" + name), QByteArray("С12345\r\nЗЦЗЦ ТЕКСТ\r\nНННН"));
    }
    // The file that held number 5 keeps its content; passing over a number must not write to it.
    QCOMPARE(readWholeFile(out + "/" + taken), QByteArray("ЧУЖОЙ"));
    QCOMPARE(State.EditorN, number);
    // Read back from disk through a separate QSettings: the counter has to be stored as well as
    // raised in memory, or a restart would begin again from the old number.
    QSettings state(Options.stateFileName, QSettings::IniFormat);
    QCOMPARE(state.value("STATE/EditorN").toInt(), number);
    // The recent list learnt the number.
    QVERIFY((mode == ProcessModeSKK ? Options.lastSKKCallNumbers : Options.lastCKSCallNumbers)
                .contains(mode == ProcessModeSKK ? "2223322" : "12345"));

    // Cancelled: nothing written, nothing counted.
    onModal([](QWidget *m) { QTest::mouseClick(qobject_cast<CReSendTlgDialog *>(m)->buttonCancel, Qt::LeftButton); });
    QTest::mouseClick(w->buttonInputForward, Qt::LeftButton);
    QCOMPARE(State.EditorN, number);
    // The two planted files plus what the first forwarding made; a cancelled dialog adds nothing
    // to them.
    QCOMPARE(files(out).size(), made.size() + 2);
}

void TestFormMainIO::forwardFailureKeepsCounter()
{
    open(ProcessModeCKS, 2);
    writeFile(inDir + "/" + Time.strYYYYMMDD + "u001", "ТЕКСТ");
    w->reloadTableView_Input();
    clickRow(w->inputView, 0);
    // The output directory cannot be made: a file stands in its place.
    writeFile(env.dir.path() + "/blocker", "");
    // A directory cannot be created below a regular file, so the write fails whatever rights the
    // test runs with.
    Options.pathOut = env.dir.path() + "/blocker/out";
    State.EditorN = 2;
    env.prompt.answers = {true}; // no index: forwarded all the same
    onModal([](QWidget *m) { QTest::mouseClick(qobject_cast<CReSendTlgDialog *>(m)->buttonForward, Qt::LeftButton); });
    QTest::mouseClick(w->buttonInputForward, Qt::LeftButton);
    // Number 3 was tried, as the protocol line shows, but the counter stays at 2 because no file
    // came of it. The number is free for the next attempt.
    QCOMPARE(State.EditorN, 2);
    QVERIFY(protocolText().contains("Ошибка записи файла " + Options.pathOut + "/" + Time.strYYYYMMDD + "u003"));
}

void TestFormMainIO::attachmentFromEditorSavesIdentical()
{
    open(ProcessModeCKS, 5);
    QByteArray data(3000, Qt::Uninitialized);
    // A fixed pattern that mixes byte values, zero included, and is the same on each run. For i =
    // 10 it is 970 ^ 1 = 971, which leaves 203 in a byte.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 97) ^ (i >> 3));
    const QString source = env.dir.path() + QStringLiteral("/отчет.bin");
    writeFile(source, data);
    const QString target = env.dir.path() + QStringLiteral("/saved.bin");
    // The answers are used in order: the open dialog gets the source, the later save dialog gets
    // the target.
    env.prompt.fileNames = QStringList{source, target};

    // "Добавить вложение": the block goes to the end of the body whatever the cursor.
    w->editorText->setPlainText(QStringLiteral("ЗЦЗЦ ПРОВЕРКА\nВЛОЖЕНИЯ"));
    QTextCursor c = w->editorText->textCursor();
    // Position 3 lies inside the first word, so a block inserted at the cursor would split ЗЦЗЦ
    // and fail the check on the start of the body.
    c.setPosition(3);
    w->editorText->setTextCursor(c);
    QTest::mouseClick(w->buttonEditorAttach, Qt::LeftButton);
    QCOMPARE(env.prompt.calls.first().kind, QStringLiteral("open"));
    QCOMPARE(env.prompt.calls.first().title, QStringLiteral("Включение файла на передачу"));
    QCOMPARE(env.prompt.calls.first().filter, QStringLiteral("Все (*.*)"));
    QString body = w->editorText->toPlainText();
    // The body had no line end after its last word, so one is added before the block and the
    // marker starts its own line.
    QVERIFY(body.startsWith(QStringLiteral("ЗЦЗЦ ПРОВЕРКА\nВЛОЖЕНИЯ\n-&FILE-###")));
    QVERIFY(body.endsWith(QStringLiteral("###-&FILE-\n")));

    // Re-flowed in the editor, sent over the line, received and filed.
    w->editorText->setMaxLineLength(69);
    // Formatting may break the block's lines anew, and the receiving side has to decode it
    // whatever the line breaks.
    w->editorText->formatText();
    body = w->editorText->toPlainText();
    const QString received = throughTheLine(body);
    writeFile(inDir + "/" + Time.strYYYYMMDD + "u001", received.toUtf8());

    w->tabWidget->setCurrentIndex(2);
    w->reloadTableView_Input();
    clickRow(w->inputView, 0);
    QVERIFY(w->buttonInputSaveAttach->isVisible());
    QTest::mouseClick(w->buttonInputSaveAttach, Qt::LeftButton);
    QCOMPARE(env.prompt.calls.last().kind, QStringLiteral("save"));
    QCOMPARE(env.prompt.calls.last().title, QStringLiteral("Сохранение файла"));
    // The proposed name comes from the received telegram. It is the bare file name, without the
    // directory the sender took it from.
    QCOMPARE(env.prompt.calls.last().dir, QStringLiteral("отчет.bin"));
    QCOMPARE(readWholeFile(target), data);
}

void TestFormMainIO::attachmentWithTatarRegister_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("overTheLine"); // else in the editor's own form, as a centre passes it on
    // ":::" is the mask of a Tatar letter and also the coding of nibbles 0xA 0xA 0xA.
    QTest::newRow("12 AA AA 34") << QByteArray("\x12\xAA\xAA\x34", 4) << true;
    QTest::newRow("12 AA AA 34, editor form") << QByteArray("\x12\xAA\xAA\x34", 4) << false;
    // The fixed seed gives the same bytes on each run. One generator serves the sizes in turn, so
    // changing a size or their order changes the data of the rows after it.
    QRandomGenerator gen(32);
    // A run of three A nibbles is expected about once in 4096 positions, so 3000 bytes, or 6000
    // nibbles, hold one or two on average and 10240 bytes about five.
    for (const int size : {3000, 6500, 10240}) {
        QByteArray b(size, Qt::Uninitialized);
        for (char &c : b)
            c = char(gen.bounded(256));
        QTest::newRow(qPrintable(QStringLiteral("random %1 bytes").arg(size))) << b << true;
        QTest::newRow(qPrintable(QStringLiteral("random %1 bytes, editor form").arg(size))) << b << false;
    }
}

// With the Tatar register on the input tab shows the letters, and the file still saves whole.
void TestFormMainIO::attachmentWithTatarRegister()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, overTheLine);
    open(ProcessModeCKS, 2);
    Options.nationalLanguageUse = 1;
    // open() has already built the table with the register off, so it is built again after the
    // option changes.
    initMTK2Table();
    // The letter Ң stands outside the block on purpose: it shows that unmasking really works in
    // the same telegram whose block must be left alone. The block's \r\n is turned into \n to
    // match the editor's line ends.
    QString body = QStringLiteral("ЗЦЗЦ 0118 КС КАЗАНЬ\nФАЙЛ ВО ВЛОЖЕНИИ Ң\n")
        + attachmentBlock(QStringLiteral("данные.bin"), data).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        + QStringLiteral("НННН");
    // Masking runs over the whole body before it is sent, as a Tatar letter travels as its mask.
    maskNationalLanguage(body);
    const QString filed = overTheLine ? throughTheLine(body) : body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    writeFile(inDir + "/" + Time.strYYYYMMDD + "u001", filed.toUtf8());
    const QString target = env.dir.path() + QStringLiteral("/saved.bin");
    env.prompt.fileNames = QStringList{target};

    w->reloadTableView_Input();
    clickRow(w->inputView, 0);
    QVERIFY(w->inputText->toPlainText().contains(QStringLiteral("ВЛОЖЕНИИ \u04A2")));
    QVERIFY(w->buttonInputSaveAttach->isVisible());
    QTest::mouseClick(w->buttonInputSaveAttach, Qt::LeftButton);
    QCOMPARE(env.prompt.texts(QStringLiteral("critical")), QStringList());
    QCOMPARE(env.prompt.calls.last().kind, QStringLiteral("save"));
    QCOMPARE(env.prompt.calls.last().dir, QStringLiteral("данные.bin"));
    // Saving has to decode the block from text in which ::: was not replaced by a letter, or bytes
    // such as AA AA would be lost.
    QCOMPARE(readWholeFile(target), data);
    // Option and table outlive the window, so both are put back, the option first because the
    // table is built from it.
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

void TestFormMainIO::searchOverDays()
{
    // The expected rows are computed by grep, so without it there is nothing to compare with.
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        QSKIP("grep is not installed");
    open(ProcessModeCKS, 4);
    const QDate today = Time.date;
    for (int k = 2; k >= 0; --k) {
        const QDate day = today.addDays(-k);
        const QString ds = day.toString("yyyyMMdd");
        // u002 is written before u001, so the expected order by name cannot come from the order of
        // creation.
        writeFile(State.pathInp_forDate(day) + "/" + ds + "u002", "ЗЦЗЦ ПРОВЕРКА " + ds.toUtf8());
        writeFile(State.pathInp_forDate(day) + "/" + ds + "u001", "ЗЦЗЦ ДРУГОЕ");
        if (k != 1) // the middle day has no output directory
            writeFile(State.pathOut_forDate(day) + "/" + ds + "u001.001", "|ПРО#ВЕРКА ПРОВЕРКА");
    }
    w->dateSearchFrom->setDate(today.addDays(-2));
    w->dateSearchTo->setDate(today);
    QCOMPARE(w->dateSearchFrom->date(), today.addDays(-2));

    // Runs one search through the button and returns its rows as "side day name". The name loses
    // its 8 date characters, so 20261020u001 becomes u001. The wait keeps the event loop turning;
    // on a timeout it returns a row that matches no expected list.
    auto search = [&](const QString &text) -> QStringList {
        w->searchString->setText(text);
        QTest::mouseClick(w->buttonSearch, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return w->searchWorker && !w->searchWorker->isRunning(); }, 20000))
            return {QStringLiteral("<still running>")};
        QStringList rows;
        for (int i = 0; i < w->searchModel.rowCount(); ++i)
            rows << w->searchModel.index(i, 2).data().toString() + " "
                        + w->searchModel.index(i, 0).data().toDate().toString("dd") + " "
                        + w->searchModel.index(i, 3).data().toString().mid(8);
        return rows;
    };
    // grep's answer over the same directories, in the search's order.
    auto grep = [&](const QString &text, bool input, bool output) {
        QStringList rows;
        for (int k = 2; k >= 0; --k) {
            const QDate day = today.addDays(-k);
            // Within a day the input directory comes before the output one, and days run from the
            // oldest, which is the order the search has to keep.
            for (int side = 0; side < 2; ++side) {
                if ((side == 0 && !input) || (side == 1 && !output))
                    continue;
                const QString dir = side == 0 ? State.pathInp_forDate(day) : State.pathOut_forDate(day);
                if (!QDir(dir).exists())
                    continue;
                QProcess p;
                p.setWorkingDirectory(dir);
                // -F takes the text literally, so | is no pattern sign, and -l prints names
                // instead of lines. After -- nothing is read as an option.
                QStringList args{"-lF", "-e", text, "--"};
                args << files(dir);
                p.start("grep", args);
                p.waitForFinished(10000);
                // The output ends with a line feed, so the split leaves an empty last piece that
                // must not become a row.
                for (const QByteArray &f : p.readAllStandardOutput().split('\n'))
                    if (!f.isEmpty())
                        rows << QString(side == 0 ? "Вх " : "Исх ") + day.toString("dd") + " "
                                    + QString::fromUtf8(f).mid(8);
            }
        }
        return rows;
    };

    // No box checked: nothing is read, and the tab says which to tick.
    QCOMPARE(search(QString()), QStringList{});
    QCOMPARE(w->searchInfo->text(), QStringLiteral("Отметьте \"Прием\" или \"Передача\""));
    QVERIFY(w->searchInfo->isVisible());
    QTest::mouseClick(w->searchCheckBoxInput, Qt::LeftButton);
    QTest::mouseClick(w->searchCheckBoxOutput, Qt::LeftButton);
    const QString d0 = today.addDays(-2).toString("dd"), d1 = today.addDays(-1).toString("dd"),
                  d2 = today.toString("dd");
    // An empty search string lists all files in the range: three days with two input files, and an
    // output file on two of them, 8 rows.
    const QStringList all = search(QString());
    QCOMPARE(all, QStringList({"Вх " + d0 + " u001", "Вх " + d0 + " u002", "Исх " + d0 + " u001.001",
                               "Вх " + d1 + " u001", "Вх " + d1 + " u002",
                               "Вх " + d2 + " u001", "Вх " + d2 + " u002", "Исх " + d2 + " u001.001"}));
    // Lower case typed: filtered and upper-cased first, then matched as bytes.
    QCOMPARE(search("проверка!"), grep("ПРОВЕРКА", true, true));
    // The cleaned string is written back to the field: the letters are raised and the ! is gone.
    QCOMPARE(w->searchString->text(), QStringLiteral("ПРОВЕРКА"));
    // Three input files u002 and two output files. The output ones match by their second word, as
    // the first is broken up by #.
    QCOMPARE(search("ПРОВЕРКА").size(), 5);
    QCOMPARE(w->searchInfo->text(), QString());
    // No hits: said so.
    QCOMPARE(search("НЕТ ТАКОГО"), QStringList{});
    QCOMPARE(w->searchInfo->text(), QStringLiteral("Ничего не найдено"));
    w->dateSearchFrom->setDate(today.addDays(-1));
    // The message belongs to the previous range, so changing a date has to clear it.
    QCOMPARE(w->searchInfo->text(), QString());
    w->dateSearchFrom->setDate(today.addDays(-2));
    // Register marks inside a word defeat the byte match.
    QCOMPARE(search("|ПРО#ВЕРКА"), grep("|ПРО#ВЕРКА", true, true));
    // The marked spelling occurs in the two output files alone; the input files have the word
    // without marks.
    QCOMPARE(search("|ПРО#ВЕРКА").size(), 2);
    // "Прием" off: no input directory is read.
    QTest::mouseClick(w->searchCheckBoxInput, Qt::LeftButton);
    QCOMPARE(search("ПРОВЕРКА"), grep("ПРОВЕРКА", false, true));

    // A found file shows its text; one gone since is an error line and no selection.
    search(QString());
    QTest::mouseClick(w->searchCheckBoxInput, Qt::LeftButton);
    search(QString());
    // Row 2 is the output file of the oldest day, after its two input files. Its text is shown
    // without the register marks.
    clickRow(w->searchView, 2);
    QCOMPARE(w->searchText->toPlainText(), QStringLiteral("ПРОВЕРКА ПРОВЕРКА"));
    QVERIFY(w->searchButtons->isEnabled());
    // The path is taken from the row before the file is removed. The list is not searched again,
    // so row 0 still points to it.
    const CTableViewModelItem_SearchResult gone = w->searchModel.rows().at(0);
    const QString gonePath = gone.dirPath + "/" + gone.fileName;
    QVERIFY(QFile::remove(gonePath));
    clickRow(w->searchView, 0);
    QCOMPARE(w->searchText->toPlainText(), QString());
    QVERIFY(!w->searchButtons->isEnabled());
    QVERIFY(protocolText().contains("Не удалось открыть файл " + gonePath));
}

void TestFormMainIO::searchKeepsWindowAnswering()
{
    open(ProcessModeCKS, 4);
    const QDate today = Time.date;
    // 40 days of 100 files make 4000. Odd numbers end in ПЕРВОЕ and even ones in ВТОРОЕ, so either
    // word is found in 2000 files.
    for (int k = 0; k < 40; ++k) {
        const QDate day = today.addDays(-k);
        for (int i = 0; i < 100; ++i)
            writeFile(State.pathInp_forDate(day) + "/" + day.toString("yyyyMMdd") + "u"
                          + QString::number(i).rightJustified(3, '0'),
                      QByteArray(3000, 'X') + (i % 2 ? " ПЕРВОЕ" : " ВТОРОЕ"));
    }
    w->dateSearchFrom->setDate(today.addDays(-39));
    QTest::mouseClick(w->searchCheckBoxInput, Qt::LeftButton);

    // A 0 ms timer set before the search starts fires while it runs.
    bool firedWhileRunning = false;
    // The timer needs a turn of the event loop. If the search ran inside the click handler, the
    // worker would be finished by the time it fired and the flag would stay false.
    QTimer::singleShot(0, [&] { firedWhileRunning = w->searchWorker && w->searchWorker->isRunning(); });
    w->searchString->setText("ПЕРВОЕ");
    QTest::mouseClick(w->buttonSearch, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w->searchWorker->isRunning(), 20000);
    QVERIFY(firedWhileRunning);
    QCOMPARE(w->searchModel.rowCount(), 2000);

    // "Поиск" again while the search runs: only the new search's rows, all of them.
    w->searchString->setText("ПЕРВОЕ");
    // Called directly, with no event loop turn in between, so that the second search meets the
    // first one still running.
    w->searchSearch();
    QVERIFY(w->searchWorker->isRunning());
    w->searchString->setText("ВТОРОЕ");
    w->searchSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!w->searchWorker->isRunning(), 20000);
    // Gives rows of the abandoned search that are still queued time to arrive; if they were
    // accepted, the count would go above 2000.
    QTest::qWait(100);
    QCOMPARE(w->searchModel.rowCount(), 2000);
    for (const auto &row : w->searchModel.rows())
        QVERIFY(readWholeFile(row.dirPath + "/" + row.fileName).endsWith("ВТОРОЕ"));

    // A date change cancels a running search: the list stays empty.
    w->searchString->setText("ПЕРВОЕ");
    QTest::mouseClick(w->buttonSearch, Qt::LeftButton);
    // Changed right after the click, while the worker still has thousands of files to read.
    w->dateSearchFrom->setDate(today.addDays(-38));
    QCOMPARE(w->searchModel.rowCount(), 0);
    // An empty list right after the change proves little, as results may still be on their way;
    // half a second later it has to be empty too.
    QTest::qWait(500);
    QCOMPARE(w->searchModel.rowCount(), 0);
    QVERIFY(!w->searchWorker->isRunning());
}

void TestFormMainIO::searchRange()
{
    open(ProcessModeCKS, 4);
    const QDate today = Time.date;
    // A dummy row put into the list by hand, so that its disappearance shows the date change
    // clearing old results without a real search.
    CTableViewModelItem_SearchResult r;
    r.fileName = "x";
    w->searchModel.append(r);
    w->dateSearchTo->setDate(today.addDays(-5));
    QCOMPARE(w->dateSearchFrom->date(), today.addDays(-5)); // the first date follows
    QCOMPARE(w->searchModel.rowCount(), 0);
    w->searchModel.append(r);
    // The last date stands at five days ago, so a first date of three days ago would pass it, and
    // the last date is pulled along.
    w->dateSearchFrom->setDate(today.addDays(-3));
    QCOMPARE(w->dateSearchTo->date(), today.addDays(-3)); // the last date follows
    QCOMPARE(w->searchModel.rowCount(), 0);
    // Ten days ago lies before the last date, so the range is valid and the other end stays where
    // it is.
    w->dateSearchFrom->setDate(today.addDays(-10));
    QCOMPARE(w->dateSearchTo->date(), today.addDays(-3));
    // Past today the pickers do not go.
    w->dateSearchTo->setDate(today.addDays(3));
    QCOMPARE(w->dateSearchTo->date(), today);
    // The handler is called directly with tomorrow's date, and the input picker still shows today.
    w->dateInputChanged(today.addDays(1));
    QCOMPARE(w->dateInput->date(), today);
}

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormMainIO)
#include "tst_formmain_io.moc"
