// Cost per byte of the receive paths on the inputs that cost them most. A flat cost shows as
// a ratio near 1.
//
// The line thread (1 KiB against 1 MiB): "@" sequences on the TCP link (SKK and direct mode),
// the protected-frame search, and the echo bytes of the line adapter.
//
// The exchange procedures on the window's thread (16 KiB to 1 MiB, goal: at most 2x per byte
// at 1 MiB against 16 KiB): each input fed to the procedure as the window feeds it, the events
// it posts for itself processed after every read; "longest" is the longest single call on the
// window's thread (a receive call, a check, or one processing of posted events), goal 20 ms.
// A size that takes more than 20 s ends its row.

#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/mtk2.h"
#include "tests/support/AdapterHandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSmall = 1024;
constexpr int kLarge = 1024 * 1024;

QByteArray repeatTo(const QByteArray &unit, int size)
{
    QByteArray out = unit.repeated(size / unit.size() + 1);
    out.truncate(size);
    return out;
}

// One measured action on an input of a given size, made before the timing starts.
using Action = std::function<void()>;
using MakeAction = std::function<Action(int size)>;

// Nanoseconds per byte of the action: the best of three runs, each repeated until it has
// taken at least 100 ms.
double nsPerByte(int size, const MakeAction &make)
{
    const Action action = make(size);
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        int rounds = 0;
        do {
            action();
            ++rounds;
        } while (t.elapsed() < 100);
        best = std::min(best, double(t.nsecsElapsed()) / rounds / size);
    }
    return best;
}

void report(const char *path, const char *input, const MakeAction &make)
{
    const double small = nsPerByte(kSmall, make);
    const double large = nsPerByte(kLarge, make);
    std::printf("%-18s %-14s %10.2f %10.2f %8.2f\n", path, input, small, large, large / small);
    std::fflush(stdout);
}

// One read of the TCP link in SKK mode.
MakeAction tcpRead(const QByteArray &unit)
{
    return [unit](int size) -> Action {
        const QByteArray data = repeatTo(unit, size);
        return [data] {
            CTlgThread t;
            QByteArray leftover;
            t.tcpReceiveText(leftover, data);
        };
    };
}

// One call of the frame search with the whole text.
MakeAction frameSearch(const QString &unit)
{
    return [unit](int size) -> Action {
        QString text = unit.repeated(size / unit.size() + 1);
        text.truncate(size);
        return [text] {
            CTlgThread t;
            t.startProtectedMode();
            t.addToReceive(text);
        };
    };
}

// One read of echo bytes against as much text waiting for them.
MakeAction echoRead()
{
    return [](int size) -> Action {
        const QString waiting(size, QLatin1Char('A'));
        const QByteArray echoes(size, char(0x83));
        return [waiting, echoes] {
            CTlgThread t;
            CVD3Session s;
            s.firmwareVersion = 20231111;
            s.txRegister = 0;
            handToAdapter(t, s, waiting);
            t.handleAdapterBytes(s, echoes);
        };
    };
}


// --- the exchange procedures ---

constexpr int kProcSizes[] = {16 * 1024, 64 * 1024, 256 * 1024, 1024 * 1024};
constexpr qint64 kRowLimitMs = 20000;

// Counts the events delivered on the window's thread, so that a drain knows when nothing is
// left posted.
class EventCounter : public QObject
{
public:
    int seen = 0;
    bool eventFilter(QObject *, QEvent *) override
    {
        ++seen;
        return false;
    }
};
EventCounter *events = nullptr;

struct Timing
{
    qint64 totalNs = 0;
    qint64 longestNs = 0;
    void add(qint64 ns)
    {
        totalNs += ns;
        longestNs = std::max(longestNs, ns);
    }
};

// Processes what the procedure posted for itself, one event-loop pass at a time, each pass
// timed as one call.
void drain(Timing &t)
{
    for (;;) {
        const int before = events->seen;
        QElapsedTimer c;
        c.start();
        QCoreApplication::processEvents();
        const qint64 ns = c.nsecsElapsed();
        if (events->seen == before)
            break;
        t.add(ns);
    }
}

