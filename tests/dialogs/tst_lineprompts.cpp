// The line prompts (number, one line, several lines), run modally and driven on their real
// buttons from zero timers.
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CUtils.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

void press(QPushButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the text of a line edit by typing.
void retype(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

} // namespace

class TestLinePrompts : public QObject
{
    Q_OBJECT

private slots:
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
};

void TestLinePrompts::numberBuild()
{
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
        QVERIFY(!d.buttonSelect);
        QCOMPARE(d.buttonApply->text(), QStringLiteral("Набрать"));
        QCOMPARE(d.buttonCancel->text(), QStringLiteral("Отменить"));
    }
    Options.abonents = {CAbonent{QStringLiteral("ИВАНОВ"), QStringLiteral("123456"), {}, {}}};
    CAbonentNumberDialog d;
    QVERIFY(d.buttonSelect);
    QCOMPARE(d.buttonSelect->text(), QStringLiteral("..."));
    QCOMPARE(d.buttonSelect->width(), CUtils::txtGUIWidth(d.buttonSelect, 4));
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
    QTest::newRow("separators") << "12-34 56" << "123456" << "123456";
    QTest::newRow("plus and brackets") << "+7(495)1234567" << "+74951234567" << "+74951234567";
    QTest::newRow("letters") << "89a0b1c2d3" << "890123" << "890123";
    QTest::newRow("16 digits") << "1234567890123456" << QString() << "1234567890123456";
    QTest::newRow("typing stops at 16") << "12345678901234567890" << QString() << "1234567890123456";
    // the Unicode decimal digits stay (the procedure refuses them when it dials)
    QTest::newRow("arabic-indic") << QStringLiteral("١٢٣٤٥٦-") << QStringLiteral("١٢٣٤٥٦")
                                  << QStringLiteral("١٢٣٤٥٦");
}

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
    if (!shown.isEmpty()) {
        steps << [&](QWidget *) {
            QVERIFY(d.isVisible());
            QCOMPARE(d.comboBox_Number->currentText(), shown);
            QVERIFY(Options.lastManualCallNumbers.isEmpty());
            press(d.buttonApply);
        };
    }
    ModalDriver driver(steps);
    QCOMPARE(d.exec(QString(), QStringLiteral("Номер абонента")), 1);
    QVERIFY(driver.done());
    QCOMPARE(d.windowTitle(), QStringLiteral("Номер абонента"));
    QCOMPARE(d.resultText, result);
    QCOMPARE(Options.lastManualCallNumbers, QStringList{result});
}

// Five characters keep "Набрать" off, six turn it on, also after a cleaning that shortened the
// number; a number given to exec is cut to the box's 16 characters.
void TestLinePrompts::numberLengthGate()
{
    State.lastManualCallNumber = QStringLiteral("12345");
    CAbonentNumberDialog d;
    QVERIFY(!d.buttonApply->isEnabled());
    ModalDriver driver({[&](QWidget *) {
                            QVERIFY(!d.buttonApply->isEnabled());
                            QTest::keyClicks(d.comboBox_Number->lineEdit(), QStringLiteral("6"));
                            QVERIFY(d.buttonApply->isEnabled());
                            QTest::keyClick(d.comboBox_Number->lineEdit(), Qt::Key_Backspace);
                            QVERIFY(!d.buttonApply->isEnabled());
                            QTest::keyClicks(d.comboBox_Number->lineEdit(), QStringLiteral("-"));
                            QVERIFY(d.buttonApply->isEnabled());
                            press(d.buttonApply); // "12345-" shrinks to five digits
                        },
                        [&](QWidget *) {
                            QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("12345"));
                            QVERIFY(!d.buttonApply->isEnabled());
                            press(d.buttonApply); // disabled: nothing happens
                            QVERIFY(d.isVisible());
                            press(d.buttonCancel);
                        }});
    QCOMPARE(d.exec(QStringLiteral("12345"), QStringLiteral("Номер абонента")), 0);
    QVERIFY(driver.done());
    QVERIFY(Options.lastManualCallNumbers.isEmpty());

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
    Options.lastManualCallNumbers = QStringList{QStringLiteral("777777"), QStringLiteral("222222")};
    for (const QString &n : {QStringLiteral("222222"), QStringLiteral("+19999"),
                             QStringLiteral("100000"), QStringLiteral("777777")}) {
        CAbonentNumberDialog d;
        ModalDriver driver({[&](QWidget *) { press(d.buttonApply); }});
        QCOMPARE(d.exec(n, QStringLiteral("Номер абонента")), 1);
        QVERIFY(driver.done());
    }
    QCOMPARE(Options.lastManualCallNumbers,
             (QStringList{"+19999", "100000", "222222", "777777"}));
    CAbonentNumberDialog d;
    QCOMPARE(d.comboBox_Number->count(), 4);
    QCOMPARE(d.comboBox_Number->itemText(0), QStringLiteral("+19999"));
}

// "Отменить" and the window's close button return 0 and change nothing.
void TestLinePrompts::numberCancel()
{
    Options.lastManualCallNumbers = QStringList{QStringLiteral("222222")};
    CAbonentNumberDialog a;
    ModalDriver byButton({[&](QWidget *) { press(a.buttonCancel); }});
    QCOMPARE(a.exec(QStringLiteral("123456"), QString()), 0);
    QVERIFY(byButton.done());
    CAbonentNumberDialog b;
    ModalDriver byWindow({[&](QWidget *w) { w->close(); }});
    QCOMPARE(b.exec(QStringLiteral("123456"), QString()), 0);
    QVERIFY(byWindow.done());
    QCOMPARE(Options.lastManualCallNumbers, QStringList{QStringLiteral("222222")});
}

QTEST_MAIN(TestLinePrompts)
#include "tst_lineprompts.moc"
