// Cost per byte of the line thread's receive paths on 1 KiB and on 1 MiB of the inputs that
// cost them most: "@" sequences on the TCP link (SKK and direct mode), the protected-frame
// search, and the echo bytes of the line adapter. A flat cost shows as a ratio near 1.

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/mtk2.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
            {
                QMutexLocker lock(&t.sendingText.mutex);
                t.sendingText.text = waiting;
            }
            t.handleAdapterBytes(s, echoes);
        };
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options.nationalLanguageUse = 0;
    initMTK2Table();

    std::printf("%-18s %-14s %10s %10s %8s\n", "path", "input", "ns/B 1KiB", "ns/B 1MiB", "ratio");
    report("TCP @ sequences", "@H dense", tcpRead(QByteArray("@H")));
    report("TCP @ sequences", "A@12*", tcpRead(QByteArray("A@12\x05")));
    report("TCP @ sequences", "@ + NUL", tcpRead(QByteArray("@\0", 2)));
    report("protected frames", "& run", frameSearch(QStringLiteral("&")));
    report("protected frames", "&| run", frameSearch(QStringLiteral("&|")));
    report("adapter echoes", "echo per byte", echoRead());
    return 0;
}
