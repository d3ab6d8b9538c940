// The main window's layout pieces and their size rules, each at the built-in font and with the
// largest font correction: a column whose parts give way in turn (buttons kept, the rows below
// the body before those above, the body at its four lines), a tab page asking only its least
// height, a page scroll showing its bar only when the page does not fit, rows that scroll on
// their own keeping one row whole (the one a warning names while it is held), the status panel
// wrapping its boxes, the body's four lines, the warnings row putting a long warning under
// itself, the list tab's splitter sharing its width, its text wrapping where narrow, and a
// check box whose caption wraps.
#include "tests/support/AppFontCorrection.h"
#include "widgets/EditorBody.h"
#include "widgets/GiveWayLayout.h"
#include "widgets/InfoRow.h"
#include "widgets/ListText.h"
#include "widgets/ListTextSplitter.h"
#include "widgets/PageScroll.h"
#include "widgets/QFlowLayout1.h"
#include "widgets/StatusPanel.h"
#include "widgets/WrapCheckBox.h"
#include "widgets/layouts.h"
#include "widgets/textSize.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>
#include <QtTest>

#include <memory>

namespace {

// A row of fields as the editor has them: a caption and a line edit.
QWidget *fieldRow(const QString &caption)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout1;
    row->setLayout(l);
    l->addWidget(new QLabel(caption));
    l->addWidget(new QLineEdit);
    return row;
}

// Rows in a column, the way the editor puts them into their scroll areas.
QWidget *rowsOf(const QList<QWidget *> &rows)
{
    auto *contents = new QWidget;
    auto *l = new QVBoxLayout0;
    contents->setLayout(l);
    for (QWidget *r : rows)
        l->addWidget(r);
    l->addStretch();
    return contents;
}

QFrame *buttonRow(const QStringList &captions)
{
    auto *frame = new QFrame;
    auto *l = new QFlowLayout1;
    frame->setLayout(l);
    for (const QString &c : captions)
        l->addWidget(new QPushButton(c));
    return frame;
}

QGroupBox *box(const QStringList &labels)
{
    auto *b = new QGroupBox;
    auto *g = new QGridLayout;
    g->setContentsMargins(4, 4, 4, 4);
    b->setLayout(g);
    for (int i = 0; i < labels.size(); ++i)
        g->addWidget(new QLabel(labels.at(i)), i, 0);
    return b;
}

} // namespace

class TestPageLayouts : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFontCorrection> font;

