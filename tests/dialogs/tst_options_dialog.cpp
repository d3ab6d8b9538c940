// The settings dialog's frame, the round trip of every setting it edits, restricted access,
// the change of the connection type, the change flags, the write-back conversions and the
// access codes.
#include "dialogs/CAccessOptionDialog.h"
#include "dialogs/COptionsDialog.h"
#include "tests/dialogs/optionsDialogFixture.h"
#include "tests/support/AppFontCorrection.h"
#include "tests/support/OptionsSnapshot.h"
#include "widgets/QComboBoxKeySignal.h"
#include "widgets/screenRoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QPasswordDigestor>
#include <QTimer>

#include <functional>

namespace {

// Captions in tab order exactly as the tab widget holds them, padding spaces included, so a
// comparison checks text, order and number of tabs at once.
QStringList tabCaptions(const COptionsDialog &d)
{
    QStringList r;
    for (int i = 0; i < d.tabWidget->count(); ++i)
        r << d.tabWidget->tabText(i);
    return r;
}

// Counts the sound groups whose group pointer is set. The dialog leaves the pointer null for a
// group it does not build, which is how the frame test gets 6 in SKK mode and 4 in the others.
int soundGroups(const COptionsDialog &d)
{
    int n = 0;
    for (const COptionsDialog::SoundGroup *g : {&d.soundRTlg, &d.soundCTlg, &d.soundOTlg, &d.soundDisconnect,
                                                &d.soundSKKInConnect, &d.soundSKKInConnectMessageSave})
        n += g->group ? 1 : 0;
    return n;
}

// A stored access code in the form Save writes, with few rounds so that the table stays quick.
QString quickHash(const QString &code)
{
    // An empty code means that none is set, so it must stay empty. Hashing it would turn "no code"
    // into a code that needed() has to ask for.
    if (code.isEmpty())
        return QString();
    // The fixed salt gives the same text on each run. The result has four fields separated by '$':
    // scheme, rounds, salt and key. Base64 has no '$', so the fields cannot run into each other.
    // The 1000 in the text has to equal the rounds passed to the derivation, or a check made from
    // the text would derive another key.
    const QByteArray salt = QByteArrayLiteral("table-salt-01234");
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt, 1000, 32);
    return QStringLiteral("pbkdf2-sha256$1000$") + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(key.toBase64());
}

using Edit = std::function<void(COptionsDialog &)>;

// Runs a modal dialog's exec() with a step that acts on it once it is shown.
int execWith(QDialog &d, const std::function<void(QDialog &)> &step)
{
    // Queued before exec() blocks, the step runs inside the dialog's own event loop. It has to
    // close the dialog, since exec() returns only then. The reference to d stays valid because
    // this function waits for exec(), while the step is copied into the lambda.
    QTimer::singleShot(0, &d, [&d, step] {
        QTRY_VERIFY(QApplication::activeModalWidget() == &d);
        step(d);
    });
    return d.exec();
}

} // namespace

// Lets QtTest keep an Edit in a data column and hand it back through QFETCH. It stands outside the
// unnamed namespace because the macro specialises a Qt template, and before the first
// addColumn<Edit>, which needs it.
Q_DECLARE_METATYPE(Edit)

class TestOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in this order and takes a slot ending in _data as the row
    // source of the test with the same name. The tests build their own fixture, so none relies on
    // what an earlier one left in Options.
    void frame_data();
    void frame();
    void shownAtItsPagesSize_data();
    void shownAtItsPagesSize();
    void sizeOfItsPages();
    void roundTrip_data();
    void roundTrip();
    void restricted();
    void connectionTypeChange();
    void connectionTypeWithoutPage();
    void changeFlags_data();
    void changeFlags();
    void conversions_data();
    void conversions();
    void accessCodeFields();
    void accessPrompt();
    void accessRules_data();
    void accessRules();
};

void TestOptionsDialog::frame_data()
{
    // The rows below stream their values in the order of these columns and with exactly these
    // types. A new column therefore needs a value at the same place in each row.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("speedRow");
    QTest::addColumn<bool>("signalRow");
    QTest::addColumn<int>("sounds");

    const QString c = QStringLiteral("  Подключение  "), f = QStringLiteral(" Файлы "), p = QStringLiteral(" Печать "),
                  s = QStringLiteral("  Запуск  "), w = QStringLiteral("  Оформление  "),
                  z = QStringLiteral(" Звуки "), e = QStringLiteral("  Редактор  "), o = QStringLiteral(" Разное ");
    QTest::newRow("CKS full") << 0 << true << QStringList{c, QStringLiteral(" ЦКС "), f, p, s, w, z, e, o} << true
                              << false << 4;
    QTest::newRow("SKK full") << 1 << true << QStringList{c, QStringLiteral(" СКК "), f, p, s, w, z, e, o} << false
                              << true << 6;
    QTest::newRow("direct full") << 2 << true << QStringList{c, QStringLiteral(" ПС "), f, p, s, w, z, e, o} << true
                                 << false << 4;
    // Mode 3 has no page of its own, so there are eight tabs instead of nine, and neither the
    // speed row nor the signalling row is shown.
    QTest::newRow("mode 3 full") << 3 << true << QStringList{c, f, p, s, w, z, e, o} << false << false << 4;
    // The connection page is not among the restricted tabs, yet its speed row still counts as not
    // hidden: the rows follow the mode, not the access.
    QTest::newRow("CKS restricted") << 0 << false << QStringList{f, p, w, z, e} << true << false << 4;
    QTest::newRow("SKK restricted") << 1 << false << QStringList{f, p, w, z, e} << false << true << 6;
}

