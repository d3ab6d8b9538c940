// The line prompts (number, one line, several lines), run modally and driven on their real
// buttons from zero timers.
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CUtils.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "dialogs/CStringDialog.h"
#include "dialogs/CTextDialog.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalDriver.h"
#include "widgets/screenRoom.h"
#include "widgets/textSize.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Sends real mouse events instead of calling click(), so a disabled button swallows the press. The
// tests that press a disabled "Набрать" or "Отправить" rely on this.
void press(QPushButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the text of a line edit by typing.
void retype(QLineEdit *edit, const QString &text)
{
    // Whatever exec put into the field goes first. The new text then arrives key by key, so the
    // field's length limit and its change handling act as they do for a user.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

// One of the two text prompts behind one face, so that one table serves both.
struct TextPrompt
{
    // Created by prompt() without a parent, so the caller owns it. The tests hold it in a
    // QScopedPointer, which deletes it even when a failed check returns early.
    QDialog *dialog;
    QPushButton *apply;
    QPushButton *cancel;
    QWidget *entry;
    // This and the two functions below capture the raw dialog pointer, so they may be called only
    // while the dialog is alive. The result is readable after exec because closing the prompt does
    // not delete it.
    std::function<QString()> text;
    std::function<int(const QString &)> exec;
    std::function<QString()> result;
    // Points into the global Options and not into the dialog, so the value can still be checked
    // after the prompt is gone.
    QRect *geometry; // the Options field it keeps its place in
};

// Builds a new dialog on each call. Any kind other than "string" gives the several-line prompt, so
// a mistyped kind in a table would quietly test CTextDialog.
TextPrompt prompt(const QString &kind)
{
    if (kind == QLatin1String("string")) {
        auto *d = new CStringDialog;
        return {d, d->buttonApply, d->buttonCancel, d->lineEdit,
                [d] { return d->lineEdit->text(); },
                [d](const QString &t) { return d->exec(t, QStringLiteral("Строка для передачи")); },
                [d] { return d->resultText; }, &Options.geometrySendString};
    }
    auto *d = new CTextDialog;
    return {d, d->buttonApply, d->buttonCancel, d->textEdit,
            [d] { return d->textEdit->toPlainText(); },
            [d](const QString &t) { return d->exec(t, QStringLiteral("Тест для передачи")); },
            [d] { return d->resultText; }, &Options.geometrySendText};
}

// Works by keys because the entry is known here only as a QWidget: Ctrl+A and Delete act the same
// way in a QLineEdit and in a QPlainTextEdit.
void clearEntry(QWidget *entry)
{
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry, Qt::Key_Delete);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, and init() runs before each of those rows as well.
class TestLinePrompts : public QObject
{
    Q_OBJECT

private slots:
    // Options and State are globals that the number prompt reads and writes. Without this reset, a
    // number recorded by one row would show up in the recent list of the next.
    void init()
    {
        Options.lastManualCallNumbers.clear();
        Options.abonents.clear();
        State.lastManualCallNumber.clear();
    }

    void numberBuild();
    void numberApply_data();
    void numberApply();
    void numberLengthGate();
    void numberRecentList();
    void numberCancel();
    void numberFromBook();

    void textBuild();
    void textApply_data();
    void textApply();
    void textEmptied_data();
    void textEmptied();
    void textGeometry_data();
    void textGeometry();
    void stringLimit();
    void textKeepsLineFeeds();
};

void TestLinePrompts::numberBuild()
{
    // Must be set before the dialog is constructed: exec is not called in this test, so the shown
    // number and the list can come only from the constructor.
    State.lastManualCallNumber = QStringLiteral("5550001");
    Options.lastManualCallNumbers = QStringList{QStringLiteral("5550001"), QStringLiteral("123456")};
    {
        CAbonentNumberDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Номер"));
        QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("5550001"));
        QCOMPARE(d.comboBox_Number->count(), 2);
        QCOMPARE(d.comboBox_Number->itemText(1), QStringLiteral("123456"));
        QCOMPARE(d.comboBox_Number->lineEdit()->maxLength(), 16);
        QVERIFY(d.buttonApply->isEnabled());
        // With an empty subscriber book the "..." button is not created at all, so the pointer is
        // null and must be tested before use.
        QVERIFY(!d.buttonSelect);
        QCOMPARE(d.buttonApply->text(), QStringLiteral("Набрать"));
        QCOMPARE(d.buttonCancel->text(), QStringLiteral("Отменить"));
    }
    // One subscriber is enough for the next dialog to get its "..." button. The first dialog is
    // already destroyed, so the two builds do not mix.
    Options.abonents = {CAbonent{QStringLiteral("ИВАНОВ"), QStringLiteral("123456"), {}, {}}};
    CAbonentNumberDialog d;
    QVERIFY(d.buttonSelect);
    QCOMPARE(d.buttonSelect->text(), QStringLiteral("..."));
    QCOMPARE(d.buttonSelect->width(), txtGUIWidth(d.buttonSelect, 4));
    // Positions inside the layout are settled only once the dialog is shown, so the check that
    // "..." stands to the right of the box has to come after this.
    d.show();
    QVERIFY(d.buttonSelect->geometry().left() >= d.comboBox_Number->geometry().right());
    QVERIFY(d.buttonApply->isDefault());
}

void TestLinePrompts::numberApply_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after the first press; empty when it accepted at once
    QTest::addColumn<QString>("result");
    QTest::newRow("digits") << "2345678" << QString() << "2345678";
    QTest::newRow("plus in place") << "12+345" << QString() << "12+345";
    // Eight characters are typed, which turns "Набрать" on. Cleaning drops "-" and the space and
    // leaves 123456, six characters, just enough for the second press to be accepted.
    QTest::newRow("separators") << "12-34 56" << "123456" << "123456";
    QTest::newRow("plus and brackets") << "+7(495)1234567" << "+74951234567" << "+74951234567";
    QTest::newRow("letters") << "89a0b1c2d3" << "890123" << "890123";
    QTest::newRow("16 digits") << "1234567890123456" << QString() << "1234567890123456";
    // Twenty digits are typed but the box takes 16. What remains is already clean, so the first
    // press accepts it and the shown column stays empty.
    QTest::newRow("typing stops at 16") << "12345678901234567890" << QString() << "1234567890123456";
    // the Unicode decimal digits stay (the procedure refuses them when it dials)
    QTest::newRow("arabic-indic") << QStringLiteral("١٢٣٤٥٦-") << QStringLiteral("١٢٣٤٥٦")
                                  << QStringLiteral("١٢٣٤٥٦");
}

