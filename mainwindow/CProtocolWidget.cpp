/*
 * Shows the protocol of today or of a past day as scrolling text, with search, mouse selection
 * and, under today's last line, the text still waiting for the line and a cursor. Changes of the
 * log, the options or the date only raise changesPending; checkShowList then points showList at
 * the raw lines or at the lines display makes of them. The scroll range is corrected after such a
 * rebuild, with the question whether the view stood at its end answered beforehand. Painting and
 * mouse handling both count rows upwards from the bottom one, so their arithmetic has to stay in
 * step.
 */
#include "mainwindow/CProtocolWidget.h"

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "widgets/textSize.h"
#include "widgets/layouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Used as the text background of selected lines, which shows because paintEvent draws text in
// opaque mode.
const QColor selectionColour(128, 128, 160);
const QColor panelColour(96, 96, 160);
const int waitingColumns = 120; // text waiting for the line is never drawn past this column

QPen solidPen(const QColor &colour)
{
    return QPen(QBrush(colour), 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
}

QCheckBox *optionBox(const QString &caption, bool checked, QLayout *layout)
{
    auto *box = new QCheckBox(caption);
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

} // namespace

CProtocolWidget::CProtocolWidget(QWidget *parent, CProtocol *protocol)
    : QWidget(parent), showList(&Log.lines), shownDate(Time.date)
{
    Q_UNUSED(protocol)

    setFont(Options.protocolFont);
    refreshGeometry();

    auto *grid = new QGridLayout0;
    setLayout(grid);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    scrollBar = new QScrollBar(Qt::Vertical);
    scrollBar->setMinimum(0);
    scrollBar->setMaximum(0);
    scrollBar->setValue(0);
    grid->addWidget(scrollBar, 0, 2, 2, 1);
    connect(scrollBar, &QScrollBar::valueChanged, this, &CProtocolWidget::slotProtocolChanged);

    auto *panel = new QWidget;
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, panelColour);
    panel->setPalette(pal);
    panel->setAutoFillBackground(true);
    grid->addWidget(panel, 0, 1);
    auto *panelLayout = new QVBoxLayout1;
    panel->setLayout(panelLayout);

    auto *row = new QHBoxLayout0;
    panelLayout->addLayout(row);
    dateEdit = new QDateEdit;
    dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dateEdit->setMaximumDate(Time.date);
    dateEdit->setCalendarPopup(true);
    // Set before the signal is connected, so slotProtocolDateChanged does not run during
    // construction.
    dateEdit->setDate(Time.date);
    connect(dateEdit, &QDateEdit::dateChanged, this, &CProtocolWidget::slotProtocolDateChanged);
    row->addWidget(dateEdit);
    moreButton = new QPushButton(QString(QChar(0x2193)));
    moreButton->setFlat(false);
    // 2 characters wide, and never narrower than its sign with the button's margins
    keepWidth(moreButton, [](QWidget *w) {
        return qMax(txtGUIWidth(w, 2), w->fontMetrics().horizontalAdvance(QString(QChar(0x2193))) + 6);
    });
    connect(moreButton, &QPushButton::pressed, this,
            &CProtocolWidget::slotProtocolMoreParametersPressed);
    row->addWidget(moreButton);

    optionsPanel = new QWidget;
    auto *options = new QVBoxLayout1;
    optionsPanel->setLayout(options);
    optionsPanel->hide();
    panelLayout->addWidget(optionsPanel);
    searchEdit = new QLineEdit;
    searchEdit->setPlaceholderText(QStringLiteral("Найти"));
    searchEdit->setMaxLength(20);
    connect(searchEdit, &QLineEdit::textChanged, this, &CProtocolWidget::slotProtocolSearchChanged);
    connect(searchEdit, &QLineEdit::returnPressed, this,
            &CProtocolWidget::slotProtocolSearchReturnPressed);
    options->addWidget(searchEdit);
    registersBox = optionBox(QStringLiteral("Регистры"), showRegisters, options);
    infoBox = optionBox(QStringLiteral("Информация"), showInfo, options);
    if (Options.processMode == 1)
        cmdBox = optionBox(QStringLiteral("Команды"), showCmd, options);
    splitBox = optionBox(QStringLiteral("Разделить"), split, options);
    if (Options.nationalLanguageUse == 1)
        languageBox = optionBox(QStringLiteral("Язык"), language, options);
    // cmdBox and languageBox are made only under certain settings, so the list may hold null.
    for (QCheckBox *box : {registersBox, infoBox, cmdBox, splitBox, languageBox})
        if (box)
            connect(box, &QCheckBox::clicked, this, &CProtocolWidget::slotProtocolOptionsChanged);

    setFocusPolicy(Qt::StrongFocus);

    connect(&Log, &CProtocol::Changed, this, &CProtocolWidget::slotProtocolDataChanged);
    connect(&Log, &CProtocol::NewLine, this, &CProtocolWidget::slotProtocolNewLine);

    initPallette();
}

