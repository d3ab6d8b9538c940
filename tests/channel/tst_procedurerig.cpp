// The window-free heartbeat of the procedure tests, against the simulated centre: the
// centre's text reaches the running procedure, the procedure ticks, the queue is listed.
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "tests/support/RecordingProcess.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/SimPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs one pass through the whole chain: files in a temporary directory, options, a simulated
// centre, TlgThread connected to it, and the rig that drives the ticks. Text the centre is told to
// send must turn up in the calls recorded by RecordingProcess, and the files in the rig's queue.
// Options, State and TlgThread are shared globals, so they are set up before the rig starts.
class TestProcedureRig : public QObject
{
    Q_OBJECT

private slots:
    void routesCentreTextAndTicks()
    {
        QTemporaryDir dir;
        Options.processMode = 0;
        Options.TimeOut = 8;
        Options.key.clear();
        Options.nationalLanguageUse = 0;
        Options.scanDirsTimeout = 5;
        Options.pathOut = dir.path();
        State.manual = false;
        State.scanDirsCountdown = 0;
        // Created out of order and with one extra name: the queue must start with u001 and hold
        // two entries, without the .dat file.
        for (const char *name : {"20261020u002", "20261020u001", "20261020u003.dat"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ЗЦЗЦ");
        }

        // Port 0 lets the system pick a free port, which peer.port() then reports.
        SimPeer peer(QStringLiteral(LORVI_SIM_DIR "/centre"),
                     {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--time-limit"), QStringLiteral("30")});
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        RecordingProcess process;
        TlgThread.timeDivisor = 10;
        TlgThread.setTcp(QStringLiteral("127.0.0.1"), peer.port(), false);
        ProcedureRig rig;
        rig.start(100);
        QVERIFY(!peer.waitLine(QStringLiteral("CONNECTED"), 10000).isEmpty());
        peer.command(QStringLiteral("send ЗЦЗЦ 001 ПРИВЕТ"));
        // Joined with nothing between, so text spread over adjoining entries still matches.
        QTRY_VERIFY_WITH_TIMEOUT(process.calls.join(QString()).contains(QStringLiteral("ЗЦЗЦ 001 ПРИВЕТ")), 10000);
        QVERIFY(process.calls.contains(QStringLiteral("tick")));
        QVERIFY(rig.ticks > 0);
        QCOMPARE(rig.queue.size(), 2);
        QCOMPARE(rig.queue.first().fileName, QStringLiteral("20261020u001"));
        rig.stop();
        QVERIFY(!TlgThread.isRunning());
        peer.stop();
    }
};

QTEST_GUILESS_MAIN(TestProcedureRig)
#include "tst_procedurerig.moc"
