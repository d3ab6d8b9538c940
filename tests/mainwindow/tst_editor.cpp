// The editor tab of the real window offscreen, driven as the operator drives it: forms per
// procedure, live checks, sending in each procedure into exact files and records that the
// output scan lists, taken names and failures, the line, the body's modes, templates, loading
// in three code pages, saving, and saving a received telegram as text, telegram or PDF.
#include "formmain_fixture.h"

#include "core/CFileInfo.h"
#include "core/CSearchWorker.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "dialogs/CPrintTxtDialog.h"
#include "dialogs/CSendTlgDialog.h"
#include "mainwindow/editorRules.h"
#include "tests/support/AppFontCorrection.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Unprivileged.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/QLineEditBlocked.h"
#include "tests/support/TestFiles.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>
#include <QWindow>

#include <sys/stat.h>

namespace {

// Runs the editor tab of a real FormMain with simulated keys and clicks and checks the widgets,
// the files in the output directory, the saved counter and the protocol text. open() puts the
// shared state at rest, fixes the clock and builds the window; cleanup() destroys it and empties
// the directory. Options, State, TlgThread and Log are globals used by window and tests alike, so
// settings the window reads while being built go into open()'s configure function. A click that
// opens a modal dialog does not return until it closes, so a ModalDriver with the handler is set
// up beforehand, while questions and file pickers take scripted answers from env.prompt.
const QString six = QStringLiteral("\n\n\n\n\n\n");

// Hidden files are listed too, so a leftover temporary file breaks an exact comparison. The result
// is sorted by name, and expected lists must be sorted the same way.
QStringList files(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Asks the output scan itself which files it would queue, in its order. The ".dat" records do not
// appear as entries of their own.
QStringList queued(int mode)
{
    QStringList names;
    for (const CTableViewModelItem_Send &row : listOutputDir(mode).queue)
        names << row.fileName;
    return names;
}

// A radio button takes clicks on its mark and caption, not on the rest of its row.
void clickRadio(QRadioButton *button)
{
    // The default click goes to the middle of the widget, which on a wide row can lie beyond the
    // caption; 8 px from the left edge hits the mark.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

} // namespace

// One WindowEnv serves all the tests. It is declared before the window pointer, so at the end the
// window is destroyed first, while the prompt and the directory it uses still exist.
class TestEditor : public QObject
{
    Q_OBJECT

    WindowEnv env;
    QScopedPointer<FormMain> w;

    // The window of a procedure on its editor tab, the clock at 20.10.2026 15:30:00, four
    // files written today; configure changes the settings before the window is built.
    void open(int mode, int form, const std::function<void()> &configure = {})
    {
        // The clock comes first: reset() updates Time and copies its date into State, which would
        // otherwise take today's real date.
        Time.setClockSource([] { return QDateTime(QDate(2026, 10, 20), QTime(15, 30, 0)); });
        // Loads the built-in settings, so the option changes must follow it or they would be lost.
        env.reset(mode);
        Options.editorInterfaceMode = form;
        Options.sendTrys = 4;
        Options.nationalLanguageUse = 0;
        initMTK2Table();
        // Four is the last number used, so the next file sent is u005.
        State.EditorN = 4;
        // Runs after the defaults, so it can override them, and before the window is built, so the
        // constructor sees the result.
        if (configure)
            configure();
        w.reset(new FormMain);
        w->resize(1000, 700);
        w->tabWidget->setCurrentIndex(5);
        w->show();
        QApplication::setActiveWindow(w.data());
        // Focus and key tests need an active window. A failure here ends open() alone; the calling
        // test goes on.
        QVERIFY(QTest::qWaitForWindowActive(w.data()));
    }

    // Real key events pass through the editor's input handling, such as the change to capitals.
    // Tests that need a long or exact text use setPlainText() instead.
    void typeBody(const QString &text)
    {
        w->editorText->setFocus();
        typeText(w->editorText, text);
    }

    // Types the index instead of setting it, so the length limit of the current category and the
    // live checks apply.
    void setIndex(const QString &index)
    {
        w->editorIndex->clear();
        typeText(w->editorIndex, index);
    }

private slots:
    void cleanup()
    {
        // The window goes before the clock and the directory it works with. The directory is then
        // made anew, because the QTemporaryDir object is kept for all tests and the next reset()
        // changes into its path.
        w.reset();
        Time.setClockSource({});
        QDir(env.dir.path()).removeRecursively();
        QDir().mkpath(env.dir.path());
    }

    void formsPerProcedure_data();
    void formsPerProcedure();
    void liveChecks();
    void serviceFields();
    void clearIsUndone();
    void tabPassesLockedFields();
    void send_data();
    void send();
    void takenNamesAreSkipped();
    void unwritableOutputKeepsCounter();
    void indexCheckedAtSend();
    void skkDialogSetUp();
    void sendToLine();
    void bodyModesAndCopies();
    void operatorMarksTransliteration();
    void templates();
    void plainLoadAndSave();
    void loadAsksBeforeReplacing_data();
    void loadAsksBeforeReplacing();
    void toEditorAsksBeforeReplacing_data();
    void toEditorAsksBeforeReplacing();
    void receivedTelegramSaves();
    void printPreview();
    void warningsWrapAt800_data();
    void warningsWrapAt800();
};

// "saved" is the form in the settings, "offered" the selector's entries, "current" its index and
// "form" the form in force afterwards. The first procedure does not offer the saved message form
// 0, so form 2 takes its place, at index 1 of the two entries.
void TestEditor::formsPerProcedure_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("saved");
    QTest::addColumn<bool>("disableFallback");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("form");
    const QString m0 = QStringLiteral("Сообщение"), m1 = QStringLiteral("Телеграмма"),
                  m2 = QStringLiteral("Телеграмма с оформлением");
    QTest::newRow("CKS, saved message") << 0 << 0 << false << QStringList{m1, m2} << 1 << 2;
    QTest::newRow("CKS, saved telegram") << 0 << 1 << false << QStringList{m1, m2} << 0 << 1;
    QTest::newRow("SKK") << 1 << 2 << false << QStringList{m0, m1, m2} << 2 << 2;
    QTest::newRow("direct") << 2 << 1 << false << QStringList{m0} << 0 << 0;
    // Form 2 is still the one in force when it is disabled, but the selector does not list it,
    // hence index -1.
    QTest::newRow("CKS, fallback disabled") << 0 << 0 << true << QStringList{m1} << -1 << 2;
}

void TestEditor::formsPerProcedure()
{
    QFETCH(int, mode);
    QFETCH(int, saved);
    QFETCH(bool, disableFallback);
    QFETCH(QStringList, offered);
    QFETCH(int, current);
    QFETCH(int, form);
    // The form is switched off before the window is built, since the selector is filled from these
    // settings.
    open(mode, saved, [&] {
        if (disableFallback)
            Options.editorModes[2].enabled = false;
        Options.CategoryList = QStringLiteral("ЦП,П");
    });
    QStringList items;
    for (int i = 0; i < w->editorComboBoxInterfaceMode->count(); ++i)
        items << w->editorComboBoxInterfaceMode->itemText(i);
    QCOMPARE(items, offered);
    QCOMPARE(w->editorComboBoxInterfaceMode->currentIndex(), current);
    QCOMPARE(Options.editorInterfaceMode, form);
    // Bit i of the mask stands for row i of the list below, so the order of the list matters. A
    // mask of 5, bits 0 and 2, would show the category and the service marks rows and hide the
    // other six.
    const int rows = editor::rowsOfForm(form);
    const QList<QWidget *> all{w->editorCategoryRow, w->editorFromRow, w->editorServiceMarksRow,
                               w->editorToRow,       w->editorFKassaRow, w->editorFToRow,
                               w->editorFFromRow,    w->editorPScriptRow};
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i]->isVisible(), bool(rows & (1 << i)));
    // The first category holds "Ц": its index rule from the start.
    QCOMPARE(w->editorIndex->maxLength(), 7);
    QCOMPARE(w->editorIndex->placeholderText(), QStringLiteral("000=000"));
    w->editorCategory->setCurrentText(QStringLiteral("П"));
    // Without "Ц" in the category the form ddd=ddd is not possible, so the limit drops from seven
    // characters to six.
    QCOMPARE(w->editorIndex->maxLength(), 6);
    QCOMPARE(w->editorIndex->placeholderText(), QStringLiteral("000000"));

    // The selector switches the rows.
    if (offered.contains(QStringLiteral("Телеграмма"))) {
        w->editorComboBoxInterfaceMode->setCurrentText(QStringLiteral("Телеграмма"));
        QCOMPARE(Options.editorInterfaceMode, 1);
        QVERIFY(w->editorCategoryRow->isVisible());
        QVERIFY(!w->editorFromRow->isVisible() && !w->editorPScriptRow->isVisible());
    }
}

