/*
 * Emits the live key event first, so directly connected slots run before QComboBox acts on it.
 */
#include "widgets/QComboBoxKeySignal.h"

#include <QKeyEvent>

QComboBoxKeySignal::QComboBoxKeySignal(QWidget *parent) : QComboBox(parent) {}

QComboBoxKeySignal::~QComboBoxKeySignal() = default;

void QComboBoxKeySignal::keyPressEvent(QKeyEvent *e)
{
    emit keyPress(e);
    QComboBox::keyPressEvent(e);
}