// The steps are queued before exec, because exec blocks until the dialog closes. A failed check
// inside a step returns from that lambda only, not from the test.
void TestLinePrompts::numberApply()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    CAbonentNumberDialog d;
    QList<ModalDriver::Step> steps;
    steps << [&](QWidget *w) {
        QCOMPARE(w, &d);
        retype(d.comboBox_Number->lineEdit(), typed);
        press(d.buttonApply);
    };
    // The second step is queued only for rows whose text the first press rewrites. In the other
    // rows the dialog has already closed by then.
    if (!shown.isEmpty()) {
        steps << [&](QWidget *) {
            QVERIFY(d.isVisible());
            QCOMPARE(d.comboBox_Number->currentText(), shown);
            // A press that merely cleans must not record the number. It enters the recent list
            // only when the dialog accepts.
            QVERIFY(Options.lastManualCallNumbers.isEmpty());
            press(d.buttonApply);
        };
    }
    ModalDriver driver(steps);
    QCOMPARE(d.exec(QString(), QStringLiteral("Номер абонента")), 1);
    QVERIFY(driver.done());
    QCOMPARE(d.windowTitle(), QStringLiteral("Номер абонента"));
    QCOMPARE(d.resultText, result);
    // init() emptied the list, so exactly one entry is expected, and it is the cleaned number and
    // not the typed one.
    QCOMPARE(Options.lastManualCallNumbers, QStringList{result});
}

