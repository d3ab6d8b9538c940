// The address-book editors driven as the operator drives them: the rows and their sort, the
// editing switch and keys, the number cells, the picks, the save question and what is stored.
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentListsListDialog.h"
#include "dialogs/COperatorListDialog.h"
#include "tests/support/AppFontCorrection.h"
#include "tests/support/HeaderPaint.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "widgets/screenRoom.h"
#include "widgets/textSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// 0 the subscriber book, 1 the list book, 2 the operator list.
std::unique_ptr<CTableBookDialog> openBook(int book)
{
    if (book == 0)
        return std::make_unique<CAbonentListDialog>(nullptr);
    if (book == 1)
        return std::make_unique<CAbonentListsListDialog>(nullptr);
    return std::make_unique<COperatorListDialog>(nullptr);
}

void press(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// What keeps a book's columns from the operator: a header label cut as the header paints it,
// with the sort indicator on each column in turn and the columns highlighted (bold), and a
// table that scrolls sideways in a window that could still grow on the screen.
QStringList columnProblems(CTableBookDialog &d)
{
    QStringList found;
    QHeaderView *header = d.table->horizontalHeader();
    d.table->selectAll(); // every section highlighted: the labels bold
    for (int c = 0; c < d.table->columnCount(); ++c) {
        header->setSortIndicator(c, Qt::DescendingOrder);
        d.table->scrollTo(d.table->model()->index(0, c)); // where the window is narrower than the columns
        QCoreApplication::processEvents();
        const QList<headerpaint::Label> labels = headerpaint::paint(header);
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [c](const headerpaint::Label &l) { return l.section == c; });
        if (label == labels.end())
            found << QStringLiteral("column %1 not painted").arg(c);
        else
            for (const QString &cut : headerpaint::cuts({*label}))
                found << QStringLiteral("sorted by %1: ").arg(c) + cut;
    }
    header->setSortIndicator(0, Qt::DescendingOrder);
    if (d.table->horizontalScrollBar()->isVisible() && d.width() < screenRoom(&d).width())
        found << QStringLiteral("scrolls sideways at %1 px wide").arg(d.width());
    return found;
}

QStringList rowOf(const CTableBookDialog &d, int row)
{
    QStringList cells;
    for (int c = 0; c < d.table->columnCount(); ++c)
        cells << d.cellText(row, c);
    return cells;
}

