// Layouts, the lockable line edit, the clickable label and the limited input widgets, driven
// offscreen as the operator would.
#include "widgets/CLabelClickable.h"
#include "widgets/QComboBoxKeySignal.h"
#include "widgets/QLineEditBlocked.h"
#include "widgets/QLineEdit_Limits.h"
#include "widgets/QSpinBox_Limits.h"
#include "widgets/layouts.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

// Each test builds its own widgets on the stack or in a scoped pointer, so the slots share no
// state. Qt Test runs a slot once per row of the slot with the same name plus "_data".
class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void layoutSpacing_data();
    void layoutSpacing();
    void layoutGeometry();
    void lineEditBlocked();
    void labelClickable();
    void spinBox_data();
    void spinBox();
    void lineEditLimits_data();
    void lineEditLimits();
    void comboKeySignal();
};

using LayoutMaker = std::function<QLayout *()>;
// addColumn and QFETCH carry values by their metatype, so the std::function alias must be declared
// here, before its first use as a column.
Q_DECLARE_METATYPE(LayoutMaker)

void TestSmallWidgets::layoutSpacing_data()
{
    QTest::addColumn<LayoutMaker>("make");
    QTest::addColumn<int>("margin");
    // The rows hold factories instead of ready layouts, so a layout exists only while its own row
    // runs and the test can own it.
    QTest::newRow("QGridLayout0") << LayoutMaker([] { return new QGridLayout0; }) << 0;
    QTest::newRow("QHBoxLayout0") << LayoutMaker([] { return new QHBoxLayout0; }) << 0;
    QTest::newRow("QHBoxLayout1") << LayoutMaker([] { return new QHBoxLayout1; }) << 1;
    QTest::newRow("QVBoxLayout0") << LayoutMaker([] { return new QVBoxLayout0; }) << 0;
    QTest::newRow("QVBoxLayout1") << LayoutMaker([] { return new QVBoxLayout1; }) << 1;
    QTest::newRow("QGridLayout1") << LayoutMaker([] { return new QGridLayout1; }) << 1;
    // This one is a function, not a type, and its margin is 4 while the spacing stays 2 as in the
    // other rows.
    QTest::newRow("newVBoxLayout") << LayoutMaker([] { return newVBoxLayout(); }) << 4;
}

void TestSmallWidgets::layoutSpacing()
{
    QFETCH(LayoutMaker, make);
    QFETCH(int, margin);
    // The layout has no parent to delete it, so the scoped pointer does, also when a check below
    // returns early.
    QScopedPointer<QLayout> layout(make());
    QVERIFY(!layout->parent());
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
    QCOMPARE(layout->spacing(), 2);
    // A grid stores its two gaps separately, and its spacing() gives one value only if both agree.
    if (auto *grid = qobject_cast<QGridLayout *>(layout.data())) {
        QCOMPARE(grid->horizontalSpacing(), 2);
        QCOMPARE(grid->verticalSpacing(), 2);
    }
}

void TestSmallWidgets::layoutGeometry()
{
    // Two fixed boxes in a QHBoxLayout1: one pixel around them, two between them.
    QWidget w;
    auto *layout = new QHBoxLayout1;
    auto *a = new QWidget;
    auto *b = new QWidget;
    a->setFixedSize(30, 20);
    b->setFixedSize(30, 20);
    layout->addWidget(a);
    layout->addWidget(b);
    w.setLayout(layout);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Showing may give the window a size of the platform's choosing; this shrinks it to the
    // layout's size hint before positions are compared.
    w.adjustSize();
    QCOMPARE(a->geometry(), QRect(1, 1, 30, 20));
    // The second box starts at 1 + 30 + 2 = 33. The window is 33 + 30 + 1 = 64 wide and 1 + 20 + 1
    // = 22 high.
    QCOMPARE(b->geometry(), QRect(33, 1, 30, 20));
    QCOMPARE(w.size(), QSize(64, 22));
}

void TestSmallWidgets::lineEditBlocked()
{
    QLineEditBlocked e;
    QVERIFY(!e.parent());
    QPalette own = e.palette();
    // Base and Window get clearly different colours because locking is checked by Base taking on
    // the Window colour, (90, 80, 70).
    own.setColor(QPalette::Base, QColor(10, 200, 30));
    own.setColor(QPalette::Window, QColor(90, 80, 70));
    // The palette the field has at construction is the one unlocking gives back.
    QCOMPARE(e.savedPalette, e.palette());
    // Unlocking restores savedPalette, not the palette in use before locking, so a new palette has
    // to be stored in both places.
    e.savedPalette = own;
    e.setPalette(own);
    e.setText(QStringLiteral("12 слов"));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QSignalSpy blocked(&e, &QLineEditBlocked::blocked);

    e.setBlocked();
    QVERIFY(e.isReadOnly());
    QCOMPARE(blocked.count(), 1);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(e.palette().color(group, QPalette::Base), QColor(90, 80, 70));
    QTest::keyClicks(&e, QStringLiteral("x"));
    QCOMPARE(e.text(), QStringLiteral("12 слов"));

    // Locking a locked field changes nothing but still reports.
    e.setBlocked();
    QVERIFY(e.isReadOnly());
    QCOMPARE(blocked.count(), 2);

    // A double click on a locked field unlocks it. The count stays at 2 because blocked() reports
    // locking only.
    QTest::mouseDClick(&e, Qt::LeftButton, Qt::NoModifier, QPoint(5, e.height() / 2));
    QVERIFY(!e.isReadOnly());
    QCOMPARE(e.palette(), own);
    QCOMPARE(blocked.count(), 2);
    // The double click left the cursor near the left edge, at x = 5. Without moving it to the end,
    // with no selection, the "x" would not land after the last word.
    e.end(false);
    QTest::keyClicks(&e, QStringLiteral("x"));
    QCOMPARE(e.text(), QStringLiteral("12 словx"));

    // A double click on an editable field locks it, reports once and selects no word.
    QTest::mouseDClick(&e, Qt::LeftButton, Qt::NoModifier, QPoint(5, e.height() / 2));
    QVERIFY(e.isReadOnly());
    QCOMPARE(blocked.count(), 3);
    QVERIFY(e.selectedText().isEmpty());

    // The direct call gives the same result as the double click: editable, own palette back, no
    // signal.
    e.setUnBlocked();
    QVERIFY(!e.isReadOnly());
    QCOMPARE(e.palette(), own);
    QCOMPARE(blocked.count(), 3);
}

