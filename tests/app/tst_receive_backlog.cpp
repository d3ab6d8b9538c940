// The real program on a direct channel, offscreen in a temporary working directory, as the TCP
// client of the simulated far station: a burst of many messages in one write is more than one
// call of the window's thread may take (each message is a file written through to the disk),
// so the program works it through in slices from its event loop. Every message is filed once,
// with its counter and protocol line on disk.
#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestReceiveBacklog : public QObject
{
    Q_OBJECT

private slots:
    void directBurst()
    {
        SimPeer station(QStringLiteral(LORVI_SIM_DIR "/centre"),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--mode"),
                         QStringLiteral("direct"), QStringLiteral("--station"), QStringLiteral("--allow"),
                         QStringLiteral("30"), QStringLiteral("--time-limit"), QStringLiteral("120")});
        QVERIFY2(station.start(), qPrintable(station.errorText()));

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QByteArray ini =
            QStringLiteral("[CONNECT]\nprocessMode=2\nTcpMode=true\nHost=127.0.0.1\nAsTspSrv=false\n"
                           "Port=%1\nTimeOut=30\nusePrf=false\n"
                           "[PATH]\nmarkNewFilesInInp=false\n"
                           "[Direct]\nSendConfirmation=false\nautoPrintMode=0\n"
                           "[START]\ncheckStopFile=true\nstartInManualMode=true\n[OTHER]\nTZ=0\n")
                .arg(station.port())
                .toUtf8();
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), ini));

        RealProgram lorvi(work.path());
        QVERIFY(lorvi.start());
        QVERIFY(!station.waitLine(QStringLiteral("CONNECTED"), 20000).isEmpty());

        const int count = 150;
        QStringList messages;
        for (int n = 0; n < count; ++n)
            messages << QStringLiteral("СООБЩЕНИЕ %1 ИЗ ПАЧКИ").arg(n, 3, 10, QLatin1Char('0'));
        station.command(QStringLiteral("burst ") + messages.join(QStringLiteral(" || ")));

        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString inp = work.filePath(QStringLiteral("inp/") + today);
        QVERIFY2(station.pumpUntil([&] { return QDir(inp).entryList(QDir::Files).size() >= count; }, 60000),
                 qPrintable(QString::number(QDir(inp).entryList(QDir::Files).size())));
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        // Each message once, in a file of its own.
        QStringList contents;
        const QStringList files = QDir(inp).entryList(QDir::Files);
        QCOMPARE(files.size(), count);
        for (const QString &f : files)
            contents << QString::fromUtf8(readWholeFile(inp + QLatin1Char('/') + f));
        for (int n = 0; n < count; ++n) {
            const QString framed = QStringLiteral("ЗЦЗЦ \r\n") + messages.at(n) + QStringLiteral("\r\nНННН  ");
            QCOMPARE(contents.count(framed), 1);
        }
        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/PK_in")).toInt(), count);
        QCOMPARE(protocolFilesText(work.path()).count(QStringLiteral("Файл сохранен:")), count);
        station.stop();
    }
};

QTEST_GUILESS_MAIN(TestReceiveBacklog)
#include "tst_receive_backlog.moc"
