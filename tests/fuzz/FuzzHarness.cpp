/*
 * Sets up a fuzzing process, measures how a target's cost grows with input size, and gives targets
 * their helpers for input, messages and the protocol. fuzzInitialize() must come first: it creates
 * the application and the scratch directory, points the protocol there and runs the target's init.
 * It then returns to the fuzzer, or with --worst or --growth does that job and ends the process.
 * The growth check times each row under a CPU limit, and the row, target and phase are kept in
 * globals because the signal handler can't be given them as arguments.
 */
#include "tests/fuzz/FuzzHarness.h"

#include "core/CProtocol.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString scratchDir;
const FuzzTarget *growthTarget = nullptr;
const FuzzGrowthRow *growthRow = nullptr;

// Drops every Qt message except a fatal one, which aborts so that the fuzzer sees a crash.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "F: %s\n", msg.toLocal8Bit().constData());
        std::abort();
    }
}

// Registered with atexit, and also called by hand before _exit, which skips such handlers. Does
// nothing until a directory has been made.
void removeScratch()
{
    if (!scratchDir.isEmpty())
        QDir(scratchDir).removeRecursively();
}

// CPU time of the whole process, so time spent waiting or given to other processes doesn't count.
double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU seconds a growth row may take in all.
constexpr int maxRowSeconds = 120;
// Tells overBudget() which limit was hit, and so which message to print.
bool timingLarge = false;

void overBudget(int)
{
    // Past three times the small input's cost per byte (the ratio is above 3 already), or no
    // result at all within the row's time.
    char line[256];
    const char *row = growthRow && growthRow->name[0] ? growthRow->name : "";
    const int n = std::snprintf(line, sizeof line,
                                timingLarge ? "growth %s%s%s: FAIL, 1 MiB ran past 3x the time per byte of 16 KiB\n"
                                            : "growth %s%s%s: FAIL, no result within %d s of CPU time\n",
                                growthTarget ? growthTarget->name : "?", row[0] ? "/" : "", row, maxRowSeconds);
    if (n > 0)
        (void)!write(2, line, size_t(n));
    // exit() would run removeScratch() and flush the streams from inside a signal handler; _exit
    // does neither.
    _exit(1);
}

