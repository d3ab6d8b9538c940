// The stop signals of the system reach the event loop as received(), in the order they came,
// and the program is not ended by them while the handlers are installed.
#include "platform/CStopSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TestStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void eachSignalArrives()
    {
        CStopSignals stopSignals;
        QVERIFY(stopSignals.install());
        QVERIFY(!CStopSignals().install()); // one set of handlers at a time
        QSignalSpy received(&stopSignals, &CStopSignals::received);
        for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGTERM})
            QVERIFY(::raise(signo) == 0);
        QTRY_COMPARE(received.size(), 4);
        QList<int> order;
        QStringList names;
        for (const QList<QVariant> &r : received) {
            order << r.at(0).toInt();
            names << CStopSignals::name(r.at(0).toInt());
        }
        QCOMPARE(order, (QList<int>{SIGTERM, SIGHUP, SIGINT, SIGTERM}));
        QCOMPARE(names, (QStringList{"SIGTERM", "SIGHUP", "SIGINT", "SIGTERM"}));
    }

    // Gone with its object: another can take the signals (its handlers replace the defaults
    // put back).
    void installedAgainAfterwards()
    {
        {
            CStopSignals first;
            QVERIFY(first.install());
        }
        CStopSignals second;
        QVERIFY(second.install());
        QSignalSpy received(&second, &CStopSignals::received);
        QVERIFY(::raise(SIGHUP) == 0);
        QTRY_COMPARE(received.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"