void TestOptionsDialog::frame()
{
    QFETCH(int, mode);
    QFETCH(bool, full);
    QFETCH(QStringList, tabs);
    QFETCH(bool, speedRow);
    QFETCH(bool, signalRow);
    QFETCH(int, sounds);

    OptionsDialogFixture fx;
    // Mode 3 borrows the defaults of mode 0, and the running mode is then set by hand. Both have
    // to happen before the dialog is constructed, because it picks its pages from Options at that
    // moment.
    fx.loadDefaults(mode == 3 ? 0 : mode);
    Options.processMode = mode;
    COptionsDialog d(full, nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Параметры"));
    QCOMPARE(tabCaptions(d), tabs);
    // With full access the page of the running mode comes second, right after the connection page.
    // Restricted dialogs and mode 3 have no such page, so the check is left out for them.
    if (full && mode <= 2) {
        QCOMPARE(d.modeTabIndex, 1);
        const QList<QWidget *> modePages = {d.pageCKS, d.pageSKK, d.pageDirect};
        QCOMPARE(d.pageAt(1), modePages[mode]);
    }
    // A mode without an entry in the type combo leaves it with no current item, index -1, instead
    // of falling back to the first type.
    QCOMPARE(d.comboBox_ConnectType->currentIndex(), mode <= 2 ? mode : -1);
    // The dialog is not shown in this test, so isVisible() would be false for each widget.
    // isHidden() reports the widget's own flag and works without a window.
    QCOMPARE(!d.label_tlgBaud->isHidden(), speedRow);
    QCOMPARE(!d.comboBox_tlgBaud->isHidden(), speedRow);
    QCOMPARE(!d.label_tlgBaudUnit->isHidden(), speedRow);
    QCOMPARE(!d.label_tlgSig->isHidden(), signalRow);
    QCOMPARE(!d.comboBox_tlgSig->isHidden(), signalRow);
    QCOMPARE(soundGroups(d), sounds);
    // This label exists in SKK mode alone. Elsewhere the pointer is null, so code using it has to
    // test it first.
    QCOMPARE(d.label_SKKSounds != nullptr, mode == 1);
    QCOMPARE(d.pushButton_loadPresets->isEnabled(), full);
    QVERIFY(d.width() >= 680 && d.height() >= 400);
    QVERIFY(d.width() <= screenRoom(&d).width() && d.height() <= screenRoom(&d).height());
    QCOMPARE(d.pushButton_Save->text(), QStringLiteral("Сохранить"));
    QCOMPARE(d.pushButton_Cancel->text(), QStringLiteral("Отмена"));
}

void TestOptionsDialog::shownAtItsPagesSize_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("correction");
    // Three modes with two corrections give six rows. The sign in the format names them "mode 1,
    // font +10" or "mode 1, font +0".
    for (int mode = 0; mode < 3; ++mode)
        for (int correction : {0, 10})
            QTest::addRow("mode %d, font %+d", mode, correction) << mode << correction;
}