// Checks that the send button, the colours and the warnings follow the text, the index and the
// category as they change.
void TestEditor::liveChecks()
{
    open(ProcessModeCKS, 1, [] { Options.CategoryList = QStringLiteral("П,С,Ц"); });
    QVERIFY(!w->buttonEditorSend->isEnabled());
    QVERIFY(!w->buttonEditorClear->isEnabled());
    typeBody(QStringLiteral("текст"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("ТЕКСТ"));
    QVERIFY(w->buttonEditorClear->isEnabled() && w->buttonEditorSave->isEnabled());
    QCOMPARE(w->editorInfo->text(), QStringLiteral("0:5 | 5/6 | "));
    setIndex(QStringLiteral("12345"));
    // An index that is still too short turns the field yellow and blocks sending but gives no
    // warning, as the operator may still be typing.
    QVERIFY(!w->buttonEditorSend->isEnabled());
    QCOMPARE(w->editorIndex->palette().color(QPalette::Base), QColor(Qt::yellow));
    QCOMPARE(w->editorIndexWarning->text(), QString());
    setIndex(QStringLiteral("123456"));
    QVERIFY(w->buttonEditorSend->isEnabled());
    QVERIFY(w->editorIndex->palette().color(QPalette::Base) != QColor(Qt::yellow));

    // "Ц": digits only, or ddd=ddd; a change of category checks again at once.
    w->editorCategory->setCurrentText(QStringLiteral("Ц"));
    // Six characters, so the length is right; the letter A alone makes it wrong, and that does
    // produce a warning.
    setIndex(QStringLiteral("12A456"));
    QVERIFY(!w->buttonEditorSend->isEnabled());
    QCOMPARE(w->editorIndexWarning->text(), QStringLiteral("Неверный Индекс. "));
    setIndex(QStringLiteral("123=123"));
    QVERIFY(w->buttonEditorSend->isEnabled());
    // Without "Ц" the field takes six characters, and any six pass.
    w->editorCategory->setCurrentText(QStringLiteral("П"));
    // The change of category cuts the seven characters "123=123" to the first six.
    QCOMPARE(w->editorIndex->text(), QStringLiteral("123=12"));
    QVERIFY(w->buttonEditorSend->isEnabled());

    // Sizes: 301 words stop a telegram form, not the message form.
    const QString words = QStringLiteral("СЛОВО ").repeated(301);
    // 301 repeats of one word are one above the limit of 300. At six characters each they come to
    // 1806, so the length warning stays out of the way.
    w->editorText->setPlainText(words);
    QVERIFY(!w->buttonEditorSend->isEnabled());
    QCOMPARE(w->editorSizeWarning->text(),
             QStringLiteral("Количество слов превышено (не более 300 слов)."));
    Options.editorDisableSizeLimit = true;
    // The option was changed behind the window's back, so the check is started by hand.
    w->editorTextChanged();
    QVERIFY(w->buttonEditorSend->isEnabled());
    QCOMPARE(w->editorSizeWarning->text(), QString());

    // "В редактор" from another tab: the counts and checks follow the form's rows, not the tab
    // shown while the text came.
    Options.editorDisableSizeLimit = false;
    // With an empty body the transfer below asks no question.
    w->editorText->clear();
    const QString inp = State.pathInp_forDate(Time.date);
    QVERIFY(QDir().mkpath(inp));
    QVERIFY(writeWholeFile(inp + QLatin1Char('/') + Time.strYYYYMMDD + QStringLiteral("u117.117"),
                          (QStringLiteral("ЗЦЗЦ 0117 КС МОСКВА\r\n") + words + QStringLiteral("\r\nНННН")).toUtf8()));
    w->tabWidget->setCurrentIndex(2);
    // Fills the table at once instead of waiting for the window's own scan.
    w->reloadTableView_Input();
    QCOMPARE(w->inputModel.rowCount(QModelIndex()), 1);
    const QModelIndex cell = w->inputView->model()->index(0, 1);
    QTest::mouseClick(w->inputView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w->inputView->visualRect(cell).center());
    QTest::mouseClick(w->buttonInputToEditor, Qt::LeftButton);
    QCOMPARE(w->tabWidget->currentIndex(), 5);
    QCOMPARE(w->editorSizeWarning->text(),
             QStringLiteral("Количество слов превышено (не более 300 слов)."));
    QVERIFY(!w->buttonEditorSend->isEnabled());
    const int counted = w->editorWords->text().toInt();
    // The count is above 301 because the file's heading also goes into the body.
    QVERIFY2(counted > 301, qPrintable(w->editorWords->text()));
    w->tabWidget->setCurrentIndex(0);
    // Rows on a hidden tab are not visible, so a count that asked the widgets for visibility would
    // change here.
    w->editorTextChanged();
    QCOMPARE(w->editorWords->text().toInt(), counted);
    QCOMPARE(w->editorSizeWarning->text(),
             QStringLiteral("Количество слов превышено (не более 300 слов)."));
}

void TestEditor::serviceFields()
{
    open(ProcessModeSKK, 4, [] {
        // Form 4 has to be enabled in the settings as well, or the window would not keep it.
        Options.editorWordsCountShablon = QStringLiteral("$");
        Options.editorModes[4].enabled = true;
    });
    // An empty signature keeps the expected word count down to the body's three words.
    w->editorPScript->clear();
    typeBody(QStringLiteral("РАЗ ДВА ТРИ"));
    // A "$" in the words field stays there; the time follows the clock.
    QCOMPARE(w->editorWords->text(), QStringLiteral("$"));
    QCOMPARE(w->editorTime->text(), QStringLiteral("20/10 1530"));
    typeText(w->editorFrom, QStringLiteral("МОСКВА"));
    // The sent text carries the body part's word count for the "$".
    const QString text = w->getEditorTextForSend();
    // The three words of the body replace "$", and 20/10 1530 comes from the fixed clock.
    QVERIFY2(text.startsWith(QStringLiteral("МОСКВА 3 20/10 1530=\r\n\n")), qPrintable(text));
    // The international form: words "/" characters per ten, rounded up.
    Options.editorModes[3].enabled = true;
    // The selector is filled again, because form 3 was enabled after the window was built.
    w->checkEditorInterfaceMode();
    w->editorComboBoxInterfaceMode->setCurrentText(QStringLiteral("Международная телеграмма"));
    w->editorText->setPlainText(QString(94, QLatin1Char('A')));
    QCOMPARE(State.editorCharsCount, 97); // three blanks before "to", signature and body
    // The body is one word of 94 characters; with the three blanks that makes 97, and 97 / 10 =
    // 9.7 rounds up to 10.
    QCOMPARE(w->editorFWords->text(), QStringLiteral("1/10"));
    QCOMPARE(w->editorFTime->text(), QStringLiteral("20 1530"));
    // Clearing: time and "0" locked, body empty, the rest kept.
    w->editorPScript->setText(QStringLiteral("ПОДПИСЬ"));
    QTest::mouseClick(w->buttonEditorClear, Qt::LeftButton);
    QCOMPARE(w->editorText->toPlainText(), QString());
    QCOMPARE(w->editorPScript->text(), QStringLiteral("ПОДПИСЬ"));
    // The words field is locked again after clearing, so a count typed for one telegram does not
    // stay for the next.
    QVERIFY(w->editorWords->isReadOnly());
}

// "Очистить" asks nothing and leaves the keyboard in the body, where Ctrl+Z brings the text
// back whole.
void TestEditor::clearIsUndone()
{
    open(0, 2);
    // The "\r" is typed as Enter, so the body has two lines.
    typeBody(QStringLiteral("РАЗ ДВА\rТРИ"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ ДВА\nТРИ"));
    QTest::mouseClick(w->buttonEditorClear, Qt::LeftButton);
    QCOMPARE(w->editorText->toPlainText(), QString());
    QVERIFY(env.prompt.calls.isEmpty());
    // The click on the button must not keep the focus there, or Ctrl+Z would not reach the body.
    QCOMPARE(QApplication::focusWidget(), w->editorText);
    // The key goes to the window, not to the body directly, so the test depends on where the focus
    // really is.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Z, Qt::ControlModifier);
    // One undo step brings back both lines, so clearing has to be a single step in the undo
    // history.
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ ДВА\nТРИ"));
    QVERIFY(w->buttonEditorClear->isEnabled());
}

// Tab goes from the header past the locked "Слов" and "Время" to the next field the operator
// can type into; unlocked by a double click, a field takes its turn again.
void TestEditor::tabPassesLockedFields()
{
    open(ProcessModeCKS, 2);
    w->editorFrom->setFocus();
    // Focus may arrive with a delay, so the check is repeated until it does or the time runs out.
    QTRY_COMPARE(QApplication::focusWidget(), w->editorFrom);
    QTest::keyClick(w->editorFrom, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    QVERIFY(next != w->editorWords && next != w->editorTime);
    // The next stop depends on the layout of the form, so the test requires just an editable line
    // and remembers it for the comparison at the end.
    QVERIFY(qobject_cast<QLineEdit *>(next) && !static_cast<QLineEdit *>(next)->isReadOnly());

    QTest::mouseDClick(w->editorWords, Qt::LeftButton);
    QVERIFY(!w->editorWords->isReadOnly());
    w->editorFrom->setFocus();
    QTest::keyClick(w->editorFrom, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->editorWords);
    QTest::keyClick(w->editorWords, Qt::Key_Tab);
    // The same stop as in the first pass shows that unlocking one field did not unlock the other.
    QCOMPARE(QApplication::focusWidget(), next); // the time still locked
}

// "names" are the files expected, in order, each with the same "content"; "records" are the texts
// of the matching ".dat" files and stay empty where the procedure writes none. "numbers" is typed
// in the dialog only where it has a number field.
void TestEditor::send_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("title");

    // The layout of a telegram: category and index, a gap of line breaks, the body, then "-" and
    // six line feeds. The direct category row uses it as it is, the numbered one frames it with
    // ЗЦЗЦ and НННН.
    const QString telegram = QStringLiteral("П123456\r\n\r\n\n\nТЕКСТ\r\nДВА-") + six;
    QTest::newRow("CKS telegram")
        << 0 << 1 << "П,С" << QString() << QStringList{"20261020u005"} << telegram.toUtf8()
        << QStringList() << QStringLiteral("Отправка телеграммы");
    // A Latin C looks like the Cyrillic one but gives another file name, with q in place of u.
    QTest::newRow("CKS, Latin C category")
        << 0 << 1 << "C,П" << QString() << QStringList{"20261020q005"}
        << QStringLiteral("C123456\r\n\r\n\n\nТЕКСТ\r\nДВА-").append(six).toUtf8()
        << QStringList() << QStringLiteral("Отправка телеграммы");
    // The number goes in front. The 4 is the same in the three records although their files are
    // 005 to 007: it matches Options.sendTrys set in open(), not the file number.
    const QString record = QStringLiteral("|C|20.10.2026 15:30|u|4|N|");
    // Three numbers separated by commas give three files with equal content, each with its own
    // record.
    QTest::newRow("SKK telegram to three numbers")
        << 1 << 1 << "П" << QStringLiteral("111111,222222,333333")
        << QStringList{"20261020u005", "20261020u006", "20261020u007"}
        << (QStringLiteral("ЗЦЗЦ ") + telegram + QStringLiteral("НННН  ")).toUtf8()
        << QStringList{"111111" + record, "222222" + record, "333333" + record}
        << QStringLiteral("Отправка телеграммы");
    // A message goes out as typed, with neither index nor frame, and its record has S where a
    // telegram has C.
    QTest::newRow("SKK message")
        << 1 << 0 << "П" << QStringLiteral("7654321") << QStringList{"20261020u005"}
        << QByteArray("ТЕКСТ\r\nДВА") << QStringList{"7654321|S|20.10.2026 15:30|u|4|N|"}
        << QStringLiteral("Отправка текста");
    // The suffix is the fixed clock again: 261020 for 20.10.2026 and 153000 for 15:30:00.
    QTest::newRow("direct message")
        << 2 << 0 << "П" << QString() << QStringList{"20261020u005.261020_153000"}
        << QStringLiteral("ЗЦЗЦ \r\nТЕКСТ\r\nДВА\r\nНННН  ").toUtf8() << QStringList()
        << QStringLiteral("Отправка сообщения");
}

void TestEditor::send()
{
    QFETCH(int, mode);
    QFETCH(int, form);
    QFETCH(QString, categories);
    QFETCH(QString, numbers);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, records);
    QFETCH(QString, title);
    open(mode, form, [&] { Options.CategoryList = categories; });
    // The message form has no index row.
    if (form != 0)
        setIndex(QStringLiteral("123456"));
    typeBody(QStringLiteral("текст\nдва"));
    QVERIFY(w->buttonEditorSend->isEnabled());

    QString shown, shownTitle;
    // The handler runs while the click below is still waiting for the dialog, so what it sees is
    // copied out to be compared afterwards.
    ModalDriver driver({[&](QWidget *m) {
        auto *d = qobject_cast<CSendTlgDialog *>(m);
        QVERIFY(d);
        shown = d->textEdit->toPlainText();
        shownTitle = d->windowTitle();
        // The number field exists in one procedure only; in the others the pointer is null.
        if (d->comboBox_Number) {
            // The field may already hold a number, and typing would add to it.
            d->comboBox_Number->clearEditText();
            typeText(d->comboBox_Number->lineEdit(), numbers);
        }
        QTest::mouseClick(d->pushButton_Send, Qt::LeftButton);
    }});
    QTest::mouseClick(w->buttonEditorSend, Qt::LeftButton);
    // Fails when the handler did not get its dialog, in which case the captured texts would be
    // empty.
    QVERIFY(driver.done());
    QCOMPARE(shownTitle, title);
    QString expectedShown = QString::fromUtf8(content);
    // The text widget's plain text has no carriage returns, so they are taken out of the expected
    // bytes before comparing.
    expectedShown.remove(QLatin1Char('\r'));
    QCOMPARE(shown, expectedShown);

    const QString out = State.pathOut();
    QStringList expectedFiles = names;
    for (int i = 0; i < records.size(); ++i)
        expectedFiles << names[i] + QStringLiteral(".dat");
    // Adding the records at the end broke the name order in which files() answers.
    expectedFiles.sort();
    QCOMPARE(files(out), expectedFiles);
    for (int i = 0; i < names.size(); ++i) {
        // Compared as hex so that a failure shows the exact bytes, control characters included.
        QCOMPARE(readWholeFile(out + "/" + names[i]).toHex(), content.toHex());
        if (!records.isEmpty())
            QCOMPARE(QString::fromUtf8(readWholeFile(out + "/" + names[i] + ".dat")), records[i]);
    }
    // The counter moves by the number of files, not by one per click: three numbers take it from 4
    // to 7. It must also reach the state file, or a restart would use the same names again.
    QCOMPARE(State.EditorN, 4 + names.size());
    QSettings state(Options.stateFileName, QSettings::IniFormat);
    QCOMPARE(state.value(QStringLiteral("STATE/EditorN")).toInt(), 4 + names.size());
    QCOMPARE(State.scanDirsCountdown, 2);
    // Once the text is sent the button is locked, so a second click cannot send it twice.
    QVERIFY(!w->buttonEditorSend->isEnabled());
    // What the output scan of the procedure puts into the send queue.
    QCOMPARE(queued(mode), names);
    // The numbers typed are remembered.
    if (mode == ProcessModeSKK)
        QVERIFY(Options.lastSKKCallNumbers.contains(numbers));
}

void TestEditor::takenNamesAreSkipped()
{
    open(ProcessModeCKS, 1);
    const QString out = State.pathOut();
    QVERIFY(writeWholeFile(out + "/20261020u005", "old"));
    // Only the record of number 6 exists, without its text file. It still makes the number taken,
    // as a new file would otherwise be joined with a foreign record.
    QVERIFY(writeWholeFile(out + "/20261020u006.dat", "record"));
    setIndex(QStringLiteral("123456"));
    typeBody(QStringLiteral("ТЕКСТ"));
    ModalDriver driver(
        {[](QWidget *m) { QTest::mouseClick(qobject_cast<CSendTlgDialog *>(m)->pushButton_Send, Qt::LeftButton); }});
    QTest::mouseClick(w->buttonEditorSend, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(files(out), (QStringList{"20261020u005", "20261020u006.dat", "20261020u007"}));
    QCOMPARE(readWholeFile(out + "/20261020u005"), QByteArray("old"));
    // Skipped numbers count as used: 5 and 6 were taken and 7 was written.
    QCOMPARE(State.EditorN, 7);
    const QString log = protocolText();
    QVERIFY(log.contains(QStringLiteral("Файл 20261020u005 уже есть, взят следующий номер")));
    QVERIFY(log.contains(QStringLiteral("Файл 20261020u006 уже есть, взят следующий номер")));
}

void TestEditor::unwritableOutputKeepsCounter()
{
    // Root may write into a directory whatever its mode, so the test makes sense only without
    // those rights.
    LORVI_AS_UNPRIVILEGED();
    open(ProcessModeCKS, 1);
    const QString out = State.pathOut();
    // Mode 0500 lets the directory be listed and entered but not written to.
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 0500) == 0);
    setIndex(QStringLiteral("123456"));
    typeBody(QStringLiteral("ТЕКСТ"));
    ModalDriver driver(
        {[](QWidget *m) { QTest::mouseClick(qobject_cast<CSendTlgDialog *>(m)->pushButton_Send, Qt::LeftButton); }});
    // The rights are restored straight after the click and before the first check, so that
    // cleanup() can empty the directory even when a check fails.
    QTest::mouseClick(w->buttonEditorSend, Qt::LeftButton);
    ::chmod(QFile::encodeName(out).constData(), 0700);
    QVERIFY(driver.done());
    QVERIFY(files(out).isEmpty());
    QCOMPARE(State.EditorN, 4);
    // The default of 4 also accepts a state file in which the counter was not stored at all.
    QCOMPARE(QSettings(Options.stateFileName, QSettings::IniFormat)
                 .value(QStringLiteral("STATE/EditorN"), 4)
                 .toInt(),
             4);
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка записи файла ") + out
                                    + QStringLiteral("/20261020u005")));
    // The text was not sent, so the button stays usable for another try.
    QVERIFY(w->buttonEditorSend->isEnabled());
}