// One run of a procedure row: set-up, then the reads (each followed by a drain and, where
// given, by the procedure's check, timed as a call of its own), then the work after the reads
// (a drain of a backlog the procedure keeps for its tick).
struct ProcRun
{
    std::function<void()> setUp;
    QStringList reads;
    std::function<void(Timing &)> after;
    std::function<void()> afterRead = nullptr;
};
using MakeRun = std::function<ProcRun(int size)>;

Timing runOnce(const ProcRun &run)
{
    run.setUp();
    Log.lines.clear();
    Timing t;
    for (const QString &r : run.reads) {
        QElapsedTimer c;
        c.start();
        CProcess::active()->processReceive(r);
        t.add(c.nsecsElapsed());
        drain(t);
        if (run.afterRead) {
            QElapsedTimer k;
            k.start();
            run.afterRead();
            t.add(k.nsecsElapsed());
            drain(t);
        }
    }
    if (run.after)
        run.after(t);
    return t;
}

QStringList cut(const QString &text, int piece)
{
    QStringList out;
    if (piece <= 0) {
        out << text;
        return out;
    }
    for (int i = 0; i < text.size(); i += piece)
        out << text.mid(i, piece);
    return out;
}

QString repeatText(const QString &unit, int size)
{
    QString out = unit.repeated(size / unit.size() + 1);
    out.truncate(size);
    return out;
}

// Rows whose path or input contains this text (all when empty).
QByteArray rowFilter;

void procReport(const char *path, const char *input, const MakeRun &make)
{
    if (!rowFilter.isEmpty() && !QByteArray(path).contains(rowFilter)
        && !QByteArray(input).contains(rowFilter))
        return;
    std::printf("%-34s %-26s", path, input);
    double first = 0, last = 0;
    qint64 longest = 0;
    bool stopped = false;
    for (int size : kProcSizes) {
        if (stopped) {
            std::printf(" %9s", "-");
            continue;
        }
        const ProcRun run = make(size);
        // Small sizes: the best of runs that together take at least 200 ms.
        double best = 1e30;
        QElapsedTimer wall;
        wall.start();
        int runs = 0;
        do {
            const Timing t = runOnce(run);
            best = std::min(best, double(t.totalNs) / size);
            longest = std::max(longest, t.longestNs);
            ++runs;
        } while (wall.elapsed() < 200 && runs < 20);
        std::printf(" %9.1f", best);
        std::fflush(stdout);
        if (size == kProcSizes[0])
            first = best;
        last = best;
        if (wall.elapsed() > kRowLimitMs)
            stopped = true;
    }
    if (stopped)
        std::printf(" %7s", "-");
    else
        std::printf(" %7.2f", last / first);
    std::printf(" %9.2f\n", longest / 1e6);
    std::fflush(stdout);
}

void resetSKK()
{
    ProcessSKK.Receive.clear();
    ProcessSKK.secondsSinceEvent = 0;
    ProcessSKK.timings = &Options.callTimingSets[0];
    State.callActive = false;
    State.callDirection = 0;
    State.callPhase = 0;
    State.ignoreAO = false;
    State.AutoModeState = 0;
    State.AutoModeWaitAA = 0;
    State.AutoModeWaitTimer = 0;
    State.waitTimeAfterCallEstablished = 0;
    State.sendInProgress = false;
    State.sendFileName.clear();
    State.sendFileInfo = CFileInfo();
    State.connectionText.clear();
    Options.processMode = ProcessModeSKK;
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text.clear();
}

// A call is up (incoming).
void skkInCall()
{
    resetSKK();
    State.callActive = true;
    State.callDirection = 1;
}

const QString telegramLine = QStringLiteral("ТЕКСТ ТЕЛЕГРАММЫ 12345 СЛОВО СЛОВО\r\n");

MakeRun skkTelegram16()
{
    return [](int size) {
        QString t = QStringLiteral("ЗЦЗЦ 12 ") + repeatText(telegramLine, size - 16)
                    + QStringLiteral(" НННН  ");
        return ProcRun{skkInCall, cut(t, 16), nullptr};
    };
}

