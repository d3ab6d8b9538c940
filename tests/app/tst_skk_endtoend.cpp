// The program itself in channel-switching mode, offscreen in a working directory of its own,
// on the simulated line adapter with a station behind it: an incoming call brings a telegram,
// which is filed with its connection, counters and protocol lines on disk; a queued telegram
// is dialled, sent and filed away.
#include "tests/app/skk_program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using skkprogram::settings;
using skkprogram::startProgram;

namespace {

// Every file below dir whose name matches the pattern.
QStringList findFiles(const QString &dir, const QString &pattern)
{
    QStringList found;
    QDirIterator it(dir, QStringList{pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class TestSkkEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void incomingCallWithTelegram()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString dir = work.path();
        QVERIFY(writeWholeFile(dir + QStringLiteral("/lorvi.ini"), settings));

        SimPeer peer(QStringLiteral(LORVI_SIM_DIR "/vd3"),
                     {QStringLiteral("--station"), QStringLiteral("--time-limit"), QStringLiteral("120")});
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));

        RealProgram lorvi(dir);
        QVERIFY(startProgram(lorvi, peer));

        // The program holds the line in channel-switching mode (its mode byte "i").
        QVERIFY(!peer.waitLine(QStringLiteral("rx 69"), 20000).isEmpty());
        QVERIFY(!peer.waitLine(QStringLiteral("rx 5b"), 10000).isEmpty()); // past its settling pause
        peer.pump(500);
        peer.command(QStringLiteral("call"));
        QVERIFY(!peer.waitLine(QStringLiteral("call in"), 10000).isEmpty());
        // Asked who it is, it answers with its own answerback.
        QVERIFY(!peer.waitLine(QStringLiteral("text 654321"), 10000).isEmpty());
        peer.command(QStringLiteral("text \\r\\nЗЦЗЦ 12 ВХОДЯЩАЯ ТЕЛЕГРАММА НННН  \\r\\n"));
        QTRY_COMPARE_WITH_TIMEOUT(findFiles(dir + QStringLiteral("/inp"), QStringLiteral("????????_000")).size(),
                                  1, 10000);
        peer.command(QStringLiteral("hangup"));
        QTRY_COMPARE_WITH_TIMEOUT(findFiles(dir + QStringLiteral("/inp"), QStringLiteral("s??????")).size(),
                                  1, 10000);

        // Closed by a stop request, so that it writes everything out.
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);
        peer.stop();

        const QStringList telegrams = findFiles(dir + QStringLiteral("/inp"), QStringLiteral("????????_000"));
        QCOMPARE(telegrams.size(), 1);
        QString text = QString::fromUtf8(readWholeFile(telegrams.first()));
        text.remove(QLatin1Char('|'));
        text.remove(QLatin1Char('#'));
        QCOMPARE(text, QStringLiteral("ЗЦЗЦ 12 ВХОДЯЩАЯ ТЕЛЕГРАММА НННН  "));
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt(), 1);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/SKK_in")).toInt(), 1);

        const QString protocol = protocolFilesText(dir);
        for (const char *line : {"Входящий вызов", "Обнаружена телеграмма", "Телеграмма сохранена в файл: ",
                                 "Входящий отбой", "Соединение сохранено в файл: "})
            QVERIFY2(protocol.contains(QString::fromUtf8(line)), qPrintable(protocol.right(2000)));
    }

    // A telegram queued in the output directory with its send record: the rescan lists it, the
    // program dials the subscriber, sends the text between the answerbacks and files it away.
    void outgoingTelegram()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString dir = work.path();
        // Shorter pauses of the call to subscribers.
        QVERIFY(writeWholeFile(dir + QStringLiteral("/lorvi.ini"),
                               QByteArray(settings).replace("[KANR]\n", "[KANR]\nPause_Before_Ask_Who_0=1\n"
                                                                        "Pause_Before_Ask_Who2_0=2\nWait_AA_0=5\n"
                                                                        "Pause_Before_Send_File_0=1\n"
                                                                        "Pause_Before_Send_Answer_AA_0=1\n")));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString name = day + QStringLiteral("u001");
        const QString path = dir + QStringLiteral("/out/") + name;
        QVERIFY(skkprogram::queueTelegram(path, "ЗЦЗЦ ИСХОДЯЩАЯ ТЕЛЕГРАММА НННН  ", QStringLiteral("123456"), 3));

        SimPeer peer(QStringLiteral(LORVI_SIM_DIR "/vd3"),
                     {QStringLiteral("--station"), QStringLiteral("--time-limit"), QStringLiteral("120"),
                      QStringLiteral("--cps"), QStringLiteral("3000"), QStringLiteral("--number"), QStringLiteral("123456=subscriber:\\r\\n#123456 АБОНЕНТ\\r\\n")});
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        RealProgram lorvi(dir);
        QVERIFY(startProgram(lorvi, peer));

        QVERIFY(!peer.waitLine(QStringLiteral("call out 123456 subscriber"), 30000).isEmpty());
        QVERIFY(!peer.waitLine(QStringLiteral("telegram ЗЦЗЦ ИСХОДЯЩАЯ ТЕЛЕГРАММА НННН"), 20000).isEmpty());
        QVERIFY(!peer.waitLine(QStringLiteral("hangup pc"), 20000).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 10000);

        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);
        peer.stop();

        QVERIFY(!QFile::exists(path + QStringLiteral(".dat")));
        const QStringList sent = findFiles(dir + QStringLiteral("/out/") + day, name + QStringLiteral(".*"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromUtf8(readWholeFile(sent.first())), QStringLiteral("ЗЦЗЦ ИСХОДЯЩАЯ ТЕЛЕГРАММА НННН  "));
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 1);
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/SKK_out")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSkkEndToEnd)
#include "tst_skk_endtoend.moc"
