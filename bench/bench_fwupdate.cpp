// Writing a 56536-byte image into the simulated ATmega644P of the bootloader rig
// (tools/sim/avr): the program's firmware writer against avrdude writing the same bytes
// (verify off). The writer's fixed waits (reset pulses, warm-ups, 10 ms a page, the end) are
// taken out of its time for the ratio.
//
//   cmake -DLORVI_BENCH=ON ... && cmake --build ... && QT_QPA_PLATFORM=offscreen bench/bench_fwupdate

#include "maintenance/CFWUpdateThread.h"
#include "maintenance/CResetHook.h"
#include "maintenance/FWUpdateData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times two writers of the same flash image on a simulated chip and prints their best times and
// the ratio. Each run starts a fresh host process, takes the pseudo-terminal's path from its first
// output line, then lets the firmware writer and after it avrdude write through that terminal. The
// writer's resets reach the host as commands on its standard input, through a hook installed for
// that one call.
const QString rigDir = QStringLiteral(LORVI_RIG_DIR);

// Turns the writer's DTR switching into a reset of the simulated chip. It holds only a reference
// to the host process, which must outlive it.
class HostReset : public CResetHook
{
public:
    explicit HostReset(QProcess &host) : m_host(host) {}
    void setDtr(QSerialPort &, bool on) override
    {
        // Switching on sends the command and switching off sends nothing, so an on-off pulse
        // resets once. The wait pushes the bytes out without relying on an event loop.
        if (on) {
            m_host.write("reset\n");
            m_host.waitForBytesWritten(1000);
        }
    }

private:
    QProcess &m_host;
};

bool startHost(QProcess &host, QString *pty)
{
    // Only standard output stays readable here, so the host's error messages cannot be taken for
    // the terminal's path.
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(rigDir + "/avrhost", {"--mcu", "atmega644p", "--hex", rigDir + "/optiboot_atmega644p.hex",
                                     "--time-limit", "300"});
    if (!host.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    while (!host.canReadLine() && t.elapsed() < 5000)
        host.waitForReadyRead(100);
    *pty = QString::fromLatin1(host.readLine()).trimmed();
    return !pty->isEmpty();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!QFile::exists(rigDir + "/avrhost") || QStandardPaths::findExecutable("avrdude").isEmpty()) {
        std::printf("bench_fwupdate: the rig (simavr, gcc-avr, arduino-core-avr) or avrdude is missing\n");
        return 0;
    }
    const FIRMWARE_DATA &d = FW_VD3E;
    QByteArray image(d.imageSize, Qt::Uninitialized);
    // The pattern shifts by one every 256 bytes, so neighbouring blocks differ: byte 0 is 0, byte
    // 256 is 7936 + 1, which masks to 1.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 31 + (i >> 8)) & 0xFF);
    QTemporaryDir dir;
    QFile bin(dir.filePath("image.bin"));
    if (!bin.open(QIODevice::WriteOnly) || bin.write(image) != image.size())
        return 1;
    // Closing flushes the image to disk before avrdude opens it by name.
    bin.close();

    const int runs = 3;
    // Rounded up, so a partly filled last page counts. With 256-byte pages, 56536 bytes make 221
    // pages, and the fixed waits come to 1.2 + 0.4 + 2.21 + 2.2 = 6.01 s.
    const int pages = (d.imageSize + d.pageSize - 1) / d.pageSize;
    // reset 1.2 s, warm-ups 2 x 0.2 s, 10 ms a page, end 1.2 s + 1 s
    const double fixedSeconds = 1.2 + 0.4 + pages * 0.010 + 2.2;
    double bestOurs = 1e9, bestAvrdude = 1e9;
    for (int run = 0; run < runs; ++run) {
        QProcess host;
        QString pty;
        if (!startHost(host, &pty)) {
            std::printf("bench_fwupdate: the rig does not start\n");
            return 1;
        }
        HostReset reset(host);
        CResetHook::setCurrent(&reset);
        CFWUpdateThread writer(nullptr);
        QElapsedTimer t;
        t.start();
        const bool ok = writer.update(pty, &d, reinterpret_cast<const unsigned char *>(image.constData()));
        const double ours = t.elapsed() / 1000.0;
        // Cleared before the result is looked at, so that no return leaves the hook pointing at an
        // object of this run.
        CResetHook::setCurrent(nullptr);
        if (!ok) {
            std::printf("bench_fwupdate: the writer failed\n");
            return 1;
        }

        QProcess avrdude;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", rigDir + "/fakemodem.so");
        env.insert("LORVI_AVR_HOST_PID", QString::number(host.processId()));
        avrdude.setProcessEnvironment(env);
        avrdude.setProcessChannelMode(QProcess::MergedChannels);
        t.restart();
        avrdude.start("avrdude", {"-c", "arduino", "-p", "m644p", "-P", pty, "-b", "115200", "-D", "-V", "-q", "-q",
                                  "-U", "flash:w:" + bin.fileName() + ":r"});
        avrdude.waitForFinished(120000);
        const double theirs = t.elapsed() / 1000.0;
        if (avrdude.exitCode() != 0) {
            std::printf("bench_fwupdate: avrdude failed:\n%s\n", avrdude.readAll().constData());
            return 1;
        }
        host.write("quit\n");
        host.waitForFinished(3000);
        std::printf("run %d: writer %.2f s (%.2f s without fixed waits), avrdude %.2f s\n", run + 1, ours,
                    ours - fixedSeconds, theirs);
        // Each minimum is kept on its own, so the two may come from different runs.
        bestOurs = qMin(bestOurs, ours);
        bestAvrdude = qMin(bestAvrdude, theirs);
    }
    std::printf("%d bytes, %d pages of %d on the ATmega644P rig, best of %d:\n", d.imageSize, pages, d.pageSize, runs);
    std::printf("  writer  %.2f s, fixed waits %.2f s, transfer %.2f s\n", bestOurs, fixedSeconds, bestOurs - fixedSeconds);
    std::printf("  avrdude %.2f s\n", bestAvrdude);
    // The goal is only printed: a ratio above it still ends with exit code 0.
    std::printf("  ratio (writer without fixed waits / avrdude) %.2f, goal <= 1.2\n",
                (bestOurs - fixedSeconds) / bestAvrdude);
    return 0;
}
