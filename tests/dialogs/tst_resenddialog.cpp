// The forward dialog offscreen, per exchange procedure: its fields and lists, the recent
// indexes and numbers, the SKK number check, an empty index or number asked about, and how
// each way out ends it.
#include "core/COptions.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "dialogs/CReSendTlgDialog.h"
#include "tests/support/AppFontCorrection.h"
#include "tests/support/ScriptedPrompt.h"
#include "widgets/textSize.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// Returns the entries in index order, so a comparison with the result checks their order and any
// empty entries as well as their texts.
QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// findChildren searches the whole widget tree below w, so labels inside nested containers count
// too. Tests compare the complete list, and one more label anywhere in the dialog, or a different
// creation order, changes the result.
QStringList labels(const QWidget *w)
{
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// Runs the dialog; act runs once it is shown (then again every 50 ms while it is still up,
// up to `times` times).
int runDialog(CReSendTlgDialog &d, const std::function<void()> &act)
{
    // exec() blocks until the dialog ends, so act has to be queued beforehand; the zero timer
    // fires once exec() runs its event loop. The lambda keeps its own copy of act but refers to d,
    // which is also the timer's context object. act must bring the dialog to an end, otherwise
    // exec() does not return.
    QTimer::singleShot(0, &d, [&d, act] {
        QTRY_VERIFY(d.isVisible());
        act();
    });
    return d.exec();
}

} // namespace

// Qt Test calls init() before each test function and each data row, and a slot ending in _data
// supplies the rows for the slot of the same name. The dialogs read and write the global Options,
// so tests stay independent only because init() puts back the values they change.
class TestReSendDialog : public QObject
{
    Q_OBJECT

    ScriptedPrompt prompt;

private slots:
    void init();
    // The current prompt points at a member of this object, so the global pointer is cleared
    // before the object goes away.
    void cleanupTestCase() { CPrompt::setCurrent(nullptr); }
    void fieldsCksAndDirect_data();
    void fieldsCksAndDirect();
    void fieldsSkk();
    void forwardCks();
    void skkNumberCheck();
    void emptyEntryAsked_data();
    void emptyEntryAsked();
    void waysOut_data();
    void waysOut();
    void geometry();
    void numberFieldHoldsLongestValue_data();
    void numberFieldHoldsLongestValue();
};

void TestReSendDialog::init()
{
    // CKS is the starting procedure; tests for the others overwrite it before they construct a
    // dialog.
    Options.processMode = ProcessModeCKS;
    Options.CategoryList = QStringLiteral("П,С,А");
    Options.lastCKSCallNumbers = QStringList{"123", "456"};
    Options.lastSKKCallNumbers = QStringList{"+7495", "2223322"};
    Options.saveWindowPos = false;
    // A null rectangle has width 0, which waysOut() uses to tell whether a dialog stored its
    // geometry.
    Options.geometryReSendTlg = QRect();
    Time.update();
    // The prompt object lives through all the tests, so answers and recorded calls left by an
    // earlier row must go.
    prompt.answers.clear();
    prompt.calls.clear();
    CPrompt::setCurrent(&prompt);
}

void TestReSendDialog::fieldsCksAndDirect_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("CKS") << ProcessModeCKS << "П,С,А" << QStringList{"П", "С", "А"};
    // "П,,С" gives three entries with an empty one in the middle, so "С" stays at index 2 instead
    // of moving up to 1.
    QTest::newRow("direct, empty part kept") << ProcessModeDirect << "П,,С" << QStringList{"П", "", "С"};
}