// ---- options, colours, font ----

void CProtocolWidget::initPallette()
{
    // The option named Foreground supplies the window's background.
    background = QColor(Options.LogColor_Foreground);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setAutoFillBackground(true);

    const QColor tx(Options.LogColor_TX);
    penTX = solidPen(tx);
    penRX = solidPen(QColor(Options.LogColor_RX));
    penInfo = solidPen(QColor(Options.LogColor_Info));
    penError = solidPen(Qt::red);
    // Waiting text is a dimmer shade of the transmit colour: a brightness of 240 becomes 120 for
    // queued text and 160 for text being sent.
    penQueued = solidPen(tx.darker(200));
    penSending = solidPen(tx.darker(150));
    update();
}

void CProtocolWidget::initFont()
{
    setFont(Options.protocolFont); // the font change follows in changeEvent
}

// The bottom row's baseline lies at visibleRows * lineSpacing, and the row taken off leaves space
// below it for descenders. A height of 400 with a spacing of 16 gives 24 rows. A height below one
// spacing gives -1, which is why rows() exists.
void CProtocolWidget::refreshGeometry()
{
    const QFontMetrics fm(font());
    charWidth = fm.maxWidth();
    // Kept at 1 or more because row numbers are found by dividing by it.
    lineSpacing = qMax(1, fm.lineSpacing());
    visibleRows = height() / lineSpacing - 1;
}

// For scroll and page arithmetic, which needs at least one row even in a view too low to show any.
int CProtocolWidget::rows() const
{
    return qMax(1, visibleRows);
}

void CProtocolWidget::slotProtocolMoreParametersPressed()
{
    if (optionsPanel->isVisible()) {
        optionsPanel->hide();
        moreButton->setText(QString(QChar(0x2193)));
    } else {
        optionsPanel->show();
        moreButton->setText(QString(QChar(0x2191)));
    }
}

void CProtocolWidget::slotProtocolOptionsChanged()
{
    // Registers, commands and language are applied by shownText while painting, so they need no
    // rebuild; information and split change the list itself and therefore raise changesPending.
    showRegisters = registersBox->isChecked();
    if (infoBox->isChecked() != showInfo) {
        showInfo = infoBox->isChecked();
        ++changesPending;
    }
    showCmd = cmdBox ? cmdBox->isChecked() : true;
    language = languageBox ? languageBox->isChecked() : false;
    if (splitBox->isChecked() != split) {
        split = splitBox->isChecked();
        ++changesPending;
        if (showList != &dayLines)
            scrollBar->setValue(scrollBar->maximum());
    }
    checkShowListAndCorrectScroll();
    update();
}

// ---- display list ----

bool CProtocolWidget::showsToday() const
{
    return dateEdit->date() == Time.date;
}

bool CProtocolWidget::atScrollEnd() const
{
    // A list that fits the view has maximum 0 and so counts as being at its end.
    return scrollBar->value() == scrollBar->maximum();
}

// Returns false without touching showList when nothing is pending. Otherwise showList may point to
// another list or have another length afterwards, so a caller that scrolls must correct the range.
bool CProtocolWidget::checkShowList()
{
    if (changesPending == 0)
        return false;
    const int width = Options.limitProtocolStringWidth ? Options.protocolStringWidth : 0;
    // Cleared before the scroll bar is touched: its valueChanged signal leads back here through
    // slotProtocolChanged, and that nested call then finds nothing to do.
    changesPending = 0;
    const bool today = showsToday();
    const QStringList *source = today ? &Log.lines : &dayLines;
    const quint64 generation = today ? Log.generation() : dayGeneration;
    // With information shown and no split, the protocol lines are used directly, and the width
    // limit has no effect.
    showList = source;
    if (split) {
        display.update(source, generation, CProtocolDisplayList::Split, width);
        showList = &display.filteredLines;
    } else if (!showInfo) {
        display.update(source, generation, CProtocolDisplayList::Filtered, width);
        showList = &display.filteredLines;
    }
    return true;
}

