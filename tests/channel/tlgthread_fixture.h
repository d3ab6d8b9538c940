#pragma once

// Shared by the line thread tests against the line adapter peer (tools/sim/vd3).

#include <QtTest>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/mtk2.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/SimPeer.h"

// Receives the thread's signals on the GUI thread the way the main window does: takes the
// received and the transmitted text out of their buffers. State texts are recorded as they
// are emitted (on the line thread), so that none is missed when two follow at once.
class TlgRecorder : public QObject
{
public:
    explicit TlgRecorder(CTlgThread &thread)
        : t(thread)
    {
        connect(&t, &CTlgThread::signalOnState, this, [this] {
            QString text;
            {
                QMutexLocker lock(&t.stateText.mutex);
                text = t.stateText.text;
            }
            QMutexLocker lock(&m_mutex);
            m_states.append(text);
            m_connected.append(t.connected);
        }, Qt::DirectConnection);
        connect(&t, &CTlgThread::signalOnReceived, this, [this] {
            ++receivedSignals;
            QMutexLocker lock(&t.receiveBuffer.mutex);
            received += t.receiveBuffer.getDataAndClear(t.receiveBuffer.text.size());
        });
        connect(&t, &CTlgThread::signalOnSended, this, [this] {
            ++sentSignals;
            QMutexLocker lock(&t.sentText.mutex);
            sent += t.sentText.text;
            t.sentText.text.clear();
        });
    }

    // Waits until a state from index `from` on ends with suffix; returns its index or -1.
    int waitState(const QString &suffix, int timeoutMs, int from = 0)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const QStringList all = states();
            for (int i = from; i < all.size(); ++i) {
                if (all.at(i).endsWith(suffix))
                    return i;
            }
            if (timer.elapsed() > timeoutMs)
                return -1;
            QTest::qWait(5);
        }
    }

    void queue(const QString &text)
    {
        QMutexLocker lock(&t.sendBuffer.mutex);
        t.sendBuffer.text += text;
    }

    QStringList states()
    {
        QMutexLocker lock(&m_mutex);
        return m_states;
    }
    // connected as it was when each state was emitted
    QList<bool> connectedAt()
    {
        QMutexLocker lock(&m_mutex);
        return m_connected;
    }

    CTlgThread &t;
    QString received;
    QString sent;
    int receivedSignals = 0;
    int sentSignals = 0;

private:
    QMutex m_mutex;
    QStringList m_states;
    QList<bool> m_connected;
};

// One line adapter peer, the port list pointing at it, and a line thread on it.
struct TlgRig
{
    explicit TlgRig(const QStringList &peerArgs, int divisor = 20, const QString &portPath = QString())
        : peer(QStringLiteral(LORVI_SIM_DIR "/vd3"), peerArgs)
        , rec(thread)
        , args(peerArgs)
    {
        thread.timeDivisor = divisor;
        linkPath = portPath;
    }

    ~TlgRig() { finish(); }

    // The procedure and speed the peer checks the mode byte and commands against.
    static QStringList checkedAs(int speed)
    {
        const char *names[] = {"cks", "skk", "direct"};
        const int mode = qBound(0, Options.processMode, 2);
        return {QStringLiteral("--procedure"), QLatin1String(names[mode]), QStringLiteral("--speed"),
                QString::number(speed)};
    }

    // Starts the peer and the thread; false (with a message) when the peer does not start.
    bool start(const QString &sn = QStringLiteral("10000001"), int speed = 50)
    {
        peer.setArguments(args.contains(QStringLiteral("--procedure")) ? args : args + checkedAs(speed));
        if (!peer.start()) {
            error = peer.errorText();
            return false;
        }
        const QString port = linkPath.isEmpty() ? peer.endpoint() : linkPath;
        ports.reset(new CFixedPortEnumerator(QList<CPortEntry>{{port, sn}}));
        CPortEnumerator::setCurrent(ports.data());
        State.running = true;
        if (!thread.setVD3(sn, speed, false)) {
            error = QStringLiteral("no port for ") + sn;
            return false;
        }
        thread.start();
        return true;
    }

    void finish()
    {
        if (thread.isRunning()) {
            thread.stopThread();
            thread.wait(10000);
        }
        peer.stop();
        CPortEnumerator::setCurrent(nullptr);
    }

    QString takeSending()
    {
        QMutexLocker lock(&thread.sendingText.mutex);
        return thread.sendingText.text;
    }

    SimPeer peer;
    CTlgThread thread;
    TlgRecorder rec;
    QScopedPointer<CFixedPortEnumerator> ports;
    QString linkPath;
    QString error;
    QStringList args;
};