void TestEditor::indexCheckedAtSend()
{
    open(ProcessModeCKS, 1, [] { Options.CategoryList = QStringLiteral("Ц,С"); });
    typeBody(QStringLiteral("ТЕКСТ"));
    const struct
    {
        const char *category;
        const char *index;
        const char *message;
    } cases[] = {{"Ц", "12345", "Не указан индекс"},
                 {"Ц", "1234567", "Неверно указан индекс"},
                 {"С", "12345", "Неверно указан индекс"}};
    for (const auto &c : cases) {
        w->editorCategory->setCurrentText(QString::fromUtf8(c.category));
        setIndex(QString::fromUtf8(c.index));
        // Called directly because the button is disabled for such an index. With no ModalDriver in
        // place, a dialog opened here would have nobody to close it.
        w->editorSendEditorText(); // no dialog opens
        QCOMPARE(w->editorIndexWarning->text(), QString::fromUtf8(c.message));
    }
    QVERIFY(files(State.pathOut()).isEmpty());
}

void TestEditor::skkDialogSetUp()
{
    open(ProcessModeSKK, 1, [] { Options.indexCKS = QStringLiteral("7654321"); });
    setIndex(QStringLiteral("123456"));
    typeBody(QStringLiteral("ТЕКСТ"));
    bool boxShown = false, boxChecked = false;
    QString number;
    // Shared by the three dialogs of this test: it notes the state of the box and the number, then
    // cancels, so no file is written.
    auto look = [&](QWidget *m) {
        auto *d = qobject_cast<CSendTlgDialog *>(m);
        boxShown = d->checkBox_CKS->isVisible();
        boxChecked = d->checkBox_CKS->isChecked();
        number = d->comboBox_Number->currentText();
        QTest::mouseClick(d->pushButton_Cancel, Qt::LeftButton);
    };
    {
        // Each driver holds a single handler, so every dialog gets a driver of its own in its own
        // block.
        ModalDriver driver({look});
        QTest::mouseClick(w->buttonEditorSend, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    QVERIFY(boxShown && boxChecked);
    // The number is filled in beforehand from Options.indexCKS.
    QCOMPARE(number, QStringLiteral("7654321"));
    QVERIFY(files(State.pathOut()).isEmpty());

    // The message form: the box only for a text framed in this order, never checked.
    w->editorComboBoxInterfaceMode->setCurrentText(QStringLiteral("Сообщение"));
    w->editorText->setPlainText(QStringLiteral("А ЗЦЗЦ Б НННН  "));
    {
        ModalDriver driver({look});
        w->editorSendEditorText();
        QVERIFY(driver.done());
    }
    QVERIFY(boxShown && !boxChecked);
    // Both marks are present but in the wrong order, so the text does not count as framed and the
    // box must be hidden.
    w->editorText->setPlainText(QStringLiteral("НННН  А ЗЦЗЦ Б"));
    {
        ModalDriver driver({look});
        w->editorSendEditorText();
        QVERIFY(driver.done());
    }
    QVERIFY(!boxShown);
}

void TestEditor::sendToLine()
{
    // Set inside the configure function because reset() clears the connected flag; set before
    // open(), it would be lost.
    open(ProcessModeSKK, 1, [] {
        State.manual = true;
        State.callActive = true;
        TlgThread.connected = true;
    });
    setIndex(QStringLiteral("123456"));
    typeBody(QStringLiteral("текст"));
    ModalDriver driver({[](QWidget *m) {
        auto *d = qobject_cast<CSendTlgDialog *>(m);
        QVERIFY(d->radioButton_Line->isEnabled());
        clickRadio(d->radioButton_Line);
        QVERIFY(d->pushButton_Send->isEnabled());
        QTest::mouseClick(d->pushButton_Send, Qt::LeftButton);
    }});
    QTest::mouseClick(w->buttonEditorSend, Qt::LeftButton);
    QVERIFY(driver.done());
    // On the line the telegram goes into the send buffer with the same frame and ending as a file
    // would have. No file is written, so the counter does not move either.
    QCOMPARE(TlgThread.sendBuffer.text,
             QStringLiteral("ЗЦЗЦ П123456\r\n\r\n\n\nТЕКСТ-") + six + QStringLiteral("НННН  "));
    QVERIFY(files(State.pathOut()).isEmpty());
    QCOMPARE(State.EditorN, 4);

    // Direct: only on a quiet, normal line; then the protocol tab.
    w.reset();
    open(ProcessModeDirect, 0, [] { TlgThread.connected = true; });
    typeBody(QStringLiteral("ТЕКСТ"));
    ModalDriver direct({[](QWidget *m) {
        auto *d = qobject_cast<CSendTlgDialog *>(m);
        clickRadio(d->radioButton_Line);
        QTest::mouseClick(d->pushButton_Send, Qt::LeftButton);
    }});
    QTest::mouseClick(w->buttonEditorSend, Qt::LeftButton);
    QVERIFY(direct.done());
    QCOMPARE(TlgThread.sendBuffer.text, QStringLiteral("ЗЦЗЦ \r\nТЕКСТ\r\nНННН  "));
    QCOMPARE(w->tabWidget->currentIndex(), 0);
    QVERIFY(files(State.pathOut()).isEmpty());
}

void TestEditor::bodyModesAndCopies()
{
    open(ProcessModeSKK, 0, [] {
        Options.editorEnableStringWidth = true;
        Options.editorStringWidth = 20;
    });
    // ">" is taken as a line break just like CR LF, so three lines come out.
    w->setEditorText(QStringLiteral("раз>два\r\nтри"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ\nДВА\nТРИ"));
    QCOMPARE(w->getEditorText(), QStringLiteral("РАЗ\r\nДВА\r\nТРИ"));
    // Cryptogram mode: explicit carriage returns, no limit; off again: the text as it was.
    QTest::mouseClick(w->editorCheckBoxCrypto, Qt::LeftButton);
    // "<" shows a carriage return before the line feed; the last line ends without one. The mark
    // is for display: the text handed out below is the same in both modes.
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ<\nДВА<\nТРИ"));
    QCOMPARE(w->editorText->maxLineLength, 0);
    QCOMPARE(w->getEditorText(), QStringLiteral("РАЗ\r\nДВА\r\nТРИ"));
    w->setEditorText(QStringLiteral("А\r\nБ"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("А<\nБ"));
    QTest::mouseClick(w->editorCheckBoxCrypto, Qt::LeftButton);
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("А\nБ"));
    QCOMPARE(w->editorText->maxLineLength, 20);

    // "В редактор": register marks off unless the tab shows them.
    env.prompt.answers = {true, true, true}; // the body replaced each time
    w->sendSelectedText = QStringLiteral("|ТЕКСТ #123");
    w->tabWidget->setCurrentIndex(1);
    w->sendToEditor();
    // Both register marks, "|" and "#", are removed from the copied text while the box is off.
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("ТЕКСТ 123"));
    QCOMPARE(w->tabWidget->currentIndex(), 5);
    w->sendCheckBoxRegisters->setChecked(true);
    w->sendToEditor();
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("|ТЕКСТ #123"));
    w->searchSelectedText = QStringLiteral("|ПОИСК");
    w->searchToEditor();
    // The search tab keeps the marks without a box to switch them on.
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("|ПОИСК"));

    // Paste is offered only with text on the clipboard.
    QApplication::clipboard()->clear();
    // The menu is called up at a point directly, as its entries are enabled or disabled at that
    // moment; it is hidden again before the next call.
    w->slotEditorCustomMenuRequested(QPoint(5, 5));
    QVERIFY(!w->actionEditorPaste->isEnabled());
    w->editorMenu->hide();
    QApplication::clipboard()->setText(QStringLiteral("вставка~"));
    w->slotEditorCustomMenuRequested(QPoint(5, 5));
    QVERIFY(w->actionEditorPaste->isEnabled());
    w->editorMenu->hide();
    w->editorText->clear();
    w->actionEditorPaste->trigger();
    // Pasted text passes the same cleaning as typed text: capitals, and "-" for the unsupported
    // "~".
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("ВСТАВКА-"));
}

