// Send record files and the new-file mark, checked on the real file system; getfattr and
// setfattr give the independent view of the mark.
#include "core/CFileAttr.h"
#include "core/CFileInfo.h"
#include "core/CTime.h"
#include "tests/support/TestFiles.h"

#include <QtTest>

namespace {

// Runs a tool of the attr package; false when it is not installed.
bool runAttrTool(const QString& tool, const QStringList& args, QByteArray* out = nullptr, int* code = nullptr)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.start(exe, args);
    // A start failure or a run longer than ten seconds also ends here, with out and code left as
    // the caller set them.
    if (!p.waitForFinished(10000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    // A tool that ran but failed still gives true, so a caller that cares about the outcome must
    // look at the exit code too.
    if (code)
        *code = p.exitCode();
    return true;
}

}  // namespace

class TestFileInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip();
    void loadForms_data();
    void loadForms();
    void loadDefaults();
    void saveReplacesAndFails();
    void removeRecord();
    void markSetAndCleared();
    void markSurvivesRename();
    void markClearedByRewrite();
    void markOnMissingFile();

private:
    // One directory serves all tests, so each test uses file names of its own. It is deleted
    // together with the test object.
    QTemporaryDir tmp;
    bool haveAttr = false;
};

void TestFileInfo::initTestCase()
{
    QVERIFY(tmp.isValid());
    // loadDefaults compares a start time with Time.now and needs it valid, so the clock is set
    // before the first test runs.
    Time.update();
    // Both tools are needed: markSetAndCleared reads the mark with one and forges it with the
    // other. With either missing, the outside checks are skipped and the rest still runs.
    haveAttr = !QStandardPaths::findExecutable(QStringLiteral("getfattr")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("setfattr")).isEmpty();
}

void TestFileInfo::roundTrip()
{
    const QString tlg = tmp.filePath(QStringLiteral("20261218s001"));
    CFileInfo r;
    r.abonent = QStringLiteral("7654321");
    r.centre = false;
    // The record keeps minutes only, so the times used here have no seconds that could be lost on
    // the way through the file.
    r.startTime = QDateTime(QDate(2026, 12, 17), QTime(9, 5));
    r.qMark = false;
    r.tries = 3;
    r.bad = false;
    QVERIFY(r.Save(tlg));
    // The order is abonent, S or C for centre, start time, u or q for qMark, tries, N or B for
    // bad, then info. An empty info still leaves the bar before it.
    QCOMPARE(readWholeFile(tlg + QStringLiteral(".dat")), QByteArray("7654321|S|17.12.2026 09:05|u|3|N|"));
    CFileInfo back;
    QVERIFY(back.Load(tlg));
    QVERIFY(back == r);

    CFileInfo other;
    other.abonent = QStringLiteral("ЦКС");
    other.centre = true;
    other.startTime = QDateTime(QDate(2026, 1, 2), QTime(23, 59));
    other.qMark = true;
    other.tries = 0;
    other.bad = true;
    other.info = QStringLiteral("АБОНЕНТ ЗАНЯТ");
    QVERIFY(other.Save(tlg));
    QCOMPARE(QString::fromUtf8(readWholeFile(tlg + QStringLiteral(".dat"))),
             QStringLiteral("ЦКС|C|02.01.2026 23:59|q|0|B|АБОНЕНТ ЗАНЯТ"));
    // The object filled by the first record is used again, so this Load has to replace the old
    // values.
    QVERIFY(back.Load(tlg));
    QVERIFY(back == other);
    QVERIFY(!QFile::exists(tlg));  // the telegram itself is never touched
}

void TestFileInfo::loadForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("abonent");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("qMark");
    QTest::addColumn<int>("tries");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QString>("info");
    // The extra bar makes an eighth field. Info then comes back empty, neither "A" nor "A|B",
    // while the six fields before it are read as usual.
    QTest::newRow("bar in info") << QByteArray("1|C|01.02.2026 10:00|q|2|B|A|B") << "1" << true << "01.02.2026 10:00"
                                 << true << 2 << true << "";
    QTest::newRow("non-numeric tries") << QByteArray("1|S|01.02.2026 10:00|u|x|N|i") << "1" << false
                                       << "01.02.2026 10:00" << false << 0 << false << "i";
    // The flag letters are matched exactly: c, Q and b are not C, q and B, so all three flags come
    // out false.
    QTest::newRow("small letters") << QByteArray("1|c|01.02.2026 10:00|Q|2|b|i") << "1" << false
                                   << "01.02.2026 10:00" << false << 2 << false << "i";
    // An empty start column stands for an invalid date, and 32 February is one. The fields after
    // it are still read.
    QTest::newRow("bad time") << QByteArray("1|S|32.02.2026|u|2|N|i") << "1" << false << "" << false << 2 << false
                              << "i";
    QTest::newRow("few fields") << QByteArray("7777|C") << "7777" << true << "" << false << 0 << false << "";
    // An existing but empty record is a successful load with centre false and tries 0. A missing
    // record is a different case, see loadDefaults.
    QTest::newRow("empty") << QByteArray("") << "" << false << "" << false << 0 << false << "";
    QTest::newRow("second line ignored") << QByteArray("1|S|01.02.2026 10:00|u|4|N|i\nX|C|") << "1" << false
                                         << "01.02.2026 10:00" << false << 4 << false << "i\n";
    // The length is given because a byte array made from a plain literal would end at the first
    // NUL, and the row would prove nothing. 33 counts the 32 characters of the line, inner NUL
    // included, and the literal's own terminator.
    QTest::newRow("nul ends the line") << QByteArray("1|S|01.02.2026 10:00|u|4|N|ab\0cd", 33) << "1" << false
                                       << "01.02.2026 10:00" << false << 4 << false << "ab";
}

