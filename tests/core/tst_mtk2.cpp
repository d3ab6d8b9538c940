/*
 * Checks the conversion between Unicode text and five-bit telegraph codes, together with the
 * filters, Tatar masks and byte coding built around it. The code table is global state:
 * useLanguage stores the option and rebuilds the table, and init returns it to 0 before each test,
 * so a test needing another table selects it first. Encoder and decoder work on a register number
 * owned by the caller, 0 Latin, 1 national, 2 figures, which they update as they go. Many tests
 * send the encoder's output through the decoder; shift marks appear in the decoded text and are
 * removed where only the content matters.
 */
#include "core/COptions.h"
#include "core/mtk2.h"

#include <QtTest>

namespace {

// Lets the expected lines be written as plain numbers. Values above 127, such as 0xA5, keep their
// bit pattern in the cast to char.
QByteArray codes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int c : list)
        out.append(char(c));
    return out;
}

// The option has to be stored first, since initMTK2Table takes no argument and the choice of table
// follows from the option.
void useLanguage(int nationalLanguageUse)
{
    Options.nationalLanguageUse = nationalLanguageUse;
    initMTK2Table();
}

// The 26 codes that differ between registers, in the order of the rows below.
const int kLetterCodes[26] = {1, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30};

// The strings run parallel to kLetterCodes: index 0 is code 1, index 1 is code 3, index 25 is code
// 30. A character added or lost in the middle would shift all codes after it.
const QString kLatin = QStringLiteral(u"EASIUDRJNFCKTZLWHYPQOBGMXV");
const QString kRussianNational = QStringLiteral(u"ЕАСИУДРЙНФЦКТЗЛВХЫПЯОБГМЬЖ");
// Ч is missing from the national row; it is sent as the figure 4, code 10.
const QString kRussianFigures = QStringLiteral(u"3-'87*4Ю,Э:(5+)2Щ6019?Ш./=");
const QString kGeorgianNational = QStringLiteral(u"ეასიუდრყნფცკტზლვხქპჩობგმთჟ");
const QString kGeorgianFigures = QStringLiteral(u"3-ჭ87*4წ,ღ:ჯ5+ჰ2ძ6019?შ./=");
// The row mixes Armenian with Cyrillic letters, С at code 5 being one of them. Take care to keep
// the code points when editing, as look-alikes from the other alphabet are different characters.
const QString kArmenianNational = QStringLiteral(u"ԵԱСԻУԴРЙНФԾԿԹԶԼВՀԸПԷОԲԳМԽԺ");

// Both arrays are indexed by register: the code that switches to it, and the character that stands
// for this shift in text.
const int kShift[3] = {31, 0, 27};
const QChar kShiftChar[3] = {u'&', u'|', u'#'};

} // namespace

class TestMtk2 : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so a language chosen in one
    // row does not leak into the next.
    void init() { useLanguage(0); }
    void cleanupTestCase() { useLanguage(0); }

    void tableChoice_data();
    void tableChoice();
    void rowRoundTrip_data();
    void rowRoundTrip();
    void registerCarriedAcrossCalls();
    void encoder_data();
    void encoder();
    void leadingShiftMark_data();
    void leadingShiftMark();
    void decoderSharedCodes();
    void filters_data();
    void filters();
    void tatarMasks_data();
    void tatarMasks();
    void tatarThroughTheLine();
    void upperCase();
    void nonTlgCharReplaceWords();
    void byteCodingAllValues();
    void byteCodingDecode_data();
    void byteCodingDecode();
};

void TestMtk2::tableChoice_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("table"); // 0 Russian, 1 Georgian, 2 Armenian
    QTest::newRow("none") << 0 << 0;
    // Tatar has no table of its own. Its letters travel as masks made of Russian figures, see
    // tatarThroughTheLine.
    QTest::newRow("tatar") << 1 << 0;
    QTest::newRow("georgian") << 2 << 1;
    QTest::newRow("3") << 3 << 0;
    QTest::newRow("armenian") << 4 << 2;
    QTest::newRow("negative") << -1 << 0;
}

void TestMtk2::tableChoice()
{
    QFETCH(int, language);
    QFETCH(int, table);
    useLanguage(language);
    const QChar(*expected)[32] = table == 0 ? fromMTKcode_RUSSIAN : table == 1 ? fromMTKcode_GEORGIAN : fromMTKcode_ARMENIAN;
    // Pointers are compared, so the active table must be the expected array itself, not one with
    // equal contents.
    QCOMPARE(fromMTKcode, expected);
}

