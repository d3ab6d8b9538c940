// The main window's answer to a stop request of another instance: looked for every fifth tick,
// the window closes on the fifth tick of the countdown that starts then.
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "mainwindow/FormMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool logged(const QString &text)
{
    return Log.lines.join(QString()).contains(text) || Log.cachedLine.contains(text);
}

const QString requestLine = QStringLiteral("Запрос на остановку приложения");

} // namespace

class TestStopRequest : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString before;

private slots:
    void initTestCase()
    {
        before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        QFile request(QStringLiteral("lorvi.unlck"));
        QVERIFY(request.open(QIODevice::WriteOnly));
    }
    void cleanupTestCase() { QDir::setCurrent(before); }
    void init()
    {
        Log.lines.clear();
        Log.cachedLine.clear();
        State.stopCountdown = 0;
        State.closing = false;
    }

    void requestSeenOnFifthTickClosesFiveLater()
    {
        Options.checkStopFile = true;
        FormMain window;
        window.show();
        for (int tick = 1; tick <= 4; ++tick)
            window.slot_on_1sec();
        QCOMPARE(State.stopCountdown, 0);
        QVERIFY(!logged(requestLine));

        // Seen on the fifth tick: the countdown of 5 starts and runs its first step at once.
        window.slot_on_1sec();
        QCOMPARE(State.stopCountdown, 4);
        QVERIFY(logged(requestLine));
        QVERIFY(QFile::exists(QStringLiteral("lorvi.unlck"))); // left for main to remove

        for (int tick = 1; tick <= 3; ++tick)
            window.slot_on_1sec();
        QVERIFY(window.isVisible());
        QVERIFY(!State.closing);
        window.slot_on_1sec();
        QCOMPARE(State.stopCountdown, 0);
        QVERIFY(State.closing);
        QVERIFY(!window.isVisible());
    }

    void requestIgnoredWhenGuardOff()
    {
        Options.checkStopFile = false;
        FormMain window;
        window.show();
        for (int tick = 0; tick < 12; ++tick)
            window.slot_on_1sec();
        QCOMPARE(State.stopCountdown, 0);
        QVERIFY(window.isVisible());
        QVERIFY(!logged(requestLine));
    }

    // The operator's exit started a countdown of 2: no look for the request meanwhile.
    void notLookedForDuringCountdown()
    {
        Options.checkStopFile = true;
        FormMain window;
        window.show();
        for (int tick = 0; tick < 4; ++tick)
            window.slot_on_1sec();
        State.stopCountdown = 2;
        window.slot_on_1sec();
        QVERIFY(window.isVisible());
        window.slot_on_1sec();
        QVERIFY(State.closing);
        QVERIFY(!window.isVisible());
        QVERIFY(!logged(requestLine));
    }
};

QTEST_MAIN(TestStopRequest)
#include "tst_stoprequest.moc"
