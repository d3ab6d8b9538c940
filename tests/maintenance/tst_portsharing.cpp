// The maintenance dialogs and the real line and perforator threads on the simulated adapters
// (tools/sim/vd3, tools/sim/rn3, listed through LORVI_SIM_PORTS): the ports are borrowed for
// the dialogs' lives and given back.

#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "channel/CPrfThread.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "maintenance/CFWUpdateDialog.h"
#include "maintenance/CFWUpdateThread.h"
#include "maintenance/CVDNConfigDialog.h"
#include "maintenance/FWUpdateData.h"
#include "platform/CPortEnumerator.h"
#include "tests/maintenance/rig_fixture.h"

namespace {
const QString kLineSN = QStringLiteral("30000005");  // a network adapter as the line adapter
const QString kPrfSN = QStringLiteral("20000001");
}

// Every slot works on the same global threads, Options and simulated peers. initTestCase() starts
// them once, and init() restores the options and waits for both connections before each slot, so a
// slot may leave Options changed but must let the threads reconnect. Dialogs live in inner blocks
// because their destructors give the ports back, and the checks after the block look at that.
class TestPortSharing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void configDialogReadsOnlyAfterRelease();
    void configDialogLeavesOtherLinesAlone();
    void updateDialogPausesBothThreads();
    void updateDialogKeepsTheTcpLink();
    void updateDialogList();
    void overridePortGetsTheTestImage();

private:
    SimPeer m_vd3{QStringLiteral(LORVI_SIM_DIR "/vd3")};
    SimPeer m_rn3{QStringLiteral(LORVI_SIM_DIR "/rn3"), {"--time-limit", "240"}};
};

void TestPortSharing::initTestCase()
{
    CFWUpdateThread::timeDivisor = 20;
    CVDNConfig::timeDivisor = 20;
    QVERIFY2(m_vd3.start(), qPrintable(m_vd3.errorText()));
    m_rn3.setQuitCommand(QString());
    QVERIFY2(m_rn3.start(), qPrintable(m_rn3.errorText()));
    // The variable holds endpoint=serial pairs parted by a comma, here the vd3 endpoint with
    // 30000005 and the rn3 endpoint with 20000001. The endpoints are read from peers already
    // started, and the list is set before the threads start and look for their adapters.
    qputenv("LORVI_SIM_PORTS", (m_vd3.endpoint() + "=" + kLineSN + "," + m_rn3.endpoint() + "=" + kPrfSN).toUtf8());
    State.running = true;
    TlgThread.timeDivisor = 20;
    QVERIFY(TlgThread.setVD3(kLineSN, 50, false));
    TlgThread.start();
    QVERIFY(PrfThread.setRN3(kPrfSN, 0, false));
    PrfThread.start();
}

void TestPortSharing::cleanupTestCase()
{
    // Both threads are told to stop before either is waited for, so they wind down side by side.
    // wait() returns false after 10 s, which fails the run instead of hanging it.
    TlgThread.stopThread();
    PrfThread.stopThread();
    QVERIFY(TlgThread.wait(10000));
    QVERIFY(PrfThread.wait(10000));
}

