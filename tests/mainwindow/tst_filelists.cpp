// The file lists of the real window at 800 x 600: the input list and the search results show
// names of the longest form whole beside their dates and times, with the platform's default
// font and with an X server's (9 points), also at its largest correction, where the search tab's
// buttons make room for them; with the largest correction of the platform's font the names may be
// elided, but the dates and times show whole and the names stay in view, also after a click;
// dragging the list's handle then shows them whole.
#include "formmain_fixture.h"

#include "core/CSearchWorker.h"
#include "tests/support/AppFontCorrection.h"
#include "widgets/fontCorrection.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

namespace {

// Why a cell of the view does not show its text whole within the view, or empty.
QString cellCut(QTableView *view, const QModelIndex &index, bool whole)
{
    const int c = index.column();
    const int left = view->columnViewportPosition(c);
    const int right = left + view->columnWidth(c);
    if (left < 0 || right > view->viewport()->width())
        return QStringLiteral("column %1 at %2..%3 out of a view %4 wide")
            .arg(c)
            .arg(left)
            .arg(right)
            .arg(view->viewport()->width());
    if (!whole)
        return QString();
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    const int need = view->itemDelegate(index)->sizeHint(option, index).width();
    if (need > view->columnWidth(c))
        return QStringLiteral("\"%1\" needs %2 in a column %3 wide")
            .arg(index.data().toString())
            .arg(need)
            .arg(view->columnWidth(c));
    return QString();
}

// Every cell of the columns in view, whole where asked (the name column: nameWhole).
void verifyCells(QTableView *view, const QVector<int> &columns, int nameColumn, bool nameWhole)
{
    QVERIFY(view->model()->rowCount() > 0);
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (const int c : columns) {
            const QString cut = cellCut(view, view->model()->index(r, c), c != nameColumn || nameWhole);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
}

// A telegram file of each name (after today's date) in dir, made anew.
void writeTelegrams(const QString &dir, const QStringList &names)
{
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkpath(dir));
    for (const QString &n : names) {
        QFile f(dir + QLatin1Char('/') + Time.strYYYYMMDD + n);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ЗЦЗЦ ПРОВЕРКА НННН");
    }
}

// A click on the last row's name keeps the list where it was.
void clickName(QTableView *view, int nameColumn)
{
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, nameColumn);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
    QApplication::processEvents();
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
    QCOMPARE(view->columnViewportPosition(0), 0);
}

} // namespace

class TestFileLists : public QObject
{
    Q_OBJECT

    WindowEnv env;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void namesAt800_data()
    {
        QTest::addColumn<int>("pointSize"); // 0: the platform's
        QTest::addColumn<int>("correction");
        QTest::addColumn<bool>("whole");
        QTest::newRow("default font") << 0 << 0 << true;
        QTest::newRow("X server font") << 9 << 0 << true;
        // the search tab's box and buttons go into its panel to give the names room
        QTest::newRow("X server font, largest correction") << 9 << 10 << true;
        QTest::newRow("largest correction") << 0 << 10 << false;
    }
    void namesAt800()
    {
        QFETCH(int, pointSize);
        QFETCH(int, correction);
        QFETCH(bool, whole);
        env.reset(ProcessModeCKS);
        Options.saveWindowPos = false;
        QFont font = QApplication::font();
        if (pointSize > 0)
            font.setPointSize(pointSize);
        const AppFont appFont(font);
        // The correction as the window applies it from the settings, with the program's style,
        // which widens scroll bars and boxes with it.
        struct Correction
        {
            const int base = State.basePointSize;
            ~Correction()
            {
                State.basePointSize = base;
                Options.fontSizeCorrect = 0;
            }
        } kept;
        State.basePointSize = font.pointSize();
        Options.fontSizeCorrect = correction;
        QApplication::setStyle(createProgramStyle(State.basePointSize));
        // Received names of the longest form (a repeat's "-2", the new and printed marks),
        // the same names among the sent ones.
        const QStringList names{QStringLiteral("u999.001-2_"), QStringLiteral("q074.002P"),
                                QStringLiteral("u111.003"), QStringLiteral("u999.001")};
        for (const QString &dir : {State.pathInp_forDate(Time.date), State.pathOut_forDate(Time.date)})
            writeTelegrams(dir, names);

        FormMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(800, 600));
        w.tabWidget->setCurrentIndex(2);
        w.reloadTableView_Input();
        QApplication::processEvents();
        QCOMPARE(w.inputModel.rowCount(QModelIndex()), names.size());
        verifyCells(w.inputView, {0, 1}, 1, whole);
        clickName(w.inputView, 1);
        verifyCells(w.inputView, {0, 1}, 1, whole);