// Every row of every table: decoded code by code with the state carried, the characters are
// the table's; encoded again character by character, the codes come back identical.
void TestMtk2::rowRoundTrip_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("letters");
    QTest::newRow("russian latin") << 0 << 0 << kLatin;
    QTest::newRow("russian national") << 0 << 1 << kRussianNational;
    QTest::newRow("russian figures") << 0 << 2 << kRussianFigures;
    QTest::newRow("georgian latin") << 2 << 0 << kLatin;
    QTest::newRow("georgian national") << 2 << 1 << kGeorgianNational;
    QTest::newRow("georgian figures") << 2 << 2 << kGeorgianFigures;
    QTest::newRow("armenian latin") << 4 << 0 << kLatin;
    QTest::newRow("armenian national") << 4 << 1 << kArmenianNational;
    // The Armenian table shares the Russian figures row, unlike the Georgian one, which puts
    // letters of its own there.
    QTest::newRow("armenian figures") << 4 << 2 << kRussianFigures;
}

void TestMtk2::rowRoundTrip()
{
    QFETCH(int, language);
    QFETCH(int, row);
    QFETCH(QString, letters);
    useLanguage(language);

    // Codes: the row's shift, then every code 1..30 but 27.
    QByteArray line;
    QString expected;
    line.append(char(kShift[row]));
    expected.append(kShiftChar[row]);
    int letter = 0;
    // Codes 0 and 31 are shifts and lie outside the loop, 27 is the third and is skipped. Of the
    // 29 codes left, 2, 4 and 8 mean the same in each register, which leaves the 26 letters
    // counted below.
    for (int code = 1; code <= 30; ++code) {
        if (code == 27)
            continue;
        line.append(char(code));
        if (code == 2)
            expected.append(QChar(u'\n'));
        else if (code == 4)
            expected.append(QChar(u' '));
        else if (code == 8)
            expected.append(QChar(u'\r'));
        else {
            // Guards the helper table: if kLetterCodes and the loop disagreed, the letters would
            // be paired with wrong codes.
            QCOMPARE(code, kLetterCodes[letter]);
            expected.append(letters.at(letter++));
        }
    }
    QCOMPARE(letter, 26);

    // Start from the register after the row, so the leading shift matters.
    const int start = (row + 1) % 3;
    int reg = start;
    QString decoded;
    for (char c : line)
        decoded.append(QCharFromMTK2(static_cast<unsigned char>(c), reg));
    QCOMPARE(decoded, expected);
    QCOMPARE(reg, row);

    // The function for whole lines must agree with the decoding code by code, in the text as well
    // as in the final register.
    reg = start;
    QString whole;
    QStringFromMTK2(line, whole, reg);
    QCOMPARE(whole, expected);
    QCOMPARE(reg, row);

    // Encoding one character per call: only the explicit leading shift, no other.
    reg = start;
    QByteArray encoded;
    // The first character is the shift mark, which brings reg to the row; from then on each call
    // finds the right register and adds no shift. The pieces are collected outside because
    // MTK2FromQString replaces its output.
    for (QChar c : expected) {
        QByteArray part;
        MTK2FromQString(QString(c), part, reg);
        encoded += part;
    }
    QCOMPARE(encoded, line);
    QCOMPARE(reg, row);

    // And the whole text in one call, starting in the wrong register without the shift mark:
    // one automatic shift at the start.
    reg = start;
    QByteArray auto1;
    MTK2FromQString(expected.mid(1), auto1, reg);
    QCOMPARE(auto1, line);
    QCOMPARE(reg, row);

    // A blank, line feed or carriage return never shifts: after the row, they stay in it.
    reg = row;
    // In text, < stands for carriage return and > for line feed, so they give the same codes 8 and
    // 2 as the real characters.
    MTK2FromQString(QStringLiteral(" \n\r<>"), encoded, reg);
    QCOMPARE(encoded, codes({4, 2, 8, 8, 2}));
    QCOMPARE(reg, row);
}

