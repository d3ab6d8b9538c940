#include "channel/CTlgThread.h"

// TCP link to the centre: client and server connections.

void CTlgThread::TcpIPThread()
{
    retryCountdown = 60;
}

void CTlgThread::TcpIPSrvThread()
{
    retryCountdown = 60;
}
