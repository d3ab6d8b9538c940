#pragma once

#include "dialogs/CPerforatorDialog.h"

#include <QString>

class QPushButton;

// Reads paper tape through the perforator thread's tape reader and hands the text read to
// the caller: exec() is 1 after "Принять", then getData() is the text. Every ending
// ("Принять", "Закрыть", the window's close button, Escape, destruction) stops a running
// reader and deactivates the adapter once.
class CPerforatorInDialog : public CPerforatorDialog
{
    Q_OBJECT

public:
    explicit CPerforatorInDialog(QWidget *parent = nullptr);
    ~CPerforatorInDialog() override;

    QString getData() const;
    // Starts with text read before, as if just read: reading more adds to it, "Очистить"
    // drops it.
    void setReadText(const QString &text);

    QString data;  // copy of the thread's text read from tape
    QPushButton *buttonStart;
    QPushButton *buttonStop;
    QPushButton *buttonClear;
    QPushButton *buttonApply;
    QPushButton *buttonClose;

public slots:
    void slotStart();
    void slotStop();
    void slotClear();
    void slotApply();
    void slotOnReceived();
    void slotOnState();

private:
    // Copies the thread's text read from tape into data.
    void takeReceived();
    // Brings the view up to data.
    void showData();
    void beforeRelease() override;
    QString m_shown;  // data as the view shows it
    bool m_reading = false;
};
