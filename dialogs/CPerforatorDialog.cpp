/*
 * Gives the tape dialogs their window and text view, and routes closing, done() and destruction
 * into release(). QDialog::closeEvent() can itself lead to done(), so one ending may reach
 * release() several times; m_released lets only the first through.
 */
#include "dialogs/CPerforatorDialog.h"

#include "channel/CPrfThread.h"
#include "core/COptions.h"

#include <QCloseEvent>
#include <QTextEdit>

CPerforatorDialog::CPerforatorDialog(const QString &title, QRect &savedGeometry, QWidget *parent)
    : QDialog(parent), m_savedGeometry(savedGeometry)
{
    setWindowTitle(title);
    // A width of 0, as in a default QRect, means there is no geometry to restore.
    if (Options.saveWindowPos && m_savedGeometry.width() != 0)
        setGeometry(m_savedGeometry);
    else
        resize(600, 400);

    textEdit = new QTextEdit;
    textEdit->setReadOnly(true);
    textEdit->setAcceptRichText(false);
    textEdit->setFont(Options.tlgFont);
}

// A subclass calls release() from its own destructor, while beforeRelease() still reaches it;
// this one finds the adapter released already.
CPerforatorDialog::~CPerforatorDialog()
{
    release();
}

void CPerforatorDialog::closeEvent(QCloseEvent *event)
{
    m_savedGeometry = geometry();
    release();
    QDialog::closeEvent(event);
}

void CPerforatorDialog::done(int result)
{
    release();
    QDialog::done(result);
}

void CPerforatorDialog::release()
{
    if (m_released)
        return;
    m_released = true;
    beforeRelease();
    PrfThread.Deactivate();
}
