#pragma once

class QSerialPort;

// Drives the DTR line that pulses an adapter into its bootloader. The program sets the
// port's DTR; a test rig, whose pseudo-terminal has no modem lines, installs its own.
class CResetHook
{
public:
    virtual ~CResetHook();
    virtual void setDtr(QSerialPort& port, bool on);

    // The hook in use (never null: the port's own DTR unless one was installed).
    static CResetHook& current();
    // Installs a hook (not owned); nullptr returns to the port's DTR.
    static void setCurrent(CResetHook* hook);
};
