/*
 * Hands a text to the punching thread and shows how much of it has gone out. Print() loads the
 * view and the bar, then blocks in exec() while the slots do the work. Text and feed frames alike
 * go out through PrfThread.Send(), and slotOnSended() takes the progress from the length of
 * sentText, which is shared with the thread under sendMutex.
 */
#include "dialogs/CPerforatorOutDialog.h"

#include "channel/CPrfThread.h"
#include "core/COptions.h"
#include "widgets/layouts.h"

#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace {
// One "|" punches code 0: the tape advances by one frame.
const QString kFeed = QStringLiteral("|");
}  // namespace

CPerforatorOutDialog::CPerforatorOutDialog(QWidget *parent)
    : CPerforatorDialog(QStringLiteral("Вывод на перфоратор"), Options.geometryPerforatorOut,
                        parent)
{
    progressBar = new QProgressBar;
    buttonStart = new QPushButton(QStringLiteral("Пуск"));
    buttonStop = new QPushButton(QStringLiteral("Стоп"));
    buttonSkip = new QPushButton(QStringLiteral(">"));
    buttonSkip10 = new QPushButton(QStringLiteral(">>>"));
    buttonClose = new QPushButton(QStringLiteral("Закрыть"));
    for (QPushButton *b : {buttonStart, buttonStop, buttonSkip, buttonSkip10})
        b->setEnabled(false);

    auto *buttons = new QHBoxLayout1;
    for (QPushButton *b : {buttonStart, buttonStop, buttonSkip, buttonSkip10, buttonClose})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout0;
    layout->addWidget(textEdit);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    setLayout(layout);

    connect(buttonStart, &QPushButton::pressed, this, &CPerforatorOutDialog::slotStart);
    connect(buttonStop, &QPushButton::pressed, this, &CPerforatorOutDialog::slotStop);
    connect(buttonSkip, &QPushButton::pressed, this, &CPerforatorOutDialog::slotSkip);
    connect(buttonSkip10, &QPushButton::pressed, this, &CPerforatorOutDialog::slotSkip10);
    connect(buttonClose, &QPushButton::pressed, this, &QWidget::close);
    // The thread emits from its own thread: these arrive queued, and die with the dialog.
    connect(&PrfThread, &CPrfThread::signalOnSended, this, &CPerforatorOutDialog::slotOnSended);
    connect(&PrfThread, &CPrfThread::signalOnState, this, &CPerforatorOutDialog::slotOnState);
    // The slots are connected before this call, since the state report that enables the buttons
    // may follow at once.
    PrfThread.Activate();
}

// This class doesn't override beforeRelease(), so the release() in the base destructor is enough.
CPerforatorOutDialog::~CPerforatorOutDialog() = default;

int CPerforatorOutDialog::Print(QString text_)
{
    text = text_;
    textEdit->setPlainText(text);
    // The range counts characters, the same unit as sentText.size() in slotOnSended().
    progressBar->setRange(0, text.size());
    progressBar->setValue(0);
    // The adapter is activated only in the constructor and released when the dialog ends, so each
    // Print() needs a new dialog object.
    return exec();
}

void CPerforatorOutDialog::slotStart()
{
    progressBar->setValue(0);
    {
        // Progress is the length of sentText, so it has to start empty: with five feed frames left
        // in it, the bar would show 15 after ten characters of text.
        QMutexLocker lock(&PrfThread.sendMutex);
        PrfThread.sentText.clear();
    }
    if (!text.isEmpty())
        PrfThread.Send(text);
}

void CPerforatorOutDialog::slotStop()
{
    PrfThread.clearSend();
}

void CPerforatorOutDialog::slotSkip()
{
    PrfThread.Send(kFeed);
}

void CPerforatorOutDialog::slotSkip10()
{
    PrfThread.Send(kFeed.repeated(10));
}

void CPerforatorOutDialog::slotOnSended()
{
    int punched = 0;
    {
        // Only the size is read under the lock; the bar is updated after it is freed, so painting
        // doesn't hold up the thread.
        QMutexLocker lock(&PrfThread.sendMutex);
        punched = PrfThread.sentText.size();
    }
    // Beyond the range (feed frames counted too) the bar keeps its last value.
    if (punched <= progressBar->maximum())
        progressBar->setValue(punched);
}

void CPerforatorOutDialog::slotOnState()
{
    if (!PrfThread.connected)
        return;
    for (QPushButton *b : {buttonStart, buttonStop, buttonSkip, buttonSkip10})
        b->setEnabled(true);
}