// An operator's edit of one cell: typed into the cell editor and committed with Enter (or left
// with the key given: Tab, Shift+Tab). Typed a character at a time, since QTest::keyClicks sends
// Latin-1 only.
void typeInto(CTableBookDialog &d, int row, int column, const QString &text, Qt::Key leave = Qt::Key_Return)
{
    d.table->setCurrentCell(row, column);
    QTest::keyClick(d.table, Qt::Key_F2);
    auto *editor = d.table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(editor, leave, leave == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    // The delegate commits the edit from the event loop and deletes its editor later.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An operator's edit left open: typed into the cell editor, neither Enter nor a click away.
void typeOpen(CTableBookDialog &d, int row, int column, const QString &text)
{
    d.table->setCurrentCell(row, column);
    QTest::keyClick(d.table, Qt::Key_F2);
    auto *editor = d.table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(d.table->indexWidget(d.table->currentIndex()), editor);
}

} // namespace

class TestBooks : public QObject
{
    Q_OBJECT
    ScriptedPrompt prompt;
    QTemporaryDir work;

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        Options.appDir = work.path() + QLatin1Char('/');
        Options.pathInp = work.path() + QStringLiteral("/in");
        Options.pathOut = work.path() + QStringLiteral("/out");
        Options.pathPrt = work.path() + QStringLiteral("/prt");
    }
    void init()
    {
        prompt = ScriptedPrompt();
        CPrompt::setCurrent(&prompt);
        Options.abonents = {
            CAbonent{QStringLiteral("Б"), QStringLiteral("111111"), QStringLiteral("П"),
                     QStringLiteral("первый")},
            CAbonent{QStringLiteral("А"), QStringLiteral("222222"), QStringLiteral("С"),
                     QString()},
            CAbonent{QStringLiteral("Б"), QStringLiteral("333-333"), QStringLiteral("А"),
                     QStringLiteral("второй")},
            CAbonent{QString(), QStringLiteral("444444"), QString(), QString()},
            CAbonent{QStringLiteral("В"), QString(), QString(), QString()}};
        Options.abonentLists = {
            CAbonentList{QStringLiteral("СПИСОК"), {"111111", "222222"}, QStringLiteral("x")}};
        Options.listOperators = QStringList{QStringLiteral("ИВАНОВ"), QStringLiteral("ПЕТРОВ")};
    }
    void cleanup() { CPrompt::setCurrent(nullptr); }

    void rowsKeepTheirRecords()
    {
        CAbonentListDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Абоненты"));
        QCOMPARE(d.size(), QSize(640, 480));
        QCOMPARE(d.table->rowCount(), 5);
        QCOMPARE(d.table->horizontalHeaderItem(1)->text(), QStringLiteral("Категория"));
        QCOMPARE(d.table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Sorted by name, descending; each row holds one record's fields.
        QCOMPARE(rowOf(d, 0), (QStringList{"В", "", "", ""}));
        QSet<QString> both{rowOf(d, 1).join('|'), rowOf(d, 2).join('|')};
        QCOMPARE(both, (QSet<QString>{"Б|П|111111|первый", "Б|А|333333|второй"}));
        QCOMPARE(rowOf(d, 3), (QStringList{"А", "С", "222222", ""}));
        QCOMPARE(rowOf(d, 4), (QStringList{"", "", "444444", ""}));
        QVERIFY(!d.modified);

        // Saved as shown.
        QStringList shown;
        for (int r = 0; r < 5; ++r)
            shown << d.cellText(r, 0) + d.cellText(r, 2);
        prompt.answers = {true};
        d.modified = true;
        d.askForSave();
        QCOMPARE(prompt.calls.last().title, QStringLiteral("ЛОРВИ/Список абонентов"));
        QCOMPARE(prompt.calls.last().text, QStringLiteral("Сохранить изменения?"));
        QStringList stored;
        for (const CAbonent &a : qAsConst(Options.abonents))
            stored << a.name + a.number;
        QCOMPARE(stored, shown);
        QVERIFY(!d.modified);
    }

    void editingSwitchAndKeys()
    {
        CAbonentListDialog d(nullptr);
        d.show();
        d.table->setFocus();
        QVERIFY(d.table->editTriggers() == QAbstractItemView::NoEditTriggers);
        QVERIFY(d.buttonAddRow->isHidden() && d.buttonSelect->isHidden());
        // Off: Ctrl+Insert and Ctrl+Delete do nothing; Ctrl+Shift+Insert is not ours.
        d.table->setCurrentCell(0, 0);
        QTest::keyClick(d.table, Qt::Key_Insert, Qt::ControlModifier);
        QTest::keyClick(d.table, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(d.table->rowCount(), 5);
        QTest::keyClick(d.table, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(d.checkBoxEditing->isChecked());
        QVERIFY(d.buttonAddRow->isVisible() && d.buttonAddRow->isEnabled());
        QVERIFY(d.buttonRemoveRow->isVisible());
        QVERIFY(!d.buttonRemoveRow->isEnabled()); // until the selection changes
        QVERIFY(d.table->editTriggers() & QAbstractItemView::AnyKeyPressed);
        QVERIFY(!(d.table->editTriggers() & QAbstractItemView::DoubleClicked));
        d.table->setCurrentCell(1, 0);
        QVERIFY(d.buttonRemoveRow->isEnabled());
        // On: Ctrl+E passes; Ctrl+Insert adds a row after the current one, unmodified.
        QTest::keyClick(d.table, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(d.table, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d.table->rowCount(), 5);
        QTest::keyClick(d.table, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(d.table->rowCount(), 6);
        QVERIFY(!d.hasCell(2, 0) && !d.hasCell(2, 2));
        QVERIFY(!d.modified);
        d.table->setCurrentCell(0, 0);
        QTest::keyClick(d.table, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(d.table->rowCount(), 5);
        QVERIFY(d.modified);
        // Unchecked: the buttons go away.
        d.checkBoxEditing->setChecked(false);
        QVERIFY(d.buttonAddRow->isHidden() && d.buttonRemoveRow->isHidden());
    }

    void numberCells_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("signs between digits, two numbers")
            << "8 (812) 555-12, 654321" << "881255512,654321";
        QTest::newRow("comma after three digits") << "123,456" << "123456";
        QTest::newRow("leading plus") << "+7 123 456" << "+7123456";
        QTest::newRow("letters only") << "номер" << "";
        // The first pass keeps the comma (seven characters before it), the second drops it.
        QTest::newRow("second pass") << "12-34-5,678901" << "12345678901";
    }
    void numberCells()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        CAbonentListDialog d(nullptr);
        d.show();
        d.checkBoxEditing->setChecked(true);
        const int row = 3; // "А"
        typeInto(d, row, CAbonentListDialog::ColumnNumber, typed);
        int found = -1;
        for (int r = 0; r < d.table->rowCount(); ++r)
            if (d.cellText(r, 0) == QStringLiteral("А"))
                found = r;
        QCOMPARE(d.cellText(found, CAbonentListDialog::ColumnNumber), stored);
        QVERIFY(d.modified);
        QCOMPARE(CTableBookDialog::normalisedNumbers(typed), stored);
    }

    void picks()
    {
        // Three rows, the middle one with an empty number: two commas.
        Options.abonents = {CAbonent{"В", "111111", "", ""}, CAbonent{"Б", "", "", ""},
                            CAbonent{"А", "333333", "", ""}};
        {
            CAbonentListDialog d(nullptr);
            d.selectMode = true;
            whenModal<CAbonentListDialog>([&d](CAbonentListDialog *w) {
                QCOMPARE(w, &d);
                QVERIFY(d.buttonSelect->isVisible());
                QCOMPARE(d.buttonSelect->text(), QStringLiteral("Выбрать абонента"));
                d.table->setCurrentCell(0, 0);
                d.table->selectAll();
                press(d.buttonSelect);
            });
            QCOMPARE(d.exec(), 1);
            QCOMPARE(d.resultText, QStringLiteral("111111,,333333"));
        }
        {
            // Nothing current: the pick does nothing and the dialog stays.
            CAbonentListDialog d(nullptr);
            d.selectMode = true;
            bool stayed = false;
            whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
                d.table->setCurrentCell(-1, -1);
                d.table->clearSelection();
                press(d.buttonSelect);
                stayed = d.isVisible();
                d.close();
            });
            QCOMPARE(d.exec(), 0);
            QVERIFY(stayed);
        }
        {
            // A double click picks at once, without the question, edits dropped.
            CAbonentListDialog d(nullptr);
            d.selectMode = true;
            whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
                d.modified = true;
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                const QRect cell = d.table->visualRect(d.table->model()->index(2, 0));
                // A double click is a press, a release and the double-click event.
                QTest::mouseClick(d.table->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(d.table->viewport(), Qt::LeftButton, {}, cell.center());
            });
            QCOMPARE(d.exec(), 1);
            QCOMPARE(d.resultText, QStringLiteral("333333"));
            QCOMPARE(prompt.count(QStringLiteral("question")), 0);
        }
        {
            // The pick button with changes asks first, whatever the answer, and accepts.
            CAbonentListDialog d(nullptr);
            d.selectMode = true;
            prompt.answers = {false};
            whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
                d.modified = true;
                d.table->setCurrentCell(0, 0);
                press(d.buttonSelect);
            });
            QCOMPARE(d.exec(), 1);
            QCOMPARE(prompt.count(QStringLiteral("question")), 1);
        }
        {
            // Edit mode: no pick button, a double click does nothing.
            CAbonentListDialog d(nullptr);
            d.show();
            QVERIFY(d.buttonSelect->isHidden());
            d.cellDoubleClicked(0, 0);
            QVERIFY(d.isVisible());
        }
    }

    void closingAsks()
    {
        const QList<CAbonent> before = Options.abonents;
        {
            CAbonentListDialog d(nullptr);
            whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
                d.checkBoxEditing->setChecked(true);
                typeInto(d, 0, 0, QStringLiteral("НОВЫЙ"));
                press(d.buttonClose);
            });
            prompt.answers = {false};
            QCOMPARE(d.exec(), 0);
        }
        QCOMPARE(prompt.count(QStringLiteral("question")), 1);
        QCOMPARE(Options.abonents, before);
        // Escape: no question.
        {
            CAbonentListDialog d(nullptr);
            whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
                d.modified = true;
                QTest::keyClick(&d, Qt::Key_Escape);
            });
            QCOMPARE(d.exec(), 0);
        }
        QCOMPARE(prompt.count(QStringLiteral("question")), 1);
    }

    // The window's close button with a cell editor open: the typed text counts as a change.
    void closingWithEditorOpen()
    {
        {
            CAbonentListDialog d(nullptr);
            d.show();
            d.checkBoxEditing->setChecked(true);
            const int row = d.table->findItems(QStringLiteral("222222"), Qt::MatchExactly).first()->row();
            typeOpen(d, row, CAbonentListDialog::ColumnNumber, QStringLiteral("555-555"));
            prompt.answers = {true};
            d.close();
            QCOMPARE(prompt.texts(QStringLiteral("question")), QStringList{"Сохранить изменения?"});
            const auto it = std::find_if(Options.abonents.cbegin(), Options.abonents.cend(),
                                         [](const CAbonent &a) { return a.name == "А"; });
            QVERIFY(it != Options.abonents.cend());
            QCOMPARE(it->number, QStringLiteral("555555"));
        }
        {
            COperatorListDialog d(nullptr);
            d.show();
            d.checkBoxEditing->setChecked(true);
            typeOpen(d, 0, 0, QStringLiteral("СИДОРОВ"));
            prompt.answers = {true};
            d.close();
            QCOMPARE(prompt.count(QStringLiteral("question")), 2);
            QVERIFY(d.saved);
            QVERIFY(Options.listOperators.contains(QStringLiteral("СИДОРОВ")));
        }
        {
            // A pick takes the number being typed, not the one it replaces.
            CAbonentListDialog d(nullptr);
            d.selectMode = true;
            whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
                d.checkBoxEditing->setChecked(true);
                const int row = d.table->findItems(QStringLiteral("444444"), Qt::MatchExactly).first()->row();
                typeOpen(d, row, CAbonentListDialog::ColumnNumber, QStringLiteral("777777"));
                d.buttonSelect->click();
            });
            prompt.answers = {false};
            QCOMPARE(d.exec(), 1);
            QCOMPARE(d.resultText, QStringLiteral("777777"));
        }
    }

    // Several numbers where one is short: the comma after it would be dropped and the two
    // numbers run together, so the pick is refused and the dialog stays.
    void pickWithShortNumber_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("result"); // empty: refused
        QTest::newRow("short in the middle") << QStringList{"111111", "22", "333333"} << QString();
        QTest::newRow("short first") << QStringList{"22", "111111"} << QString();
        QTest::newRow("short last") << QStringList{"111111", "22"} << QString();
        QTest::newRow("short in a cell") << QStringList{"111111,22", "333333"} << QString();
        QTest::newRow("empty in the middle") << QStringList{"111111", "", "333333"} << "333333,,111111";
        QTest::newRow("one short alone") << QStringList{"22"} << "22";
    }

    void pickWithShortNumber()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, result);
        Options.abonents.clear();
        for (int i = 0; i < numbers.size(); ++i)
            Options.abonents.append(CAbonent{QString(QChar(0x0430 + i)), numbers.at(i), "", ""});
        CAbonentListDialog d(nullptr);
        d.selectMode = true;
        bool stayed = false;
        whenModal<CAbonentListDialog>([&](CAbonentListDialog *) {
            d.table->setCurrentCell(0, 0);
            d.table->selectAll();
            press(d.buttonSelect);
            stayed = d.isVisible();
        });
        QCOMPARE(d.exec(), result.isEmpty() ? 0 : 1);
        if (result.isEmpty()) {
            QVERIFY(stayed);
            QCOMPARE(prompt.count(QStringLiteral("warning")), 1);
            QVERIFY(prompt.texts(QStringLiteral("warning")).first().startsWith(QStringLiteral("Номер 22 короче шести знаков")));
            QCOMPARE(prompt.calls.first().title, QStringLiteral("ЛОРВИ/Список абонентов"));
        } else {
            QCOMPARE(d.resultText, result);
            QCOMPARE(prompt.count(QStringLiteral("warning")), 0);
        }
    }

    // Every book's captions whole at the built-in font and the largest correction, each book
    // as wide as its columns need within the screen (the subscriber book at least 640 x 480, the
    // lists' book 80 digits by 400).
    void headersWhole_data()
    {
        QTest::addColumn<int>("correction");
        QTest::newRow("+0") << 0;
        QTest::newRow("+10") << 10;
    }
    void headersWhole()
    {
        QFETCH(int, correction);
        AppFontCorrection font(correction);
        Options.abonents.append(CAbonent{QStringLiteral("УПРАВЛЕНИЕ ДОРОГИ"), QStringLiteral("12345678901,22345678901"),
                                         QStringLiteral("П"), QStringLiteral("через коммутатор")});
        CAbonentListDialog book(nullptr);
        CAbonentListsListDialog lists(nullptr);
        COperatorListDialog operators(nullptr);
        for (CTableBookDialog *d : std::initializer_list<CTableBookDialog *>{&book, &lists, &operators}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            const QStringList problems = columnProblems(*d);
            QVERIFY2(problems.isEmpty(), qPrintable(d->windowTitle() + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
            QVERIFY(d->width() <= screenRoom(d).width() && d->height() <= screenRoom(d).height());
        }
        QVERIFY(book.width() >= qMin(640, screenRoom(&book).width()));
        QCOMPARE(book.height(), qMin(480, screenRoom(&book).height()));
        QVERIFY(lists.width() >= qMin(txtGUIWidth(lists.table, 80), screenRoom(&lists).width()));
    }

    void storingRules()
    {
        CAbonentListDialog d(nullptr);
        d.show();
        d.checkBoxEditing->setChecked(true);
        d.table->setCurrentCell(0, 0);
        d.addRow(); // untouched
        d.addRow();
        typeInto(d, 1, CAbonentListDialog::ColumnCategory, QStringLiteral("С"));
        // "|" separates the stored fields: typed into a name it becomes "/".
        typeInto(d, 0, CAbonentListDialog::ColumnNote, QStringLiteral("А|Б"));
        prompt.answers = {true};
        d.askForSave();
        QCOMPARE(Options.abonents.size(), 5);
        bool slash = false;
        for (const CAbonent &a : qAsConst(Options.abonents)) {
            QVERIFY(!a.name.isEmpty() || !a.number.isEmpty());
            slash = slash || a.note == QStringLiteral("А/Б");
        }
        QVERIFY(slash);

        // Lists: a numbers cell typed into and cleared gives one empty number.
        CAbonentListsListDialog l(nullptr);
        l.show();
        QCOMPARE(l.windowTitle(), QStringLiteral("Списки Абонентов"));
        // 80 characters wide, as far as the screen allows
        QCOMPARE(l.width(), qMin(txtGUIWidth(l.table, 80), screenRoom(&l).width()));
        QCOMPARE(l.height(), 400);
        QCOMPARE(l.table->columnWidth(1), txtGUIWidth(l.table, 45));
        l.checkBoxEditing->setChecked(true);
        l.table->setCurrentCell(0, 0);
        l.addRow();
        l.addRow();
        typeInto(l, 1, CAbonentListsListDialog::ColumnNumbers, QStringLiteral("x"));
        prompt.answers = {true};
        l.askForSave();
        QCOMPARE(prompt.calls.last().title, QStringLiteral("ЛОРВИ/Списки абонентов"));
        QCOMPARE(Options.abonentLists.size(), 2);
        QCOMPARE(Options.abonentLists.at(1).numbers, QStringList{QString()});
        QCOMPARE(Options.abonentLists.at(0).numbers, (QStringList{"111111", "222222"}));
    }

    void operators()
    {
        COperatorListDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Операторы"));
        QVERIFY(!d.buttonSelect);
        d.show();
        d.checkBoxEditing->setChecked(true);
        // An edit undone again still counts as a change; a cleared name is stored empty.
        typeInto(d, 0, 0, QStringLiteral("СИДОРОВ"));
        typeInto(d, 0, 0, QStringLiteral("ПЕТРОВ"));
        typeInto(d, 1, 0, QString());
        d.table->setCurrentCell(0, 0);
        d.addRow();
        prompt.answers = {true};
        d.close();
        QCOMPARE(prompt.calls.last().title, QStringLiteral("ЛОРВИ/Список операторов"));
        QVERIFY(d.saved);
        QCOMPARE(Options.listOperators.size(), 2);
        QVERIFY(Options.listOperators.contains(QStringLiteral("ПЕТРОВ")));
    }

    // A long entry typed into a new row shows whole at once in every book: its column widens
    // to it, and the window with it as far as the screen allows.
    void typedEntryShownWhole_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("leave"); // the key that ends the edit (Tab and Shift+Tab move on)
        const QString name = QStringLiteral("УПРАВЛЕНИЕ ДОРОГИ, ОТДЕЛ ПЕРЕВОЗОК, ДИСПЕТЧЕР");
        const QString numbers = QStringLiteral("111111,222222,333333,444444,555555,666666,777777,888888");
        QTest::newRow("subscribers, name") << 0 << 0 << name << int(Qt::Key_Return);
        QTest::newRow("subscribers, name, Tab") << 0 << 0 << name << int(Qt::Key_Tab);
        QTest::newRow("subscribers, note, Shift+Tab") << 0 << 3 << name << int(Qt::Key_Backtab);
        QTest::newRow("lists, numbers") << 1 << 1 << numbers << int(Qt::Key_Return);
        QTest::newRow("lists, numbers, Tab") << 1 << 1 << numbers << int(Qt::Key_Tab);
        QTest::newRow("lists, numbers, Shift+Tab") << 1 << 1 << numbers << int(Qt::Key_Backtab);
        QTest::newRow("operators") << 2 << 0 << QStringLiteral("ЗАВЕДУЮЩИЙ ОТДЕЛЕНИЕМ СВЯЗИ ИВАНОВ ИВАН ИВАНОВИЧ")
                                   << int(Qt::Key_Return);
    }
    void typedEntryShownWhole()
    {
        QFETCH(int, book);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, leave);
        std::unique_ptr<CTableBookDialog> d = openBook(book);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        const int width = d->width();
        QTest::mouseClick(d->checkBoxEditing, Qt::LeftButton);
        press(d->buttonAddRow);
        typeInto(*d, 0, column, text, Qt::Key(leave));
        if (leave != Qt::Key_Return)
            QVERIFY(d->table->currentColumn() != column); // moved on to the next cell
        const QList<QTableWidgetItem *> typed = d->table->findItems(text, Qt::MatchExactly);
        QCOMPARE(typed.size(), 1);
        const int margins = 2 * (d->table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, d->table) + 1);
        const int need = d->table->fontMetrics().horizontalAdvance(text) + margins;
        QVERIFY2(d->table->columnWidth(typed.first()->column()) >= need,
                 qPrintable(QStringLiteral("%1 < %2").arg(d->table->columnWidth(column)).arg(need)));
        // in view without a sideways scroll where the screen has the room
        QCoreApplication::processEvents();
        const int room = screenRoom(d.get()).width();
        QVERIFY(d->width() >= width && d->width() <= room);
        QVERIFY(!d->table->horizontalScrollBar()->isVisible() || d->width() == room);
    }

    void bookThroughTheSettingsFile()
    {
        CAbonentListDialog d(nullptr);
        d.show();
        d.checkBoxEditing->setChecked(true);
        typeInto(d, 3, CAbonentListDialog::ColumnName, QStringLiteral("ИВАНОВ|ПЕТРОВ"));
        prompt.answers = {true};
        d.askForSave();
        QVERIFY(Options.Save());
        Options.abonents.clear();
        Options.Load();
        QCOMPARE(Options.abonents.size(), 5);
        const auto it = std::find_if(Options.abonents.cbegin(), Options.abonents.cend(),
                                     [](const CAbonent &a) { return a.number == "222222"; });
        QVERIFY(it != Options.abonents.cend());
        QCOMPARE(*it, (CAbonent{"ИВАНОВ/ПЕТРОВ", "222222", "С", ""}));
    }

    void savedOnDiskAtOnce_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("subscribers") << 0 << "ABONENTS/A_0" << QVariant(QStringLiteral("ЯКОВЛЕВ|||"));
        QTest::newRow("lists") << 1 << "ABONENTLISTS/AL_0" << QVariant(QStringLiteral("ЯКОВЛЕВ||"));
        QTest::newRow("operators") << 2 << "OPERATOR/listOperators"
                                   << QVariant(QStringList{"ЯКОВЛЕВ", "ПЕТРОВ", "ИВАНОВ"});
    }

    // A row added at the bottom and typed into (its name sorts it to the top) is asked about on
    // closing, and "Да" writes the settings file there and then.
    void savedOnDiskAtOnce()
    {
        QFETCH(int, book);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFile::remove(Options.iniFilePath());
        std::unique_ptr<CTableBookDialog> d = openBook(book);
        d->show();
        QTest::mouseClick(d->checkBoxEditing, Qt::LeftButton);
        const int last = d->table->rowCount() - 1;
        d->table->setCurrentCell(last, 0);
        QTest::keyClick(d->table, Qt::Key_Insert, Qt::ControlModifier);
        typeInto(*d, last + 1, 0, QStringLiteral("ЯКОВЛЕВ"));
        QCOMPARE(d->cellText(0, 0), QStringLiteral("ЯКОВЛЕВ")); // sorted from the bottom to the top
        prompt.answers = {true};
        QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        QCOMPARE(prompt.count(QStringLiteral("question")), 1);
        QCOMPARE(prompt.count(QStringLiteral("warning")), 0);
        const QVariant onDisk = iniFileValueOnDisk(Options.iniFilePath(), key);
        if (stored.userType() == QMetaType::QStringList)
            QCOMPARE(onDisk.toStringList(), stored.toStringList());
        else
            QCOMPARE(onDisk.toString(), stored.toString());
    }

    // A settings file that cannot be written: the operator is told, the protocol has the
    // error line, and the change stays in force for the run.
    void unwritableSettingsFileIsTold()
    {
        const QString ini = Options.iniFilePath();
        QVERIFY(Options.Save());
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner));
        Log.lines.clear();
        CAbonentListDialog d(nullptr);
        d.show();
        QTest::mouseClick(d.checkBoxEditing, Qt::LeftButton);
        typeInto(d, 3, CAbonentListDialog::ColumnNote, QStringLiteral("новая"));
        prompt.answers = {true};
        QTest::mouseClick(d.buttonClose, Qt::LeftButton);
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(prompt.texts(QStringLiteral("warning")),
                 QStringList{QStringLiteral("Не удалось записать файл настроек ") + ini
                             + QStringLiteral(".\nИзменения действуют до выхода из программы; при "
                                              "выходе запись будет повторена.")});
        QVERIFY(Log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("Не удалось записать файл настроек ") + ini));
        QCOMPARE(Options.abonents.size(), 5);
        QVERIFY(std::any_of(Options.abonents.cbegin(), Options.abonents.cend(),
                            [](const CAbonent &a) { return a.note == QStringLiteral("новая"); }));
    }

    void readOnlySettingsDirectory()
    {
        LORVI_AS_UNPRIVILEGED();
        QTemporaryDir dir;
        Options.appDir = dir.path() + QLatin1Char('/');
        Options.abonents = {CAbonent{"СТАРЫЙ", "111111", "", ""}};
        QVERIFY(Options.Save());
        QFile file(Options.iniFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray old = file.readAll();
        file.close();
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0500) == 0);
        Options.abonents = {CAbonent{"НОВЫЙ", "222222", "", ""}};
        const bool saved = Options.Save();
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        QVERIFY(!saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        QCOMPARE(Options.abonents.at(0).name, QStringLiteral("НОВЫЙ"));
    }
};

QTEST_MAIN(TestBooks)
#include "tst_books.moc"
