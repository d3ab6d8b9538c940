#pragma once

// Helpers of the TCP link tests: the simulated centre (tools/sim/centre) driven through
// its stdin and read line by line from its stdout, and a line thread set up for a test.

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTcpServer>
#include <QThread>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "tests/support/SimPeer.h"

// The simulated centre, stopped by itself after 50 s at the latest.
class CentrePeer : public SimPeer
{
public:
    CentrePeer()
        : SimPeer(QStringLiteral(LORVI_SIM_DIR "/centre"))
    {
    }

    // Starts the centre with args; returns the port of its first line "PORT <n>" (0 on failure).
    int start(const QStringList &args)
    {
        setArguments(QStringList{QStringLiteral("--time-limit"), QStringLiteral("50")} + args);
        return SimPeer::start() ? port() : 0;
    }

    // All text the centre received after the cursor, joined.
    QString textSince()
    {
        QString all;
        for (const QString &l : linesFrom(QStringLiteral("TEXT ")))
            all += l.mid(5);
        return all;
    }
};

// Records the state texts of a line thread as they are set (on the line thread).
class StateLog
{
public:
    void attach(CTlgThread &t)
    {
        QObject::connect(
            &t, &CTlgThread::signalOnState, &t,
            [this, &t] {
                QString s;
                {
                    QMutexLocker l(&t.stateText.mutex);
                    s = t.stateText.text;
                }
                QMutexLocker l(&mutex);
                texts << s;
            },
            Qt::DirectConnection);
    }
    QStringList all()
    {
        QMutexLocker l(&mutex);
        return texts;
    }
    bool has(const QString &text)
    {
        return all().contains(text);
    }
    int count(const QString &text)
    {
        return all().count(text);
    }
    // Waits (without an event loop) until text has been set; false after ms.
    bool waitFor(const QString &text, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!has(text) && timer.elapsed() < ms)
            QThread::msleep(5);
        return has(text);
    }

    QMutex mutex;
    QStringList texts;
};

inline QString bufferText(CTlgString &b)
{
    QMutexLocker l(&b.mutex);
    return b.text;
}

inline QString bufferText(CMutexString &b)
{
    QMutexLocker l(&b.mutex);
    return b.text;
}

inline void queueText(CTlgThread &t, const QString &text)
{
    QMutexLocker l(&t.sendBuffer.mutex);
    t.sendBuffer.text += text;
}

// One heartbeat tick; waits until the line thread has taken it.
inline bool tick(CTlgThread &t, int ms = 2000)
{
    t.slotOnSec();
    QElapsedTimer timer;
    timer.start();
    while (t.secondTick) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// A port on which nothing listens at the moment.
inline int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const int p = s.serverPort();
    s.close();
    return p;
}

inline void stopLine(CTlgThread &t)
{
    t.stopThread();
    t.wait(15000);
}
