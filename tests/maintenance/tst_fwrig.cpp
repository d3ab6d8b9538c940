// Firmware written by the program into a simulated adapter MCU running optiboot, read back
// by avrdude.

#include <QtTest>

#include "maintenance/CFWUpdateThread.h"
#include "maintenance/FWUpdateData.h"
#include "tests/maintenance/rig_fixture.h"

// Skips without the rig; starts it with a reset hook that resets its MCU.
#define RIG_START(rig, hook)                                                   \
    if (!rig.missing().isEmpty())                                              \
        QSKIP(qPrintable(rig.missing()));                                      \
    QVERIFY2(rig.start(), qPrintable(rig.peer().errorText()));                 \
    RecordingResetHook hook;                                                   \
    hook.onReset = [&] { rig.reset(); }

class TestFWRig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CFWUpdateThread::timeDivisor = 5; }
    void testImageRuns();
    void atmega328p();
    void atmega644p();
};

// The test image, which then runs: its LED blinks every 250 ms.
void TestFWRig::testImageRuns()
{
    Rig rig(QStringLiteral("atmega328p"), {QStringLiteral("--run-app"), QStringLiteral("--trace-pins")});
    RIG_START(rig, hook);
    CFWUpdateThread t(nullptr);
    QString error;

    const int from = logMark();
    QVERIFY(t.testUpdate(rig.port()));
    QCOMPARE(serviceLines(from).constLast(), QStringLiteral("3 Программирование завершено"));
    // after the closing pulse the bootloader times out and starts the image
    rig.peer().skipToEnd();
    QList<int> times;
    QElapsedTimer wait;
    wait.start();
    while (times.size() < 4 && wait.elapsed() < 8000) {
        const QString line = rig.peer().waitLine(QStringLiteral("pb5 "), 500);
        if (!line.isEmpty())
            times.append(line.section(QLatin1Char(' '), 2, 2).toInt());
        // a run of changes 250 ms apart (the bootloader's own start flashes are 62 ms apart)
        if (times.size() >= 2 && qAbs(times.at(times.size() - 1) - times.at(times.size() - 2) - 250) > 5)
            times = {times.constLast()};
    }
    QVERIFY2(times.size() >= 4, qPrintable("the LED does not blink: " + rig.peer().lines().join(QLatin1Char(','))));
    QByteArray flash = rig.readFlash(FW_BLINK.imageSize, &error);
    QVERIFY2(!flash.isEmpty(), qPrintable(error));
    QVERIFY(flash == QByteArray(reinterpret_cast<const char *>(FW_BLINK_DATA), FW_BLINK.imageSize));
}

// Patterns of the line and perforator adapters' image sizes, in 128-byte pages.
void TestFWRig::atmega328p()
{
    Rig rig(QStringLiteral("atmega328p"));
    RIG_START(rig, hook);
    CFWUpdateThread t(nullptr);
    QString error;
    for (const FIRMWARE_DATA &d : {FW_VD3, FW_RN3}) {
        const QByteArray image = rigPattern(d.imageSize, d.imageSize);
        QVERIFY(t.update(rig.port(), &d, reinterpret_cast<const unsigned char *>(image.constData())));
        const QByteArray flash = rig.readFlash(d.imageSize, &error);
        QVERIFY2(!flash.isEmpty(), qPrintable(error));
        QVERIFY2(flash == image, qPrintable(QString::number(d.imageSize)));
    }
}

// A pattern of the network adapter's image size, in 256-byte pages.
void TestFWRig::atmega644p()
{
    Rig rig(QStringLiteral("atmega644p"));
    RIG_START(rig, hook);
    CFWUpdateThread t(nullptr);
    const QByteArray image = rigPattern(FW_VD3E.imageSize, 3);
    QVERIFY(t.update(rig.port(), &FW_VD3E, reinterpret_cast<const unsigned char *>(image.constData())));
    QString error;
    const QByteArray flash = rig.readFlash(FW_VD3E.imageSize, &error);
    QVERIFY2(!flash.isEmpty(), qPrintable(error));
    QVERIFY(flash == image);
}

QTEST_MAIN(TestFWRig)
#include "tst_fwrig.moc"