void TestMtk2::registerCarriedAcrossCalls()
{
    const QString text = QStringLiteral(u"ПОЧТА 12");
    // Shift 0 and ПО, then 27 and 10 for Ч as the figure 4, shift 0 again for ТА, 4 for the blank,
    // and 27 before 12. The blank goes out in the national register without a shift of its own.
    const QByteArray whole = codes({0, 22, 24, 27, 10, 0, 16, 3, 4, 27, 23, 19});
    int reg = 0;
    QByteArray out;
    MTK2FromQString(text, out, reg);
    QCOMPARE(out, whole);
    QCOMPARE(reg, 2);

    // Split anywhere, the caller's state makes the pieces equal to the whole.
    for (int cut = 0; cut <= text.size(); ++cut) {
        // With a cut after ПОЧ, for example, the first call ends in figures with r at 2, and the
        // second must begin with shift 0 for ТА. If r were not passed on, it would start from a
        // wrong register.
        int r = 0;
        QByteArray a, b;
        MTK2FromQString(text.left(cut), a, r);
        MTK2FromQString(text.mid(cut), b, r);
        QCOMPARE(a + b, whole);
        QCOMPARE(r, 2);

        // Decoding split the same way gives the telegraph text with the shift marks.
        int d = 0;
        QString x, y;
        QStringFromMTK2(whole.left(cut), x, d);
        QStringFromMTK2(whole.mid(cut), y, d);
        // The Ч does not come back: on the line it cannot be told from the figure 4.
        QCOMPARE(x + y, QStringLiteral(u"|ПО#4|ТА #12"));
        QCOMPARE(d, 2);
    }
}

void TestMtk2::encoder_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("regAfter");

    QTest::newRow("empty") << 0 << 1 << QString() << QByteArray() << 1;
    // An explicit mark is sent even when the register is already the right one, whereas automatic
    // shifts are sent only on a change.
    QTest::newRow("explicit shifts always sent") << 0 << 1 << QStringLiteral("|||") << codes({0, 0, 0}) << 1;
    QTest::newRow("figures shift in figures") << 0 << 2 << QStringLiteral("#1") << codes({27, 23}) << 2;
    QTest::newRow("latin shift") << 0 << 1 << QStringLiteral("&A") << codes({31, 3}) << 0;
    QTest::newRow("in no row") << 0 << 2 << QStringLiteral("%") << QByteArray() << 2;
    // Characters without a code are dropped and must not touch the register: A and B are both
    // Latin, so no shift may appear between them.
    QTest::newRow("unknown amid text keeps state") << 0 << 0 << QStringLiteral("A%\"B") << codes({3, 25}) << 0;
    QTest::newRow("small latin") << 0 << 0 << QStringLiteral("abc") << codes({3, 25, 14}) << 0;
    QTest::newRow("small cyrillic") << 0 << 0 << QStringLiteral(u"мир") << codes({0, 28, 6, 10}) << 1;
    // Coming from the national register, the letter costs a shift to figures, 27, followed by code
    // 10.
    QTest::newRow("che as figures 4") << 0 << 1 << QStringLiteral(u"ч") << codes({27, 10}) << 2;
    QTest::newRow("che in figures") << 0 << 2 << QStringLiteral(u"Ч4") << codes({10, 10}) << 2;
    QTest::newRow("blank in figures no shift") << 0 << 2 << QStringLiteral("1 2") << codes({23, 4, 19}) << 2;
    QTest::newRow("marks and real CR LF") << 0 << 1 << QStringLiteral("<>\r\n ") << codes({8, 2, 8, 2, 4}) << 1;
    QTest::newRow("from figures to latin") << 0 << 2 << QStringLiteral("T") << codes({31, 16}) << 0;
    QTest::newRow("from latin to figures") << 0 << 0 << QStringLiteral("1") << codes({27, 23}) << 2;
    QTest::newRow("from national to latin") << 0 << 1 << QStringLiteral("Q") << codes({31, 23}) << 0;
    // A dropped character brings no shift either, so the output stays empty and the register stays
    // Latin.
    QTest::newRow("yo hard sign tatar dropped") << 0 << 0 << QStringLiteral(u"ЁЪӘ") << QByteArray() << 0;
    // The option alone does not make the encoder carry Tatar letters; maskNationalLanguage has to
    // replace them beforehand.
    QTest::newRow("tatar dropped with tatar on") << 1 << 0 << QStringLiteral(u"Ә") << QByteArray() << 0;
    QTest::newRow("armenian es is cyrillic") << 4 << 0 << QStringLiteral(u"С") << codes({0, 5}) << 1;
    QTest::newRow("armenian no tse") << 4 << 0 << QStringLiteral(u"Ц") << QByteArray() << 0;
    QTest::newRow("armenian small letter") << 4 << 1 << QStringLiteral(u"\u0561") << codes({3}) << 1;
    QTest::newRow("georgian letter") << 2 << 0 << QStringLiteral(u"ა") << codes({0, 3}) << 1;
    // U+1C90 is the capital form of ა. It is brought back to the ordinary letter that the table
    // holds.
    QTest::newRow("georgian capital") << 2 << 0 << QStringLiteral(u"\u1C90") << codes({0, 3}) << 1;
    // The Georgian figures row has ჭ at code 5, where the Russian one has the apostrophe.
    QTest::newRow("georgian figures letter") << 2 << 1 << QStringLiteral(u"ჭ") << codes({27, 5}) << 2;
    // The Georgian figures row has ჯ at code 15 in place of the opening bracket, so neither of the
    // two characters can be sent.
    QTest::newRow("georgian table lacks cyrillic") << 2 << 1 << QStringLiteral(u"Ж(") << QByteArray() << 1;
    QTest::newRow("georgian che still figures 4") << 2 << 1 << QStringLiteral(u"Ч") << codes({27, 10}) << 2;
    // A register number such as 7 is taken as Latin, so A goes out without a shift. This differs
    // from -1, which stands for an unknown register.
    QTest::newRow("bad state") << 0 << 7 << QStringLiteral("A") << codes({3}) << 0;
    // The far end's register unknown: the first character that depends on it brings its shift.
    QTest::newRow("unknown: latin") << 0 << -1 << QStringLiteral("AB") << codes({31, 3, 25}) << 0;
    // The blank and the carriage return mean the same in each register, so the shift is held back
    // until the 1 needs it: 4, 8, then 27 and 23.
    QTest::newRow("unknown: blanks first") << 0 << -1 << QStringLiteral(" <1") << codes({4, 8, 27, 23}) << 2;
    QTest::newRow("unknown: national") << 0 << -1 << QStringLiteral(u"МИР") << codes({0, 28, 6, 10}) << 1;
    QTest::newRow("unknown: explicit shift") << 0 << -1 << QStringLiteral("#1") << codes({27, 23}) << 2;
    // Nothing here depends on the register, so it is still unknown afterwards and the next call
    // has to bring the shift.
    QTest::newRow("unknown: only blanks") << 0 << -1 << QStringLiteral("  >") << codes({4, 4, 2}) << -1;
}

