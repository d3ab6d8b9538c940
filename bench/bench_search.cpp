// The search over 240 days of telegram files (100 received and 100 sent a day, warm cache):
// the search worker against `grep -rlF` over the same tree, for a rare text and for the empty
// text, and the longest stall of the GUI thread while a threaded search fills a shown list.

#include "core/CSearchWorker.h"
#include "mainwindow/CTableViewModel_SearchResult.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The tree comes to 240 x 2 x 100 = 48 000 files, so at one file in 500 about 96 hold the rare
// text.
const int days = 240;
const int filesPerSide = 100;
const int runs = 5;
// Neither word occurs in words(), so a file matches only where makeTree() inserted this text. A
// word list that contained it would make the count of makeTree() wrong.
const QByteArray rare = "ЗАПРОС 7731";

QStringList words()
{
    return QStringLiteral("ЗЦЗЦ НННН КС ТЕЛЕГРАММА СРОЧНО ПРОШУ СООБЩИТЬ ОТВЕТ ИСХ ВХ ДАТА "
                          "ГРУЗ ВАГОН СТАНЦИЯ ПРИБЫТИЕ ОТПРАВЛЕНИЕ #123 #4567 &OK |ТЕКСТ")
        .split(QLatin1Char(' '));
}

// The tree: root/in/yyyyMMdd and root/out/yyyyMMdd; one file in 500 holds the rare text.
int makeTree(const QString &root, QVector<SearchRequest::Day> &list)
{
    // The fixed seed gives the same tree on every run, which keeps times comparable. Adding or
    // reordering a draw changes all the files after it.
    QRandomGenerator gen(240);
    const QStringList w = words();
    const QDate first(2026, 1, 1);
    int withRare = 0;
    for (int d = 0; d < days; ++d) {
        const QDate date = first.addDays(d);
        const QString day = date.toString(QStringLiteral("yyyyMMdd"));
        SearchRequest::Day entry{date, root + QStringLiteral("/in/") + day,
                                 root + QStringLiteral("/out/") + day};
        list << entry;
        for (const QString &dir : {entry.inputDir, entry.outputDir}) {
            QDir().mkpath(dir);
            for (int i = 0; i < filesPerSide; ++i) {
                QByteArray text;
                // A target of 400 to 1599 bytes; the loop ends on the first word that reaches it,
                // so a file can run slightly over.
                const int size = 400 + int(gen.bounded(1200));
                while (text.size() < size) {
                    text += w.at(int(gen.bounded(w.size()))).toUtf8();
                    text += gen.bounded(12) == 0 ? "\r\n" : " ";
                }
                if (gen.bounded(500) == 0) {
                    // The offset counts bytes, not characters. The text is never empty here, so
                    // bounded() always gets a positive limit.
                    text.insert(int(gen.bounded(text.size())), " " + rare + " ");
                    ++withRare;
                }
                QFile f(dir + QStringLiteral("/") + day + QStringLiteral("u")
                        + QString::number(i).rightJustified(3, QLatin1Char('0')));
                // A short write counts as a failure too. The -1 stays distinct from 0, which is a
                // valid count of files with the rare text.
                if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
                    return -1;
            }
        }
    }
    return withRare;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Best of several runs, seconds.
double timeWorker(const SearchRequest &request, int &found)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        int rows = 0;
        // Runs in the calling thread, with no event loop or view involved; stall() measures the
        // threaded path.
        found = CSearchWorker::run(request, [&rows](CSearchWorker::Rows &&batch) { rows += batch.size(); });
        best = std::min(best, seconds(t));
    }
    return best;
}

