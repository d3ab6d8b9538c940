#include "channel/waitInput.h"

#include <QSerialPort>
#include <QTcpSocket>

#include <cerrno>
#include <poll.h>

namespace {

// 1 readable (or closed), 0 time-out, -1 no descriptor or poll failed.
int pollReadable(qintptr fd, int ms)
{
    if (fd < 0)
        return -1;
    pollfd p{static_cast<int>(fd), POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <typename Device>
WaitResult waitOn(Device &device, qintptr fd, int ms)
{
    const int r = pollReadable(fd, ms);
    if (r == 0)
        return WaitResult::TimedOut;
    if (r < 0)
        return device.waitForReadyRead(ms) ? WaitResult::Input : WaitResult::Early;
    return device.waitForReadyRead(0) ? WaitResult::Input : WaitResult::Early;
}

} // namespace

WaitResult waitInput(QTcpSocket &socket, int ms)
{
    return waitOn(socket, socket.socketDescriptor(), ms);
}

WaitResult waitInput(QSerialPort &port, int ms)
{
    return waitOn(port, port.handle(), ms);
}

bool portWrite(QSerialPort &port, const QByteArray &bytes)
{
    const qint64 n = port.write(bytes);
    port.flush();
    const QSerialPort::SerialPortError e = port.error();
    return n == bytes.size() && e != QSerialPort::WriteError && e != QSerialPort::ResourceError
        && e != QSerialPort::NotOpenError;
}
