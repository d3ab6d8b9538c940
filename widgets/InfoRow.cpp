/*
 * Switches a row of three labels between one line and two according to its room. Resizes and
 * layout requests run arrange(), which measures the labels against the width and calls place()
 * only when the answer differs from sizeUnder. Without that test, moving the labels in the grid,
 * which itself raises a layout request, would set off the next move.
 */
#include "widgets/InfoRow.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

InfoRow::InfoRow(QLabel *info, QLabel *index, QLabel *size) : info(info), index(index), size(size)
{
    grid = new QGridLayout;
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    setLayout(grid);
    index->setWordWrap(true);
    size->setWordWrap(true);
    size->setAlignment(Qt::AlignCenter);
    place(false);
}

void InfoRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool InfoRow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void InfoRow::arrange()
{
    // The size label wraps, so its size hint would not tell its one-line width; the text is
    // measured instead.
    const int line = info->sizeHint().width() + index->sizeHint().width()
                     + size->fontMetrics().horizontalAdvance(size->text()) + 16;
    const bool under = !size->text().isEmpty() && line > width();
    if (under != sizeUnder)
        place(under);
}

void InfoRow::place(bool under)
{
    sizeUnder = under;
    for (QWidget *w : {static_cast<QWidget *>(info), static_cast<QWidget *>(index), static_cast<QWidget *>(size)})
        grid->removeWidget(w);
    grid->addWidget(info, 0, 0);
    grid->addWidget(index, 0, 1);
    if (under)
        grid->addWidget(size, 1, 0, 1, 3);
    else
        grid->addWidget(size, 0, 2);
    grid->setColumnStretch(2, 1);
}