void TestMtk2::leadingShiftMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mark");
    QTest::newRow("latin") << "ABC" << "&";
    QTest::newRow("figures after blanks") << "  12" << "#";
    QTest::newRow("national") << QStringLiteral(u"ЗЦЗЦ") << "|";
    // A text that brings its own mark before the first letter needs no second one, even with a
    // blank in front.
    QTest::newRow("begins with a mark") << QStringLiteral(u" |ЗЦЗЦ") << "";
    QTest::newRow("no register character") << " <>" << "";
    QTest::newRow("che is figures") << QStringLiteral(u"Ч") << "#";
}

void TestMtk2::leadingShiftMark()
{
    QFETCH(QString, text);
    useLanguage(0);
    QTEST(MTK2LeadingShiftMark(text), "mark");
}

void TestMtk2::encoder()
{
    QFETCH(int, language);
    QFETCH(int, reg);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QFETCH(int, regAfter);
    useLanguage(language);
    // The old content must be replaced, not added to; the "empty" row depends on this most.
    QByteArray out("stale");
    MTK2FromQString(text, out, reg);
    QCOMPARE(out, expected);
    QCOMPARE(reg, regAfter);
}

void TestMtk2::decoderSharedCodes()
{
    for (int language : {0, 2, 4}) {
        useLanguage(language);
        for (int start = 0; start < 3; ++start) {
            int reg = start;
            QCOMPARE(QCharFromMTK2(4, reg), QChar(u' '));
            QCOMPARE(QCharFromMTK2(2, reg), QChar(u'\n'));
            QCOMPARE(QCharFromMTK2(8, reg), QChar(u'\r'));
            QCOMPARE(reg, start);
            // Each shift returns its mark as a visible character and changes the register as a
            // side effect, so a decoded line shows where the shifts were.
            QCOMPARE(QCharFromMTK2(0, reg), QChar(u'|'));
            QCOMPARE(reg, 1);
            QCOMPARE(QCharFromMTK2(27, reg), QChar(u'#'));
            QCOMPARE(reg, 2);
            QCOMPARE(QCharFromMTK2(31, reg), QChar(u'&'));
            QCOMPARE(reg, 0);
        }
    }
    // An echo byte of the adapter carries the code in its low five bits.
    int reg = 0;
    // 0x83 masked with 31 is 3, which is A in the Latin register; the upper three bits are
    // ignored.
    QCOMPARE(QCharFromMTK2(0x80 | 3, reg), QChar(u'A'));
    QString text("stale");
    QStringFromMTK2(QByteArray(), text, reg);
    QVERIFY(text.isEmpty());
}