// Shown, the dialog keeps its size on every page, also in SKK mode with the largest font
// correction: a page scrolls only the way the screen has no more room for it (the tab bar where
// the dialog is narrower than its tabs), "Сохранить" and "Отмена" stay inside.
void TestOptionsDialog::shownAtItsPagesSize()
{
    QFETCH(int, mode);
    QFETCH(int, correction);
    // Declared before the dialog, so the pages are built and measured with this font, and the
    // dialog is destroyed before the correction object is.
    const AppFontCorrection font(correction);
    OptionsDialogFixture fx;
    fx.loadDefaults(mode);
    Options.fontSizeCorrect = correction;
    COptionsDialog d(true, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Without scroll buttons the tab bar would claim the width of all its captions, and the dialog
    // could not be narrower than its tabs.
    QVERIFY(d.tabWidget->tabBar()->usesScrollButtons());
    const QSize opened = d.size();
    const QSize room = screenRoom(&d);
    for (int i = 0; i < d.tabWidget->count(); ++i) {
        d.tabWidget->setCurrentIndex(i);
        // Lets the layout of the page just selected settle. Otherwise the size and the scroll bars
        // checked below could still belong to the page before it.
        QApplication::processEvents();
        QCOMPARE(d.size(), opened);
        // The button's corner is mapped into the dialog's coordinates because its own position is
        // relative to its parent. The whole rectangle has to lie inside, so a button cut off at
        // the edge fails as well.
        for (QPushButton *b : {d.pushButton_Save, d.pushButton_Cancel})
            QVERIFY(d.rect().contains(QRect(b->mapTo(&d, QPoint()), b->size())));
        auto *area = qobject_cast<QScrollArea *>(d.tabWidget->widget(i));
        QVERIFY(area);
        const QString page = d.tabWidget->tabText(i);
        // A scroll bar is accepted only in a direction in which the dialog already fills the
        // screen. With room left over, the dialog should have grown instead. The page's caption is
        // printed on failure.
        QVERIFY2(!area->horizontalScrollBar()->isVisible() || d.width() == room.width(), qPrintable(page));
        QVERIFY2(!area->verticalScrollBar()->isVisible() || d.height() == room.height(), qPrintable(page));
    }
}

// 680 wide where its pages need no more (a small font), 400 high at least; as large as its
// widest and highest page otherwise (the built-in font), within the screen. A stored geometry keeps its place,
// and its size as far as the pages need no more, as long as the dialog stays on the screen.
void TestOptionsDialog::sizeOfItsPages()
{
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeCKS);
    {
        // The small font is confined to this block, so the dialogs after it are measured with the
        // application's usual font again.
        QFont small = QApplication::font();
        small.setPointSize(5);
        const AppFont font(small);
        COptionsDialog d(true, nullptr);
        QCOMPARE(d.width(), 680); // its pages narrower
        QVERIFY(d.height() >= 400);

        // room to spare on the screen: the stored place kept
        const QSize opened = d.size();
        Options.saveWindowPos = true;
        // Smaller than the pages need in both directions: the corner 30,40 is kept and the size is
        // replaced by the one the dialog opened with.
        Options.geometryOptions = QRect(30, 40, 300, 200); // a small screen's, or a font's before
        COptionsDialog stored(true, nullptr);
        QCOMPARE(stored.geometry(), QRect(QPoint(30, 40), opened));
        // One pixel too narrow is enough to be widened back, which pins the limit exactly. The
        // height already fits and stays.
        Options.geometryOptions = QRect(QPoint(10, 30), opened + QSize(-1, 0));
        COptionsDialog narrower(true, nullptr);
        QCOMPARE(narrower.geometry(), QRect(QPoint(10, 30), opened));
        // 20 pixels wider and 10 higher than needed, so nothing has to be corrected and the stored
        // rectangle comes back unchanged.
        Options.geometryOptions = QRect(5, 30, opened.width() + 20, opened.height() + 10);
        COptionsDialog larger(true, nullptr);
        QCOMPARE(larger.geometry(), Options.geometryOptions);
        // Switched off again so that the next dialog takes its size from its pages alone and can
        // serve as the reference for the stored rectangles further down.
        Options.saveWindowPos = false;
    }
    COptionsDialog d(true, nullptr);
    const QSize opened = d.size();
    QVERIFY(opened.width() > 680 && opened.height() > 400);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (int i = 0; i < d.tabWidget->count(); ++i) {
        d.tabWidget->setCurrentIndex(i);
        QApplication::processEvents();
        auto *area = qobject_cast<QScrollArea *>(d.tabWidget->widget(i));
        // The page has to fit its viewport, unless the dialog is already as wide as the screen
        // allows. Only then may it be wider and scroll.
        QVERIFY2(area->widget()->width() <= area->viewport()->width() || d.width() == screenRoom(&d).width(),
                 qPrintable(d.tabWidget->tabText(i)));
    }

    // grown from a small rectangle, grown near the lower right corner, stored larger than the
    // screen: moved (and made smaller) until the whole dialog, frame and buttons too, is on the screen
    Options.saveWindowPos = true;
    const QRect available = d.screen()->availableGeometry();
    // The second rectangle starts 200 left of and 100 above the lower right corner. At 680x400 it
    // would reach 479 pixels past the right edge and 299 past the bottom, so the dialog has to be
    // moved. The third is twice the screen in both directions, so it has to be shrunk too.
    for (const QRect &rect : {QRect(30, 40, 300, 200), QRect(available.bottomRight() - QPoint(200, 100), QSize(680, 400)),
                              QRect(available.topLeft(), available.size() * 2)}) {
        Options.geometryOptions = rect;
        COptionsDialog moved(true, nullptr);
        // Width and height are worked out separately: the larger of the pages' need and the stored
        // size, then cut to the room on the screen. For 300x200 this is the opened size again, as
        // far as it fits.
        QCOMPARE(moved.size(), opened.expandedTo(rect.size()).boundedTo(screenRoom(&moved)));
        // geometry() leaves out the window frame, so its margins are added before the rectangle is
        // held against the screen.
        const QRect framed = moved.geometry() + windowFrame();
        QVERIFY2(available.contains(framed),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(framed.x()).arg(framed.y()).arg(framed.width()).arg(framed.height())));
    }
}

