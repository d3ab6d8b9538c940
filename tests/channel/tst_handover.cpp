// Which queued telegram the heartbeat hands to which procedure, and the tray icon it shows.
#include "channel/heartbeatSteps.h"

#include <QtTest>

// Checks two functions: handOverChoice, which turns one HandOverInput into one HandOver value, and
// trayIconIndex. Rows of choice_data start from ready(mode), where the procedure of that mode
// takes the queued row, and alter one condition, so a failing row names the rule that broke. The
// clock, the queue and the line state arrive as plain fields, so the midnight and waiting limits
// are tested without waiting. The metatype declarations let both types pass through addColumn and
// QFETCH.
Q_DECLARE_METATYPE(HandOver)
Q_DECLARE_METATYPE(HandOverInput)

namespace {

// A tick at which each procedure would take row 0; rows of the table change one thing.
HandOverInput ready(int mode)
{
    // Fields not set below keep the defaults of HandOverInput, and the table relies on them:
    // "direct ready" expects SendDirect without touching sendBufferEmpty or transmitDone.
    HandOverInput in;
    in.processMode = mode;
    in.time = QTime(12, 0, 0);
    in.now = QStringLiteral("261020_120000");
    // Mode 0 needs 3 here: with 0, 2 or 4 the rows below get a countdown or Nothing instead of
    // SendCKS.
    in.tlgMode = mode == 0 ? 3 : 0;
    in.tlgModeSeconds = 7;
    // Just over the edge for mode 0: 4 passes, 3 gives Nothing.
    in.secondsSinceRx = 4;
    in.hasRow = true;
    // The subscriber sorts the rows: mode 1 takes a row only with one, mode 0 refuses a row that
    // has one.
    in.rowAbonent = mode == 1 ? QStringLiteral("12345") : QString();
    // The suffix has the form of in.now and lies one second before it, 115959 against 120000; an
    // equal suffix makes mode 2 wait.
    in.rowFileName = mode == 2 ? QStringLiteral("20261020u001.261020_115959")
                               : QStringLiteral("20261020u001");
    return in;
}

} // namespace

