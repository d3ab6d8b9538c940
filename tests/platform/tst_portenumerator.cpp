/*
 * Checks how the port list reads LORVI_SIM_PORTS: entries are parted by commas, and one without
 * '=' or without a name is left out.
 */
#include "platform/CPortEnumerator.h"

#include <QtTest>

// The system list carries simulated adapters named in LORVI_SIM_PORTS.
class TestPortEnumerator : public QObject
{
    Q_OBJECT

private slots:
    void simulatedPorts();
};

void TestPortEnumerator::simulatedPorts()
{
    // The last '=' parts name from serial number, so the second entry gives /tmp/a=b with
    // 20000002, and its leading blank is dropped.
    qputenv("LORVI_SIM_PORTS", "/dev/pts/91=10000001, /tmp/a=b=20000002,bad,=3");
    const QList<CPortEntry> ports = CPortEnumerator::current().ports();
    QStringList seen;
    for (const CPortEntry& p : ports)
        seen << p.portName + "|" + p.serialNumber;
    QVERIFY(seen.contains("/dev/pts/91|10000001"));
    QVERIFY(seen.contains("/tmp/a=b|20000002"));
    QVERIFY(!seen.join(";").contains("bad"));
    QVERIFY(!seen.contains("|3"));
    qunsetenv("LORVI_SIM_PORTS");
}

QTEST_GUILESS_MAIN(TestPortEnumerator)
#include "tst_portenumerator.moc"