void TestSmallWidgets::labelClickable()
{
    CLabelClickable label(QStringLiteral("Принято: 0"));
    QVERIFY(!label.parent());
    QCOMPARE(label.text(), QStringLiteral("Принято: 0"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &CLabelClickable::clicked);
    QTest::mousePress(&label, Qt::RightButton);
    // The signal comes with the press, before the release, and for the right button as well. Three
    // presses and two releases therefore give 3.
    QCOMPARE(clicked.count(), 1);
    QTest::mouseRelease(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton);
    QTest::mousePress(&label, Qt::MiddleButton);
    QCOMPARE(clicked.count(), 3);
}

void TestSmallWidgets::spinBox_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("widthText");
    // widthText is the maximum's digits followed by four zeros: 80 gives "800000" and 300 gives
    // "3000000". The minimum's sign adds nothing, as the -1 and -2 rows show.
    QTest::newRow("clamped down") << 120 << 40 << 80 << 80 << "800000";
    QTest::newRow("negative minimum") << 0 << -1 << 9 << 0 << "90000";
    QTest::newRow("clamped up") << -5 << -2 << 10 << -2 << "100000";
    QTest::newRow("wide range") << 8 << 8 << 300 << 8 << "3000000";
}

void TestSmallWidgets::spinBox()
{
    QFETCH(int, value);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, shown);
    QFETCH(QString, widthText);
    QSpinBox_Limits box(value, min, max);
    QVERIFY(!box.parent());
    QCOMPARE(box.value(), shown);
    QCOMPARE(box.minimum(), min);
    QCOMPARE(box.maximum(), max);
    QCOMPARE(box.width(), box.fontMetrics().horizontalAdvance(widthText));
    QCOMPARE(box.minimumWidth(), box.maximumWidth());

    // The operator steps down to the minimum and no further.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The loop presses once more than the distance to the minimum. From 0 down to -1 it presses
    // twice, and the second press must leave the value at -1.
    for (int i = shown; i >= min; --i)
        QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.value(), min);
}

void TestSmallWidgets::lineEditLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("widthText");
    // The width is that of the text plus "00" only where the text fills the field exactly. The
    // other rows expect maxLength + 2 zeros, so a maximum of 5 gives seven zeros, and a text cut
    // to fit also counts as zeros.
    QTest::newRow("fills exactly") << "WWWWWWWW" << 8 << "WWWWWWWW" << "WWWWWWWW00";
    QTest::newRow("empty") << "" << 8 << "" << "0000000000";
    QTest::newRow("one too long") << "WWWWWWWWi" << 8 << "WWWWWWWW" << "0000000000";
    QTest::newRow("short") << "5674" << 5 << "5674" << "0000000";
    QTest::newRow("address") << "127.0.0.1" << 32 << "127.0.0.1" << QString(34, QLatin1Char('0'));
}

void TestSmallWidgets::lineEditLimits()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, held);
    QFETCH(QString, widthText);
    QLineEdit_Limits e(text, maxLength);
    QVERIFY(!e.parent());
    QCOMPARE(e.text(), held);
    QCOMPARE(e.maxLength(), maxLength);
    QCOMPARE(e.width(), e.fontMetrics().horizontalAdvance(widthText));
    QCOMPARE(e.minimumWidth(), e.maximumWidth());
}

void TestSmallWidgets::comboKeySignal()
{
    QComboBoxKeySignal combo(nullptr);
    combo.addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QCOMPARE(combo.currentIndex(), 0);
    QList<int> seen;
    QList<int> keys;
    connect(&combo, &QComboBoxKeySignal::keyPress, this, [&](QKeyEvent *e) {
        // The index is read inside the handler to show that the signal comes before the combo box
        // acts on the key: 0 at the first press, 1 at the second, and 2 once both are done.
        seen << combo.currentIndex();
        keys << e->key();
        e->ignore(); // a receiver cannot swallow the key
    });
    QTest::keyClick(&combo, Qt::Key_Down);
    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(seen, (QList<int>{0, 1}));
    QCOMPARE(keys, (QList<int>{Qt::Key_Down, Qt::Key_Down}));
    QCOMPARE(combo.currentIndex(), 2);
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
