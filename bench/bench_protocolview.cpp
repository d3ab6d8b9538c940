// The protocol view over a day of 10 MB in the store against an empty day: its refresh after
// one new line in the filtered and split forms (the store's add not timed), the full build of
// the day's display list per form, and one search for text found nowhere.

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"
#include "mainwindow/CProtocolDisplayList.h"
#include "mainwindow/CProtocolWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int refreshesPerRun = 300;
const int runs = 5;

// About 10 MB of UTF-8 in the form the store keeps a busy day: traffic lines of both kinds
// and service lines each followed by an empty line.
void fillBigDay()
{
    const QString rx = QString(QChar(1)) + QStringLiteral("ЗЦЗЦ 123 КС ТЕКСТ ТЕЛЕГРАММЫ ЗЦЗЦ 123 КС ТЕКСТ<>");
    const QString tx = QString(QChar(2)) + QStringLiteral("|ЗЦЗЦ 456 КС ОТВЕТ #123 НННН<>");
    const QString info = QString(QChar(3)) + QStringLiteral("10:00:00 Принята телеграмма 20261218q123.001");
    QStringList lines;
    qint64 bytes = 0;
    while (bytes < 10 * 1024 * 1024) {
        for (int i = 0; i < 6; ++i)
            lines << rx;
        lines << tx << info << QString();
        bytes += 6 * rx.toUtf8().size() + tx.toUtf8().size() + info.toUtf8().size() + 9;
    }
    lines << QString();
    Log.lines = lines; // a change from outside: a new generation of the list
}

struct Refresh
{
    double slot = 1e18;  // microseconds in the view's new-line slot (display list, scroll)
    double total = 1e18; // ... and the repaint after it
};

// Per refresh after one new line, best of several runs.
Refresh refresh(CProtocolWidget &view)
{
    Refresh best;
    for (int r = 0; r < runs; ++r) {
        qint64 slot = 0, total = 0;
        for (int i = 0; i < refreshesPerRun; ++i) {
            {
                const QSignalBlocker quiet(&Log);
                // both kinds, so that both halves of the split form fill on the empty day too
                Log.add(QStringLiteral("ЗЦЗЦ 456 КС ТЕКСТ\r\n"), i % 2 ? ProtocolTX : ProtocolRX);
            }
            QElapsedTimer t;
            t.start();
            view.slotProtocolNewLine();
            slot += t.nsecsElapsed();
            view.repaint();
            total += t.nsecsElapsed();
        }
        best.slot = std::min(best.slot, slot / 1000.0 / refreshesPerRun);
        best.total = std::min(best.total, total / 1000.0 / refreshesPerRun);
    }
    return best;
}

void emptyDay()
{
    Log.lines.clear();
    QFile::remove(CProtocol::dayFileName(Time.date));
    Log.Load();
}

void setForm(CProtocolWidget &view, bool info, bool split)
{
    view.infoBox->setChecked(info);
    view.splitBox->setChecked(split);
    view.slotProtocolOptionsChanged();
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkdir(QStringLiteral("prt")))
        qFatal("no working directory");
    Options.pathPrt = QStringLiteral("prt");
    Options.protocolFileNoClose = true; // the store appends only its tail
    Time.date = QDate(2026, 12, 18);
    Time.strHH_MM_SS = QStringLiteral("10:00:00");

    std::printf("protocol view, refresh after one new line (slot and repaint), %d per run, best of %d runs\n",
                refreshesPerRun, runs);
    const struct
    {
        const char *name;
        bool info, split;
    } forms[] = {{"filtered", false, false}, {"split", true, true}};
    for (const auto &form : forms) {
        Refresh us[2];
        for (int big = 0; big < 2; ++big) {
            emptyDay();
            if (big)
                fillBigDay();
            CProtocolWidget view(nullptr, &Log);
            view.resize(900, 600);
            view.show();
            QApplication::processEvents();
            setForm(view, form.info, form.split);
            us[big] = refresh(view);
            std::printf("  %-8s %-9s slot %7.1f us, with repaint %7.1f us  (%d store lines, %d display lines)\n",
                        form.name, big ? "10 MB day" : "empty day", us[big].slot, us[big].total,
                        int(Log.lines.size()), int(view.showList->size()));
        }
        std::printf("  %-8s ratio 10 MB / empty: slot %.2f, with repaint %.2f\n", form.name,
                    us[1].slot / us[0].slot, us[1].total / us[0].total);
    }

    emptyDay();
    fillBigDay();
    const quint64 generation = Log.generation();
    std::printf("full build of the display list of the 10 MB day (%d lines, %.1f MB):\n",
                int(Log.lines.size()), Log.lines.join(QLatin1Char('\n')).toUtf8().size() / 1048576.0);
    for (const auto &form : forms) {
        double best = 1e18;
        for (int r = 0; r < runs; ++r) {
            CProtocolDisplayList list;
            QElapsedTimer t;
            t.start();
            list.update(&Log.lines, generation, form.split ? CProtocolDisplayList::Split
                                                           : CProtocolDisplayList::Filtered, 0);
            best = std::min(best, msSince(t));
        }
        std::printf("  %-8s %8.1f ms\n", form.name, best);
    }

    std::printf("one search for text found nowhere in the 10 MB day:\n");
    CProtocolWidget view(nullptr, &Log);
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    const struct
    {
        const char *name;
        bool info, split;
    } searchForms[] = {{"full", true, false}, {"filtered", false, false}};
    for (const auto &form : searchForms) {
        setForm(view, form.info, form.split);
        double best = 1e18;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            view.slotProtocolSearchChanged(QStringLiteral("ОТСУТСТВУЕТ"));
            best = std::min(best, msSince(t));
        }
        std::printf("  %-8s %8.1f ms  (%d display lines)\n", form.name, best, int(view.showList->size()));
    }
    Log.lines.clear();
    Options.protocolFileNoClose = false;
    return 0;
}
