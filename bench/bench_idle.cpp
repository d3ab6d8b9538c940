// CPU the program takes while it idles: the real program, offscreen, connected and with nothing
// to do, measured over SECONDS (default 30) from the run times the kernel keeps for each of its
// threads (nanoseconds, /proc/PID/task/TID/schedstat). Goal: below 0.1 % of one core.
//
//   tcp  as TCP client of the simulated centre (SYN keep-alive every 3 s, allowance bytes)
//   pty  on the simulated line adapter on a pseudo-terminal (a status byte for each poll byte,
//        ten a second)
//
//   cmake -DLORVI_BENCH=ON ... && cmake --build ... && bench/bench_idle [SECONDS] [tcp|pty]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// Nanoseconds on the CPU from a schedstat file, -1 when it cannot be read.
long long runNs(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().trimmed().split(' ');
    return fields.isEmpty() ? -1 : fields.at(0).toLongLong();
}

// Run time per thread, by thread name (threads of one name added up); "" the whole process.
QMap<QString, long long> threadNs(qint64 pid)
{
    QMap<QString, long long> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        const long long ns = runNs(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (ns < 0)
            continue;
        out[name] += ns;
        out[QString()] += ns;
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

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

// Waits ms milliseconds, reading and dropping what the peer reports meanwhile.
void pass(QProcess *peer, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (peer == nullptr) {
            QThread::msleep(static_cast<unsigned long>(ms - t.elapsed()));
            break;
        }
        peer->waitForReadyRead(qMax(1, int(ms - t.elapsed())));
        peer->readAll();
    }
}

// Measures the program for seconds once it has settled; prints the figures.
bool measure(const char *what, QProcess &lorvi, int seconds, QProcess *peer = nullptr)
{
    // Let the start settle (first ticks, the procedure's first control group).
    pass(peer, 10000);
    const QMap<QString, long long> before = threadNs(lorvi.processId());
    QElapsedTimer wall;
    wall.start();
    pass(peer, seconds * 1000);
    const QMap<QString, long long> after = threadNs(lorvi.processId());
    const double elapsedNs = double(wall.nsecsElapsed());
    if (before.isEmpty() || after.isEmpty()) {
        std::fprintf(stderr, "cannot read the program's CPU time\n");
        return false;
    }
    const double cpu = double(after.value(QString()) - before.value(QString()));
    std::printf("idle, %s: %.4f s CPU in %.1f s = %.3f %% of one core (goal < 0.1 %%)\n", what,
                cpu / 1e9, elapsedNs / 1e9, 100.0 * cpu / elapsedNs);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        const double t = double(it.value() - before.value(it.key()));
        std::printf("  thread %-16s %.3f %% of one core\n", qPrintable(it.key()), 100.0 * t / elapsedNs);
    }
    std::fflush(stdout);
    return true;
}

void stopProgram(QProcess &lorvi, const QString &dir)
{
    writeFile(dir + QStringLiteral("/lorvi.unlck"), QByteArray());
    if (!lorvi.waitForFinished(30000))
        lorvi.kill();
}

void startProgram(QProcess &lorvi, const QString &dir, const QString &simPorts = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!simPorts.isEmpty())
        env.insert(QStringLiteral("LORVI_SIM_PORTS"), simPorts);
    lorvi.setProcessEnvironment(env);
    lorvi.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lorvi.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=") + dir});
}

int idleTcp(int seconds)
{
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
    if (!writeFile(work.filePath(QStringLiteral("lorvi.ini")),
                   QStringLiteral("[CONNECT]\nprocessMode=0\nTcpMode=true\nHost=127.0.0.1\n"
                                  "AsTspSrv=false\nPort=%1\nTimeOut=30\nusePrf=false\n[TAVR]\nkey=\n"
                                  "[START]\ncheckStopFile=true\n[OTHER]\nTZ=0\n")
                       .arg(port)
                       .toUtf8()))
        return 1;

    QProcess lorvi;
    startProgram(lorvi, work.path());
    if (!lorvi.waitForStarted(5000) || !waitForLine(centre, "CONNECTED", 20000)) {
        std::fprintf(stderr, "the program did not connect\n");
        return 1;
    }
    const bool ok = measure("connected to the centre over TCP", lorvi, seconds);
    stopProgram(lorvi, work.path());
    centre.kill();
    centre.waitForFinished(3000);
    return ok ? 0 : 1;
}

int idlePty(int seconds)
{
    QTemporaryDir work;
    const QString link = work.filePath(QStringLiteral("vd3"));
    QProcess adapter;
    adapter.start(QStringLiteral("python3"),
                  {QStringLiteral(LORVI_SIM_DIR "/vd3"), QStringLiteral("--link"), link,
                   QStringLiteral("--time-limit"), QString::number(seconds + 90)});
    if (!adapter.waitForStarted(5000)) {
        std::fprintf(stderr, "the line adapter did not start\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(link) && t.elapsed() < 10000)
        QThread::msleep(50);
    if (!writeFile(work.filePath(QStringLiteral("lorvi.ini")),
                   QByteArrayLiteral("[CONNECT]\nprocessMode=0\nTcpMode=false\nVD3_SN=10000001\n"
                                     "usePrf=false\n[START]\ncheckStopFile=true\n[OTHER]\nTZ=0\n")))
        return 1;

    QProcess lorvi;
    startProgram(lorvi, work.path(), link + QStringLiteral("=10000001"));
    if (!lorvi.waitForStarted(5000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    // Connected: past its settling pause, it asks for the version.
    if (!waitForLine(adapter, "rx 5b", 30000)) {
        std::fprintf(stderr, "the program did not connect to the line adapter\n");
        return 1;
    }
    const bool ok = measure("on the line adapter (pty)", lorvi, seconds, &adapter);
    stopProgram(lorvi, work.path());
    adapter.kill();
    adapter.waitForFinished(3000);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 30;
    const QByteArray which = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    int rc = 0;
    if (which.isEmpty() || which == "tcp")
        rc |= idleTcp(seconds);
    if (which.isEmpty() || which == "pty")
        rc |= idlePty(seconds);
    return rc;
}
