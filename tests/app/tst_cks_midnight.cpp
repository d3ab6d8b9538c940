// The program itself with the simulated centre over midnight: the centre took u001 at 23:55
// and holds its counts past midnight, while the renumbering message, which has the old day's
// count, never reaches the program (its day changed while the link or the program was down).
// Running on into the new day, or killed at 23:59:48 and started after midnight, the program
// never sends u001 again: the old day's counts settle it where the centre still gives them,
// else it fails visibly for the operator to check with the centre. With the renumbering it is
// settled. And a certain disagreement of the counts, answered twice, is said once.
//
// The program's clock comes from TZ: a zone of its own with the local time wanted at the start,
// and a daylight-saving rule that moves it on at a given moment (the minutes between, which
// the test does not wait for, are those the program would spend waiting anyway).
#include "cks_program.h"
#include "tests/support/RealProgram.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

using namespace cksprogram;

namespace {

QString offsetText(qint64 seconds)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    seconds = qAbs(seconds);
    return sign + QStringLiteral("%1:%2:%3")
                      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The program's clock for one start: local time `at` now, and with jumpAt valid a jump at that
// local time (of the same day) on to jumpTo.
class ProgramClock
{
public:
    explicit ProgramClock(const QTime &at, const QTime &jumpAt = QTime(), const QTime &jumpTo = QTime())
    {
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        offset = utc.time().msecsSinceStartOfDay() / 1000 - QTime(0, 0).secsTo(at);
        while (offset >= 12 * 3600)
            offset -= 86400;
        while (offset < -12 * 3600)
            offset += 86400;
        start = local(utc);
        zone = QStringLiteral("LRV") + offsetText(offset);
        if (!jumpAt.isValid())
            return;
        jump = (QTime(0, 0).secsTo(jumpTo) - QTime(0, 0).secsTo(jumpAt) + 86400) % 86400;
        const QDateTime jumpLocal(start.date(), jumpAt, Qt::UTC);
        jumpUtc = jumpLocal.addSecs(offset);
        const int n = jumpLocal.date().dayOfYear() - 1;
        zone = QStringLiteral("LRS%1LRD%2,%3/%4,%5/12:00:00")
                   .arg(offsetText(offset), offsetText(offset - jump))
                   .arg(n)
                   .arg(jumpAt.toString(QStringLiteral("hh:mm:ss")))
                   .arg((n + 2) % jumpLocal.date().daysInYear());
    }
    QString tz() const { return zone; }
    // The program's local time now.
    QDateTime now() const { return local(QDateTime::currentDateTimeUtc()); }
    // The day of the start, and the next.
    QString day(int plus = 0) const { return start.date().addDays(plus).toString(QStringLiteral("yyyyMMdd")); }

private:
    QDateTime local(const QDateTime &utc) const
    {
        const QDateTime u(utc.date(), utc.time(), Qt::UTC);
        return u.addSecs(-offset + (jumpUtc.isValid() && u >= jumpUtc ? jump : 0));
    }
    qint64 offset = 0;
    qint64 jump = 0;
    QDateTime jumpUtc;
    QDateTime start;
    QString zone;
};

struct Night
{
    const char *name;
    QString centreArgs;  // besides --open-on-connect
    QString steps;       // ";" between them, below
    bool settled;        // else failed visibly
    int taken;           // telegrams the centre took
    QString errorLine;   // the one error line; %1 the old day, %2 the file's name
    bool overMidnight;   // the counters on disk are the new day's
};

// Steps: "start T [T1 T2]" the program with its clock at T (jumping at T1 to T2); "taken" the
// centre has taken u001 before the jump (the program hands nothing over from 23:56 on); "day"
// the program has changed its day; "until T" its clock reads T; "kill"; "opened N" the channel
// opened the N-th time; "centre CMD" a command to the centre; "settled" the file filed in its
// day's directory; "end" the file settled or failed (or handed over again), then 5 s more and
// the stop.
class NightRun
{
public:
    explicit NightRun(const Night &n)
        : night(n),
          centre(QStringList{QStringLiteral("--open-on-connect"), QStringLiteral("--time-limit"), QStringLiteral("240")}
                 + n.centreArgs.split(QLatin1Char(' '), Qt::SkipEmptyParts)),
          steps(n.steps.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    {
    }
    // Starts the centre, holding its counts, and queues u001 of the day the program starts on.
    QString begin(const QString &day)
    {
        const QString failed = centre.start();
        if (!failed.isEmpty())
            return failed;
        centre.centre.command(QStringLiteral("hold"));
        name = day + QStringLiteral("u001");
        oldDay = day;
        if (!QDir().mkpath(dir() + QStringLiteral("/out"))
            || !writeAgedFile(dir() + QStringLiteral("/out/") + name, text.toUtf8(), 10))
            return QStringLiteral("no queued file");
        return QString();
    }
    QString dir() const { return centre.dir(); }
    SimPeer &peer() { return centre.centre; }
    bool done() const { return next >= steps.size(); }
    // The next step when it can go now; a failure text when it cannot ever.
    QString step()
    {
        if (done())
            return QString();
        const QStringList w = steps.at(next).trimmed().split(QLatin1Char(' '));
        const QString &what = w.first();
        const auto time = [](const QString &t) { return QTime::fromString(t, QStringLiteral("hh:mm:ss")); };
        bool went = true;
        if (what == QLatin1String("start")) {
            clock = std::make_unique<ProgramClock>(time(w.at(1)), w.size() > 3 ? time(w.at(2)) : QTime(),
                                                   w.size() > 3 ? time(w.at(3)) : QTime());
            lorvi = std::make_unique<RealProgram>(dir());
            lorvi->setEnv(QStringLiteral("TZ"), clock->tz());
            if (!lorvi->start())
                return QStringLiteral("the program did not start");
        } else if (what == QLatin1String("taken")) {
            went = linesStarting(peer(), QStringLiteral("TLG-RX 001")) > 0;
            const QTime now = clock->now().time();
            if (!went && (now >= QTime(23, 56, 5) || now < QTime(12, 0)))
                return QStringLiteral("u001 not taken before 23:56");
        } else if (what == QLatin1String("day")) {
            went = stateFileValue(dir(), QStringLiteral("STATE/YYYYMMDD")).toString() == clock->day(1);
        } else if (what == QLatin1String("until")) {
            const QTime now = clock->now().time();
            went = now >= time(w.at(1)) || now < QTime(12, 0);
        } else if (what == QLatin1String("settled")) {
            went = QFile::exists(filedName());
        } else if (what == QLatin1String("kill")) {
            if (!lorvi->kill())
                return QStringLiteral("not killed");
        } else if (what == QLatin1String("opened")) {
            went = linesStarting(peer(), QStringLiteral("OPENED")) >= w.at(1).toInt();
        } else if (what == QLatin1String("centre")) {
            peer().command(QStringList(w.mid(1)).join(QLatin1Char(' ')));
        } else if (what == QLatin1String("end")) {
            // Not waited for here: the other runs go on meanwhile.
            if (!endedAt.isValid()) {
                if (!ended())
                    return QString();
                endedAt.start();
            }
            if (endedAt.elapsed() > 5000 && !stopAsked) {
                stopAsked = true;
                QFile(dir() + QStringLiteral("/lorvi.unlck")).open(QIODevice::WriteOnly);
            }
            went = stopAsked && lorvi->process().state() == QProcess::NotRunning;
            if (went && (lorvi->process().exitStatus() != QProcess::NormalExit || lorvi->process().exitCode() != 0))
                return QStringLiteral("did not stop as asked");
            if (!went && endedAt.elapsed() > 45000)
                return QStringLiteral("did not stop");
        } else {
            return QStringLiteral("unknown step ") + what;
        }
        if (went)
            ++next;
        return QString();
    }
    // What is wrong once it has ended, empty when nothing is.
    QString problem()
    {
        const QString protocol = protocolFilesText(dir());
        const QString tail = QLatin1Char('\n') + protocol.right(2500);
        if (protocol.count(QStringLiteral("Отправка файла: ") + name) != 1)
            return QStringLiteral("handed over %1 times").arg(protocol.count(QStringLiteral("Отправка файла: ") + name)) + tail;
        if (centreTaken(peer()).size() != night.taken || linesStarting(peer(), QStringLiteral("TLG-RX-BAD")) != 1 - night.taken)
            return QStringLiteral("the centre took it %1 times").arg(centreTaken(peer()).size()) + tail;
        if (night.taken == 1 && centreTaken(peer()).first().second != textSha(text))
            return QStringLiteral("the centre took another text") + tail;
        const QString filed = filedName();
        const QString failed = dir() + QStringLiteral("/out/") + name + QStringLiteral(".b001");
        if (QFile::exists(filed) != night.settled || QFile::exists(failed) == night.settled)
            return QStringLiteral("left in out: ") + leftInOut(dir()).join(QLatin1Char(' ')) + tail;
        QStringList errors;
        for (const QString &line : protocol.split(QLatin1Char('\n')))
            if (line.startsWith(QChar(4)))
                errors << line.mid(10);
        const QString expected = night.errorLine.contains(QStringLiteral("%1")) ? night.errorLine.arg(oldDay, name) : night.errorLine;
        if (errors != (expected.isEmpty() ? QStringList() : QStringList{expected}))
            return QStringLiteral("error lines: ") + errors.join(QLatin1Char('|')) + tail;
        // Manual mode when it failed, else with the stop.
        const QString manual = QStringLiteral("Установлен РУЧНОЙ режим");
        if (protocol.count(manual) != 1
            || (protocol.indexOf(manual) < protocol.indexOf(QStringLiteral("Запрос на остановку приложения"))) == night.settled)
            return QStringLiteral("manual mode %1 times").arg(protocol.count(manual)) + tail;
        // The new day's counters are the new day's: nothing of it went.
        if (night.overMidnight
            && (stateFileValue(dir(), QStringLiteral("STATE/PK_out")).toInt() != 0
                || stateFileValue(dir(), QStringLiteral("STATE/CKS_in")).toInt() != 0))
            return QStringLiteral("PK_out %1, CKS_in %2")
                       .arg(stateFileValue(dir(), QStringLiteral("STATE/PK_out")).toInt())
                       .arg(stateFileValue(dir(), QStringLiteral("STATE/CKS_in")).toInt())
                   + tail;
        return QString();
    }

    // Given up after a failed step.
    void abandon() { next = int(steps.size()); }

    const Night &night;
    CentreAndDir centre;
    QString name;

private:
    QString filedName() const
    {
        return dir() + QStringLiteral("/out/") + oldDay + QLatin1Char('/') + name + QStringLiteral(".001");
    }
    // Settled, failed, or gone out once more.
    bool ended() const
    {
        const QString out = dir() + QStringLiteral("/out");
        return !QDir(out + QLatin1Char('/') + oldDay).entryList(QDir::Files).isEmpty()
               || !QDir(out).entryList({QStringLiteral("*.b*")}, QDir::Files).isEmpty()
               || protocolFilesText(dir()).count(QStringLiteral("Отправка файла: ")) > 1;
    }

    const QString text = QStringLiteral("ТЕЛЕГРАММА ПЕРЕД ПОЛУНОЧЬЮ");
    QStringList steps;
    int next = 0;
    std::unique_ptr<ProgramClock> clock;
    std::unique_ptr<RealProgram> lorvi;
    QString oldDay;
    QElapsedTimer endedAt;
    bool stopAsked = false;
};

} // namespace

class TestCksMidnight : public QObject
{
    Q_OBJECT

private slots:
    // Every run at once, each against its own centre; a failure names every run that went
    // wrong.
    void neverSentTwice()
    {
        const QString evening = QStringLiteral("start 23:55:20 23:56:03 00:06:40;taken;");
        const QString killed = QStringLiteral("start 23:55:20 23:56:03 23:59:40;taken;until 23:59:48;kill;");
        const QString notConfirmed = QStringLiteral("Телеграмма 001 за %1 не подтверждена счетчиками ЦКС за те сутки, файл %2 "
                                                    "не отправлен повторно, проверьте его получение в ЦКС");
        const QList<Night> nights{
            // The centre's day changes after its late answer: nothing changes for the program.
            {"running: the old day's counts late", QString(),
             evening + QStringLiteral("day;centre release;settled;centre newday;end"), true, 1, QString(), true},
            {"running: the centre's new day without the renumbering", QString(),
             evening + QStringLiteral("day;centre newday;centre release;end"), false, 1, notConfirmed, true},
            {"running: the renumbering", QString(), evening + QStringLiteral("day;centre newday say;centre release;end"), true, 1,
             QString(), true},
            {"killed: the old day's counts late", QString(),
             killed + QStringLiteral("start 00:00:30;opened 2;centre release;settled;centre newday;end"), true, 1, QString(), true},
            {"killed: the centre's new day without the renumbering", QString(),
             killed + QStringLiteral("centre newday;start 00:06:30;opened 2;centre release;end"), false, 1, notConfirmed, true},
            // The centre refuses u001 and repeats each answer 3 s later: the disagreement the
            // certain answer proves is one fault.
            {"noon: a certain disagreement, answered twice", QStringLiteral("--vash 5 --counts-repeat 3"),
             QStringLiteral("start 12:00:00;opened 1;centre release;end"), false, 0,
             QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: ВАШ 005, ПК исх 001"), false},
        };
        std::vector<std::unique_ptr<NightRun>> runs;
        for (const Night &n : nights) {
            runs.push_back(std::make_unique<NightRun>(n));
            const QString firstStart = n.steps.section(QLatin1Char(' '), 1, 1);
            const QString failed = runs.back()->begin(ProgramClock(QTime::fromString(firstStart, QStringLiteral("hh:mm:ss"))).day());
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        QElapsedTimer t;
        t.start();
        QStringList wrong;
        while (t.elapsed() < 200000) {
            bool all = true;
            for (const auto &r : runs) {
                if (r->done())
                    continue;
                const QString failed = r->step();
                if (!failed.isEmpty()) {
                    wrong << QString::fromLatin1(r->night.name) + QStringLiteral(": ") + failed + QLatin1Char('\n')
                                 + protocolFilesText(r->dir()).right(2500);
                    r->abandon();
                }
                all = all && r->done();
            }
            if (all)
                break;
            runs.front()->peer().pump(100);
        }
        for (const auto &r : runs) {
            if (!wrong.filter(QString::fromLatin1(r->night.name) + QLatin1Char(':')).isEmpty())
                continue;
            if (!r->done()) {
                wrong << QString::fromLatin1(r->night.name) + QStringLiteral(": not over\n")
                             + protocolFilesText(r->dir()).right(2500);
                continue;
            }
            const QString p = r->problem();
            if (!p.isEmpty())
                wrong << QString::fromLatin1(r->night.name) + QStringLiteral(": ") + p;
        }
        QStringList names;
        for (const QString &w : wrong) {
            qInfo("%s\n", qPrintable(w));
            names << w.section(QLatin1Char(':'), 0, 1);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(names.join(QStringLiteral("; "))));
        for (const auto &r : runs)
            r->peer().stop();
    }
};

QTEST_GUILESS_MAIN(TestCksMidnight)
#include "tst_cks_midnight.moc"