MakeRun skkStartsWithoutEnd()
{
    return [](int size) {
        return ProcRun{skkInCall, cut(repeatText(QStringLiteral("ЗЦЗЦ "), size), 64), nullptr};
    };
}

MakeRun skkLongAnswerbackWait()
{
    return [](int size) {
        const auto setUp = [] {
            resetSKK();
            State.callActive = true;
            State.callDirection = 2;
            State.AutoModeState = 15;
            State.AutoModeWaitAA = 10;
            State.AutoModeWaitTimer = 30;
            State.sendFileInfo.centre = true;
        };
        return ProcRun{setUp, cut(repeatText(telegramLine, size), 64), nullptr};
    };
}

MakeRun skkStationTimeNoCR()
{
    return [](int size) {
        const auto setUp = [] {
            resetSKK();
            State.callPhase = 5;
            State.waitTimeAfterCallEstablished = 30;
        };
        return ProcRun{setUp, {repeatText(QStringLiteral("ТЕКСТ БЕЗ КОНЦА СТРОКИ "), size)}, nullptr};
    };
}

// Beyond the table: texts every position of which a test acts on.
MakeRun skkActions(bool inCall, const QString &unit)
{
    return [inCall, unit](int size) {
        return ProcRun{inCall ? skkInCall : resetSKK, {repeatText(unit, size)}, nullptr};
    };
}

void resetDirect()
{
    ProcessDirect.receivedText.clear();
    Options.processMode = ProcessModeDirect;
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text.clear();
}

MakeRun directNoLineBreak()
{
    return [](int size) {
        return ProcRun{resetDirect,
                       {repeatText(QStringLiteral("ЗЦЗЦ СООБЩЕНИЕ БЕЗ ПЕРЕВОДА СТРОКИ НННН  "), size)},
                       nullptr};
    };
}

MakeRun directOpenMessage()
{
    return [](int size) {
        const QString t = QStringLiteral("ЗЦЗЦ ") + repeatText(telegramLine, size - 5);
        return ProcRun{resetDirect, cut(t, 64), nullptr};
    };
}

MakeRun cksServiceDrained()
{
    return [](int size) {
        const auto setUp = [] {
            ProcessCKS.receivedText.clear();
            ProcessCKS.receiveCount = 0;
            Options.processMode = ProcessModeCKS;
            State.secondsSinceRx = 0;
        };
        const auto after = [](Timing &t) {
            // The checks until the buffer holds no message any more.
            for (int guard = 0; guard < 10000000; ++guard) {
                const int before = ProcessCKS.receivedText.size();
                QElapsedTimer c;
                c.start();
                ProcessCKS.checkReceive();
                t.add(c.nsecsElapsed());
                drain(t);
                if (ProcessCKS.receivedText.size() == before)
                    break;
            }
        };
        return ProcRun{setUp,
                       {repeatText(QStringLiteral("ЗЦЗЦ ПРОВЕРКА СВЯЗИ НННН  1200\r\n"), size)},
                       after};
    };
}

// A telegram that has begun, in 64-character reads with a check after each: it never ends, or
// its end signal and line end come last and it is filed.
MakeRun cksLongTelegram(bool ends)
{
    return [ends](int size) {
        const auto setUp = [] {
            ProcessCKS.clearWorkingState();
            Options.processMode = ProcessModeCKS;
            State.secondsSinceRx = 0;
            State.PK_in = 16;
        };
        const QString end = ends ? QStringLiteral("НННН  1200\r\n") : QString();
        const QString t = QStringLiteral("ЗЦЗЦ 017 ") + repeatText(telegramLine, size - 9 - end.size()) + end;
        return ProcRun{setUp, cut(t, 64), nullptr, [] { ProcessCKS.checkReceive(); }};
    };
}

// A telegram whose end signal has come, in 64-character reads with a check after each: it waits
// for the line end after its end signal, or (waitNote on) for the centre's note, while text
// without either goes on arriving.
MakeRun cksWaiting(bool note)
{
    return [note](int size) {
        const auto setUp = [note] {
            ProcessCKS.clearWorkingState();
            Options.processMode = ProcessModeCKS;
            Options.waitNote = note ? 1 : 0;
            State.secondsSinceRx = 0;
            State.PK_in = 16;
        };
        const QString head = note ? QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1200\r\n") : QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  ");
        const QString after = note ? telegramLine : QStringLiteral("ТЕКСТ БЕЗ КОНЦА СТРОКИ ");
        const QString t = head + repeatText(after, size - head.size());
        const auto after_ = [](Timing &) { Options.waitNote = 0; };
        return ProcRun{setUp, cut(t, 64), after_, [] { ProcessCKS.checkReceive(); }};
    };
}

