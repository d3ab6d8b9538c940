// The main window stopped by the system: a signal (or a burst of them) starts the close of
// "Выход" without its question, a second one ends the close at once with the state saved, the
// session's end and an event loop ended from outside are followed by that close, a prompt
// closed while the window is in the tray ends nothing; and a protocol file that cannot be
// written is told in the window.
#include "formmain_fixture.h"

#include "channel/CPrfThread.h"
#include "platform/CStopSignals.h"
#include "tests/support/TestFiles.h"

#include <QDialog>
#include <QFile>
#include <QTimer>

#include <csignal>

namespace {

// The main window shown past its first start, the running procedure a recording one.
struct ShownWindow
{
    RecordingProcess process;
    FormMain w;
    ShownWindow()
    {
        w.firstStart = false;
        w.show();
    }
};

} // namespace

class TestFormMainStop : public QObject
{
    Q_OBJECT

    WindowEnv env;

private slots:
    void signalStartsTheCloseOfExit_data()
    {
        QTest::addColumn<int>("tlgMode");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<bool>("withSighup");
        QTest::newRow("channel closed") << 0 << 2 << false;
        QTest::newRow("channel open") << 3 << 5 << false;
        // the system's stop of a session: one request
        QTest::newRow("SIGTERM and SIGHUP at once") << 3 << 5 << true;
    }

    // SIGTERM raised in this process starts the countdown of "Выход"; nothing is asked.
    void signalStartsTheCloseOfExit()
    {
        QFETCH(int, tlgMode);
        QFETCH(int, countdown);
        QFETCH(bool, withSighup);
        env.reset(0);
        ShownWindow shown;
        FormMain &w = shown.w;
        State.tlgMode = tlgMode;
        CStopSignals stopSignals;
        QVERIFY(stopSignals.install());
        connect(&stopSignals, &CStopSignals::received, &w, [&w](int signo) { w.systemStop(CStopSignals::name(signo)); });
        QVERIFY(::raise(SIGTERM) == 0);
        QVERIFY(!withSighup || ::raise(SIGHUP) == 0);
        QTRY_COMPARE(State.stopCountdown, countdown);
        QTest::qWait(50);
        QVERIFY(env.prompt.calls.isEmpty());
        QVERIFY(protocolText().contains(QStringLiteral("Запрос на остановку приложения: SIGTERM")));
        QCOMPARE(protocolText().count(QStringLiteral("остановку приложения")), 1);
        QVERIFY(!w.stoppedAtOnce());
        // From here it is the countdown of "Выход" (КС СТОП on its first tick with the channel open).
        w.slot_on_1sec();
        QCOMPARE(sendBuffer().contains(QStringLiteral("КС СТОП")), tlgMode == 3);
    }

    // A close the operator started goes on as it is; a second stop then ends it at once, after
    // the state file has been written.
    void secondStopEndsAtOnce()
    {
        env.reset(0);
        ShownWindow shown;
        FormMain &w = shown.w;
        State.tlgMode = 3;
        State.stopCountdown = 5; // the operator's "Выход"
        w.slot_on_1sec();
        w.systemStop(QStringLiteral("SIGTERM"));
        QCOMPARE(State.stopCountdown, 4);
        QVERIFY(w.isVisible());

        QTest::qWait(600); // past a burst of the first stop
        State.PK_in = 17;
        QFile::remove(QStringLiteral("lorvi_state.ini"));
        TlgThread.stopRequest = false;
        w.systemStop(QStringLiteral("SIGINT"));
        QVERIFY(w.stoppedAtOnce());
        QVERIFY(State.closing);
        QVERIFY(!w.isVisible());
        QVERIFY(TlgThread.stopRequest);
        QCOMPARE(State.stopCountdown, 0);
        QCOMPARE(stateFileValue(env.dir.path(), QStringLiteral("STATE/PK_in")).toInt(), 17);
        QVERIFY(protocolText().contains(
            QStringLiteral("Повторный запрос на остановку приложения: SIGINT, выход без ожидания")));
        QVERIFY(env.prompt.calls.isEmpty());
    }

    // The event loop ended from outside (as the desktop session's end does): the close of
    // "Выход" follows in a loop of its own, and only then does the run end.
    void loopEndedFromOutside()
    {
        env.reset(2);
        ShownWindow shown;
        FormMain &w = shown.w;
        State.running = true;
        Time.timer.start(50);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
        const int code = w.runUntilClosed();
        Time.timer.stop();
        State.running = false;
        QCOMPARE(code, 0);
        QVERIFY(State.closing);
        QVERIFY(protocolText().contains(QStringLiteral("Запрос на остановку приложения: завершение сеанса")));
        QVERIFY(env.prompt.calls.isEmpty());
    }

    // The session manager's end of the session (the application's quit from outside) starts
    // the close of "Выход" and leaves the window to end the loop; a prompt closed while the
    // window is in the tray does not end it.
    void quitFromOutsideClosesAsExit()
    {
        env.reset(0);
        ShownWindow shown;
        FormMain &w = shown.w;
        w.hide(); // in the tray
        QDialog prompt;
        prompt.show();
        bool stillRunning = false;
        QTimer::singleShot(0, &prompt, &QDialog::accept);
        QTimer::singleShot(200, qApp, [&] {
            stillRunning = true;
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            QCoreApplication::exit(3);
        });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
        const int code = QApplication::exec();
        QCOMPARE(code, 3);
        QVERIFY(stillRunning);
        QCOMPARE(State.stopCountdown, 2);
        QVERIFY(!State.closing);
        QVERIFY(protocolText().contains(QStringLiteral("Запрос на остановку приложения: завершение сеанса")));
        QVERIFY(env.prompt.calls.isEmpty());
    }

    // A protocol file that cannot be written is an error line in the window, once, whether it
    // failed before the window was built or after; the file gets every line once it can be
    // written again.
    void unwritableProtocolIsTold()
    {
        env.reset(0);
        const QString saved = Log.fileName;
        Log.fileName = env.dir.filePath(QStringLiteral("absent/20261218.prt"));
        const QString told = QStringLiteral("Не удалось записать файл протокола ") + Log.fileName;
        Log.addCacheServiceString(QStringLiteral("до окна"), ProtocolInfo, false);
        {
            FormMain w;
            QTRY_COMPARE(protocolText().count(told), 1);
            Log.addCacheServiceString(QStringLiteral("еще"), ProtocolInfo, false);
            QCoreApplication::processEvents();
            QCOMPARE(protocolText().count(told), 1);

            QVERIFY(QDir(env.dir.path()).mkdir(QStringLiteral("absent")));
            Log.addCacheServiceString(QStringLiteral("снова"), ProtocolInfo, false);
            const QString onDisk = QString::fromUtf8(readWholeFile(Log.fileName));
            QVERIFY(onDisk.contains(QStringLiteral("до окна")));
            QVERIFY(onDisk.contains(told));
            QVERIFY(onDisk.contains(QStringLiteral("снова")));

            // Failing again after a good write is told again.
            QVERIFY(QDir(env.dir.filePath(QStringLiteral("absent"))).removeRecursively());
            Log.addCacheServiceString(QStringLiteral("опять"), ProtocolInfo, false);
            QTRY_COMPARE(protocolText().count(told), 2);
        }
        Log.fileName = saved;
        Log.Save();
    }
};

QTEST_MAIN(TestFormMainStop)
#include "tst_formmain_stop.moc"
