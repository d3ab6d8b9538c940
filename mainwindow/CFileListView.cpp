#include "mainwindow/CFileListView.h"

#include "core/COptions.h"

#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QtMath>

void rowHeightsForFont(QTableView *view)
{
    // The header keeps the heights it found for the old font until told.
    QHeaderView *rows = view->verticalHeader();
    rows->setMinimumSectionSize(-1);
    rows->setDefaultSectionSize(qMax(rows->minimumSectionSize(),
                                     view->style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeVertical, nullptr, rows)));
}

void setUpListView(QTableView *view, bool singleSelection)
{
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (singleSelection)
        view->setSelectionMode(QAbstractItemView::SingleSelection);
}

CFileListView::CFileListView(bool singleSelection)
{
    setUpListView(this, singleSelection);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CFileListView::setModel(QAbstractItemModel *m)
{
    QTableView::setModel(m);
    if (!m)
        return;
    // A directory's scan adds its files one by one: the names are measured once after it.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m, signal, this, &CFileListView::scheduleColumns);
    connect(m, &QAbstractItemModel::modelReset, this, &CFileListView::scheduleColumns);
    connect(m, &QAbstractItemModel::dataChanged, this, &CFileListView::scheduleColumns);
    connect(m, &QAbstractItemModel::layoutChanged, this, &CFileListView::scheduleColumns);
}

void CFileListView::scheduleColumns()
{
    if (columnsScheduled)
        return;
    columnsScheduled = true;
    QMetaObject::invokeMethod(this, &CFileListView::updateColumns, Qt::QueuedConnection);
}

void CFileListView::setColumns(const QVector<int> &widthChars, int name)
{
    chars = widthChars;
    nameColumn = name;
    updateColumns();
}

int CFileListView::cellMargins() const
{
    // The item delegate keeps the focus frame's margin and one pixel on each side of the text;
    // the grid line takes a pixel of the column.
    return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + (showGrid() ? 1 : 0);
}

// The width of text as the cell lays it out (in fractions of a pixel, rounded up).
int CFileListView::textWidth(const QString &text) const
{
    return qCeil(QFontMetricsF(font()).horizontalAdvance(text));
}

int CFileListView::charsWidth(int n) const
{
    return textWidth(QString(n, QLatin1Char('0'))) + cellMargins();
}

// What the columns need: each its characters, the name column its longest name (its characters
// while there is none), each name in its longest form (a name the model renames without telling
// the view, new mark taken off or printed mark put on, ends in at most one mark); and the least
// a column other than the name can do with, the widest text it shows and its caption.
void CFileListView::measure()
{
    const int count = chars.size();
    wanted.fill(0, count);
    least.fill(0, count);
    const QAbstractItemModel *m = model();
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(itemDelegate());
    const int rows = m ? m->rowCount() : 0;
    // A caption shows whole: the header draws it bold in the columns of the selection (where it
    // highlights them).
    const int headerMargins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2;
    QFont captionFont = horizontalHeader()->font();
    captionFont.setBold(horizontalHeader()->highlightSections());
    const QFontMetricsF captionMetrics(captionFont);
    QVector<int> captions(count, 0);
    for (int c = 0; c < count; ++c) {
        const QString caption = m ? m->headerData(c, Qt::Horizontal).toString() : QString();
        if (!caption.isEmpty())
            captions[c] = qCeil(captionMetrics.horizontalAdvance(caption)) + headerMargins;
        // the name column: its characters while the list is empty, else what its names need
        wanted[c] = c == nameColumn && rows > 0 ? 0 : charsWidth(chars[c]);
        least[c] = c == nameColumn ? qMax(charsWidth(qMin(4, chars[c])), captions[c]) : captions[c];
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < count && c < m->columnCount(); ++c) {
            const QVariant value = m->index(r, c).data(Qt::DisplayRole);
            QString text = delegate ? delegate->displayText(value, locale()) : value.toString();
            if (c == nameColumn) {
                if (!text.endsWith(Options.newFileMark) && !text.endsWith(Options.printedFileMark))
                    text += Options.printedFileMark;
                wanted[c] = qMax(wanted[c], textWidth(text) + cellMargins());
            } else if (!text.isEmpty()) {
                least[c] = qMax(least[c], textWidth(text) + cellMargins());
            }
        }
    }
    for (int c = 0; c < count; ++c) {
        wanted[c] = qMax(wanted[c], captions[c]);
        least[c] = qMin(least[c], wanted[c]);
    }
}

int CFileListView::scrollBarWidth() const
{
    return qMax(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this),
                verticalScrollBar()->sizeHint().width());
}

// A column after the name that shows no text asks for no room.
int CFileListView::wantedWidth() const
{
    int width = 2 * frameWidth() + scrollBarWidth();
    for (int c = 0; c < wanted.size(); ++c)
        if (c <= nameColumn || least[c] > 0)
            width += wanted[c];
    return width;
}

int CFileListView::namesWholeWidth() const
{
    int width = 2 * frameWidth() + scrollBarWidth();
    for (int c = 0; c < wanted.size(); ++c)
        if (c == nameColumn)
            width += wanted[c];
        else if (c < nameColumn || least[c] > 0)
            width += least[c];
    return width;
}

QSize CFileListView::sizeHint() const
{
    QSize hint = QTableView::sizeHint();
    if (!chars.isEmpty())
        hint.setWidth(wantedWidth());
    return hint;
}

void CFileListView::updateColumns()
{
    columnsScheduled = false;
    measure();
    layoutColumns();
    const int width = wantedWidth();
    if (width != lastWanted) {
        lastWanted = width;
        updateGeometry();
        emit wantedWidthChanged();
    }
}

// Every column its width where the view has the room; the last one takes what is over. Where
// it has not, the columns other than the name give up room first, from the right, down to the
// widest text they show; then the name is elided.
void CFileListView::layoutColumns()
{
    const int count = chars.size();
    if (count == 0)
        return;
    const int room = viewport()->width();
    QVector<int> widths = wanted;
    int short_ = -room;
    for (const int w : widths)
        short_ += w;
    if (short_ <= 0) {
        widths[count - 1] -= short_;
    } else {
        for (int c = count - 1; c >= 0 && short_ > 0; --c) {
            if (c == nameColumn)
                continue;
            const int give = qMin(short_, widths[c] - least[c]);
            widths[c] -= give;
            short_ -= give;
        }
        if (short_ > 0 && nameColumn >= 0 && nameColumn < count)
            widths[nameColumn] = qMax(least[nameColumn], widths[nameColumn] - short_);
    }
    for (int c = 0; c < count; ++c)
        setColumnWidth(c, qMax(1, widths[c]));
}

// The viewport changes its width with the view and when the vertical scroll bar comes or goes.
bool CFileListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        layoutColumns();
    return QTableView::viewportEvent(event);
}

void CFileListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        rowHeightsForFont(this);
        updateColumns();
    }
}
