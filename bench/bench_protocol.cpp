// Cost of adding received text to the day's protocol: an empty day against a day that
// already holds 10 MB, in both ways of keeping the day file.

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Measures the mean time of one add to the global protocol in four cases: an empty and a 10 MB
// day, each with both settings of protocolFileNoClose. A case rebuilds the day file, loads it,
// times the adds, saves and prints the sizes. The cases share Log, Options and Time, so the
// directory, path and date are set before the first.
const int addsPerRun = 2000;
const int runs = 5;

// A 10 MB day file in the form the store writes it.
void writeBigDay(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray data = QByteArray("\x01") + QByteArray("ЗЦЗЦ 123 КС ТЕКСТ ТЕЛЕГРАММЫ ").repeated(2) + "<>";
    const QByteArray info = QByteArray("\x03") + "10:00:00 Принята телеграмма 20261218q123.001";
    qint64 size = 0;
    bool first = true;
    while (size < 10 * 1024 * 1024) {
        // After the first, a chunk is 8 x 104 + 63 = 895 bytes, so the file passes 10 MB by less
        // than that. Newlines go before lines, which leaves no empty last line.
        QByteArray chunk;
        for (int i = 0; i < 8; ++i)
            chunk += (first && i == 0 ? QByteArray() : QByteArray("\n")) + data;
        chunk += "\n" + info;
        first = false;
        f.write(chunk);
        size += chunk.size();
    }
}

// Nanoseconds per add (best of several runs).
double measure()
{
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < addsPerRun; ++i) {
            // Two adds make one line, hence the 2.0 in the divisor. Nothing is cleared between
            // runs, so the empty day grows too while it is timed.
            Log.add(QStringLiteral("ЗЦЗЦ 456 КС ТЕКСТ "), ProtocolRX);
            Log.add(QStringLiteral("ДАЛЬШЕ\r\n"), ProtocolRX);
        }
        best = std::min(best, double(t.nsecsElapsed()) / (2.0 * addsPerRun));
    }
    return best;
}

double day(bool big, bool noClose)
{
    Options.protocolFileNoClose = noClose;
    Log.lines.clear();
    Log.Load(); // leaves what was there closed
    // Must name the day that main sets in Time.date, or the load below would not read this file.
    const QString path = QStringLiteral("prt/20261218.prt");
    QFile::remove(path);
    if (big)
        writeBigDay(path);
    Log.Load();
    const qint64 before = QFileInfo(path).size();
    const double ns = measure();
    Log.flushPending = true;
    Log.Save();
    std::printf("  %-10s %-22s %8.0f ns per add   (%d lines, file %.1f MB -> %.1f MB)\n",
                big ? "10 MB day" : "empty day", noClose ? "file kept open" : "file closed each save",
                ns, int(Log.lines.size()), before / 1048576.0, QFileInfo(path).size() / 1048576.0);
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkdir(QStringLiteral("prt")))
        qFatal("no working directory");
    Options.pathPrt = QStringLiteral("prt");
    Time.date = QDate(2026, 12, 18);
    Time.strHH_MM_SS = QStringLiteral("10:00:00");

    std::printf("protocol add, %d adds per run, best of %d runs\n", 2 * addsPerRun, runs);
    for (bool noClose : {false, true}) {
        const double empty = day(false, noClose);
        const double big = day(true, noClose);
        std::printf("  ratio 10 MB / empty: %.2f\n", big / empty);
    }
    Options.protocolFileNoClose = false;
    // Comes before main returns, because the temporary directory is removed then.
    Log.Save();
    return 0;
}
