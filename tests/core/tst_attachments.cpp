// Attachment blocks: the coding of a sent block (check bytes against python3-crcmod), the
// receiving side's search over line-form text, the names it suggests, and saving through the
// prompt onto real files.
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "core/attachments.h"
#include "core/mtk2.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompt.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

using Block = QPair<QString, QByteArray>; // name, data

// A block as it arrives over the line; check = -1 for the right check byte.
QString lineBlock(const QByteArray &name, const QByteArray &data, int check = -1)
{
    // The check byte is coded last, right behind the data, so it takes two characters like any
    // other byte. A value from 0 to 255 forces that byte, which is how the tests make a damaged
    // block. Name "a.txt" with data "Hi" gives -&FILE#-###612.747874#48690+###-&FILE#-.
    QByteArray checked = data;
    checked.append(char(check < 0 ? CUtils::CRC8(data) : check));
    return QStringLiteral("-&FILE#-###") + ByteArrayToMTKCoding(name) + QLatin1Char('#')
        + ByteArrayToMTKCoding(checked) + QStringLiteral("###-&FILE#-");
}

// Searches by the tests need both parts, because a message may be among the stored lines or still
// in the cached one. The cached line is appended without a line break.
QString protocolText()
{
    return Log.lines.join(QLatin1Char('\n')) + Log.cachedLine;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of the
// data-driven ones, so scripted answers, recorded calls and log text do not carry over. The
// directory tmp does carry over, since it lives as long as the test object; files made in it need
// names that do not clash between tests.
class TestAttachments : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coding_data();
    void coding();
    void checkBytesAgainstCrcmod();
    void blockForFile();
    void decoder_data();
    void decoder();
    void names_data();
    void names();
    void markers();
    void savingThroughPrompt();
    void failedWriteLeavesNothing();
    void oneCharacterChanges();

private:
    ScriptedPrompt prompt;
    QTemporaryDir tmp;
};

void TestAttachments::init()
{
    // Assigning a fresh object drops earlier answers and recorded calls while the member keeps its
    // address, which is the address CPrompt receives next.
    prompt = ScriptedPrompt();
    CPrompt::setCurrent(&prompt);
    Log.lines.clear();
    Log.cachedLine.clear();
    Log.cachedType = 0;
}

void TestAttachments::cleanup()
{
    // CPrompt was given a pointer to a member of this object, so it is withdrawn before that
    // object can go away.
    CPrompt::setCurrent(nullptr);
}

void TestAttachments::coding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("codedName");
    QTest::addColumn<QString>("codedData");
    // Check bytes as python3-crcmod gives them (poly 0x131, init 0xFF, not reflected).
    QTest::newRow("empty file") << "a.txt" << QByteArray() << "612.747874" << ",,";
    // A byte becomes two characters, high half first, with : - + = . , for the values 10 to 15. So
    // 0xAB is ":-" and its check byte 0xBA is "-:". The empty file above has only its check byte
    // 0xFF, coded ",,".
    QTest::newRow("0xAB") << "a.txt" << QByteArray("\xAB") << "612.747874" << ":--:";
    QTest::newRow("Hi") << "a.txt" << QByteArray("Hi") << "612.747874" << "48690+";
    // Names are coded from their UTF-8 bytes: the one letter here is D1 84, which gives "=184".
    QTest::newRow("Cyrillic name") << "ф" << QByteArray("Hi") << "=184" << "48690+";
}

void TestAttachments::coding()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, codedName);
    QFETCH(QString, codedData);
    const QString block = attachmentBlock(name, data);
    QCOMPARE(block, QStringLiteral("\r\n-&FILE-###") + codedName + QLatin1Char('#') + codedData
                        + QStringLiteral("###-&FILE-\r\n"));
    // The 25 fixed characters are 12 for the line break with the start marker, 1 for the separator
    // and 12 for the end marker with its line break. For "a.txt" and "Hi" the sum is 6 + 10 + 25 =
    // 41. The name is measured in UTF-8 bytes, not in characters.
    QCOMPARE(block.size(), 2 * (data.size() + 1) + 2 * name.toUtf8().size() + 25);
    if (name == QStringLiteral("a.txt") && data == "Hi")
        QCOMPARE(block, QStringLiteral("\r\n-&FILE-###612.747874#48690+###-&FILE-\r\n"));
}

