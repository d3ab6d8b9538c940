#pragma once

class CWakeUp;
class QByteArray;
class QSerialPort;
class QTcpSocket;

// Line-device I/O for the threads that run without an event loop.

// Waits up to ms milliseconds for input on the device's descriptor, or until wake (when given)
// is signalled, then lets the device take the input in. Unlike waitForReadyRead, a wait that
// ends without input costs only the poll: no error is set and no signal is emitted.
enum class WaitResult {
    Input,     // new bytes are available
    TimedOut,  // the whole wait passed without input
    Woken,     // wake was signalled (and taken) before any input came
    Early      // the wait ended before its time without input (closed, error)
};
WaitResult waitInput(QTcpSocket &socket, int ms, CWakeUp *wake = nullptr);
WaitResult waitInput(QSerialPort &port, int ms, CWakeUp *wake = nullptr);
// The same, and with Input the bytes that came in data. The bytes are read from the
// descriptor at once when the port holds none of its own (one system call fewer than letting
// the port look again); a read that fails is left to the port, which reports the error.
WaitResult readInput(QSerialPort &port, int ms, CWakeUp *wake, QByteArray &data);

// Writes bytes and hands them to the system at once; false when the port did not take them all
// or reports a failed write.
bool portWrite(QSerialPort &port, const QByteArray &bytes);