int runGrowthRow(const FuzzTarget &t, const FuzzGrowthRow &r)
{
    growthRow = &r;
    QString label = QString::fromLatin1(t.name);
    if (r.name[0])
        label += QLatin1Char('/') + QString::fromLatin1(r.name);
    if (!r.worst) {
        std::fprintf(stderr, "growth %s: no worst input\n", qPrintable(label));
        return 1;
    }
    const QByteArray small = r.worst(16 * 1024);
    const QByteArray large = r.worst(1024 * 1024);
    const auto run = [&t](const QByteArray &in) {
        t.one(reinterpret_cast<const uint8_t *>(in.constData()), size_t(in.size()));
    };

    // A row that cannot finish is a failure too: at most this much CPU time for the row.
    std::signal(SIGXCPU, overBudget);
    // (The hard limit stays as it is, so that each row can set its own.)
    rlimit lim;
    getrlimit(RLIMIT_CPU, &lim);
    // The limit counts CPU time from the start of the process, so what is already used is added:
    // after 37.2 s the row may run until 158 s. The soft limit can't go above the hard one.
    lim.rlim_cur = std::min(lim.rlim_max, rlim_t(std::ceil(cpuSeconds())) + maxRowSeconds);
    const rlim_t rowCap = lim.rlim_cur;
    timingLarge = false;
    setrlimit(RLIMIT_CPU, &lim);

    // Per byte at 16 KiB: the best of three rounds, each repeated for 0.2 s of CPU time.
    double perByteSmall = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double start = cpuSeconds();
        int k = 0;
        do {
            run(small);
            ++k;
        } while (cpuSeconds() - start < 0.2);
        const double took = cpuSeconds() - start;
        // The lowest round is kept, as disturbances only add time. If one 16 KiB run takes 10 ms,
        // a round has about 20 runs and gives roughly 610 ns per byte.
        perByteSmall = std::min(perByteSmall, took / k / small.size());
        if (took > 2.0)
            break; // slow enough to be measured once
    }

    // At 1 MiB: the better of two runs; a run past the budget ends the process.
    const double budget = 3.0 * perByteSmall * large.size();
    // Leaves room for two runs at full budget plus a second, since the limit is in whole seconds.
    // With 1 s used and a budget of 1.92 s that is 6 s. It never rises above the row's own cap.
    lim.rlim_cur = std::min(lim.rlim_cur, rlim_t(std::ceil(cpuSeconds() + 2 * budget)) + 1);
    setrlimit(RLIMIT_CPU, &lim);
    double best = 1e30;
    // If the row's cap is the lower one, running into it proves nothing about the ratio, so the
    // other message is used.
    timingLarge = lim.rlim_cur < rowCap;
    for (int round = 0; round < 2; ++round) {
        const double start = cpuSeconds();
        run(large);
        best = std::min(best, cpuSeconds() - start);
        if (best > budget)
            break;
    }
    const double perByteLarge = best / large.size();
    // A linear entry gives about 1. A quadratic one gives about 64, because the input is 64 times
    // larger.
    const double ratio = perByteLarge / perByteSmall;
    const bool ok = ratio <= 3.0;
    std::printf("growth %-24s %9.1f ns/B at 16 KiB %9.1f ns/B at 1 MiB  ratio %6.2f  %s\n", qPrintable(label),
                perByteSmall * 1e9, perByteLarge * 1e9, ratio, ok ? "ok" : "FAIL");
    // A later row may end in overBudget(), whose _exit would lose lines still in the buffer.
    std::fflush(stdout);
    return ok ? 0 : 1;
}

int runGrowth(const FuzzTarget &t)
{
    growthTarget = &t;
    int rc = 0;
    // The results are ORed, so a failed row doesn't stop the next ones but still makes the whole
    // check fail.
    for (int i = 0; i < t.rowCount; ++i)
        rc |= runGrowthRow(t, t.rows[i]);
    return rc;
}

} // namespace

int fuzzInitialize(int *argc, char ***argv, const FuzzTarget &target)
{
    // The program's conditions in tests: no display, the zone of the test runs.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    qInstallMessageHandler(quietMessages);
    // QGuiApplication keeps references to these arguments, so they must live as long as it does.
    // The fuzzer's own arguments are not passed to it.
    static int appArgc = 1;
    static char appName[] = "lorvi-fuzz";
    static char *appArgv[] = {appName, nullptr};
    static QGuiApplication *app = new QGuiApplication(appArgc, appArgv);
    (void)app;

    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/lorvi-fuzz-" + target.name + "-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "fuzz %s: no scratch directory under %s\n", target.name, base.constData());
        std::exit(2);
    }
    scratchDir = QFile::decodeName(pattern);
    std::atexit(removeScratch);
    // The protocol store writes its file at each line: into the scratch, never where the
    // fuzzer runs.
    Log.fileName = scratchDir + QStringLiteral("/startup.prt");

    // Runs after the scratch directory and the protocol file name are set, so a target's init can
    // use both.
    if (target.init)
        target.init();

    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp((*argv)[i], "--worst") == 0 && i + 2 < *argc) {
            // The worst input of a size into a file, to look at or to run as an input.
            const FuzzGrowthRow *row = target.rows;
            for (int r = 0; i + 3 < *argc && r < target.rowCount; ++r)
                if (std::strcmp(target.rows[r].name, (*argv)[i + 3]) == 0)
                    row = &target.rows[r];
            const QByteArray b = row->worst ? row->worst(std::atoi((*argv)[i + 1])) : QByteArray();
            QFile f(QFile::decodeName((*argv)[i + 2]));
            // (Flushed here: _exit leaves the file's buffer unwritten.)
            const bool ok = f.open(QIODevice::WriteOnly) && f.write(b) == b.size() && f.flush();
            removeScratch();
            _exit(ok ? 0 : 1);
        }
        if (std::strcmp((*argv)[i], "--growth") == 0) {
            const int rc = runGrowth(target);
            removeScratch();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(rc);
        }
    }
    return 0;
}

