#pragma once

// Many runs of the program itself at once, each against its own simulated centre with its own
// habits, three queued files each: every file reaches the centre exactly once, in turn, and is
// filed under its number, no run drops to manual mode before the stop, and the counters agree
// on disk. A run whose long second file the centre never counts gets it twice, then the file
// fails visibly (".b", an error line, manual mode) and the one behind it waits.

#include "cks_program.h"
#include "tests/support/RealProgram.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace cksprogram {

struct Scenario
{
    const char *name;
    QString centreArgs;   // blank-separated
    int ownTelegrams = 0; // the centre's own telegrams (--telegrams)
    bool cuts = false;    // the centre cuts the link: a text it cut goes again
    bool fails = false;   // the long second file is never counted
    int settleWithin = 0; // seconds from a hand-over to the file filed (0: not checked)
};

// Seconds of the day of the first service line holding text, -1 when there is none.
inline int secondOf(const QString &protocol, const QString &text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d) ") + QRegularExpression::escape(text))
            .match(protocol);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

class CentreRun
{
public:
    CentreRun(const Scenario &s, int timeLimit)
        : scenario(s),
          centre(s.centreArgs.split(QLatin1Char(' '), Qt::SkipEmptyParts)
                 + QStringList{QStringLiteral("--time-limit"), QString::number(timeLimit)})
    {
    }
    const Scenario &scenario;
    CentreAndDir centre;
    std::unique_ptr<RealProgram> lorvi;
    QHash<QByteArray, QString> queued;

    QString sentDir() const { return centre.dir() + QStringLiteral("/out/") + today(); }
    // All done, or gone wrong for good (a failed file, manual mode); looked at once a second.
    bool settled()
    {
        if (over)
            return true;
        if (lastLook.isValid() && lastLook.elapsed() < 1000)
            return false;
        lastLook.start();
        const QString dir = centre.dir();
        if (scenario.fails) {
            over = QFile::exists(dir + QStringLiteral("/out/") + today() + QStringLiteral("u002.b002"));
        } else {
            const bool sent = QDir(sentDir()).entryList(QDir::Files).size() == 3;
            const bool received = scenario.ownTelegrams == 0
                                  || stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt() == scenario.ownTelegrams;
            over = (sent && received) || !leftInOut(dir).filter(QStringLiteral(".b")).isEmpty()
                   || protocolFilesText(dir).contains(QStringLiteral("Установлен РУЧНОЙ режим"));
        }
        if (over)
            qInfo("%s: over after %lld s", scenario.name, static_cast<long long>(started.elapsed() / 1000));
        return over;
    }
    // What is wrong with the run once it has ended, empty when nothing is.
    QString problem();

    QElapsedTimer started;

private:
    bool over = false;
    QElapsedTimer lastLook;
};

