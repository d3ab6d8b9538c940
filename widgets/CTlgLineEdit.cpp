/*
 * Sends key and input-method events through the shared telegraph-text handlers, which get the
 * QLineEdit handler as a callback for what the field is to take.
 */
#include "widgets/CTlgLineEdit.h"

#include "widgets/tlgText.h"

CTlgLineEdit::CTlgLineEdit(QWidget *parent) : QLineEdit(parent) {}

CTlgLineEdit::~CTlgLineEdit() = default;

void CTlgLineEdit::keyPressEvent(QKeyEvent *event)
{
    tlgHandleKey(event, [this](QKeyEvent *e) { QLineEdit::keyPressEvent(e); });
}

void CTlgLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    tlgHandleInputMethod(event, [this](QInputMethodEvent *e) { QLineEdit::inputMethodEvent(e); });
}