void TestAttachments::checkBytesAgainstCrcmod()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import crcmod")});
    // A missing interpreter, a failed import or no answer within ten seconds skips the test
    // instead of failing it, as the module is an optional outside reference.
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("python3-crcmod is not installed");
    // The fixed seed repeats the same samples on each run, so a mismatch can be reproduced.
    // Lengths run from 0 to 299, and an empty sample is allowed.
    QRandomGenerator gen(22);
    QList<QByteArray> samples;
    for (int i = 0; i < 64; ++i) {
        QByteArray b(int(gen.bounded(0, 300)), Qt::Uninitialized);
        for (char &c : b)
            c = char(gen.bounded(256));
        samples << b;
    }
    // Samples travel as one line of hex each. An empty sample is an empty line and still gets an
    // answer; the [:-1] in the script removes just the empty piece that split() leaves after the
    // last line break.
    QByteArray input;
    for (const QByteArray &b : qAsConst(samples))
        input += b.toHex() + '\n';
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, crcmod\n"
                                    "f = crcmod.mkCrcFun(0x131, initCrc=0xFF, rev=False, xorOut=0)\n"
                                    "for l in sys.stdin.read().split('\\n')[:-1]:\n"
                                    "    print(f(bytes.fromhex(l)))\n")});
    QVERIFY(p.waitForStarted());
    p.write(input);
    // The script reads its input to the end before it computes anything, so without this it would
    // wait on and the test would run into the timeout below.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(20000));
    const QList<QByteArray> crcs = p.readAllStandardOutput().trimmed().split('\n');
    // The counts must agree before the loop, which uses the sample's index to pick the answer.
    QCOMPARE(crcs.size(), samples.size());
    for (int i = 0; i < samples.size(); ++i)
        QCOMPARE(int(CUtils::CRC8(samples.at(i))), crcs.at(i).toInt());
}

