// The real program on a direct channel, offscreen in a temporary working directory, as the TCP
// client of the simulated far station: a file queued with a past send-after time goes out as
// it stands and is filed away; a message from the station is saved and confirmed; a file cut
// by a link drop goes again whole; on the simulated line adapter a file is sent once the
// adapter has put it on the line; a damaged state file is kept aside; counters and protocol
// lines on disk.
#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString framed(const QString &text)
{
    return QStringLiteral("ЗЦЗЦ \r\n") + text + QStringLiteral("\r\nНННН  ");
}

// Settings of a direct channel, TCP client of the station at port.
QByteArray directIni(int port)
{
    return QStringLiteral("[CONNECT]\nprocessMode=2\nTcpMode=true\nHost=127.0.0.1\nAsTspSrv=false\n"
                          "Port=%1\nTimeOut=30\nusePrf=false\n"
                          "[PATH]\nscanDirsTimeout=2\nmarkNewFilesInInp=false\n"
                          "[Direct]\nSendConfirmation=true\nautoPrintMode=0\n"
                          "[START]\ncheckStopFile=true\nstartInManualMode=false\n[OTHER]\nTZ=0\n")
        .arg(port)
        .toUtf8();
}

int count(const QString &text, const QString &what)
{
    return text.count(what);
}

// Settings of a direct channel on the line adapter of serial number 10000001 at 50 baud.
const char *const adapterIni = "[CONNECT]\nprocessMode=2\nTcpMode=false\nVD3_SN=10000001\ntlgBaud=50\n"
                               "usePrf=false\n[PATH]\nscanDirsTimeout=2\nmarkNewFilesInInp=false\n"
                               "markNewFilesInOut=false\n[Direct]\nSendConfirmation=false\nautoPrintMode=0\n"
                               "[START]\ncheckStopFile=true\nstartInManualMode=false\n[OTHER]\nTZ=0\n";