void TestReSendDialog::fieldsCksAndDirect()
{
    QFETCH(int, mode);
    QFETCH(QString, categories);
    QFETCH(QStringList, offered);
    Options.processMode = mode;
    Options.CategoryList = categories;
    CReSendTlgDialog d(nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Пересылка телеграммы"));
    // A field that does not belong to the procedure is a null pointer, not a hidden widget. Here
    // the category box exists and the date field does not; fieldsSkk() expects the reverse.
    QVERIFY(d.comboBox_Category);
    QVERIFY(!d.dateTimeEdit);
    QCOMPARE(items(d.comboBox_Category), offered);
    QCOMPARE(d.comboBox_Category->currentText(), QStringLiteral("П"));
    QVERIFY(!d.comboBox_Category->isEditable());
    QVERIFY(d.comboBox_Number->isEditable());
    QCOMPARE(items(d.comboBox_Number), QStringList({"123", "456"}));
    QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("123"));
    QCOMPARE(labels(&d), QStringList({"Категория:", "Индекс:"}));
    QCOMPARE(d.buttonForward->text(), QStringLiteral("Переслать"));
    QCOMPARE(d.buttonCancel->text(), QStringLiteral("Отменить"));
    // The category is filled in by construction, before anything is chosen or accepted.
    QCOMPARE(d.category, QStringLiteral("П"));
    QCOMPARE(d.result(), 0);
    // At most 10 characters can be typed.
    d.show();
    // The preset "123" would use up three of the ten places, so the field is emptied first. Of the
    // fifteen digits typed the first ten stay.
    d.comboBox_Number->lineEdit()->clear();
    QTest::keyClicks(d.comboBox_Number->lineEdit(), QStringLiteral("123456789012345"));
    QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("1234567890"));
}

void TestReSendDialog::fieldsSkk()
{
    Options.processMode = ProcessModeSKK;
    // With no recent numbers the box has no entries and its edit field starts empty.
    Options.lastSKKCallNumbers.clear();
    CReSendTlgDialog d(nullptr);
    QVERIFY(!d.comboBox_Category);
    QVERIFY(d.dateTimeEdit);
    QCOMPARE(labels(&d), QStringList({"Номер:", "Время отправки:"}));
    QCOMPARE(d.comboBox_Number->count(), 0);
    QCOMPARE(d.comboBox_Number->currentText(), QString());
    QCOMPARE(d.dateTimeEdit->displayFormat(), QStringLiteral("dd.MM.yyyy hh:mm"));
    // Time.now was set in init(), and the field must show exactly that stored value, not a new
    // reading of the clock.
    QCOMPARE(d.dateTimeEdit->dateTime(), Time.now);
    // Equal minimum, maximum and actual width mean a fixed width that a layout cannot stretch.
    QCOMPARE(d.comboBox_Number->width(), d.comboBox_Number->minimumWidth());
    QCOMPARE(d.comboBox_Number->minimumWidth(), d.comboBox_Number->maximumWidth());
    d.show();
    // Twenty digits are typed and sixteen stay: the limit here is longer than the ten characters
    // of the other procedures.
    QTest::keyClicks(d.comboBox_Number->lineEdit(), QStringLiteral("12345678901234567890"));
    QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("1234567890123456"));
}

void TestReSendDialog::forwardCks()
{
    // "123" is already in the list, so forwarding to it must leave the list as it is, without a
    // duplicate.
    Options.lastCKSCallNumbers = QStringList{"123", "777"};
    CReSendTlgDialog d(nullptr);
    d.textEdit->setPlainText(QStringLiteral("ЗЦЗЦ ТЕКСТ"));
    d.textEdit->setReadOnly(true);
    const int r = runDialog(d, [&d] {
        // Index 1 of "П,С,А" is "С", which the category member must hold after exec() returns.
        d.comboBox_Category->setCurrentIndex(1);
        d.comboBox_Number->setEditText(QStringLiteral("123"));
        QTest::mouseClick(d.buttonForward, Qt::LeftButton);
    });
    QCOMPARE(r, 1);
    QCOMPARE(d.category, QStringLiteral("С"));
    QCOMPARE(Options.lastCKSCallNumbers, QStringList({"123", "777"}));
    // A new index joins the list in order.
    CReSendTlgDialog d2(nullptr);
    QCOMPARE(runDialog(d2, [&d2] {
                 d2.comboBox_Number->setEditText(QStringLiteral("0456"));
                 QTest::mouseClick(d2.buttonForward, Qt::LeftButton);
             }),
             1);
    // The order is that of text, not of numbers: "0456" comes before "123" because '0' sorts
    // before '1'. The leading zero is kept.
    QCOMPARE(Options.lastCKSCallNumbers, QStringList({"0456", "123", "777"}));
    // The "С" chosen in the first dialog is not carried over; a new dialog starts at the first
    // category.
    QCOMPARE(d2.category, QStringLiteral("П"));
}

