#include "tests/fuzz/ReceiveRig.h"

#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/codepage.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/StateAtRest.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>

#include <sys/stat.h>

namespace {

QDateTime clockNow;

struct Filed
{
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QString text; // read when first seen
    bool sameFile(const Filed &o) const { return inode == o.inode && size == o.size && mtimeNs == o.mtimeNs; }
};

// The message of a telegram file: its text up to the end signal.
QString messageOf(const QString &text)
{
    const int e = CUtils::indexOfNNNN(text);
    return e < 0 ? QString() : text.left(e);
}

struct Rig
{
    QString parent; // holds the working directory and nothing else
    QString work;
    QHash<QString, Filed> filed; // every file seen in the input directory
    ProcedureRig *heartbeat = nullptr;
    int steps = 0;

    void begin(int processMode, FuzzInput &in);
    void deliver(QString &pending);
    void tick();
    void check(const char *after);
};

Rig rig;

void Rig::begin(int processMode, FuzzInput &in)
{
    if (!heartbeat) {
        parent = fuzzScratch() + QStringLiteral("/rig");
        work = parent + QStringLiteral("/work");
        heartbeat = new ProcedureRig;
        Time.setClockSource([] { return clockNow; });
    }
    fuzzEmptyDir(parent);
    for (const char *d : {"inp", "out", "prt"})
        QDir().mkpath(work + QLatin1Char('/') + QLatin1String(d));
    filed.clear();
    steps = 0;

    const uint8_t a = in.u8(), b = in.u8(), c = in.u8();
    Options.processMode = processMode;
    Options.configuredProcessMode = processMode;
    Options.pathInp = work + QStringLiteral("/inp");
    Options.pathOut = work + QStringLiteral("/out");
    Options.pathPrt = work + QStringLiteral("/prt");
    Options.stateFileName = work + QStringLiteral("/lorvi_state.ini");
    Options.markNewFilesInInp = a & 1;
    Options.markNewFilesInOut = a & 2;
    Options.removeRegisterInInputFiles = a & 4;
    Options.waitNote = (a >> 3) % 3;
    Options.waitNoteTimeOut = 10;
    Options.redirectInputTlg = (a & 32) ? QStringLiteral("123456") : QString();
    Options.redirectInputTlgNoHeader = a & 64;
    Options.SendConfirmation = a & 128;
    Options.TcpMode = b & 1;
    Options.nationalLanguageUse = (b & 2) ? 1 : 0;
    Options.enableProtectedSend = b & 4;
    Options.noCheckAOText = b & 8;
    Options.noCheckAOAbonent = b & 16;
    Options.stationTimeAfterConnect = b & 32;
    Options.timeFormat = (b & 64) ? QString() : QStringLiteral("<> #hh.mm");
    Options.indexCKS = (b & 128) ? QStringLiteral("123456") : QString();
    Options.AO = QStringLiteral("123456 ЛОРВИ RU");
    Options.CKS_autoPrintMode = 0;
    Options.SKK_autoPrintMode = 0;
    Options.Direct_autoPrintMode = 0;
    Options.soundOTlgType = 0;
    Options.soundCTlgType = 0;
    Options.soundRTlgType = 0;
    Options.soundSKKInConnectType = 0;
    Options.soundSKKInConnectMessageSaveType = 0;
    Options.soundDisconnectType = 0;
    Options.scanDirsTimeout = 30;
    initMTK2Table();

    // The clock: a day at noon, or the minutes around midnight.
    clockNow = QDateTime(QDate(2026, 10, 20), (c & 1) ? QTime(23, 54, 0) : QTime(12, 0, 0));
    Time.update();
    Log.setFileDate(Time.date);

    putStateAtRest();
    State.YYYYMMDD = Time.strYYYYMMDD;
    State.manual = c & 2;
    State.PK_in = (c >> 2) % 4;
    State.PK_out = (c >> 4) % 4;
    State.tlgMode = (c & 64) ? 3 : 0;

    ProcessCKS.receivedText.clear();
    ProcessCKS.receiveCount = 0;
    ProcessCKS.telegramGoingOut = false;
    ProcessDirect.receivedText.clear();
    ProcessSKK.Receive.clear();
    ProcessSKK.secondsSinceEvent = 0;
    ProcessSKK.timings = &Options.callTimingSets[0];

    TlgThread.stopProtectedMode();
    for (CTlgString *buffer : {&TlgThread.receiveBuffer, &TlgThread.sendBuffer}) {
        QMutexLocker lock(&buffer->mutex);
        buffer->text.clear();
    }
    for (CMutexString *text : {&TlgThread.sentText, &TlgThread.sendingText}) {
        QMutexLocker lock(&text->mutex);
        text->text.clear();
    }
    TlgThread.connected = (c & 128) == 0;
    TlgThread.lineStatus = 0;
    TlgThread.transmitDone = true;
    heartbeat->queue.clear();
    heartbeat->failed.clear();
    fuzzResetLog();
}

// A long backlog is worked through in slices continued from the event loop: run it out, as the
// program's event loop would before the next read or tick.
void settle()
{
    for (int turn = 0; ProcessSKK.receiveBacklog() || ProcessDirect.receiveBacklog() || ProcessCKS.checkContinues();
         ++turn) {
        FUZZ_CHECK(turn < 1000000, QStringLiteral("the received text is never worked through"));
        QCoreApplication::processEvents();
    }
}

void Rig::deliver(QString &pending)
{
    if (pending.isEmpty())
        return;
    TlgThread.addToReceive(pending);
    pending.clear();
    takeReceivedText();
    settle();
}

void Rig::tick()
{
    clockNow = clockNow.addSecs(1);
    Time.update();
    heartbeat->tick();
    settle();
    // The line takes what was queued for it, and reports it transmitted.
    QString out;
    {
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        out = TlgThread.sendBuffer.text;
        TlgThread.sendBuffer.text.clear();
    }
    if (!out.isEmpty() && TlgThread.connected) {
        {
            QMutexLocker lock(&TlgThread.sentText.mutex);
            TlgThread.sentText.text += out;
        }
        takeTransmittedText();
    }
    // The protocol of a long run is not what is looked at here.
    if (Log.lines.size() > 4096)
        fuzzResetLog();
}

void Rig::check(const char *after)
{
    ++steps;
    const QStringList left = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    FUZZ_CHECK(left == QStringList{QStringLiteral("work")},
               QStringLiteral("after %1: written outside the working directory: ").arg(QLatin1String(after))
                   + left.join(QLatin1Char(' ')));

    QHash<QString, Filed> now;
    QDirIterator it(Options.pathInp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        Filed f;
        f.inode = quint64(st.st_ino);
        f.size = qint64(st.st_size);
        f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        const auto before = filed.constFind(path);
        if (before != filed.cend() && before->sameFile(f))
            f.text = before->text;
        else
            readTelegramText(path, f.text);
        now.insert(path, f);
    }
    for (auto i = filed.cbegin(); i != filed.cend(); ++i) {
        const auto found = now.constFind(i.key());
        FUZZ_CHECK(found != now.cend(), QStringLiteral("after %1: a filed telegram is gone: ").arg(QLatin1String(after)) + i.key());
        if (found->sameFile(i.value()))
            continue;
        // The centre sends a telegram again under its number when it had no counts for it (a
        // restart): that copy, maybe with another time group, takes the place of the first.
        const bool sentAgain = Options.processMode == 0 && !messageOf(i->text).isEmpty()
                               && messageOf(i->text) == messageOf(found->text);
        FUZZ_CHECK(sentAgain, QStringLiteral("after %1: a filed telegram was written over: ").arg(QLatin1String(after))
                                  + i.key() + QStringLiteral("\n  was ") + fuzzShow(i->text) + QStringLiteral("\n  now ")
                                  + fuzzShow(found->text));
    }
    filed = now;
}

} // namespace