private slots:
    void init()
    {
        QFETCH_GLOBAL(int, correction);
        font = std::make_unique<AppFontCorrection>(correction);
    }
    void cleanup() { font.reset(); }
    void initTestCase_data()
    {
        QTest::addColumn<int>("correction");
        QTest::newRow("+0") << 0;
        QTest::newRow("+10") << 10;
    }

    // Rows above (turn 2), the body (filler), rows below (turn 1) and buttons kept: lower than
    // all want, the rows above give way first, then those below, each to the rows it can show
    // whole, the body taking the rest; the buttons keep their height and the body its four
    // lines; the column asks its least height at a width.
    void giveWayColumn()
    {
        QWidget page;
        auto *column = new GiveWayLayout;
        page.setLayout(column);
        QWidget *address = fieldRow(QStringLiteral("Адрес"));
        auto *above = new RowsScroll(rowsOf({fieldRow(QStringLiteral("Категория")), fieldRow(QStringLiteral("Заголовок")), address}));
        auto *body = new EditorBody;
        auto *below = new RowsScroll(rowsOf({fieldRow(QStringLiteral("Подпись")), fieldRow(QStringLiteral("Слов"))}));
        QFrame *buttons = buttonRow({QStringLiteral("Очистить"), QStringLiteral("Загрузить"), QStringLiteral("Сохранить"),
                                     QStringLiteral("Вывести на ПЛ"), QStringLiteral("Ввести с ПЛ"),
                                     QStringLiteral("Отправить"), QStringLiteral("Распечатать")});
        column->addGivingWay(above, 2);
        column->addFiller(body);
        column->addGivingWay(below, 1);
        column->addKeeping(buttons);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        const int width = 400; // the buttons wrap
        const int buttonsHeight = buttons->layout()->heightForWidth(width);
        QVERIFY(buttonsHeight > buttons->layout()->heightForWidth(4000));
        const int aboveWants = above->heightForWidth(width);
        const int belowWants = below->heightForWidth(width);
        const int aboveLeast = above->minimumSizeHint().height();
        const int belowLeast = below->minimumSizeHint().height();
        const int bodyLeast = body->minimumHeight();
        QVERIFY(aboveLeast < aboveWants && belowLeast < belowWants);
        const int spacing = 3 * column->spacing();
        QCOMPARE(column->heightForWidth(width), aboveWants + bodyLeast + belowWants + buttonsHeight + spacing);
        const int least = aboveLeast + bodyLeast + belowLeast + buttonsHeight + spacing;
        QCOMPARE(column->minimumHeightForWidth(width), least);

        const auto heights = [&](int h) { return column->heightsFor(QSize(width, h)); };
        // room for all and 50 more: the body takes what is over
        QCOMPARE(heights(column->heightForWidth(width) + 50),
                 (QList<int>{aboveWants, bodyLeast + 50, belowWants, buttonsHeight}));
        // 10 short: the rows below keep theirs, those above give way to their two upper rows
        const int twoRows = aboveWants - address->height() - above->widget()->layout()->spacing();
        QCOMPARE(heights(column->heightForWidth(width) - 10),
                 (QList<int>{twoRows, bodyLeast + aboveWants - 10 - twoRows, belowWants, buttonsHeight}));
        // the rows above at their least: the rows below give way too, to one row whole
        QCOMPARE(heights(least + 5), (QList<int>{aboveLeast, bodyLeast + 5, belowLeast, buttonsHeight}));
        // lower than the least: every part at its least (the page scrolls)
        QCOMPARE(heights(least - 30), (QList<int>{aboveLeast, bodyLeast, belowLeast, buttonsHeight}));

        // placed top down at the column's width
        page.resize(width, least + 5);
        column->setGeometry(page.rect());
        QCOMPARE(above->geometry(), QRect(0, 0, width, aboveLeast));
        QCOMPARE(body->y(), aboveLeast + column->spacing());
        QCOMPARE(buttons->geometry().bottom(), least + 5 - 1);
        // placed 10 short: both rows areas show whole rows only
        page.resize(width, column->heightForWidth(width) - 10);
        column->setGeometry(page.rect());
        QTRY_COMPARE(above->height(), twoRows);
        QCOMPARE(above->wholeRows().size(), 2);
        QCOMPARE(above->cutRows(), QList<QWidget *>{});
        QCOMPARE(below->cutRows(), QList<QWidget *>{});
    }

    // The tab page asks only its least height; its scroll area shows a bar only when even that
    // does not fit, and leaves keys to the page's widgets and the window.
    void tabPageInPageScroll()
    {
        auto *page = new TabPage;
        auto *column = new GiveWayLayout;
        page->setLayout(column);
        auto *rows = new RowsScroll(rowsOf({fieldRow(QStringLiteral("Категория")), fieldRow(QStringLiteral("Заголовок"))}));
        auto *body = new EditorBody;
        QFrame *buttons = buttonRow({QStringLiteral("Очистить"), QStringLiteral("Отправить")});
        column->addGivingWay(rows, 1);
        column->addFiller(body);
        column->addKeeping(buttons);
        QVERIFY(page->hasHeightForWidth());
        QCOMPARE(page->heightForWidth(500), column->minimumHeightForWidth(500));

        PageScroll scroll(page);
        QCOMPARE(scroll.focusPolicy(), Qt::NoFocus);
        const int least = page->heightForWidth(500);
        scroll.resize(500, least);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QTRY_COMPARE(scroll.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(page->height(), least);
        scroll.resize(500, least - 20);
        QTRY_COMPARE(scroll.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(scroll.verticalScrollBar()->maximum() > 0);

        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&scroll, &key);
        QVERIFY(!key.isAccepted());
    }

    // Rows that scroll on their own: they ask for all their rows at a width and at least the
    // row to fit (or the lowest row while there is none); lower than all, a row stays whole in
    // view and the row a warning names is scrolled in.
    void rowsScrollKeepsARowWhole()
    {
        QWidget *form = fieldRow(QStringLiteral("Форма"));
        QWidget *category = fieldRow(QStringLiteral("Категория"));
        auto *tall = new QWidget;
        tall->setMinimumHeight(3 * tall->fontMetrics().height());
        QWidget *header = fieldRow(QStringLiteral("Заголовок"));
        QWidget *contents = rowsOf({form, tall, category, header});
        RowsScroll rows(contents);
        const int margins = 0; // QVBoxLayout0
        QCOMPARE(rows.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(rows.rows(), (QList<QWidget *>{form, tall, category, header}));
        QVERIFY(rows.hasHeightForWidth());
        QCOMPARE(rows.heightForWidth(400), contents->heightForWidth(400) > 0 ? contents->heightForWidth(400)
                                                                           : contents->sizeHint().height());
        rows.resize(400, 200);
        const int lowest = qMin(form->sizeHint().height(), header->sizeHint().height());
        QCOMPARE(rows.minimumSizeHint().height(), lowest + margins);
        rows.setRowToFit(tall);
        QCOMPARE(rows.minimumSizeHint().height(), tall->minimumHeight() + margins);
        rows.setRowToFit(category);
        QCOMPARE(rows.minimumSizeHint().height(), category->sizeHint().height() + margins);

        // as low as the row to fit, scrolled to half a row: it comes back to a whole one
        rows.resize(400, rows.minimumSizeHint().height());
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        QTRY_VERIFY(!rows.wholeRows().isEmpty());
        rows.verticalScrollBar()->setValue(form->height() / 2);
        rows.resize(401, rows.height());
        QTRY_VERIFY(!rows.wholeRows().isEmpty());
        QCOMPARE(rows.verticalScrollBar()->singleStep(), category->height());

        rows.showRow(category);
        QTRY_COMPARE(rows.wholeRows(), QList<QWidget *>{category});

        // a held row (named by a warning) comes back whole after a change of size; released, any
        // whole row will do; the operator works elsewhere
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        rows.holdRow(category);
        rows.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(!rows.wholeRows().contains(category));
        rows.resize(402, rows.height());
        QTRY_COMPARE(rows.wholeRows(), QList<QWidget *>{category});
        rows.holdRow(nullptr);
        rows.verticalScrollBar()->setValue(0);
        rows.resize(403, rows.height());
        QTest::qWait(20);
        QVERIFY(!rows.wholeRows().isEmpty());
        QVERIFY(!rows.wholeRows().contains(category));
    }

    // Rows without a row to fit (those below the body) keep a whole row in view too.
    void rowsScrollWithoutARowToFit()
    {
        QWidget *signature = fieldRow(QStringLiteral("Подпись"));
        QWidget *info = fieldRow(QStringLiteral("Слов"));
        RowsScroll rows(rowsOf({signature, info}));
        rows.resize(400, rows.minimumSizeHint().height());
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        rows.verticalScrollBar()->setValue(signature->height() / 2);
        rows.resize(401, rows.height());
        QTRY_COMPARE(rows.wholeRows().size(), 1);
        QCOMPARE(rows.verticalScrollBar()->singleStep(), qMin(signature->height(), info->height()));
    }

    // The status panel: three boxes in one row 4 "X" high (or as high as the boxes need); where
    // the row is too narrow the third goes to a row of its own and takes its whole width; the
    // area holding it is as high as the panel and scrolls sideways only below one box's width.
    void statusPanelWraps()
    {
        auto *panel = new StatusPanel;
        QGroupBox *a = box({QStringLiteral("000"), QStringLiteral("ПК")});
        QGroupBox *b = box({QStringLiteral("Режим (Alt+A)"), QStringLiteral("Состояние")});
        QGroupBox *c = box({QStringLiteral("TCP (127.0.0.1:5674): Соединено "), QStringLiteral("РН-3 (20000001):  Нет устройства")});
        setFixedWidthInChars(a, 24);
        setFixedWidthInChars(b, 24);
        panel->setBoxes(a, b, c);
        const int row = 4 * panel->fontMetrics().boundingRect(QStringLiteral("X")).height();
        const int oneLine = a->width() + b->width() + c->minimumSizeHint().width() + 2 * 2 + 2;

        const int wide = panel->arrange(oneLine + 40);
        QCOMPARE(wide, qMax(row, qMax(a->minimumSizeHint().height(), c->minimumSizeHint().height())) + 2);
        QCOMPARE(a->y(), c->y());
        QCOMPARE(c->geometry().right(), oneLine + 40 - 2);

        const int narrow = panel->arrange(oneLine - 10);
        QVERIFY(c->y() > a->y());
        QCOMPARE(c->x(), 1);
        QCOMPARE(c->width(), oneLine - 10 - 2);
        QCOMPARE(narrow, c->geometry().bottom() + 2);
        QVERIFY(c->height() >= c->minimumSizeHint().height());

        StatusScroll scroll(panel);
        scroll.resize(oneLine - 10, 10);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QTRY_COMPARE(scroll.height(), panel->height());
        QCOMPARE(scroll.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        scroll.resize(a->width() - 20, 10);
        QTRY_COMPARE(scroll.height(), panel->height() + scroll.horizontalScrollBar()->sizeHint().height());
    }

    // The body asks for its four lines and no more; a line longer than it is wide adds the
    // scroll bar under them.
    void editorBodyFourLines()
    {
        EditorBody body;
        body.setLineWrapMode(QPlainTextEdit::NoWrap);
        const int frame = 2 * body.frameWidth() + 2 * qCeil(body.document()->documentMargin());
        QCOMPARE(body.minimumHeight(), 4 * body.fontMetrics().lineSpacing() + frame);
        QCOMPARE(body.sizeHint().height(), body.minimumHeight());
        body.resize(200, body.minimumHeight());
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        body.setPlainText(QString(200, QLatin1Char('W')));
        QTRY_COMPARE(body.minimumHeight(), 4 * body.fontMetrics().lineSpacing() + frame
                                               + body.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &body));
        QFont larger = body.font();
        larger.setPointSize(larger.pointSize() + 4);
        body.setFont(larger);
        QTRY_VERIFY(body.minimumHeight() >= 4 * QFontMetrics(larger).lineSpacing() + frame);
    }

    // The warnings row: a size warning that fits beside the position and the index warning
    // stays in the row; a longer one goes under it and wraps at the row's width.
    void infoRowPutsALongWarningUnder()
    {
        auto *info = new QLabel(QStringLiteral("1:1 | 0/0 | "));
        auto *index = new QLabel(QStringLiteral("Не указан Индекс. "));
        auto *size = new QLabel;
        InfoRow row(info, index, size);
        row.resize(700, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        size->setText(QStringLiteral("Короче"));
        QTRY_VERIFY(!row.sizeWarningUnder());
        QCOMPARE(size->y(), info->y());
        size->setText(QStringLiteral("Количество слов превышено (не более 300 слов). Длина телеграммы превышает 5000 сим."));
        QTRY_VERIFY(row.sizeWarningUnder());
        QTRY_VERIFY(size->y() > info->geometry().bottom());
        QVERIFY(size->wordWrap());
        QVERIFY(size->width() <= row.width());
        size->clear();
        QTRY_VERIFY(!row.sizeWarningUnder());
    }

    // The list tab's splitter: the text side gets room for a telegram line of 69 characters,
    // the list what is left (up to its own width), the list first what its names want as far as
    // the text side's least allows; it is as high as the text side needs at its width.
    void listTextSplitterShares()
    {
        auto *list = new QTableView;
        list->setMinimumWidth(100);
        auto *side = new QWidget;
        auto *sideLayout = new QVBoxLayout0;
        side->setLayout(sideLayout);
        auto *text = new QPlainTextEdit;
        text->setMinimumWidth(200);
        sideLayout->addWidget(text);
        QFrame *buttons = buttonRow({QStringLiteral("В редактор"), QStringLiteral("На печать"),
                                     QStringLiteral("Вывести на перфоратор"), QStringLiteral("Переслать")});
        sideLayout->addWidget(buttons);
        ListTextSplitter splitter(text);
        splitter.addWidget(list);
        splitter.addWidget(side);
        const int line = txtGUIWidth(text, 69);
        const int width = line + 400;
        const int listWidth = splitter.listWidthFor(width);
        QVERIFY(listWidth >= 100);
        QVERIFY(width - splitter.handleWidth() - listWidth > line); // the line and the frame
        QVERIFY(width - splitter.handleWidth() - listWidth < line + 100);

        splitter.setListWidthWanted([] { return 10000; });
        QCOMPARE(splitter.listWidthFor(width), width - splitter.handleWidth() - side->minimumSizeHint().width());

        splitter.setListWidthWanted({});
        splitter.resize(width, 300);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QTRY_COMPARE(splitter.sizes().at(0), listWidth);
        QVERIFY(splitter.hasHeightForWidth());
        QVERIFY(splitter.heightForWidth(300) > splitter.heightForWidth(width)); // the buttons wrap
        QCOMPARE(splitter.heightForWidth(width), qMax(list->minimumSizeHint().height(),
                                                      sideLayout->minimumHeightForWidth(width - splitter.handleWidth() - listWidth)));
    }

    // A list tab's text wraps exactly where it is narrower than a telegram line, and gives way
    // down to twelve characters and two lines (with the scroll bar under them while unwrapped).
    void listTextWrapsWhereNarrow()
    {
        ListText text;
        text.setPlainText(QString(69, QLatin1Char('0')) + QStringLiteral("\nНННН"));
        const int line = ListText::lineWidth(&text);
        const int lines = text.fontMetrics().lineSpacing() * 2;
        for (const int width : {line + 50, line, line - 1, text.minimumWidth()}) {
            text.resize(width, 200);
            text.show();
            QVERIFY(QTest::qWaitForWindowExposed(&text));
            const bool narrow = width < line;
            QCOMPARE(text.lineWrapMode() == QPlainTextEdit::WidgetWidth, narrow);
            QTRY_COMPARE(text.horizontalScrollBar()->isVisible(), false);
            const int bar = narrow ? 0 : text.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &text);
            QVERIFY(text.minimumHeight() >= lines + bar && text.minimumHeight() < lines + bar + 20);
        }
        QVERIFY(text.minimumWidth() >= txtGUIWidth(&text, 12) && text.minimumWidth() < txtGUIWidth(&text, 14));
    }

    // A check box's caption goes on in a second line where the box is narrower than it, in a
    // column and in a row that wraps; a click on the second line toggles it.
    void wrapCheckBoxWraps()
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout0;
        page->setLayout(column);
        auto *alone = new WrapCheckBox(QStringLiteral("Показать регистры"));
        column->addWidget(alone);
        auto *flow = new QFlowLayout1;
        auto *inRow = new WrapCheckBox(QStringLiteral("Только телеграммы"));
        flow->addWidget(new QPushButton(QStringLiteral("Дата")));
        flow->addWidget(inRow);
        column->addLayout(flow);
        column->addStretch();
        const int oneLine = alone->sizeHint().height();
        QVERIFY(alone->minimumSizeHint().width() < alone->sizeHint().width());
        const int narrow = qMax(alone->minimumSizeHint().width(), inRow->minimumSizeHint().width()) + 4;
        std::unique_ptr<QWidget> owner(page);
        page->resize(narrow, 400);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        for (WrapCheckBox *box : {alone, inRow}) {
            QTRY_VERIFY(box->width() <= narrow);
            QVERIFY2(box->height() > oneLine && box->height() == box->heightForWidth(box->width()), qPrintable(box->text()));
            QVERIFY(!box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() - 3));
            QVERIFY(box->isChecked());
        }
        page->resize(alone->sizeHint().width() + inRow->sizeHint().width() + 200, 400);
        QTRY_COMPARE(alone->height(), oneLine);
    }
};

QTEST_MAIN(TestPageLayouts)
#include "tst_pagelayouts.moc"