double timeGrep(const QString &root, const QByteArray &needle, int &found)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // In the C locale grep compares plain bytes and spends no time on decoding UTF-8.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
        // The time includes starting the process and collecting its output, which is part of what
        // a caller of grep would wait for.
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("grep"), {QStringLiteral("-rlF"), QString::fromUtf8(needle), root});
        // -1 lifts the default limit of 30 s, so a slow run is measured to its end.
        p.waitForFinished(-1);
        best = std::min(best, seconds(t));
        // With -l grep prints each matching file once, one path to a line, so newlines count
        // files, not matches.
        found = p.readAllStandardOutput().count('\n');
    }
    return best;
}

// Longest gap between 1 ms ticks of the GUI thread while the threaded search fills a shown
// list, and the time until its last row arrived.
void stall(const SearchRequest &request, double &longestMs, double &totalS, int &rows)
{
    // Locals are destroyed in reverse order: the worker goes before the view, and the view before
    // the model it shows.
    CTableViewModel_SearchResult model(nullptr);
    QTableView view;
    view.setModel(&model);
    view.resize(600, 400);
    view.show();
    CSearchWorker worker;
    // The model as context makes the lambda run in the model's thread, here the GUI thread, so the
    // cost of append() shows up as a stall.
    QObject::connect(&worker, &CSearchWorker::signalRows, &model,
                     [&model](const CSearchWorker::Rows &batch) { model.append(batch); });
    QElapsedTimer gap, total;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    tick.setTimerType(Qt::PreciseTimer);
    // If the GUI thread is busy for 40 ms, the next tick comes late and records about 40 ms. The
    // normal interval is included, so even an idle loop reports about 1 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    QEventLoop loop;
    QObject::connect(&worker, &CSearchWorker::signalFinished, &loop, &QEventLoop::quit);
    // The view's first paint is not part of the search.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    // Must run before the first tick, which reads this timer.
    gap.start();
    total.start();
    tick.start();
    if (request.days.isEmpty())
        QTimer::singleShot(300, &loop, &QEventLoop::quit); // no search: the idle loop alone
    else
        worker.start(request);
    // The same loop runs again, now ended by signalFinished or, for an empty request, by the 300
    // ms timer.
    loop.exec();
    totalS = seconds(total);
    longestMs = double(longest) / 1e6;
    rows = model.rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, since the platform plugin is chosen there;
    // no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    const QString root = tmp.path();
    SearchRequest request;
    const int withRare = makeTree(root, request.days);
    if (withRare < 0) {
        std::fprintf(stderr, "cannot write the tree\n");
        return 1;
    }
    std::printf("tree: %d days x %d files (%d with the rare text) in %s\n", days,
                2 * filesPerSide, withRare, qPrintable(root));

    // Warm the cache.
    int found = 0, grepFound = 0;
    timeGrep(root, rare, grepFound);

    for (const QByteArray &needle : {rare, QByteArray()}) {
        request.needle = needle;
        const double w = timeWorker(request, found);
        const double g = timeGrep(root, needle, grepFound);
        // A ratio below 1 means the worker was faster: 0.2 s against 0.4 s gives 0.50.
        std::printf("%-12s worker %.3f s (%d rows)  grep -rlF %.3f s (%d files)  ratio %.2f\n",
                    needle.isEmpty() ? "empty text" : "rare text", w, found, g, grepFound, w / g);
    }

    {
        double longestMs = 0, totalS = 0;
        int rows = 0;
        // A request without days takes the idle branch of stall(). Its figure is the baseline for
        // the stalls printed below.
        stall(SearchRequest(), longestMs, totalS, rows);
        std::printf("idle         no search, 0.3 s: longest GUI stall %.1f ms\n", longestMs);
    }
    for (const QByteArray &needle : {rare, QByteArray()}) {
        request.needle = needle;
        double longestMs = 0, totalS = 0;
        int rows = 0;
        stall(request, longestMs, totalS, rows);
        std::printf("%-12s threaded search into a shown list: %d rows in %.3f s, longest GUI "
                    "stall %.1f ms\n",
                    needle.isEmpty() ? "empty text" : "rare text", rows, totalS, longestMs);
    }
    return 0;
}
