// What the window's heartbeat costs on the window's thread while the program idles: the main
// window built offscreen as the program builds it, the one-second tick run as the clock runs it
// (the heartbeat, then the protocol view's flush), and the layout and painting it leaves to the
// event loop. Microseconds per tick, the best of three runs of 200 ticks, for each procedure.
//
//   bench/bench_heartbeat

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "mainwindow/FormMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QDateTime benchClock(QDate(2026, 12, 18), QTime(10, 0, 0));

struct PerTick
{
    double heartbeat = 1e30; // FormMain::slot_on_1sec
    double tick = 1e30;      // the whole tick (heartbeat and the protocol view's flush)
    double events = 1e30;    // the event loop afterwards (layout, painting)
};

PerTick measure(FormMain &w)
{
    PerTick best;
    for (int run = 0; run < 3; ++run) {
        qint64 heartbeat = 0, tick = 0, events = 0;
        const int ticks = 200;
        for (int n = 0; n < ticks; ++n) {
            benchClock = benchClock.addSecs(1);
            QElapsedTimer c;
            c.start();
            Time.update();
            w.slot_on_1sec();
            heartbeat += c.nsecsElapsed();
            c.restart();
            Time.slotOn_1sec(); // as the clock does it: both receivers (the heartbeat again)
            tick += c.nsecsElapsed();
            c.restart();
            QCoreApplication::processEvents();
            events += c.nsecsElapsed();
        }
        best.heartbeat = std::min(best.heartbeat, heartbeat / 1e3 / ticks);
        best.tick = std::min(best.tick, tick / 1e3 / ticks);
        best.events = std::min(best.events, events / 1e3 / ticks);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("windows")));
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Time.setClockSource([] { return benchClock; });

    std::printf("%-8s %14s %14s %16s\n", "mode", "heartbeat us", "whole tick us", "event loop us");
    const char *names[] = {"CKS", "SKK", "direct"};
    for (int mode = 0; mode < 3; ++mode) {
        Options.Load();
        Options.processMode = mode;
        Options.appDir = dir.path() + QLatin1Char('/');
        Options.usePrf = false;
        Time.update();
        State.YYYYMMDD = Time.strYYYYMMDD;
        Log.Load();
        FormMain w;
        w.firstStart = false; // no worker threads: the line is down, as it idles unconnected
        w.show();
        QCoreApplication::processEvents();
        for (int n = 0; n < 5; ++n) {
            Time.slotOn_1sec();
            QCoreApplication::processEvents();
        }
        const PerTick t = measure(w);
        std::printf("%-8s %14.1f %14.1f %16.1f\n", names[mode], t.heartbeat, t.tick, t.events);
        std::fflush(stdout);
    }
    return 0;
}