// The maximum is the index of the line in the top row when the list is at its end: 100 lines in 24
// rows give 76.
void CProtocolWidget::correctScroll(bool wasAtEnd)
{
    const int n = showList->size() - rows();
    if (n <= 0) {
        scrollBar->setMaximum(0);
    } else if (n != scrollBar->maximum()) {
        // The maximum goes first, because the scroll bar would clamp the new value to the old one.
        scrollBar->setMaximum(n);
        if (wasAtEnd)
            scrollBar->setValue(n);
    }
}

bool CProtocolWidget::checkShowListAndCorrectScroll(bool force)
{
    // Asked before the rebuild, since a longer list raises the maximum and the old value would no
    // longer count as the end. With force the range is corrected although the list is the same, as
    // after a change of the row count.
    const bool wasAtEnd = atScrollEnd();
    const bool rebuilt = checkShowList();
    if (rebuilt || force)
        correctScroll(wasAtEnd);
    return rebuilt;
}

void CProtocolWidget::slotProtocolChanged()
{
    checkShowListAndCorrectScroll();
    update();
}

void CProtocolWidget::slotProtocolNewLine()
{
    // Holds only for a past day shown directly. One shown through display goes on, and its update
    // finds no new text to walk.
    if (showList == &dayLines)
        return;
    ++changesPending;
    checkShowListAndCorrectScroll();
    update();
}

void CProtocolWidget::slotProtocolDataChanged()
{
    if (showList == &dayLines)
        return;
    ++changesPending;
    // Small changes are collected: outside manual mode with information shown, the first ten only
    // count and the eleventh redraws. slotFlush shows what is left over.
    if (!((State.manual && showInfo) || changesPending > 10))
        return;
    // The changes stay pending, so a later check still takes them in.
    if (!atScrollEnd() || !showsToday() || !isVisible())
        return;
    const QStringList *before = showList;
    const int count = showList->size();
    checkShowList();
    if (showList != before || showList->size() != count) {
        // The rebuild cut a new display line: the end must stay in view.
        correctScroll(true);
        update();
    } else if (cursorY >= 0) {
        // No display line was added, so the change lies in the bottom row and the rest need not be
        // painted again.
        update(bottomBand());
    }
}

void CProtocolWidget::slotFlush()
{
    // Takes in the changes that slotProtocolDataChanged held back below its threshold. If the view
    // is scrolled up, hidden or on a past day, they stay pending.
    if (changesPending > 0 && atScrollEnd() && showsToday() && isVisible()) {
        checkShowListAndCorrectScroll();
        update();
    }
}

// ---- the day shown ----

void CProtocolWidget::slotProtocolDateChanged()
{
    if (dateEdit->date() > Time.date)
        dateEdit->setDate(Time.date); // runs this slot again for today
    const QDate date = dateEdit->date();
    if (date == Time.date && shownDate == Time.date) {
        scrollBar->setValue(scrollBar->maximum());
        return;
    }
    if (date != Time.date) {
        dayLines.clear();
        // A day whose file cannot be opened is shown empty.
        QFile file(CProtocol::dayFileName(date));
        if (file.open(QIODevice::ReadOnly))
            dayLines = CProtocol::parseDayFile(file.readAll());
        // dayLines keeps its address from day to day, so only the new generation tells display
        // that its contents were replaced.
        ++dayGeneration;
    }
    ++changesPending;
    checkShowListAndCorrectScroll();
    // Going back opens a day at its end and going forward at its beginning, so reading goes on
    // across the border of two days. shownDate is updated last because both tests need the day
    // left behind.
    if (date < shownDate)
        scrollBar->setValue(scrollBar->maximum());
    else if (date > shownDate)
        scrollBar->setValue(0);
    update();
    shownDate = date;
}

