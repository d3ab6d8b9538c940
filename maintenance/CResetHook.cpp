/*
 * Routes DTR changes through one replaceable object; current() falls back to a function-local
 * default while no hook is installed.
 */
#include "maintenance/CResetHook.h"

#include <QSerialPort>

namespace {
CResetHook* g_current = nullptr;
}

CResetHook::~CResetHook() = default;

void CResetHook::setDtr(QSerialPort& port, bool on)
{
    port.setDataTerminalReady(on);
}

CResetHook& CResetHook::current()
{
    static CResetHook portHook;
    return g_current ? *g_current : portHook;
}

void CResetHook::setCurrent(CResetHook* hook)
{
    g_current = hook;
}
