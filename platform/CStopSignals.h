#pragma once

#include <QObject>

class QSocketNotifier;

// The stop signals of the system (SIGTERM, SIGHUP, SIGINT) turned into a Qt signal on the
// thread that installed them. The handler only writes the signal's number into a pipe; the
// pipe's notifier emits received() from the event loop, where the program can close as it
// would by its own command.
class CStopSignals : public QObject
{
    Q_OBJECT
public:
    explicit CStopSignals(QObject *parent = nullptr);
    ~CStopSignals() override;

    // Sets up the pipe and the three handlers (one instance at a time); false when that fails,
    // leaving the signals' default actions.
    bool install();
    // "SIGTERM", "SIGHUP", "SIGINT", else "сигнал N".
    static QString name(int signo);

signals:
    void received(int signo);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    int m_readFd = -1;
    bool m_installed = false;
};
