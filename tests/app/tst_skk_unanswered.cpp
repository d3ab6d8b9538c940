// The program itself in channel-switching mode on the simulated line adapter, with a station
// behind it where the dialled number never answers: the queued telegram gets its three tries,
// each ended by the station's set-up time with one protocol line and the reason in the file's
// send record, the next one after the pause; then the file waits in the queue, untried.
//
// Each try waits out the set-up time, which no setting shortens: the test takes over three
// minutes, all of it the program's own timing.
#include "tests/app/skk_program.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Service lines "hh:mm:ss text" of the protocol.
int serviceLines(const QString &protocol, const QString &text)
{
    const QRegularExpression line(QStringLiteral("\\d\\d:\\d\\d:\\d\\d ") + QRegularExpression::escape(text)
                                      + QStringLiteral("\\r?$"),
                                  QRegularExpression::MultilineOption);
    int n = 0;
    for (auto it = line.globalMatch(protocol); it.hasNext(); it.next())
        ++n;
    return n;
}

CFileInfo recordOf(const QString &path)
{
    CFileInfo r;
    r.Load(path);
    return r;
}

} // namespace

class TestSkkUnanswered : public QObject
{
    Q_OBJECT

private slots:
    void threeTriesWithTheirReason()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString dir = work.path();
        QVERIFY(writeWholeFile(dir + QStringLiteral("/lorvi.ini"), skkprogram::settings));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString path = dir + QStringLiteral("/out/") + day + QStringLiteral("u001");
        QVERIFY(skkprogram::queueTelegram(path, "ЗЦЗЦ ТЕЛЕГРАММА БЕЗ ОТВЕТА НННН  ", QStringLiteral("555000"), 3));

        SimPeer peer(QStringLiteral(LORVI_SIM_DIR "/vd3"),
                     {QStringLiteral("--station"), QStringLiteral("--time-limit"), QStringLiteral("280"),
                      QStringLiteral("--number"), QStringLiteral("555000=silent")});
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        RealProgram lorvi(dir);
        QVERIFY(skkprogram::startProgram(lorvi, peer));

        QElapsedTimer clock;
        clock.start();
        QList<qint64> dialled;
        for (int n = 1; n <= 3; ++n) {
            QVERIFY2(!peer.waitLine(QStringLiteral("call out 555000 silent"), n == 1 ? 30000 : 90000).isEmpty(),
                     qPrintable(QStringLiteral("try %1").arg(n)));
            dialled << clock.elapsed();
            // The set-up time runs out and the program hangs up, with the record written first.
            QVERIFY(!peer.waitLine(QStringLiteral("hangup pc"), 75000).isEmpty());
            const qint64 waited = clock.elapsed() - dialled.last();
            QVERIFY2(waited >= 59000, qPrintable(QString::number(waited)));
            const CFileInfo now = recordOf(path);
            QCOMPARE(now.tries, 3 - n);
            QCOMPARE(now.info, QStringLiteral("Таймаут"));
        }
        // The tries are 66 s apart as before: the station's 60 s, the pause, the next tick.
        for (int n = 1; n < dialled.size(); ++n) {
            const qint64 gap = dialled.at(n) - dialled.at(n - 1);
            QVERIFY2(gap >= 60000 && gap <= 75000, qPrintable(QString::number(gap)));
        }
        // No fourth try.
        peer.pump(9000);
        QCOMPARE(peer.linesFrom(QStringLiteral("call out")).size(), 0);

        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);
        peer.stop();

        QVERIFY(QFile::exists(path));
        const CFileInfo record = recordOf(path);
        QCOMPARE(record.tries, 0);
        QCOMPARE(record.info, QStringLiteral("Таймаут"));
        const QString protocol = protocolFilesText(dir);
        QCOMPARE(serviceLines(protocol, QStringLiteral("Набор номера 555000")), 3);
        QVERIFY2(serviceLines(protocol, QStringLiteral("Таймаут")) == 3, qPrintable(protocol.right(3000)));
    }
};

QTEST_GUILESS_MAIN(TestSkkUnanswered)
#include "tst_skk_unanswered.moc"