        w.tabWidget->setCurrentIndex(4);
        QApplication::processEvents();
        QTest::mouseClick(w.searchCheckBoxInput, Qt::LeftButton);
        QTest::mouseClick(w.searchCheckBoxOutput, Qt::LeftButton);
        QTest::mouseClick(w.buttonSearch, Qt::LeftButton);
        QTRY_VERIFY(!w.searchWorker->isRunning());
        QTRY_COMPARE(w.searchModel.rowCount(QModelIndex()), 2 * names.size());
        // With a correction the box and the buttons go into the panel, beside "Поиск".
        QWidget *page = w.tabWidget->currentWidget();
        auto *panel = page->findChild<QWidget *>(QStringLiteral("searchPanel"));
        QVERIFY(panel);
        const bool inPanel = correction != 0;
        QTRY_COMPARE(panel->isAncestorOf(w.buttonSearchPrint), inPanel);
        QCOMPARE(panel->isAncestorOf(w.searchCheckBoxRegisters), inPanel);
        for (int i = 0; i < 3; ++i) { // the page laid out anew, the columns after it
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
        verifyCells(w.searchView, {0, 1, 2, 3}, 3, whole);
        clickName(w.searchView, 3);

        // The buttons in view on the page, Tab's next after "Поиск" where they are beside it.
        for (QWidget *b : std::initializer_list<QWidget *>{w.buttonSearchToEditor, w.buttonSearchPrint, w.searchCheckBoxRegisters}) {
            QVERIFY(b->isVisible() && b->isEnabled());
            const QRect r(b->mapTo(page, QPoint(0, 0)), b->size());
            QVERIFY2(page->rect().contains(r), qPrintable(b->objectName()));
        }
        w.buttonSearch->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), inPanel ? static_cast<QWidget *>(w.buttonSearchToEditor) : w.searchView);
    }

    // At the largest correction of the platform's font, where the names do not all fit beside
    // the text, the operator drags the handle of the sent list to the right: the names then show
    // whole, the text giving way down to its least above its buttons.
    void handleDraggedForNames()
    {
        env.reset(ProcessModeCKS);
        Options.saveWindowPos = false;
        const AppFont font(QApplication::font()); // back at the end
        const int base = State.basePointSize;
        State.basePointSize = QApplication::font().pointSize();
        Options.fontSizeCorrect = 10; // the window keeps it
        writeTelegrams(State.pathOut_forDate(Time.date),
                       {QStringLiteral("u999.001-2_"), QStringLiteral("q074.002P"), QStringLiteral("u111.003")});
        FormMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabWidget->setCurrentIndex(3);
        w.reloadTableView_Output();
        QApplication::processEvents();
        QSplitter *split = nullptr;
        for (QWidget *p = w.outputView->parentWidget(); p && !split; p = p->parentWidget())
            split = qobject_cast<QSplitter *>(p);
        QVERIFY(split);
        // The handle dragged by dx as the operator drags it.
        const auto drag = [split](int dx) {
            QSplitterHandle *handle = split->handle(1);
            const QPoint from = handle->rect().center();
            const QPoint to = from + QPoint(dx, 0);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, handle->mapTo(handle->window(), to), handle->mapToGlobal(to),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(handle, &move);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
            QApplication::processEvents();
        };
        const int side = split->widget(1)->width();
        drag(-150); // a wider text
        QVERIFY(split->widget(1)->width() > side + 100);
        drag(split->width()); // and back, as far as it goes
        verifyCells(w.outputView, {0, 1}, 1, true);
        QCOMPARE(split->widget(1)->width(), split->widget(1)->minimumSizeHint().width());
        Options.fontSizeCorrect = 0;
        State.basePointSize = base;
    }
};

QTEST_MAIN(TestFileLists)
#include "tst_filelists.moc"
