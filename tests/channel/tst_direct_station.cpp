// The direct procedure against the simulated far station on loopback TCP, through the real
// line thread and the window-free heartbeat: messages both ways, confirmations, protected
// sending, and many messages cut at random.
#include "channel/CProcessDirect.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/SimPeer.h"
#include "tests/support/StateAtRest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WorkDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// Feeds the heartbeat period (1000 / 20 = 50), the line thread's timeDivisor and Options.TimeOut,
// so changing it moves all three together.
constexpr int K = 20; // time scale of the line thread and the heartbeat

// The text goes in untouched between the start and end marks; the same helper builds queued files
// and the expected results, so both share one frame.
QString framed(const QString &text)
{
    return QStringLiteral("ЗЦЗЦ \r\n") + text + QStringLiteral("\r\nНННН  ");
}

QString inpDay()
{
    return QStringLiteral("inp/") + Time.strYYYYMMDD;
}

// Hidden and system files are listed too, so a stray file of any kind breaks the counts. A day
// folder that doesn't exist gives an empty list.
QStringList inpFiles()
{
    return QDir(inpDay()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The marker for a file that can't be opened keeps it distinct from an empty one when a comparison
// fails.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestDirectStation : public QObject
{
    Q_OBJECT

    WorkDir *dir = nullptr;
    // Created in connectStation(), not in init(), so both this and rig may still be null when
    // cleanup() runs after an early failure.
    SimPeer *station = nullptr;
    ProcedureRig *rig = nullptr;

    // Starts the station and the program's side and waits for the link.
    bool connectStation(const QStringList &extra = {})
    {
        // Port 0 leaves the choice of a free port to the system. The extra arguments come after
        // the common ones, so linkDropMidFile passes --allow twice, 30 and then 10.
        station = new SimPeer(QStringLiteral(LORVI_SIM_DIR "/centre"),
                              QStringList{QStringLiteral("--listen"), QStringLiteral("0"), QStringLiteral("--mode"),
                                          QStringLiteral("direct"), QStringLiteral("--station"), QStringLiteral("--allow"),
                                          QStringLiteral("30"), QStringLiteral("--syn"), QStringLiteral("3"),
                                          QStringLiteral("--time-limit"), QStringLiteral("120")}
                                  + extra);
        if (!station->start())
            return false;
        // Needs the station already started, since its port is known only then, and comes before
        // the rig starts driving the program's side.
        TlgThread.setTcp(QStringLiteral("127.0.0.1"), station->port(), false);
        rig = new ProcedureRig;
        rig->afterTick = [] { Time.update(); };
        rig->start(1000 / K);
        return !station->waitLine(QStringLiteral("CONNECTED"), 10000).isEmpty();
    }

    // A queued file whose send-after time has passed, written long enough ago to be taken.
    static QString queue(const QString &letter, const QByteArray &content)
    {
        const QString name = Time.strYYYYMMDD + letter + QStringLiteral("001.000101_000000");
        // An empty name tells the caller that the file could not be written; the tests check for
        // it before waiting on the station.
        if (!writeAgedFile(QStringLiteral("out/") + name, content, 60))
            return QString();
        // Clears what is left of the countdown so that the new file need not wait out the scan
        // interval.
        State.scanDirsCountdown = 0;
        return name;
    }

    // Both halves matter: the file must be in the day's folder under out/ and gone from out/
    // itself, so a copy left in the queue does not pass.
    static bool filedAway(const QString &name)
    {
        return QFile::exists(QStringLiteral("out/") + Time.strYYYYMMDD + QLatin1Char('/') + name)
               && !QFile::exists(QStringLiteral("out/") + name);
    }

    // Counts lines, not occurrences, and is case-sensitive. init() clears the protocol, so lines
    // from an earlier row don't add up.
    static int protocolLinesWith(const QString &text)
    {
        int n = 0;
        for (const QString &l : Log.lines)
            if (l.contains(text))
                ++n;
        return n;
    }

private slots:
    // Runs before every data row. The options, state, protocol and line thread are globals that
    // outlive a row, so whatever a row may change is set again here.
    void init()
    {
        dir = new WorkDir;
        QVERIFY(dir->isValid());
        sound.setBackend(new FakeSoundBackend);
        Options.processMode = 2;
        // 200 with K at 20: the timeout grows by the same factor as the heartbeat speeds up.
        Options.TimeOut = 10 * K;
        Options.key.clear();
        Options.nationalLanguageUse = 0;
        Options.scanDirsTimeout = 5;
        Options.protocolFileNoClose = false;
        Options.SendConfirmation = true;
        Options.Direct_autoPrintMode = 0;
        Options.enableProtectedSend = false;
        Options.markNewFilesInInp = false;
        Options.markNewFilesInOut = false;
        Options.removeRegisterInInputFiles = false;
        Options.TZ = 0;
        Time.setClockSource({});
        // Must come before the day is copied into State below and before the tests build paths
        // from it.
        Time.update();
        putStateAtRest();
        State.YYYYMMDD = Time.strYYYYMMDD;
        ProcessDirect.receivedText.clear();
        Log.lines.clear();
        Log.cachedType = 0;
        Log.Load();
        TlgThread.sendBuffer.text.clear();
        TlgThread.stopProtectedMode();
        TlgThread.timeDivisor = K;
    }

    // Qt calls this after a failed check as well. The rig goes before the station is stopped, and
    // the protocol is saved while the work directory still exists.
    void cleanup()
    {
        delete rig;
        rig = nullptr;
        if (station)
            station->stop();
        delete station;
        station = nullptr;
        TlgThread.stopProtectedMode();
        Log.Save();
        delete dir;
        dir = nullptr;
    }

    void stationMessage();
    void queuedFile_data();
    void queuedFile();
    void manyMessages();
    void linkDropMidFile_data();
    void linkDropMidFile();
};

// A message from the station is filed, and the station reads the confirmation of it.
void TestDirectStation::stationMessage()
{
    QVERIFY(connectStation());
    station->command(QStringLiteral("message ПРИВЕТ ОТ СТАНЦИИ"));
    QVERIFY(station->pumpUntil([] { return State.PK_in == 1; }, 10000));
    QCOMPARE(inpFiles().size(), 1);
    // The file on disk keeps the frame marks, not just the text between them.
    QCOMPARE(readText(inpDay() + QLatin1Char('/') + inpFiles().first()), framed(QStringLiteral("ПРИВЕТ ОТ СТАНЦИИ")));
    const QString confirm = station->waitLine(QStringLiteral("CONFIRM"), 10000);
    QVERIFY2(QRegularExpression(QStringLiteral("^CONFIRM \\d{4}$")).match(confirm).hasMatch(), qPrintable(confirm));
}

void TestDirectStation::queuedFile_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("enable");
    QTest::newRow("u") << QStringLiteral("u") << false;
    QTest::newRow("g, protected") << QStringLiteral("g") << true;
}

// A queued file reaches the station as it stands (upper case), is filed away, and the
// station's confirmation coming back is not filed. Protected sending leaves no transmitted
// text in the protocol.
void TestDirectStation::queuedFile()
{
    QFETCH(QString, letter);
    QFETCH(bool, enable);
    // Set before connecting, so the choice is in place before the program's side starts.
    Options.enableProtectedSend = enable;
    QVERIFY(connectStation({QStringLiteral("--confirm")}));
    // Lower case on purpose: the station must receive ЗАПРОС СВОДКИ <1> ЗА СУТКИ, with digits and
    // brackets unchanged.
    const QString body = QStringLiteral("запрос сводки <1> за сутки");
    const QString name = queue(letter, framed(body).toUtf8());
    QVERIFY(!name.isEmpty());

    const QString msg = station->waitLine(QStringLiteral("MSG "), 15000);
    QCOMPARE(msg, QStringLiteral("MSG ") + SimPeer::escaped(framed(body.toUpper())));
    QVERIFY(station->pumpUntil([&] { return filedAway(name) && !State.sendInProgress; }, 10000));
    QVERIFY(!TlgThread.protectedMode);
    QCOMPARE(State.PK_out, 1);
    // Searched in upper case, the form that is transmitted: one line for the plain row, none for
    // the protected one.
    QCOMPARE(protocolLinesWith(QStringLiteral("СВОДКИ")), enable ? 0 : 1);

    QVERIFY(!station->waitLine(QStringLiteral("CONFIRM-SENT"), 5000).isEmpty());
    // Gives the confirmation time to arrive and be handled; without this wait the checks for
    // nothing filed could pass too early.
    station->pump(1000);
    QCOMPARE(State.PK_in, 0);
    QCOMPARE(inpFiles(), QStringList());
    QVERIFY(!State.manual);
}

// Fifty messages in random pieces and in bursts of two: each filed once, whole, and confirmed.
void TestDirectStation::manyMessages()
{
    // A fixed seed keeps the run repeatable.
    QVERIFY(connectStation({QStringLiteral("--seed"), QStringLiteral("7")}));
    QStringList texts;
    // Two-digit numbers, 01 to 50, keep the texts distinct and already in sorted order; unpadded,
    // 10 would sort before 2.
    for (int i = 0; i < 50; ++i)
        texts << QStringLiteral("СООБЩЕНИЕ %1 ТЕКСТ ДЛЯ ПРОВЕРКИ").arg(i + 1, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < texts.size();) {
        // Of every three texts the first goes split and the next two as a burst: 0, then 1 and 2,
        // then 3. Index 49 would open a burst but has no partner, so it goes split. That makes 16
        // bursts and 18 splits, 50 messages.
        if (i % 3 == 1 && i + 1 < texts.size()) {
            station->command(QStringLiteral("burst ") + texts.at(i) + QStringLiteral(" || ") + texts.at(i + 1));
            i += 2;
        } else {
            station->command(QStringLiteral("split ") + texts.at(i));
            ++i;
        }
    }
    const bool landed = station->pumpUntil([] { return State.PK_in == 50; }, 60000);
    QVERIFY2(landed, qPrintable(QStringLiteral("PK_in %1").arg(State.PK_in)));
    QVERIFY(station->pumpUntil([&] { return station->linesFrom(QStringLiteral("CONFIRM ")).size() == 50; }, 30000));
    // Leaves time for a surplus confirmation to show up, which would make the next count exceed
    // 50.
    station->pump(500);
    QCOMPARE(station->linesFrom(QStringLiteral("CONFIRM")).size(), 50);
    QCOMPARE(station->linesFrom(QStringLiteral("NOBREAK")), QStringList());

    QStringList contents;
    for (const QString &f : inpFiles())
        contents << readText(inpDay() + QLatin1Char('/') + f);
    QCOMPARE(contents.size(), 50);
    // Files are listed by name, so sorting by content makes the comparison independent of the
    // order of filing. A lost, doubled or damaged message still shows.
    contents.sort();
    QStringList expected;
    for (const QString &t : texts)
        expected << framed(t);
    QCOMPARE(contents, expected);
    QCOMPARE(State.PK_in, 50);
}

void TestDirectStation::linkDropMidFile_data()
{
    QTest::addColumn<QString>("letter");
    QTest::newRow("u") << QStringLiteral("u");
    QTest::newRow("g, protected") << QStringLiteral("g");
}

// The station closes the link in the middle of a queued file: the file is not filed, its rest
// does not follow on the new connection, and after the reconnection the station gets it whole,
// once; it counts once.
void TestDirectStation::linkDropMidFile()
{
    QFETCH(QString, letter);
    Options.enableProtectedSend = letter == QLatin1String("g");
    QVERIFY(connectStation({QStringLiteral("--allow"), QStringLiteral("10")}));
    // Given before the file is queued, so the cut is already set when sending begins.
    station->command(QStringLiteral("cut 40"));
    QString body;
    // Twelve lines come to 351 characters, far beyond the 40 given to the cut, so the link drops
    // with most of the file unsent.
    for (int i = 1; i <= 12; ++i)
        body += QStringLiteral("строка %1 длинного сообщения\r\n").arg(i);
    const QString name = queue(letter, framed(body).toUtf8());
    QVERIFY(!name.isEmpty());

    QVERIFY(!station->waitLine(QStringLiteral("CUT "), 15000).isEmpty());
    const QString msg = station->waitLine(QStringLiteral("MSG "), 30000);
    QCOMPARE(msg, QStringLiteral("MSG ") + SimPeer::escaped(framed(body.toUpper())));
    QVERIFY(station->pumpUntil([&] { return filedAway(name) && !State.sendInProgress; }, 10000));
    station->pump(1500);
    // The whole message was already taken by waitLine above, so anything found here would be a
    // second copy or a leftover piece.
    QCOMPARE(station->linesFrom(QStringLiteral("MSG ")), QStringList());
    QCOMPARE(station->linesFrom(QStringLiteral("NOBREAK")), QStringList());
    QCOMPARE(State.PK_out, 1);
    QVERIFY(!TlgThread.protectedMode);
    QCOMPARE(protocolLinesWith(QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ") + name), 1);
    // Two starts, the interrupted one and the complete one, against a single loss line and a
    // PK_out of 1.
    QCOMPARE(protocolLinesWith(QStringLiteral("Отправка файла: ") + name), 2);
    // Only plain files are listed, so the day's folder holding the sent file does not count.
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::Files), QStringList());
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestDirectStation)
#include "tst_direct_station.moc"
