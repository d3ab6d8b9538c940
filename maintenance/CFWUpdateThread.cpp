/*
 * Writes a firmware image into an adapter over its serial port. A serial number is first resolved
 * to an image and a port name, while the test image goes straight to a named port; both end in the
 * same writing routine. That routine resets the adapter, synchronises, enters programming mode,
 * sends address and data page by page, leaves the mode and resets again, and this order is
 * required by the bootloader protocol. Each counted command passes through SerialIO() to
 * bootloaderExchange(), and the first one not answered properly ends the update.
 */
#include "maintenance/CFWUpdateThread.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSerialPort>

#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "maintenance/CInputGuard.h"
#include "maintenance/CResetHook.h"

std::atomic<int> CFWUpdateThread::timeDivisor{1};
const int CFWUpdateThread::exchangeLimitMs;

namespace {

const unsigned char STK_OK = 0x10;
const unsigned char STK_INSYNC = 0x14;
const unsigned char CRC_EOP = 0x20;

void info(const QString& text)
{
    Log.addCacheServiceString(text, ProtocolInfo, false);
}

// A divisor below 1 counts as 1, and the wait never drops below 1 ms. A successful update spends
// 1000 + 200 + 1000 + 200 + 1000 = 3400 ms here; a divisor of 10 makes that 340 ms.
void fixedWait(int ms)
{
    const int d = qMax(1, CFWUpdateThread::timeDivisor.load());
    QThread::msleep(static_cast<unsigned long>(qMax(1, ms / d)));
}

// The adapter's serial port; the clock runs from the link's making.
class PortLink : public CBootloaderLink
{
public:
    explicit PortLink(QSerialPort& port) : m_port(port) { m_clock.start(); }
    bool write(const unsigned char* data, int length) override
    {
        return m_port.write(reinterpret_cast<const char*>(data), length) == length;
    }
    bool readByte(unsigned char* byte, int waitMs) override
    {
        // Buffered bytes must be checked first: waitForReadyRead() waits for new data and could
        // time out although the answer has already arrived.
        if (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(waitMs))
            return false;
        return m_port.read(reinterpret_cast<char*>(byte), 1) == 1;
    }
    qint64 clockMs() override { return m_clock.elapsed(); }

private:
    QSerialPort& m_port;
    QElapsedTimer m_clock;
};

}  // namespace

CBootloaderLink::~CBootloaderLink() = default;

// A port that keeps sending (an adapter not in its bootloader) would otherwise hold the window
// for as long as it talks: the bytes before the 0x14 are skipped for exchangeLimitMs at most.
bool bootloaderExchange(CBootloaderLink& link, const unsigned char* command, int length,
                        unsigned char* reply)
{
    if (!link.write(command, length))
        return false;
    const qint64 start = link.clockMs();
    int skipped = 0;
    for (;;) {
        if (!link.readByte(&reply[0], 100))
            return false;
        if (reply[0] == STK_INSYNC)
            break;
        ++skipped;
        // Checked only after a skipped byte, since silence already ends the loop through the 100
        // ms wait. The message below states the limit as 1 s in fixed text, so change it together
        // with exchangeLimitMs.
        if (link.clockMs() - start > CFWUpdateThread::exchangeLimitMs) {
            info(QStringLiteral("Нет ответа загрузчика за 1 с, пропущено ") + QString::number(skipped)
                 + QStringLiteral(" байт"));
            return false;
        }
    }
    // The byte right after 0x14 is the verdict; nothing is skipped here, so any other value fails
    // the command.
    if (!link.readByte(&reply[1], 20))
        return false;
    return reply[1] == STK_OK;
}

// Writes the command and waits for the bootloader's answer 0x14 0x10 on the port.
static bool SerialIO(QSerialPort& port, const unsigned char* command, int length,
                     unsigned char* reply)
{
    PortLink link(port);
    return bootloaderExchange(link, command, length, reply);
}

CFWUpdateThread::CFWUpdateThread(QObject* parent) : QThread(parent) {}

bool CFWUpdateThread::update(const QString& serialNumber)
{
    const FIRMWARE_DATA* descriptor = nullptr;
    const unsigned char* image = nullptr;
    if (!firmwareForSerial(serialNumber, &descriptor, &image))
        return false;
    // A serial number can be recognised and still have no image, so this is tested apart from the
    // lookup's result.
    if (!image) {
        Log.addCacheServiceString(QStringLiteral("Нет образа прошивки для адаптера ") + serialNumber,
                                  ProtocolError, false);
        return false;
    }
    const QString portName = CUtils::getPortNameBySN(serialNumber);
    if (portName.isEmpty())
        return false;
    return update(portName, descriptor, image);
}

bool CFWUpdateThread::testUpdate(const QString& portName)
{
    return update(portName, &FW_BLINK, FW_BLINK_DATA);
}