void TestFileInfo::loadForms()
{
    QFETCH(QByteArray, line);
    const QString tlg = tmp.filePath(QStringLiteral("forms"));
    QVERIFY(writeWholeFile(tlg + QStringLiteral(".dat"), line));
    CFileInfo r;
    // These values must not survive Load: rows such as "few fields" expect empty text, 0 and false
    // for what the line lacks.
    r.abonent = QStringLiteral("stale");
    r.info = QStringLiteral("stale");
    r.tries = 9;
    r.centre = r.qMark = r.bad = true;
    QVERIFY(r.Load(tlg));
    QTEST(r.abonent, "abonent");
    QTEST(r.centre, "centre");
    QFETCH(QString, start);
    QCOMPARE(r.startTime.isValid() ? r.startTime.toString(CTime::formatDD_MM_YYYY_HH_MM) : QString(), start);
    QTEST(r.qMark, "qMark");
    QTEST(r.tries, "tries");
    QTEST(r.bad, "bad");
    QTEST(r.info, "info");
}

void TestFileInfo::loadDefaults()
{
    CFileInfo r;
    r.abonent = QStringLiteral("stale");
    r.info = QStringLiteral("stale");
    r.qMark = r.bad = true;
    r.tries = 7;
    QVERIFY(!r.Load(tmp.filePath(QStringLiteral("no-record"))));
    QCOMPARE(r.abonent, QString());
    QCOMPARE(r.info, QString());
    // A fresh CFileInfo is saved with S and 0 tries, as saveReplacesAndFails shows, so centre true
    // and tries 1 are set by the failed Load itself.
    QCOMPARE(r.centre, true);
    QCOMPARE(r.tries, 1);
    QCOMPARE(r.qMark, false);
    QCOMPARE(r.bad, false);
    QCOMPARE(r.startTime, Time.now);
    QVERIFY(r.startTime.isValid());
}

void TestFileInfo::saveReplacesAndFails()
{
    const QString tlg = tmp.filePath(QStringLiteral("repl"));
    CFileInfo r;
    // The long text comes first: a second save that only wrote over the beginning would leave some
    // of the 200 X behind the Y.
    r.info = QString(200, QLatin1Char('X'));
    QVERIFY(r.Save(tlg));
    r.info = QStringLiteral("Y");
    QVERIFY(r.Save(tlg));
    // This is also the record of an object with nothing else set: the invalid start time is
    // written as an empty field.
    QCOMPARE(readWholeFile(tlg + QStringLiteral(".dat")), QByteArray("|S||u|0|N|Y"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("repl*")}, QDir::Files).size(), 1);
    // A directory that does not exist: failure by the result only.
    QVERIFY(!r.Save(tmp.filePath(QStringLiteral("nodir/x"))));
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("nodir"))));
}

void TestFileInfo::removeRecord()
{
    const QString tlg = tmp.filePath(QStringLiteral("rm"));
    QVERIFY(writeWholeFile(tlg, "ТЕКСТ"));
    CFileInfo r;
    QVERIFY(r.Save(tlg));
    QVERIFY(CFileInfo::Remove(tlg));
    QVERIFY(!QFile::exists(tlg + QStringLiteral(".dat")));
    QVERIFY(QFile::exists(tlg));
    // The second call finds no record and reports false, although the telegram itself is still
    // there.
    QVERIFY(!CFileInfo::Remove(tlg));
}

