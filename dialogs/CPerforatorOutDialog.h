#pragma once

#include "dialogs/CPerforatorDialog.h"

#include <QString>

class QProgressBar;
class QPushButton;

// Punches a text to paper tape through the perforator thread: shows the text, starts and
// stops punching, feeds tape and follows the progress. The punch buttons wait for the
// thread's report that the adapter is connected. Every ending ("Закрыть", the window's close
// button, Escape, destruction) deactivates the adapter once; text still queued is punched to
// its end by the thread ("Стоп" drops it).
class CPerforatorOutDialog : public CPerforatorDialog
{
    Q_OBJECT

public:
    explicit CPerforatorOutDialog(QWidget *parent = nullptr);
    ~CPerforatorOutDialog() override;

    // Shows the text, sets the progress range to its length and runs the dialog; always 0.
    int Print(QString text);

    QString text;  // the text to punch
    QProgressBar *progressBar;
    QPushButton *buttonStart;
    QPushButton *buttonStop;
    QPushButton *buttonSkip;
    QPushButton *buttonSkip10;
    QPushButton *buttonClose;

public slots:
    void slotStart();
    void slotStop();
    void slotSkip();
    void slotSkip10();
    void slotOnSended();
    void slotOnState();
};
