// The send dialog as the editor's send command runs it: the rows of each procedure, the number
// field's cleaning, the recent numbers, the geometry and the two book pickers.
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CUtils.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentListsListDialog.h"
#include "dialogs/CSendTlgDialog.h"
#include "tests/support/AppFontCorrection.h"
#include "tests/support/HeaderPaint.h"
#include "tests/support/ModalScript.h"
#include "widgets/screenRoom.h"
#include "widgets/textSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {

// The width of a number field that shows n digits whole.
int digitsWide(const QComboBox *c, int n)
{
    // Expected widths are given as a number of digits and measured with the box's own font, so the
    // tests hold for any font size.
    return comboWidthFor(c, QString(n, QLatin1Char('0')));
}

// Typed character by character, also characters without a key of their own.
void type(QWidget *w, const QString &text)
{
    // A line edit inserts the text carried by the event, so the key code may stay unknown; this is
    // what lets the Arabic-Indic digits through. Each character is a separate change, and the
    // dialog cleans the field after each one.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void press(QPushButton *button)
{
    // A missing button fails the test instead of crashing it. The check returns from this helper
    // only, so the caller goes on.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A radio button takes clicks on its mark and caption, not on the rest of its row.
void clickRadio(QRadioButton *button)
{
    // The point is 8 pixels from the left edge at half height, on the mark itself. A click at the
    // centre, the default, could land on the empty part of a wide row.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

} // namespace

// The dialog builds its rows from the globals Options, State and TlgThread, so each test sets
// those first and then constructs it. Rows that do not apply are null pointers. Tests that run a
// modal window register its handler with whenModal before the call that opens it, because that
// call blocks until the window closes.
class TestSendTlgDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // SKK is the starting procedure because the number field, which most tests here are about,
        // exists only there; construction() sets its own mode for each row.
        Options.processMode = ProcessModeSKK;
        Options.saveWindowPos = false;
        Options.geometrySendTlg = QRect();
        // Turned on so that a missing check box in construction() is due to the procedure and not
        // to this option.
        Options.enableProtectedSend = true;
        Options.lastSKKCallNumbers.clear();
        // Empty books mean no picker buttons; the picking tests fill the one they need.
        Options.abonents.clear();
        Options.abonentLists.clear();
        State.manual = false;
        State.callActive = false;
        // The starting state is a line that can send: connected, status 0, nothing queued.
        // construction() varies the status and the queued text, while connected and transmitDone
        // keep these values throughout.
        TlgThread.connected = true;
        TlgThread.lineStatus = 0;
        TlgThread.transmitDone = true;
        TlgThread.sendBuffer.text.clear();
    }

    void construction_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("call");
        QTest::addColumn<int>("lineStatus");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<QString>("sendCaption");
        QTest::addColumn<bool>("number");   // number, "ЦКС" box and time rows
        QTest::addColumn<int>("radios");    // 0 none, 1 line disabled, 2 line enabled
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("sendEnabled");
        const QString send = QStringLiteral("Отправить");
        // Of all the rows, only manual CKS work changes the caption of the send button.
        QTest::newRow("CKS manual") << 0 << true << false << 0 << QString()
                                    << QStringLiteral("Сохранить для отправки") << false << 0
                                    << false << true;
        QTest::newRow("CKS automatic")
            << 0 << false << false << 0 << QString() << send << false << 0 << false << true;
        // An active call alone brings no line choice: SKK needs manual work and a call together,
        // as this row and the next two show.
        QTest::newRow("SKK automatic")
            << 1 << false << true << 0 << QString() << send << true << 0 << false << false;
        QTest::newRow("SKK manual, no call")
            << 1 << true << false << 0 << QString() << send << true << 0 << false << false;
        QTest::newRow("SKK manual in a call")
            << 1 << true << true << 0 << QString() << send << true << 2 << false << false;
        // A fault keeps the line choice visible but disabled.
        QTest::newRow("SKK in a call, line fault")
            << 1 << true << true << 1 << QString() << send << true << 1 << false << false;
        // The direct procedure offers the choice without a call and without manual work. Send is
        // enabled at once because there is no number to wait for.
        QTest::newRow("direct") << 2 << false << false << 0 << QString() << send << false << 2
                                << true << true;
        // Text still waiting in the send buffer disables the line choice even though the status is
        // 0.
        QTest::newRow("direct, text queued") << 2 << false << false << 0 << QStringLiteral("X")
                                             << send << false << 1 << true << true;
        QTest::newRow("direct, no signal") << 2 << true << false << 2 << QString() << send
                                           << false << 1 << true << true;
    }
    void construction()
    {
        QFETCH(int, mode);
        QFETCH(bool, manual);
        QFETCH(bool, call);
        QFETCH(int, lineStatus);
        QFETCH(QString, queued);
        QFETCH(QString, sendCaption);
        QFETCH(bool, number);
        QFETCH(int, radios);
        QFETCH(bool, protect);
        QFETCH(bool, sendEnabled);
        // All of this must be in place before the constructor runs, since the checks below look at
        // the rows it has built.
        Options.processMode = mode;
        State.manual = manual;
        State.callActive = call;
        TlgThread.lineStatus = lineStatus;
        TlgThread.sendBuffer.text = queued;

        CSendTlgDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Отправка телеграммы"));
        QCOMPARE(d.pushButton_Send->text(), sendCaption);
        QCOMPARE(d.pushButton_Cancel->text(), QStringLiteral("Отменить"));
        QCOMPARE(d.pushButton_Send->isEnabled(), sendEnabled);
        QCOMPARE(d.comboBox_Number != nullptr, number);
        QCOMPARE(d.checkBox_CKS != nullptr, number);
        // The time row belongs to modes 1 and 2, so unlike the number it is also there in the
        // direct procedure.
        QCOMPARE(d.dateTimeEdit != nullptr, mode != 0);
        QCOMPARE(d.radioButton_Line != nullptr, radios != 0);
        QCOMPARE(d.radioButton_Save != nullptr, radios != 0);
        // Guaranteed transmission only where it exists: never in SKK mode.
        QCOMPARE(d.checkBox_Protected != nullptr, protect);
        QVERIFY(!d.pushButton_Abonents && !d.pushButton_Lists);
        if (radios) {
            QCOMPARE(d.radioButton_Line->isEnabled(), radios == 2);
            // Saving is the preselected choice even where the line is enabled, so sending on the
            // line takes a click.
            QVERIFY(d.radioButton_Save->isChecked());
            QCOMPARE(d.radioButton_Save->text(),
                     mode == 1 ? QStringLiteral("Сохранить для отправки: ")
                               : QStringLiteral("Сохранить для отправки после: "));
        }
        if (number) {
            QVERIFY(!d.checkBox_CKS->isChecked());
            QCOMPARE(d.checkBox_CKS->text(), QStringLiteral("ЦКС"));
        }
        if (d.dateTimeEdit)
            QCOMPARE(d.dateTimeEdit->displayFormat(), QStringLiteral("dd.MM.yyyy hh:mm"));
        d.setText(QStringLiteral("ЗЦЗЦ <B>Т</B>"));
        QVERIFY(d.textEdit->isReadOnly());
    }

    void numberCleaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("widthDigits");
        // A comma stays only after at least six characters, so here it is dropped and the five
        // digits are too short to be valid.
        QTest::newRow("five and a comma") << "12345," << "12345" << false << 25 << 16;
        // The accepted comma already makes room for a second number, but that number is still
        // empty, so the entry is not valid yet. In these rows the limit is 16 plus 9 for each
        // number: 25, 34 and 43.
        QTest::newRow("six and a comma") << "123456," << "123456," << false << 34 << 32;
        QTest::newRow("two numbers") << "123456,654321" << "123456,654321" << true << 34 << 32;
        QTest::newRow("letters and signs") << "+7 (12) 345-6ab" << "+7123456" << true << 25 << 16;
        // These digits are kept and counted like ASCII ones, whereas CReSendTlgDialog::cleanNumber
        // drops them.
        QTest::newRow("other decimal digits")
            << QStringLiteral("١٢٣٤٥٦") << QStringLiteral("١٢٣٤٥٦") << true << 25 << 16;
        // A third number raises the length limit again, but the field stays as wide as for two.
        QTest::newRow("three numbers")
            << "111111,222222,333333" << "111111,222222,333333" << true << 43 << 32;
    }
    void numberCleaning()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        QFETCH(int, maxLength);
        QFETCH(int, widthDigits);
        CSendTlgDialog d(nullptr);
        QLineEdit *edit = d.comboBox_Number->lineEdit();
        // Typing key by key matters: the comma of "12345," is judged against the five digits
        // present when it arrives.
        type(edit, typed);
        QCOMPARE(d.comboBox_Number->currentText(), shown);
        QCOMPARE(d.numberValid, valid);
        // In SKK mode without a line choice, the button depends on the number alone.
        QCOMPARE(d.pushButton_Send->isEnabled(), valid);
        QCOMPARE(edit->maxLength(), maxLength);
        QCOMPARE(d.comboBox_Number->width(), digitsWide(d.comboBox_Number, widthDigits));
    }

    // "12-345,6" pasted keeps the comma at first (six characters before it, the hyphen
    // counted) and loses it on the second pass: the button follows the text that stays.
    void pasteCleanedTwice_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one number in the end") << "12-345,6" << "123456" << true;
        // Only five characters stand before the comma, the hyphen included, so it does not survive
        // even the first pass, and five digits remain.
        QTest::newRow("still short") << "1-234,5" << "12345" << false;
        // Each part has six digits once the hyphens are gone, so the comma stays through both
        // passes.
        QTest::newRow("two numbers") << "123-456,76-54-32" << "123456,765432" << true;
    }
    void pasteCleanedTwice()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        CSendTlgDialog d(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QLineEdit *edit = d.comboBox_Number->lineEdit();
        edit->setFocus();
        QApplication::clipboard()->setText(pasted);
        // Pasting delivers the whole text as one change, so the cleaning meets hyphens and comma
        // together, which typing cannot produce.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.comboBox_Number->currentText(), shown);
        QCOMPARE(d.numberValid, valid);
        QCOMPARE(d.pushButton_Send->isEnabled(), valid);
        // One number more than there are commas: "123456,765432" has one comma, so two numbers and
        // the width of 32 digits.
        const int numbers = shown.count(QLatin1Char(',')) + 1;
        QCOMPARE(d.comboBox_Number->width(), digitsWide(d.comboBox_Number, numbers == 1 ? 16 : 32));
    }

    void maximumNeverLowered()
    {
        CSendTlgDialog d(nullptr);
        QLineEdit *edit = d.comboBox_Number->lineEdit();
        QTest::keyClicks(edit, QStringLiteral("123456,654321"));
        QCOMPARE(edit->maxLength(), 34);
        // Seven backspaces remove ",654321", the comma and six digits, and leave one complete
        // number. The length limit stays at 34, while the width goes back to that of a single
        // number.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("123456"));
        QCOMPARE(edit->maxLength(), 34);
        QCOMPARE(d.comboBox_Number->width(), digitsWide(d.comboBox_Number, 16));
        // A line choice accepts without a number.
        State.manual = true;
        State.callActive = true;
        // A second dialog is needed because the line choice is built from the state at
        // construction. Its number is empty, so Send depends on the radio buttons: enabled for the
        // line, disabled again for saving.
        CSendTlgDialog line(nullptr);
        QVERIFY(!line.pushButton_Send->isEnabled());
        clickRadio(line.radioButton_Line);
        QVERIFY(line.pushButton_Send->isEnabled());
        clickRadio(line.radioButton_Save);
        QVERIFY(!line.pushButton_Send->isEnabled());
    }

    void recentNumbersAndGeometry()
    {
        Options.lastSKKCallNumbers = QStringList{QStringLiteral("333333"), QStringLiteral("111111"),
                                      QStringLiteral("12345678901234567890")};
        Options.saveWindowPos = true;
        {
            CSendTlgDialog d(nullptr);
            // The first entry stands in the field; the longest entry fits.
            QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("333333"));
            QVERIFY(d.pushButton_Send->isEnabled());
            QVERIFY(d.comboBox_Number->lineEdit()->maxLength() >= 20);
            // A stored rectangle of width 0: the default size.
            QCOMPARE(d.width(), txtGUIWidth(&d, 70));
            QCOMPARE(d.height(), 500);
            // The number is already in the list, so accepting must not add it twice; three entries
            // remain.
            d.setNumber(QStringLiteral("111111"));
            // The handler is registered first, since exec() does not return until the button has
            // been pressed.
            whenModal<CSendTlgDialog>([](CSendTlgDialog *w) {
                press(w->pushButton_Send);
            });
            QCOMPARE(d.exec(), 1);
        }
        // Sorted as text, the twenty-digit number stands between the others because "12" comes
        // after "11" and before "33"; by value it would be last.
        QCOMPARE(Options.lastSKKCallNumbers,
                 (QStringList{"111111", "12345678901234567890", "333333"}));
        // Accepting stores no geometry; cancelling does.
        QCOMPARE(Options.geometrySendTlg, QRect());
        {
            // The field starts with a recent number again, and cancelling must leave the list at
            // three entries.
            CSendTlgDialog d(nullptr);
            d.setGeometry(40, 50, 900, 620);
            whenModal<CSendTlgDialog>([](CSendTlgDialog *w) {
                press(w->pushButton_Cancel);
            });
            QCOMPARE(d.exec(), 0);
        }
        QCOMPARE(Options.geometrySendTlg.size(), QSize(900, 620));
        QCOMPARE(Options.lastSKKCallNumbers.size(), 3);
        // saveWindowPos is still on, so a new dialog opens at the size just stored by cancelling.
        CSendTlgDialog again(nullptr);
        QCOMPARE(again.size(), QSize(900, 620));
        // setNumber: the button follows the given text's length.
        again.setNumber(QStringLiteral("12345"));
        QVERIFY(!again.pushButton_Send->isEnabled());
    }

    void bookPick()
    {
        const QString longNumber = QStringLiteral("12345678901");
        // The joined result has 35 characters, three times eleven plus two commas, while a field
        // for one number takes 25. The limit must be raised before the text is set, or the last
        // number would be cut.
        Options.abonents = {CAbonent{QStringLiteral("В"), longNumber, QString(), QString()},
                            CAbonent{QStringLiteral("Б"), QStringLiteral("22345678901"),
                                     QString(), QString()},
                            CAbonent{QStringLiteral("А"), QStringLiteral("32345678901"),
                                     QString(), QString()}};
        CSendTlgDialog d(nullptr);
        QVERIFY(d.pushButton_Abonents);
        QCOMPARE(d.pushButton_Abonents->text(), QStringLiteral("Абоненты"));
        QVERIFY(!d.pushButton_Lists);
        whenModal<CAbonentListDialog>([](CAbonentListDialog *book) {
            // The picker is opened for choosing, not for editing, and without a parent.
            QVERIFY(book->selectMode && !book->parent());
            book->table->setCurrentCell(0, 0);
            book->table->selectAll();
            press(book->buttonSelect);
        });
        // The click returns only after the book has closed, so the handler above has run and the
        // field is filled by the next check.
        press(d.pushButton_Abonents);
        // Three eleven-digit numbers: nothing is cut.
        const QString all = QStringLiteral("12345678901,22345678901,32345678901");
        // The numbers arrive in the order of the book's entries, joined by commas without spaces.
        QCOMPARE(d.comboBox_Number->currentText(), all);
        QVERIFY(d.numberValid);
    }

    // The book picked from here at the largest correction opens as wide as its columns need,
    // within the screen, its captions whole as the header paints them.
    void bookAtLargeFont()
    {
        // Set before either window is built, so both are laid out with the corrected font.
        AppFontCorrection font(10);
        Options.abonents = {CAbonent{QStringLiteral("ИВАНОВ И.И."), QStringLiteral("2223322"), QStringLiteral("П"),
                                     QStringLiteral("бухгалтерия")}};
        CSendTlgDialog d(nullptr);
        QVERIFY(d.pushButton_Abonents);
        // A failed check leaves only the handler, and a handler that is not called reports
        // nothing. The flag is set after the last check, so it catches both cases.
        bool checked = false;
        whenModal<CAbonentListDialog>([&checked](CAbonentListDialog *book) {
            QHeaderView *header = book->table->horizontalHeader();
            // With the whole table selected the header paints its sections as selected, which a
            // style may draw in bolder, wider letters.
            book->table->selectAll();
            const QStringList cuts = headerpaint::cuts(headerpaint::paint(header));
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QStringLiteral("; "))));
            const int room = screenRoom(book).width();
            QVERIFY(book->width() <= room);
            // Scrolling sideways is allowed only when the screen is used up: with 800 pixels of
            // room a book 800 wide may scroll, one 700 wide may not.
            QVERIFY(book->width() == room || !book->table->horizontalScrollBar()->isVisible());
            checked = true;
            // Closing ends the modal loop, so the press below can return.
            book->close();
        });
        press(d.pushButton_Abonents);
        QVERIFY(checked);
    }

    void listPick()
    {
        Options.abonentLists = {CAbonentList{QStringLiteral("СПИСОК"),
                                             {QStringLiteral("111111"), QStringLiteral("222222")},
                                             QString()}};
        CSendTlgDialog d(nullptr);
        QVERIFY(d.pushButton_Lists);
        QCOMPARE(d.pushButton_Lists->text(), QStringLiteral("Cписки"));
        // The caption begins with a Latin C, which looks the same as the Cyrillic letter. Retyping
        // the word entirely in Cyrillic would fail here.
        QVERIFY(d.pushButton_Lists->text().startsWith(QLatin1Char('C')));
        whenModal<CAbonentListsListDialog>([](CAbonentListsListDialog *lists) {
            lists->table->setCurrentCell(0, 2);
            press(lists->buttonSelect);
        });
        press(d.pushButton_Lists);
        // Choosing one list puts all its numbers into the field, joined by a comma in the order
        // they are stored.
        QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("111111,222222"));
        QVERIFY(d.comboBox_Number->lineEdit()->maxLength() >= 25);
    }
};

QTEST_MAIN(TestSendTlgDialog)
#include "tst_sendtlgdialog.moc"