void TestFileInfo::markSetAndCleared()
{
    const QString f = tmp.filePath(QStringLiteral("20261218_120000"));
    QVERIFY(writeWholeFile(f, "ТЕКСТ"));
    CFileAttr attr(f);
    QVERIFY(!attr.checkNew());  // just written: not new
    attr.setNew();
    QVERIFY(attr.checkNew());
    QVERIFY(CFileAttr::checkNew(f));
    if (haveAttr) {
        QByteArray out;
        int code = -1;
        QVERIFY(runAttrTool(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                                          QStringLiteral("user.lorvi.new"), f},
                            &out, &code));
        QCOMPARE(code, 0);
        // The value begins with the file size in bytes and a colon. Five Cyrillic letters take ten
        // bytes in UTF-8, so here it starts with "10:".
        QVERIFY2(out.startsWith(QByteArray::number(readWholeFile(f).size()) + ':'), out.constData());
    }
    attr.clearNew();
    QVERIFY(!attr.checkNew());
    attr.clearNew();  // twice is harmless
    QVERIFY(!attr.checkNew());
    if (haveAttr) {
        // Starting from 0 makes the check below fail if the exit code is never filled in; the call
        // that expects success starts from -1 for the same reason.
        int code = 0;
        QVERIFY(runAttrTool(QStringLiteral("getfattr"), {QStringLiteral("-n"), QStringLiteral("user.lorvi.new"), f},
                            nullptr, &code));
        QVERIFY(code != 0);  // the attribute is gone
        // A mark set by another program with a stale stamp does not count.
        QVERIFY(runAttrTool(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.lorvi.new"),
                                                          QStringLiteral("-v"), QStringLiteral("1:2.3"), f},
                            nullptr, &code));
        QCOMPARE(code, 0);
        // The attribute exists again, but its size part says 1 while the file has ten bytes, so
        // its presence alone is not enough.
        QVERIFY(!attr.checkNew());
    } else {
        qWarning("attr package missing: independent view of the mark skipped");
    }
}

void TestFileInfo::markSurvivesRename()
{
    const QString a = tmp.filePath(QStringLiteral("m1"));
    const QString b = tmp.filePath(QStringLiteral("m2"));
    QVERIFY(writeWholeFile(a, "1"));
    CFileAttr::setNew(a);
    // A rename within one directory keeps the extended attributes, the size and the modification
    // time, so the stamp still fits under the new name.
    QVERIFY(QFile::rename(a, b));
    QVERIFY(CFileAttr::checkNew(b));
    QVERIFY(!CFileAttr::checkNew(a));
    if (haveAttr) {
        int code = -1;
        QVERIFY(runAttrTool(QStringLiteral("getfattr"), {QStringLiteral("-n"), QStringLiteral("user.lorvi.new"), b},
                            nullptr, &code));
        QCOMPARE(code, 0);
    }
}

void TestFileInfo::markClearedByRewrite()
{
    const QString f = tmp.filePath(QStringLiteral("rw"));
    QVERIFY(writeWholeFile(f, "12345"));
    CFileAttr::setNew(f);
    QVERIFY(CFileAttr::checkNew(f));
    // Rewritten in place with the same size: the modification time moves on.
    QTest::qWait(20);
    {
        QFile w(f);
        // ReadWrite does not truncate, so the same file keeps its attribute and its size of 5, and
        // only the time can give the change away. File times advance in coarse steps, hence the
        // wait before it. The block closes the file, which flushes the data before the check.
        QVERIFY(w.open(QIODevice::ReadWrite));
        QCOMPARE(w.write("54321"), qint64(5));
    }
    QVERIFY(!CFileAttr::checkNew(f));
    // Appended to.
    CFileAttr::setNew(f);
    QVERIFY(CFileAttr::checkNew(f));
    {
        QFile w(f);
        // No wait is needed here, because the size grows from 5 to 6 and the stamp no longer fits.
        QVERIFY(w.open(QIODevice::Append));
        QCOMPARE(w.write("6"), qint64(1));
    }
    QVERIFY(!CFileAttr::checkNew(f));
    // Replaced through a temporary file.
    CFileAttr::setNew(f);
    {
        // QSaveFile writes a new file and renames it over the old one on commit, so the marked
        // file is gone and its attribute with it.
        QSaveFile w(f);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write("x");
        QVERIFY(w.commit());
    }
    QVERIFY(!CFileAttr::checkNew(f));
}

void TestFileInfo::markOnMissingFile()
{
    const QString f = tmp.filePath(QStringLiteral("absent"));
    // Marking an absent file must neither create it nor fail loudly; the same holds for clearing,
    // and a CFileAttr without a path is simply not new.
    CFileAttr::setNew(f);
    QVERIFY(!QFile::exists(f));
    QVERIFY(!CFileAttr::checkNew(f));
    CFileAttr::clearNew(f);
    QVERIFY(!CFileAttr().checkNew());
    QVERIFY(!CFileAttr::checkNew(tmp.path()));  // a directory is never a new file
}

QTEST_GUILESS_MAIN(TestFileInfo)
#include "tst_fileinfo.moc"
