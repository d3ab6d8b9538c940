#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProtocolMarks.h"
#include "tests/support/WorkDir.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray joined()
{
    return Log.lines.join(QLatin1Char('\n')).toUtf8();
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

    WorkDir *dir = nullptr;
    QString prtFile;

private slots:
    void init()
    {
        dir = new WorkDir;
        QVERIFY(dir->isValid());
        Options.protocolFileNoClose = false;
        freshProtocolDay();
        prtFile = QStringLiteral("prt/20261218.prt");
        QCOMPARE(Log.fileName, prtFile);
        QVERIFY(Log.lines.isEmpty());
    }

    void cleanup()
    {
        Options.protocolFileNoClose = false;
        Log.Save(); // closes the file
        Log.lines.clear();
        Log.cachedType = 0;
        delete dir;
        dir = nullptr;
    }

    // Received "AB", transmitted "C", received CR LF and "D".
    void mixedDataLine()
    {
        Log.add(QStringLiteral("AB"), ProtocolRX);
        Log.add(QStringLiteral("C"), ProtocolTX);
        Log.add(QStringLiteral("\r\nD"), ProtocolRX);
        QCOMPARE(Log.lines, QStringList({s({RX, "AB", TX, "C", RX, "<>"}), s({RX, "D"})}));
        QCOMPARE(readWholeFile(prtFile), joined());
    }

    void signals_()
    {
        QSignalSpy changed(&Log, &CProtocol::Changed);
        QSignalSpy newLine(&Log, &CProtocol::NewLine);
        Log.add(QStringLiteral("AB"), ProtocolRX);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(newLine.count(), 0);
        Log.add(QStringLiteral("\n"), ProtocolRX);
        QCOMPARE(newLine.count(), 1);
        QCOMPARE(changed.count(), 1);
        Log.add(QString(), ProtocolRX);
        QCOMPARE(changed.count(), 2);
        Log.addCacheServiceString(QStringLiteral("x"), ProtocolInfo, false);
        QCOMPARE(newLine.count(), 2);
    }

    void widthWrap()
    {
        Log.lineWidthLimit = 69;
        // Register marks are not visible: they ride along without counting.
        QString stream;
        for (int i = 0; i < 150; ++i)
            stream += (i % 10 == 0) ? QStringLiteral("|A") : QStringLiteral("A");
        Log.add(stream, ProtocolRX);
        QCOMPARE(Log.lines.size(), 3);
        for (const QString &line : Log.lines) {
            QCOMPARE(line.at(0), RX);
            QCOMPARE(line.count(RX), 1);
        }
        QCOMPARE(CProtocol::visibleLength(Log.lines[0]), 70);
        QCOMPARE(CProtocol::visibleLength(Log.lines[1]), 70);
        QCOMPARE(CProtocol::visibleLength(Log.lines[2]), 10);
        QCOMPARE(readWholeFile(prtFile), joined());
    }

    // A line feed that is itself the character causing the wrap starts the new line and no
    // further line after it.
    void wrapOnLineFeed()
    {
        Log.lineWidthLimit = 69;
        Log.add(QString(70, QLatin1Char('A')), ProtocolTX);
        QCOMPARE(Log.lines.size(), 1);
        Log.add(QStringLiteral("\n"), ProtocolTX);
        QCOMPARE(Log.lines, QStringList({QString(TX) + QString(70, QLatin1Char('A')), s({TX, ">"})}));
    }

    void cachedServiceLines()
    {
        // held during a received line, written after its line feed with its own time
        Log.add(QStringLiteral("AB"), ProtocolRX);
        Log.addCacheServiceString(QStringLiteral("one"), ProtocolInfo, true);
        QCOMPARE(Log.lines, QStringList({s({RX, "AB"})}));
        Time.strHH_MM_SS = QStringLiteral("10:00:07");
        Log.add(QStringLiteral("\r\nC"), ProtocolRX);
        QCOMPARE(Log.lines, QStringList({s({RX, "AB<>"}), s({INFO, "10:00:00 one"}), s({RX, "C"})}));
        QCOMPARE(Log.cachedType, 0);

        // a second one before the line feed forces both out at once
        Log.addCacheServiceString(QStringLiteral("two"), ProtocolInfo, true);
        Time.strHH_MM_SS = QStringLiteral("10:00:09");
        Log.addCacheServiceString(QStringLiteral("three"), ProtocolError, true);
        QCOMPARE(Log.lines.mid(2), QStringList({s({RX, "C"}), s({INFO, "10:00:07 two"}),
                                                 s({ERR, "10:00:09 three"}), QString()}));

        // with the last line empty nothing is held
        Log.addCacheServiceString(QStringLiteral("four"), ProtocolInfo, true);
        QCOMPARE(Log.lines.mid(5), QStringList({s({INFO, "10:00:09 four"}), QString()}));
        QCOMPARE(readWholeFile(prtFile), joined());
    }

    void cacheWithNoLines()
    {
        Log.addCacheServiceString(QStringLiteral("held"), ProtocolInfo, true);
        QVERIFY(Log.lines.isEmpty());
        QCOMPARE(Log.cachedType, 3);
        Log.add(QStringLiteral("X\n"), ProtocolRX);
        QCOMPARE(Log.lines, QStringList({s({RX, "X>"}), s({INFO, "10:00:00 held"}), QString()}));
    }

    // A line held before the day's protocol is opened (start-up) is not dropped by the
    // opening: it goes out ahead of the next service line, into the day's file.
    void heldLineSurvivesLoad()
    {
        Log.lines.clear();
        Log.Load();
        Log.addCacheServiceString(QStringLiteral("held"), ProtocolError, true);
        Time.date = QDate(2026, 12, 19);
        Time.strHH_MM_SS = QStringLiteral("10:00:05");
        Log.Load();
        QCOMPARE(Log.cachedType, 4);
        Log.addCacheServiceString(QStringLiteral("start"), ProtocolInfo, false);
        QCOMPARE(Log.lines, QStringList({s({ERR, "10:00:00 held"}), s({INFO, "10:00:05 start"}), QString()}));
        QCOMPARE(Log.cachedType, 0);
        QCOMPARE(readWholeFile(QStringLiteral("prt/20261219.prt")), joined());
    }

    // Bytes 1 to 4 from a peer must not act as type marks; control characters in service
    // text do not split the line.
    void noForgedMarks()
    {
        Log.add(QStringLiteral("A\x02" "B\x01\x04\tC"), ProtocolRX);
        QCOMPARE(Log.lines, QStringList({s({RX, "A B   C"})}));
        Log.add(QStringLiteral("\n"), ProtocolRX);
        Log.addCacheServiceString(QStringLiteral("Receive=x\r\ny\x02z"), ProtocolInfo, false);
        QCOMPARE(Log.lines.mid(1), QStringList({s({INFO, "10:00:00 Receive=x<>y z"}), QString()}));
        Log.Load();
        QCOMPARE(Log.lines, QStringList({s({RX, "A B   C>"}), s({INFO, "10:00:00 Receive=x<>y z"})}));
    }

    void saveModes_data()
    {
        QTest::addColumn<bool>("noClose");
        QTest::newRow("close after each save") << false;
        QTest::newRow("kept open") << true;
    }

    // The file always holds the joined lines; it is appended to, never truncated, and only
    // the final full rewrite replaces it (through a new file renamed into place).
    void saveModes()
    {
        QFETCH(bool, noClose);
        Options.protocolFileNoClose = noClose;
        Log.add(QStringLiteral("AB\r\n"), ProtocolRX);
        Log.flushPending = true;
        Log.addCacheServiceString(QStringLiteral("info"), ProtocolInfo, false);
        QCOMPARE(Log.file.isOpen(), noClose);
        if (noClose)
            QCOMPARE(Log.flushPending, false);
        Log.flushPending = false;
        QCOMPARE(readWholeFile(prtFile), joined());
        const ino_t first = inodeOf(prtFile);
        QVERIFY(first != 0);

        Log.add(QStringLiteral("CD"), ProtocolTX);
        if (noClose) {
            Log.flushPending = true;
            Log.add(QString(), ProtocolTX);
        }
        QCOMPARE(readWholeFile(prtFile), joined());
        QCOMPARE(inodeOf(prtFile), first);

        Log.rewriteAll = true;
        Log.flushPending = true;
        Log.Save();
        QVERIFY(!Log.rewriteAll);
        QVERIFY(!Log.flushPending);
        QVERIFY(!Log.file.isOpen());
        QCOMPARE(readWholeFile(prtFile), joined());
        QVERIFY(inodeOf(prtFile) != first);

        // and it goes on appending afterwards
        Log.add(QStringLiteral("E"), ProtocolTX);
        if (noClose) {
            Log.flushPending = true;
            Log.Save();
        }
        QCOMPARE(readWholeFile(prtFile), joined());
    }

    void loadTrimsAndCutsAtNul()
    {
        {
            QFile f(prtFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray b("\x01" "AB  \n  \x03" "10:00:00 x");
            b.append('\0');
            b.append("junk\r\n\n\x02" "ДА \t\n");
            QCOMPARE(f.write(b), qint64(b.size()));
        }
        QSignalSpy changed(&Log, &CProtocol::Changed);
        Log.Load();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Log.lines, QStringList({s({RX, "AB"}), s({INFO, "10:00:00 x"}), QString(),
                                          s({TX, "ДА"})}));
        // the first save writes the lines as they now are
        Log.add(QStringLiteral("Б"), ProtocolTX);
        QCOMPARE(Log.lines.last(), s({TX, "ДАБ"}));
        QCOMPARE(readWholeFile(prtFile), joined());
        // a file that already matches is only appended to
        const ino_t ino = inodeOf(prtFile);
        Log.Load();
        Log.add(QStringLiteral("В"), ProtocolTX);
        QCOMPARE(readWholeFile(prtFile), joined());
        QCOMPARE(inodeOf(prtFile), ino);
    }

    // At the day change the text still held in the open file's buffer reaches the old day's
    // file, and the new day starts empty in its own file.
    void dayChangeWithFileKeptOpen()
    {
        Options.protocolFileNoClose = true;
        Log.add(QStringLiteral("AB\n"), ProtocolRX);
        Log.add(QStringLiteral("CD"), ProtocolTX); // not flushed
        const QByteArray oldDay = joined();
        Time.date = QDate(2026, 12, 19);
        Log.Load();
        QVERIFY(Log.lines.isEmpty());
        QCOMPARE(readWholeFile(prtFile), oldDay);
        Log.add(QStringLiteral("E"), ProtocolRX);
        Log.flushPending = true;
        Log.Save();
        QCOMPARE(Log.file.fileName(), QStringLiteral("prt/20261219.prt"));
        QCOMPARE(readWholeFile(QStringLiteral("prt/20261219.prt")), joined());
    }

    void missingFileIsEmptyDay()
    {
        Time.date = QDate(2026, 12, 19);
        Log.Load();
        QCOMPARE(Log.fileName, QStringLiteral("prt/20261219.prt"));
        QVERIFY(Log.lines.isEmpty());
    }

    // A protocol that cannot be written stays whole in memory and reaches the file once the
    // directory is there again.
    void unwritableDirectoryLosesNothing()
    {
        QVERIFY(QDir(QStringLiteral("prt")).removeRecursively());
        Log.add(QStringLiteral("AB\n"), ProtocolRX);
        Log.addCacheServiceString(QStringLiteral("x"), ProtocolError, false);
        QCOMPARE(Log.lines.size(), 3);
        QVERIFY(!QFile::exists(prtFile));
        QVERIFY(QDir().mkdir(QStringLiteral("prt")));
        Log.add(QStringLiteral("C"), ProtocolRX);
        QCOMPARE(readWholeFile(prtFile), joined());
    }

    // A full rewrite that the file system cuts short keeps the old file and the lines, and
    // the next save writes them whole.
    void rewriteCutShortKeepsOldFile()
    {
        Log.add(QStringLiteral("AB\n"), ProtocolRX);
        const QByteArray old = readWholeFile(prtFile);
        QCOMPARE(old, joined());
        Log.lines.append(QString(TX) + QString(200, QLatin1Char('C')));
        {
            FileSizeLimit limit(old.size() + 20);
            QVERIFY(limit.ok());
            Log.rewriteAll = true;
            Log.Save();
        }
        QCOMPARE(readWholeFile(prtFile), old);
        Log.Save();
        QCOMPARE(readWholeFile(prtFile), joined());
    }

    // Somebody else's truncation of the file is noticed: the next save writes it whole.
    void fileShrunkOutside()
    {
        Log.add(QStringLiteral("ABC\n"), ProtocolRX);
        QVERIFY(QFile::resize(prtFile, 2));
        Log.add(QStringLiteral("D"), ProtocolRX);
        QCOMPARE(readWholeFile(prtFile), joined());
    }
};

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
