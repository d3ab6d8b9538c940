// A telegram file being written when the process is killed: the name is either absent or
// holds a whole telegram, never a part.
#include "core/COptions.h"
#include "core/telegramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// 64 MiB, so that one write lasts long enough for a random kill to land inside it. The parent also
// checks this exact size.
constexpr int bigSize = 64 * 1024 * 1024;

// Child: writes dir/name over and over, alternately filled with 'A' and 'B', replacing.
int writerChild(const char *dir)
{
    Options.newFileMark = QStringLiteral("_");
    QByteArray a(bigSize, 'A');
    QByteArray b(bigSize, 'B');
    // Tells the parent that both buffers are filled and writing begins. Without the flush the line
    // would stay in the pipe's buffer, as the loop below never ends normally.
    std::printf("start\n");
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        if (writeTelegramFile(QString::fromLocal8Bit(dir), QStringLiteral("20261218u000.017"), i % 2 ? b : a,
                              TakenName::Replace, false)
                .isEmpty())
            return 2;
    }
}

} // namespace

class TestCksWriterKill : public QObject
{
    Q_OBJECT
private slots:
    void killedWhileWriting();
};

void TestCksWriterKill::killedWhileWriting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("20261218u000.017"));
    // The fixed seed repeats the same delays each run, but where a kill lands still depends on the
    // machine's speed.
    QRandomGenerator rnd(20261218);
    int absent = 0, whole = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), dir.path()});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(20000));
        QTest::qSleep(int(rnd.bounded(1200)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // A killed child counts as a crash exit, while a failed write returns 2, a normal exit,
        // and fails here.
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, "the writer stopped by itself");

        QFile file(target);
        // The target is not removed between rounds, so once it exists later kills hit its
        // replacement.
        if (!file.exists()) {
            ++absent;
            continue;
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), qint64(bigSize));
        uchar *bytes = file.map(0, bigSize);
        QVERIFY(bytes);
        // The first byte picks the expected fill: an A file ending in B or zero bytes fails the
        // comparison.
        const uchar fill = bytes[0];
        QVERIFY(fill == 'A' || fill == 'B');
        QByteArray expected(bigSize, char(fill));
        QVERIFY2(std::memcmp(bytes, expected.constData(), bigSize) == 0, "a mixed or partial telegram");
        ++whole;
        // Leftover hidden temporaries are never telegrams; clear them for the next round.
        for (const QString &n : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (n.startsWith(QLatin1Char('.')))
                QFile::remove(dir.filePath(n));
    }
    qInfo("absent %d, whole %d", absent, whole);
    // Were the name absent in all 20 rounds, the content checks would never have run.
    QVERIFY(whole > 0);
}

int main(int argc, char **argv)
{
    // Checked before qExec, which would reject the unknown option.
    if (argc > 2 && std::strcmp(argv[1], "--writer") == 0)
        return writerChild(argv[2]);
    QCoreApplication app(argc, argv);
    TestCksWriterKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cks_writerkill.moc"
