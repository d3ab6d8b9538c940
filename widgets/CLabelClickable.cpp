/*
 * Turns each mouse press on a label into a signal and accepts the event, so the parent widget does
 * not get it.
 */
#include "widgets/CLabelClickable.h"

#include <QMouseEvent>

CLabelClickable::CLabelClickable(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}

CLabelClickable::~CLabelClickable() = default;

void CLabelClickable::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit clicked();
}
