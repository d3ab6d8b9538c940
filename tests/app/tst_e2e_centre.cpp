// The real program against the simulated centre: a TCP client in CKS mode in a temporary
// working directory, offscreen. The centre's text reaches today's protocol file as received
// text and the connection state as an information line; the program asks the centre for its
// counts (КГ0) by itself; a stop request through "lorvi.unlck" ends it cleanly.
#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The kind mark (1..4) in force at position pos of protocol text.
int kindAt(const QString &text, int pos)
{
    for (int i = pos; i >= 0; --i) {
        const ushort c = text.at(i).unicode();
        if (c >= 1 && c <= 4)
            return c;
    }
    return 0;
}

} // namespace

class TestE2ECentre : public QObject
{
    Q_OBJECT

private slots:
    void receivesLogsAndStops()
    {
        SimPeer centre(QStringLiteral(LORVI_SIM_DIR "/centre"),
                       {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--allow"), QStringLiteral("60"),
                        QStringLiteral("--time-limit"), QStringLiteral("90")});
        QVERIFY2(centre.start(), qPrintable(centre.errorText()));

        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")),
                               QStringLiteral("[CONNECT]\nprocessMode=0\nTcpMode=true\nHost=127.0.0.1\n"
                                              "AsTspSrv=false\nPort=%1\nTimeOut=30\nusePrf=false\n"
                                              "[TAVR]\nkey=\n[START]\ncheckStopFile=true\n[OTHER]\nTZ=0\n")
                                   .arg(centre.port())
                                   .toUtf8()));
        RealProgram lorvi(work.path());
        QVERIFY(lorvi.start());

        QVERIFY(!centre.waitLine(QStringLiteral("CONNECTED"), 20000).isEmpty());
        centre.command(QStringLiteral("send ПРИВЕТ ОТ ЦЕНТРА<>"));
        // Five ticks after the start the centre procedure asks for the counts.
        QVERIFY(centre.waitForLine(QStringLiteral("TEXT ЗЗ"), 15000)
                || centre.waitForLine(QStringLiteral("TEXT |ЗЗ"), 1000));

        const QString connected = QStringLiteral("TCP (127.0.0.1:%1): Соединено").arg(centre.port());
        QString text;
        centre.pumpUntil(
            [&] {
                text = protocolFilesText(work.path());
                return text.contains(QStringLiteral("ПРИВЕТ ОТ ЦЕНТРА")) && text.contains(connected);
            },
            20000);
        const int rx = text.indexOf(QStringLiteral("ПРИВЕТ ОТ ЦЕНТРА"));
        const int state = text.indexOf(connected);
        QVERIFY2(rx >= 0 && state >= 0, qPrintable(text));
        QCOMPARE(kindAt(text, rx), 1);    // received text
        QCOMPARE(kindAt(text, state), 3); // information

        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("lorvi.unlck"))));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("lorvi.lck"))));
        const QString end = protocolFilesText(work.path());
        QVERIFY(end.contains(QStringLiteral("Запрос на остановку приложения")));
        QVERIFY(end.contains(QStringLiteral("Выход")));
        centre.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2ECentre)
#include "tst_e2e_centre.moc"
