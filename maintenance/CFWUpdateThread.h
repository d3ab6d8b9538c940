#pragma once

#include <QString>
#include <QThread>

#include <atomic>

#include "maintenance/FWUpdateData.h"

// Programs firmware into an adapter through its bootloader (STK500 version 1, 115200 baud),
// synchronously on the GUI thread behind a modal progress window; every step is reported in
// the protocol. The object is never started: it only carries the operations.
class CFWUpdateThread : public QThread
{
    Q_OBJECT

public:
    explicit CFWUpdateThread(QObject* parent);

    // The image for the adapter with this serial number, through its port.
    bool update(const QString& serialNumber);
    // The given image through the named port.
    bool update(const QString& portName, const FIRMWARE_DATA* descriptor,
                const unsigned char* image);
    // The test image FW_BLINK through the named port.
    bool testUpdate(const QString& portName);

    // Divides the fixed waits of the reset pulses and of the end (not the per-page wait nor
    // the bootloader's answer times); 1 in the program, larger in tests only.
    static std::atomic<int> timeDivisor;

    // Longest wait for the bootloader's answer to one command, however many other bytes come.
    static const int exchangeLimitMs = 1000;
};
