#include "tests/channel/tlgthread_fixture.h"

// The line thread's real waits, once each: the one-second turn, the 2 s settling after the
// mode byte, the 5 s wait for a first byte and the restart of a 30 s wait.

class TestTlgThreadTiming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initMTK2Table();
        Options.processMode = ProcessModeCKS;
        Options.autodetectPortVD3 = false;
    }

    void handshakeWaits()
    {
        TlgRig rig({}, 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(rig.start(), qPrintable(rig.error));
        QVERIFY(rig.rec.waitState(": Соединено ", 4000) >= 0);
        const qint64 connectedAt = clock.elapsed();
        QVERIFY2(connectedAt >= 900, qPrintable(QString::number(connectedAt)));
        QVERIFY(rig.rec.waitState(" (V 20231111)", 5000) >= 0);
        const qint64 versionAt = clock.elapsed();
        QVERIFY2(versionAt - connectedAt >= 1900, qPrintable(QString::number(versionAt - connectedAt)));
        // Below a second settling too many, with room for a loaded machine.
        QVERIFY2(versionAt - connectedAt < 3800, qPrintable(QString::number(versionAt - connectedAt)));
    }

    void silentAdapter()
    {
        TlgRig rig({"--silent"}, 1);
        QVERIFY2(rig.start(), qPrintable(rig.error));
        const int connecting = rig.rec.waitState(": Подключение", 3000);
        QVERIFY(connecting >= 0);
        QElapsedTimer clock;
        clock.start();
        const int silent = rig.rec.waitState(": Адаптер не отвечает", 8000, connecting);
        QVERIFY(silent >= 0);
        QVERIFY2(clock.elapsed() >= 4800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rig.thread.connected);
        QTRY_VERIFY(rig.thread.retryCountdown >= 29);
        // A restart cuts the 30 s wait short: a new attempt within about a second (well under
        // the wait's third even on a loaded machine).
        clock.restart();
        rig.thread.restartThread();
        QVERIFY(rig.rec.waitState(": Подключение", 10000, silent + 1) >= 0);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestTlgThreadTiming)
#include "tst_tlgthread_timing.moc"
