// The program itself against a centre that keeps sending its own telegrams but leaves every
// request for its counts unanswered for four minutes: 3 minutes after the first telegram went
// (the program's real time), one error line says the queue waits for the counts, again at the
// repeat the test shortens; once the centre answers, the telegram is settled and the next one
// goes by itself, each once, and nothing drops to manual mode.
//
// The first line waits out the real 3 minutes: the test takes over four minutes.
#include "cks_program.h"
#include "tests/support/RealProgram.h"

using namespace cksprogram;

namespace {

int since(int from, int to)
{
    return (to - from + 86400) % 86400;
}

} // namespace

class TestQueueWaits : public QObject
{
    Q_OBJECT

private slots:
    void countsNeverAnswered()
    {
        const int holdSeconds = 228;
        CentreAndDir run({QStringLiteral("--telegrams"), QStringLiteral("40"), QStringLiteral("--gap"), QStringLiteral("6-9"),
                          QStringLiteral("--hold-counts"), QString::number(holdSeconds), QStringLiteral("--time-limit"),
                          QStringLiteral("400")});
        const QString failed = run.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QString dir = run.dir();
        QHash<QByteArray, QString> queued;
        QVERIFY(queueFiles(dir, {QStringLiteral("ПЕРВАЯ ТЕЛЕГРАММА"), QStringLiteral("ВТОРАЯ ТЕЛЕГРАММА")}, &queued));
        RealProgram lorvi(dir);
        // The first line at the real 3 minutes, the next 30 s later.
        lorvi.setEnv(QStringLiteral("LORVI_SEND_WAIT"), QStringLiteral("180,30"));
        QVERIFY(lorvi.start());
        SimPeer &centre = run.centre;

        const QString day = today();
        const QString sent = dir + QStringLiteral("/out/") + day;
        QVERIFY(centre.pumpUntil([&] { return QDir(sent).entryList(QDir::Files).size() == 2; }, 330000));
        centre.pump(3000);
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        const QString protocol = protocolFilesText(dir);
        const QString end = protocol.right(3000);
        QVERIFY2(!centre.linesFrom(QStringLiteral("KG0-HELD")).isEmpty(), qPrintable(end));
        QVERIFY(!centre.linesFrom(QStringLiteral("RELEASED")).isEmpty());
        // The centre's own telegrams went on all the while.
        QVERIFY2(centre.linesFrom(QStringLiteral("TLG-SENT")).size() >= 20, qPrintable(end));

        const QString line = QStringLiteral("Передача стоит 3 мин: ЦКС не отвечает на запросы счетчиков");
        const QList<int> waits = serviceLineSeconds(protocol, line);
        const QList<int> went = serviceLineSeconds(protocol, QStringLiteral("Отправка файла: ") + day + QStringLiteral("u001"));
        QVERIFY2(waits.size() == 2 && went.size() == 1, qPrintable(end));
        QVERIFY2(since(went.first(), waits.at(0)) >= 180 && since(went.first(), waits.at(0)) <= 184, qPrintable(end));
        QVERIFY2(since(waits.at(0), waits.at(1)) >= 29 && since(waits.at(0), waits.at(1)) <= 31, qPrintable(end));
        // One error line for one wait: no other.
        QCOMPARE(protocol.count(QChar(4)), 2);

        // Each went once, in turn, and was filed under its number, once the counts came.
        const QString wrong = takenOnceInTurn(centre, queued, 2, sent);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QLatin1Char('\n') + end));
        QVERIFY(leftInOut(dir).isEmpty());
        QCOMPARE(protocol.count(QStringLiteral("Установлен РУЧНОЙ режим")), 1); // the stop's
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 2);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 2);
        centre.stop();
    }
};

QTEST_GUILESS_MAIN(TestQueueWaits)
#include "tst_queue_waits.moc"
