// The real program on a direct channel, offscreen in a temporary working directory, as the TCP
// client of the simulated far station: a file queued with a past send-after time goes out as
// it stands and is filed away; a message from the station is saved and confirmed; a file cut
// by a link drop goes again whole; on the simulated line adapter a file is sent once the
// adapter has put it on the line; a damaged state file is kept aside; counters and protocol
// lines on disk.
#include "direct_program.h"
#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using directprogram::lineText;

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

// The working directory of a direct channel on the TCP station at port, with one file of text
// (framed) queued to go at once; the file's name, empty when something could not be written.
QString queueAtStation(const QTemporaryDir &work, int port, const QString &text)
{
    const QString name = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("u001.000101_000000");
    if (!work.isValid() || !writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), directIni(port))
        || !QDir(work.path()).mkpath(QStringLiteral("out"))
        || !writeAgedFile(work.filePath(QStringLiteral("out/") + name), framed(text).toUtf8(), 60))
        return QString();
    return name;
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

// The same with the keep-alive TimeOut of 3 s, which bounds the wait for the adapter's report.
QByteArray adapterIniShortWatch()
{
    return QByteArray(adapterIni).replace("TcpMode=false\n", "TcpMode=false\nTimeOut=3\n");
}

// Seconds of the day of the n-th service line holding text (from 0), -1 when there is none.
int secondOf(const QString &protocol, const QString &text, int n = 0)
{
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d) ") + QRegularExpression::escape(text))
            .globalMatch(protocol);
    for (int i = 0; it.hasNext(); ++i) {
        const QRegularExpressionMatch m = it.next();
        if (i == n)
            return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    }
    return -1;
}

// One run of the program in direct mode on a simulated line adapter that misbehaves, with one
// queued file, stepped along with the other runs.
struct AdapterCase
{
    const char *name;
    QStringList adapterArgs;
    bool reconnectFirst; // the adapter is pulled out and back before the file is queued
    bool cut;            // pulled out with the file handed over and on the line but its last codes
    bool reported;       // the adapter ever reports the file on the line
};

struct AdapterRun
{
    explicit AdapterRun(const AdapterCase &c) : c(c) {}
    const AdapterCase &c;
    QTemporaryDir work;
    std::unique_ptr<SimPeer> adapter;
    std::unique_ptr<RealProgram> lorvi;
    enum { Connecting, Reopening, Reconnecting, Handing, Going, Settled } phase = Connecting;
    QString handed;          // the adapter's "handed N" line
    bool filedEarly = false; // filed when all was handed over, or when pulled out
    QElapsedTimer sinceCheck;

    QString today() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    QString queued() const { return today() + QStringLiteral("u001.000101_000000"); }
    QString waiting() const { return work.filePath(QStringLiteral("out/") + queued()); }
    QString filed() const { return work.filePath(QStringLiteral("out/") + today() + QLatin1Char('/') + queued()); }
    static QString message() { return framed(QStringLiteral("ПРОВЕРКА СВЯЗИ 12")); }
    static QString onLine()
    {
        return message().replace(QLatin1Char('\r'), QLatin1Char('<')).replace(QLatin1Char('\n'), QLatin1Char('>'));
    }
    static QString retried(const QString &name)
    {
        return QStringLiteral("Передача файла в линию не подтверждена адаптером, файл будет отправлен повторно "
                              "после переподключения: ")
               + name;
    }
    static QString failed(const QString &name)
    {
        return QStringLiteral("Передача файла в линию не подтверждена адаптером и после повторной отправки, "
                              "файл остается в очереди: ")
               + name;
    }

