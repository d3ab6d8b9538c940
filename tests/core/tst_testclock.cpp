// The clock every test runs on: near noon in a zone without daylight saving, however late the
// run starts, so no test meets the day change or the centre procedure's quiet minutes at
// midnight (tests/noon.sh).
#include <QDateTime>
#include <QTest>

class TestTestClock : public QObject
{
    Q_OBJECT

private slots:
    void nearNoon()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const int fromNoon = qAbs(now.time().msecsSinceStartOfDay() / 1000 - 12 * 3600);
        QVERIFY2(fromNoon < 3600, qPrintable(now.toString(Qt::ISODate)));
        // Local time is UTC moved by whole minutes, the same all year.
        const int offset = now.offsetFromUtc();
        QCOMPARE(offset % 60, 0);
        QCOMPARE(QDateTime(now.date().addMonths(6), now.time()).offsetFromUtc(), offset);
        QVERIFY(qgetenv("TZ").startsWith("LRV"));
    }
};

QTEST_GUILESS_MAIN(TestTestClock)
#include "tst_testclock.moc"
