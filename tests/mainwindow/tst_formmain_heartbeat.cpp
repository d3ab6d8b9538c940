// The once-a-second heartbeat of the main window, tick by tick.
#include "formmain_fixture.h"
#include "channel/CPrfThread.h"
#include "channel/CSendWatch.h"
#include "channel/channelEvents.h"

#include "core/CUtils.h"
#include "mainwindow/CProtocolWidget.h"
#include "widgets/CLabelClickable.h"

#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTimer>

class TestFormMainHeartbeat : public QObject
{
    Q_OBJECT

    WindowEnv env;

    void fixClock(const QDateTime &at)
    {
        Time.setClockSource([at] { return at; });
        Options.TZ = 0;
        Time.update();
        State.YYYYMMDD = Time.strYYYYMMDD;
    }

private slots:
    void cleanup()
    {
        Time.setClockSource(nullptr);
        Time.update();
    }

    // First tick: the line thread starts, the mode is set, the centre gets КГ0 in 5 s.
    void firstTick()
    {
        env.reset(0);
        Options.startInManualMode = false;
        State.manual = true;
        RecordingProcess process;
        FormMain w;
        QVERIFY(w.firstStart);
        QVERIFY(!TlgThread.isRunning() && !TlgThread.isFinished());
        w.slot_on_1sec();
        QVERIFY(!w.firstStart);
        QVERIFY(TlgThread.wait(3000)); // started; ends at once without a running program
        QVERIFY(TlgThread.isFinished());
        QVERIFY(!State.manual);
        QCOMPARE(w.labelMode->text(), QStringLiteral(" АВТОМАТ "));
        QCOMPARE(State.KG0Countdown, 5);
        QCOMPARE(process.calls, (QStringList{"tick", "tick"})); // construction, first tick
        // Later ticks do not start anything again.
        State.KG0Countdown = 0;
        w.slot_on_1sec();
        QCOMPARE(State.KG0Countdown, 0);
    }

    // Quiet ticks show the channel state (7 while the line is down), traffic the animation.
    void trayIcons()
    {
        env.reset(0);
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        auto shown = [&] {
            for (int i = 0; i < FormMain::iconCount; ++i)
                if (w.trayIcon.icon().cacheKey() == w.icons[i].cacheKey())
                    return i;
            return -1;
        };
        State.secondsSinceRx = State.secondsSinceTx = 1;
        w.slot_on_1sec();
        QCOMPARE(shown(), 7);
        TlgThread.connected = true;
        State.tlgMode = 3;
        w.slot_on_1sec();
        QCOMPARE(shown(), 5);
        QList<int> frames;
        for (int i = 0; i < 6; ++i) {
            State.secondsSinceRx = 0; // received in the last second
            w.slot_on_1sec();
            frames << shown();
        }
        QCOMPARE(frames, (QList<int>{9, 10, 11, 12, 8, 9}));
        QCOMPARE(State.secondsSinceRx, 1);
        w.slot_on_1sec();
        QCOMPARE(shown(), 5);
        QCOMPARE(w.prevIconN, 5);
    }