void TestPortSharing::init()
{
    // These are the options the slots change. VD3_SN has to equal the number given to the line
    // thread, or the configuration dialog would not see the line as its own.
    Options.TcpMode = false;
    Options.VD3_SN = kLineSN;
    Options.usePrf = true;
    Options.ovverrideVD3Port.clear();
    // The threads connect in their own time, so the state is polled. A failure here makes Qt Test
    // skip the slot, so no slot runs on half-connected threads.
    QTRY_VERIFY_WITH_TIMEOUT(TlgThread.connected, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(PrfThread.connected, 10000);
}

void TestPortSharing::configDialogReadsOnlyAfterRelease()
{
    {
        CVDNConfigDialog d(nullptr, kLineSN);
        QVERIFY(d.shareTlg);
        QVERIFY(TlgThread.paused);
        // No events are processed between the constructor and this check, so it sees the button as
        // the constructor left it. The next check polls until it is enabled, and by then the line
        // must be released.
        QVERIFY(!d.pushButton_Read->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(d.pushButton_Read->isEnabled(), 5000);
        QVERIFY(!TlgThread.connected);
        QVERIFY(PrfThread.connected);  // the perforator is not concerned
    }
    // The pause is lifted by the time the destructor returns, but reconnecting takes the thread a
    // while, so only the connection is polled.
    QVERIFY(!TlgThread.paused);
    QTRY_VERIFY_WITH_TIMEOUT(TlgThread.connected, 10000);
}

void TestPortSharing::configDialogLeavesOtherLinesAlone()
{
    // Two separate reasons not to borrow the line: a TCP link even though the serial number
    // matches, and a serial link to another adapter, 30000009.
    for (bool tcp : {true, false}) {
        Options.TcpMode = tcp;
        Options.VD3_SN = tcp ? kLineSN : QStringLiteral("30000009");
        {
            CVDNConfigDialog d(nullptr, kLineSN);
            QVERIFY(!d.shareTlg);
            QVERIFY(d.pushButton_Read->isEnabled());
            // Nothing should happen here, so there is no condition to poll for. The wait gives a
            // late pause or disconnect time to show.
            QTest::qWait(1500);
            QVERIFY(!TlgThread.paused);
            QVERIFY(TlgThread.connected);
        }
        QVERIFY(!TlgThread.paused);
    }
}

void TestPortSharing::updateDialogPausesBothThreads()
{
    {
        CFWUpdateDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Firmware update"));
        QVERIFY(TlgThread.paused);
        QTRY_VERIFY_WITH_TIMEOUT(!TlgThread.connected && !PrfThread.connected, 5000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(TlgThread.connected && PrfThread.connected, 10000);
}

void TestPortSharing::updateDialogKeepsTheTcpLink()
{
    // With a TCP link the line thread holds no serial port: it is neither paused nor restarted.
    Options.TcpMode = true;
    // With usePrf off the perforator thread must stay connected too, which is checked together
    // with the line thread after the wait.
    Options.usePrf = false;
    {
        CFWUpdateDialog d(nullptr);
        QTest::qWait(1500);
        QVERIFY(!TlgThread.paused);
        QVERIFY(TlgThread.connected && PrfThread.connected);
    }
    QVERIFY(!TlgThread.paused);
}

void TestPortSharing::updateDialogList()
{
    // Six ports give four items. 2000000255AB is cut to its first eight characters, 20000002;
    // 40000001 and the empty number are left out; the short 3000 is still listed.
    CFixedPortEnumerator ports({{"/dev/a", "10000001"}, {"/dev/b", "2000000255AB"}, {"/dev/c", "40000001"},
                                {"/dev/d", ""}, {"/dev/e", "3000"}, {"/dev/f", "30000001"}});
    CPortEnumerator::setCurrent(&ports);
    {
        CFWUpdateDialog d(nullptr);
        QStringList items;
        for (int i = 0; i < d.comboBox_Device->count(); ++i)
            items.append(d.comboBox_Device->itemText(i));
        QCOMPARE(items, (QStringList{"10000001", "20000002", "3000", "30000001"}));
        // An adapter whose image this build does not carry: no button, a note instead.
        auto offered = [&d](const unsigned char *image, const QString &sn) {
            QCOMPARE(d.pushButton_Update->isEnabled(), image != nullptr);
            QCOMPARE(d.label_NoImage->isHidden(), image != nullptr);
            if (!image)
                QCOMPARE(d.label_NoImage->text(), QStringLiteral("В этой сборке нет образа прошивки для адаптера ") + sn);
        };
        offered(FW_VD3_DATA, QStringLiteral("10000001"));
        d.comboBox_Device->setCurrentIndex(2);
        // 3000 gets neither the button nor the note, since the note is only for an adapter whose
        // image is absent.
        QVERIFY(!d.pushButton_Update->isEnabled());
        QVERIFY(d.label_NoImage->isHidden());
        d.comboBox_Device->setCurrentIndex(3);
        offered(FW_VD3E_DATA, QStringLiteral("30000001"));
        // Going back to an earlier item shows that button and note follow each selection and keep
        // nothing from the last one.
        d.comboBox_Device->setCurrentIndex(1);
        offered(FW_RN3_DATA, QStringLiteral("20000002"));
        // The threads look for their ports again as the dialog closes: the real ones.
        CPortEnumerator::setCurrent(nullptr);
    }
    CFixedPortEnumerator none({});
    CPortEnumerator::setCurrent(&none);
    {
        CFWUpdateDialog d(nullptr);
        QCOMPARE(d.comboBox_Device->count(), 0);
        const int from = logMark();
        QTest::mouseClick(d.pushButton_Update, Qt::LeftButton);
        QCOMPARE(d.pushButton_Cancel->text(), QStringLiteral("Закрыть"));
        QCOMPARE(serviceLines(from), QStringList());
        CPortEnumerator::setCurrent(nullptr);
    }
}

// The override port gets the test image whatever is chosen, once the threads let go.
void TestPortSharing::overridePortGetsTheTestImage()
{
    Rig rig(QStringLiteral("atmega328p"));
    if (!rig.missing().isEmpty())
        QSKIP(qPrintable(rig.missing()));
    QVERIFY2(rig.start(), qPrintable(rig.peer().errorText()));
    Options.ovverrideVD3Port = rig.port();
    RecordingResetHook hook;
    // Starts as true so that the test also fails if the hook is never called. The first call
    // records whether either thread still held its port at that moment.
    bool lineHeld = true;
    hook.onReset = [&] { rig.reset(); };
    hook.onFirstCall = [&] { lineHeld = TlgThread.connected || PrfThread.connected; };
    {
        CFWUpdateDialog d(nullptr);
        d.show();
        // With no item chosen only the override port can be the target, and the button must still
        // be enabled.
        d.comboBox_Device->setCurrentIndex(-1);
        QVERIFY(d.pushButton_Update->isEnabled());
        const int from = logMark();
        // The checks follow without polling, so the click has to return only after the whole
        // programming run is over.
        QTest::mouseClick(d.pushButton_Update, Qt::LeftButton);
        QVERIFY(!lineHeld);
        QCOMPARE(serviceLines(from).constLast(), QStringLiteral("3 Программирование завершено"));
        QCOMPARE(d.pushButton_Cancel->text(), QStringLiteral("Закрыть"));
        QVERIFY(d.isVisible());
    }
    QString error;
    // The flash is read back from the rig after the dialog is gone and compared over the full
    // image size. An empty result means the reading itself failed, and is reported apart from a
    // mismatch.
    const QByteArray flash = rig.readFlash(FW_BLINK.imageSize, &error);
    QVERIFY2(!flash.isEmpty(), qPrintable(error));
    QVERIFY(flash == QByteArray(reinterpret_cast<const char *>(FW_BLINK_DATA), FW_BLINK.imageSize));
}

QTEST_MAIN(TestPortSharing)
#include "tst_portsharing.moc"
