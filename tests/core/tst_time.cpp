/*
 * Feeds the clock fixed readings and checks what it makes of them. setClockSource() stands in for
 * the PC clock, update() takes a reading, moves it by Options.TZ hours and fills the date, time
 * and string fields, and slotOn_1sec() refreshes them before it sends signal_1sec. Tests on the
 * global Time must set TZ and the source before they ask for a reading, and cleanup() resets both
 * afterwards. Two tests build a CTime of their own to look at its constructor and timer.
 */
#include "core/COptions.h"
#include "core/CTime.h"

#include <QSignalSpy>
#include <QtTest>

#include <ctime>

class TestTime : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, also after a failed one. The source has to be
    // dropped because one test's lambda refers to a local variable that is gone by now.
    void cleanup()
    {
        Options.TZ = 0;
        Time.setClockSource({});
    }

    void shiftByTZ_data()
    {
        QTest::addColumn<QDateTime>("pc");
        QTest::addColumn<int>("tz");
        QTest::addColumn<QString>("yyyyMMdd");
        QTest::addColumn<QString>("hh_mm_ss");
        QTest::addColumn<QString>("mm_dd");
        QTest::addColumn<QString>("mmdd");
        QTest::addColumn<QString>("hhmm");
        QTest::addColumn<QString>("hhmmss");

        const QDateTime pc(QDate(2026, 12, 10), QTime(2, 0, 5));
        QTest::newRow("TZ 7 crosses back to the 9th") << pc << 7 << "20261209" << "19:00:05"
                                                   << "12.09" << "1209" << "1900" << "190005";
        QTest::newRow("TZ 0 is the PC clock") << pc << 0 << "20261210" << "02:00:05" << "12.10"
                                              << "1210" << "0200" << "020005";
        QTest::newRow("negative TZ goes forward") << pc << -3 << "20261210" << "05:00:05"
                                                  << "12.10" << "1210" << "0500" << "050005";
        QTest::newRow("TZ across the year") << QDateTime(QDate(2027, 1, 1), QTime(0, 30, 0)) << 1
                                            << "20261231" << "23:30:00" << "12.31" << "1231"
                                            << "2330" << "233000";
    }

    void shiftByTZ()
    {
        QFETCH(QDateTime, pc);
        QFETCH(int, tz);
        Options.TZ = tz;
        Time.setClockSource([pc] { return pc; });
        Time.update();
        // TZ is subtracted: 02:00:05 with TZ 7 is 19:00:05 of the day before, and with TZ -3 it is
        // 05:00:05.
        QCOMPARE(Time.now, pc.addSecs(-tz * 3600));
        QCOMPARE(Time.date, Time.now.date());
        QCOMPARE(Time.time, Time.now.time());
        QTEST(Time.strYYYYMMDD, "yyyyMMdd");
        QTEST(Time.strHH_MM_SS, "hh_mm_ss");
        QTEST(Time.strMM_DD, "mm_dd");
        QTEST(Time.strMMDD, "mmdd");
        QTEST(Time.strHHMM, "hhmm");
        QTEST(Time.strHHMMSS, "hhmmss");
    }

    // On a PC whose zone keeps summer time, a shifted reading that falls into the hour skipped
    // in spring is still a whole reading (an empty date would start a new day).
    void shiftIntoSkippedHour()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // The C library picks up a changed TZ variable only when told to, so each change is
        // followed by tzset().
        tzset();
        Options.TZ = 3;
        // The clock reading itself is moved: 05:30 less 3 hours is 02:30, which this zone skips
        // that day. Subtracting elapsed seconds would give 01:30 instead.
        const QDateTime pc(QDate(2026, 3, 29), QTime(5, 30, 0)); // summer time since 02:00
        Time.setClockSource([pc] { return pc; });
        Time.update();
        // The zone goes back before the checks, since a failed check returns at once and would
        // leave later tests in the wrong zone.
        qputenv("TZ", zone);
        tzset();
        QVERIFY(Time.now.isValid());
        QCOMPARE(Time.date, QDate(2026, 3, 29));
        QCOMPARE(Time.strYYYYMMDD, QStringLiteral("20260329"));
        QCOMPARE(Time.strHH_MM_SS, QStringLiteral("02:30:00"));
        QCOMPARE(Time.strHHMM, QStringLiteral("0230"));
    }

    // The heartbeat reads the clock in its slot: the fields must be fresh when the signal comes.
    void signalAfterFreshFields()
    {
        QDateTime pc(QDate(2026, 12, 18), QTime(10, 0, 0));
        Time.setClockSource([&pc] { return pc; });
        Time.update();
        // The source holds pc by reference, so its next reading is one second later. A signal sent
        // before the refresh would leave 10:00:00 in seen.
        pc = pc.addSecs(1);
        QString seen;
        auto c = connect(&Time, &CTime::signal_1sec, this, [&seen] { seen = Time.strHH_MM_SS; });
        Time.slotOn_1sec();
        disconnect(c);
        QCOMPARE(seen, QStringLiteral("10:00:01"));
    }

    void startTicksEverySecond()
    {
        CTime clock;
        QVERIFY(!clock.timer.isActive());
        Options.TZ = 5;
        clock.setClockSource([] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0, 0)); });
        QSignalSpy spy(&clock, &CTime::signal_1sec);
        clock.start();
        // start() takes a fresh reading with the loaded TZ before the first tick
        QCOMPARE(clock.strHH_MM_SS, QStringLiteral("07:00:00"));
        QCOMPARE(clock.timer.interval(), 1000);
        // The wait ends at the first signal, well before the second tick is due, so exactly one is
        // counted.
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.count(), 1);
    }

    // The constructor runs before the settings exist: it must not apply TZ.
    void constructorIgnoresTZ()
    {
        Options.TZ = 7;
        CTime clock;
        // With TZ applied the reading would be 25200 seconds off, far beyond the 5 allowed for a
        // slow run.
        QVERIFY(qAbs(clock.now.secsTo(QDateTime::currentDateTime())) < 5);
    }

    void dateFormats()
    {
        QCOMPARE(CTime::formatDD_MM_YYYY, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(CTime::formatDD_MM_YYYY_HH_MM, QStringLiteral("dd.MM.yyyy hh:mm"));
    }
};

QTEST_GUILESS_MAIN(TestTime)
#include "tst_time.moc"