void TestAttachments::blockForFile()
{
    const QString path = tmp.filePath(QStringLiteral("a.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Hi");
    // Closing writes out the buffered bytes; before that, reading the file by its path could find
    // it empty.
    f.close();
    QString block;
    QVERIFY(attachmentBlockForFile(path, block));
    QCOMPARE(block, QStringLiteral("\r\n-&FILE-###612.747874#48690+###-&FILE-\r\n"));
    // A missing file and a directory must both be refused with the output string left as it was.
    // The starting "x" would reveal a cleared or half-built block.
    QString untouched = QStringLiteral("x");
    QVERIFY(!attachmentBlockForFile(tmp.filePath(QStringLiteral("none")), untouched));
    QVERIFY(!attachmentBlockForFile(tmp.path(), untouched));
    QCOMPARE(untouched, QStringLiteral("x"));
}

void TestAttachments::decoder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");     // found blocks in order
    QTest::addColumn<QList<bool>>("intact");
    QTest::addColumn<QList<QByteArray>>("data"); // of the intact blocks, in order

    const QString good = lineBlock("a.txt", "Hi");
    // The right check byte for 01 02 03 is 0x87, so the forced 0x00 makes this block damaged while
    // its name stays readable.
    const QString bad = lineBlock("b.bin", "\x01\x02\x03", 0x00);
    QTest::newRow("good") << "ЗЦЗЦ ТЕКСТ\r\n#" + good + "\r\nНННН" << QStringList{"a.txt"}
                          << QList<bool>{true} << QList<QByteArray>{"Hi"};
    QTest::newRow("wrong check byte") << bad << QStringList{"b.bin"} << QList<bool>{false}
                                      << QList<QByteArray>{};
    QTest::newRow("damaged then good") << bad + "\r\n" + good << QStringList{"b.bin", "a.txt"}
                                       << QList<bool>{false, true} << QList<QByteArray>{"Hi"};
    QTest::newRow("two good") << good + "\r\n" + lineBlock("c.dat", QByteArray(300, '\xFE'))
                              << QStringList{"a.txt", "c.dat"} << QList<bool>{true, true}
                              << QList<QByteArray>{"Hi", QByteArray(300, '\xFE')};
    // Losing three characters breaks the end marker. A block without its end is not reported at
    // all, not even as a damaged one.
    QTest::newRow("truncated") << good.left(good.size() - 3) << QStringList{} << QList<bool>{}
                               << QList<QByteArray>{};
    QString noSeparator = good;
    // Index 21 is the 11 characters of the start marker plus the 10 of the coded "a.txt".
    noSeparator.remove(21, 1); // the "#" after the name
    QTest::newRow("no separator") << noSeparator << QStringList{} << QList<bool>{}
                                  << QList<QByteArray>{};
    // Four bytes, or eight coded characters, is the shortest name the search accepts. This row and
    // the next stand on either side of that limit.
    QTest::newRow("3-byte name") << lineBlock("abc", "Hi") << QStringList{} << QList<bool>{}
                                 << QList<QByteArray>{};
    QTest::newRow("4-byte name") << lineBlock("abcd", "Hi") << QStringList{"abcd"}
                                 << QList<bool>{true} << QList<QByteArray>{"Hi"};
    // With the separator directly before the end marker there is not even a check byte, so no
    // block is found. A block for an empty file differs in that it still carries ",,".
    QTest::newRow("empty data") << "-&FILE#-###612.747874####-&FILE#-" << QStringList{}
                                << QList<bool>{} << QList<QByteArray>{};
    QTest::newRow("empty file") << lineBlock("a.txt", "") << QStringList{"a.txt"}
                                << QList<bool>{true} << QList<QByteArray>{""};
    // Foreign characters and line breaks inside the coded parts are skipped.
    QString noisy = good;
    // The noise lands between "48" and "690+", so the decoder has to go on with the next byte
    // after it.
    noisy.insert(noisy.indexOf(QStringLiteral("48690+")) + 2, QStringLiteral("\r\nЖ "));
    // Index 14 lies between "612" and ".", so the line break splits the two halves of the byte 2E.
    // Skipping must therefore work within a byte too, not just between bytes.
    noisy.insert(14, QStringLiteral("\r\n"));
    QTest::newRow("noise in name and data") << noisy << QStringList{"a.txt"} << QList<bool>{true}
                                            << QList<QByteArray>{"Hi"};
    // A first "#" only after the end marker: nothing is taken from beyond the block.
    QTest::newRow("separator after the end") << "-&FILE#-###12###-&FILE#-\r\n" + good
                                             << QStringList{} << QList<bool>{}
                                             << QList<QByteArray>{};
    // The explicit length keeps the bytes behind the zero, where a plain literal would stop. The
    // block counts as intact although only "ab" remains of its name.
    QTest::newRow("name cut at zero byte") << lineBlock(QByteArray("ab\0cd", 5), "Hi")
                                           << QStringList{"ab"} << QList<bool>{true}
                                           << QList<QByteArray>{"Hi"};
    // Cutting at a leading zero byte leaves no name, and such a block is not reported.
    QTest::newRow("zero byte first") << lineBlock(QByteArray("\0abcd", 5), "Hi") << QStringList{}
                                     << QList<bool>{} << QList<QByteArray>{};
    // The bytes F4 E0 E9 EB are not valid UTF-8, so the name has to be read as Windows-1251. The
    // next row has the same name in UTF-8 and must give the same result.
    QTest::newRow("Windows-1251 name") << lineBlock("\xF4\xE0\xE9\xEB.txt", "Hi")
                                       << QStringList{"файл.txt"} << QList<bool>{true}
                                       << QList<QByteArray>{"Hi"};
    QTest::newRow("UTF-8 name") << lineBlock("файл.txt", "Hi") << QStringList{"файл.txt"}
                                << QList<bool>{true} << QList<QByteArray>{"Hi"};
    // The editor's own form, as a centre may pass it on over the TCP link.
    QTest::newRow("editor form") << attachmentBlock("a.txt", "Hi") << QStringList{"a.txt"}
                                 << QList<bool>{true} << QList<QByteArray>{"Hi"};
    QTest::newRow("editor form, 3-byte name") << attachmentBlock("abc", "Hi") << QStringList{}
                                              << QList<bool>{} << QList<QByteArray>{};
    // The check byte of 01 02 is 0x17, so the replacement changes one coded character of it. The
    // "###" in the pattern ties the match to the end of the data.
    QTest::newRow("editor form, wrong check byte")
        << attachmentBlock("b.bin", "\x01\x02").replace(QStringLiteral("0217###"), QStringLiteral("0218###"))
        << QStringList{"b.bin"} << QList<bool>{false} << QList<QByteArray>{};
    QTest::newRow("editor form then line form")
        << "ЗЦЗЦ" + attachmentBlock("c.dat", "12") + good + "\r\nНННН"
        << QStringList{"c.dat", "a.txt"} << QList<bool>{true, true} << QList<QByteArray>{"12", "Hi"};
    // Alternating forms show that results follow the order of the text and are not grouped by
    // form.
    QTest::newRow("line, editor and line form in turn")
        << good + attachmentBlock("c.dat", "12") + lineBlock("d.dat", "34") + attachmentBlock("e.dat", "56")
        << QStringList{"a.txt", "c.dat", "d.dat", "e.dat"} << QList<bool>{true, true, true, true}
        << QList<QByteArray>{"Hi", "12", "34", "56"};
    // Each start marker is closed only by the end marker of its own form.
    QTest::newRow("forms not mixed") << "-&FILE-###612.747874#48690+###-&FILE#-" << QStringList{}
                                     << QList<bool>{} << QList<QByteArray>{};
}

