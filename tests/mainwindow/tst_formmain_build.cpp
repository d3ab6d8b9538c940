// The main window as built for each procedure and for the settings that change it.
#include "formmain_fixture.h"

#include "core/CTableViewModelItem_Send.h"
#include "core/CUtils.h"
#include "mainwindow/CProtocolWidget.h"
#include "tests/support/AppFontCorrection.h"
#include "widgets/CLabelClickable.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/QLineEditBlocked.h"
#include "widgets/textSize.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

namespace {

// Captions of a menu's entries, "-" for a separator, hidden entries left out.
QStringList entries(const QList<QAction *> &actions)
{
    // The visibility test comes first, so a hidden separator leaves no "-" behind. An entry whose
    // text is empty still counts and gives an empty string, which tells it apart from a separator.
    QStringList out;
    for (QAction *a : actions) {
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

// Buttons of the protocol panel: caption, and "+" when it is enabled inside its panel.
QStringList panelButtons(QFrame *panel)
{
    QStringList out;
    // findChildren() also goes into nested widgets and yields the buttons in child order, so the
    // expected lists depend on the order in which the panel is filled. isEnabledTo(panel) leaves
    // the panel's own state out: a button that was never disabled itself gets its "+" even while
    // the whole panel is disabled.
    for (QPushButton *b : panel->findChildren<QPushButton *>())
        out << b->text() + (b->isEnabledTo(panel) ? QStringLiteral("+") : QString());
    return out;
}

} // namespace

// Each test resets the environment for a procedure number, writes the settings it needs into the
// global Options and only then constructs a FormMain, because the checks are about what the
// constructor makes of those settings. The window's members are then read directly, often without
// showing it. Where one test needs several windows, inner blocks destroy the earlier ones before
// the next is built. Objects that the constructor depends on, such as a recording process or a
// font guard, are declared before the window and so outlive it.
class TestFormMainBuild : public QObject
{
    Q_OBJECT

    WindowEnv env;

private slots:
    void perMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("send");
        QTest::addColumn<QString>("lineName");
        const QStringList plain{QStringLiteral("Параметры"), QStringLiteral("-")};
        // The set with "+" is the one that cksButtons in tst_formmain_events.cpp expects for
        // channel mode 0. The "-" that ends the plain settings menu is a visible separator with no
        // visible entry after it.
        QTest::newRow("CKS") << 0 << QStringLiteral("protocolPanelCKS")
            << QStringList{"КГ0 ЗЗ+", "КГ1 ВАШ", "КГ2 СТОП", "КГ4 P", "КГ5 ТЕКСТ"} << plain
            << QStringList{"Остановить"} << QStringLiteral("ЦКС");
        // Without a call three buttons are enabled, as in the "idle" row of skkButtons in
        // tst_formmain_events.cpp. This procedure adds two entries to the settings menu and three
        // to the send menu.
        QTest::newRow("SKK") << 1 << QStringLiteral("protocolPanelSKK")
            << QStringList{"Вызов+", "Набор+", "КТО", "АО", "Отпр. файл", "Отпр. строку", "Звонок", "Отбой+"}
            << QStringList{"Параметры", "-", "Абоненты", "Списки абонентов", "-"}
            << QStringList{"Изменить номер абонента", "Изменить время отправки на сейчас", "Повторить передачу", "Остановить"}
            << QStringLiteral("СКК");
        // The constructor's last call shows the channel state, which enables the direct
        // procedure's three buttons (the panel itself waits for the line).
        QTest::newRow("direct") << 2 << QStringLiteral("protocolPanelDirect")
            << QStringList{"Отпр. файл+", "Отпр. строку+", "Отпр. текст+"} << plain
            << QStringList{"Остановить"} << QStringLiteral("ПК");
        // No protocol panel belongs to mode 3, so the panel name and the button list stay empty;
        // the line name is the same as in mode 2.
        QTest::newRow("other") << 3 << QString() << QStringList{} << plain
            << QStringList{"Остановить"} << QStringLiteral("ПК");
    }
    void perMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, panel);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, send);
        QFETCH(QString, lineName);
        env.reset(mode);
        FormMain w;

        // The pointers are null for panels the constructor did not build, hence the null test
        // before objectName() is read.
        const QList<QFrame *> panels = {w.protocolPanelCKS, w.protocolPanelSKK, w.protocolPanelDirect};
        // A panel that was built but does not carry the row's name lands in the else branch and
        // fails there. In mode 1, for example, an existing CKS panel would be an error.
        for (QFrame *p : panels) {
            if (p && p->objectName() == panel) {
                QVERIFY(!p->isEnabled());
                QCOMPARE(panelButtons(p), buttons);
            } else {
                QVERIFY(!p);
            }
        }
        QCOMPARE(entries(w.findChild<QMenu *>(QStringLiteral("menuSettings"))->actions()), settings);
        QCOMPARE(entries(w.sendMenu->actions()), send);
        QCOMPARE(w.labelLineName->text(), lineName);
        // The two check boxes are created for mode 1 alone; in the other modes the pointers stay
        // null, so code that uses them has to test them first.
        QCOMPARE(w.checkBoxInput != nullptr, mode == 1);
        QCOMPARE(w.checkBoxOutput != nullptr, mode == 1);
        if (mode == 1)
            QCOMPARE(w.checkBoxInput->text(), QStringLiteral("Только телеграммы"));

        // Send views: room for the procedure's columns and two characters more.
        if (mode <= 2) {
            // The table is indexed by the procedure number and is read here for 0 to 2; mode 3
            // skips the block.
            const TABLE_DATA &t = CTableViewModelItem_Send::tableData[mode];
            int width = txtGUIWidth(&w, 2);
            // Widths are added column by column in pixels, just as the columns are sized. Columns
            // of 10 and 20 characters would give the pixel widths of 2, 11 and 21 characters added
            // up; measuring 34 characters in one go could round differently.
            for (int c = 0; c < t.columns; ++c)
                width += txtGUIWidth(&w, t.columnWidth[c] + 1);
            QCOMPARE(w.sendView->maximumWidth(), width);
            QCOMPARE(w.sendBadView->maximumWidth(), width);
            QCOMPARE(w.sendView->model()->columnCount(), t.columns);
            for (int c = 0; c < t.columns; ++c) {
                QCOMPARE(w.sendView->columnWidth(c), txtGUIWidth(&w, t.columnWidth[c] + 1));
                QCOMPARE(w.sendView->model()->headerData(c, Qt::Horizontal).toString(), t.columnName[c]);
            }
            // The list of failed telegrams shares the width but has its own caption in column 0
            // instead of the one from tableData.
            QCOMPARE(w.sendBadView->model()->headerData(0, Qt::Horizontal).toString(),
                     QStringLiteral("Неудачные"));
        }
        // Input and output lists: room for three columns of (w + 1) characters and two more at
        // least (their widths at the window's size: tst_filelists).
        for (QTableView *view : {w.inputView, w.outputView}) {
            // Here the sum is a lower bound, not an exact value as for the send views, so the
            // check below uses >=.
            int width = txtGUIWidth(&w, 2);
            for (int c = 0; c < 3; ++c)
                width += txtGUIWidth(&w, CTableViewModelItem_IO::columnWidth[c] + 1);
            QVERIFY(view->maximumWidth() >= width);
        }
    }

    // Tabs, menu bar, tray menu, marks menu, captions that never depend on the settings.
    void fixedParts()
    {
        env.reset(0);
        // Two bars in a row enclose an empty mark. It must survive as an entry of its own, so
        // three entries are expected further down and not two.
        Options.specialMarks = QStringLiteral("СРОЧНО||ПРАВИТЕЛЬСТВЕННАЯ");
        FormMain w;
        QStringList tabs;
        for (int i = 0; i < w.tabWidget->count(); ++i)
            tabs << w.tabWidget->tabText(i);
        // The order matters beyond the captions: telegramLineFitsAt800 opens the received
        // telegrams by index 2.
        QCOMPARE(tabs, (QStringList{"  Протокол  ", "  Передача  ", "  Входящие  ",
                                    "  Исходящие  ", "  Поиск  ", "  Редактор  "}));
        QCOMPARE(entries(w.menuBar->actions()), (QStringList{"Настройки", "Выход", "?"}));
        QCOMPARE(entries(w.trayMenu->actions()), (QStringList{"Развернуть", "Выход"}));
        QCOMPARE(entries(w.protocolMenu->actions()),
                 (QStringList{"Копировать", "Копировать прием", "Копировать передачу", "-",
                              "Прием на перфоратор", "Передачу на перфоратор", "-",
                              "Буфер обмена выдать на передачу"}));
        QCOMPARE(entries(w.editorMenu->actions()),
                 (QStringList{"Вырезать", "Копировать", "Вставить", "-", "Транслитерация"}));
        // The middle entry is an ordinary action with empty text; a separator would have come back
        // from entries() as "-".
        QCOMPARE(entries(w.editorMarksMenu->actions()),
                 (QStringList{"СРОЧНО", "", "ПРАВИТЕЛЬСТВЕННАЯ"}));
        for (QAction *a : w.editorMarksMenu->actions())
            QCOMPARE(a->actionGroup(), w.editorMarksGroup);
        QCOMPARE(w.labelTxLamp->text(), QString(QChar(0x2191)));
        QCOMPARE(w.labelRxLamp->text(), QString(QChar(0x2193)));
        QCOMPARE(w.labelTime->styleSheet(), QStringLiteral("QLabel { color : silver; }"));
        // Built with "DD/MM HHMM"; the closing recount fills the locked field with the time.
        QCOMPARE(w.editorTime->text(), Time.now.toString(QStringLiteral("dd/MM hhmm")));
        QVERIFY(w.editorWords->isReadOnly());
        QVERIFY(w.editorTime->isReadOnly());
        // The window is never shown here, so isVisible() would be false for all its children.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(w.buttonSendReSend->isHidden());
        for (QFrame *f : {w.sendButtons, w.inputButtons, w.outputButtons, w.searchButtons})
            QVERIFY(!f->isEnabled());
        QVERIFY(w.editorButtons->isEnabled());
        QCOMPARE(w.editorCategory->itemText(0), Options.CategoryList.split(QLatin1Char(',')).first());
        // split() keeps empty parts, so an empty category between two commas would also have to be
        // an item of the selector.
        QCOMPARE(w.editorCategory->count(), Options.CategoryList.split(QLatin1Char(',')).size());
        // Members are found by their names.
        for (const char *name : {"sendView", "inputView", "outputView", "searchView", "editorText",
                                 "labelMode", "labelConnectString", "protocolWidget", "tabWidget"})
            QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(name)), name);
        // Search keeps the extended selection, the other lists select one row.
        QCOMPARE(w.searchView->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(w.inputView->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(w.sendView->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void iconsLoad()
    {
        env.reset(0);
        FormMain w;
        for (int i = 0; i < FormMain::iconCount; ++i) {
            QVERIFY2(!w.icons[i].isNull(), qPrintable(QString::number(i)));
            // An icon made from a file name is not null even when the file is missing. Asking for
            // a 16 x 16 pixmap forces the image to be loaded and shows whether it can be used.
            QVERIFY2(!w.icons[i].pixmap(16, 16).isNull(), qPrintable(QString::number(i)));
        }
        // QIcon has no comparison operator; equal cache keys mean that window and tray hold copies
        // of icons[0].
        QCOMPARE(w.windowIcon().cacheKey(), w.icons[0].cacheKey());
        QCOMPARE(w.trayIcon.icon().cacheKey(), w.icons[0].cacheKey());
    }

    // With the user manual the "?" menu holds it and About; without, "?" opens About itself.
    void manualMenu()
    {
        env.reset(0);
        Options.manualFileName = QStringLiteral("manual.pdf");
        {
            // The block ends this window's life before the manual is created. The menu is laid out
            // in the constructor, so the second case needs a new window.
            FormMain w;
            QVERIFY(!w.actionUserManual);
            QCOMPARE(w.actionAbout->text(), QStringLiteral("?"));
            QVERIFY(!w.actionAbout->menu());
        }
        // The two strings are joined without a slash, so appDir has to end with one.
        QFile f(Options.appDir + Options.manualFileName);
        // An empty file is enough: the menu depends on the presence of the manual, not on its
        // content.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        FormMain w;
        QMenu *help = w.findChild<QMenu *>(QStringLiteral("menuHelp"));
        QVERIFY(help);
        QCOMPARE(entries(help->actions()), (QStringList{"Руководство пользователя", "О программе"}));
        // The bar looks the same in both cases; only what lies behind the "?" changes.
        QCOMPARE(entries(w.menuBar->actions()), (QStringList{"Настройки", "Выход", "?"}));
        f.remove();
    }

    // Widgets that follow settings at construction.
    void settingsShowAndHide_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    // One flag drives all the settings, so each widget is seen in both states with two windows.
    // The window stays unshown, which is why isHidden() is compared and not isVisible().
    void settingsShowAndHide()
    {
        QFETCH(bool, flag);
        env.reset(0);
        Options.enableAttachFiles = flag;
        Options.usePrf = flag;
        Options.useOperators = flag;
        Options.listOperators = QStringList{QStringLiteral("ИВАНОВ"), QStringLiteral("ПЕТРОВ")};
        Options.lastOperator = QStringLiteral("ПЕТРОВ");
        Options.removeRegisterInInputFiles = flag;
        Options.debugMode = flag;
        Options.editorWordsCountShablon = flag ? QStringLiteral("$W") : QString();
        Options.editorEnableStringWidth = flag;
        Options.editorStringWidth = 69;
        Options.editorWordWrap = flag;
        FormMain w;
        QCOMPARE(!w.buttonInputSaveAttach->isHidden(), flag);
        QCOMPARE(!w.buttonEditorAttach->isHidden(), flag);
        QCOMPARE(!w.buttonInputToPerforator->isHidden(), flag);
        QCOMPARE(!w.buttonEditorToPrf->isHidden(), flag);
        QCOMPARE(!w.buttonEditorFromPrf->isHidden(), flag);
        QCOMPARE(w.actionOperators->isVisible(), flag);
        QCOMPARE(!w.editorOperatorList->isHidden(), flag);
        QCOMPARE(w.editorOperatorList->currentText(), QStringLiteral("ПЕТРОВ"));
        // Two operators and the leading "-" entry make three. The list is filled and the last
        // operator selected even with operators switched off; the selector is merely hidden then.
        QCOMPARE(w.editorOperatorList->count(), 3);
        // This one runs against the flag: the check box is enabled when the settings are off.
        QCOMPARE(w.editorCheckBoxCrypto->isEnabled(), !flag);
        // The debug label is not hidden but left out: without debug mode the pointer is null.
        QCOMPARE(w.labelDebug != nullptr, flag);
        QCOMPARE(w.editorWords->text(), flag ? QStringLiteral("$W") : QStringLiteral("0"));
        // editorStringWidth is 69 in both rows. With the limit switched off the editor gets 0
        // instead, so 0 stands for no limit.
        QCOMPARE(w.editorText->maxLineLength, flag ? 69 : 0);
        QCOMPARE(w.editorText->wordWrap, flag);
    }

    // Operators used but none listed: the selector stays hidden.
    void operatorsWithoutList()
    {
        env.reset(0);
        Options.useOperators = true;
        Options.listOperators.clear();
        FormMain w;
        // The menu entry depends on useOperators alone, so the book stays within reach to enter
        // the first operator.
        QVERIFY(w.actionOperators->isVisible());
        QVERIFY(!!w.editorOperatorList->isHidden());
    }

    void geometry()
    {
        env.reset(0);
        Options.saveWindowPos = false;
        Options.geometryMainForm = QRect(50, 60, 900, 700);
        {
            FormMain w;
            // With saveWindowPos off the stored 900 x 700 is ignored and the default size applies.
            QCOMPARE(w.size(), QSize(800, 600));
        }
        Options.saveWindowPos = true;
        {
            FormMain w;
            QCOMPARE(w.geometry(), QRect(50, 60, 900, 700));
        }
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Left of the screen and one pixel below its bottom edge: both coordinates are replaced by
        // 0 while the stored size is kept, so the window lands at (0, 0) with 900 x 700.
        Options.geometryMainForm = QRect(-10, screen.height() + 1, 900, 700);
        FormMain w;
        QCOMPARE(w.geometry(), QRect(0, 0, 900, 700));
    }

    // Without a stored place the window is shown at 800 x 600 in every procedure, also with
    // the largest font correction (+10 points): nothing in it asks for more.
    void opensAt800x600_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("correction");
        // Three modes with two corrections give six rows; %+d prints the sign, as in "mode 0, font
        // +10".
        for (int mode = 0; mode < 3; ++mode)
            for (int correction : {0, 10})
                QTest::addRow("mode %d, font %+d", mode, correction) << mode << correction;
    }
    void opensAt800x600()
    {
        QFETCH(int, mode);
        QFETCH(int, correction);
        env.reset(mode);
        Options.saveWindowPos = false;
        // Declared outside the inner block so that the window is destroyed before the font guard.
        const AppFontCorrection font(correction);
        {
            FormMain w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // A page's demands may show only once it is the current one. processEvents() lets the
            // pending layout requests run, and a page that needs more room would then have
            // enlarged the window.
            for (int tab = 0; tab < w.tabWidget->count(); ++tab) {
                w.tabWidget->setCurrentIndex(tab);
                QApplication::processEvents();
                QCOMPARE(w.size(), QSize(800, 600));
            }
            QVERIFY(w.minimumSizeHint().width() <= 800);
            QVERIFY(w.minimumSizeHint().height() <= 600);
        }
    }

    // At 800 px with the window font of an X server (9 points) the list shows its names whole
    // and the received telegram's text still gets the room a 69-character line needs: the line
    // shows without a scroll bar (a telegram font that leaves the list room beside such a line).
    void telegramLineFitsAt800()
    {
        env.reset(0);
        Options.saveWindowPos = false;
        QFont window = QApplication::font();
        window.setPointSize(9);
        // Must come before the window, which takes its fonts while it is built, and must also
        // outlive it.
        const AppFont font(window);
        QFont mono(QStringLiteral("DejaVu Sans Mono"), 9);
        Options.tlgFont = mono;
        const QString dir = State.pathInp_forDate(Time.date);
        QVERIFY(QDir().mkpath(dir));
        // Five characters, the space included, and 64 wide letters make the 69 of a full line.
        const QString line = QStringLiteral("ЗЦЗЦ ") + QString(64, QChar(0x416));
        QCOMPARE(line.size(), 69);
        QFile f(dir + QLatin1Char('/') + Time.strYYYYMMDD + QStringLiteral("u117.117"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((line + QStringLiteral("\r\nНННН")).toUtf8());
        f.close();
        FormMain w;
        w.tabWidget->setCurrentIndex(2);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.reloadTableView_Input();
        // Selecting the row is what loads the telegram into inputText. The model index is valid
        // only after the reload above has read the directory.
        w.inputSelection->select(w.inputModel.index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
        QCOMPARE(w.size(), QSize(800, 600));
        QVERIFY(w.inputText->toPlainText().startsWith(line));
        // A maximum of 0 means there is nothing to scroll, so the full 69 characters fit into the
        // view.
        QCOMPARE(w.inputText->horizontalScrollBar()->maximum(), 0);
        QVERIFY(w.inputView->width() >= 200);
    }

    // The protocol view starts with the stored filters.
    void protocolFilters()
    {
        env.reset(1);
        Options.ShowRegisters = false;
        Options.ShowInfo = false;
        Options.ShowCmd = true;
        FormMain w;
        QCOMPARE(w.protocolWidget->showRegisters, false);
        QCOMPARE(w.protocolWidget->showInfo, false);
        QCOMPARE(w.protocolWidget->showCmd, true);
        QCOMPARE(w.protocolWidget->registersBox->isChecked(), false);
        QCOMPARE(w.protocolWidget->infoBox->isChecked(), false);
        // cmdBox can be null, so its tick is compared only where the box exists; showCmd above is
        // checked regardless.
        if (w.protocolWidget->cmdBox)
            QCOMPARE(w.protocolWidget->cmdBox->isChecked(), true);
    }

    // The constructor ends with the procedure's tick and the channel state shown.
    void constructorEnd()
    {
        env.reset(2);
        // Has to exist before the window, since the tick it records comes from inside the
        // constructor.
        RecordingProcess process;
        FormMain w;
        QCOMPARE(process.calls, QStringList{QStringLiteral("tick")});
        QCOMPARE(w.labelTlgMode->text(), QStringLiteral("--"));
        // The same value that slotSetTlgModeInterface() leaves, as stateLoggedOnChange in
        // tst_formmain_events.cpp shows.
        QCOMPARE(State.scanDirsCountdown, 2);
        QVERIFY(w.interfaceCreated);
    }
};

QTEST_MAIN(TestFormMainBuild)
#include "tst_formmain_build.moc"
