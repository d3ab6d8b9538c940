#pragma once

class QByteArray;
class QSerialPort;
class QTcpSocket;

// Line-device I/O for the threads that run without an event loop.

// Waits up to ms milliseconds for input on the device's descriptor, then lets the device take
// it in. Unlike waitForReadyRead, a wait that ends without input costs only the poll: no error
// is set and no signal is emitted, which matters in loops that wait like this a hundred times a
// second.
enum class WaitResult {
    Input,     // new bytes are available
    TimedOut,  // the whole wait passed without input
    Early      // the wait ended before its time without input (closed, error)
};
WaitResult waitInput(QTcpSocket &socket, int ms);
WaitResult waitInput(QSerialPort &port, int ms);

// Writes bytes and hands them to the system at once; false when the port did not take them all
// or reports a failed write.
bool portWrite(QSerialPort &port, const QByteArray &bytes);