void TestAttachments::decoder()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, intact);
    QFETCH(QList<QByteArray>, data);
    const QList<ReceivedAttachment> found = receivedAttachments(text);
    QStringList gotNames;
    QList<bool> gotIntact;
    QList<QByteArray> gotData;
    // Only the name and the flag of a damaged block are compared; its data is left out of the
    // expectations.
    for (const ReceivedAttachment &a : found) {
        gotNames << a.name;
        gotIntact << a.intact;
        if (a.intact)
            gotData << a.data;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotIntact, intact);
    QCOMPARE(gotData, data);

    // Through the prompt: a save picker per intact block, an error box per damaged one, in order.
    saveReceivedAttachments(nullptr, text);
    QStringList kinds;
    for (const ScriptedPrompt::Call &c : qAsConst(prompt.calls))
        kinds << c.kind;
    QStringList expected;
    for (bool ok : intact)
        expected << (ok ? QStringLiteral("save") : QStringLiteral("critical"));
    QCOMPARE(kinds, expected);
}

void TestAttachments::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("plain") << "отчет 1.txt" << "отчет 1.txt";
    // Only the part after the last slash or backslash survives, so a received name cannot suggest
    // another directory.
    QTest::newRow("parent dirs") << "../../x" << "x";
    QTest::newRow("absolute") << "/etc/y" << "y";
    QTest::newRow("backslash") << "a\\b" << "b";
    QTest::newRow("windows path") << "C:\\Temp\\..\\z.doc" << "z.doc";
    // Dots at the front are removed, which also keeps the suggestion from being a hidden file. A
    // name made of dots alone ends up empty, as in the next row.
    QTest::newRow("leading dots") << "..bashrc" << "bashrc";
    QTest::newRow("only dots") << ".." << "";
    QTest::newRow("control characters") << "a\x01\nb\tc" << "abc";
    QTest::newRow("trailing slash") << "dir/" << "";
    QTest::newRow("inner dots kept") << "a..b" << "a..b";
}

void TestAttachments::names()
{
    QFETCH(QString, name);
    QFETCH(QString, suggested);
    QCOMPARE(suggestedAttachmentName(name), suggested);
}

void TestAttachments::markers()
{
    QVERIFY(hasReceivedAttachment(lineBlock("a.txt", "Hi")));
    QVERIFY(hasReceivedAttachment(attachmentBlock("a.txt", "Hi")));
    // A start marker alone, in either form, does not count as an attachment.
    QVERIFY(!hasReceivedAttachment(QStringLiteral("-&FILE-###612")));
    QVERIFY(!hasReceivedAttachment(QStringLiteral("-&FILE#-###612")));
    QVERIFY(!hasReceivedAttachment(QString()));
}

