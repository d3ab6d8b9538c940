// CPU the program takes while it idles: the real program, offscreen, connected as TCP client
// to the simulated centre (keep-alive SYN every 3 s, nothing else to do), measured over 30 s
// from the process's own user and system times. Goal: below 0.5 % of one core.
//
//   cmake -DLORVI_BENCH=ON ... && cmake --build ... && bench/bench_idle [SECONDS]

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// utime + stime in clock ticks from a /proc stat file, -1 when it cannot be read.
long long ticksOf(const QString &statFile)
{
    QFile f(statFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name in parentheses (which may hold blanks).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

long long cpuTicks(qint64 pid)
{
    return ticksOf(QStringLiteral("/proc/%1/stat").arg(pid));
}

// Ticks per thread, by thread name.
QMap<QString, long long> threadTicks(qint64 pid)
{
    QMap<QString, long long> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        out[name] += ticksOf(tasks.filePath(tid + QStringLiteral("/stat")));
    }
    return out;
}

bool waitForLine(QProcess &p, const QByteArray &prefix, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        while (p.canReadLine()) {
            if (p.readLine().startsWith(prefix))
                return true;
        }
        p.waitForReadyRead(100);
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 30;

    QProcess centre;
    centre.start(QStringLiteral("python3"),
                 {QStringLiteral(LORVI_SIM_DIR "/centre"), QStringLiteral("--listen"),
                  QStringLiteral("127.0.0.1:0"), QStringLiteral("--syn"), QStringLiteral("3"),
                  QStringLiteral("--allow"), QStringLiteral("30"), QStringLiteral("--time-limit"),
                  QString::number(seconds + 60)});
    if (!centre.waitForStarted(5000) || !centre.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the centre did not start\n");
        return 1;
    }
    const QByteArray first = centre.readLine().trimmed();
    const int port = first.mid(5).toInt();

    QTemporaryDir work;
    QFile ini(work.filePath(QStringLiteral("lorvi.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("[CONNECT]\nprocessMode=0\nTcpMode=true\nHost=127.0.0.1\n"
                             "AsTspSrv=false\nPort=%1\nTimeOut=30\nusePrf=false\n[TAVR]\nkey=\n"
                             "[START]\ncheckStopFile=true\n[OTHER]\nTZ=0\n")
                  .arg(port)
                  .toUtf8());
    ini.close();

    QProcess lorvi;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    lorvi.setProcessEnvironment(env);
    lorvi.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lorvi.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=") + work.path()});
    if (!lorvi.waitForStarted(5000) || !waitForLine(centre, "CONNECTED", 20000)) {
        std::fprintf(stderr, "the program did not connect\n");
        return 1;
    }
    // Let the start settle (first ticks, the centre procedure's first control group).
    QThread::sleep(10);

    const long hz = sysconf(_SC_CLK_TCK);
    const long long before = cpuTicks(lorvi.processId());
    const QMap<QString, long long> threadsBefore = threadTicks(lorvi.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(seconds);
    const long long after = cpuTicks(lorvi.processId());
    const QMap<QString, long long> threadsAfter = threadTicks(lorvi.processId());
    const double elapsed = wall.elapsed() / 1000.0;
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "cannot read the program's CPU time\n");
        return 1;
    }
    const double cpu = double(after - before) / hz;
    std::printf("idle, connected to the centre: %.2f s CPU in %.1f s = %.3f %% of one core"
                " (goal < 0.5 %%)\n",
                cpu, elapsed, 100.0 * cpu / elapsed);
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
        const double t = double(it.value() - threadsBefore.value(it.key())) / hz;
        std::printf("  thread %-16s %.3f %% of one core\n", qPrintable(it.key()), 100.0 * t / elapsed);
    }

    QFile stop(work.filePath(QStringLiteral("lorvi.unlck")));
    stop.open(QIODevice::WriteOnly);
    stop.close();
    if (!lorvi.waitForFinished(30000))
        lorvi.kill();
    centre.kill();
    centre.waitForFinished(3000);
    return 0;
}
