// The program itself in CKS mode while no large file can be written (its file size limit set
// low, as a full disk refuses a write): the centre's telegrams are held, said once, neither
// counted nor lost; when writing works again they are filed by themselves, in order, without a
// restart, and the counts agree with the centre's. While the state file cannot be written no
// queued telegram goes (one error line); killed then and started again, each goes once. When
// the state file can no longer be written while a telegram awaits its counts (the counts then
// file it, the save fails), and the program is stopped or killed, the next start finds the
// filed telegram where it went and sending goes on by itself.
#include "cks_program.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RealProgram.h"

#include <QElapsedTimer>

#include <memory>

#include <sys/resource.h>

using namespace cksprogram;

class TestCksFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void heldUntilWritable();
    void stateFileNotWritable();
    void fullWhileAwaiting_data();
    void fullWhileAwaiting();
};

void TestCksFullDisk::heldUntilWritable()
{
    const int total = 4;
    CentreAndDir run({QStringLiteral("--telegrams"), QString::number(total), QStringLiteral("--size"), QStringLiteral("60000"),
                      QStringLiteral("--piece-max"), QStringLiteral("8192"), QStringLiteral("--gap"), QStringLiteral("1"),
                      QStringLiteral("--open-on-connect"), QStringLiteral("--seed"), QStringLiteral("9"),
                      QStringLiteral("--time-limit"), QStringLiteral("150")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();

    RealProgram lorvi(dir);
    {
        // The program keeps the limit it started with; a telegram is larger than it.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.ok());
        QVERIFY(lorvi.start());
    }
    const pid_t pid = static_cast<pid_t>(lorvi.process().processId());
    QVERIFY(!centre.waitLine(QStringLiteral("ALL-SENT"), 60000).isEmpty());
    centre.pump(8000);
    QCOMPARE(lorvi.process().state(), QProcess::Running);
    QCOMPARE(receivedNumbers(dir, centre), QList<int>());
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt(), 0);

    // Room again.
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    QCOMPARE(::prlimit(pid, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    QElapsedTimer t;
    t.start();
    QVERIFY(centre.pumpUntil([&] { return stateFileValue(dir, QStringLiteral("STATE/PK_in")).toInt() == total; }, 30000));
    qInfo("all filed %lld ms after the limit went", static_cast<long long>(t.elapsed()));
    QCOMPARE(receivedNumbers(dir, centre), oneTo(total));

    // The centre's counts agree with the program's.
    const QString last = QStringLiteral("ПОСЛЕДНИЕ");
    const int before = protocolFilesText(dir).count(last);
    centre.command(QStringLiteral("counts"));
    QVERIFY(centre.pumpUntil([&] { return protocolFilesText(dir).count(last) > before; }, 15000));
    QVERIFY(lorvi.stop());
    QCOMPARE(lorvi.process().exitCode(), 0);
    const QString protocol = protocolFilesText(dir);
    // One error line for the whole time, no other.
    QCOMPARE(protocol.count(QChar(4)), 1);
    QCOMPARE(protocol.count(QStringLiteral("Не получилось сохранить файл:")), 1);
    QVERIFY(!protocol.contains(QStringLiteral("РАСХОЖДЕНИЕ")));
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_out")).toInt(), total);
    centre.stop();
}

void TestCksFullDisk::stateFileNotWritable()
{
    CentreAndDir run({QStringLiteral("--open-on-connect"), QStringLiteral("--time-limit"), QStringLiteral("150")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();
    const QString state = dir + QStringLiteral("/lorvi_state.ini");

    auto lorvi = std::make_unique<RealProgram>(dir);
    QVERIFY(lorvi->start());
    QVERIFY(centre.pumpUntil([&] { return protocolFilesText(dir).contains(QStringLiteral("Состояние РБ")); }, 30000));
    // A directory in its place: no save of the state file succeeds any more.
    const QByteArray saved = readWholeFile(state);
    QVERIFY(QFile::remove(state));
    QVERIFY(QDir().mkdir(state));
    QHash<QByteArray, QString> queued;
    QVERIFY(queueFiles(dir, {QStringLiteral("ПЕРВАЯ"), QStringLiteral("ВТОРАЯ"), QStringLiteral("ТРЕТЬЯ")}, &queued));
    const QString line = QStringLiteral("Ошибка записи файла состояния lorvi_state.ini, отправка файла ");
    QVERIFY(centre.pumpUntil([&] { return protocolFilesText(dir).contains(line); }, 20000));
    centre.pump(8000);
    QVERIFY(centreTaken(centre).isEmpty());
    QCOMPARE(protocolFilesText(dir).count(QChar(4)), 1);
    QCOMPARE(leftInOut(dir).size(), 3);

    // Killed; the disk has room again when it starts.
    QVERIFY(lorvi->kill());
    QVERIFY(QDir().rmdir(state));
    QVERIFY(writeWholeFile(state, saved));
    lorvi = std::make_unique<RealProgram>(dir);
    QVERIFY(lorvi->start());
    const QString sent = dir + QStringLiteral("/out/") + today();
    QVERIFY2(centre.pumpUntil([&] { return QDir(sent).entryList(QDir::Files).size() == 3 || !leftInOut(dir).filter(QStringLiteral(".b")).isEmpty(); }, 60000),
             qPrintable(protocolFilesText(dir).right(3000)));
    QVERIFY(lorvi->stop());
    QCOMPARE(lorvi->process().exitCode(), 0);

    const QString wrong = takenOnceInTurn(centre, queued, 3, sent);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(leftInOut(dir), QStringList());
    QVERIFY(!protocolFilesText(dir).contains(QStringLiteral("Расхождение")));
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 3);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 3);
    centre.stop();
}

void TestCksFullDisk::fullWhileAwaiting_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("stopped") << false;
    QTest::newRow("killed") << true;
}

void TestCksFullDisk::fullWhileAwaiting()
{
    QFETCH(bool, kill);
    // The counts come 6 s after they were asked for: time to fill the disk meanwhile.
    CentreAndDir run({QStringLiteral("--open-on-connect"), QStringLiteral("--counts-delay"), QStringLiteral("6"),
                      QStringLiteral("--time-limit"), QStringLiteral("150")});
    const QString failed = run.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    SimPeer &centre = run.centre;
    const QString dir = run.dir();
    const QString state = dir + QStringLiteral("/lorvi_state.ini");
    QHash<QByteArray, QString> queued;
    QVERIFY(queueFiles(dir, {QStringLiteral("ПЕРВАЯ"), QStringLiteral("ВТОРАЯ"), QStringLiteral("ТРЕТЬЯ")}, &queued));
    const QString first = today() + QStringLiteral("u001");
    const QString sent = dir + QStringLiteral("/out/") + today();

    auto lorvi = std::make_unique<RealProgram>(dir);
    QVERIFY(lorvi->start());
    QVERIFY(centre.pumpUntil([&] { return !centre.linesFrom(QStringLiteral("KG0-RX")).isEmpty()
                                          && stateFileValue(dir, QStringLiteral("STATE/sendFileName")).toString() == first; },
                             30000));
    // The disk is full: no save of the state file succeeds any more.
    const QByteArray awaiting = readWholeFile(state);
    QVERIFY(QFile::remove(state));
    QVERIFY(QDir().mkdir(state));
    // The counts file it all the same.
    QVERIFY2(centre.pumpUntil([&] { return QFile::exists(sent + QLatin1Char('/') + first + QStringLiteral(".001")); }, 20000),
             qPrintable(protocolFilesText(dir).right(2000)));
    centre.pump(4000);
    QCOMPARE(centreTaken(centre).size(), 1);
    if (kill)
        QVERIFY(lorvi->kill());
    else
        QVERIFY(lorvi->stop());
    QCOMPARE(protocolFilesText(dir).count(QStringLiteral("Ошибка записи файла состояния")), 1);

    // Room again; the state file as the disk kept it: u001 awaiting, the centre's count before it.
    QVERIFY(QDir().rmdir(state));
    QVERIFY(writeWholeFile(state, awaiting));
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 0);
    lorvi = std::make_unique<RealProgram>(dir);
    QVERIFY(lorvi->start());
    QVERIFY2(centre.pumpUntil([&] { return QDir(sent).entryList(QDir::Files).size() == 3 || !leftInOut(dir).filter(QStringLiteral(".b")).isEmpty(); }, 60000),
             qPrintable(protocolFilesText(dir).right(3000)));
    centre.pump(2000);
    QVERIFY(lorvi->stop());
    QCOMPARE(lorvi->process().exitCode(), 0);

    const QString protocol = protocolFilesText(dir);
    const QString wrong = takenOnceInTurn(centre, queued, 3, sent);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QLatin1Char('\n') + protocol.right(3000)));
    QCOMPARE(leftInOut(dir), QStringList());
    QCOMPARE(protocol.count(QStringLiteral("Телеграмма 001 принята ЦКС, файл out/") + today() + QLatin1Char('/') + first
                            + QStringLiteral(".001")),
             1);
    QVERIFY(!protocol.contains(QStringLiteral("Расхождение")));
    QVERIFY(!protocol.contains(QStringLiteral("РАСХОЖДЕНИЕ")));
    // Manual mode only at the two stops.
    QCOMPARE(protocol.count(QStringLiteral("Установлен РУЧНОЙ режим")), kill ? 1 : 2);
    QCOMPARE(protocol.count(QChar(4)), 1);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/PK_out")).toInt(), 3);
    QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/CKS_in")).toInt(), 3);
    centre.stop();
}

QTEST_GUILESS_MAIN(TestCksFullDisk)
#include "tst_cks_fulldisk.moc"