// Five characters keep "Набрать" off, six turn it on, also after a cleaning that shortened the
// number; a number given to exec is cut to the box's 16 characters.
void TestLinePrompts::numberLengthGate()
{
    // Five characters are preset through State, so the gate is seen to hold straight after
    // construction, before exec sets any text.
    State.lastManualCallNumber = QStringLiteral("12345");
    CAbonentNumberDialog d;
    QVERIFY(!d.buttonApply->isEnabled());
    ModalDriver driver({[&](QWidget *) {
                            QVERIFY(!d.buttonApply->isEnabled());
                            QTest::keyClicks(d.comboBox_Number->lineEdit(), QStringLiteral("6"));
                            QVERIFY(d.buttonApply->isEnabled());
                            QTest::keyClick(d.comboBox_Number->lineEdit(), Qt::Key_Backspace);
                            QVERIFY(!d.buttonApply->isEnabled());
                            // The gate counts characters and not digits: "12345-" has six and
                            // turns the button on, although only five survive the cleaning.
                            QTest::keyClicks(d.comboBox_Number->lineEdit(), QStringLiteral("-"));
                            QVERIFY(d.buttonApply->isEnabled());
                            press(d.buttonApply); // "12345-" shrinks to five digits
                        },
                        [&](QWidget *) {
                            // The press replaced "12345-" by "12345" and kept the dialog open. The
                            // shortened text passes through the gate again and turns the button
                            // off.
                            QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("12345"));
                            QVERIFY(!d.buttonApply->isEnabled());
                            press(d.buttonApply); // disabled: nothing happens
                            QVERIFY(d.isVisible());
                            press(d.buttonCancel);
                        }});
    QCOMPARE(d.exec(QStringLiteral("12345"), QStringLiteral("Номер абонента")), 0);
    QVERIFY(driver.done());
    // Neither the cleaning press nor the cancel may leave a trace in the recent numbers.
    QVERIFY(Options.lastManualCallNumbers.isEmpty());

    // Here the long number comes through exec and not from the keyboard. Of its 20 digits the
    // first 16 stay, and as they are clean one press is enough.
    CAbonentNumberDialog longer;
    ModalDriver accept({[&](QWidget *) {
        QCOMPARE(longer.comboBox_Number->currentText(), QStringLiteral("1234567890123456"));
        press(longer.buttonApply);
    }});
    QCOMPARE(longer.exec(QStringLiteral("12345678901234567890"), QString()), 1);
    QVERIFY(accept.done());
    QCOMPARE(longer.resultText, QStringLiteral("1234567890123456"));
}

// A repeated number stays once; the list is sorted by character code ("+" before digits).
void TestLinePrompts::numberRecentList()
{
    // Starts out of order on purpose, so the final comparison proves that the list gets sorted and
    // not merely appended to.
    Options.lastManualCallNumbers = QStringList{QStringLiteral("777777"), QStringLiteral("222222")};
    // Two of the four numbers are already in the list and two are new, so it grows from two
    // entries to four. "+19999" passes the six-character gate because the plus counts.
    for (const QString &n : {QStringLiteral("222222"), QStringLiteral("+19999"),
                             QStringLiteral("100000"), QStringLiteral("777777")}) {
        CAbonentNumberDialog d;
        ModalDriver driver({[&](QWidget *) { press(d.buttonApply); }});
        QCOMPARE(d.exec(n, QStringLiteral("Номер абонента")), 1);
        QVERIFY(driver.done());
    }
    QCOMPARE(Options.lastManualCallNumbers,
             (QStringList{"+19999", "100000", "222222", "777777"}));
    // A new dialog is built because the list is read at construction. It must offer the entries in
    // the stored order.
    CAbonentNumberDialog d;
    QCOMPARE(d.comboBox_Number->count(), 4);
    QCOMPARE(d.comboBox_Number->itemText(0), QStringLiteral("+19999"));
}

