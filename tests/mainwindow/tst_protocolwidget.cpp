// The protocol view as the operator uses it, offscreen: following the growing protocol,
// the refresh gating, days, scrolling, the mouse, search, copying and what is painted.

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "mainwindow/CProtocolWidget.h"
#include "tests/support/ProtocolMarks.h"
#include "tests/support/WorkDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QKeyEvent *)
Q_DECLARE_METATYPE(QContextMenuEvent *)

namespace {

const QDate today(2026, 12, 18);

void writeDay(const QDate &date, const QStringList &lines)
{
    QFile f(CProtocol::dayFileName(date));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// n received lines "LINE 00" .. ; the store then holds n + 1 lines (an empty one last).
void addLines(int n, const QString &word = QStringLiteral("LINE"))
{
    for (int i = 0; i < n; ++i)
        Log.add(QStringLiteral("%1 %2\r\n").arg(word).arg(i, 2, 10, QLatin1Char('0')), ProtocolRX);
}

void setBuffers(const QString &sending, const QString &queued)
{
    {
        QMutexLocker lock(&TlgThread.sendingText.mutex);
        TlgThread.sendingText.text = sending;
    }
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text = queued;
}

// Pixels of exactly this colour in a rectangle of the image.
int count(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    const QRect rect = r.intersected(img.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (img.pixelColor(x, y).rgb() == c.rgb())
                ++n;
    return n;
}

// Rightmost x at which a pixel differs from the background in a band, -1 for none.
int rightmostInk(const QImage &img, int top, int bottom, const QColor &background)
{
    int right = -1;
    for (int y = qMax(0, top); y <= qMin(bottom, img.height() - 1); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).rgb() != background.rgb())
                right = qMax(right, x);
    return right;
}

void sendMove(QWidget *w, int y)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(20, y), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

class TestProtocolWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<CProtocolWidget> view;

    // A shown view with the given number of text rows, scrollbar and panel beside the text.
    CProtocolWidget *make(int rows, int width = 700)
    {
        view.reset(new CProtocolWidget(nullptr, &Log));
        view->resize(width, (rows + 1) * view->lineSpacing + view->lineSpacing / 2);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view.get();
    }

    // y in the middle of a text row (rows from 1 at the top)
    int rowY(int row) const { return (row - 1) * view->lineSpacing + view->lineSpacing / 2; }

    QStringList freshBuild(CProtocolDisplayList::Form form, QStringList *rx = nullptr)
    {
        CProtocolDisplayList d;
        const int width = Options.limitProtocolStringWidth ? Options.protocolStringWidth : 0;
        d.update(&Log.lines, Log.generation(), form, width);
        if (rx)
            *rx = d.splitRxLines;
        return d.filteredLines;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QKeyEvent *>();
        qRegisterMetaType<QContextMenuEvent *>();
    }

    void init()
    {
        dir.reset(); // the last one is left before the next is entered
        dir.reset(new WorkDir);
        QVERIFY(dir->isValid());
        Options.protocolFileNoClose = true;
        Options.processMode = 0;
        Options.nationalLanguageUse = 0;
        Options.limitProtocolStringWidth = false;
        Options.protocolStringWidth = 69;
        QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
        font.setStyleStrategy(QFont::NoAntialias);
        font.setHintingPreference(QFont::PreferFullHinting); // whole-pixel advances
        Options.protocolFont = font;
        State.manual = false;
        freshProtocolDay();
        setBuffers(QString(), QString());
    }

    void cleanup()
    {
        view.reset();
        setBuffers(QString(), QString());
        Log.lines.clear();
        Log.Load();
        Options.protocolFileNoClose = false;
    }

    // The option boxes that exist follow the exchange procedure and the national language.
    void construction_data()
    {
        QTest::addColumn<int>("processMode");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("cmd");
        QTest::addColumn<bool>("lang");
        QTest::newRow("CKS") << 0 << 0 << false << false;
        QTest::newRow("SKK") << 1 << 0 << true << false;
        QTest::newRow("direct, Tatar") << 2 << 1 << false << true;
        QTest::newRow("SKK, Georgian") << 1 << 2 << true << false;
    }
    void construction()
    {
        QFETCH(int, processMode);
        QFETCH(int, language);
        Options.processMode = processMode;
        Options.nationalLanguageUse = language;
        CProtocolWidget w(nullptr, &Log);
        QTEST(w.cmdBox != nullptr, "cmd");
        QTEST(w.languageBox != nullptr, "lang");
        QCOMPARE(w.dateEdit->date(), today);
        QCOMPARE(w.dateEdit->maximumDate(), today);
        QCOMPARE(w.dateEdit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QVERIFY(w.dateEdit->calendarPopup());
        QCOMPARE(w.searchEdit->placeholderText(), QStringLiteral("Найти"));
        QCOMPARE(w.searchEdit->maxLength(), 20);
        QCOMPARE(w.registersBox->text(), QStringLiteral("Регистры"));
        QCOMPARE(w.infoBox->text(), QStringLiteral("Информация"));
        QCOMPARE(w.splitBox->text(), QStringLiteral("Разделить"));
        QVERIFY(w.optionsPanel->isHidden());
        QCOMPARE(w.moreButton->text(), QString(QChar(0x2193)));
        QCOMPARE(w.showList, &Log.lines);
        QCOMPARE(w.focusPolicy(), Qt::StrongFocus);

        w.show();
        QTest::mousePress(w.moreButton, Qt::LeftButton);
        QVERIFY(w.optionsPanel->isVisible());
        QCOMPARE(w.moreButton->text(), QString(QChar(0x2191)));
        QTest::mousePress(w.moreButton, Qt::LeftButton);
        QVERIFY(!w.optionsPanel->isVisible());

        // Without "Команды" any option click makes adapter commands visible; with it, the box
        // decides.
        QVERIFY(!w.showCmd);
        w.registersBox->click();
        QCOMPARE(w.showCmd, processMode != 1);
        QVERIFY(!w.showRegisters);
    }

    // In each form the view follows the growing store, a second at a time, with lists equal
    // to a fresh build and the end in view.
    void followsGrowingLog_data()
    {
        QTest::addColumn<bool>("info");
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("width");
        QTest::newRow("full") << true << false << false;
        QTest::newRow("filtered") << false << false << false;
        QTest::newRow("filtered, width 69") << false << false << true;
        QTest::newRow("split") << true << true << false;
        QTest::newRow("split, width 69") << false << true << true;
    }
    void followsGrowingLog()
    {
        QFETCH(bool, info);
        QFETCH(bool, split);
        QFETCH(bool, width);
        Options.limitProtocolStringWidth = width;
        Log.lineWidthLimit = width ? 69 : 0;
        CProtocolWidget *w = make(6);
        QVERIFY(w);
        w->infoBox->setChecked(info);
        w->splitBox->setChecked(split);
        w->slotProtocolOptionsChanged();

        const QString chunks[] = {QStringLiteral("ZCZC 1 "), QStringLiteral("KS TEXT\r\n"),
                                  QString(90, QLatin1Char('X')), QStringLiteral("|NNNN\r\n")};
        for (int step = 0; step < 40; ++step) {
            Log.add(chunks[step % 4], step % 3 ? ProtocolRX : ProtocolTX);
            if (step % 5 == 0)
                Log.addCacheServiceString(QStringLiteral("Состояние РБ"), ProtocolInfo, step % 2);
            w->slotFlush();
            QCOMPARE(w->changesPending, 0);
            if (!split && info) {
                QCOMPARE(w->showList, &Log.lines);
            } else {
                QStringList rx;
                const QStringList lines = freshBuild(
                    split ? CProtocolDisplayList::Split : CProtocolDisplayList::Filtered, &rx);
                QCOMPARE(w->showList, &w->display.filteredLines);
                QCOMPARE(*w->showList, lines);
                QCOMPARE(w->display.splitRxLines, rx);
            }
            QCOMPARE(w->scrollBar->maximum(), qMax(0, w->showList->size() - 6));
            QVERIFY(w->isLastString());
        }
    }

    // What reaches the display list at once and what waits for the once-a-second flush.
    void gating()
    {
        CProtocolWidget *w = make(5);
        QVERIFY(w);
        addLines(12);
        w->infoBox->setChecked(false); // filtered view
        w->slotProtocolOptionsChanged();
        QCOMPARE(w->changesPending, 0);
        const QStringList before = *w->showList;

        // Automatic mode: ten changes wait, the eleventh is taken at once.
        for (int i = 0; i < 10; ++i)
            Log.add(QStringLiteral("A"), ProtocolRX);
        QCOMPARE(w->changesPending, 10);
        QCOMPARE(*w->showList, before);
        Log.add(QStringLiteral("A"), ProtocolRX);
        QCOMPARE(w->changesPending, 0);
        QCOMPARE(w->showList->last(), QString(RX) + RX + QString(11, QLatin1Char('A')));

        // Manual mode with information hidden still waits...
        State.manual = true;
        Log.add(QStringLiteral("B"), ProtocolRX);
        QCOMPARE(w->changesPending, 1);
        w->slotFlush();
        QCOMPARE(w->changesPending, 0);
        // ... with information shown every change is taken.
        w->infoBox->setChecked(true);
        w->slotProtocolOptionsChanged();
        for (int i = 0; i < 3; ++i) {
            Log.add(QStringLiteral("C"), ProtocolRX);
            QCOMPARE(w->changesPending, 0);
        }

        // Scrolled away from the end: changes are only counted, the flush waits as well.
        w->toFirstLine();
        Log.add(QStringLiteral("D"), ProtocolRX);
        QCOMPARE(w->changesPending, 1);
        w->slotFlush();
        QCOMPARE(w->changesPending, 1);
        QCOMPARE(w->scrollBar->value(), 0);
        w->toLastLine();
        w->slotFlush();
        QCOMPARE(w->changesPending, 0);

        // A new line is taken at once and the end stays in view.
        const int max = w->scrollBar->maximum();
        Log.add(QStringLiteral("\r\n"), ProtocolRX);
        QCOMPARE(w->changesPending, 0);
        QCOMPARE(w->scrollBar->maximum(), max + 1);
        QVERIFY(w->isLastString());

        // Hidden: nothing is taken until the view is shown again.
        w->hide();
        for (int i = 0; i < 3; ++i)
            Log.add(QStringLiteral("E"), ProtocolRX);
        QCOMPARE(w->changesPending, 3);
        w->slotFlush();
        QCOMPARE(w->changesPending, 3);
    }

    // A width cut that makes a new display line without a new store line keeps the end, and
    // with it the waiting text and the cursor, in view.
    void widthCutKeepsTheEnd()
    {
        Options.limitProtocolStringWidth = true;
        Options.protocolStringWidth = 10;
        CProtocolWidget *w = make(4);
        QVERIFY(w);
        addLines(8);
        w->infoBox->setChecked(false);
        w->slotProtocolOptionsChanged();
        QVERIFY(w->isLastString());
        const int lines = w->showList->size();
        for (int i = 0; i < 22; ++i)
            Log.add(QStringLiteral("W"), ProtocolRX); // two cuts, no new store line
        QCOMPARE(w->changesPending, 0);
        QCOMPARE(w->showList->size(), lines + 2);
        QCOMPARE(w->scrollBar->maximum(), lines + 2 - 4);
        QVERIFY(w->isLastString());
    }

    // Up, Down, pages and the wheel across day files; a future date; a missing day.
    void dayMoves()
    {
        const QDate d1 = today.addDays(-1), d2 = today.addDays(-2);
        QVERIFY(QFile::copy(QStringLiteral(LORVI_FIXTURES_DIR "/protocol/day.prt"),
                            CProtocol::dayFileName(d1)));
        QStringList older;
        for (int i = 0; i < 20; ++i)
            older << QString(RX) + QStringLiteral("OLD %1<>").arg(i);
        writeDay(d2, older);
        addLines(20);

        CProtocolWidget *w = make(5);
        QVERIFY(w);
        QSignalSpy newLines(&Log, &CProtocol::NewLine);
        const int logLines = Log.lines.size();

        QVERIFY(w->isLastString());
        w->move(-1);
        QCOMPARE(w->dateEdit->date(), today);
        w->toFirstLine();
        w->move(-1); // today's top: yesterday at its end
        QCOMPARE(w->dateEdit->date(), d1);
        QCOMPARE(w->shownDate, d1);
        QCOMPARE(w->showList, &w->dayLines);
        QCOMPARE(w->dayLines.size(), 9);
        QCOMPARE(w->dayLines.at(7), QString(TX) + QStringLiteral("OTVET"));
        QCOMPARE(w->scrollBar->maximum(), 4);
        QCOMPARE(w->scrollBar->value(), 4);
        QVERIFY(!w->isLastString());

        w->toFirstLine();
        w->movePage(-1); // the day before at its end
        QCOMPARE(w->dateEdit->date(), d2);
        QCOMPARE(w->scrollBar->value(), 15);
        w->move(1);      // the end of a past day: the next day at its beginning
        QCOMPARE(w->dateEdit->date(), d1);
        QCOMPARE(w->scrollBar->value(), 0);
        w->movePage(1);  // past the end of yesterday: today at its end
        QCOMPARE(w->dateEdit->date(), today);
        QCOMPARE(w->showList, &Log.lines);
        QCOMPARE(w->scrollBar->value(), 16);
        QVERIFY(w->isLastString());
        w->move(1);      // the end of today stays
        QCOMPARE(w->dateEdit->date(), today);
        QCOMPARE(w->scrollBar->value(), 16);

        // The wheel scrolls by lines and never changes the day.
        auto wheel = [w](int dy) {
            QWheelEvent e(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &e);
        };
        wheel(-120);
        QCOMPARE(w->scrollBar->value(), 16);
        w->toFirstLine();
        wheel(120);
        QCOMPARE(w->scrollBar->value(), 0);
        QCOMPARE(w->dateEdit->date(), today);
        wheel(-120);
        QCOMPARE(w->scrollBar->value(), 1);

        // A date after today puts today back.
        w->dateEdit->setMaximumDate(today.addDays(5));
        w->dateEdit->setDate(today.addDays(2));
        QCOMPARE(w->dateEdit->date(), today);
        QCOMPARE(w->shownDate, today);
        QVERIFY(w->isLastString());

        // A day without a file is empty, without a message.
        w->dateEdit->setDate(today.addDays(-5));
        QVERIFY(w->dayLines.isEmpty());
        QCOMPARE(w->scrollBar->maximum(), 0);
        QCOMPARE(newLines.count(), 0);
        QCOMPARE(Log.lines.size(), logLines);
        w->reset();
        QCOMPARE(w->dateEdit->date(), today);
        QVERIFY(w->isLastString());

        // The day change: the new day is shown at its end.
        Time.date = today.addDays(1);
        Log.Load();
        addLines(7);
        w->setCurrentDate();
        QCOMPARE(w->dateEdit->maximumDate(), Time.date);
        QCOMPARE(w->dateEdit->date(), Time.date);
        QCOMPARE(w->showList, &Log.lines);
        QCOMPARE(w->scrollBar->value(), 3);
        QVERIFY(w->isLastString());
    }

    // A resize keeps the scroll range to the rows shown; at the end the view stays there.
    void resizeKeepsTheEnd()
    {
        addLines(29);
        CProtocolWidget *w = make(10);
        QVERIFY(w);
        QCOMPARE(w->scrollBar->maximum(), 20);
        QVERIFY(w->isLastString());
        w->resize(w->width(), 6 * w->lineSpacing + 2);
        QCOMPARE(w->visibleRows, 5);
        QCOMPARE(w->scrollBar->maximum(), 25);
        QCOMPARE(w->scrollBar->pageStep(), 5);
        QVERIFY(w->isLastString());
        // A font so large that no row fits: the sums count one row.
        Options.protocolFont.setPointSize(60);
        w->initFont();
        w->resize(w->width(), w->lineSpacing + 2);
        QCOMPARE(w->visibleRows, 0);
        QCOMPARE(w->scrollBar->maximum(), 29);
        w->movePage(-1);
        QCOMPARE(w->scrollBar->value(), 28);
    }

    // Mouse selection with the text it copies; moves are sent as mouse events.
    void mouseSelection()
    {
        addLines(19); // lines 0..18 "LINE nn", line 19 empty
        CProtocolWidget *w = make(10);
        QVERIFY(w);
        QCOMPARE(w->scrollBar->value(), 10); // rows 1..10 show lines 10..19
        QClipboard *clip = QApplication::clipboard();

        // Before any click: the whole day, lines joined, "<" and ">" kept.
        w->registersBox->setChecked(true);
        w->copyToClipboard(0);
        QVERIFY(clip->text().startsWith(QStringLiteral("LINE 00<>\r\nLINE 01<>\r\n")));
        QVERIFY(clip->text().endsWith(QStringLiteral("LINE 18<>\r\n")));

        // Drag down from row 2 to row 5.
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(2)));
        QCOMPARE(w->selStart, 11);
        QCOMPARE(w->selEnd, -1);
        sendMove(w, rowY(3));
        QCOMPARE(w->selEnd, 12);
        sendMove(w, rowY(5));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(5)));
        QCOMPARE(w->selEnd, 14);
        w->copyToClipboard(0);
        QCOMPARE(clip->text(), QStringLiteral("LINE 11\r\nLINE 12\r\nLINE 13\r\nLINE 14\r\n"));
        QCOMPARE(w->getSelect(2), QString());

        // Dragged upwards: nothing.
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(5)));
        sendMove(w, rowY(2));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(2)));
        QCOMPARE(w->selStart, 14);
        QCOMPARE(w->selEnd, 11);
        w->copyToClipboard(0);
        QCOMPARE(clip->text(), QString());

        // A plain click clears; a second press at the same y selects the line under it, a
        // third one clears again.
        const QPoint at(20, rowY(7));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(w->selEnd, -1);
        QCOMPARE(w->getSelect(0), QString());
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(w->selStart, 16);
        QCOMPARE(w->selEnd, 16);
        QCOMPARE(w->getSelect(1), QStringLiteral("LINE 16\r\n"));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(w->selEnd, -1);

        // Dragged below the last line: up to the last line.
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(9)));
        sendMove(w, w->height() - 1);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(20, w->height() - 1));
        QCOMPARE(w->selStart, 18);
        QCOMPARE(w->selEnd, 19);
        QCOMPARE(w->getSelect(0), QStringLiteral("LINE 18\r\n"));

        // The right button selects nothing.
        QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(20, rowY(1)));
        QCOMPARE(w->selStart, 18);
    }

    // A selection in the filtered view copies the traffic's line feeds.
    void filteredCopyKeepsLineFeeds()
    {
        Log.add(QStringLiteral("ZCZC\r\n"), ProtocolRX);
        Log.addCacheServiceString(QStringLiteral("Принята"), ProtocolInfo, false);
        Log.add(QStringLiteral("OTVET\r\nDALSHE"), ProtocolTX);
        CProtocolWidget *w = make(6);
        QVERIFY(w);
        w->infoBox->setChecked(false);
        w->slotProtocolOptionsChanged();
        w->selStart = 0;
        w->selEnd = 10;
        QCOMPARE(w->getSelect(0), QStringLiteral("ZCZC\r\nOTVET\r\nDALSHE"));
        QCOMPARE(w->getSelect(2), QStringLiteral("OTVET\r\nDALSHE"));
        QCOMPARE(w->selEnd, 2);
    }

    // Search by typing into the field: the first hit, Return to the next with wrapping, and
    // Return that does nothing.
    void search()
    {
        for (const char *word : {"ALPHA", "PRIVET", "BETA", "PRIVET"})
            Log.add(QString::fromLatin1(word) + QStringLiteral("\r\n"), ProtocolRX);
        addLines(12, QStringLiteral("FILL"));
        Log.add(QStringLiteral("OMEGA\r\n"), ProtocolRX); // line 16 of 18
        CProtocolWidget *w = make(10);
        QVERIFY(w);
        QTest::mouseClick(w->moreButton, Qt::LeftButton);
        QTest::mouseClick(w->searchEdit, Qt::LeftButton);
        QTest::keyClicks(w->searchEdit, QStringLiteral("PRIV"));
        QCOMPARE(w->selStart, 1);
        QCOMPARE(w->selEnd, 1);
        QCOMPARE(w->scrollBar->value(), 1);
        QTest::keyClick(w->searchEdit, Qt::Key_Return);
        QCOMPARE(w->selStart, 3);
        QCOMPARE(w->scrollBar->value(), 3);
        QTest::keyClick(w->searchEdit, Qt::Key_Return); // wraps to the top
        QCOMPARE(w->selStart, 1);
        QCOMPARE(w->scrollBar->value(), 1);

        // Text found nowhere leaves selection and position.
        QTest::keyClicks(w->searchEdit, QStringLiteral("X"));
        QCOMPARE(w->selStart, 1);
        QCOMPARE(w->scrollBar->value(), 1);

        // Case matters; hits near the end stop at the scroll maximum.
        w->searchEdit->clear(); // empty text: line 0
        QCOMPARE(w->selStart, 0);
        QTest::keyClicks(w->searchEdit, QStringLiteral("omega"));
        QCOMPARE(w->selStart, 0);
        w->searchEdit->clear();
        QTest::keyClicks(w->searchEdit, QStringLiteral("OMEGA"));
        QCOMPARE(w->selStart, 16);
        QVERIFY(w->scrollBar->maximum() < 16);
        QCOMPARE(w->scrollBar->value(), w->scrollBar->maximum());
        QTest::keyClick(w->searchEdit, Qt::Key_Return); // the only hit: stays
        QCOMPARE(w->selStart, 16);

        // Return with several lines selected, or none, does nothing.
        w->selStart = 1;
        w->selEnd = 3;
        QTest::keyClick(w->searchEdit, Qt::Key_Return);
        QCOMPARE(w->selStart, 1);
        QCOMPARE(w->selEnd, 3);
        w->selStart = w->selEnd = -1;
        QTest::keyClick(w->searchEdit, Qt::Key_Return);
        QCOMPARE(w->selStart, -1);
    }

    // Keys and the context menu go out as signals; the view shows no menu itself.
    void signalsOut()
    {
        CProtocolWidget *w = make(4);
        QVERIFY(w);
        QSignalSpy keys(w, &CProtocolWidget::KeyPressed);
        QSignalSpy menus(w, &CProtocolWidget::contextMenuEvent);
        QTest::keyClick(w, Qt::Key_Up);
        QTest::keyClick(w, Qt::Key_A);
        QCOMPARE(keys.count(), 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), w->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(w, &e);
        QCOMPARE(menus.count(), 1);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // What is painted: background, a selected line, the split separator, the waiting text up
    // to column 120 and the cursor.
    void painting()
    {
        addLines(6);
        CProtocolWidget *w = make(8, 1000);
        QVERIFY(w);
        const QColor background(Options.LogColor_Foreground);
        const int ls = w->lineSpacing;
        const QFontMetrics fm(w->font());
        // Where the text of a row is drawn: from its baseline less the ascent to the descent
        // below it, less a pixel at either edge, where the rows of the font may touch.
        auto band = [&](int row, int width = 300) {
            return QRect(0, row * ls - fm.ascent() + 1, width, fm.ascent() + fm.descent() - 2);
        };

        // Rows 1..8 show lines 0..6 at the bottom: line 0 in row 2.
        QImage img = w->grab().toImage();
        QCOMPARE(img.pixelColor(5, 2).rgb(), background.rgb());
        QVERIFY(count(img, band(2), QColor(Options.LogColor_RX)) > 0);
        QCOMPARE(count(img, band(2), QColor(128, 128, 160)), 0);
        w->selStart = w->selEnd = 0;
        img = w->grab().toImage();
        QVERIFY(count(img, band(2), QColor(128, 128, 160)) > 20);
        QCOMPARE(count(img, band(3), QColor(128, 128, 160)), 0);
        w->selStart = w->selEnd = -1;

        // Split: the separator in the received colour below half of the rows.
        w->splitBox->setChecked(true);
        w->slotProtocolOptionsChanged();
        img = w->grab().toImage();
        const int h = w->visibleRows / 2;
        QCOMPARE(img.pixelColor(200, h * ls + 1).rgb(), QColor(Options.LogColor_RX).rgb());
        w->splitBox->setChecked(false);
        w->slotProtocolOptionsChanged();

        // Waiting text follows the empty last line and stops at column 120.
        const int bottom = w->visibleRows;
        const int right120 = 120 * w->charWidth;
        QCOMPARE(w->width() > right120 + 4 * w->charWidth, true);
        setBuffers(QString(20, 'S'), QString(200, 'Q'));
        img = w->grab().toImage();
        QVERIFY(w->cursorY > 0);
        QVERIFY(count(img, band(bottom), QColor(Options.LogColor_TX).darker(150)) > 0);
        QVERIFY(count(img, band(bottom), QColor(Options.LogColor_TX).darker(200)) > 0);
        const int ink = rightmostInk(img.copy(0, 0, w->scrollBar->x(), img.height()),
                                     band(bottom).top(), band(bottom).bottom(), background);
        QVERIFY2(ink > right120 - 3 * w->charWidth && ink < right120 + w->charWidth / 2,
                 qPrintable(QString::number(ink)));

        // The cursor after it: only with focus and enabled; red while input is stopped.
        setBuffers(QString(), QString());
        QApplication::setActiveWindow(w);
        w->setFocus();
        QVERIFY(QTest::qWaitFor([w] { return w->hasFocus(); }));
        w->setCursorEnable(true);
        img = w->grab().toImage();
        const QRect cursorBand = band(bottom, 4 * w->charWidth);
        QVERIFY(count(img, cursorBand, QColor(Options.LogColor_TX)) > 0);
        QCOMPARE(count(img, cursorBand, QColor(Qt::red)), 0);
        w->setInputStopped(true);
        img = w->grab().toImage();
        QVERIFY(count(img, cursorBand, QColor(Qt::red)) > 0);
        w->setCursorEnable(false);
        img = w->grab().toImage();
        QCOMPARE(count(img, cursorBand, QColor(Qt::red)), 0);
        w->setInputStopped(false);

        // A selected last line: the text waiting after it is not highlighted.
        Log.add(QStringLiteral("X"), ProtocolRX);
        w->slotFlush();
        w->selStart = w->selEnd = Log.lines.size() - 1;
        setBuffers(QString(), QString(30, 'Q'));
        img = w->grab().toImage();
        const QColor selection(128, 128, 160);
        const int after = 2 * w->charWidth;
        QVERIFY(count(img, band(bottom, after), selection) > 0);
        QCOMPARE(count(img, band(bottom, 600).adjusted(after + 2, 0, 0, 0), selection), 0);
        QVERIFY(count(img, band(bottom, 600), QColor(Options.LogColor_TX).darker(200)) > 0);
        w->selStart = w->selEnd = -1;
        setBuffers(QString(), QString());

        // A last line that reaches column 120 has nothing waiting after it, however full the
        // send buffer.
        Log.add(QString(125, QLatin1Char('L')), ProtocolRX);
        w->slotFlush();
        const QImage without = w->grab().toImage();
        setBuffers(QString(5, 'S'), QString(300, 'Q'));
        QCOMPARE(w->grab().toImage(), without);

        // A past day: neither waiting text nor cursor, cursorY -1.
        w->dateEdit->setDate(today.addDays(-3));
        w->grab();
        QCOMPARE(w->cursorY, -1);
        QCOMPARE(count(w->grab().toImage(), w->rect(), QColor(Options.LogColor_TX).darker(200)), 0);
    }
};

QTEST_MAIN(TestProtocolWidget)
#include "tst_protocolwidget.moc"
