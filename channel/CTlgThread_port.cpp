#include "channel/CTlgThread.h"

#include <QSerialPort>

// Line adapter session on its USB serial port.

int CTlgThread::testCmdLength(const QString &text)
{
    Q_UNUSED(text)
    return 0;
}

char CTlgThread::modeByteFor(int processMode, int speed)
{
    Q_UNUSED(processMode) Q_UNUSED(speed)
    return 'd';
}

int CTlgThread::firmwareVersionFromReply(unsigned char a, unsigned char b, unsigned char c)
{
    return 20000000 + a * 10000 + b * 100 + c;
}

QByteArray CTlgThread::adapterCommandBytes(const QString &command, int processMode)
{
    Q_UNUSED(command) Q_UNUSED(processMode)
    return QByteArray();
}

QString CTlgThread::handleAdapterBytes(CVD3Session &session, const QByteArray &bytes)
{
    Q_UNUSED(session) Q_UNUSED(bytes)
    return QString();
}

void CTlgThread::PortThread()
{
    retryCountdown = 60;
}

void CTlgThread::portSendStep(QSerialPort &port, CVD3Session &session)
{
    Q_UNUSED(port) Q_UNUSED(session)
}

bool CTlgThread::portWrite(QSerialPort &port, const QByteArray &bytes)
{
    return port.write(bytes) == bytes.size();
}