void CProtocolWidget::setCurrentDate()
{
    // The maximum has to rise first, or the date edit would refuse a new day as too late.
    dateEdit->setMaximumDate(Time.date);
    dateEdit->setDate(Time.date);
    // When the date has just moved forward, the signal's run left the view at the top; this second
    // run finds today already shown and goes to its end. It also does so when the date was today
    // before and no signal came.
    slotProtocolDateChanged();
}

void CProtocolWidget::reset()
{
    if (!showsToday())
        dateEdit->setDate(Time.date);
    scrollBar->setValue(scrollBar->maximum());
}

bool CProtocolWidget::isLastString() const
{
    return atScrollEnd() && showsToday();
}

// ---- cursor ----

QRect CProtocolWidget::bottomBand() const
{
    // Callers test cursorY first: paintEvent sets it to -1 while today's last line is out of view,
    // and then there is no such band.
    return QRect(0, cursorY - lineSpacing, width(), cursorY);
}

void CProtocolWidget::setCursorEnable(bool enable)
{
    cursorEnable = enable;
    if (cursorY >= 0)
        update(bottomBand());
}

void CProtocolWidget::setInputStopped(bool stopped)
{
    if (stopped == inputStopped)
        return;
    inputStopped = stopped;
    if (cursorY >= 0)
        update(bottomBand());
}

// ---- scrolling ----

void CProtocolWidget::toFirstLine()
{
    scrollBar->setValue(0);
}

void CProtocolWidget::toLastLine()
{
    scrollBar->setValue(scrollBar->maximum());
}

void CProtocolWidget::move(int n)
{
    // Moving past either end changes the day instead of stopping there: from value 2, n = -5 gives
    // -3 and opens the day before, while from value 10 it just scrolls to 5.
    const int value = scrollBar->value();
    const int target = value + n;
    if (n < 0 && target < 0) {
        dateEdit->setDate(shownDate.addDays(-1)); // the earlier day opens at its end
        return;
    }
    if (n > 0 && target > scrollBar->maximum()) {
        if (dateEdit->date() >= Time.date) {
            scrollBar->setValue(scrollBar->maximum());
        } else {
            dateEdit->setDate(shownDate.addDays(1)); // a later past day opens at its beginning
            if (showsToday())
                toLastLine();                        // today at its end
        }
        return;
    }
    if (target != value)
        scrollBar->setValue(target);
}

void CProtocolWidget::movePage(int n)
{
    move(n * rows());
}

void CProtocolWidget::wheelEvent(QWheelEvent *event)
{
    // The wheel moves one line per event, however large its angle, and unlike move it stops at the
    // ends of the day. The event is accepted even there, so no parent scrolls instead.
    const int value = scrollBar->value();
    if (event->angleDelta().y() < 0) {
        if (value + 1 <= scrollBar->maximum())
            scrollBar->setValue(value + 1);
    } else if (value - 1 >= 0) {
        scrollBar->setValue(value - 1);
    }
    event->accept();
}

void CProtocolWidget::followRows()
{
    refreshGeometry();
    // Skipped when not even one row fits, where visibleRows is 0 or -1 and no use as a page step.
    if (height() / lineSpacing >= 2)
        scrollBar->setPageStep(visibleRows);
    checkShowListAndCorrectScroll(true);
    update();
}

void CProtocolWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followRows();
}

// Every font change (the settings, Ctrl + keypad "+" or "-") changes the rows: the scroll
// range follows, so the last line, the waiting text and the cursor stay reachable.
void CProtocolWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The constructor sets the font before it makes the scroll bar, so this can run without one.
    if (event->type() == QEvent::FontChange && scrollBar)
        followRows();
}

void CProtocolWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void CProtocolWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CProtocolWidget::keyPressEvent(QKeyEvent *event)
{
    emit KeyPressed(event);
    // The base class ignores the key, which lets it travel on to the parent widget after
    // KeyPressed.
    QWidget::keyPressEvent(event);
}

// ---- mouse selection ----

int CProtocolWidget::lineUnder(int y) const
{
    const int n = showList->size();
    // Counts from the bottom row, as painting does. With 100 lines, value 76, 24 rows and a
    // spacing of 16, y = 370 gives 100 + 23 - 24 = 99, the last line. With only 5 lines, y = 0
    // gives -19, above the text, hence -1. A point below the last line is brought back to it; an
    // empty list gives -1.
    const int k = qMin(n, scrollBar->value() + rows()) + y / lineSpacing - rows();
    return k < 0 ? -1 : qMin(k, n - 1);
}

void CProtocolWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int y = qRound(event->localPos().y());
    // Makes a second click at the same height select its line. The first press at 100 stores 100,
    // and a release there is no movement; the second stores 103, so the release at 100 is 3 pixels
    // away and passes the test in mouseReleaseEvent.
    pressY = y == pressY ? y + 3 : y;
    selStart = lineUnder(pressY);
    // Until a move or release sets the end, no line counts as selected.
    selEnd = -1;
    repaint();
}

void CProtocolWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (selStart < 0)
        return;
    selEnd = lineUnder(qRound(event->localPos().y()));
    repaint();
}

void CProtocolWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || selStart == -1)
        return;
    const int y = qRound(event->localPos().y());
    if (qAbs(y - pressY) > 2) {
        selEnd = lineUnder(y);
        repaint();
    }
}

// ---- copying and search ----

QString CProtocolWidget::getSelect(int mode)
{
    // Lines shown directly still contain their own ">", so only lines made by display need the
    // feeds.
    const std::vector<bool> *feeds =
        showList == &display.filteredLines ? &display.filteredFeeds : nullptr;
    // selEnd goes by reference and may come back lowered to the last line. A selStart of -1 copies
    // the whole list.
    return CProtocolDisplayList::selectText(*showList, feeds, selStart, selEnd, mode,
                                            registersBox->isChecked());
}

void CProtocolWidget::copyToClipboard(int mode)
{
    QApplication::clipboard()->setText(getSelect(mode), QClipboard::Clipboard);
}

void CProtocolWidget::selectFound(int index)
{
    selStart = selEnd = index;
    // Without the split, the value is the index of the line in the top row, so the line found
    // comes to the top, or as near as the maximum lets it.
    scrollBar->setValue(index);
    checkShowListAndCorrectScroll();
    update();
}

// Each edit of the text searches again from the first line. The stored line is searched, not its
// drawn form, so registers hidden from view still take part, and case matters.
void CProtocolWidget::slotProtocolSearchChanged(const QString &text)
{
    const int n = showList->size();
    for (int i = 0; i < n; ++i)
        if (showList->at(i).contains(text)) {
            selectFound(i);
            return;
        }
}

void CProtocolWidget::slotProtocolSearchReturnPressed()
{
    // Goes on only from a single selected line, as selectFound leaves it.
    if (selStart == -1 || selStart != selEnd)
        return;
    const QString text = searchEdit->text();
    const int n = showList->size();
    for (int i = selStart + 1; i < n; ++i)
        if (showList->at(i).contains(text)) {
            selectFound(i);
            return;
        }
    for (int i = 0; i < selStart && i < n; ++i)
        if (showList->at(i).contains(text)) {
            selectFound(i);
            return;
        }
}

// ---- painting ----

QString CProtocolWidget::shownText(const QString &line) const
{
    QString t = showRegisters ? line : CUtils::removeRegisters(line);
    if (!showCmd)
        t = CUtils::removeService(t);
    if (language)
        unmaskNationalLanguage(t);
    return t;
}

// Collects characters up to the next change of kind and draws them in one piece. The result is the
// x where the text ended, from which the waiting text goes on.
int CProtocolWidget::drawLine(QPainter &painter, const QString &line, int x, int y) const
{
    const QString t = shownText(line);
    const QFontMetrics fm(font());
    const int right = width();
    ushort lastSeen = 0;
    QString run;
    auto drawRun = [&]() {
        if (!run.isEmpty()) {
            painter.drawText(x, y, run);
            x += fm.horizontalAdvance(run);
            run.clear();
        }
    };
    for (const QChar c : t) {
        const ushort u = c.unicode();
        if (u >= 6) {
            run.append(c);
            continue;
        }
        if (u == lastSeen)
            continue; // marks are never drawn
        // The collected text belongs to the previous kind, so it has to be drawn before the pen
        // changes.
        drawRun();
        if (x > right)
            return x; // the rest of the line is past the right edge
        lastSeen = u;
        switch (u) {
        case 1: painter.setPen(penRX); break;
        case 2: painter.setPen(penTX); break;
        case 3: painter.setPen(penInfo); break;
        case 4: painter.setPen(penError); break;
        case 5: painter.setPen(penQueued); break;
        default: break;
        }
    }
    drawRun();
    return x;
}