void TestOptionsDialog::roundTrip_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("tcp");
    // Mode, access and connection are combined freely, giving 3 x 2 x 2 = 12 rows. The restricted
    // rows matter because settings on pages that are not shown must survive saving too.
    for (int mode = 0; mode < 3; ++mode)
        for (bool full : {true, false})
            for (bool tcp : {true, false})
                QTest::addRow("mode %d %s %s", mode, full ? "full" : "restricted", tcp ? "tcp" : "adapter")
                    << mode << full << tcp;
}

void TestOptionsDialog::roundTrip()
{
    QFETCH(int, mode);
    QFETCH(bool, full);
    QFETCH(bool, tcp);

    OptionsDialogFixture fx;
    fx.loadFixture(mode, tcp);
    // Memory and settings file are recorded separately before the dialog exists. Pressing
    // "Сохранить" is checked against the first, Options.Save() later against the second.
    const QMap<QString, QVariant> fileBefore = iniSnapshot(fx.iniPath());
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    // The fixture has to hold a hashed code. With an empty one, the round trip would not show that
    // an untouched code field leaves the hash alone.
    QVERIFY(COptions::isAccessCodeHashed(Options.accessCodeUser));
    QCOMPARE(Options.waitNote, 7); // no entry of its combo

    COptionsDialog d(full, nullptr);
    // the stored place as far as the dialog stays on the screen, and the stored size as far as
    // the pages need no more
    const QRect inner = d.screen()->availableGeometry() - windowFrame();
    // QRect::right() is the last pixel inside, hence the + 1. If the inner area ends at x = 1279
    // and the dialog is 1260 wide, the largest left edge that fits is 20, which then wins over the
    // stored 30.
    QCOMPARE(d.geometry().topLeft(),
             QPoint(qMin(30, inner.right() + 1 - d.width()), qMin(40, inner.bottom() + 1 - d.height())));
    QVERIFY(d.width() >= 700 && d.height() >= 420);
    // The field joins two options: the address and the server mark, which appears as the prefix
    // "S:". Saving has to split them again.
    QCOMPARE(d.lineEdit_Host->text(), QStringLiteral("S:10.20.30.40"));
    // A stored value that the combo does not offer leaves it without a selection. Saving then has
    // to keep the 7, which the comparison of the options below proves.
    QCOMPARE(d.comboBox_waitNote->currentIndex(), -1);
    QCOMPARE(d.comboBox_VD3SN->currentText(), QStringLiteral("10000009")); // the stored one is unplugged
    press(d.pushButton_Save);
    QCOMPARE(d.result(), 1);
    // Opening and saving without an edit must not report changed parameters, even though the combo
    // shows another adapter than the stored one.
    QVERIFY(!d.tlgParamsChanged);
    QVERIFY(!d.prfParamsChanged);
    QVERIFY(!d.exitAfterApply);
    QVERIFY(fx.prompt.calls.isEmpty());

    QMap<QString, QVariant> expected = before;
    QMap<QString, QVariant> expectedFile = fileBefore;
    // The one permitted difference: saving in SKK mode sets the telegraph speed to 50. The file
    // follows only for an adapter connection; on TCP its speed entry stays as it was.
    if (mode == ProcessModeSKK) {
        expected[QStringLiteral("tlgBaud")] = 50;
        if (!tcp)
            expectedFile[QStringLiteral("CONNECT/tlgBaud")] = QStringLiteral("50");
    }
    // Comparing the list of differing names with an empty list makes a failure print which options
    // changed.
    QCOMPARE(changedOptions(expected, optionsSnapshot(Options)), QStringList());

    QVERIFY(Options.Save());
    const QMap<QString, QVariant> fileAfter = iniSnapshot(fx.iniPath());
    const QStringList changed = changedOptions(expectedFile, fileAfter);
    // Prints expected and actual values first, because the comparison after the loop names just
    // the keys and ends the test.
    for (const QString &k : changed)
        qWarning() << k << expectedFile.value(k) << fileAfter.value(k);
    QCOMPARE(changed, QStringList());
}

