#pragma once

// Shared by the centre procedure tests: a temporary working directory, a fixed clock, an
// unstarted line thread whose send buffer the test reads, and a recording sound backend.

#include <QtTest>

#include "channel/CCksDialogHooks.h"
#include "channel/CProcessCKS.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/StateAtRest.h"
#include "tests/support/WorkDir.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>

// Records what the procedure asks of its windows.
class RecordingHooks : public CCksDialogHooks
{
public:
    QStringList calls;
    void closeCategoryNotice() override { calls << QStringLiteral("close-notice"); }
    void showReceipt(int number, const QString &op) override
    {
        calls << QStringLiteral("receipt %1 %2").arg(number).arg(op);
    }
    void showCategoryNotice() override { calls << QStringLiteral("notice"); }
    void release() override { calls << QStringLiteral("release"); }
};

class CksFixture
{
public:
    WorkDir *dir = nullptr;
    FakeSoundBackend *soundBackend = nullptr;
    RecordingHooks hooks;
    QDateTime clock = QDateTime(QDate(2026, 12, 18), QTime(15, 30, 0));

    const QString day = QStringLiteral("20261218");

    void setUp()
    {
        dir = new WorkDir;
        QVERIFY(dir->isValid());
        Options.processMode = 0;
        Options.protocolFileNoClose = false;
        Options.nationalLanguageUse = 0;
        Options.waitNote = 0;
        Options.waitNoteTimeOut = 10;
        Options.removeRegisterInInputFiles = false;
        Options.markNewFilesInInp = false;
        Options.markNewFilesInOut = false;
        Options.newFileMark = QStringLiteral("_");
        Options.soundOTlgType = 0;
        Options.soundOTlgFile = QStringLiteral("sound/input.wav");
        Options.CKS_autoPrintMode = 0;
        Options.redirectInputTlg.clear();
        Options.redirectInputTlgNoHeader = false;
        Options.lastOperator = QStringLiteral("ИВАНОВ");
        Options.TZ = 0;

        setClock(clock.time());

        Log.lines.clear();
        Log.cachedType = 0;
        Log.Load();
        Log.add(QStringLiteral("\n"), ProtocolRX); // service lines go out at once from here

        putStateAtRest();
        State.tlgMode = 3;
        State.scanDirsCountdown = 5;
        State.YYYYMMDD = day;

        ProcessCKS.clearWorkingState();
        hooks.calls.clear();
        ProcessCKS.setDialogHooks(&hooks);

        TlgThread.connected = true;
        TlgThread.lineStatus = 0;
        sendBuffer().clear();

        soundBackend = new FakeSoundBackend;
        sound.setBackend(soundBackend);
    }

    void tearDown()
    {
        ProcessCKS.setDialogHooks(nullptr);
        Time.setClockSource({});
        Log.Save();
        Log.lines.clear();
        delete dir;
        dir = nullptr;
    }

    void setClock(const QTime &t)
    {
        clock.setTime(t);
        const QDateTime fixed = clock;
        Time.setClockSource([fixed] { return fixed; });
        Time.update();
    }

    static QString &sendBuffer() { return TlgThread.sendBuffer.text; }

    // Text from the line, as the main window hands it over.
    static void feed(const QString &text)
    {
        State.secondsSinceRx = 0;
        ProcessCKS.processReceive(text);
    }

    // n heartbeat seconds: the quiet counter grows, then the procedure ticks; a check that
    // goes on from the event loop is let finish.
    static void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            ++State.secondsSinceRx;
            ProcessCKS.timeCheck1sec();
            while (ProcessCKS.checkContinues())
                QCoreApplication::processEvents();
        }
    }

    // Heartbeat seconds until the procedure sends a КГ0 whose answer will be certain (at most
    // max; the send buffer emptied as if transmitted); every КГ0 before it is answered with
    // answer when one is given, as a centre that keeps its counts would. The seconds it took,
    // -1 when none went.
    static int untilCertainRequest(const QString &answer = QString(), int max = 150)
    {
        for (int i = 1; i <= max; ++i) {
            tick();
            if (!sendBuffer().contains(QStringLiteral("|ЗЗ ")))
                continue;
            sendBuffer().clear();
            if (ProcessCKS.askedForCertain())
                return i;
            if (!answer.isEmpty())
                ProcessCKS.ProcessKG(answer);
        }
        return -1;
    }

    // Service lines written since setUp, without type mark and clock time.
    static QStringList serviceLines() { return protocolLines({ProtocolInfo, ProtocolError}); }

    static QString errorLinesJoined()
    {
        QStringList r;
        for (const QString &l : Log.lines)
            if (!l.isEmpty() && l.at(0) == QChar(4))
                r << l.mid(10);
        return r.join(QLatin1Char('|'));
    }

    // Files below dir (relative paths, sorted), hidden ones included.
    static QStringList filesBelow(const QString &d)
    {
        QStringList r;
        QDirIterator it(d, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << it.next();
        r.sort();
        return r;
    }

};