void TestReSendDialog::skkNumberCheck()
{
    Options.processMode = ProcessModeSKK;
    CReSendTlgDialog d(nullptr);
    int presses = 0;
    QString shownAfterFirst;
    const int r = runDialog(d, [&] {
        // Cleaning drops the spaces, brackets, bar and at sign and leaves "8495123". The first
        // press only replaces the text; the second finds nothing left to clean and accepts.
        d.comboBox_Number->setEditText(QStringLiteral("8 (495) 12|3@"));
        QTest::mouseClick(d.buttonForward, Qt::LeftButton);
        ++presses;
        shownAfterFirst = d.comboBox_Number->currentText();
        QVERIFY(d.isVisible()); // stays open with the cleaned number
        QTest::mouseClick(d.buttonForward, Qt::LeftButton);
        ++presses;
    });
    QCOMPARE(r, 1);
    // The visibility check in the lambda returns early if the dialog has closed, so a count of 2
    // confirms that the first press left it open.
    QCOMPARE(presses, 2);
    QCOMPARE(shownAfterFirst, QStringLiteral("8495123"));
    QCOMPARE(d.comboBox_Number->currentText(), QStringLiteral("8495123"));
    // There is no category box in this procedure, yet the member still holds "П".
    QCOMPARE(d.category, QStringLiteral("П"));
    // The cleaned number is stored, not the typed one. In text order '+' comes before '2' and '2'
    // before '8', so it stands last.
    QCOMPARE(Options.lastSKKCallNumbers, QStringList({"+7495", "2223322", "8495123"}));

    // A leading plus stays, but the Arabic-Indic digits go, although Unicode counts them as
    // decimal digits.
    QCOMPARE(CReSendTlgDialog::cleanNumber(QStringLiteral("+7 (916) ١٢")), QStringLiteral("+7916"));
}

void TestReSendDialog::emptyEntryAsked_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("question");
    QTest::newRow("CKS") << ProcessModeCKS
                         << "Не указан Индекс. Переслать телеграмму без индекса?";
    QTest::newRow("SKK") << ProcessModeSKK << "Не указан Номер. Переслать телеграмму без номера?";
}

// "Переслать" with the field left empty (or blank) asks; No keeps the dialog open on the
// field, Yes forwards without it. The recent list never gets an empty entry, nor keeps one.
void TestReSendDialog::emptyEntryAsked()
{
    QFETCH(int, mode);
    QFETCH(QString, question);
    Options.processMode = mode;
    // A reference, not a copy: the checks below must see what the dialog writes to the list of the
    // tested procedure.
    QStringList &recent =
        mode == ProcessModeSKK ? Options.lastSKKCallNumbers : Options.lastCKSCallNumbers;
    recent = QStringList{"", "123"}; // an empty entry from an earlier version
    CReSendTlgDialog d(nullptr);
    // One answer for each press of the button: No for the first, Yes for the second.
    prompt.answers = {false, true};
    bool openAfterNo = false;
    bool fieldFocused = false;
    const int r = runDialog(d, [&] {
        QLineEdit *field = d.comboBox_Number->lineEdit();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // The CKS row types two spaces, so a blank field is covered as well; the SKK row leaves it
        // truly empty.
        if (mode != ProcessModeSKK)
            QTest::keyClicks(field, QStringLiteral("  "));
        QTest::mouseClick(d.buttonForward, Qt::LeftButton);
        // The state is noted here and checked after exec(). A failing check at this point would
        // leave just the lambda, with the dialog still open and exec() still waiting.
        openAfterNo = d.isVisible() && d.result() == 0;
        fieldFocused = d.focusWidget() == d.comboBox_Number; // not left on the button
        QTest::mouseClick(d.buttonForward, Qt::LeftButton);
    });
    QCOMPARE(prompt.texts("question"), QStringList({question, question}));
    QCOMPARE(prompt.calls.first().title, QStringLiteral("Пересылка телеграммы"));
    QVERIFY(openAfterNo);
    QVERIFY(fieldFocused);
    QCOMPARE(r, 1);
    // The old empty entry is gone and forwarding without a number has added no new one.
    QCOMPARE(recent, QStringList{"123"});

    // A number typed: no question.
    CReSendTlgDialog e(nullptr);
    // The two questions of the first dialog are still recorded and would spoil the count of zero
    // below.
    prompt.calls.clear();
    QCOMPARE(runDialog(e, [&e] {
                 e.comboBox_Number->setEditText(QStringLiteral("456"));
                 QTest::mouseClick(e.buttonForward, Qt::LeftButton);
             }),
             1);
    QCOMPARE(prompt.calls.size(), 0);
    QCOMPARE(recent, QStringList({"123", "456"}));
}