void TestEditor::operatorMarksTransliteration()
{
    open(ProcessModeCKS, 2, [] {
        Options.useOperators = true;
        Options.listOperators = QStringList{QStringLiteral("ИВАНОВ"), QStringLiteral("ПЕТРОВ")};
        Options.lastOperator = QStringLiteral("ИВАНОВ");
        Options.specialMarks = QStringLiteral("ЛЮКС|УВЕДОМЛЕНИЕ ТЕЛЕГРАФОМ");
    });
    w->editorPScript->setText(QStringLiteral("ПОДПИСЬ"));
    // "-" stands for no operator: it is noted in the protocol and leaves the signature alone.
    w->editorOperatorList->setCurrentText(QStringLiteral("-"));
    QVERIFY(protocolText().contains(QStringLiteral("Оператор не указан ")));
    QCOMPARE(w->editorPScript->text(), QStringLiteral("ПОДПИСЬ"));
    const QString before = protocolText();
    // Choosing the same entry again must not add a second protocol line.
    w->editorOperatorListChanged(QStringLiteral("-"));
    QCOMPARE(protocolText(), before);
    w->editorOperatorList->setCurrentText(QStringLiteral("ПЕТРОВ"));
    QCOMPARE(w->editorPScript->text(), QStringLiteral("ПЕТРОВ"));
    QCOMPARE(Options.lastOperator, QStringLiteral("ПЕТРОВ"));
    QVERIFY(protocolText().contains(QStringLiteral("Оператор: ПЕТРОВ")));

    // A special mark replaces the marks text.
    w->editorServiceMarks->setText(QStringLiteral("СТАРОЕ"));
    // The marks are split at "|", so action 1 is the second one.
    w->editorMarksMenu->actions().at(1)->trigger();
    QCOMPARE(w->editorServiceMarks->text(), QStringLiteral("УВЕДОМЛЕНИЕ ТЕЛЕГРАФОМ"));

    // Cleaning when editing ends.
    w->editorTo->setText(QStringLiteral("АДРЕС!\u2665"));
    // setText() does not emit editingFinished, so the end of editing is signalled by hand.
    emit w->editorTo->editingFinished();
    // "!" is spelled out in words with blanks around them, while the heart has no replacement and
    // disappears.
    QCOMPARE(w->editorTo->text(), QStringLiteral("АДРЕС ВОСКЛИЦАТЕЛЬНЫЙ ЗНАК "));

    w->editorText->setPlainText(QStringLiteral("ПРИВЕТ"));
    env.prompt.answers = {false};
    w->actionEditorTransliterate->trigger();
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("ПРИВЕТ"));
    QCOMPARE(env.prompt.calls.last().title, QStringLiteral("ЛОРВИ|Редактор"));
    QCOMPARE(env.prompt.calls.last().text, QStringLiteral("Произвести транслитерацию текста?"));
    env.prompt.answers = {true};
    w->actionEditorTransliterate->trigger();
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("PRIVET"));
}