inline QString CentreRun::problem()
{
    const QString dir = centre.dir();
    SimPeer &peer = centre.centre;
    const QString protocol = protocolFilesText(dir);
    const QString day = today();
    const QString end = QStringLiteral("\n") + protocol.right(3000);
    const auto state = [&dir](const char *key) { return stateFileValue(dir, QStringLiteral("STATE/") + QLatin1String(key)).toInt(); };
    const QString counters = QStringLiteral("PK_out %1 CKS_in %2 PK_in %3").arg(state("PK_out")).arg(state("CKS_in")).arg(state("PK_in"));
    // A copy the centre refused counts as sent twice.
    if (linesStarting(peer, QStringLiteral("TLG-RX-BAD")) != 0)
        return QStringLiteral("the centre refused a copy") + end;
    const int stop = secondOf(protocol, QStringLiteral("Запрос на остановку приложения"));
    if (!scenario.fails) {
        const QString wrong = takenOnceInTurn(peer, queued, 3, sentDir());
        if (!wrong.isEmpty())
            return wrong + end;
        if (!leftInOut(dir).isEmpty())
            return QStringLiteral("left queued: ") + leftInOut(dir).join(QLatin1Char(' ')) + end;
        // A number goes back only for a text the link cut; the only error lines say so.
        QStringList errors;
        for (const QString &line : protocol.split(QLatin1Char('\n')))
            if (line.startsWith(QChar(4))
                && !line.contains(QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма ")))
                errors << line.mid(1);
        if (!errors.isEmpty())
            return QStringLiteral("error lines: ") + errors.join(QLatin1Char('|')) + end;
        if (!scenario.cuts && protocol.contains(QStringLiteral("номер возвращен")))
            return QStringLiteral("a number went back") + end;
        if (state("PK_out") != 3 || state("CKS_in") != 3 || state("PK_in") != scenario.ownTelegrams)
            return counters + end;
        // The centre's own telegrams, each filed once.
        if (receivedNumbers(dir, peer) != oneTo(scenario.ownTelegrams))
            return QStringLiteral("the centre's telegrams not each filed once") + end;
        // Manual only with the stop.
        if (protocol.count(QStringLiteral("Установлен РУЧНОЙ режим")) != 1
            || secondOf(protocol, QStringLiteral("Установлен РУЧНОЙ режим")) < stop)
            return QStringLiteral("manual mode before the stop") + end;
        if (scenario.settleWithin == 0)
            return QString();
        for (const QString &file : queued) {
            const int from = secondOf(protocol, QStringLiteral("Отправка файла: ") + file);
            const int to = secondOf(protocol, QStringLiteral("Файл out/") + file + QStringLiteral(" переименован"));
            const int took = (to - from + 86400) % 86400;
            if (from < 0 || to < 0 || took > scenario.settleWithin)
                return QStringLiteral("%1 filed %2 s after its hand-over").arg(file).arg(took) + end;
        }
        return QString();
    }
    // The long one went twice, its number back once; then it failed, and the next waits.
    if (linesStarting(peer, QStringLiteral("TLG-IGNORED 002")) != 2 || centreTaken(peer).size() != 1)
        return QStringLiteral("not twice") + end;
    if (!QFile::exists(sentDir() + QLatin1Char('/') + day + QStringLiteral("u001.001"))
        || leftInOut(dir) != QStringList{day + QStringLiteral("u002.b002"), day + QStringLiteral("u003")})
        return QStringLiteral("files: ") + leftInOut(dir).join(QLatin1Char(' ')) + end;
    if (protocol.count(QStringLiteral("номер возвращен")) != 1 || protocol.count(QChar(4)) != 1)
        return QStringLiteral("lines") + end;
    const QString failedLine = QStringLiteral("Телеграмма 002 не получена ЦКС и после повторной отправки, файл ") + day
                               + QStringLiteral("u002 не отправлен");
    const int failed = secondOf(protocol, failedLine);
    if (failed < 0 || secondOf(protocol, QStringLiteral("Установлен РУЧНОЙ режим")) >= stop)
        return QStringLiteral("no failure before the stop") + end;
    // Within 3 minutes of its first hand-over.
    const int from = secondOf(protocol, QStringLiteral("Отправка файла: ") + day + QStringLiteral("u002"));
    if ((failed - from + 86400) % 86400 > 180)
        return QStringLiteral("failed %1 s after its hand-over").arg((failed - from + 86400) % 86400);
    // The counters agree with the centre's: the operator decides only on the file.
    if (state("PK_out") != 1 || state("CKS_in") != 1)
        return counters + end;
    return QString();
}

// Starts every scenario at once, waits up to waitMs for all to settle, stops the programs and
// checks each run; a failure names every run that went wrong.
inline void runAtOnce(const QList<Scenario> &scenarios, int waitMs)
{
    const QStringList three{QStringLiteral("ПЕРВАЯ ТЕЛЕГРАММА В ЦЕНТР"), QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА"),
                            QStringLiteral("ТРЕТЬЯ\r\nИ ПОСЛЕДНЯЯ")};
    const QStringList withLong{QStringLiteral("КОРОТКАЯ"),
                               QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА ДЛИННАЯ, ДЛИННЕЕ ВСЕХ ДРУГИХ ТЕЛЕГРАММ ЭТОГО ПРОГОНА"),
                               QStringLiteral("ТРЕТЬЯ")};
    std::vector<std::unique_ptr<CentreRun>> runs;
    for (const Scenario &s : scenarios) {
        runs.push_back(std::make_unique<CentreRun>(s, waitMs / 1000 + 60));
        CentreRun &r = *runs.back();
        const QString failed = r.centre.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(queueFiles(r.centre.dir(), s.fails ? withLong : three, &r.queued));
        r.lorvi = std::make_unique<RealProgram>(r.centre.dir());
        QVERIFY(r.lorvi->start());
        r.started.start();
    }
    const bool done = runs.front()->centre.centre.pumpUntil(
        [&] {
            bool all = true;
            for (const auto &r : runs)
                all = r->settled() && all;
            return all;
        },
        waitMs);
    // A file that would go once more has time to.
    runs.front()->centre.centre.pump(3000);
    for (const auto &r : runs) {
        const QString protocol = protocolFilesText(r->centre.dir());
        QVERIFY2(done || r->settled(), qPrintable(QString::fromLatin1(r->scenario.name) + QLatin1Char('\n') + protocol.right(3000)));
        // The first file goes soon after the channel opens: no unanswered request holds it back.
        const int opened = secondOf(protocol, QStringLiteral("Состояние РБ"));
        const int first = secondOf(protocol, QStringLiteral("Отправка файла: "));
        QVERIFY2(opened >= 0 && first >= 0 && (first - opened + 86400) % 86400 <= 8, r->scenario.name);
    }
    for (const auto &r : runs)
        QVERIFY(QFile(r->centre.dir() + QStringLiteral("/lorvi.unlck")).open(QIODevice::WriteOnly));
    for (const auto &r : runs) {
        QVERIFY(r->lorvi->process().waitForFinished(30000));
        QCOMPARE(r->lorvi->process().exitCode(), 0);
    }

    // Every run's problem, its protocol's end in the output; the failure names them all.
    QStringList problems;
    for (const auto &r : runs) {
        const QString wrong = r->problem();
        if (wrong.isEmpty())
            continue;
        const QString name = QString::fromLatin1(r->scenario.name);
        qWarning("%s: %s", qPrintable(name), qPrintable(wrong));
        problems << name + QStringLiteral(": ") + wrong.section(QLatin1Char('\n'), 0, 0);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    for (const auto &r : runs)
        r->centre.centre.stop();
}

} // namespace cksprogram