// "Отменить" and the window's close button return 0 and change nothing.
void TestLinePrompts::numberCancel()
{
    // Holds a number other than the one passed to exec, so both an unwanted addition and an
    // unwanted clearing would show.
    Options.lastManualCallNumbers = QStringList{QStringLiteral("222222")};
    CAbonentNumberDialog a;
    ModalDriver byButton({[&](QWidget *) { press(a.buttonCancel); }});
    QCOMPARE(a.exec(QStringLiteral("123456"), QString()), 0);
    QVERIFY(byButton.done());
    CAbonentNumberDialog b;
    // Closes the window itself without touching a button. This path must give the same 0 as
    // "Отменить".
    ModalDriver byWindow({[&](QWidget *w) { w->close(); }});
    QCOMPARE(b.exec(QStringLiteral("123456"), QString()), 0);
    QVERIFY(byWindow.done());
    QCOMPARE(Options.lastManualCallNumbers, QStringList{QStringLiteral("222222")});
}

// "..." picks two subscribers in the book: their numbers joined by "," and cut to 16
// characters; the first "Набрать" drops the comma, the second dials.
void TestLinePrompts::numberFromBook()
{
    // The two eight-digit numbers and the comma make 17 characters, one more than the box holds.
    // That is what forces the cut checked below.
    Options.abonents = {CAbonent{QStringLiteral("А"), QStringLiteral("98765432"), {}, {}},
                        CAbonent{QStringLiteral("Б"), QStringLiteral("23456789"), {}, {}}};
    // A copy taken beforehand, compared at the end to prove that picking from the book does not
    // alter it.
    const QList<CAbonent> book = Options.abonents;
    CAbonentNumberDialog d;
    QWidget *bookDialog = nullptr;
    // The click opens the book over the prompt, so the next step receives the book's window and
    // the step after it the prompt again.
    ModalDriver driver({[&](QWidget *) { press(d.buttonSelect); },
                        [&](QWidget *w) {
                            auto *list = qobject_cast<CAbonentListDialog *>(w);
                            QVERIFY(list);
                            // Kept only to show after exec that this step got past its cast. The
                            // pointer is compared with null and not used to reach the dialog.
                            bookDialog = w;
                            QVERIFY(!list->parent());
                            QVERIFY(list->selectMode);
                            list->table->setCurrentCell(0, 0);
                            list->table->selectAll();
                            press(list->buttonSelect);
                        },
                        [&](QWidget *w) {
                            QCOMPARE(w, &d);
                            // Б's number comes first although А leads in Options.abonents. Eight
                            // digits, the comma and seven digits fill the 16 characters, so the
                            // final 2 of 98765432 is lost.
                            QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("23456789,9876543"));
                            press(d.buttonApply);
                        },
                        [&](QWidget *) {
                            // Without the comma 15 digits remain. They are clean, so the next
                            // press accepts them.
                            QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("234567899876543"));
                            press(d.buttonApply);
                        }});
    QCOMPARE(d.exec(QString(), QStringLiteral("Номер абонента")), 1);
    QVERIFY(driver.done());
    QVERIFY(bookDialog);
    QCOMPARE(d.resultText, QStringLiteral("234567899876543"));
    QCOMPARE(Options.abonents, book);
}

void TestLinePrompts::textBuild()
{
    CStringDialog s;
    QCOMPARE(s.windowTitle(), QStringLiteral("Строка"));
    QCOMPARE(s.buttonApply->text(), QStringLiteral("Отправить"));
    QCOMPARE(s.buttonCancel->text(), QStringLiteral("Отменить"));
    QVERIFY(!s.buttonApply->isEnabled());
    // 80 characters wide, as far as the screen allows
    QCOMPARE(s.lineEdit->width(), qMin(txtGUIWidth(s.lineEdit, 80), screenRoom(&s).width()));
    CTextDialog t;
    QCOMPARE(t.windowTitle(), QStringLiteral("Строка"));
    QCOMPARE(t.buttonApply->text(), QStringLiteral("Отправить"));
    QVERIFY(!t.buttonApply->isEnabled());
    QCOMPARE(t.textEdit->minimumWidth(), 600);
}