void TestEditor::templates()
{
    open(ProcessModeCKS, 2, [] {
        Options.editorUseShablonFiles = true;
        Options.CategoryList = QStringLiteral("П,С");
    });
    w->editorCategory->setCurrentText(QStringLiteral("С"));
    w->editorIndexPrefix->setCurrentText(QStringLiteral("02"));
    setIndex(QStringLiteral("123456"));
    w->editorFrom->setText(QStringLiteral("МОСКВА"));
    w->editorServiceMarks->setText(QStringLiteral("ЛЮКС"));
    w->editorTo->setText(QStringLiteral("ИВАНОВУ"));
    w->editorPScript->setText(QStringLiteral("ПЕТРОВ"));
    w->editorText->setPlainText(QStringLiteral("ТЕКСТ\nДВА"));

    // Templates are stored in a directory per form, named as the form is in the selector.
    const QString formDir = QDir(State.pathShablons()).absoluteFilePath(
        QStringLiteral("Телеграмма с оформлением"));
    // The yes chooses the template store; the file picker follows as the second call. The name has
    // no extension, and ".txt" is added.
    env.prompt.answers = {true};
    env.prompt.fileNames = QStringList{formDir + QStringLiteral("/первый")};
    QTest::mouseClick(w->buttonEditorSave, Qt::LeftButton);
    QCOMPARE(env.prompt.calls.at(0).title, QStringLiteral("Сохранение"));
    QCOMPARE(env.prompt.calls.at(1).title, QStringLiteral("Сохранение шаблона"));
    QCOMPARE(QDir(env.prompt.calls.at(1).dir).absolutePath(), formDir);
    const QString path = formDir + QStringLiteral("/первый.txt");
    // The template keeps the layout of a telegram, with the index prefix after the category and a
    // "|||" line added below them. Loading relies on it to put each part back into its field.
    QCOMPARE(QString::fromUtf8(readWholeFile(path)),
             QStringLiteral("С02 123456\r\n|||\r\n\n\nМОСКВА=\r\n\nЛЮКС\r\n\nИВАНОВУ=\r\n"
                            "ТЕКСТ\r\nДВА=\r\nПЕТРОВ-")
                 + six);
    QVERIFY(protocolText().contains(QStringLiteral("Содержимое редактора сохранено как шаблон в ")
                                    + path));

    // Everything changed, then the template loaded back.
    w->editorCategory->setCurrentText(QStringLiteral("П"));
    w->editorIndexPrefix->setCurrentText(QStringLiteral("01"));
    setIndex(QStringLiteral("000000"));
    // The casts give the list one element type, as the fields are of different classes.
    for (QLineEdit *f : {(QLineEdit *)w->editorFrom, (QLineEdit *)w->editorServiceMarks,
                         (QLineEdit *)w->editorTo, (QLineEdit *)w->editorPScript})
        f->setText(QStringLiteral("ДРУГОЕ"));
    w->editorText->setPlainText(QStringLiteral("ДРУГОЙ ТЕКСТ"));
    env.prompt.calls.clear();
    // Two yeses: the first chooses the template store, the second allows the typed body to be
    // replaced. Call 1, between them, is the file picker.
    env.prompt.answers = {true, true};
    env.prompt.fileNames = QStringList{path};
    QTest::mouseClick(w->buttonEditorLoad, Qt::LeftButton);
    QCOMPARE(env.prompt.calls.at(1).title, QStringLiteral("Загрузка из шаблона"));
    QCOMPARE(env.prompt.calls.at(1).filter, QStringLiteral("Текстовые (*.txt);;Все (*.*)"));
    QCOMPARE(w->editorCategory->currentText(), QStringLiteral("С"));
    QCOMPARE(w->editorIndexPrefix->currentText(), QStringLiteral("02"));
    QCOMPARE(w->editorIndex->text(), QStringLiteral("123456"));
    QCOMPARE(w->editorFrom->text(), QStringLiteral("МОСКВА"));
    QCOMPARE(w->editorServiceMarks->text(), QStringLiteral("ЛЮКС"));
    QCOMPARE(w->editorTo->text(), QStringLiteral("ИВАНОВУ"));
    QCOMPARE(w->editorPScript->text(), QStringLiteral("ПЕТРОВ"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("ТЕКСТ\nДВА"));

    // A template that does not open leaves the editor as it is.
    env.prompt.answers = {true};
    env.prompt.fileNames = QStringList{formDir + QStringLiteral("/нет.txt")};
    QTest::mouseClick(w->buttonEditorLoad, Qt::LeftButton);
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("ТЕКСТ\nДВА"));
    QCOMPARE(w->editorFrom->text(), QStringLiteral("МОСКВА"));
    QVERIFY(protocolText().contains(QStringLiteral("нет.txt")));

    // Off: no question, the plain pickers.
    Options.editorUseShablonFiles = false;
    env.prompt.calls.clear();
    QTest::mouseClick(w->buttonEditorLoad, Qt::LeftButton);
    QCOMPARE(env.prompt.calls.size(), 1);
    QCOMPARE(env.prompt.calls.at(0).title, QStringLiteral("Загрузка файла в редактор"));
}

