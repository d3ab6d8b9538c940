// The watch over a queue that waits without a word: when its line comes, what it names, when it
// comes again and what ends it; and what each procedure says its next file waits for.
#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CSendWatch.h"
#include "core/CState.h"
#include "core/CTime.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(SendWait)

namespace {

using Step = std::function<void(int second, CSendWatch::Input &)>;

// A due file on a line that is up and quiet, the procedure waiting for the centre's counts.
CSendWatch::Input waiting()
{
    CSendWatch::Input in;
    in.watching = true;
    in.procedure = SendWait::Counts;
    in.firstFile = QStringLiteral("20261020u001");
    in.lineUp = true;
    return in;
}

// The seconds at which the watch wrote a line over the ticks from second `from` to `to`, each
// tick's input made by step; the lines in *lines. At second 0 the file appears.
QList<int> run(CSendWatch &watch, int to, const Step &step, QStringList *lines = nullptr, int from = 0)
{
    QList<int> at;
    for (int s = from; s <= to; ++s) {
        CSendWatch::Input in = waiting();
        if (step)
            step(s, in);
        const QString line = watch.tick(in);
        if (!line.isEmpty()) {
            at << s;
            if (lines)
                *lines << line;
        }
    }
    return at;
}

CTableViewModelItem_Send row(const QString &name, const QString &abonent = QString())
{
    CTableViewModelItem_Send r;
    r.fileName = name;
    r.fileInfo.abonent = abonent;
    r.fileInfo.tries = 1;
    r.fileInfo.startTime = Time.now.addSecs(-60);
    return r;
}

} // namespace

class TestSendWatch : public QObject
{
    Q_OBJECT

private slots:
    // 3 minutes without anything going: one line, again every 10 minutes, shown meanwhile.
    void firstAndRepeated()
    {
        CSendWatch watch;
        QCOMPARE(watch.firstSeconds, 180);
        QCOMPARE(watch.repeatSeconds, 600);
        QStringList lines;
        QCOMPARE(run(watch, 179, nullptr, &lines), QList<int>());
        QCOMPARE(watch.status(), QString());
        QCOMPARE(watch.statusTime(), QString());
        QCOMPARE(run(watch, 1479, nullptr, &lines, 180), (QList<int>{180, 780, 1380}));
        QCOMPARE(lines, (QStringList{QStringLiteral("Передача стоит 3 мин: ЦКС не отвечает на запросы счетчиков"),
                                     QStringLiteral("Передача стоит 13 мин: ЦКС не отвечает на запросы счетчиков"),
                                     QStringLiteral("Передача стоит 23 мин: ЦКС не отвечает на запросы счетчиков")}));
        QCOMPARE(watch.status(), QStringLiteral("Стоит 24 мин: нет счетчиков ЦКС"));
        QCOMPARE(watch.statusTime(), QStringLiteral("24 мин"));
    }

    // What goes or ends the wait starts the count again; text that stays where it is does not.
    void whatCountsAsGoing_data()
    {
        QTest::addColumn<int>("changeAt"); // the change happens at this second only
        QTest::addColumn<QString>("what");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("file text leaves the send buffer") << 100 << "text" << QList<int>{280};
        QTest::newRow("file text queued and gone within the second") << 100 << "queued" << QList<int>{280};
        QTest::newRow("the queue's first file changes") << 100 << "file" << QList<int>{280};
        QTest::newRow("nothing due for a second") << 100 << "nothing" << QList<int>{280};
        QTest::newRow("manual mode for a second") << 100 << "manual" << QList<int>{280};
        QTest::newRow("control groups go out") << 100 << "control" << QList<int>{180};
        QTest::newRow("another wait") << 100 << "reason" << QList<int>{180};
    }
    void whatCountsAsGoing()
    {
        QFETCH(int, changeAt);
        QFETCH(QString, what);
        QFETCH(QList<int>, lines);
        CSendWatch watch;
        const Step step = [&](int s, CSendWatch::Input &in) {
            in.fileTextLeft = s >= changeAt && what == QLatin1String("text") ? 40 : 0;
            in.fileTextEnd = s >= changeAt && what == QLatin1String("queued") ? 500 : 0;
            if (what == QLatin1String("file") && s >= changeAt)
                in.firstFile = QStringLiteral("20261020u002");
            if (what == QLatin1String("control")) {
                in.bufferLength = s % 20 == 0 ? 7 : 0;
                in.bufferFront = 7 * (s / 20);
            }
            if (s == changeAt) {
                if (what == QLatin1String("nothing"))
                    in.procedure = SendWait::Nothing;
                if (what == QLatin1String("manual"))
                    in.watching = false;
                if (what == QLatin1String("reason"))
                    in.procedure = SendWait::Reception;
            }
        };
        QCOMPARE(run(watch, 300, step), lines);
    }