void runReceive(int processMode, const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    rig.begin(processMode, in);
    // The program runs in its working directory: what it writes by relative path lands there.
    const QString before = QDir::currentPath();
    QDir::setCurrent(rig.work);
    QString pending;
    QByteArray text;
    const auto flushText = [&] {
        if (!text.isEmpty()) {
            QString piece;
            QStringFromTAVR(text, piece);
            pending += piece;
            text.clear();
        }
    };
    while (!in.atEnd()) {
        const uint8_t b = in.u8();
        if (b < 0xB0 || b > 0xDF) {
            text.append(char(b));
            continue;
        }
        flushText();
        switch (b) {
        case 0xB0:
            rig.deliver(pending);
            rig.check("a read");
            break;
        case 0xB1:
            rig.tick();
            rig.check("a tick");
            break;
        case 0xB2:
            for (int n = in.u8() % 32; n > 0; --n)
                rig.tick();
            rig.check("ticks");
            break;
        case 0xB3:
            TlgThread.connected = !TlgThread.connected;
            break;
        case 0xB4:
            clockNow = clockNow.addSecs(3600);
            break;
        default:
            break;
        }
    }
    flushText();
    rig.deliver(pending);
    for (int n = 0; n < 6; ++n)
        rig.tick();
    rig.check("the end");
    QDir::setCurrent(before);
}

QByteArray worstReceive(int size, int piece, const QByteArray &first)
{
    QByteArray b(3, '\0');
    b.append(first);
    // "ЗЦЗЦ " in the centre's code page, then letters that never end the message.
    b.append("\x87\x96\x87\x96 ");
    int inPiece = 0;
    while (b.size() < size) {
        b.append(char(0x80 + (b.size() % 7)));
        if (++inPiece == piece) {
            b.append(char(0xB0)).append(char(0xB1));
            inPiece = 0;
        }
    }
    b.truncate(size);
    return b;
}