void TestEditor::plainLoadAndSave()
{
    open(ProcessModeSKK, 0);
    const QString fixtures = QStringLiteral(LORVI_FIXTURES_DIR "/codepage/");
    QStringList bodies;
    for (const char *file : {"text_utf8.txt", "text.cp1251", "text.cp866"}) {
        // Emptied before each load, so no question about replacing stands in the way.
        w->editorText->clear();
        env.prompt.fileNames = QStringList{fixtures + QLatin1String(file)};
        QTest::mouseClick(w->buttonEditorLoad, Qt::LeftButton);
        bodies << w->editorText->toPlainText();
    }
    QVERIFY2(bodies[0].contains(QStringLiteral("ЖЕ ЭТИХ МЯГКИХ")), qPrintable(bodies[0]));
    // The first file is checked for a known phrase and the other two against it, so a wrongly
    // recognised code page shows up as a difference.
    QCOMPARE(bodies[1], bodies[0]);
    QCOMPARE(bodies[2], bodies[0]);
    QCOMPARE(Options.lastOpenFilePath, QDir(fixtures).absolutePath());

    const QString target = env.dir.path() + QStringLiteral("/копия");
    env.prompt.fileNames = QStringList{target};
    // The chosen filter supplies the extension: "копия" is saved as "копия.txt".
    env.prompt.selectedFilters = QStringList{QStringLiteral("Текст (*.txt)")};
    QTest::mouseClick(w->buttonEditorSave, Qt::LeftButton);
    QCOMPARE(env.prompt.calls.last().title, QStringLiteral("Сохранение файла из редактора"));
    QCOMPARE(env.prompt.calls.last().filter, QStringLiteral("Текст (*.txt);;Все (*.*)"));
    QCOMPARE(QString::fromUtf8(readWholeFile(target + ".txt")), w->getEditorText());
    QVERIFY(protocolText().contains(QStringLiteral("Содержимое редактора сохранено в ") + target
                                    + ".txt"));
    QCOMPARE(Options.lastSaveFilePath, env.dir.path());
    // A place that cannot take the file: an error line.
    env.prompt.fileNames = QStringList{env.dir.path() + QStringLiteral("/нет/копия.txt")};
    QTest::mouseClick(w->buttonEditorSave, Qt::LeftButton);
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка записи файла ") + env.dir.path()
                                    + QStringLiteral("/нет/копия.txt")));
}