void TestMtk2::filters_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("filter"); // 0 plain, 1 skip CR NL, 2 convert NL, 3 editor
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // One text holds small letters, line ends, brackets and characters without a code, so the rows
    // show the filters' differences on equal input.
    const QString mixed = QStringLiteral(u"Привет, мир! 50% <ok>\r\n\"{}[]$~ЧёъӘ_");
    QTest::newRow("plain") << 0 << 0 << QString() << mixed << QStringLiteral(u"ПРИВЕТ, МИР 50 OK\r\nЧ");
    QTest::newRow("skip CR NL") << 0 << 1 << QString() << mixed << QStringLiteral(u"ПРИВЕТ, МИР 50 <OK>\r\nЧ");
    // The > turns into a line feed, while the real CR LF stays. The < survives only because the
    // keep list names it, and ] goes because the list has only [.
    QTest::newRow("convert NL keep editor chars")
        << 0 << 2 << QStringLiteral("<[{}$") << mixed << QStringLiteral(u"ПРИВЕТ, МИР 50 <OK\n\r\n{}[$Ч");
    // The text is upper-cased before it is compared with the keep list, and the list is not. A
    // small ä in the list therefore matches neither ä nor Ä, and only the converted > remains.
    QTest::newRow("convert NL keep compares upper-cased")
        << 0 << 2 << QStringLiteral(u"ä") << QStringLiteral(u"ä>Ä") << QStringLiteral("\n");
    QTest::newRow("editor") << 0 << 3 << QString() << mixed << QStringLiteral(u"ПРИВЕТ, МИР 50 <OK>\r\n{}[$Ч");
    QTest::newRow("shift marks kept") << 0 << 0 << QString() << QStringLiteral("|#&") << QStringLiteral("|#&");
    // The filter keeps Tatar letters for a later masking although the encoder has no code for
    // them. That is why filters leaves language 1 out of its trip through the line.
    QTest::newRow("tatar kept with 1") << 1 << 0 << QString() << QStringLiteral(u"әӘөүҗңһ") << QStringLiteral(u"ӘӘӨҮҖҢҺ");
    QTest::newRow("tatar dropped with 2") << 2 << 0 << QString() << QStringLiteral(u"ӘА") << QString();
    QTest::newRow("georgian kept") << 2 << 0 << QString() << QStringLiteral(u"ქართული ენა") << QStringLiteral(u"ქართული ენა");
    QTest::newRow("georgian capitals kept") << 2 << 0 << QString() << QStringLiteral(u"\u1C90\u1CB0") << QStringLiteral(u"ა\u10F0");
    QTest::newRow("georgian dropped with russian") << 0 << 0 << QString() << QStringLiteral(u"ქა") << QString();
    QTest::newRow("georgian table drops cyrillic") << 2 << 0 << QString() << QStringLiteral(u"ЖЧ(") << QStringLiteral(u"Ч");
    // Յ and Ц have no place in the Armenian table. Dropping Յ leaves the blanks on both sides of
    // it standing next to each other.
    QTest::newRow("armenian") << 4 << 0 << QString() << QStringLiteral(u"աբգդ Յ СЦ") << QStringLiteral(u"ԱԲԳԴ  С");
}

