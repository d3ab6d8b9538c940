// The program itself against many centres at once, each behaving as real ones do on a slow or
// busy line, alone or two and more habits together: answers to the count requests up to 30 s
// late, each answer repeated up to 20 s later, our telegram counted up to 5 s (8 s) after it
// was taken, counts sent unasked, the centre's own telegrams every 5 to 10 s crossing the
// counts, one answer with a wrong НАШ, and link cuts. Each run has three queued files: each
// reaches the centre exactly once, in turn, and is filed under its number, no run drops to
// manual mode, and the counters agree on disk. A centre that never counts a long telegram gets
// it twice, then the file fails visibly (".b", an error line, manual mode) and the one behind it
// waits.
#include "cks_program.h"
#include "tests/support/RealProgram.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>

using namespace cksprogram;

namespace {

struct Scenario
{
    const char *name;
    QStringList centreArgs;
    int ownTelegrams = 0; // the centre's own telegrams (--telegrams)
    bool cuts = false;    // the centre cuts the link: a text it cut goes again
    bool fails = false;   // the long second file is never counted
    int settleWithin = 0; // seconds from a hand-over to the file filed (0: not checked)
};

int linesStarting(SimPeer &centre, const QString &prefix)
{
    int n = 0;
    for (const QString &l : centre.lines())
        if (l.startsWith(prefix))
            ++n;
    return n;
}

// Seconds of the day of the first service line holding text, -1 when there is none.
int secondOf(const QString &protocol, const QString &text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d) ") + QRegularExpression::escape(text))
            .match(protocol);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

struct Run
{
    explicit Run(const Scenario &s) : scenario(s), centre(s.centreArgs) {}
    const Scenario &scenario;
    CentreAndDir centre;
    std::unique_ptr<RealProgram> lorvi;
    QHash<QByteArray, QString> queued;
    bool over = false;
    QElapsedTimer lastLook;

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
    QElapsedTimer started;
};

// What is wrong with a run that has ended, empty when nothing is.
QString checkRun(Run &r)
{
    const QString dir = r.centre.dir();
    SimPeer &centre = r.centre.centre;
    const QString protocol = protocolFilesText(dir);
    const QString day = today();
    const QString end = QStringLiteral("\n") + protocol.right(3000);
    const auto state = [&dir](const char *key) { return stateFileValue(dir, QStringLiteral("STATE/") + QLatin1String(key)).toInt(); };
    const QString counters = QStringLiteral("PK_out %1 CKS_in %2 PK_in %3").arg(state("PK_out")).arg(state("CKS_in")).arg(state("PK_in"));
    // A copy the centre refused counts as sent twice.
    if (linesStarting(centre, QStringLiteral("TLG-RX-BAD")) != 0)
        return QStringLiteral("the centre refused a copy") + end;
    const int stop = secondOf(protocol, QStringLiteral("Запрос на остановку приложения"));
    if (!r.scenario.fails) {
        const QString wrong = takenOnceInTurn(centre, r.queued, 3, r.sentDir());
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
        if (!r.scenario.cuts && protocol.contains(QStringLiteral("номер возвращен")))
            return QStringLiteral("a number went back") + end;
        if (state("PK_out") != 3 || state("CKS_in") != 3 || state("PK_in") != r.scenario.ownTelegrams)
            return counters + end;
        // The centre's own telegrams, each filed once.
        if (receivedNumbers(dir, centre) != oneTo(r.scenario.ownTelegrams))
            return QStringLiteral("the centre's telegrams not each filed once") + end;
        // Manual only with the stop.
        if (protocol.count(QStringLiteral("Установлен РУЧНОЙ режим")) != 1
            || secondOf(protocol, QStringLiteral("Установлен РУЧНОЙ режим")) < stop)
            return QStringLiteral("manual mode before the stop") + end;
        if (r.scenario.settleWithin == 0)
            return QString();
        for (const QString &file : r.queued) {
            const int from = secondOf(protocol, QStringLiteral("Отправка файла: ") + file);
            const int to = secondOf(protocol, QStringLiteral("Файл out/") + file + QStringLiteral(" переименован"));
            const int took = (to - from + 86400) % 86400;
            if (from < 0 || to < 0 || took > r.scenario.settleWithin)
                return QStringLiteral("%1 filed %2 s after its hand-over").arg(file).arg(took) + end;
        }
        return QString();
    }
    // The long one went twice, its number back once; then it failed, and the next waits.
    if (linesStarting(centre, QStringLiteral("TLG-IGNORED 002")) != 2 || centreTaken(centre).size() != 1)
        return QStringLiteral("not twice") + end;
    if (!QFile::exists(r.sentDir() + QLatin1Char('/') + day + QStringLiteral("u001.001"))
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

} // namespace

class TestCksSlowCentres : public QObject
{
    Q_OBJECT

private slots:
    void eachFileOnce();
};

void TestCksSlowCentres::eachFileOnce()
{
    const QStringList three{QStringLiteral("ПЕРВАЯ ТЕЛЕГРАММА В ЦЕНТР"), QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА"),
                            QStringLiteral("ТРЕТЬЯ\r\nИ ПОСЛЕДНЯЯ")};
    const QStringList withLong{QStringLiteral("КОРОТКАЯ"),
                               QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА ДЛИННАЯ, ДЛИННЕЕ ВСЕХ ДРУГИХ ТЕЛЕГРАММ ЭТОГО ПРОГОНА"),
                               QStringLiteral("ТРЕТЬЯ")};
    const auto args = [](const QString &line) { return line.split(QLatin1Char(' ')) + QStringList{QStringLiteral("--time-limit"), QStringLiteral("290")}; };
    // Some open the channel at once, so that no count request before the channel opened is
    // left unanswered.
    const QList<Scenario> scenarios{
        {"late answers", args(QStringLiteral("--counts-delay 10")), 0, false, false, 16},
        {"repeated answers", args(QStringLiteral("--counts-delay 10 --counts-repeat 9")), 0, false, false, 16},
        {"late counting", args(QStringLiteral("--count-late 8 --open-on-connect")), 0, false, false, 20},
        {"unasked counts", args(QStringLiteral("--counts-unasked --open-on-connect")), 0, false, false, 10},
        {"long one never counted", args(QStringLiteral("--ignore-longer 40")), 0, false, true, 0},
        // The answer is made before the centre's own telegram goes and comes after it: its НАШ
        // is one short of ours, while its ВАШ has our telegram.
        {"slow answers and own traffic", args(QStringLiteral("--counts-delay 2 --telegrams 12 --gap 7")), 12, false, false, 16},
        {"one answer with НАШ one too high", args(QStringLiteral("--nash-off 2 --telegrams 6 --gap 7")), 6, false, false, 16},
        // The repeat of the short first answer lands just after the request that settles.
        {"counted late, repeat after the next request",
         args(QStringLiteral("--counts-delay 3 --counts-repeat 13 --count-late 3")), 0, false, false, 20},
        {"answers later than a request is awaited", args(QStringLiteral("--counts-delay 25 --count-late 3")), 0, false,
         false, 45},
        {"the envelope at its edges",
         args(QStringLiteral("--counts-delay 30 --counts-repeat 20 --count-late 5 --telegrams 14 --gap 5-10")), 14, false,
         false, 50},
        {"the envelope drawn at random",
         args(QStringLiteral("--counts-delay 0-30 --counts-repeat 0-20 --count-late 0-5 --telegrams 14 --gap 5-10 --seed 11")),
         14, false, false, 0},
        {"traffic crossing the counts", args(QStringLiteral("--counts-delay 6 --count-late 2 --telegrams 20 --gap 5")), 20,
         false, false, 16},
        {"unasked counts, counted late, repeated",
         args(QStringLiteral("--counts-unasked --count-late 4 --counts-repeat 10 --open-on-connect")), 0, false, false, 20},
        {"cuts with late and repeated answers",
         args(QStringLiteral("--counts-delay 0-8 --counts-repeat 0-10 --count-late 0-5 --drop-inside 0.2 "
                             "--drop-after-tlg 0.2 --drop-counts 0.1 --telegrams 8 --gap 5-10 --seed 12")),
         8, true, false, 0},
    };

    std::vector<std::unique_ptr<Run>> runs;
    for (const Scenario &s : scenarios) {
        runs.push_back(std::make_unique<Run>(s));
        Run &r = *runs.back();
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
        230000);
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
        const QString wrong = checkRun(*r);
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

QTEST_GUILESS_MAIN(TestCksSlowCentres)
#include "tst_cks_slowcentres.moc"