void TestAttachments::savingThroughPrompt()
{
    QByteArray bin(4096, Qt::Uninitialized);
    // Since 7 is odd, the values pass through all 256 bytes before repeating, 16 times in 4096.
    // Zero bytes and line breaks are thus part of the saved data.
    for (int i = 0; i < bin.size(); ++i)
        bin[i] = char(i * 7);
    // Four blocks in order: intact with a path as its name, damaged, intact with a name that
    // leaves no suggestion, and intact but to be cancelled.
    const QString text = lineBlock("../../etc/passwd", "first") + "\r\n"
        + lineBlock("a.txt", "xx", 0x01) + "\r\n" + lineBlock("../..", bin) + "\r\n"
        + lineBlock("skip.txt", "cancelled");
    const QString target1 = tmp.filePath(QStringLiteral("one"));
    const QString target2 = tmp.filePath(QStringLiteral("two.bin"));
    // The second target exists beforehand, so the comparison further down shows that saving
    // replaces old content instead of adding to it.
    QFile old(target2);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    // The damaged block opens an error box and uses up no file name, so target2 goes to the third
    // block.
    prompt.fileNames = QStringList{target1, target2}; // the fourth picker is cancelled
    // The result counts files written: the damaged block and the cancelled one are left out.
    QCOMPARE(saveReceivedAttachments(nullptr, text), 2);

    QCOMPARE(prompt.calls.size(), 4);
    QCOMPARE(prompt.calls.at(0).kind, QStringLiteral("save"));
    QCOMPARE(prompt.calls.at(0).title, QStringLiteral("Сохранение файла"));
    // The picker's dir argument carries the suggested name, here cut down from "../../etc/passwd".
    QCOMPARE(prompt.calls.at(0).dir, QStringLiteral("passwd"));
    QCOMPARE(prompt.calls.at(0).filter, QStringLiteral("Все (*.*)"));
    QCOMPARE(prompt.calls.at(1).kind, QStringLiteral("critical"));
    QCOMPARE(prompt.calls.at(1).title, QStringLiteral("Сохранение вложения"));
    QCOMPARE(prompt.calls.at(1).text, QStringLiteral("Файл a.txt искажен"));
    QCOMPARE(prompt.calls.at(2).dir, QString()); // nothing left of "../..": no suggestion
    QCOMPARE(prompt.calls.at(3).dir, QStringLiteral("skip.txt"));

    QFile f1(target1);
    QVERIFY(f1.open(QIODevice::ReadOnly));
    QCOMPARE(f1.readAll(), QByteArray("first"));
    QFile f2(target2);
    QVERIFY(f2.open(QIODevice::ReadOnly));
    QCOMPARE(f2.readAll(), bin);
    // The write error message contains this word, so its absence shows that neither a damaged
    // block nor a cancelled picker is logged as a failed write.
    QVERIFY(!protocolText().contains(QStringLiteral("вложения")));
}