    // The status labels: free slots, clock, counters, rescan countdown.
    void statusLabels()
    {
        env.reset(0);
        fixClock(QDateTime(QDate(2026, 10, 20), QTime(14, 5, 9)));
        RecordingProcess process;
        Options.scanDirsTimeout = 10;
        FormMain w;
        w.firstStart = false;
        TlgThread.reportedFreeSlots = 5;
        State.CKS_in = 7;
        State.CKS_out = 8;
        State.PK_in = 12;
        State.PK_out = 13;
        State.scanDirsCountdown = 0;
        // The rescan counts the files it lists.
        QVERIFY(QDir().mkpath(State.pathOut()));
        for (const char *name : {"20261020u001", "20261020u002", "20261020u003", "20261020u002.b003"}) {
            QFile file(State.pathOut() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        w.slot_on_1sec();
        QCOMPARE(w.labelFreeSlots->text(), QStringLiteral("5"));
        QCOMPARE(w.labelTime->text(), QStringLiteral("14:05:09"));
        QCOMPARE(w.labelLineIn->text(), QStringLiteral("007"));
        QCOMPARE(w.labelLineOut->text(), QStringLiteral("008"));
        QCOMPARE(w.labelPKin->text(), QStringLiteral("012"));
        QCOMPARE(w.labelPKout->text(), QStringLiteral("013"));
        QCOMPARE(w.labelFilesFound->text(), QStringLiteral("004"));
        QCOMPARE(w.labelScanDirsTimeout->text(), QStringLiteral("010"));
        w.slot_on_1sec();
        QCOMPARE(w.labelScanDirsTimeout->text(), QStringLiteral("009"));
        TlgThread.reportedFreeSlots = -1;
        QDir(State.pathOut()).removeRecursively();
    }

    // A quiet tick changes the clock and the rescan countdown, and lays out nothing again.
    void quietTickNoLayout()
    {
        env.reset(0);
        fixClock(QDateTime(QDate(2026, 10, 20), QTime(14, 5, 9)));
        RecordingProcess process;
        Options.scanDirsTimeout = 30;
        FormMain w;
        w.firstStart = false;
        w.resize(800, 600);
        w.show();
        State.scanDirsCountdown = 20;
        w.slot_on_1sec();
        QTest::qWait(100);

        struct LayoutCount : QObject
        {
            int n = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::LayoutRequest)
                    ++n;
                return false;
            }
        } layouts;
        QList<QWidget *> widgets = w.findChildren<QWidget *>();
        widgets << &w;
        for (QWidget *widget : widgets)
            widget->installEventFilter(&layouts);
        for (int i = 1; i <= 3; ++i) {
            fixClock(QDateTime(QDate(2026, 10, 20), QTime(14, 5, 9 + i)));
            w.slot_on_1sec();
            QTest::qWait(20);
        }
        QCOMPARE(w.labelTime->text(), QStringLiteral("14:05:12"));
        QCOMPARE(layouts.n, 0);
        // Kept to their size, they still hold a whole line of text.
        for (QLabel *label : {w.labelTime, static_cast<QLabel *>(w.labelScanDirsTimeout), w.labelFreeSlots})
            QVERIFY(label->height() >= label->fontMetrics().height());
    }

    // Exit from a closed channel: two ticks, the threads asked to stop on both.
    void countdownFromTwo()
    {
        env.reset(0);
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        w.show();
        State.stopCountdown = 2;
        TlgThread.stopRequest = false;
        w.slot_on_1sec();
        QCOMPARE(State.stopCountdown, 1);
        QVERIFY(TlgThread.stopRequest);
        QVERIFY(w.isVisible());
        w.slot_on_1sec();
        QCOMPARE(State.stopCountdown, 0);
        QVERIFY(State.closing);
        QVERIFY(!w.isVisible());
    }

    // Exit with the channel open: torn down on the first tick (КГ2 to the centre, manual
    // mode), the threads stopped on the fourth and fifth, the window closed on the fifth.
    void countdownFromFive()
    {
        env.reset(0);
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        w.show();
        State.tlgMode = 3;
        State.stopCountdown = 5;
        TlgThread.stopRequest = false;
        w.slot_on_1sec();
        QCOMPARE(State.tlgMode, 0);
        QVERIFY(State.manual);
        QVERIFY(sendBuffer().contains(QStringLiteral("СТОП")));
        for (int i = 0; i < 2; ++i)
            w.slot_on_1sec();
        QVERIFY(!TlgThread.stopRequest);
        w.slot_on_1sec();
        QVERIFY(TlgThread.stopRequest);
        QVERIFY(w.isVisible());
        w.slot_on_1sec();
        QVERIFY(!w.isVisible());
        QVERIFY(State.closing);
    }