void TestOptionsDialog::restricted()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS, false);
    Options.accessCodeUser.clear();
    COptionsDialog d(false, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QList<QWidget *> hiddenPages = {d.pageConnect, d.pageCKS, d.pageSKK, d.pageDirect, d.pageStart,
                                          d.pageOther};
    // Goes through each tab, since a page becomes visible only when selected: the chosen page has
    // to appear, and none of the withheld pages may show up alongside it.
    for (int i = 0; i < d.tabWidget->count(); ++i) {
        d.tabWidget->setCurrentIndex(i);
        QCOMPARE(d.tabWidget->currentWidget()->isVisible(), true);
        for (QWidget *page : hiddenPages)
            QVERIFY(!page->isVisible());
    }
    QVERIFY(!d.pushButton_loadPresets->isEnabled());

    // The maintenance hotkeys do nothing, although adapters are listed.
    fx.setPorts({{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("30000001")}});
    d.updateAdaptersInfo();
    QTest::keyClick(&d, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&d, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fx.firmwareDialogs, 0);
    QCOMPARE(fx.networkDialogs, QStringList());
    // The preset import cannot be reached through the slot either.
    fx.prompt.fileNames << fx.iniPath();
    d.slotLoadPresets();
    QCOMPARE(fx.prompt.count(QStringLiteral("open")), 0);
}

void TestOptionsDialog::connectionTypeChange()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS, false);
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    {
        COptionsDialog d(true, nullptr);
        // The page is exchanged as soon as the type changes, before anything is saved. The count
        // stays at nine because the mode page is replaced in place, not added.
        d.comboBox_ConnectType->setCurrentIndex(1);
        QCOMPARE(d.tabWidget->count(), 9);
        QCOMPARE(d.tabWidget->tabText(1), QStringLiteral(" СКК "));
        QCOMPARE(d.pageAt(1), d.pageSKK);
        QVERIFY(d.comboBox_tlgBaud->isHidden());
        QVERIFY(!d.comboBox_tlgSig->isHidden());
        QVERIFY(!d.label_tlgSig->isHidden());
        // Switching back has to restore the first page and leave its neighbour alone, so the third
        // tab is checked as well.
        d.comboBox_ConnectType->setCurrentIndex(0);
        QCOMPARE(d.tabWidget->tabText(1), QStringLiteral(" ЦКС "));
        QCOMPARE(d.pageAt(1), d.pageCKS);
        QCOMPARE(d.tabWidget->tabText(2), QStringLiteral(" Файлы "));
        QVERIFY(!d.comboBox_tlgBaud->isHidden());
        QVERIFY(d.comboBox_tlgSig->isHidden());

        // Declined: the combo and its page come back, nothing is written, the dialog stays.
        d.show();
        d.comboBox_ConnectType->setCurrentIndex(1);
        d.spinBox_TimeOut->setValue(99);
        // The answer is queued before the button is pressed, because the question is asked while
        // the press is being handled.
        fx.prompt.answers << false;
        press(d.pushButton_Save);
        QCOMPARE(fx.prompt.calls.size(), 1);
        QCOMPARE(fx.prompt.calls[0].kind, QStringLiteral("question"));
        QCOMPARE(fx.prompt.calls[0].title, QStringLiteral("ЛОРВИ"));
        QCOMPARE(fx.prompt.calls[0].text,
                 QStringLiteral("Вы действительно хотите изменить тип подключения?\nБудет произведен выход из программы"));
        QCOMPARE(d.comboBox_ConnectType->currentIndex(), 0);
        QCOMPARE(d.pageAt(1), d.pageCKS);
        // Declining takes back the type alone. The 99 typed on another field stays in the dialog
        // for a further attempt, but has not reached Options.
        QCOMPARE(d.spinBox_TimeOut->value(), 99);
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
        QVERIFY(!d.exitAfterApply);
        QCOMPARE(changedOptions(before, optionsSnapshot(Options)), QStringList());

        // Confirmed.
        d.comboBox_ConnectType->setCurrentIndex(1);
        fx.prompt.answers << true;
        press(d.pushButton_Save);
        QCOMPARE(d.result(), 1);
        QVERIFY(d.exitAfterApply);
        // The new type goes into the configured mode, while the running mode remains 0. The two
        // differ until the program ends, which is why exitAfterApply is set.
        QCOMPARE(Options.configuredProcessMode, 1);
        QCOMPARE(Options.processMode, 0);
        QCOMPARE(Options.tlgBaud, 50);
    }
    // A restricted dialog has no mode tab to swap, but the rows still follow the type.
    fx.loadFixture(ProcessModeCKS, false);
    COptionsDialog r(false, nullptr);
    const QStringList tabs = tabCaptions(r);
    r.comboBox_ConnectType->setCurrentIndex(1);
    QCOMPARE(tabCaptions(r), tabs);
    QVERIFY(r.comboBox_tlgBaud->isHidden());
}

