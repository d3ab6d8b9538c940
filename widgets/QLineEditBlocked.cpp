/*
 * Switches a line edit between editable and locked, with the read-only flag of QLineEdit as the
 * record of the state. Program calls and double clicks go through the same two methods, and both
 * looks are built from the palette taken at construction.
 */
#include "widgets/QLineEditBlocked.h"

#include <QMouseEvent>

QLineEditBlocked::QLineEditBlocked() : QLineEdit(nullptr), savedPalette(palette()) {}

QLineEditBlocked::~QLineEditBlocked() = default;

void QLineEditBlocked::setBlocked()
{
    if (!isReadOnly()) {
        setReadOnly(true);
        setFocusPolicy(Qt::ClickFocus); // Tab passes a field the operator cannot type into
        QPalette locked = savedPalette;
        const QBrush window(savedPalette.color(savedPalette.currentColorGroup(), QPalette::Window),
                            Qt::SolidPattern);
        // Set for each group, so that the field looks locked with or without the focus.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            locked.setBrush(group, QPalette::Base, window);
        setPalette(locked);
    }
    emit blocked();
}

void QLineEditBlocked::setUnBlocked()
{
    if (isReadOnly()) {
        setReadOnly(false);
        setFocusPolicy(Qt::StrongFocus);
        setPalette(savedPalette);
    }
}

void QLineEditBlocked::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isReadOnly())
        setUnBlocked();
    else
        setBlocked();
    event->accept();
}
