/*
 * Forwards each call to the global TlgThread or PrfThread and decides which object callers reach
 * them through. Callers go through current(), which returns the object last given to setCurrent,
 * so a subclass can stand in for the real threads without any change in the code that calls.
 */
#include "mainwindow/COptionsThreadCalls.h"

#include "channel/CPrfThread.h"
#include "channel/CTlgThread.h"

namespace {
COptionsThreadCalls *installed = nullptr;
}

void COptionsThreadCalls::tlgSetTcp(const QString &host, int port, bool server)
{
    TlgThread.setTcp(host, port, server);
}

void COptionsThreadCalls::tlgSetVD3(const QString &serialNumber, int baud, bool autodetect)
{
    TlgThread.setVD3(serialNumber, baud, autodetect);
}

void COptionsThreadCalls::tlgRestart()
{
    TlgThread.restartThread();
}

void COptionsThreadCalls::tlgSetChannelKey(const QString &key)
{
    TlgThread.setChannelKey(key);
}

void COptionsThreadCalls::prfSetRN3(const QString &serialNumber, int speedIndex, bool autodetect)
{
    PrfThread.setRN3(serialNumber, speedIndex, autodetect);
}

bool COptionsThreadCalls::prfIsRunning()
{
    return PrfThread.isRunning();
}

void COptionsThreadCalls::prfRestart()
{
    PrfThread.restartThread();
}

void COptionsThreadCalls::prfStart()
{
    PrfThread.start(QThread::InheritPriority);
}

void COptionsThreadCalls::prfStop()
{
    PrfThread.stopThread();
}

COptionsThreadCalls &COptionsThreadCalls::current()
{
    static COptionsThreadCalls globalThreads;
    return installed ? *installed : globalThreads;
}

void COptionsThreadCalls::setCurrent(COptionsThreadCalls *calls)
{
    // Only the pointer is kept, so it has to be reset before the object is destroyed, or current()
    // would return a dead one.
    installed = calls;
}