    QString start()
    {
        const QString link = work.filePath(QStringLiteral("vd3"));
        adapter = std::make_unique<SimPeer>(
            QStringLiteral(LORVI_SIM_DIR "/vd3"),
            QStringList{QStringLiteral("--cps"), QStringLiteral("20"), QStringLiteral("--reopen"), QStringLiteral("--link"),
                        link, QStringLiteral("--procedure"), QStringLiteral("direct"), QStringLiteral("--speed"),
                        QStringLiteral("50"), QStringLiteral("--time-limit"), QStringLiteral("150")}
                + c.adapterArgs);
        if (!adapter->start())
            return adapter->errorText();
        if (!writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), adapterIniShortWatch())
            || !QDir(work.path()).mkpath(QStringLiteral("out")))
            return QStringLiteral("no working directory");
        if (!c.reconnectFirst && !queue())
            return QStringLiteral("file not queued");
        lorvi = std::make_unique<RealProgram>(work.path());
        lorvi->setEnv(QStringLiteral("LORVI_SIM_PORTS"), link + QStringLiteral("=10000001"));
        if (!lorvi->start())
            return QStringLiteral("the program does not start");
        phase = c.reconnectFirst ? Connecting : Handing;
        sinceCheck.start();
        return QString();
    }

    bool queue()
    {
        // Pulled out with its last three codes still held: all but "Н  " reached the line.
        adapter->command(c.cut ? QStringLiteral("cutat 3 НННН  ") : QStringLiteral("watch НННН  "));
        return writeAgedFile(waiting(), message().toUtf8(), 60);
    }

    // One step on; true once settled.
    bool step()
    {
        switch (phase) {
        case Connecting:
            // The first connection has asked the version: the adapter goes and comes back.
            if (!adapter->waitLine(QStringLiteral("rx 5b"), 0).isEmpty()) {
                adapter->command(QStringLiteral("close"));
                phase = Reopening;
            }
            break;
        case Reopening:
            if (!adapter->waitLine(QStringLiteral("reopened "), 0).isEmpty())
                phase = Reconnecting;
            break;
        case Reconnecting:
            if (!adapter->waitLine(QStringLiteral("rx 65"), 0).isEmpty()) {
                queue();
                phase = Handing;
            }
            break;
        case Handing:
            if (handed.isEmpty()) {
                handed = adapter->waitLine(QStringLiteral("handed "), 0);
                if (handed.isEmpty())
                    break;
                filedEarly = QFile::exists(filed());
                if (!c.cut)
                    phase = Going;
            } else if (!adapter->waitLine(QStringLiteral("closed"), 0).isEmpty()) {
                filedEarly = filedEarly || QFile::exists(filed());
                phase = Going;
            }
            break;
        case Going:
            if (sinceCheck.elapsed() < 500)
                break;
            sinceCheck.restart();
            if (c.reported ? QFile::exists(filed()) && lineText(*adapter).endsWith(onLine())
                           : protocolFilesText(work.path()).contains(failed(queued())))
                phase = Settled;
            break;
        case Settled:
            break;
        }
        return phase == Settled;
    }
};

} // namespace

class TestDirectEndToEnd : public QObject
{
    Q_OBJECT

    void runAdapterCases(const QList<AdapterCase> &cases);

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
        const QString body = QStringLiteral("сообщение из очереди <1>");
        const QString queued = queueAtStation(work, station.port(), body);
        QVERIFY(!queued.isEmpty());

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
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QString body;
        for (int i = 1; i <= 10; ++i)
            body += QStringLiteral("СТРОКА %1 СООБЩЕНИЯ, КОТОРОЕ ПРЕРВЕТ ОБРЫВ СВЯЗИ\r\n").arg(i);
        const QString queued = queueAtStation(work, station.port(), body);
        QVERIFY(!queued.isEmpty());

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

    // Over TCP the link closes a moment after a file was filed: the "check its receipt" line
    // names it only when the station has not confirmed it ("СООБЩЕНИЕ ПРИНЯТО") before that.
    // A station that confirms and one that does not, side by side.
    void lostAfterConfirmation()
    {
        struct Side
        {
            bool confirm;
            std::unique_ptr<SimPeer> station;
            QTemporaryDir work;
            QString queued;
            std::unique_ptr<RealProgram> lorvi;
            QString protocol() const { return protocolFilesText(work.path()); }
        };
        Side sides[2];
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        for (int i = 0; i < 2; ++i) {
            Side &side = sides[i];
            side.confirm = i == 0;
            QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--mode"),
                             QStringLiteral("direct"), QStringLiteral("--station"), QStringLiteral("--allow"),
                             QStringLiteral("30"), QStringLiteral("--syn"), QStringLiteral("3"),
                             QStringLiteral("--time-limit"), QStringLiteral("120")};
            if (side.confirm)
                args << QStringLiteral("--confirm");
            side.station = std::make_unique<SimPeer>(QStringLiteral(LORVI_SIM_DIR "/centre"), args);
            QVERIFY2(side.station->start(), qPrintable(side.station->errorText()));
            side.queued = queueAtStation(side.work, side.station->port(), QStringLiteral("ДО ОБРЫВА"));
            QVERIFY(!side.queued.isEmpty());
            side.lorvi = std::make_unique<RealProgram>(side.work.path());
            QVERIFY(side.lorvi->start());
        }
        SimPeer &pump = *sides[0].station;
        for (Side &side : sides) {
            const QString filed = side.work.filePath(QStringLiteral("out/") + today + QLatin1Char('/') + side.queued);
            QVERIFY(pump.pumpUntil([&] { return QFile::exists(filed); }, 40000));
            if (side.confirm)
                QVERIFY(pump.pumpUntil([&] { return side.protocol().contains(QStringLiteral("СООБЩЕНИЕ ПРИНЯТО")); },
                                       15000));
        }
        for (Side &side : sides)
            side.station->command(QStringLiteral("close"));
        for (Side &side : sides)
            QVERIFY(pump.pumpUntil([&] { return side.protocol().contains(QStringLiteral(": Соединение закрыто")); },
                                   15000));
        pump.pump(1500);
        for (Side &side : sides)
            QVERIFY(QFile(side.work.filePath(QStringLiteral("lorvi.unlck"))).open(QIODevice::WriteOnly));
        for (Side &side : sides) {
            QVERIFY(side.lorvi->process().waitForFinished(30000));
            QCOMPARE(side.lorvi->process().exitCode(), 0);
            QVERIFY(side.station->waitForLine(QStringLiteral("MSG "), 0));
            QCOMPARE(count(side.protocol(),
                           QStringLiteral("Связь потеряна вскоре после отправки файла, проверьте его получение: ")
                               + side.queued),
                     side.confirm ? 0 : 1);
            QCOMPARE(stateFileValue(side.work.path(), QStringLiteral("STATE/PK_out")).toInt(), 1);
            side.station->stop();
        }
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

