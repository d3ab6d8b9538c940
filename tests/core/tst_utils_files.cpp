// File, dated directory and serial port utilities on real directories.
#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/TestFiles.h"

#include <QtTest>

namespace {

// Protocol text written so far (a line held back counts too).
QString protocolText()
{
    // Joins the stored lines with newlines and puts the held-back line last, so a contains() check
    // finds a message whether or not it has been flushed yet.
    return Log.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + Log.cachedLine;
}

}  // namespace

// QtTest runs init() before each test function and each data row, then the private slots in
// declared order. The tests share one temporary directory as the working directory. Only the
// globals are reset between them: files made by one test are still there for the next, so a new
// test needs names that do not clash with those already used.
class TestUtilsFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void renameIntoDatedDir();
    void renameNewMark();
    void renameFailures();
    void relativePath();
    void clearDatedDirs();
    void clearProtocolFiles();
    void portBySerialNumber_data();
    void portBySerialNumber();
    void portByKind();

private:
    // Created with the test object and removed with its contents when that object is destroyed,
    // not between tests.
    QTemporaryDir tmp;
};

void TestUtilsFiles::init()
{
    QVERIFY(tmp.isValid());
    // The tests pass relative paths such as "out/20261218"; they resolve inside the temporary
    // directory only because of this.
    QVERIFY(QDir::setCurrent(tmp.path()));
    // Log is global. Emptying both the lines and the held-back line keeps a message from an
    // earlier test from satisfying a contains() check in this one.
    Log.lines.clear();
    Log.cachedLine.clear();
    Log.cachedType = 0;
    // The suffix that renameNewMark() expects on new files: "20261218q001.001" becomes
    // "20261218q001.001_".
    Options.newFileMark = QStringLiteral("_");
    // Ends with a slash, as does the value relativePath() puts in its place; setting it here
    // undoes that change for the tests that follow.
    Options.appDir = tmp.path() + QLatin1Char('/');
}

void TestUtilsFiles::renameIntoDatedDir()
{
    QDir().mkdir(QStringLiteral("out"));
    QVERIFY(writeWholeFile(QStringLiteral("out/20261218a001"), "ТЕКСТ"));
    // Relative directory that does not exist yet: created (one level) under the working directory.
    QVERIFY(CUtils::renameFile(QStringLiteral("out/20261218a001"), QStringLiteral("out/20261218"),
                               QStringLiteral("20261218a001.007"), false));
    QVERIFY(!QFile::exists(QStringLiteral("out/20261218a001")));
    // The bytes are compared after the move, so the content must arrive unchanged, non-ASCII text
    // included.
    QCOMPARE(readWholeFile(QStringLiteral("out/20261218/20261218a001.007")), QByteArray("ТЕКСТ"));
    // The message names both paths as the caller gave them, with the target directory and new name
    // joined by a slash.
    QVERIFY(protocolText().contains(
        QStringLiteral("Файл out/20261218a001 переименован в out/20261218/20261218a001.007")));
    // Existing directory, absolute path.
    const QString abs = tmp.filePath(QStringLiteral("out/20261218"));
    QVERIFY(writeWholeFile(QStringLiteral("x"), "2"));
    QVERIFY(CUtils::renameFile(tmp.filePath(QStringLiteral("x")), abs, QStringLiteral("y"), false));
    QCOMPARE(readWholeFile(abs + QStringLiteral("/y")), QByteArray("2"));
}

void TestUtilsFiles::renameNewMark()
{
    QVERIFY(writeWholeFile(QStringLiteral("a"), "1"));
    QVERIFY(CUtils::renameFile(QStringLiteral("a"), QStringLiteral("inp"), QStringLiteral("20261218q001.001"), true));
    QVERIFY(QFile::exists(QStringLiteral("inp/20261218q001.001_")));
    // The new state is recorded twice: in the name's suffix and in a file attribute that CFileAttr
    // reads back.
    QVERIFY(CFileAttr::checkNew(QStringLiteral("inp/20261218q001.001_")));
    // A name that already carries the mark gets no second one.
    QVERIFY(writeWholeFile(QStringLiteral("b"), "2"));
    QVERIFY(CUtils::renameFile(QStringLiteral("b"), QStringLiteral("inp"), QStringLiteral("c_"), true));
    QVERIFY(QFile::exists(QStringLiteral("inp/c_")));
    QVERIFY(!QFile::exists(QStringLiteral("inp/c__")));
    // Without markNew no mark of either kind.
    QVERIFY(writeWholeFile(QStringLiteral("d"), "3"));
    QVERIFY(CUtils::renameFile(QStringLiteral("d"), QStringLiteral("inp"), QStringLiteral("d"), false));
    QVERIFY(!CFileAttr::checkNew(QStringLiteral("inp/d")));
}