void fuzzFail(const char *file, int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "\nPROPERTY FAILED at %s:%d: %s\n%s\n", file, line, what,
                 detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

// The cut counts characters of the output, not of the text: a line feed becomes \x0a and uses up
// four.
QString fuzzShow(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (out.size() > 400) {
            out += QStringLiteral("...");
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Shows up to 200 bytes in hex, so 0x1B 0x41 gives [1b 41]. The cast keeps bytes from 0x80 up from
// turning negative.
QString fuzzShow(const QByteArray &bytes)
{
    QString out;
    for (int i = 0; i < bytes.size() && i < 200; ++i)
        out += QStringLiteral("%1 ").arg(uint8_t(bytes.at(i)), 2, 16, QLatin1Char('0'));
    if (bytes.size() > 200)
        out += QStringLiteral("...");
    return QLatin1Char('[') + out.trimmed() + QLatin1Char(']');
}

QByteArray FuzzInput::take(size_t k)
{
    // Clamping keeps i from passing n, so left() can't wrap round to a huge size.
    k = std::min(k, left());
    QByteArray out(reinterpret_cast<const char *>(p + i), int(k));
    i += k;
    return out;
}

QByteArray FuzzInput::chunk(int max)
{
    // With max 48 a length byte of 100 gives 100 % 49 = 2 bytes. If max is 0 or less, no length
    // byte is used up.
    const int k = max <= 0 ? 0 : u8() % (max + 1);
    return take(size_t(k));
}

// The state must not be 0, or it would stay 0 for good; the constructor sets the lowest bit of the
// seed for that.
int FuzzSplitter::next()
{
    // xorshift32
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return int(s % uint32_t(max)) + 1;
}

// Different parts of r choose the digits, their count and the kind. For r = 2098176 the number is
// 176, cut to two digits, and the kind is 3, giving "@N17@".
QString fuzzAdapterEvent(uint32_t r)
{
    const QString n = QString::number(r % 1000).left(int(r >> 20) % 4);
    switch ((r >> 10) % 6) {
    case 0:
        return QStringLiteral("@C");
    case 1:
        return QStringLiteral("@E");
    case 2:
        return QStringLiteral("@H");
    case 3:
        return QStringLiteral("@N") + n + QLatin1Char('@');
    case 4:
        return QStringLiteral("@n") + n + ((r >> 22) & 1 ? QStringLiteral("+@") : QStringLiteral("@"));
    default:
        return QStringLiteral("@%1*").arg(r % 100, 2, 10, QLatin1Char('0'));
    }
}

QString fuzzScratch()
{
    return scratchDir;
}

// Removes the directory itself and makes it again, along with any missing parents.
void fuzzEmptyDir(const QString &path)
{
    QDir d(path);
    if (d.exists())
        d.removeRecursively();
    QDir().mkpath(path);
}

void fuzzResetLog()
{
    Log.lines.clear();
    Log.cachedLine.clear();
    // Type 0 marks the cached line as unused, and fuzzLogHas() then leaves it out of the search.
    Log.cachedType = 0;
    Log.newLines = 0;
    Log.lineWidthLimit = 0;
}

bool fuzzLogHas(const QString &text)
{
    if (Log.cachedType != 0 && Log.cachedLine.contains(text))
        return true;
    return std::any_of(Log.lines.cbegin(), Log.lines.cend(),
                       [&text](const QString &l) { return l.contains(text); });
}