// A running mode outside 0..2 shows no mode page; choosing a type puts its page after the
// connection page, which stays.
void TestOptionsDialog::connectionTypeWithoutPage()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    Options.processMode = 3;
    COptionsDialog d(true, nullptr);
    QCOMPARE(d.tabWidget->count(), 8);
    // With no mode page to replace, the first choice inserts one and the count goes from 8 to 9.
    // The next choice replaces that page, so the count stays at 9.
    d.comboBox_ConnectType->setCurrentIndex(2);
    QCOMPARE(d.tabWidget->count(), 9);
    QCOMPARE(d.pageAt(0), d.pageConnect);
    QCOMPARE(d.pageAt(1), d.pageDirect);
    d.comboBox_ConnectType->setCurrentIndex(0);
    QCOMPARE(d.tabWidget->count(), 9);
    QCOMPARE(d.pageAt(0), d.pageConnect);
    QCOMPARE(d.pageAt(1), d.pageCKS);

    // A type combo without a current item asks nothing and keeps the configured type.
    COptionsDialog e(true, nullptr);
    press(e.pushButton_Save);
    QCOMPARE(fx.prompt.calls.size(), 0);
    QCOMPARE(e.result(), 1);
    QCOMPARE(Options.configuredProcessMode, 0);
}

// A row sets the connection in use, makes one edit and names the flags expected after saving. The
// telegraph flag depends on the connection: host and port count on TCP, adapter and line speed on
// the adapter. The perforator flag is independent of it.
void TestOptionsDialog::changeFlags_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("tlg");
    QTest::addColumn<bool>("prf");

    // The operator picks the other of two entries from the keyboard.
    auto down = [](QComboBox *c) {
        QTest::keyClick(c, c->currentIndex() + 1 < c->count() ? Qt::Key_Down : Qt::Key_Up);
    };
    QTest::newRow("keep-alive time-out") << true << Edit([](COptionsDialog &d) { d.spinBox_TimeOut->setValue(60); })
                                         << false << false;
    QTest::newRow("signalling") << false << Edit([](COptionsDialog &d) { d.comboBox_tlgSig->setCurrentIndex(0); })
                                << false << false;
    QTest::newRow("autodetect boxes") << false << Edit([](COptionsDialog &d) {
        d.checkBox_autodetectPortVD3->toggle();
        d.checkBox_autodetectPortRN3->toggle();
    }) << false << false;
    QTest::newRow("host") << true << Edit([](COptionsDialog &d) { d.lineEdit_Host->setText("S:10.20.30.41"); })
                          << true << false;
    // The address is the same and only the "S:" prefix is gone, so the change of the server mark
    // alone has to raise the flag.
    QTest::newRow("server mark") << true << Edit([](COptionsDialog &d) { d.lineEdit_Host->setText("10.20.30.40"); })
                                 << true << false;
    QTest::newRow("port") << true << Edit([](COptionsDialog &d) { d.lineEdit_Port->setText("6002"); }) << true
                          << false;
    QTest::newRow("to the adapter") << true << Edit([](COptionsDialog &d) { clickGroup(d.groupBox_COM); }) << true
                                    << false;
    QTest::newRow("adapter picked on adapter")
        << false << Edit([down](COptionsDialog &d) { down(d.comboBox_VD3SN); }) << true << false;
    // The same edit as in the row before, but the adapter is not in use on TCP, so picking another
    // one changes nothing for the running connection.
    QTest::newRow("adapter picked on TCP") << true << Edit([down](COptionsDialog &d) { down(d.comboBox_VD3SN); })
                                           << false << false;
    QTest::newRow("line speed") << false << Edit([](COptionsDialog &d) { d.comboBox_tlgBaud->setCurrentIndex(2); })
                                << true << false;
    QTest::newRow("line speed on TCP")
        << true << Edit([](COptionsDialog &d) { d.comboBox_tlgBaud->setCurrentIndex(2); }) << false << false;
    QTest::newRow("perforator off") << true << Edit([](COptionsDialog &d) { clickGroup(d.groupBox_Prf); }) << false
                                    << true;
    QTest::newRow("perforator picked") << true << Edit([down](COptionsDialog &d) { down(d.comboBox_RN3SN); })
                                       << false << true;
    QTest::newRow("perforator speed")
        << true << Edit([](COptionsDialog &d) { d.comboBox_prfBaud->setCurrentIndex(0); }) << false << true;
}