class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<HandOverInput>("in");
        QTest::addColumn<HandOver>("expected");
        // Reassigned from ready() before each use, so a change made for one row does not leak into
        // the next.
        HandOverInput in;

        QTest::newRow("CKS ready") << ready(0) << HandOver::SendCKS;
        in = ready(0); in.secondsSinceRx = 3;
        QTest::newRow("CKS rx 3 s ago") << in << HandOver::Nothing;
        in = ready(0); in.hasRow = false;
        QTest::newRow("CKS empty queue") << in << HandOver::Nothing;
        in = ready(0); in.sendInProgress = true;
        QTest::newRow("CKS sending") << in << HandOver::Nothing;
        in = ready(0); in.rowAbonent = QStringLiteral("123");
        QTest::newRow("CKS row with subscriber") << in << HandOver::Nothing;
        in = ready(0); in.tlgMode = 2; in.tlgModeSeconds = 60;
        QTest::newRow("CKS BA 60 s: KG1") << in << HandOver::SetKG1Countdown;
        in = ready(0); in.tlgMode = 2; in.tlgModeSeconds = 31;
        // With tlgMode 2 the queued row is not sent at either time; 60 s asks for the KG1
        // countdown and 31 s is still too early.
        QTest::newRow("CKS BA 31 s") << in << HandOver::Nothing;
        in = ready(0); in.tlgMode = 0; in.tlgModeSeconds = 120;
        QTest::newRow("CKS none 120 s: KG0") << in << HandOver::SetKG0Countdown;
        in = ready(0); in.tlgMode = 0; in.tlgModeSeconds = 90;
        QTest::newRow("CKS none 90 s") << in << HandOver::Nothing;
        in = ready(0); in.tlgMode = 4;
        QTest::newRow("CKS BV") << in << HandOver::Nothing;
        in = ready(0); in.midnightKG0Pending = true; in.time = QTime(23, 55, 0);
        // The waiting window spans midnight, so it is no single from-to range within one day. The
        // four rows fix its edges to the second: 23:55:00 and 00:00:59 are inside, 23:54:59 and
        // 00:01:00 outside. The queued row could go in all four, so a pending KG0 also takes
        // precedence over SendCKS.
        QTest::newRow("midnight 23:55:00 waits") << in << HandOver::MidnightWait;
        in = ready(0); in.midnightKG0Pending = true; in.time = QTime(0, 0, 59);
        QTest::newRow("midnight 00:00:59 waits") << in << HandOver::MidnightWait;
        in = ready(0); in.midnightKG0Pending = true; in.time = QTime(0, 1, 0);
        QTest::newRow("midnight 00:01:00 sends") << in << HandOver::MidnightKG0;
        in = ready(0); in.midnightKG0Pending = true; in.time = QTime(23, 54, 59);
        QTest::newRow("midnight 23:54:59 sends") << in << HandOver::MidnightKG0;

        QTest::newRow("SKK ready") << ready(1) << HandOver::SendSKK;
        in = ready(1); in.rowAbonent.clear();
        QTest::newRow("SKK row without subscriber") << in << HandOver::Nothing;
        in = ready(1); in.callActive = true;
        QTest::newRow("SKK call active") << in << HandOver::Nothing;
        in = ready(1); in.AutoModeState = 2;
        QTest::newRow("SKK automatic call running") << in << HandOver::Nothing;
        in = ready(1); in.callDirection = 1;
        QTest::newRow("SKK call up") << in << HandOver::Nothing;
        in = ready(1); in.sendInProgress = true;
        QTest::newRow("SKK sending") << in << HandOver::Nothing;
        in = ready(1); in.hasRow = false;
        QTest::newRow("SKK empty queue") << in << HandOver::Nothing;
        in = ready(1); in.secondsSinceRx = 0;
        // The silence of 4 s that mode 0 demands has no counterpart in mode 1.
        QTest::newRow("SKK ignores rx") << in << HandOver::SendSKK;

        QTest::newRow("direct ready") << ready(2) << HandOver::SendDirect;
        in = ready(2); in.rowFileName = QStringLiteral("20261020u001.261020_120000");
        QTest::newRow("direct same second waits") << in << HandOver::Nothing;
        in = ready(2); in.sendBufferEmpty = false;
        QTest::newRow("direct buffer busy") << in << HandOver::Nothing;
        in = ready(2); in.transmitDone = false;
        QTest::newRow("direct not transmitted") << in << HandOver::Nothing;
        in = ready(2); in.sendInProgress = true;
        QTest::newRow("direct sending") << in << HandOver::Nothing;
        in = ready(2); in.hasRow = false;
        QTest::newRow("direct empty queue") << in << HandOver::Nothing;

        in = ready(0); in.processMode = 3;
        // Everything else is ready for SendCKS, so the mode alone causes the refusal.
        QTest::newRow("other mode") << in << HandOver::Nothing;

        // While the program closes nothing is handed over, in every mode.
        for (int mode = 0; mode < 3; ++mode) {
            in = ready(mode); in.stopCountdown = 3;
            QTest::newRow(qPrintable(QStringLiteral("closing, mode %1").arg(mode))) << in << HandOver::Nothing;
        }
        in = ready(0); in.midnightKG0Pending = true; in.time = QTime(1, 0); in.stopCountdown = 1;
        // At 01:00 the waiting window is over and KG0 would be due; the countdown still wins.
        QTest::newRow("closing, midnight KG0") << in << HandOver::Nothing;
    }
    void choice()
    {
        QFETCH(HandOverInput, in);
        QFETCH(HandOver, expected);
        QCOMPARE(handOverChoice(in), expected);
    }

    // Quiet ticks show the channel state; traffic animates frames 8..12, 13 in place of 8
    // while short-test errors are counted.
    void trayIcon()
    {
        // Passed to each call and advanced by it, so the order of the calls below matters.
        int frame = 0;
        const int modes[][2] = {{0, 0}, {1, 4}, {2, 3}, {3, 5}, {4, 6}, {5, 0}, {9, 0}};
        for (const auto &m : modes)
            QCOMPARE(trayIconIndex(true, m[0], true, 0, frame), m[1]);
        // A false first argument gives 7 whatever the mode; mode 3 would otherwise show 5.
        QCOMPARE(trayIconIndex(false, 3, true, 0, frame), 7);
        QCOMPARE(frame, 0);
        QList<int> seen;
        for (int i = 0; i < 6; ++i)
            seen << trayIconIndex(true, 3, false, 0, frame);
        // The frame steps before it is shown as 8 plus frame: 0 becomes 1 and shows 9, 4 wraps to
        // 0 and shows 8.
        QCOMPARE(seen, (QList<int>{9, 10, 11, 12, 8, 9}));
        frame = 4;
        // Frame 4 wraps to 0, which would show 8, and the error count of 2 turns that into 13.
        QCOMPARE(trayIconIndex(true, 3, false, 2, frame), 13);
        // Frame 1 shows 9 despite the errors, and traffic also overrides the 7 that a false first
        // argument gives on a quiet tick.
        QCOMPARE(trayIconIndex(false, 3, false, 2, frame), 9);
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