void TestLinePrompts::textApply_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after the first press; empty when it accepted at once
    QTest::addColumn<QString>("result");
    // Gives both prompts the same four cases. The kind stays a plain C string because addRow
    // formats it into the row name with %s, as in "text clean".
    for (const char *kind : {"string", "text"}) {
        const QString k = QLatin1String(kind);
        // Turning small letters into capitals counts as a change, so this text needs a second
        // press although no character is lost.
        QTest::addRow("%s lower case", kind) << k << QString() << QStringLiteral("привет, мир")
                                             << QStringLiteral("ПРИВЕТ, МИР") << QStringLiteral("ПРИВЕТ, МИР");
        QTest::addRow("%s clean", kind) << k << QString() << QStringLiteral("ЗЦЗЦ 123 ABC")
                                        << QString() << QStringLiteral("ЗЦЗЦ 123 ABC");
        // Only the leading "@" is dropped; the letter after it stays and is sent as ordinary text.
        QTest::addRow("%s adapter command", kind) << k << QString() << QStringLiteral("@L ЖДИТЕ")
                                                  << QStringLiteral("L ЖДИТЕ") << QStringLiteral("L ЖДИТЕ");
        // Nothing is typed here: the text given to exec must by itself turn "Отправить" on and go
        // out unchanged at the first press.
        QTest::addRow("%s initial text", kind) << k << QStringLiteral("ВАШ") << QString()
                                               << QString() << QStringLiteral("ВАШ");
    }
}

// Cleaning changes what was typed: the cleaned text is shown and a second press sends it;
// a clean text goes at the first press.
void TestLinePrompts::textApply()
{
    QFETCH(QString, kind);
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    TextPrompt p = prompt(kind);
    QScopedPointer<QDialog> owner(p.dialog);
    QList<ModalDriver::Step> steps;
    steps << [&](QWidget *w) {
        QCOMPARE(w, p.dialog);
        // Checked before typing: the button starts on only when exec was given some text.
        QCOMPARE(p.apply->isEnabled(), !initial.isEmpty());
        typeText(p.entry, typed);
        QVERIFY(p.apply->isEnabled());
        press(p.apply);
    };
    if (!shown.isEmpty()) {
        steps << [&](QWidget *) {
            QVERIFY(p.dialog->isVisible());
            QCOMPARE(p.text(), shown);
            press(p.apply);
        };
    }
    ModalDriver driver(steps);
    QCOMPARE(p.exec(initial), 1);
    QVERIFY(driver.done());
    QCOMPARE(p.result(), result);
}

void TestLinePrompts::textEmptied_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("string") << "string";
    QTest::newRow("text") << "text";
}

// An emptied entry turns "Отправить" off; an entry that cleaning empties stays open, empty,
// with "Отправить" off.
void TestLinePrompts::textEmptied()
{
    QFETCH(QString, kind);
    TextPrompt p = prompt(kind);
    QScopedPointer<QDialog> owner(p.dialog);
    ModalDriver driver({[&](QWidget *) {
                            typeText(p.entry, QStringLiteral("АБВ"));
                            QVERIFY(p.apply->isEnabled());
                            clearEntry(p.entry);
                            QVERIFY(p.text().isEmpty());
                            QVERIFY(!p.apply->isEnabled());
                            // Three characters turn the button on, so the press gets through, but
                            // cleaning removes every one of them and nothing is left to send.
                            typeText(p.entry, QStringLiteral("@~@"));
                            press(p.apply);
                        },
                        [&](QWidget *) {
                            QVERIFY(p.dialog->isVisible());
                            QVERIFY(p.text().isEmpty());
                            QVERIFY(!p.apply->isEnabled());
                            // This press lands on a disabled button, so the dialog must still be
                            // open on the next line.
                            press(p.apply);
                            QVERIFY(p.dialog->isVisible());
                            press(p.cancel);
                        }});
    QCOMPARE(p.exec(QString()), 0);
    QVERIFY(driver.done());
}