    // What the line does comes before the procedure's own wait.
    void reason_data()
    {
        QTest::addColumn<int>("stuckFrom");  // text in the send buffer that stops moving (0: none)
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<bool>("allOnLine");
        QTest::addColumn<bool>("lineUp");
        QTest::addColumn<SendWait>("expected");
        QTest::newRow("procedure's") << 0 << true << true << true << SendWait::Counts;
        QTest::newRow("line down") << 160 << true << false << false << SendWait::Line;
        QTest::newRow("adapter without free slots") << 120 << true << false << true << SendWait::FreeSlots;
        QTest::newRow("no allowance over TCP") << 120 << false << true << true << SendWait::Allowance;
        QTest::newRow("stuck for 30 s") << 150 << true << true << true << SendWait::FreeSlots;
        QTest::newRow("stuck for 29 s") << 151 << true << true << true << SendWait::Counts;
        QTest::newRow("not reported on the line") << 0 << true << false << true << SendWait::LineReport;
        QTest::newRow("TCP reports nothing") << 0 << false << false << true << SendWait::Counts;
    }
    void reason()
    {
        QFETCH(int, stuckFrom);
        QFETCH(bool, adapter);
        QFETCH(bool, allOnLine);
        QFETCH(bool, lineUp);
        QFETCH(SendWait, expected);
        CSendWatch watch;
        QStringList lines;
        const Step step = [&](int s, CSendWatch::Input &in) {
            in.adapter = adapter;
            in.allOnLine = allOnLine;
            in.lineUp = lineUp;
            in.bufferLength = 10;
            in.bufferFront = stuckFrom > 0 && s >= stuckFrom ? stuckFrom : s;
        };
        QCOMPARE(run(watch, 180, step, &lines).size(), 1);
        QCOMPARE(watch.wait(), expected);
        QCOMPARE(lines.first(), QStringLiteral("Передача стоит 3 мин: ") + sendWaitText(expected));
    }

    // Shortened for tests, the time is told in seconds under a minute.
    void shortTimes()
    {
        CSendWatch watch;
        watch.firstSeconds = 20;
        watch.repeatSeconds = 15;
        QStringList lines;
        QCOMPARE(run(watch, 50, nullptr, &lines), (QList<int>{20, 35, 50}));
        QCOMPARE(lines.first(), QStringLiteral("Передача стоит 20 сек: ЦКС не отвечает на запросы счетчиков"));
        watch.reset();
        QCOMPARE(watch.status(), QString());
        QCOMPARE(watch.firstSeconds, 20);
    }

    // What each procedure says: a due file and what holds it, Nothing when none is due or the
    // wait is the clock's.
    void procedures()
    {
        Time.update();
        const QString day = Time.now.toString(QStringLiteral("yyyyMMdd"));
        const CTableViewModelItem_Send centre = row(day + QStringLiteral("u001"));
        const CTableViewModelItem_Send subscriber = row(day + QStringLiteral("u001"), QStringLiteral("555000"));
        State.tlgMode = 3;
        State.secondsSinceRx = 10;
        QCOMPARE(ProcessCKS.sendWait(nullptr), SendWait::Nothing);
        QCOMPARE(ProcessCKS.sendWait(&subscriber), SendWait::Nothing);
        QCOMPARE(ProcessCKS.sendWait(&centre), SendWait::Going);
        State.secondsSinceRx = 2;
        QCOMPARE(ProcessCKS.sendWait(&centre), SendWait::Reception);
        State.tlgMode = 2;
        QCOMPARE(ProcessCKS.sendWait(&centre), SendWait::Channel);
        State.tlgMode = 3;
        State.awaiting.phase = CAwaitingTelegram::Phase::Out;
        QCOMPARE(ProcessCKS.sendWait(nullptr), SendWait::Counts);
        // The КГ0 pending at midnight waits on the clock until 00:01; left pending after it (the
        // line down over midnight) it hides nothing.
        State.midnightKG0Pending = true;
        Time.time = QTime(23, 58);
        QCOMPARE(ProcessCKS.sendWait(nullptr), SendWait::Nothing);
        Time.time = QTime(3, 0);
        QCOMPARE(ProcessCKS.sendWait(nullptr), SendWait::Counts);
        State.midnightKG0Pending = false;
        Time.update();
        State.awaiting = CAwaitingTelegram();

        QCOMPARE(ProcessSKK.sendWait(&centre), SendWait::Nothing);
        QCOMPARE(ProcessSKK.sendWait(&subscriber), SendWait::Going);
        CTableViewModelItem_Send later = subscriber;
        later.fileInfo.startTime = Time.now.addSecs(300);
        QCOMPARE(ProcessSKK.sendWait(&later), SendWait::Nothing);
        later = subscriber;
        later.fileInfo.tries = 0;
        QCOMPARE(ProcessSKK.sendWait(&later), SendWait::Nothing);
        State.callDirection = 1;
        QCOMPARE(ProcessSKK.sendWait(&subscriber), SendWait::Busy);
        State.callDirection = 0;
        for (const auto &st : {std::make_pair(1, SendWait::Call), std::make_pair(4, SendWait::Answerback),
                               std::make_pair(11, SendWait::Reception), std::make_pair(15, SendWait::Answerback)}) {
            State.AutoModeState = st.first;
            QCOMPARE(ProcessSKK.sendWait(nullptr), st.second);
        }
        State.AutoModeState = 0;

        const QString stamp = Time.now.toString(QStringLiteral("yyMMdd_hhmmss"));
        const CTableViewModelItem_Send due = row(day + QStringLiteral("u001.000101_000000"));
        const CTableViewModelItem_Send notYet = row(day + QStringLiteral("u001.") + stamp);
        QCOMPARE(ProcessDirect.sendWait(&due), SendWait::Going);
        QCOMPARE(ProcessDirect.sendWait(&notYet), SendWait::Nothing);
        State.sendInProgress = true;
        QCOMPARE(ProcessDirect.sendWait(nullptr), SendWait::Going);
        State.sendInProgress = false;
    }
};

QTEST_GUILESS_MAIN(TestSendWatch)
#include "tst_sendwatch.moc"