void TestMtk2::filters()
{
    QFETCH(int, language);
    QFETCH(int, filter);
    QFETCH(QString, keep);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    useLanguage(language);
    QString out;
    switch (filter) {
    case 0:
        out = QStringClearNonMTK2(text);
        break;
    case 1:
        out = QStringClearNonMTK2SkipCRNL(text);
        break;
    case 2:
        out = QStringClearNonMTK2ConverNLSkipChars(text, keep);
        break;
    default:
        out = QStringClearForEditorNonMTK2(text);
        break;
    }
    QCOMPARE(out, expected);
    // What a filter keeps, the encoder carries (marks excepted).
    if (filter == 0 && language != 1) {
        int reg = 0;
        QByteArray line;
        MTK2FromQString(out, line, reg);
        QString back;
        // Encoding has moved reg, and the decoder must start from the register in which the
        // encoder started.
        reg = 0;
        QStringFromMTK2(line, back, reg);
        QString bare = back;
        // The encoder adds shifts of its own, and the filtered text may hold marks too, so they
        // are removed on both sides before the comparison.
        bare.remove(QRegularExpression(QStringLiteral("[|#&]")));
        QString expect = out;
        expect.remove(QRegularExpression(QStringLiteral("[|#&]")));
        // Ч passes the filter but returns from the line as 4, so the expected text is changed in
        // the same way.
        expect.replace(QChar(0x0427), QChar(u'4'));
        QCOMPARE(bare, expect);
    }
}

void TestMtk2::tatarMasks_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("unmasked"); // unmaskNationalLanguage(text)

    const QString letters = QStringLiteral(u"ӘӨҮҖҢҺ ә");
    QTest::newRow("tatar") << 1 << letters << QStringLiteral(u"???" u"((()))///:::''' ә") << letters;
    QTest::newRow("none") << 0 << letters << letters << letters;
    QTest::newRow("georgian") << 2 << letters << letters << letters;
    // Of four question marks the first three make the letter and the last one stays.
    QTest::newRow("unmask leftmost") << 1 << QStringLiteral("????") << QStringLiteral("????") << QStringLiteral(u"Ә?");
    QTest::newRow("unmask off") << 0 << QStringLiteral("???") << QStringLiteral("???") << QStringLiteral("???");
}

void TestMtk2::tatarMasks()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QFETCH(QString, unmasked);
    useLanguage(language);
    QString m = text;
    maskNationalLanguage(m);
    QCOMPARE(m, masked);
    // Unmasking starts from the original text again, not from the masked one. The last column is
    // thus a result of its own and not the way back.
    QString u = text;
    unmaskNationalLanguage(u);
    QCOMPARE(u, unmasked);
}

// Masked Tatar text crosses the line in figures and is restored on the other side.
void TestMtk2::tatarThroughTheLine()
{
    useLanguage(1);
    const QString text = QStringLiteral(u"ӘТИ ӨЙ ҮҖҢҺ");
    QString masked = text;
    maskNationalLanguage(masked);
    int tx = 0, rx = 0;
    QByteArray line;
    MTK2FromQString(masked, line, tx);
    QString received;
    QStringFromMTK2(line, received, rx);
    // Going from mask signs to letters like ТИ changes the register, so the decoded text holds
    // marks which the masked text never had. Unmasking comes after their removal.
    received.remove(QRegularExpression(QStringLiteral("[|#&]")));
    QCOMPARE(received, masked);
    unmaskNationalLanguage(received);
    QCOMPARE(received, text);
}

void TestMtk2::upperCase()
{
    // ß has no single capital character and stays as it is, rather than becoming two letters.
    QCOMPARE(tlgToUpper(QStringLiteral(u"abc абв ёъ ә \u0561 ß")), QStringLiteral(u"ABC АБВ ЁЪ Ә \u0531 ß"));
    // Georgian letters and their Mtavruli capitals both come out as the table's letters.
    QString georgian;
    for (ushort u = 0x10D0; u <= 0x10F0; ++u)
        georgian.append(QChar(u));
    // Unicode's own upper-casing would turn these 33 letters into the Mtavruli capitals, which the
    // Georgian rows do not contain.
    QCOMPARE(tlgToUpper(georgian), georgian);
    QString mtavruli;
    for (ushort u = 0x1C90; u <= 0x1CB0; ++u)
        mtavruli.append(QChar(u));
    QCOMPARE(tlgToUpper(mtavruli), georgian);
    // This pair has the same distance as the main range: 0x1CBD less 0x0BC0 is 0x10FD.
    QCOMPARE(tlgToUpper(QChar(0x1CBD)), QChar(0x10FD));
    QCOMPARE(tlgToUpper(QChar(0x1CBB)), QChar(0x1CBB)); // unassigned, left alone
}