void TestUtilsFiles::renameFailures()
{
    // The source holds "new" and the later target "old", so the final comparisons show which
    // content survived the refused rename.
    QVERIFY(writeWholeFile(QStringLiteral("f"), "new"));
    // Two levels that do not exist.
    QVERIFY(!CUtils::renameFile(QStringLiteral("f"), QStringLiteral("a/b"), QStringLiteral("f"), false));
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка переименования")));
    QVERIFY(QFile::exists(QStringLiteral("f")));
    // Existing target: nothing overwritten, source stays.
    QDir().mkdir(QStringLiteral("t"));
    QVERIFY(writeWholeFile(QStringLiteral("t/f"), "old"));
    Log.lines.clear();
    QVERIFY(!CUtils::renameFile(QStringLiteral("f"), QStringLiteral("t"), QStringLiteral("f"), false));
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка переименования")));
    QCOMPARE(readWholeFile(QStringLiteral("t/f")), QByteArray("old"));
    QCOMPARE(readWholeFile(QStringLiteral("f")), QByteArray("new"));
    // Missing source.
    QVERIFY(!CUtils::renameFile(QStringLiteral("nothing"), QStringLiteral("t"), QStringLiteral("g"), false));
}

void TestUtilsFiles::relativePath()
{
    Options.appDir = QStringLiteral("/opt/lorvi/");
    QCOMPARE(CUtils::checkAndMakeRelativePath(QStringLiteral("/opt/lorvi/sound/r.wav")), QStringLiteral("sound/r.wav"));
    // The prefix comparison is case-sensitive: "/opt/LORVI/" does not match "/opt/lorvi/", so the
    // path comes back whole.
    QCOMPARE(CUtils::checkAndMakeRelativePath(QStringLiteral("/opt/LORVI/sound/r.wav")),
             QStringLiteral("/opt/LORVI/sound/r.wav"));
    QCOMPARE(CUtils::checkAndMakeRelativePath(QStringLiteral("/srv/x")), QStringLiteral("/srv/x"));
}

void TestUtilsFiles::clearDatedDirs()
{
    QDir d(tmp.path());
    d.mkdir(QStringLiteral("inp"));
    // The first four names are eight digits and count as dates. The others each break the pattern
    // one way: letters, dashes, seven digits, nine digits.
    const QStringList names{QStringLiteral("20261210"), QStringLiteral("20261211"), QStringLiteral("20261212"),
                            QStringLiteral("19991231"), QStringLiteral("abcdefgh"), QStringLiteral("2026-12-"),
                            QStringLiteral("2026121"),  QStringLiteral("202612100")};
    for (const QString& n : names)
        QVERIFY(d.mkpath(QStringLiteral("inp/") + n + QStringLiteral("/sub")));
    // A file two levels down makes the removal recursive; a plain rmdir would fail on this
    // directory.
    QVERIFY(writeWholeFile(QStringLiteral("inp/20261210/sub/t"), "x"));
    // A dated-looking link to a directory elsewhere: the link may go, its target's files never.
    d.mkpath(QStringLiteral("keep"));
    QVERIFY(writeWholeFile(QStringLiteral("keep/precious"), "x"));
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("keep")), tmp.filePath(QStringLiteral("inp/20000101"))));

    // The date is inclusive: 20261210, 20261211 and 19991231 go, 20261212 stays. The result is 3,
    // so the link named 20000101 is not counted although its date is older.
    QCOMPARE(CUtils::clearDir(QStringLiteral("inp"), QDate(2026, 12, 11)), 3);
    QVERIFY(!d.exists(QStringLiteral("inp/20261210")));
    QVERIFY(!d.exists(QStringLiteral("inp/20261211")));
    QVERIFY(!d.exists(QStringLiteral("inp/19991231")));
    for (const char* kept : {"inp/20261212", "inp/abcdefgh", "inp/2026-12-", "inp/2026121", "inp/202612100"})
        QVERIFY2(d.exists(QLatin1String(kept)), kept);
    QVERIFY(QFile::exists(QStringLiteral("keep/precious")));
    QVERIFY(protocolText().contains(QStringLiteral("Удаление каталога inp/20261211")));
    QCOMPARE(CUtils::clearDir(QStringLiteral("missing"), QDate(2026, 12, 11)), 0);
}

void TestUtilsFiles::clearProtocolFiles()
{
    QDir().mkdir(QStringLiteral("prt"));
    for (const char* n : {"20261210.prt", "20261211.prt", "20261212.prt", "20261210.txt", "2026121.prt"})
        QVERIFY(writeWholeFile(QStringLiteral("prt/") + QLatin1String(n), "x"));
    // Here the date is exclusive, unlike in clearDir(): with 11 December given, only 20261210.prt
    // is deleted and 20261211.prt stays. The .txt file and the seven-digit name are passed over
    // whatever their date.
    QCOMPARE(CUtils::clearInDir(QStringLiteral("prt"), QDate(2026, 12, 11)), 1);
    QVERIFY(!QFile::exists(QStringLiteral("prt/20261210.prt")));
    for (const char* n : {"20261211.prt", "20261212.prt", "20261210.txt", "2026121.prt"})
        QVERIFY2(QFile::exists(QStringLiteral("prt/") + QLatin1String(n)), n);
    QVERIFY(protocolText().contains(QStringLiteral("Удаление 20261210.prt")));
    QCOMPARE(CUtils::clearInDir(QStringLiteral("missing"), QDate(2026, 12, 11)), 0);
}