void TestAttachments::failedWriteLeavesNothing()
{
    // A file where a directory should be: the write fails for every user, root included.
    const QString blocker = tmp.filePath(QStringLiteral("blocker"));
    QFile b(blocker);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.close();
    const QString target = blocker + QStringLiteral("/x.txt");
    prompt.fileNames = QStringList{target};
    QCOMPARE(saveReceivedAttachments(nullptr, lineBlock("x.txt", "data")), 0);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка записи вложения в файл ") + target));

    // A write the file system cuts short (a file-size limit): no file, no leftover.
    QTemporaryDir small;
    // A directory of its own lets the test demand an empty listing afterwards; tmp already holds
    // other files.
    const QString cut = small.filePath(QStringLiteral("z.txt"));
    prompt.fileNames = QStringList{cut};
    {
        // The 100 data bytes exceed the limit of 16, so the write starts and then fails. The inner
        // block ends the limit's lifetime before the checks and the later writes.
        FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        QCOMPARE(saveReceivedAttachments(nullptr, lineBlock("z.txt", QByteArray(100, 'z'))), 0);
    }
    // Hidden entries are listed as well, so a leftover temporary file with a leading dot would be
    // noticed.
    QVERIFY(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
    QVERIFY(protocolText().contains(QStringLiteral("Ошибка записи вложения в файл ") + cut));

    // A read-only directory (where the user is bound by it): no file, no leftover.
    QTemporaryDir ro;
    QVERIFY(QFile::setPermissions(ro.path(), QFile::ReadOwner | QFile::ExeOwner));
    const QString inRo = ro.filePath(QStringLiteral("y.txt"));
    QFile probe(ro.filePath(QStringLiteral("probe")));
    // Trying to create a file tells whether the permissions bind this user. Root may write anyway,
    // and then the part below is left out.
    const bool bound = !probe.open(QIODevice::WriteOnly);
    probe.remove();
    if (bound) {
        prompt.fileNames = QStringList{inRo};
        QCOMPARE(saveReceivedAttachments(nullptr, lineBlock("y.txt", "data")), 0);
        QVERIFY(QDir(ro.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(protocolText().contains(inRo));
    }
    // Write permission is given back so that QTemporaryDir can remove the directory.
    QFile::setPermissions(ro.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestAttachments::oneCharacterChanges()
{
    const QByteArray d1 = "The quick brown fox";
    QByteArray d2(200, Qt::Uninitialized);
    // The bytes run from 0xFF down to 0x38, so the second block has mostly high values where the
    // first has plain text.
    for (int i = 0; i < d2.size(); ++i)
        d2[i] = char(255 - i);
    const QString b1 = lineBlock("one.txt", d1);
    const QString b2 = lineBlock("two.bin", d2);
    const QString text = QStringLiteral("ЗЦЗЦ\r\n") + b1 + QStringLiteral("\r\n") + b2
        + QStringLiteral("\r\nНННН");
    // Where the coded data of each block lies (after its separator, before its end marker).
    struct Range { int from, to; };
    auto dataRange = [&](const QString &block) {
        const int at = text.indexOf(block);
        // The search starts at 19, past the "#" characters of the start marker: 11 marker
        // characters plus 8 for the shortest name. Both names here have 7 bytes, which puts the
        // separator at 25. For the first block the range is 32 up to but not including 72, check
        // byte included.
        const int sep = block.indexOf(QLatin1Char('#'), 19);
        return Range{at + sep + 1, at + block.indexOf(QStringLiteral("###-&FILE#-"))};
    };
    const Range r1 = dataRange(b1), r2 = dataRange(b2);
    // The pool mixes coded digits with marker characters, line breaks, a space, a foreign letter
    // and a zero character, so a change can hit markers and separators as well as data.
    const QString pool = QStringLiteral("0123456789:-+=.,#&-FILE\r\n Ж") + QChar(0);
    const QString alphabet = QStringLiteral("0123456789:-+=.,");
    QRandomGenerator gen(20261020);
    for (int round = 0; round < 3000; ++round) {
        QString t = text;
        const int pos = int(gen.bounded(t.size()));
        const QChar c = pool.at(int(gen.bounded(pool.size())));
        t[pos] = c;
        const QList<ReceivedAttachment> found = receivedAttachments(t);
        // One changed character may hide a block but must never make an additional one appear.
        QVERIFY(found.size() <= 2);
        // One coded character changed for another in the data always fails the check.
        const bool inData = (pos >= r1.from && pos < r1.to) || (pos >= r2.from && pos < r2.to);
        // A coded character is half a byte, so such a change alters at most four neighbouring
        // bits, and an 8-bit CRC detects any error confined to eight. Characters outside the
        // alphabet are excluded because they are skipped and shift the halves after them, where no
        // such certainty holds.
        if (inData && alphabet.contains(c) && c != text.at(pos)) {
            // Inside the data ranges, a position below r1.to can only belong to the first block.
            const QString name = pos < r1.to ? QStringLiteral("one.txt") : QStringLiteral("two.bin");
            for (const ReceivedAttachment &a : found)
                if (a.name == name)
                    QVERIFY2(!a.intact, qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }
}

// No window system is needed, as the dialogs are replaced by the scripted prompt; the core
// application object is still created.
QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
