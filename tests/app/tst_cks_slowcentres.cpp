// The program itself, five times at once, each against a centre that behaves as real ones do on
// a slow or busy line, each with three queued files. A centre that answers the count requests
// 10 s late, one that also repeats each answer 9 s later, one that counts a telegram 8 s after
// taking it and one that sends its counts unasked as our telegram arrives: each file reaches the
// centre once, in turn, and is filed under its number within seconds of its hand-over, the first
// one soon after the channel opens. A centre that never counts a long telegram gets it twice,
// then the file fails visibly (".b", an error line, manual mode) and the one behind it waits.
#include "cks_program.h"
#include "tests/support/RealProgram.h"

#include <QRegularExpression>

#include <memory>

using namespace cksprogram;

namespace {

struct Scenario
{
    const char *name;
    QStringList centreArgs;
    QStringList texts;
    bool fails;       // the second file is never counted
    int settleWithin; // seconds from a hand-over to the file filed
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

    QString sentDir() const { return centre.dir() + QStringLiteral("/out/") + today(); }
    bool settled() const
    {
        if (scenario.fails)
            return QFile::exists(centre.dir() + QStringLiteral("/out/") + today() + QStringLiteral("u002.b002"));
        return QDir(sentDir()).entryList(QDir::Files).size() == 3
               || !leftInOut(centre.dir()).filter(QStringLiteral(".b")).isEmpty();
    }
};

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
    const QStringList limit{QStringLiteral("--time-limit"), QStringLiteral("200")};
    // Two of them open the channel at once, so that no count request before the channel opened
    // is left unanswered.
    const QStringList open{QStringLiteral("--open-on-connect")};
    const QList<Scenario> scenarios{
        {"late answers", QStringList{QStringLiteral("--counts-delay"), QStringLiteral("10")} + limit, three, false, 16},
        {"repeated answers",
         QStringList{QStringLiteral("--counts-delay"), QStringLiteral("10"), QStringLiteral("--counts-repeat"),
                     QStringLiteral("9")}
             + limit,
         three, false, 16},
        {"late counting", QStringList{QStringLiteral("--count-late"), QStringLiteral("8")} + open + limit, three, false,
         20},
        {"unasked counts", QStringList{QStringLiteral("--counts-unasked")} + open + limit, three, false, 10},
        {"long one never counted", QStringList{QStringLiteral("--ignore-longer"), QStringLiteral("40")} + limit,
         QStringList{QStringLiteral("КОРОТКАЯ"),
                     QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА ДЛИННАЯ, ДЛИННЕЕ ВСЕХ ДРУГИХ ТЕЛЕГРАММ ЭТОГО ПРОГОНА"),
                     QStringLiteral("ТРЕТЬЯ")},
         true, 0},
    };

    std::vector<std::unique_ptr<Run>> runs;
    for (const Scenario &s : scenarios) {
        runs.push_back(std::make_unique<Run>(s));
        Run &r = *runs.back();
        const QString failed = r.centre.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(queueFiles(r.centre.dir(), s.texts, &r.queued));
        r.lorvi = std::make_unique<RealProgram>(r.centre.dir());
        QVERIFY(r.lorvi->start());
    }
    const bool done = runs.front()->centre.centre.pumpUntil(
        [&] {
            for (const auto &r : runs)
                if (!r->settled())
                    return false;
            return true;
        },
        150000);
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

    for (const auto &r : runs) {
        const char *name = r->scenario.name;
        const QString dir = r->centre.dir();
        SimPeer &centre = r->centre.centre;
        const QString protocol = protocolFilesText(dir);
        const QString day = today();
        // A copy the centre refused counts as sent twice.
        QVERIFY2(linesStarting(centre, QStringLiteral("TLG-RX-BAD")) == 0, name);
        if (!r->scenario.fails) {
            const QString wrong = takenOnceInTurn(centre, r->queued, 3, r->sentDir());
            QVERIFY2(wrong.isEmpty(), qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + wrong));
            QVERIFY2(leftInOut(dir).isEmpty(), name);
            QVERIFY2(!protocol.contains(QStringLiteral("номер возвращен")), name);
            QCOMPARE(protocol.count(QChar(4)), 0);
            QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 3);
            QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 3);
            // Manual only with the stop.
            QCOMPARE(protocol.count(QStringLiteral("Установлен РУЧНОЙ режим")), 1);
            QVERIFY(secondOf(protocol, QStringLiteral("Установлен РУЧНОЙ режим"))
                    >= secondOf(protocol, QStringLiteral("Запрос на остановку приложения")));
            for (const QString &file : r->queued) {
                const int from = secondOf(protocol, QStringLiteral("Отправка файла: ") + file);
                const int to = secondOf(protocol, QStringLiteral("Файл out/") + file + QStringLiteral(" переименован"));
                QVERIFY2(from >= 0 && to >= 0 && (to - from + 86400) % 86400 <= r->scenario.settleWithin,
                         qPrintable(QStringLiteral("%1: %2 filed %3 s after its hand-over")
                                        .arg(QString::fromLatin1(name), file)
                                        .arg((to - from + 86400) % 86400)));
            }
            continue;
        }
        // The long one went twice, its number back once; then it failed, and the next waits.
        QCOMPARE(linesStarting(centre, QStringLiteral("TLG-IGNORED 002")), 2);
        QCOMPARE(centreTaken(centre).size(), 1);
        QVERIFY(QFile::exists(r->sentDir() + QLatin1Char('/') + day + QStringLiteral("u001.001")));
        QCOMPARE(leftInOut(dir), (QStringList{day + QStringLiteral("u002.b002"), day + QStringLiteral("u003")}));
        QCOMPARE(protocol.count(QStringLiteral("номер возвращен")), 1);
        QCOMPARE(protocol.count(QChar(4)), 1);
        QVERIFY(protocol.contains(QStringLiteral("Телеграмма 002 не получена ЦКС и после повторной отправки, файл ")
                                  + day + QStringLiteral("u002 не отправлен")));
        QVERIFY(secondOf(protocol, QStringLiteral("Установлен РУЧНОЙ режим"))
                < secondOf(protocol, QStringLiteral("Запрос на остановку приложения")));
        // The counters agree with the centre's: the operator decides only on the file.
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 1);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 1);
    }
    for (const auto &r : runs)
        r->centre.centre.stop();
}

QTEST_GUILESS_MAIN(TestCksSlowCentres)
#include "tst_cks_slowcentres.moc"