int CProtocolWidget::drawWaiting(QPainter &painter, QString text, const QPen &pen, int x,
                                 int y) const
{
    // Columns are counted in the font's widest character: x = 600 with a width of 10 leaves 120 -
    // 60 = 60 characters.
    const int room = waitingColumns - x / qMax(1, charWidth);
    if (room <= 0 || text.isEmpty())
        return x;
    text.truncate(room);
    // Carriage returns and line feeds would not be visible in a single drawn line, so they appear
    // as the signs the protocol uses.
    text.replace(QLatin1Char('\r'), QLatin1Char('<'));
    text.replace(QLatin1Char('\n'), QLatin1Char('>'));
    painter.setPen(pen);
    painter.drawText(x, y, text);
    return x + QFontMetrics(font()).horizontalAdvance(text);
}

void CProtocolWidget::paintEvent(QPaintEvent *event)
{
    refreshGeometry();
    // Takes in pending changes, so the rows below are drawn from a current list.
    checkShowList();

    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(penTX);
    const QRect area = event->rect();
    const int x0 = charWidth / 2;

    int topRow = 1;
    if (split) {
        // The upper half holds received text and always shows its newest lines, whatever the
        // scroll bar says. Of 24 rows, 1 to 12 are received and 13 to 24 transmitted.
        const int h = visibleRows / 2;
        painter.setPen(penRX);
        painter.drawLine(0, h * lineSpacing + 1, width(), h * lineSpacing + 1);
        const QStringList &rx = display.splitRxLines;
        int i = rx.size() - 1;
        for (int r = h; r >= 1 && i >= 0; --r, --i) {
            QString t = shownText(rx.at(i));
            // This half is drawn in one pen without drawLine, so the mark has to be taken out
            // here.
            t.remove(QChar(1));
            painter.drawText(x0, r * lineSpacing, t);
        }
        topRow = h + 1;
    }

    const int n = showList->size();
    const bool today = showsToday();
    const int last = qMin(n, scrollBar->value() + visibleRows) - 1;
    // For an empty day last and n - 1 are both -1, so today gets its cursor row even without
    // lines.
    cursorY = (today && visibleRows >= 1 && last == n - 1) ? visibleRows * lineSpacing : -1;

    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);
    bool selectedBefore = false;
    int i = last;
    for (int r = visibleRows; r >= topRow; --r, --i) {
        // An empty day still has its bottom row for the waiting text and the cursor.
        if (i < 0 && !(n == 0 && r == visibleRows))
            break;
        const int y = r * lineSpacing;
        // Rows outside the exposed area are skipped, which keeps an update of bottomBand cheap
        // while text is arriving.
        if (!area.contains(QPoint(x0, y)) && !area.contains(QPoint(x0, y - lineSpacing)))
            continue;
        int x = x0;
        if (i >= 0) {
            const QString &line = showList->at(i);
            if (!line.isEmpty()) {
                const bool selected = selStart >= 0 && selStart <= i && i <= selEnd;
                if (selected)
                    painter.setBackground(selectionColour);
                else if (selectedBefore)
                    painter.setBackground(background);
                selectedBefore = selected;
                // Leaves half a character of space between the line and the waiting text.
                x = drawLine(painter, line, x0, y) + x0;
            }
        }
        if (i == n - 1 && today) {
            // What waits for the line is never part of a selection.
            if (selectedBefore)
                painter.setBackground(background);
            QString sending;
            {
                // The text is copied under the lock and drawn after its release, so painting does
                // not hold up the line thread. The two locks are never held together.
                QMutexLocker lock(&TlgThread.sendingText.mutex);
                sending = TlgThread.sendingText.text;
            }
            x = drawWaiting(painter, sending, penSending, x, y);
            QString queued;
            {
                QMutexLocker lock(&TlgThread.sendBuffer.mutex);
                queued = TlgThread.sendBuffer.text;
            }
            x = drawWaiting(painter, queued, penQueued, x, y);
            // x now lies behind everything drawn in this row, so the cursor stands after the
            // queued text; it is red while input is stopped.
            if (hasFocus() && cursorEnable) {
                painter.setPen(inputStopped ? penError : penTX);
                painter.drawText(x, y, QStringLiteral("_"));
            }
        }
    }
}