void TestEditor::loadAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("templateStore");
    QTest::newRow("file") << false;
    QTest::newRow("template") << true;
}

// A typed body is replaced only when the operator says so; an empty one is not asked about.
void TestEditor::loadAsksBeforeReplacing()
{
    QFETCH(bool, templateStore);
    open(ProcessModeCKS, 1, [&] {
        Options.editorUseShablonFiles = templateStore;
        Options.CategoryList = QStringLiteral("П,С");
    });
    const QString path = env.dir.path() + QStringLiteral("/загрузка.txt");
    // The template variant needs the full layout with its "|||" line; the plain file holds just
    // text, in small letters so that the change to capitals is seen.
    writeWholeFile(path, templateStore ? QByteArray("С123456\r\n|||\r\n\n\nИЗ ШАБЛОНА-\n\n\n\n\n\n")
                                       : QByteArray("из файла"));
    const QString loaded = templateStore ? QStringLiteral("ИЗ ШАБЛОНА") : QStringLiteral("ИЗ ФАЙЛА");
    const QString replace = QStringLiteral("Заменить текст в редакторе?");
    // Callers pass only the answers about replacing the body; the store question, asked first when
    // templates are on, gets its yes here.
    auto load = [&](QList<bool> answers) {
        if (templateStore)
            answers.prepend(true); // the store
        env.prompt.answers = answers;
        env.prompt.calls.clear();
        env.prompt.fileNames = QStringList{path};
        QTest::mouseClick(w->buttonEditorLoad, Qt::LeftButton);
    };

    load({});
    QVERIFY(!env.prompt.texts("question").contains(replace));
    QCOMPARE(w->editorText->toPlainText(), loaded);

    QTest::mouseClick(w->buttonEditorClear, Qt::LeftButton);
    w->editorCategory->setCurrentText(QStringLiteral("П"));
    setIndex(QStringLiteral("654321"));
    typeBody(QStringLiteral("МОЙ ТЕКСТ"));
    load({false});
    QCOMPARE(env.prompt.texts("question").count(replace), 1);
    QCOMPARE(env.prompt.calls.last().title, QStringLiteral("ЛОРВИ|Редактор"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("МОЙ ТЕКСТ"));
    // After a no the index and the category are unchanged too, so the question has to come before
    // the first field is filled.
    QCOMPARE(w->editorIndex->text(), QStringLiteral("654321"));
    QCOMPARE(w->editorCategory->currentText(), QStringLiteral("П"));

    load({true});
    QCOMPARE(env.prompt.texts("question").count(replace), 1);
    QCOMPARE(w->editorText->toPlainText(), loaded);
    if (templateStore)
        QCOMPARE(w->editorIndex->text(), QStringLiteral("123456"));
}

void TestEditor::toEditorAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("replaced");
    QTest::newRow("send") << 1 << QStringLiteral("ИЗ ФАЙЛА 1");
    QTest::newRow("input") << 2 << QStringLiteral("ИЗ ФАЙЛА 1");
    QTest::newRow("output") << 3 << QStringLiteral("ИЗ ФАЙЛА 1");
    // The search tab hands over the text with its register marks, the other three without them.
    QTest::newRow("search") << 4 << QStringLiteral("|ИЗ ФАЙЛА #1");
}

