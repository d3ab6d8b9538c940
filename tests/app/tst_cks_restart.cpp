// The program itself against a centre that never takes a long telegram: its number goes back
// once and the program is killed. Started again, the same file goes whole once more and then
// fails visibly (".b", one error line, manual mode): the bound on how often a file goes holds
// across the restart, and the file behind it waits.
#include "cks_program.h"
#include "tests/support/RealProgram.h"

#include <memory>

using namespace cksprogram;

class TestCksRestart : public QObject
{
    Q_OBJECT

private slots:
    void returnsKeptAcrossRestart();
};

void TestCksRestart::returnsKeptAcrossRestart()
{
    CentreAndDir run({QStringLiteral("--ignore-longer"), QStringLiteral("40"), QStringLiteral("--open-on-connect"),
                      QStringLiteral("--time-limit"), QStringLiteral("280")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();
    QVERIFY(queueFiles(dir,
                       {QStringLiteral("ДЛИННАЯ ТЕЛЕГРАММА, КОТОРУЮ ЦЕНТР НИКОГДА НЕ ПРИМЕТ, СКОЛЬКО ЕЕ НИ ПОСЫЛАЙ"),
                        QStringLiteral("КОРОТКАЯ")},
                       nullptr));
    const QString first = today() + QStringLiteral("u001");
    const QString back = QStringLiteral("Телеграмма 001 не получена ЦКС, номер возвращен, файл ") + first;

    auto lorvi = std::make_unique<RealProgram>(dir);
    QVERIFY(lorvi->start());
    QVERIFY2(centre.pumpUntil([&] { return protocolFilesText(dir).contains(back); }, 120000),
             qPrintable(protocolFilesText(dir).right(3000)));
    QVERIFY(lorvi->kill());
    QVERIFY(!centre.waitLine(QStringLiteral("CLOSED"), 5000).isEmpty());

    lorvi = std::make_unique<RealProgram>(dir);
    QVERIFY(lorvi->start());
    const QString failedName = dir + QStringLiteral("/out/") + first + QStringLiteral(".b001");
    QVERIFY2(centre.pumpUntil([&] { return QFile::exists(failedName); }, 150000),
             qPrintable(protocolFilesText(dir).right(3000)));
    centre.pump(3000);
    QVERIFY(lorvi->stop());
    QCOMPARE(lorvi->process().exitCode(), 0);

    int goes = 0;
    for (const QString &l : centre.lines())
        if (l.startsWith(QLatin1String("TLG-IGNORED 001")))
            ++goes;
    QCOMPARE(goes, 2);
    QVERIFY(centreTaken(centre).isEmpty());
    QCOMPARE(leftInOut(dir), (QStringList{first + QStringLiteral(".b001"), today() + QStringLiteral("u002")}));
    const QString protocol = protocolFilesText(dir);
    QCOMPARE(protocol.count(back), 1);
    QCOMPARE(protocol.count(QChar(4)), 1);
    QCOMPARE(protocol.count(QStringLiteral("Телеграмма 001 не получена ЦКС и после повторной отправки, файл ") + first
                            + QStringLiteral(" не отправлен")),
             1);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 0);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 0);
    centre.stop();
}

QTEST_GUILESS_MAIN(TestCksRestart)
#include "tst_cks_restart.moc"