    // A telegram going out when the countdown starts is left to finish before КГ2 (typed text
    // behind it goes): the centre never gets the part of one followed by an end signal.
    void countdownLetsTheTelegramFinish()
    {
        env.reset(0);
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        State.tlgMode = 3;
        State.stopCountdown = 5;
        const qint64 from = sendBufferAppended();
        queueForLine(QStringLiteral("|ЗЦЗЦ 007 ТЕКСТ НННН  "));
        markFileText(from);
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            TlgThread.sendBuffer.getDataAndClear(9); // "|ЗЦЗЦ 007" is out
        }
        queueForLine(QStringLiteral("НАБРАНО"));
        w.slot_on_1sec();
        QCOMPARE(sendBuffer(), QStringLiteral(" ТЕКСТ НННН  |ЗЦЗЦ КС СТОП НННН  "));
    }

    // At the end of the countdown the program's event loop ends even while a modeless dialog
    // is still shown.
    void countdownEndsEventLoop()
    {
        env.reset(2);
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        w.show();
        QDialog dialog;
        dialog.show();
        State.stopCountdown = 1;
        State.running = true; // as while main runs the event loop
        QTimer::singleShot(0, &w, [&] { w.slot_on_1sec(); });
        QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(1); });
        const int code = QCoreApplication::exec();
        State.running = false;
        QCOMPARE(code, 0);
        QVERIFY(!w.isVisible());
        QVERIFY(dialog.isVisible());
    }

    // The day change runs once, before the procedure's tick; old dated directories go.
    void dayChange()
    {
        env.reset(0);
        fixClock(QDateTime(QDate(2026, 10, 20), QTime(0, 0, 1)));
        Options.keepFilesDays = 30;
        RecordingProcess process;
        QString seenDay;
        process.onTick = [&] { seenDay = State.YYYYMMDD; };
        FormMain w;
        w.firstStart = false;
        QDir().mkpath(Options.pathInp + QStringLiteral("/20260901"));
        QDir().mkpath(Options.pathOut + QStringLiteral("/20260915"));
        QDir().mkpath(Options.pathInp + QStringLiteral("/20261001"));
        State.YYYYMMDD = QStringLiteral("20261019");
        Log.setFileDate(QDate(2026, 10, 19));
        Log.addCacheServiceString(QStringLiteral("вчера"), ProtocolInfo, false);
        w.dateInput->setDate(QDate(2026, 10, 19));
        w.slot_on_1sec();
        QCOMPARE(seenDay, QStringLiteral("20261020"));
        QCOMPARE(State.YYYYMMDD, QStringLiteral("20261020"));
        QVERIFY(!QDir(Options.pathInp + QStringLiteral("/20260901")).exists());
        QVERIFY(!QDir(Options.pathOut + QStringLiteral("/20260915")).exists());
        QVERIFY(QDir(Options.pathInp + QStringLiteral("/20261001")).exists());
        QCOMPARE(w.dateInput->date(), QDate(2026, 10, 20));
        QCOMPARE(w.dateSearchTo->maximumDate(), QDate(2026, 10, 20));
        // "Смена суток" closes the old day's protocol file; today's begins with the open line.
        QFile old(Options.pathPrt + QStringLiteral("/20261019.prt"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(old.readAll()).count(QStringLiteral("Смена суток")), 1);
        QCOMPARE(Log.fileName, Options.pathPrt + QStringLiteral("/20261020.prt"));
        const QString text = protocolText();
        QVERIFY(!text.contains(QStringLiteral("Смена суток")));
        QVERIFY(text.contains(QStringLiteral("Протокол открыт. --- Тип подключения: ЦКС. Версия ЛОРВИ:")
                              + QCoreApplication::applicationVersion()));
        w.slot_on_1sec();
        QVERIFY(!protocolText().contains(QStringLiteral("Смена суток")));
        QCOMPARE(protocolText().count(QStringLiteral("Протокол открыт")), 1);
    }

    void flush_data()
    {
        QTest::addColumn<int>("cacheTime");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("0") << 0 << "1111111111";
        QTest::newRow("1") << 1 << "1111111111";
        QTest::newRow("5") << 5 << "0000100001";
    }
    void flush()
    {
        QFETCH(int, cacheTime);
        QFETCH(QString, pattern);
        env.reset(0);
        Options.protocolFileNoClose = true;
        Options.protocolFileCacheTime = cacheTime;
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        QString seen;
        for (int i = 0; i < 10; ++i) {
            Log.flushPending = false;
            w.slot_on_1sec();
            seen += Log.flushPending ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(seen, pattern);
        Options.protocolFileNoClose = false;
        Log.flushPending = false;
        w.slot_on_1sec();
        QVERIFY(!Log.flushPending);
    }

    // SKK: a call idle for Idle_Time_Before_HangUp seconds is hung up; the count restarts
    // with or without a call.
    void idleHangUp()
    {
        env.reset(1);
        Options.callTimingSets[0].Idle_Time_Before_HangUp = 3;
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        State.callDirection = 2;
        State.idleSeconds = 1;
        w.slot_on_1sec();
        QCOMPARE(State.idleSeconds, 2);
        QVERIFY(sendBuffer().isEmpty());
        w.slot_on_1sec();
        QCOMPARE(State.idleSeconds, 0);
        QCOMPARE(sendBuffer(), QStringLiteral("@H"));
        QVERIFY(protocolText().contains(QStringLiteral("Исходящий отбой (отсутствие приема/передачи 3 сек)")));
        TlgThread.sendBuffer.text.clear();
        State.callDirection = 0;
        State.idleSeconds = 2;
        w.slot_on_1sec();
        QCOMPARE(State.idleSeconds, 0);
        QVERIFY(sendBuffer().isEmpty());
    }

    // A queue that waits says so in the protocol and in the status panel, also while the line is
    // down, and no more in manual mode.
    void queueWaitShown()
    {
        env.reset(0);
        RecordingProcess process;
        process.wait = SendWait::Counts;
        CSendWatch &watch = CSendWatch::program();
        watch.reset();
        watch.firstSeconds = 3;
        watch.repeatSeconds = 2;
        FormMain w;
        w.firstStart = false;
        State.manual = false;
        const QString line = QStringLiteral("Передача стоит 3 сек: нет связи");
        for (int i = 0; i < 3; ++i)
            w.slot_on_1sec();
        QVERIFY(w.labelSendWait->isHidden());
        QVERIFY(w.labelSendWaitCaption->isHidden());
        QVERIFY(!protocolText().contains(line));
        w.slot_on_1sec();
        QCOMPARE(w.labelSendWait->text(), QStringLiteral("3 сек"));
        QCOMPARE(w.labelSendWait->toolTip(), QStringLiteral("Стоит 3 сек: нет связи"));
        QVERIFY(!w.labelSendWait->isHidden());
        QVERIFY(!w.labelSendWaitCaption->isHidden());
        QCOMPARE(protocolText().count(line), 1);
        State.manual = true;
        w.slot_on_1sec();
        QVERIFY(w.labelSendWait->isHidden());
        QVERIFY(w.labelSendWaitCaption->isHidden());
        watch.firstSeconds = 180;
        watch.repeatSeconds = 600;
        watch.reset();
    }

    // While the line is down the short test and the automatic steps do not run and the pause
    // is held at 0; with the line up they run.
    void lineDownSkipsTheRest()
    {
        env.reset(2);
        fixClock(QDateTime(QDate(2026, 10, 20), QTime(10, 1, 30))); // odd minute: test frames
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        State.shortTest = true;
        State.shortTestTx = 0;
        State.autoPause = 5;
        w.labelPrfConnectString->setText(QString());
        w.slot_on_1sec();
        QCOMPARE(State.autoPause, 0);
        QVERIFY(sendBuffer().isEmpty());
        QVERIFY(w.labelPrfConnectString->text().isEmpty());
        QVERIFY(w.protocolWidget->inputStopped);

        TlgThread.connected = true;
        TlgThread.freeSlots = 10;
        State.autoPause = 2;
        w.slot_on_1sec();
        QVERIFY(!w.protocolWidget->inputStopped);
        QVERIFY(sendBuffer().startsWith(QStringLiteral("|РЫ&AO#00")));
        QCOMPARE(w.labelPrfConnectString->text(),
                 QStringLiteral("SHORT TEST. Error cnt=0 TX=%1 RX=0").arg(State.shortTestTx));
        QCOMPARE(State.autoPause, 1);
        State.shortTest = false;
        TlgThread.connected = false;
    }

    // The short test's status leaves the panel at the first tick after the test stopped, with
    // the line up or down: the perforator's own state comes back (empty without a perforator).
    void shortTestStatusLeaves_data()
    {
        QTest::addColumn<bool>("lineUp");
        QTest::addColumn<QString>("prfState");
        QTest::newRow("no perforator, line up") << true << QString();
        QTest::newRow("no perforator, line down") << false << QString();
        QTest::newRow("perforator, line down") << false << QStringLiteral("Перфоратор /dev/ttyUSB1");
    }
    void shortTestStatusLeaves()
    {
        QFETCH(bool, lineUp);
        QFETCH(QString, prfState);
        env.reset(2);
        fixClock(QDateTime(QDate(2026, 10, 20), QTime(10, 1, 30)));
        FormMain w;
        w.firstStart = false;
        {
            QMutexLocker lock(&PrfThread.stateText.mutex);
            PrfThread.stateText.text = prfState;
        }
        w.slotOnPrfState();
        TlgThread.connected = true;
        TlgThread.freeSlots = 10;
        State.shortTest = true;
        w.slot_on_1sec();
        QVERIFY(w.labelPrfConnectString->text().startsWith(QStringLiteral("SHORT TEST.")));
        State.shortTest = false;
        TlgThread.connected = lineUp;
        w.slot_on_1sec();
        QCOMPARE(w.labelPrfConnectString->text(), prfState);
        {
            QMutexLocker lock(&PrfThread.stateText.mutex);
            PrfThread.stateText.text.clear();
        }
        TlgThread.connected = false;
        TlgThread.sendBuffer.text.clear();
    }

    // Any other processMode gets no procedure tick.
    void otherModeNoTick()
    {
        env.reset(3);
        RecordingProcess process;
        FormMain w;
        w.firstStart = false;
        w.slot_on_1sec();
        QVERIFY(process.calls.isEmpty());
    }
};

QTEST_MAIN(TestFormMainHeartbeat)
#include "tst_formmain_heartbeat.moc"