// "В редактор" of each tab into a typed body asks first: No keeps the body, the form and the
// tab; Yes puts the file's text in its place. An empty body is not asked about.
void TestEditor::toEditorAsksBeforeReplacing()
{
    QFETCH(int, tab);
    QFETCH(QString, replaced);
    // The search runs grep, so without it this row cannot be tested.
    if (tab == 4 && QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        QSKIP("grep is not installed");
    open(ProcessModeCKS, 1, [] { Options.CategoryList = QStringLiteral("П,С"); });
    const QByteArray text("|ИЗ ФАЙЛА #1");
    const QString name = Time.strYYYYMMDD + QStringLiteral("u001");
    // Waiting files lie directly in the output directory, while the output and input tabs list
    // directories by date. The search row uses the input directory.
    const QString dir = tab == 1 ? State.pathOut()
                        : tab == 3 ? State.pathOut_forDate(Time.date)
                                   : State.pathInp_forDate(Time.date);
    QVERIFY(QDir().mkpath(dir));
    // Files outside the send queue carry a second number after the dot.
    QVERIFY(writeWholeFile(dir + QLatin1Char('/') + name + (tab == 1 ? "" : ".001"), text));
    w->scanDir();
    w->tabWidget->setCurrentIndex(tab);
    QTableView *view = tab == 1 ? w->sendView
                       : tab == 2 ? w->inputView
                       : tab == 3 ? w->outputView
                                  : w->searchView;
    QPushButton *toEditor = tab == 1 ? w->buttonSendToEditor
                            : tab == 2 ? w->buttonInputToEditor
                            : tab == 3 ? w->buttonOutputToEditor
                                       : w->buttonSearchToEditor;
    if (tab == 4) {
        QTest::mouseClick(w->searchCheckBoxInput, Qt::LeftButton);
        w->searchString->setText(QStringLiteral("ФАЙЛА"));
        QTest::mouseClick(w->buttonSearch, Qt::LeftButton);
        // The search works in its own thread, so its end is awaited, for at most 20 seconds.
        QVERIFY(QTest::qWaitFor([&] { return w->searchWorker && !w->searchWorker->isRunning(); },
                                20000));
    }
    QTRY_COMPARE(view->model()->rowCount(), 1);
    // A row has to be selected by a click before its text can be handed over.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 1)).center());
    QVERIFY(toEditor->isEnabled());
    const QString replace = QStringLiteral("Заменить текст в редакторе?");

    QTest::mouseClick(toEditor, Qt::LeftButton);
    QVERIFY(env.prompt.calls.isEmpty());
    QCOMPARE(w->editorText->toPlainText(), replaced);
    QCOMPARE(w->tabWidget->currentIndex(), 5);

    QTest::mouseClick(w->buttonEditorClear, Qt::LeftButton);
    w->editorCategory->setCurrentText(QStringLiteral("П"));
    setIndex(QStringLiteral("654321"));
    typeBody(QStringLiteral("МОЙ ТЕКСТ"));
    w->tabWidget->setCurrentIndex(tab);
    env.prompt.answers = {false};
    QTest::mouseClick(toEditor, Qt::LeftButton);
    QCOMPARE(env.prompt.texts("question"), QStringList{replace});
    QCOMPARE(env.prompt.calls.last().title, QStringLiteral("ЛОРВИ|Редактор"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("МОЙ ТЕКСТ"));
    QCOMPARE(w->editorIndex->text(), QStringLiteral("654321"));
    QCOMPARE(w->editorCategory->currentText(), QStringLiteral("П"));
    QCOMPARE(w->tabWidget->currentIndex(), tab);

    env.prompt.answers = {true};
    QTest::mouseClick(toEditor, Qt::LeftButton);
    QCOMPARE(env.prompt.texts("question"), QStringList({replace, replace}));
    QCOMPARE(w->editorText->toPlainText(), replaced);
    // Even after a yes only the body is replaced; the index typed by the operator stays.
    QCOMPARE(w->editorIndex->text(), QStringLiteral("654321"));
    QCOMPARE(w->tabWidget->currentIndex(), 5);
}

void TestEditor::receivedTelegramSaves()
{
    open(ProcessModeCKS, 1);
    // The selection is set directly, without a file or a table row, since saving needs just its
    // name and text.
    w->selectedInputFile = State.pathInp() + QStringLiteral("/20261020/20261020u001");
    w->inputSelectedText = QStringLiteral("ЗЦЗЦ |ТЕКСТ #123 &ABC <b>x</b>\r\nНННН");
    Options.pathForSaveInInput = env.dir.path();
    const QString base = env.dir.path() + QStringLiteral("/сохр");
    // The filter decides both extension and treatment; with "Все" the extension typed in the name
    // does. The third case writes over the file of the second, so the ".tlg" checked below is the
    // one from the third.
    const struct
    {
        const char *filter;
        const char *name;
        const char *saved;
    } cases[] = {{"Текст (*.txt)", "сохр", "сохр.txt"},
                 {"ТЛГ (*.tlg)", "сохр", "сохр.tlg"},
                 {"Все (*.*)", "сохр.tlg", "сохр.tlg"}};
    for (const auto &c : cases) {
        env.prompt.fileNames = QStringList{env.dir.path() + "/" + QString::fromUtf8(c.name)};
        env.prompt.selectedFilters = QStringList{QString::fromUtf8(c.filter)};
        w->inputSaveText();
        // The suggested name joins the directory for saving with the received file's own name.
        QCOMPARE(env.prompt.calls.last().dir, env.dir.path() + QStringLiteral("/20261020u001"));
    }
    // Text form drops the marks "|", "#" and "&" but leaves "<b>" alone; the ".tlg" form keeps the
    // telegram unchanged.
    QCOMPARE(QString::fromUtf8(readWholeFile(base + ".txt")),
             QStringLiteral("ЗЦЗЦ ТЕКСТ 123 ABC <b>x</b>\r\nНННН"));
    QCOMPARE(QString::fromUtf8(readWholeFile(base + ".tlg")), w->inputSelectedText);

    env.prompt.fileNames = QStringList{base};
    env.prompt.selectedFilters = QStringList{QStringLiteral("PDF (*.pdf)")};
    w->inputSaveText();
    QVERIFY(QFile::exists(base + ".pdf"));
    QCOMPARE(readWholeFile(base + ".pdf").left(5), QByteArray("%PDF-"));
    QVERIFY(protocolText().contains(QStringLiteral("Входящий файл сохранен в ") + base + ".pdf"));
    // Hidden files would be temporary ones left behind by the saving.
    QStringList hidden = QDir(env.dir.path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(' ')));
    // A PDF the file system cuts short: an error line, no file.
    const QString cut = env.dir.path() + QStringLiteral("/обрезан");
    env.prompt.fileNames = QStringList{cut};
    env.prompt.selectedFilters = QStringList{QStringLiteral("PDF (*.pdf)")};
    {
        // Half the size of the good PDF lets the writing start but not finish. The limit lives in
        // its own block, so it is gone before the checks.
        FileSizeLimit limit(readWholeFile(base + ".pdf").size() / 2);
        QVERIFY(limit.ok());
        w->inputSaveText();
    }
    QVERIFY(!QFile::exists(cut + ".pdf"));
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка записи файла ") + cut + ".pdf"));
    hidden = QDir(env.dir.path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(' ')));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Comes last, so that without the tool the checks above have still been made.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess p;
    p.start(pdftotext, {base + ".pdf", QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The tags must be readable in the PDF; had the text been taken as HTML, they would be
    // missing.
    QVERIFY2(text.contains(QStringLiteral("<b>x</b>")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ЗЦЗЦ ТЕКСТ 123 ABC")));
}

void TestEditor::printPreview()
{
    open(ProcessModeCKS, 1);
    setIndex(QStringLiteral("123456"));
    w->editorText->setPlainText(QStringLiteral("ТЕКСТ"));
    QString preview;
    ModalDriver driver({[&](QWidget *m) {
        auto *d = qobject_cast<CPrintTxtDialog *>(m);
        QVERIFY(d);
        // The text is copied out before close(), as the dialog may not outlive the click.
        preview = d->textEdit->toPlainText();
        d->close();
    }});
    QTest::mouseClick(w->buttonEditorPrint, Qt::LeftButton);
    QVERIFY(driver.done());
    // The preview shows the telegram as it would be sent, with "-" and the six line feeds, less
    // the carriage returns.
    QCOMPARE(preview, QStringLiteral("П123456\n\n\n\nТЕКСТ-") + six);
}

// Both warnings after an attachment: they wrap within the page at 800 px, so the page needs no
// sideways scrolling and the cryptogram box and the time field stay in view.
void TestEditor::warningsWrapAt800_data()
{
    QTest::addColumn<int>("correction");
    QTest::newRow("built-in font") << 0;
    QTest::newRow("font +4") << 4;
}

void TestEditor::warningsWrapAt800()
{
    QFETCH(int, correction);
    // Set before the window is built, so that its layouts are made with the corrected font, and
    // kept until the test ends.
    const AppFontCorrection font(correction);
    open(ProcessModeCKS, 2);
    w->resize(800, 600);
    QApplication::processEvents();
    setIndex(QStringLiteral("12"));
    // 310 words exceed the limit of 300, and the 5000 zeros of the attachment take the length over
    // 5000 characters, so both size warnings appear along with the one for the short index.
    w->editorText->setPlainText(QString(310, QLatin1Char('X')).replace(QLatin1Char('X'), QStringLiteral("СЛОВО "))
                                + QStringLiteral("\r\n-&FILE-###") + QString(5000, QLatin1Char('0'))
                                + QStringLiteral("###-&FILE-\r\n"));
    for (int i = 0; i < 3; ++i) { // the layouts settle
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    QCOMPARE(w->editorIndexWarning->text() + w->editorSizeWarning->text(),
             QStringLiteral("Не указан Индекс. Количество слов превышено (не более 300 слов). "
                            "Длина телеграммы превышает 5000 сим."));
    auto *page = qobject_cast<QAbstractScrollArea *>(w->tabWidget->currentWidget());
    QVERIFY(page);
    QVERIFY(!page->horizontalScrollBar()->isVisible());
    for (QWidget *shown : {static_cast<QWidget *>(w->editorCheckBoxCrypto),
                           static_cast<QWidget *>(w->editorTime), static_cast<QWidget *>(w->editorSizeWarning)}) {
        // The position is taken relative to the window, and the whole widget must lie inside it,
        // so a partly hidden one fails as well.
        const QRect r(shown->mapTo(w.data(), QPoint(0, 0)), shown->size());
        QVERIFY2(w->rect().contains(r), qPrintable(shown->objectName()));
    }
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
