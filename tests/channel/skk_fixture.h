#pragma once

// Shared by the channel-switching procedure tests that drive the procedure in process, on a
// line thread that is never started: what the procedure queues is read from the send buffer,
// what the line brings is fed to processReceive, and a clock of our own advances one second
// per tick.

#include <QtTest>

#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/StateAtRest.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>


namespace skk {

// The timings of the settings file's missing keys.
inline CallTimings defaultTimings()
{
    CallTimings t;
    t.Wait_AA = 12;
    t.Pause_Before_Send_File = 3;
    return t;
}

class Fixture
{
public:
    QTemporaryDir dir;
    QDateTime clock;
    FakeSoundBackend *soundBackend = nullptr;

    // Once per test program: a working directory of our own, the clock and the sound.
    void initProgram()
    {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        initMTK2Table();
        Time.setClockSource([this] { return clock; });
        soundBackend = new FakeSoundBackend;
        sound.setBackend(soundBackend);
    }

    // Before each test: settings as after loading a file without SKK keys, an idle procedure.
    void reset()
    {
        // Empty the working directory (it stays the current one).
        for (const QFileInfo &fi : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (fi.isDir() && !fi.isSymLink())
                QDir(fi.filePath()).removeRecursively();
            else
                QFile::remove(fi.filePath());
        }
        Options.processMode = 1;
        Options.TZ = 0;
        Options.pathInp = dir.path() + QStringLiteral("/inp");
        Options.pathOut = dir.path() + QStringLiteral("/out");
        QDir().mkpath(Options.pathInp);
        QDir().mkpath(Options.pathOut);
        Options.stateFileName = QStringLiteral("lorvi_state.ini");
        Options.TcpMode = false;
        Options.tlgSig = 1;
        Options.AO = QStringLiteral("654321 ЛОРВИ");
        Options.indexCKS = QStringLiteral("777");
        Options.timeFormat = QStringLiteral("<> #hh.mm");
        Options.stationTimeAfterConnect = true;
        Options.waitErrorReactionAfterConnect = 4;
        Options.afterConnectAskAO = true;
        Options.sendAskAOAfterTlgText = true;
        Options.noCheckAOText = false;
        Options.noCheckAOAbonent = false;
        Options.SKK_noSendCKSAOAfterSendFile = false;
        Options.SKK_autoPrintMode = 0;
        Options.removeRegisterInInputFiles = false;
        Options.markNewFilesInInp = false;
        Options.markNewFilesInOut = false;
        Options.writeDebugToProtocol = false;
        Options.nationalLanguageUse = 0;
        Options.soundOTlgType = 0;
        Options.soundSKKInConnectType = 0;
        Options.soundSKKInConnectMessageSaveType = 0;
        Options.callTimingSets[0] = defaultTimings();
        Options.callTimingSets[1] = defaultTimings();

        ProcessSKK.Receive.clear();
        ProcessSKK.secondsSinceEvent = 0;
        ProcessSKK.timings = &Options.callTimingSets[0];

        putStateAtRest();
        State.scanDirsCountdown = 10;
        State.secondsSinceRx = 100;

        TlgThread.transmitDone = true;
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            TlgThread.sendBuffer.text.clear();
        }
        {
            QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
            TlgThread.receiveBuffer.text.clear();
        }
        Log.lines.clear();
        Log.cachedLine.clear();
        Log.cachedType = 0;
        soundBackend->players.clear();

        clock = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0));
        Time.update();
    }

    // Everything the procedure queued for the line since the last take (the line "sent" it).
    static QString take()
    {
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        const QString text = TlgThread.sendBuffer.text;
        TlgThread.sendBuffer.text.clear();
        return text;
    }

    // Text from the line; a scan that goes on from the event loop (a loaded machine may split
    // even a short one) is let finish.
    static void rx(const QString &text)
    {
        State.secondsSinceRx = 0;
        ProcessSKK.processReceive(text);
        while (ProcessSKK.receiveBacklog())
            QCoreApplication::processEvents();
    }

    // One second as the heartbeat runs it for the procedure: the tick, then the automatic
    // step while the line has taken everything.
    void tick(int seconds = 1)
    {
        for (int n = 0; n < seconds; ++n) {
            clock = clock.addSecs(1);
            Time.update();
            ++State.secondsSinceRx;
            ProcessSKK.timeCheck1sec();
            bool empty;
            {
                QMutexLocker lock(&TlgThread.sendBuffer.mutex);
                empty = TlgThread.sendBuffer.text.isEmpty();
            }
            if (State.autoPause != 0) {
                --State.autoPause;
                continue;
            }
            if (State.AutoModeWaitTimer != 0 && empty && TlgThread.transmitDone)
                ProcessSKK.processAutoMode();
        }
    }

    // Ticks until the machine reaches state (at most limit seconds); the line takes what is
    // queued after every tick and it is collected in sent.
    bool tickUntilState(int state, int limit, QString *sent = nullptr)
    {
        for (int n = 0; n < limit; ++n) {
            if (State.AutoModeState == state)
                return true;
            tick();
            const QString s = take();
            if (sent)
                *sent += s;
        }
        return State.AutoModeState == state;
    }

    // A queued file with its send record; returns the queue row as the rescan makes it.
    CTableViewModelItem_Send queueFile(const QString &name, const QString &text,
                                       const QString &abonent, int tries, bool centre = false,
                                       int startOffset = -60)
    {
        const QString path = Options.pathOut + QLatin1Char('/') + name;
        writeAgedFile(path, text.toUtf8(), 60); // a minute back, so that it reads at once
        CFileInfo record;
        record.abonent = abonent;
        record.centre = centre;
        record.startTime = clock.addSecs(startOffset);
        record.tries = tries;
        record.Save(path);
        CTableViewModelItem_Send row;
        row.fileName = name;
        row.loadFromFile();
        return row;
    }

    static CFileInfo recordOf(const QString &name)
    {
        CFileInfo r;
        r.Load(Options.pathOut + QLatin1Char('/') + name);
        return r;
    }

    // The protocol as text: every line and the one held back.
    static QString protocol()
    {
        return Log.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + Log.cachedLine;
    }

    // A counter as the state file holds it.
    static int savedCounter(const char *key)
    {
        QSettings s(Options.stateFileName, QSettings::IniFormat);
        return s.value(QStringLiteral("STATE/") + QLatin1String(key), -1).toInt();
    }

    QString today() const { return clock.toString(QStringLiteral("yyyyMMdd")); }
};

} // namespace skk
