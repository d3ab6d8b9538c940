#pragma once

// Helpers of the TCP link tests: the simulated centre (tools/sim/centre) driven through
// its stdin and read line by line from its stdout, and a line thread set up for a test.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>
#include <QThread>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"

class CentrePeer
{
public:
    CentrePeer() = default;
    CentrePeer(const CentrePeer &) = delete;
    CentrePeer &operator=(const CentrePeer &) = delete;
    ~CentrePeer()
    {
        if (proc.state() != QProcess::NotRunning) {
            cmd(QStringLiteral("quit"));
            if (!proc.waitForFinished(2000)) {
                proc.kill();
                proc.waitForFinished(2000);
            }
        }
    }

    // Starts the centre with args; returns the port of its first stdout line (0 on failure).
    int start(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral("python3"),
                   QStringList{QStringLiteral(LORVI_SIM_DIR "/centre"), QStringLiteral("--time-limit"),
                               QStringLiteral("50")}
                       + args);
        if (!proc.waitForStarted(5000))
            return 0;
        const QString first = waitLine(QStringLiteral("PORT "), 10000);
        port = first.mid(5).toInt();
        return port;
    }

    void cmd(const QString &line)
    {
        proc.write((line + QLatin1Char('\n')).toUtf8());
        proc.waitForBytesWritten(1000);
    }

    // Next line (after the last one waited for) that begins with prefix; empty on time-out.
    QString waitLine(const QString &prefix, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            pump();
            for (int i = cursor; i < lines.size(); ++i) {
                if (lines.at(i).startsWith(prefix)) {
                    cursor = i + 1;
                    return lines.at(i);
                }
            }
            if (timer.elapsed() > ms)
                return QString();
            proc.waitForReadyRead(20);
            QCoreApplication::processEvents();
        }
    }

    // Lines after the cursor that begin with prefix, reading what has come meanwhile.
    QStringList linesFrom(const QString &prefix)
    {
        pump();
        QStringList out;
        for (int i = cursor; i < lines.size(); ++i)
            if (lines.at(i).startsWith(prefix))
                out << lines.at(i);
        return out;
    }

    // All text the centre received after the cursor, joined.
    QString textSince()
    {
        QString all;
        for (const QString &l : linesFrom(QStringLiteral("TEXT ")))
            all += l.mid(5);
        return all;
    }

    void skipToEnd()
    {
        pump();
        cursor = lines.size();
    }

    void pump()
    {
        partial += proc.readAllStandardOutput();
        int nl;
        while ((nl = partial.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(partial.left(nl));
            partial.remove(0, nl + 1);
        }
    }

    QProcess proc;
    QStringList lines;
    QByteArray partial;
    int cursor = 0;
    int port = 0;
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