// What the adapter peer put on the line, from its "text" lines: register marks dropped, CR
// as "<" and LF as ">".
QString lineText(SimPeer &adapter)
{
    QString text;
    for (const QString &l : adapter.lines()) {
        if (l.startsWith(QLatin1String("text ")))
            text += l.mid(5);
    }
    text.remove(QLatin1Char('|'));
    text.remove(QLatin1Char('#'));
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

class TestDirectEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void queuedFileAndStationMessage()
    {
        SimPeer station(QStringLiteral(LORVI_SIM_DIR "/centre"),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--mode"),
                         QStringLiteral("direct"), QStringLiteral("--station"), QStringLiteral("--confirm"),
                         QStringLiteral("--allow"), QStringLiteral("30"), QStringLiteral("--syn"), QStringLiteral("3"),
                         QStringLiteral("--time-limit"), QStringLiteral("120")});
        QVERIFY2(station.start(), qPrintable(station.errorText()));

        QTemporaryDir work;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(work.isValid());
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), directIni(station.port())));
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("out")));
        const QString queued = today + QStringLiteral("u001.000101_000000");
        const QString body = QStringLiteral("сообщение из очереди <1>");
        QVERIFY(writeAgedFile(work.filePath(QStringLiteral("out/") + queued), framed(body).toUtf8(), 60));

        RealProgram lorvi(work.path());
        QVERIFY(lorvi.start());
        QVERIFY(!station.waitLine(QStringLiteral("CONNECTED"), 20000).isEmpty());
        station.command(QStringLiteral("message ПРИВЕТ ОТ СТАНЦИИ"));

        // The station's message is saved and confirmed.
        const QString inp = work.filePath(QStringLiteral("inp/") + today);
        QVERIFY(station.pumpUntil([&] { return !QDir(inp).entryList(QDir::Files).isEmpty(); }, 15000));
        const QStringList received = QDir(inp).entryList(QDir::Files);
        QCOMPARE(received.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^") + today + QStringLiteral("_\\d{6}$"))
                     .match(received.first())
                     .hasMatch(),
                 qPrintable(received.first()));
        QCOMPARE(readText(inp + QLatin1Char('/') + received.first()), framed(QStringLiteral("ПРИВЕТ ОТ СТАНЦИИ")));
        QString confirm;
        QVERIFY(station.waitForLine(QStringLiteral("CONFIRM "), 15000, 0, &confirm));
        QVERIFY2(QRegularExpression(QStringLiteral("^CONFIRM \\d{4}$")).match(confirm).hasMatch(), qPrintable(confirm));

        // The queued file goes out as it stands, upper case, and is filed into today's directory.
        const QString expectedMsg = QStringLiteral("MSG ЗЦЗЦ \\x0D\\x0A") + body.toUpper()
                                    + QStringLiteral("\\x0D\\x0AНННН  ");
        QString msg;
        QVERIFY(station.waitForLine(QStringLiteral("MSG "), 30000, 0, &msg));
        QCOMPARE(msg, expectedMsg);
        const QString filed = work.filePath(QStringLiteral("out/") + today + QLatin1Char('/') + queued);
        QVERIFY2(station.pumpUntil([&] { return QFile::exists(filed); }, 15000), qPrintable(protocolFilesText(work.path())));
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("out/") + queued)));
        QCOMPARE(readText(filed), framed(body));

        // The station's confirmation of the sent file arrives.
        QVERIFY(station.pumpUntil([&] { return protocolFilesText(work.path()).contains(QStringLiteral("СООБЩЕНИЕ ПРИНЯТО")); },
                          15000));

        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/PK_in")).toInt(), 1);
        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/PK_out")).toInt(), 1);
        const QString protocol = protocolFilesText(work.path());
        QVERIFY(protocol.contains(QStringLiteral("Отправка файла: ") + queued));
        QVERIFY(protocol.contains(QStringLiteral("Файл сохранен:")));
        // ... and was not filed.
        QCOMPARE(QDir(inp).entryList(QDir::Files).size(), 1);
        station.stop();
    }

    // The station closes the link in the middle of the file: after the reconnection the file
    // arrives whole, once, is filed away once and counts once; the cut is one error line.
    void linkDropMidFile()
    {
        SimPeer station(QStringLiteral(LORVI_SIM_DIR "/centre"),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--mode"),
                         QStringLiteral("direct"), QStringLiteral("--station"), QStringLiteral("--allow"),
                         QStringLiteral("10"), QStringLiteral("--syn"), QStringLiteral("3"), QStringLiteral("--time-limit"),
                         QStringLiteral("120")});
        QVERIFY2(station.start(), qPrintable(station.errorText()));
        station.command(QStringLiteral("cut 60"));

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), directIni(station.port())));
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("out")));
        const QString queued = today + QStringLiteral("u001.000101_000000");
        QString body;
        for (int i = 1; i <= 10; ++i)
            body += QStringLiteral("СТРОКА %1 СООБЩЕНИЯ, КОТОРОЕ ПРЕРВЕТ ОБРЫВ СВЯЗИ\r\n").arg(i);
        QVERIFY(writeAgedFile(work.filePath(QStringLiteral("out/") + queued), framed(body).toUtf8(), 60));

        RealProgram lorvi(work.path());
        QVERIFY(lorvi.start());
        QVERIFY(!station.waitLine(QStringLiteral("CUT "), 30000).isEmpty());
        QVERIFY(!station.waitLine(QStringLiteral("CONNECTED"), 30000).isEmpty());
        QString msg;
        QVERIFY(station.waitForLine(QStringLiteral("MSG "), 30000, 0, &msg));
        QCOMPARE(msg, QStringLiteral("MSG ") + SimPeer::escaped(framed(body)));
        const QString filed = work.filePath(QStringLiteral("out/") + today + QLatin1Char('/') + queued);
        QVERIFY2(station.pumpUntil([&] { return QFile::exists(filed); }, 15000), qPrintable(protocolFilesText(work.path())));
        station.pump(3000);
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        int msgs = 0;
        for (const QString &l : station.lines())
            if (l.startsWith(QLatin1String("MSG ")) || l.startsWith(QLatin1String("NOBREAK")))
                ++msgs;
        QCOMPARE(msgs, 1);
        QVERIFY(!QFile::exists(work.filePath(QStringLiteral("out/") + queued)));
        QCOMPARE(readText(filed), framed(body));
        QCOMPARE(QDir(work.filePath(QStringLiteral("out/") + today)).entryList(QDir::Files), QStringList{queued});
        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/PK_out")).toInt(), 1);
        const QString protocol = protocolFilesText(work.path());
        QCOMPARE(count(protocol, QStringLiteral("Отправка файла: ") + queued), 2);
        QCOMPARE(count(protocol, QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ") + queued),
                 1);
        QCOMPARE(count(protocol, QStringLiteral(" переименован в ")), 1);
        station.stop();
    }

    void lineAdapter_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("adapter gone before the end is on the line") << true;
        QTest::newRow("no drop") << false;
    }

    // On the simulated line adapter (20 codes a second) a file counts as sent once the adapter
    // has put it on the line, not when the program has handed it all over. Pulled out with the
    // end handed over and not yet on the line, the adapter takes the rest with it: the file
    // stays queued and after the reconnection goes whole, reaches the line once and counts once.
    void lineAdapter()
    {
        QFETCH(bool, drop);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString link = work.filePath(QStringLiteral("vd3"));
        SimPeer adapter(QStringLiteral(LORVI_SIM_DIR "/vd3"),
                        {QStringLiteral("--cps"), QStringLiteral("20"), QStringLiteral("--reopen"), QStringLiteral("--link"),
                         link, QStringLiteral("--procedure"), QStringLiteral("direct"), QStringLiteral("--speed"),
                         QStringLiteral("50"), QStringLiteral("--time-limit"), QStringLiteral("120")});
        QVERIFY2(adapter.start(), qPrintable(adapter.errorText()));
        adapter.command(drop ? QStringLiteral("cut НННН  ") : QStringLiteral("watch НННН  "));

        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), adapterIni));
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("out")));
        const QString queued = today + QStringLiteral("u001.000101_000000");
        const QString message = framed(QStringLiteral("ПРОВЕРКА СВЯЗИ 12"));
        QVERIFY(writeAgedFile(work.filePath(QStringLiteral("out/") + queued), message.toUtf8(), 60));
        const QString waiting = work.filePath(QStringLiteral("out/") + queued);
        const QString filed = work.filePath(QStringLiteral("out/") + today + QLatin1Char('/') + queued);

        RealProgram lorvi(work.path());
        lorvi.setEnv(QStringLiteral("LORVI_SIM_PORTS"), link + QStringLiteral("=10000001"));
        QVERIFY(lorvi.start());
        const QString handed = adapter.waitLine(QStringLiteral("handed "), 40000);
        QVERIFY(!handed.isEmpty());
        // All handed over, its end not yet on the line: not sent yet.
        QVERIFY2(handed.mid(7).toInt() >= 5, qPrintable(handed));
        QVERIFY(QFile::exists(waiting));
        QVERIFY(!QFile::exists(filed));
        if (drop)
            QVERIFY(!adapter.waitLine(QStringLiteral("reopened "), 5000).isEmpty());
        QVERIFY2(adapter.pumpUntil([&] { return QFile::exists(filed); }, 40000), qPrintable(protocolFilesText(work.path())));
        const QString line = QString(message).replace(QLatin1Char('\r'), QLatin1Char('<')).replace(QLatin1Char('\n'), QLatin1Char('>'));
        QVERIFY2(adapter.pumpUntil([&] { return lineText(adapter).endsWith(line); }, 5000), qPrintable(lineText(adapter)));
        adapter.pump(500);
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        QCOMPARE(count(lineText(adapter), line), 1);
        QCOMPARE(count(lineText(adapter), QStringLiteral("НННН")), 1);
        QVERIFY(!QFile::exists(waiting));
        QCOMPARE(readText(filed), message);
        QCOMPARE(QDir(work.filePath(QStringLiteral("out/") + today)).entryList(QDir::Files), QStringList{queued});
        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/PK_out")).toInt(), 1);
        const QString protocol = protocolFilesText(work.path());
        QCOMPARE(count(protocol, QStringLiteral("Отправка файла: ") + queued), drop ? 2 : 1);
        QCOMPARE(count(protocol, QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ") + queued),
                 drop ? 1 : 0);
        QCOMPARE(count(protocol, QStringLiteral(" переименован в ")), 1);
        adapter.stop();
    }

    // A state file cut short by a crash: one error line, the file kept as ".bad", and a sound
    // state file written in its place with none of its numbers.
    void damagedStateFile()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), directIni(1)));
        const QByteArray cut = QStringLiteral("[STATE]\nYYYYMMDD=%1\nautomatic=true\nCKS_in=9\nCKS_out=9\nSK")
                                   .arg(today)
                                   .toUtf8()
                               + QByteArray(512, '\0');
        QVERIFY(writeWholeFile(work.filePath(QStringLiteral("lorvi_state.ini")), cut));

        RealProgram lorvi(work.path());
        QVERIFY(lorvi.start());
        QTest::qWait(3000);
        QVERIFY(lorvi.stop());
        QCOMPARE(lorvi.process().exitCode(), 0);

        const QString protocol = protocolFilesText(work.path());
        QCOMPARE(count(protocol, QStringLiteral("Ошибка чтения файла состояния lorvi_state.ini")), 1);
        QCOMPARE(readWholeFile(work.filePath(QStringLiteral("lorvi_state.ini.bad"))), cut);
        const QByteArray now = readWholeFile(work.filePath(QStringLiteral("lorvi_state.ini")));
        QVERIFY2(!now.contains('\0'), now.constData());
        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/YYYYMMDD")).toString(), today);
        QCOMPARE(stateFileValue(work.path(), QStringLiteral("STATE/CKS_in")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDirectEndToEnd)
#include "tst_direct_endtoend.moc"