void TestLinePrompts::textGeometry_data()
{
    // Borrows the rows "string" and "text", so both prompts go through the same geometry checks.
    textEmptied_data();
}

// The place is kept when the prompt is closed, not when it sends, and taken again with
// saveWindowPos.
void TestLinePrompts::textGeometry()
{
    QFETCH(QString, kind);
    Options.saveWindowPos = true;
    {
        // This prompt is built only to reach its Options field. It is destroyed before the next
        // block, whose dialog then starts with no stored place.
        TextPrompt p = prompt(kind);
        QScopedPointer<QDialog> owner(p.dialog);
        *p.geometry = QRect();
    }
    {
        TextPrompt p = prompt(kind);
        QScopedPointer<QDialog> owner(p.dialog);
        ModalDriver driver({[&](QWidget *) {
            typeText(p.entry, QStringLiteral("ДА"));
            press(p.apply);
        }});
        QCOMPARE(p.exec(QString()), 1);
        QVERIFY(driver.done());
        // The field was emptied above, so an empty rectangle here shows that sending did not write
        // to it.
        QCOMPARE(*p.geometry, QRect());
    }
    // Wider than the text editor's minimum of 600. A rectangle below the dialog's minimum size
    // would be enlarged, and the comparison would fail.
    const QRect place(40, 50, 1000, 200);
    {
        TextPrompt p = prompt(kind);
        QScopedPointer<QDialog> owner(p.dialog);
        ModalDriver driver({[&](QWidget *w) {
            w->setGeometry(place);
            press(p.cancel);
        }});
        QCOMPARE(p.exec(QString()), 0);
        QVERIFY(driver.done());
        QCOMPARE(*p.geometry, place);
    }
    {
        // The stored place is applied during construction, so it can be checked without show or
        // exec.
        TextPrompt p = prompt(kind);
        QScopedPointer<QDialog> owner(p.dialog);
        QCOMPARE(p.dialog->geometry(), place);
    }
    // The rectangle is still stored at this point, so the last dialog differs from it only because
    // the option is now off.
    Options.saveWindowPos = false;
    TextPrompt p = prompt(kind);
    QScopedPointer<QDialog> owner(p.dialog);
    QVERIFY(p.dialog->geometry() != place);
}

void TestLinePrompts::stringLimit()
{
    CStringDialog d;
    ModalDriver driver({[&](QWidget *) {
        // Ninety characters are typed and 80 stay. The later ten are refused by the field itself,
        // so the one press that follows has nothing to clean and sends at once.
        typeText(d.lineEdit, QString(90, QLatin1Char('7')));
        QCOMPARE(d.lineEdit->text(), QString(80, QLatin1Char('7')));
        press(d.buttonApply);
    }});
    QCOMPARE(d.exec(QString(), QString()), 1);
    QVERIFY(driver.done());
    QCOMPARE(d.resultText, QString(80, QLatin1Char('7')));
}

void TestLinePrompts::textKeepsLineFeeds()
{
    CTextDialog d;
    ModalDriver driver({[&](QWidget *) {
        // The text is in capitals already, so the line feed is the only thing cleaning could
        // touch. Acceptance at the first press shows that it counts as clean.
        typeText(d.textEdit, QStringLiteral("ПЕРВАЯ\nВТОРАЯ"));
        press(d.buttonApply);
    }});
    QCOMPARE(d.exec(QString(), QString()), 1);
    QVERIFY(driver.done());
    QCOMPARE(d.resultText, QStringLiteral("ПЕРВАЯ\nВТОРАЯ"));
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestLinePrompts)
#include "tst_lineprompts.moc"