    // The program on line adapters that misbehave, all at once (one test, so that they run side
    // by side). The firmware without echoes and a connection after the first (the version no
    // longer known) rest on the status "everything transmitted" alone; doubled, lost or garbled
    // echo bytes never confirm more than went out; answers that come late (a status every 2 s)
    // only delay the report. In each the file counts as sent only once it is all on the line,
    // and pulled out before that it goes again whole once.
    // Where the report never comes, within the bound (the time the text takes at 50 baud and
    // 5 s, or TimeOut) one error line names the file; it goes again whole after the next
    // connection, and unreported again it stays queued with a second error line and manual
    // mode, uncounted. The queue never waits in silence.
    void lineAdapterFaults()
    {
        const QStringList noEcho{QStringLiteral("--version"), QStringLiteral("23.11.10")};
        const QStringList doubled{QStringLiteral("--echo-double"), QStringLiteral("0.4")};
        const QStringList neverDone{QStringLiteral("--never-done")};
        const QStringList lostGarbled{QStringLiteral("--echo-drop"), QStringLiteral("0.15"), QStringLiteral("--echo-garble"),
                                      QStringLiteral("0.15")};
        // Each status byte 2 s after the one before: the text goes in pieces, each answered late.
        const QStringList delayed{QStringLiteral("--status-ms"), QStringLiteral("2000"), QStringLiteral("--idle-status-ms"),
                                  QStringLiteral("2000")};
        const QList<AdapterCase> cases{
            {"firmware without echo, pulled out", noEcho, false, true, true},
            {"firmware without echo", noEcho, false, false, true},
            {"after a reconnection, pulled out", {}, true, true, true},
            {"after a reconnection", {}, true, false, true},
            {"echo bytes doubled, pulled out", doubled, false, true, true},
            {"echo bytes doubled", doubled, false, false, true},
            {"echo bytes lost and garbled, pulled out", lostGarbled, false, true, true},
            {"echo bytes lost and garbled", lostGarbled, false, false, true},
            {"answers delayed, echo bytes doubled", delayed + doubled, false, false, true},
            {"answers delayed, no echo, pulled out", delayed + noEcho, false, true, true},
            {"never everything transmitted, by the echo", neverDone, false, false, true},
            {"never everything transmitted, no echo", neverDone + noEcho, false, false, false},
            {"never everything transmitted, after a reconnection", neverDone, true, false, false},
            {"never everything transmitted, echo bytes doubled", neverDone + doubled, false, false, false},
            {"never everything transmitted, pulled out", neverDone, false, true, false},
            {"never everything transmitted, answers delayed", neverDone + delayed + noEcho, false, false, false},
        };
        runAdapterCases(cases);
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

void TestDirectEndToEnd::runAdapterCases(const QList<AdapterCase> &cases)
{
    std::vector<std::unique_ptr<AdapterRun>> runs;
    for (const AdapterCase &c : cases) {
        runs.push_back(std::make_unique<AdapterRun>(c));
        const QString failed = runs.back()->start();
        QVERIFY2(failed.isEmpty(), qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + failed));
    }
    QElapsedTimer t;
    t.start();
    for (;;) {
        bool all = true;
        for (const auto &r : runs)
            all = r->step() && all;
        if (all || t.elapsed() > 120000)
            break;
        runs.front()->adapter->pump(20);
    }
    runs.front()->adapter->pump(1500); // anything more the program would send
    for (const auto &r : runs)
        QVERIFY(QFile(r->work.filePath(QStringLiteral("lorvi.unlck"))).open(QIODevice::WriteOnly));
    for (const auto &r : runs) {
        QVERIFY(r->lorvi->process().waitForFinished(30000));
        QCOMPARE(r->lorvi->process().exitCode(), 0);
    }

    const int boundSeconds = qMax(3, int(std::ceil((AdapterRun::message().size() + 4) * 0.15 + 5)));
    // Each run checked on its own, so that one failing hides no other.
    const auto check = [&](const std::unique_ptr<AdapterRun> &r) {
        const AdapterCase &c = r->c;
        const QString protocol = protocolFilesText(r->work.path());
        const QString name = r->queued();
        const QString what = QString::fromLatin1(c.name) + QLatin1Char('\n') + protocol.right(3000);
        QVERIFY2(r->phase == AdapterRun::Settled, qPrintable(what));
        // All handed over, its end not yet on the line: not sent yet, nor when pulled out.
        QVERIFY2(r->handed.mid(7).toInt() >= 5, qPrintable(r->handed));
        QVERIFY2(!r->filedEarly, c.name);
        const QString line = lineText(*r->adapter);
        const QString interrupted = QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ") + name;
        QCOMPARE(count(protocol, interrupted), c.cut ? 1 : 0);
        if (c.reported) {
            QVERIFY2(count(line, AdapterRun::onLine()) == 1, qPrintable(QString::fromLatin1(c.name) + QLatin1Char('\n') + line));
            QVERIFY2(count(line, QStringLiteral("НННН")) == 1, c.name);
            QVERIFY(!QFile::exists(r->waiting()));
            QCOMPARE(readText(r->filed()), AdapterRun::message());
            QCOMPARE(QDir(r->work.filePath(QStringLiteral("out/") + r->today())).entryList(QDir::Files), QStringList{name});
            QCOMPARE(stateFileValue(r->work.path(), QStringLiteral("STATE/PK_out")).toInt(), 1);
            QCOMPARE(count(protocol, QStringLiteral("Отправка файла: ") + name), c.cut ? 2 : 1);
            QCOMPARE(count(protocol, QStringLiteral(" переименован в ")), 1);
            QVERIFY2(!protocol.contains(QStringLiteral("не подтверждена адаптером, файл")), qPrintable(what));
            return;
        }
        // Whole on the line each time it went (the adapter put it out, it only never said so).
        QVERIFY2(count(line, AdapterRun::onLine()) == 2, qPrintable(QString::fromLatin1(c.name) + QLatin1Char('\n') + line));
        QCOMPARE(count(protocol, QStringLiteral("Отправка файла: ") + name), c.cut ? 3 : 2);
        QCOMPARE(count(protocol, AdapterRun::retried(name)), 1);
        QCOMPARE(count(protocol, AdapterRun::failed(name)), 1);
        QVERIFY(secondOf(protocol, AdapterRun::retried(name)) < secondOf(protocol, QStringLiteral("Отправка файла: ") + name, c.cut ? 2 : 1) + 1);
        // Each within the bound of its hand-over.
        for (int i = 0; i < 2; ++i) {
            const int handed = secondOf(protocol, QStringLiteral("Отправка файла: ") + name, i + (c.cut ? 1 : 0));
            const int overdue = secondOf(protocol, i == 0 ? AdapterRun::retried(name) : AdapterRun::failed(name));
            const int took = (overdue - handed + 86400) % 86400;
            QVERIFY2(handed >= 0 && overdue >= 0 && took >= boundSeconds - 3 && took <= boundSeconds + 4,
                     qPrintable(QStringLiteral("%1: the error line %2 s after the hand-over").arg(QString::fromLatin1(c.name)).arg(took)));
        }
        QCOMPARE(count(protocol, QStringLiteral("Установлен РУЧНОЙ режим")), 1);
        QVERIFY(secondOf(protocol, QStringLiteral("Установлен РУЧНОЙ режим"))
                < secondOf(protocol, QStringLiteral("Запрос на остановку приложения")));
        QVERIFY(QFile::exists(r->waiting()));
        QVERIFY(!QFile::exists(r->filed()));
        QCOMPARE(stateFileValue(r->work.path(), QStringLiteral("STATE/PK_out")).toInt(), 0);
    };
    for (const auto &r : runs)
        check(r);
    for (const auto &r : runs)
        r->adapter->stop();
}

QTEST_GUILESS_MAIN(TestDirectEndToEnd)
#include "tst_direct_endtoend.moc"