// An empty port in a row means that no adapter is found.
void TestUtilsFiles::portBySerialNumber_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("port");
    // Two entries carry 20000042, /dev/pts/8 and /dev/pts/9; the one listed first is returned.
    QTest::newRow("exact") << "20000042" << "/dev/pts/8";
    QTest::newRow("first eight of a longer number") << "10000001" << "/dev/pts/7";
    QTest::newRow("seven characters") << "1000000" << "";
    // The first eight characters equal those of 10000001XYZ, yet nothing matches: the adapter's
    // number is cut to eight, the requested one is not.
    QTest::newRow("nine characters") << "100000012" << "";
    QTest::newRow("no such adapter") << "30000000" << "";
}

void TestUtilsFiles::portBySerialNumber()
{
    QFETCH(QString, sn);
    QFETCH(QString, port);
    CFixedPortEnumerator fixed({{QStringLiteral("/dev/ttyS0"), QString()},
                                {QStringLiteral("/dev/pts/7"), QStringLiteral("10000001XYZ")},
                                {QStringLiteral("/dev/pts/8"), QStringLiteral("20000042")},
                                {QStringLiteral("/dev/pts/9"), QStringLiteral("20000042")}});
    // The enumerator is a local passed by address, so it is unset again before the function
    // returns.
    CPortEnumerator::setCurrent(&fixed);
    QCOMPARE(CUtils::getPortNameBySN(sn), port);
    QString copy = sn;
    // Kind 0 allows no substitute adapter: the port is the same as without a kind, and the number
    // is left alone even when nothing is found.
    QCOMPARE(CUtils::getPortNameBySN(copy, 0), port);
    QCOMPARE(copy, sn);
    CPortEnumerator::setCurrent(nullptr);
}

void TestUtilsFiles::portByKind()
{
    CFixedPortEnumerator fixed({{QStringLiteral("/dev/pts/3"), QStringLiteral("2000")},  // too short
                                {QStringLiteral("/dev/pts/4"), QStringLiteral("1000000A")},
                                {QStringLiteral("/dev/pts/5"), QStringLiteral("20000099extra")},
                                {QStringLiteral("/dev/pts/6"), QStringLiteral("20000100")}});
    CPortEnumerator::setCurrent(&fixed);
    QString sn;
    // With an empty number, kind 2 takes the first adapter whose number has at least eight
    // characters and starts with 2. "2000" is too short and "1000000A" starts with 1, so
    // /dev/pts/5 is chosen.
    QCOMPARE(CUtils::getPortNameBySN(sn, 2), QStringLiteral("/dev/pts/5"));
    // The number is written back through the argument, cut to eight characters: "20000099extra"
    // gives "20000099".
    QCOMPARE(sn, QStringLiteral("20000099"));
    // The stored number now matches exactly.
    QCOMPARE(CUtils::getPortNameBySN(sn), QStringLiteral("/dev/pts/5"));
    // An exact number wins over the first of its kind.
    sn = QStringLiteral("20000100");
    // /dev/pts/5 comes earlier in the list and is also of kind 2, but the exact match is looked
    // for first.
    QCOMPARE(CUtils::getPortNameBySN(sn, 2), QStringLiteral("/dev/pts/6"));
    // An adapter that is gone: the first one of the kind takes its place.
    sn = QStringLiteral("10000999");
    QCOMPARE(CUtils::getPortNameBySN(sn, 1), QStringLiteral("/dev/pts/4"));
    // The caller's number is replaced by the substitute's, which need not be all digits.
    QCOMPARE(sn, QStringLiteral("1000000A"));
    // No adapter of the kind: empty, number untouched.
    sn = QStringLiteral("abc");
    QCOMPARE(CUtils::getPortNameBySN(sn, 3), QString());
    QCOMPARE(sn, QStringLiteral("abc"));
    // With no enumerator set, lookups go to the system list, which the remaining checks rely on.
    CPortEnumerator::setCurrent(nullptr);
    // The system list (with a simulated adapter in it): an empty number and no kind find no
    // port and leave the number empty; with the kind they find the adapter.
    qputenv("LORVI_SIM_PORTS", "/dev/pts/97=20000055");
    sn.clear();
    QCOMPARE(CUtils::getPortNameBySN(sn, 0), QString());
    QCOMPARE(sn, QString());
    QCOMPARE(CUtils::getPortNameBySN(sn), QString());
    QCOMPARE(CUtils::getPortNameBySN(sn, 2), QStringLiteral("/dev/pts/97"));
    QCOMPARE(sn, QStringLiteral("20000055"));
    qunsetenv("LORVI_SIM_PORTS");
}

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUtilsFiles)
#include "tst_utils_files.moc"
