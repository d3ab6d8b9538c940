// The output directory rescan of the send tab (one listing, both lists resynchronised and the
// queue sorted, a shown list view on the queue) over 100, 1000 and 10 000 queued files, in the
// CKS and the direct procedure: a rescan of an unchanged directory, one after the first 10 % of
// the queue were sent and as many new files came (the usual change), and one after 10 % went
// from anywhere in the queue (each a removal of its own) and as many came. Prints the best times
// and their growth against n log n; the goal is 50 ms at 1000 files.

#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "mainwindow/CTableViewModel_Send.h"
#include "mainwindow/CTableViewModel_SendBad.h"
#include "mainwindow/sendQueue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int runs = 15;

// The name of queued file i: 1000 a day per letter, later files with later names (as the
// editor writes them); direct names carry a send time, later for later files.
QString fileName(int mode, int i)
{
    const QDate day = QDate(2026, 1, 1).addDays(i / 1000);
    const QString base = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("u")
                         + CUtils::StringNNN(i % 1000);
    if (mode != 2)
        return base;
    const QDateTime at = QDateTime(QDate(2026, 12, 19), QTime(12, 0)).addSecs(i);
    return base + QLatin1Char('.') + at.toString(QStringLiteral("yyMMdd_hhmmss"));
}

void writeFile(const QString &dir, const QString &name)
{
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write("ЗЦЗЦ ТЕКСТ НННН  ");
}

// The best of the runs: other work on the machine only ever adds to a time.
double best(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

struct Figures
{
    double unchanged = 0;
    double sent = 0;      // the first tenth gone, as many new at the end
    double scattered = 0; // a tenth gone from anywhere, as many new at the end
};

Figures measure(int mode, int n)
{
    QTemporaryDir tmp;
    Options.pathOut = tmp.path();
    Options.processMode = mode;
    std::vector<int> present;
    for (int i = 0; i < n; ++i) {
        writeFile(tmp.path(), fileName(mode, i));
        present.push_back(i);
    }
    int next = n;

    CTableViewModel_Send queue(nullptr);
    CTableViewModel_SendBad failed(nullptr);
    QTableView view;
    view.setModel(&queue);
    view.resize(400, 600);
    view.show();
    QApplication::processEvents();
    rescanSendLists(queue, failed, mode); // the first scan fills the lists
    QApplication::processEvents();

    Figures f;
    std::vector<double> same, sent, scattered;
    QRandomGenerator rnd(uint(n + mode));
    const int churn = qMax(1, n / 10);
    const auto timedRescan = [&](std::vector<double> &into) {
        QElapsedTimer t;
        t.start();
        const int listed = rescanSendLists(queue, failed, mode);
        into.push_back(t.nsecsElapsed() / 1e6);
        QApplication::processEvents();
        if (listed != n || queue.rowCount() != n)
            std::fprintf(stderr, "listed %d, queue %d, expected %d\n", listed, queue.rowCount(), n);
    };
    const auto remove = [&](int at) {
        QFile::remove(tmp.path() + QLatin1Char('/') + fileName(mode, present[at]));
        present.erase(present.begin() + at);
    };
    const auto addNew = [&] {
        for (int k = 0; k < churn; ++k) {
            writeFile(tmp.path(), fileName(mode, next));
            present.push_back(next++);
        }
    };
    for (int r = 0; r < runs; ++r) {
        timedRescan(same);
        for (int k = 0; k < churn; ++k)
            remove(0);
        addNew();
        timedRescan(sent);
        for (int k = 0; k < churn; ++k)
            remove(int(rnd.bounded(quint32(present.size()))));
        addNew();
        timedRescan(scattered);
    }
    f.unchanged = best(same);
    f.sent = best(sent);
    f.scattered = best(scattered);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Time.update();
    const int sizes[] = {100, 1000, 10000};
    std::printf("rescan of the send queue with a shown list, best of %d runs (ms)\n", runs);
    std::printf("%-7s %7s %10s %10s %10s\n", "mode", "files", "unchanged", "10% sent", "10% any");
    for (const int mode : {0, 2}) {
        const char *name = mode == 0 ? "CKS" : "direct";
        Figures f[3];
        for (int s = 0; s < 3; ++s) {
            f[s] = measure(mode, sizes[s]);
            std::printf("%-7s %7d %10.2f %10.2f %10.2f\n", name, sizes[s], f[s].unchanged, f[s].sent,
                        f[s].scattered);
        }
        for (const auto &step : {std::make_pair(0, 1), std::make_pair(1, 2), std::make_pair(0, 2)}) {
            const int s0 = step.first, s1 = step.second;
            const double a = sizes[s0], b = sizes[s1];
            const double nlogn = (b * std::log(b)) / (a * std::log(a));
            std::printf("%-7s %5d->%-5d growth %5.1f %10.1f %10.1f   (n log n %.1f)\n", name, sizes[s0], sizes[s1],
                        f[s1].unchanged / f[s0].unchanged, f[s1].sent / f[s0].sent,
                        f[s1].scattered / f[s0].scattered, nlogn);
        }
        const double worst = qMax(f[1].unchanged, qMax(f[1].sent, f[1].scattered));
        std::printf("%-7s goal at 1000 files: %s (%.2f ms, goal 50 ms)\n", name, worst <= 50.0 ? "met" : "missed",
                    worst);
    }
    return 0;
}