void TestOptionsDialog::changeFlags()
{
    QFETCH(bool, tcp);
    QFETCH(Edit, edit);
    QFETCH(bool, tlg);
    QFETCH(bool, prf);

    OptionsDialogFixture fx;
    // The ports are listed before the dialog is built, so the stored adapter is found and each
    // adapter combo has a second entry to move to.
    fx.setPorts({{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("10000009")},
                 {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("10234567")},
                 {QStringLiteral("/dev/ttyUSB2"), QStringLiteral("20000042")},
                 {QStringLiteral("/dev/ttyUSB3"), QStringLiteral("20000043")}});
    fx.loadFixture(ProcessModeCKS, tcp);
    COptionsDialog d(true, nullptr);
    QCOMPARE(d.comboBox_VD3SN->currentText(), QStringLiteral("10234567"));
    // The edit comes after construction, so the dialog is already filled from Options and the
    // flags measure just this one change.
    edit(d);
    press(d.pushButton_Save);
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.tlgParamsChanged, tlg);
    QCOMPARE(d.prfParamsChanged, prf);
}

void TestOptionsDialog::conversions_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<bool>("keyOn");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QString>("redirected");
    QTest::addColumn<QString>("key");

    QTest::newRow("server") << "S:1.2.3.4" << "6001" << "123456" << true << "1.2.3.4" << true << 6001 << "123456"
                            << "0A1B2C3D4E5F";
    // "S:" with nothing behind it is no server address and is stored as it stands. A port that is
    // not a number becomes 0, and the redirect number keeps its digits alone: "12-3 4" gives
    // "1234".
    QTest::newRow("prefix alone") << "S:" << "abc" << "12-3 4" << true << "S:" << false << 0 << "1234"
                                  << "0A1B2C3D4E5F";
    // The prefix is case-sensitive, so "s:x" is an ordinary host. With the key box off, an empty
    // key is stored although the fixture has one.
    QTest::newRow("lower case") << "s:x" << "" << "" << false << "s:x" << false << 0 << "" << "";
}

void TestOptionsDialog::conversions()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, redirect);
    QFETCH(bool, keyOn);

    OptionsDialogFixture fx;
    fx.loadFixture();
    COptionsDialog d(true, nullptr);
    d.lineEdit_Host->setText(address);
    d.lineEdit_Port->setText(port);
    d.lineEdit_redirectInputTlg->setText(redirect);
    d.checkBox_useKey->setChecked(keyOn);
    // The key field follows its check box at once, without waiting for the save.
    QCOMPARE(d.lineEdit_key->isEnabled(), keyOn);
    press(d.pushButton_Save);

    QTEST(Options.Host, "host");
    QTEST(Options.AsTspSrv, "server");
    QTEST(Options.Port, "portNumber");
    QTEST(Options.redirectInputTlg, "redirected");
    QTEST(Options.key, "key");
}

void TestOptionsDialog::accessCodeFields()
{
    OptionsDialogFixture fx;
    fx.loadFixture();
    const QString userHash = Options.accessCodeUser;
    {
        COptionsDialog d(true, nullptr);
        QCOMPARE(d.lineEdit_accessCodeUser->echoMode(), QLineEdit::Password);
        QCOMPARE(d.lineEdit_accessCodeAdmin->echoMode(), QLineEdit::Password);
        QCOMPARE(d.lineEdit_key->echoMode(), QLineEdit::Password);
        // The field shows a placeholder instead of the stored hash. Saving has to recognise it as
        // "not edited", or the placeholder itself would become the code.
        QCOMPARE(d.lineEdit_accessCodeUser->text(), COptionsDialog::codePlaceholder);
        QCOMPARE(d.lineEdit_accessCodeUser->maxLength(), 8);
        // The user code untouched, the administrator code emptied by hand.
        d.lineEdit_accessCodeAdmin->selectAll();
        // Typed as a key press so that the field sees an edit by the user. An emptied field
        // removes the code, unlike an untouched one, which keeps it.
        QTest::keyClick(d.lineEdit_accessCodeAdmin, Qt::Key_Delete);
        press(d.pushButton_Save);
        QCOMPARE(Options.accessCodeUser, userHash);
        QCOMPARE(Options.accessCodeAdmin, QString());
    }
    {
        COptionsDialog d(true, nullptr);
        QCOMPARE(d.lineEdit_accessCodeAdmin->text(), QString());
        d.lineEdit_accessCodeUser->selectAll();
        // Selecting first makes the typing replace the placeholder. Nine digits are sent, but the
        // field takes eight, so the 9 is dropped and "12345678" remains.
        QTest::keyClicks(d.lineEdit_accessCodeUser, QStringLiteral("123456789"));
        press(d.pushButton_Save);
    }
    // The dialog puts the new code into Options as plain text. Options.Save() below replaces it
    // with the hash, in memory as well as in the file, so between the two calls both forms can
    // occur.
    QCOMPARE(Options.accessCodeUser, QStringLiteral("12345678"));
    QVERIFY(Options.Save());
    QVERIFY(COptions::isAccessCodeHashed(Options.accessCodeUser));
    QVERIFY(COptions::checkAccessCode(QStringLiteral("12345678"), Options.accessCodeUser));
    QFile file(fx.iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("12345678"));
}

