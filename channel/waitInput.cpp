/*
 * Waits for line input with poll on the device's descriptor and a wake-up descriptor together,
 * then has the Qt device, or a direct read, fetch the bytes. Reads and writes bypass the port's
 * own buffers only while these are empty, which keeps the bytes in order. Failures are passed on
 * to the Qt device, so its error state stays the one place to look.
 */
#include "channel/waitInput.h"

#include "channel/CWakeUp.h"

#include <QSerialPort>
#include <QTcpSocket>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

bool writeFailed(const QSerialPort &port)
{
    // port.error() keeps the last error of whatever kind, so one left by something else, such as a
    // timeout, does not count as a failed write.
    const QSerialPort::SerialPortError e = port.error();
    return e == QSerialPort::WriteError || e == QSerialPort::ResourceError
           || e == QSerialPort::NotOpenError;
}

enum class Ready { Input, Woken, TimedOut, Failed };

// Polls the descriptor and the wake-up together.
Ready pollReadable(qintptr fd, int ms, CWakeUp *wake)
{
    if (fd < 0)
        return Ready::Failed;
    pollfd p[2] = {{static_cast<int>(fd), POLLIN, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
    const nfds_t n = wake && wake->fd() >= 0 ? 2 : 1;
    int r;
    do {
        r = ::poll(p, n, ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return Ready::Failed;
    if (r == 0)
        return Ready::TimedOut;
    // The wake-up is taken even when input came as well; the result is then Input, and a caller
    // must not count on a later Woken for it.
    if (n == 2 && (p[1].revents & POLLIN))
        wake->clear();
    // A hang-up or error on the descriptor also counts as Input, so that the device looks and
    // finds it out.
    return p[0].revents != 0 ? Ready::Input : Ready::Woken;
}

template <typename Device>
WaitResult waitOn(Device &device, qintptr fd, int ms, CWakeUp *wake)
{
    switch (pollReadable(fd, ms, wake)) {
    case Ready::TimedOut:
        return WaitResult::TimedOut;
    case Ready::Woken:
        return WaitResult::Woken;
    case Ready::Failed:
        // Without a usable poll the device waits itself, for 10 ms at most: ms 200 becomes 10, ms
        // 5 stays 5.
        return device.waitForReadyRead(qMin(ms, 10)) ? WaitResult::Input : WaitResult::Early;
    case Ready::Input:
        break;
    }
    return device.waitForReadyRead(0) ? WaitResult::Input : WaitResult::Early;
}

} // namespace

WaitResult waitInput(QTcpSocket &socket, int ms, CWakeUp *wake)
{
    return waitOn(socket, socket.socketDescriptor(), ms, wake);
}

WaitResult waitInput(QSerialPort &port, int ms, CWakeUp *wake)
{
    return waitOn(port, port.handle(), ms, wake);
}

WaitResult readInput(QSerialPort &port, int ms, CWakeUp *wake, QByteArray &data)
{
    data.clear();
    // Bytes the port already holds are older than those in the descriptor and must go out first.
    if (port.bytesAvailable() > 0) {
        data = port.readAll();
        return WaitResult::Input;
    }
    const qintptr fd = port.handle();
    const Ready ready = pollReadable(fd, ms, wake);
    if (ready == Ready::TimedOut)
        return WaitResult::TimedOut;
    if (ready == Ready::Woken)
        return WaitResult::Woken;
    if (ready == Ready::Input) {
        // The port's descriptor does not block.
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(static_cast<int>(fd), buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, int(n));
                // A short read means the descriptor is drained: 5000 bytes come as 4096 and 904.
                // After exactly 4096 another read is needed to find out.
                if (size_t(n) < sizeof buffer)
                    break;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        if (!data.isEmpty())
            return WaitResult::Input;
    }
    // Closed, failed or nothing after all: the port looks itself and sets its error.
    if (!port.waitForReadyRead(ready == Ready::Failed ? qMin(ms, 10) : 0))
        return WaitResult::Early;
    data = port.readAll();
    return WaitResult::Input;
}

bool portWrite(QSerialPort &port, const QByteArray &bytes)
{
    // Nothing waits in the port: straight to the descriptor (it does not block). What it does
    // not take, and any failure, goes the port's way, which reports the error.
    int done = 0;
    // Writing past bytes still queued in the port would overtake them.
    if (port.bytesToWrite() == 0 && port.handle() >= 0 && !bytes.isEmpty()) {
        ssize_t n;
        do {
            n = ::write(static_cast<int>(port.handle()), bytes.constData(), size_t(bytes.size()));
        } while (n < 0 && errno == EINTR);
        if (n == bytes.size())
            return !writeFailed(port);
        if (n > 0)
            done = int(n);
    }
    // If 60 of 100 bytes were taken, only the last 40 go through the port, and n is compared with
    // those 40.
    const QByteArray rest = done > 0 ? bytes.mid(done) : bytes;
    const qint64 n = port.write(rest);
    port.flush();
    return n == rest.size() && !writeFailed(port);
}
