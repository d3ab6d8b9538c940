#include "channel/CTlgThread.h"

#include <QMutexLocker>

// Protected (guaranteed) transmission: numbered frames in the received text.

bool CTlgThread::startProtectedMode()
{
    QMutexLocker lock(&protectedMutex);
    if (protectedMode)
        return false;
    protectedMode = true;
    return true;
}

void CTlgThread::stopProtectedMode()
{
    QMutexLocker lock(&protectedMutex);
    protectedMode = false;
}

void CTlgThread::moveToReceive(const QString &text)
{
    if (text.isEmpty())
        return;
    QMutexLocker lock(&receiveBuffer.mutex);
    receiveBuffer.text += text;
    ++receivedPending;
}

void CTlgThread::addToReceive(const QString &text)
{
    moveToReceive(text);
}

int CTlgThread::checkProtectedData(const QString &text)
{
    Q_UNUSED(text)
    return -1;
}

int CTlgThread::protectedCheckValue(const QByteArray &codes)
{
    Q_UNUSED(codes)
    return 0;
}
