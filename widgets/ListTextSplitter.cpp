#include "widgets/ListTextSplitter.h"

#include "widgets/textSize.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>

ListTextSplitter::ListTextSplitter(QPlainTextEdit *text) : QSplitter(Qt::Horizontal), text(text)
{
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
    const int sideWidth = width - handleWidth() - (moved ? sizes().at(0) : listWidthFor(width));
    QWidget *side = widget(1);
    QLayout *l = side->layout();
    const int sideHeight = l && l->hasHeightForWidth() ? l->minimumHeightForWidth(sideWidth)
                                                       : side->minimumSizeHint().height();
    return qMax(widget(0)->minimumSizeHint().height(), sideHeight);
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

int ListTextSplitter::listWidthFor(int splitterWidth) const
{
    QWidget *list = widget(0);
    const int total = splitterWidth - handleWidth();
    const int lineWidth = txtGUIWidth(text, 69) + 2 * qCeil(text->document()->documentMargin())
                          + 2 * text->frameWidth() + text->cursorWidth() + 2
                          + text->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
    int listWidth = qMin(total - lineWidth, list->maximumWidth());
    if (wanted) // names whole first; the text keeps at least its minimum
        listWidth = qMax(listWidth, qMin(wanted(), total - widget(1)->minimumSizeHint().width()));
    return qMax(list->minimumWidth(), listWidth);
}
