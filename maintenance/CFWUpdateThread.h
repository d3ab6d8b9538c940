#pragma once

#include <QString>
#include <QThread>
#include <QtGlobal>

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

// What carries the bytes between the writer and an adapter's bootloader: the adapter's serial
// port in the program, bytes in memory in a fuzz target (whose clock runs only while the
// writer waits).
class CBootloaderLink
{
public:
    virtual ~CBootloaderLink();
    // All length bytes written; false when they could not be.
    virtual bool write(const unsigned char* data, int length) = 0;
    // The next byte, waiting up to waitMs for one when none is there; false when none came or
    // the read failed.
    virtual bool readByte(unsigned char* byte, int waitMs) = 0;
    // Milliseconds on the link's clock.
    virtual qint64 clockMs() = 0;
};

// One command to the bootloader (STK500 version 1): writes it and waits for the answer 0x14
// 0x10. Bytes before the 0x14 are skipped as long as each comes within 100 ms, for at most
// CFWUpdateThread::exchangeLimitMs in all; the 0x10 must follow within 20 ms. True exactly for
// that answer. reply: two bytes of scratch.
bool bootloaderExchange(CBootloaderLink& link, const unsigned char* command, int length,
                        unsigned char* reply);