void TestMtk2::nonTlgCharReplaceWords()
{
    // Small ъ and ё also give capitals, although the other small letters are left as they are.
    QCOMPARE(nonTlgCharReplace(QStringLiteral(u"ъЪёЁ\\")), QStringLiteral(u"ЬЬЕЕ/"));
    // Signs become words set off by blanks, except @, which becomes (A) with none. The word for *
    // is spelled with 4 in place of Ч, the character that the line would deliver anyway.
    QCOMPARE(nonTlgCharReplace(QStringLiteral(u"1!2€3%4*5;6@7_8№9")),
             QStringLiteral(u"1 ВОСКЛИЦАТЕЛЬНЫЙ ЗНАК 2 ЕВРО 3 ПРОЦЕНТЫ 4 ЗВЕЗДО4КА 5 ТОЧКА С ЗАПЯТОЙ 6(A)7"
                            u" НИЖНЕЕ ПОДЧЕРКИВАНИЕ 8 НОМЕР 9"));
    QCOMPARE(nonTlgCharReplace(QStringLiteral(u"обычный текст")), QStringLiteral(u"обычный текст"));
    // After the replacement the text survives the filter whole (case aside).
    const QString replaced = nonTlgCharReplace(QStringLiteral(u"Съём 100%!"));
    // Equality with the upper-cased text means that the filter found nothing to drop: ъ, ё, % and
    // ! would all have been lost without the replacement.
    QCOMPARE(QStringClearNonMTK2(replaced), tlgToUpper(replaced));
}

void TestMtk2::byteCodingAllValues()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString coded = ByteArrayToMTKCoding(all);
    // Each byte takes two characters, upper half first. 0xA5 gives ":5", as : stands for 10, and
    // 0xFF gives ",,", as a comma stands for 15.
    QCOMPARE(coded.size(), 512);
    QCOMPARE(coded.left(2), QStringLiteral("00"));
    QCOMPARE(coded.mid(0xA5 * 2, 2), QStringLiteral(":5"));
    QCOMPARE(coded.right(2), QStringLiteral(",,"));
    for (int b = 0; b < 256; ++b) {
        QCOMPARE(QString(coded.at(2 * b)), QString(QChar(MTKCharFrom4bit[b >> 4])));
        QCOMPARE(QString(coded.at(2 * b + 1)), QString(QChar(MTKCharFrom4bit[b & 15])));
    }
    QCOMPARE(ByteArrayFromMTKCoding(coded), all);

    // Over the line: one figures shift, then exactly one code per character, in every table.
    for (int language : {0, 2, 4}) {
        useLanguage(language);
        // Both sides start in the national register, so the leading # is really needed to reach
        // the figures.
        int tx = 1, rx = 1;
        QByteArray line;
        MTK2FromQString(QStringLiteral("#") + coded, line, tx);
        // One shift and 512 characters. A coding character outside the figures row of any of these
        // tables would add shifts or be lost, and the count would differ.
        QCOMPARE(line.size(), 513);
        QString received;
        QStringFromMTK2(line, received, rx);
        // The received text still begins with the # of the shift; the decoder passes over it.
        QCOMPARE(ByteArrayFromMTKCoding(received), all);
        QCOMPARE(QStringClearNonMTK2(coded), coded);
    }
    QVERIFY(ByteArrayToMTKCoding(QByteArray()).isEmpty());
}

void TestMtk2::byteCodingDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The A is skipped without breaking the pair, so 0 and 1 still join to one byte.
    QTest::newRow("odd skipped letter") << QStringLiteral("0A1") << codes({0x01});
    QTest::newRow("unpaired last dropped") << QStringLiteral("123") << codes({0x12});
    // After skipping the marks, line ends and blank, the characters : 5 , , remain and give 0xA5
    // and 0xFF.
    QTest::newRow("marks and line breaks skipped") << QStringLiteral("#:\r\n5 ,|,") << codes({0xA5, 0xFF});
    // U+0130 ends in the byte 0x30, the code of the digit 0, so comparing low bytes alone would
    // take it for a digit. The escape has exactly four hex digits; the 2 behind it is a separate
    // character and pairs with the 1.
    QTest::newRow("wide characters never match") << QStringLiteral(u"1\u0130\u01302\uFF10") << codes({0x12});
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestMtk2::byteCodingDecode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ByteArrayFromMTKCoding(text), bytes);
}

QTEST_GUILESS_MAIN(TestMtk2)
#include "tst_mtk2.moc"
