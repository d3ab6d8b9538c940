/*
 * Divides its width between a list and a text side by a computed share instead of QSplitter's own
 * distribution. share() applies listWidthFor() on resizes and on wantedWidthChanged(), until
 * dragging the handle sets moved and leaves the sizes to QSplitter. The sharing needs exactly two
 * widgets, the list first.
 */
#include "widgets/ListTextSplitter.h"

#include "widgets/ListText.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>

ListTextSplitter::ListTextSplitter(QPlainTextEdit *text) : QSplitter(Qt::Horizontal), text(text)
{
    // setSizes() does not emit splitterMoved, so share() does not set the flag by itself.
    connect(this, &QSplitter::splitterMoved, this, [this] { moved = true; });
}

void ListTextSplitter::setListWidthWanted(std::function<int()> w)
{
    wanted = std::move(w);
}

void ListTextSplitter::wantedWidthChanged()
{
    if (!moved && count() == 2)
        share();
}

bool ListTextSplitter::hasHeightForWidth() const
{
    return count() == 2;
}

int ListTextSplitter::heightForWidth(int width) const
{
    if (count() != 2)
        return QSplitter::heightForWidth(width);
    const int listWidth = moved ? sizes().at(0) : listWidthFor(width);
    // each side's least height at its width (rows that wrap)
    const auto least = [](const QWidget *w, int at) {
        const QLayout *l = w->layout();
        return l && l->hasHeightForWidth() ? l->minimumHeightForWidth(at) : w->minimumSizeHint().height();
    };
    return qMax(least(widget(0), listWidth), least(widget(1), width - handleWidth() - listWidth));
}

void ListTextSplitter::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    if (!moved && count() == 2)
        share();
}

void ListTextSplitter::share()
{
    const int listWidth = listWidthFor(width());
    const int total = width() - handleWidth();
    setSizes({listWidth, total - listWidth});
}

// With 995 to share, a line width of 600 and a list maximum of 500, the list gets 395. If it wants
// 450 and the text side's minimum is 200, it gets min(450, 795) = 450. The list's own minimum
// width is applied last and so wins over both.
int ListTextSplitter::listWidthFor(int splitterWidth) const
{
    QWidget *list = widget(0);
    const int total = splitterWidth - handleWidth();
    const int lineWidth = ListText::lineWidth(text);
    int listWidth = qMin(total - lineWidth, list->maximumWidth());
    if (wanted) // names whole first; the text keeps at least its minimum
        listWidth = qMax(listWidth, qMin(wanted(), total - widget(1)->minimumSizeHint().width()));
    return qMax(list->minimumWidth(), listWidth);
}
