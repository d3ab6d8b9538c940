/*
 * Collects text from the tape reader thread, shows it as it grows and keeps it for the caller. The
 * text passes through three copies: the thread's receiveBuffer, guarded by receiveMutex, then
 * data, then m_shown with its line ends normalised. slotOnReceived() refreshes data from the whole
 * buffer and lets showData() extend the view. slotStart() and slotStop() switch the buttons
 * together with m_reading, which tells beforeRelease() whether a reader still has to be stopped.
 */
#include "dialogs/CPerforatorInDialog.h"

#include "channel/CPrfThread.h"
#include "core/COptions.h"
#include "widgets/layouts.h"

#include <QMutexLocker>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

CPerforatorInDialog::CPerforatorInDialog(QWidget *parent)
    : CPerforatorDialog(QStringLiteral("Ввод c перфоратора"),  // Latin "c"
                        Options.geometryPerforatorIn, parent)
{
    buttonStart = new QPushButton(QStringLiteral("Старт"));
    buttonStop = new QPushButton(QStringLiteral("Стоп"));
    buttonClear = new QPushButton(QStringLiteral("Очистить"));
    buttonApply = new QPushButton(QStringLiteral("Принять"));
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));
    for (QPushButton *b : {buttonStart, buttonStop, buttonClear, buttonApply})
        b->setEnabled(false);

    auto *buttons = new QHBoxLayout1;
    buttons->addWidget(buttonStart);
    buttons->addWidget(buttonStop);
    buttons->addStretch();
    buttons->addWidget(buttonClear);
    buttons->addStretch();
    buttons->addWidget(buttonApply);
    buttons->addWidget(buttonClose);
    auto *layout = new QVBoxLayout0;
    layout->addWidget(textEdit);
    layout->addLayout(buttons);
    setLayout(layout);

    connect(buttonStart, &QPushButton::pressed, this, &CPerforatorInDialog::slotStart);
    connect(buttonStop, &QPushButton::pressed, this, &CPerforatorInDialog::slotStop);
    connect(buttonClear, &QPushButton::pressed, this, &CPerforatorInDialog::slotClear);
    connect(buttonApply, &QPushButton::pressed, this, &CPerforatorInDialog::slotApply);
    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
    // The thread emits from its own thread: these arrive queued, and die with the dialog.
    connect(&PrfThread, &CPrfThread::signalOnReceived, this, &CPerforatorInDialog::slotOnReceived);
    connect(&PrfThread, &CPrfThread::signalOnState, this, &CPerforatorInDialog::slotOnState);
    {
        // PrfThread and its buffers outlive a dialog, so text left by an earlier one is dropped
        // here before activation. Text to continue from must therefore be given through
        // setReadText() after construction.
        QMutexLocker lock(&PrfThread.sendMutex);
        PrfThread.sentText.clear();
    }
    {
        QMutexLocker lock(&PrfThread.receiveMutex);
        PrfThread.receiveBuffer.clear();
    }
    PrfThread.Activate();
}

CPerforatorInDialog::~CPerforatorInDialog()
{
    release();
}

QString CPerforatorInDialog::getData() const
{
    return data;
}

void CPerforatorInDialog::setReadText(const QString &text)
{
    {
        // The buffer gets the text too, because takeReceived() replaces data with the whole
        // buffer: text held in data alone would vanish at the next arrival.
        QMutexLocker lock(&PrfThread.receiveMutex);
        PrfThread.receiveBuffer = text;
    }
    data = text;
    showData();
    buttonClear->setEnabled(!data.isEmpty());
    buttonApply->setEnabled(!data.isEmpty());
}

void CPerforatorInDialog::takeReceived()
{
    QMutexLocker lock(&PrfThread.receiveMutex);
    data = PrfThread.receiveBuffer;
}

void CPerforatorInDialog::slotStart()
{
    buttonStart->setEnabled(false);
    buttonStop->setEnabled(true);
    buttonClear->setEnabled(false);
    buttonApply->setEnabled(false);
    m_reading = true;
    PrfThread.startRead();
}

void CPerforatorInDialog::slotStop()
{
    buttonStart->setEnabled(true);
    buttonStop->setEnabled(false);
    buttonClear->setEnabled(!data.isEmpty());
    buttonApply->setEnabled(!data.isEmpty());
    m_reading = false;
    PrfThread.stopRead();
    takeReceived();
}

void CPerforatorInDialog::slotClear()
{
    buttonClear->setEnabled(false);
    {
        // The thread's copy is emptied along with data and m_shown; otherwise the next
        // takeReceived() would bring the old text back.
        QMutexLocker lock(&PrfThread.receiveMutex);
        PrfThread.receiveBuffer.clear();
    }
    textEdit->clear();
    data.clear();
    m_shown.clear();
}

void CPerforatorInDialog::slotApply()
{
    // A queued signalOnReceived may still be undelivered, so the buffer is copied once more before
    // the dialog ends.
    takeReceived();
    done(1);
}

void CPerforatorInDialog::slotOnReceived()
{
    takeReceived();
    showData();
}

void CPerforatorInDialog::showData()
{
    // Line ends as the view keeps them, so that the shown text is a prefix of the next one.
    QString shown = data;
    // The pair goes first: "A\r\nB" becomes "A\nB", while replacing the single "\r" first would
    // give "A\n\nB".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The thread's text only grows between clearings: the view takes just the new tail.
    if (shown.startsWith(m_shown)) {
        // With "AB" shown and "ABCD" received, only "CD" is inserted. Equal sizes leave the view
        // alone, as when "A\r" grows to "A\r\n" and both normalise to "A\n".
        if (shown.size() > m_shown.size()) {
            QTextCursor cursor(textEdit->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(shown.mid(m_shown.size()));
        }
    } else {
        textEdit->setPlainText(shown);
    }
    m_shown = shown;
}

void CPerforatorInDialog::slotOnState()
{
    if (PrfThread.connected)
        buttonStart->setEnabled(true);
}

void CPerforatorInDialog::beforeRelease()
{
    // release() calls this before Deactivate(), so the reader is stopped while the adapter is
    // still active. After slotStop() the flag is already false and stopRead() is not repeated.
    if (m_reading) {
        m_reading = false;
        PrfThread.stopRead();
    }
}