void procedures()
{
    static QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Options.pathInp = dir.path() + QStringLiteral("/inp");
    Options.pathOut = dir.path() + QStringLiteral("/out");
    QDir().mkpath(Options.pathInp);
    QDir().mkpath(Options.pathOut);
    Options.stateFileName = QStringLiteral("lorvi_state.ini");
    Options.TZ = 0;
    Options.TcpMode = false;
    Options.timeFormat = QStringLiteral("<> #hh.mm");
    Options.indexCKS = QStringLiteral("777");
    Options.soundOTlgType = 0;
    Options.soundSKKInConnectType = 0;
    Options.SKK_autoPrintMode = 0;
    Options.Direct_autoPrintMode = 0;
    Options.CKS_autoPrintMode = 0;
    Options.SendConfirmation = false;
    Options.markNewFilesInInp = false;
    Options.waitNote = 0;
    Time.update();
    events = new EventCounter;
    qApp->installEventFilter(events);

    std::printf("\n%-34s %-26s %9s %9s %9s %9s %7s %9s\n", "procedure", "input", "16KiB", "64KiB",
                "256KiB", "1MiB", "ratio", "longest");
    std::printf("%-34s %-26s %9s %9s %9s %9s %7s %9s\n", "", "", "ns/B", "ns/B", "ns/B", "ns/B",
                "1M/16K", "ms");
    procReport("SKK in a call", "telegram, 16-char reads", skkTelegram16());
    procReport("SKK in a call", "ZCZC repeated, 64-char rd", skkStartsWithoutEnd());
    procReport("SKK centre's long answerback", "text, 64-char reads", skkLongAnswerbackWait());
    procReport("SKK set-up, call phase 5", "no CR, one read", skkStationTimeNoCR());
    procReport("SKK, no call (worst)", "\"@H\" dense, one read", skkActions(false, QStringLiteral("@H")));
    procReport("SKK in a call (worst)", "\"#*\" dense, one read", skkActions(true, QStringLiteral("#*")));
    procReport("Direct", "no line break, one read", directNoLineBreak());
    procReport("Direct", "open message, 64-char rd", directOpenMessage());
    procReport("CKS", "service msgs, one read, drained", cksServiceDrained());
    procReport("CKS, a check after each read", "open message, 64-char rd", cksLongTelegram(false));
    procReport("CKS, a check after each read", "telegram, 64-char rd, filed", cksLongTelegram(true));
    procReport("CKS, a check after each read", "no line end, 64-char rd", cksWaiting(false));
    procReport("CKS, a check after each read", "no note, 64-char rd", cksWaiting(true));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options.nationalLanguageUse = 0;
    initMTK2Table();

    // bench_receive [--procedures] [ROW]: only the procedures, only the rows matching ROW.
    const bool threads = !(argc > 1 && QByteArray(argv[1]) == "--procedures");
    if (!threads && argc > 2)
        rowFilter = argv[2];
    if (!threads) {
        procedures();
        return 0;
    }
    std::printf("%-18s %-14s %10s %10s %8s\n", "path", "input", "ns/B 1KiB", "ns/B 1MiB", "ratio");
    report("TCP @ sequences", "@H dense", tcpRead(QByteArray("@H")));
    report("TCP @ sequences", "A@12*", tcpRead(QByteArray("A@12\x05")));
    report("TCP @ sequences", "@ + NUL", tcpRead(QByteArray("@\0", 2)));
    report("protected frames", "& run", frameSearch(QStringLiteral("&")));
    report("protected frames", "&| run", frameSearch(QStringLiteral("&|")));
    report("adapter echoes", "echo per byte", echoRead());
    procedures();
    return 0;
}