void TestReSendDialog::waysOut_data()
{
    QTest::addColumn<int>("way"); // 0 "Отменить", 1 window close, 2 Escape
    QTest::addColumn<bool>("geometryStored");
    // The button and the window close both store the geometry, while Escape ends the dialog
    // without storing it.
    QTest::newRow("Отменить") << 0 << true;
    QTest::newRow("window close") << 1 << true;
    QTest::newRow("Escape") << 2 << false;
}

void TestReSendDialog::waysOut()
{
    QFETCH(int, way);
    QFETCH(bool, geometryStored);
    CReSendTlgDialog d(nullptr);
    const int r = runDialog(d, [&d, way] {
        // A new value is typed so that the unchanged list at the end proves something: leaving
        // without forwarding must not record "999".
        d.comboBox_Number->setEditText(QStringLiteral("999"));
        if (way == 0)
            QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
        else if (way == 1)
            d.close();
        else
            QTest::keyClick(&d, Qt::Key_Escape);
    });
    QCOMPARE(r, 0);
    // init() left width 0, so any other width was written by the dialog. saveWindowPos is false
    // here, so storing does not depend on that option; geometry() covers its effect on opening.
    QCOMPARE(Options.geometryReSendTlg.width() != 0, geometryStored);
    QCOMPARE(Options.lastCKSCallNumbers, QStringList({"123", "456"}));
}

void TestReSendDialog::geometry()
{
    {
        CReSendTlgDialog d(nullptr);
        QCOMPARE(d.width(), txtGUIWidth(&d, 70));
        QCOMPARE(d.height(), 500);
    }
    // With the option on and a stored rectangle, both position and size replace the default size
    // checked above.
    Options.saveWindowPos = true;
    Options.geometryReSendTlg = QRect(40, 50, 900, 610);
    CReSendTlgDialog d(nullptr);
    QCOMPARE(d.geometry(), QRect(40, 50, 900, 610));
    // Accepting stores nothing.
    QCOMPARE(runDialog(d, [&d] {
                 // The move makes the window differ from the stored rectangle; had accepting saved
                 // it, the last check would find the new position.
                 d.move(60, 70);
                 QTest::mouseClick(d.buttonForward, Qt::LeftButton);
             }),
             1);
    QCOMPARE(Options.geometryReSendTlg, QRect(40, 50, 900, 610));
}

void TestReSendDialog::numberFieldHoldsLongestValue_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("fontCorrection");
    QTest::addColumn<QString>("longest");
    // Each value fills the field to its typing limit: ten characters for CKS and direct, sixteen
    // for SKK, the plus included.
    QTest::newRow("CKS") << ProcessModeCKS << 0 << "6543210987";
    QTest::newRow("CKS, large font") << ProcessModeCKS << 10 << "6543210987";
    QTest::newRow("direct") << ProcessModeDirect << 0 << "6543210987";
    QTest::newRow("SKK") << ProcessModeSKK << 0 << "+749512345678901";
    QTest::newRow("SKK, large font") << ProcessModeSKK << 10 << "+749512345678901";
}

// With no recent numbers to size it by, the field still shows its longest value whole.
void TestReSendDialog::numberFieldHoldsLongestValue()
{
    QFETCH(int, mode);
    QFETCH(int, fontCorrection);
    QFETCH(QString, longest);
    Options.processMode = mode;
    Options.lastCKSCallNumbers.clear();
    Options.lastSKKCallNumbers.clear();
    // Declared before the dialog so that the dialog is built and measured under the correction;
    // the inner block destroys the dialog first.
    const AppFontCorrection font(fontCorrection);
    {
        CReSendTlgDialog d(nullptr);
        d.show();
        // The width is read only once the window is on screen and its layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QLineEdit *field = d.comboBox_Number->lineEdit();
        QTest::keyClicks(field, longest);
        QCOMPARE(field->text(), longest);
        // The text's own width in the field's font plus 4 pixels: a value 100 pixels wide needs a
        // field of at least 104.
        const int needed = field->fontMetrics().horizontalAdvance(longest) + 4;
        QVERIFY2(field->width() >= needed,
                 qPrintable(QStringLiteral("%1 wide, needs %2").arg(field->width()).arg(needed)));
    }
}

QTEST_MAIN(TestReSendDialog)
#include "tst_resenddialog.moc"