bool CFWUpdateThread::update(const QString& portName, const FIRMWARE_DATA* descriptor,
                             const unsigned char* image)
{
    CInputGuard guard;
    // The progress range needs the size before the descriptor is checked; a null descriptor gives
    // 0 and is refused below.
    const int imageSize = descriptor ? descriptor->imageSize : 0;
    QProgressDialog progress(QStringLiteral("Update"), QString(), 0, imageSize);
    progress.setWindowModality(Qt::WindowModal);
    // Without these two settings, reaching the maximum would reset and hide the window while the
    // closing reset and waits are still running.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(1);

    QSerialPort port;
    CResetHook& reset = CResetHook::current();
    unsigned char reply[2] = {0, 0};

    // Every failure from here on leaves through this lambda, which closes the port and logs the
    // general error. An empty line means there is no more specific message to log before it.
    auto fail = [&](const QString& line) {
        if (!line.isEmpty())
            info(line);
        port.close();
        Log.addCacheServiceString(QStringLiteral("Error update firmware"), ProtocolError, false);
        return false;
    };

    // A page size of 0 would keep the page loop at the same offset forever.
    if (!descriptor || !image || descriptor->pageSize <= 0 || imageSize <= 0)
        return fail(QString());

    port.setPortName(portName);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite))
        return fail(QString());

    // Dropping DTR and raising it again resets the adapter so that its bootloader runs; the waits
    // give it time before the first command.
    reset.setDtr(port, false);
    fixedWait(1000);
    reset.setDtr(port, true);
    fixedWait(200);
    CInputGuard::processEvents();

    static const unsigned char getSync[] = {0x30, CRC_EOP};
    // Two trial syncs whose answers are read and thrown away, so stale bytes don't pass for a
    // reply. Only the sync sent after the loop decides whether a bootloader is there.
    for (int i = 0; i < 2; ++i) {
        port.write(reinterpret_cast<const char*>(getSync), sizeof getSync);
        if (port.waitForReadyRead(100))
            port.readAll();
        QThread::msleep(100);
    }

    if (!SerialIO(port, getSync, sizeof getSync, reply))
        return fail(QStringLiteral("Программатор не обнаружен"));

    info(QStringLiteral("Подготовка к записи firmware ver: ") + QString::number(descriptor->imageVersion)
         + QStringLiteral(" size: ") + QString::number(imageSize));

    static const unsigned char enterProgmode[] = {0x50, CRC_EOP};
    if (!SerialIO(port, enterProgmode, sizeof enterProgmode, reply))
        return fail(QStringLiteral("Сбой при переходе в режим программирования"));

    const int pageSize = descriptor->pageSize;
    for (int offset = 0; offset < imageSize; offset += pageSize) {
        progress.setValue(offset);
        const quint32 address = quint32(offset) + descriptor->startAddress;
        const QString hexAddress = QString::number(address, 16);

        // The bootloader takes a word address, low byte first, hence the shifts by 1 and 9. Byte
        // address 512 is word 256 and is sent as 0x00, 0x01.
        const unsigned char loadAddress[] = {0x55, static_cast<unsigned char>((address >> 1) & 0xFF),
                                             static_cast<unsigned char>((address >> 9) & 0xFF), CRC_EOP};
        if (!SerialIO(port, loadAddress, sizeof loadAddress, reply))
            return fail(QStringLiteral("Ошибка передачи адреса для записи блока данных ") + hexAddress);

        // The last page may be short: 300 bytes in pages of 128 go out as 128, 128 and 44. Unlike
        // the address, the length is sent high byte first, so 128 becomes 0x00, 0x80.
        const int n = qMin(pageSize, imageSize - offset);
        QByteArray page;
        page.reserve(4 + n);
        page.append(char(0x64));
        page.append(char((n >> 8) & 0xFF));
        page.append(char(n & 0xFF));
        page.append('F');
        // The explicit length matters, because image data may contain zero bytes that would end a
        // C string.
        page.append(reinterpret_cast<const char*>(image + offset), n);
        static const unsigned char endOfPage[] = {CRC_EOP};
        // The page goes out without its end marker; SerialIO() then sends the marker, which
        // completes the command, and waits for the single answer to the whole of it.
        if (port.write(page) != page.size() || !SerialIO(port, endOfPage, sizeof endOfPage, reply))
            return fail(QStringLiteral("Ошибка передачи блока данных ") + hexAddress);

        // Looked at only after the page has been answered, so a cancel doesn't cut a page command
        // short; pages already sent stay written.
        if (progress.wasCanceled())
            return fail(QStringLiteral("Прервано пользователем"));
        CInputGuard::processEvents();
        QThread::msleep(10);
    }

    static const unsigned char leaveProgmode[] = {0x51, CRC_EOP};
    if (!SerialIO(port, leaveProgmode, sizeof leaveProgmode, reply))
        return fail(QStringLiteral("Нет ответа об успешном завершении"));

    progress.setValue(imageSize);
    CInputGuard::processEvents();
    // A second reset pulse restarts the adapter after programming mode has been left. The port is
    // closed only afterwards, because DTR is driven through it.
    reset.setDtr(port, false);
    fixedWait(1000);
    reset.setDtr(port, true);
    fixedWait(200);
    port.close();
    fixedWait(1000);
    info(QStringLiteral("Программирование завершено"));
    return true;
}
