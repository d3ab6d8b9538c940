#pragma once

#include <QMainWindow>

// The program's main window. For now a plain window with the program's title whose heartbeat
// only answers a stop request of another instance and runs the closing countdown.
class FormMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit FormMain(QWidget *parent = nullptr);

public slots:
    void slot_on_1sec();

private:
    int stopCheckTick = 0;
};

// The one main window, set by main (null before it exists).
extern FormMain *mainWindow;