void TestOptionsDialog::accessPrompt()
{
    OptionsDialogFixture fx;
    {
        CAccessOptionDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Код доступа"));
        QCOMPARE(d.lineEdit_Code->echoMode(), QLineEdit::Password);
        const int r = execWith(d, [](QDialog &dlg) {
            auto &a = static_cast<CAccessOptionDialog &>(dlg);
            // Eighteen letters are typed and the code ends at "p", the sixteenth, so the prompt
            // takes longer entries than the eight characters of the settings field. Return then
            // accepts the dialog with result 1.
            QTest::keyClicks(a.lineEdit_Code, QStringLiteral("abcdefghijklmnopqr"));
            QTest::keyClick(a.lineEdit_Code, Qt::Key_Return);
        });
        QCOMPARE(r, 1);
        QCOMPARE(d.enteredCode, QStringLiteral("abcdefghijklmnop"));
    }
    {
        CAccessOptionDialog d(nullptr);
        const int r = execWith(d, [](QDialog &dlg) {
            auto &a = static_cast<CAccessOptionDialog &>(dlg);
            QTest::keyClicks(a.lineEdit_Code, QStringLiteral("x"));
            // Escape rejects the dialog with 0 even though something was typed, so a caller has to
            // look at the result before using the entered code.
            QTest::keyClick(a.lineEdit_Code, Qt::Key_Escape);
        });
        QCOMPARE(r, 0);
    }
    {
        CAccessOptionDialog d(nullptr);
        const int r = execWith(d, [](QDialog &dlg) { press(static_cast<CAccessOptionDialog &>(dlg).pushButton_Cancel); });
        QCOMPARE(r, 0);
    }
}

void TestOptionsDialog::accessRules_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("access");

    // The access levels are kept as int because the column is one, which spares the enum a
    // metatype declaration.
    const int refused = CAccessOptionDialog::Refused, restricted = CAccessOptionDialog::Restricted,
              full = CAccessOptionDialog::Full;
    QTest::newRow("no codes") << "" << "" << "" << full;
    QTest::newRow("both, admin code") << "1111" << "2222" << "2222" << full;
    QTest::newRow("both, user code") << "1111" << "2222" << "1111" << restricted;
    QTest::newRow("both, empty entry") << "1111" << "2222" << "" << refused;
    QTest::newRow("both, wrong") << "1111" << "2222" << "3333" << refused;
    // When both codes are equal the higher access wins, so the administrator code has to take
    // precedence over the user code.
    QTest::newRow("both equal") << "1111" << "1111" << "1111" << full;
    QTest::newRow("case matters") << "abcd" << "" << "ABCD" << refused;
    // With only an administrator code set, an empty entry still opens the restricted dialog. A
    // wrong entry is refused, so leaving the field empty and guessing are not the same.
    QTest::newRow("only admin, empty entry") << "" << "2222" << "" << restricted;
    QTest::newRow("only admin, admin code") << "" << "2222" << "2222" << full;
    QTest::newRow("only admin, wrong") << "" << "2222" << "1111" << refused;
    // With no administrator code above it, the user code grants full access. An empty entry does
    // not count as a match for the missing administrator code, as the next row shows.
    QTest::newRow("only user, user code") << "1111" << "" << "1111" << full;
    QTest::newRow("only user, empty entry") << "1111" << "" << "" << refused;
}

void TestOptionsDialog::accessRules()
{
    QFETCH(QString, user);
    QFETCH(QString, admin);
    QFETCH(QString, entry);
    QFETCH(int, access);

    OptionsDialogFixture fx;
    fx.loadDefaults();
    // Hashed as Save leaves them, and as plain codes set in the dialog and not saved yet.
    for (bool hashed : {true, false}) {
        Options.accessCodeUser = hashed ? quickHash(user) : user;
        Options.accessCodeAdmin = hashed ? quickHash(admin) : admin;
        // An empty code does not count as hashed in either pass, because quickHash() leaves it
        // empty. needed() therefore gives the same answer for both forms: true as soon as one of
        // the codes is set.
        QCOMPARE(COptions::isAccessCodeHashed(Options.accessCodeUser), hashed && !user.isEmpty());
        QCOMPARE(CAccessOptionDialog::needed(), !user.isEmpty() || !admin.isEmpty());
        QCOMPARE(int(CAccessOptionDialog::access(entry)), access);
    }
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOptionsDialog)
#include "tst_options_dialog.moc"
