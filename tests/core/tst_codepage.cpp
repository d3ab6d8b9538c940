/*
 * Checks the conversions between QString and the centre's code page, Windows-1251 and Latin
 * transliteration, and the detection of the encoding of received bytes. For the centre's code
 * page, expectedFromTavr() and expectedToTavr() restate the rules independently, and the tests
 * compare the real functions with them over all single bytes and all non-surrogate 16-bit
 * characters. The rules depend on the global Options.nationalLanguageUse, which tests change and
 * init() sets back to 0 before the next one. Other expectations come from fixture files and short
 * hand-written examples.
 */
#include "core/COptions.h"
#include "core/CUtils.h"
#include "core/codepage.h"
#include "core/mtk2.h"

#include <QtTest>

#include <vector>

namespace {

// National byte positions of the centre's code page, in alphabet order.
QVector<int> nationalPositions()
{
    // The list has 38 entries with gaps, such as A5 and B0 to E1, so a letter's byte must be
    // looked up by its place in the alphabet and cannot be calculated. Armenian uses all 38
    // places, Georgian the first 33.
    QVector<int> out;
    const QStringList hex = QStringLiteral("A1 A2 A3 A4 A6 A7 A8 A9 AA AB AC AD AF E2 E4 E6 E7 E8 E9 EA EB EC ED EE EF "
                                           "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FC FD FE")
                                .split(QLatin1Char(' '));
    for (const QString& h : hex)
        out.append(h.toInt(nullptr, 16));
    return out;
}

// The decoding table of the centre's code page, byte by byte.
QString expectedFromTavr(int b, int language)
{
    static const QVector<int> positions = nationalPositions();
    const bool national = language == 2 || language == 4;
    // A byte missing from the list gives -1, which nationalLetter() turns into a space. So do
    // places 33 and above in Georgian: F8 is place 33 and has no letter there.
    const int pos = positions.indexOf(b);
    auto nationalLetter = [&]() -> QString {
        if (language == 2 && pos >= 0 && pos < 33)
            return QString(QChar(0x10D0 + pos));
        if (language == 4 && pos >= 0)
            return QString(QChar(0x0531 + pos));
        return QStringLiteral(" ");
    };
    if (b == 0)
        return QString();
    // This test has to precede the ASCII range, which would otherwise return the control character
    // itself. The ordinary byte 2A decodes to an asterisk too.
    if (b == 0x05)
        return QStringLiteral("*");
    if (b < 0x80)
        return QString(QChar(b));
    if (b <= 0x9F)
        return QString(QChar(0x0410 + b - 0x80));
    // Languages 0 and 1 read A0 to AF as the same capitals as 80 to 8F, so both 80 and A0 give
    // U+0410. Languages 2 and 4 use this range for national letters, and other values yield
    // nothing.
    if (b <= 0xAF) {
        if (language == 0 || language == 1)
            return QString(QChar(0x0410 + b - 0xA0));
        return national ? nationalLetter() : QString();
    }
    if (b <= 0xDF)
        return QString();
    if (national)
        return nationalLetter();
    if (b <= 0xEF)
        return language == 0 || language == 1 ? QString(QChar(0x0420 + b - 0xE0)) : QString();
    // F0 to FF separates languages 0 and 1: the first gives spaces, the second small letters from
    // U+0430 on.
    if (language == 0)
        return QStringLiteral(" ");
    if (language == 1)
        return QString(QChar(0x0430 + b - 0xF0));
    return QString();
}

// The encoding rules of the centre's code page, character by character (-1: dropped).
int expectedToTavr(ushort c, int language)
{
    static const QVector<int> positions = nationalPositions();
    // The asterisk is itself an ASCII character, so it must be caught before the range below
    // passes it through as 2A.
    if (c == '*')
        return 0x05;
    if (c >= 0x01 && c <= 0x7F)
        return c;
    if (c >= 0x0410 && c <= 0x042F)
        return 0x80 + c - 0x0410;
    // Small letters get the bytes of the capitals, so case is lost on the way out.
    if (c >= 0x0430 && c <= 0x044F)
        return 0x80 + c - 0x0430;
    // Any language but 0 lets both national alphabets through, whichever one is selected. They
    // share the same bytes: U+10D0 and U+0531 both become A1.
    if (language != 0) {
        if (c >= 0x10D0 && c <= 0x10F0)
            return positions[c - 0x10D0];
        if (c >= 0x1C90 && c <= 0x1CB0) // Georgian capitals go as the letters
            return positions[c - 0x1C90];
        if (c >= 0x0531 && c <= 0x0556)
            return positions[c - 0x0531];
        if (c >= 0x0561 && c <= 0x0586)
            return positions[c - 0x0561];
    }
    return -1;
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int c : list)
        out.append(char(c));
    return out;
}

QByteArray readFixture(const QString& name)
{
    QFile f(QStringLiteral(LORVI_FIXTURES_DIR "/codepage/") + name);
    // A missing fixture ends the whole test program, since an empty array could otherwise pass for
    // real content.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

} // namespace

class TestCodepage : public QObject
{
    Q_OBJECT

private slots:
    void init() { Options.nationalLanguageUse = 0; }
    void cleanupTestCase() { Options.nationalLanguageUse = 0; }

    void tavrDecodeTable();
    void tavrEncodeAllCharacters();
    void tavrRoundTrip();
    void tavrExamples();
    void cp1251AgainstIconv();
    void cp1251Examples();
    void transliterate_data();
    void transliterate();
    void correctCodePage();
    void correctCodePageSmall_data();
    void correctCodePageSmall();
    void correctCodePageLoneLeadByte();
};

void TestCodepage::tavrDecodeTable()
{
    // The values -1, 3 and 5 have no alphabet of their own and pin down what happens for an
    // unknown setting.
    for (int language : {-1, 0, 1, 2, 3, 4, 5}) {
        Options.nationalLanguageUse = language;
        for (int b = 0; b < 256; ++b) {
            // The old content must be gone even for bytes that decode to nothing, such as 00.
            QString text = QStringLiteral("stale");
            QStringFromTAVR(bytes({b}), text);
            if (text != expectedFromTavr(b, language))
                QFAIL(qPrintable(QStringLiteral("byte %1, language %2: got U+%3")
                                     .arg(b, 2, 16)
                                     .arg(language)
                                     .arg(text.isEmpty() ? 0 : text.at(0).unicode(), 4, 16)));
        }
        // A whole buffer decodes as its bytes one by one.
        QByteArray all;
        // Decoding all 256 bytes in one call shows that no byte influences its neighbours and that
        // a zero byte does not end the text.
        QString expected;
        for (int b = 0; b < 256; ++b) {
            all.append(char(b));
            expected += expectedFromTavr(b, language);
        }
        QString text;
        QStringFromTAVR(all, text);
        QCOMPARE(text, expected);
    }
}

void TestCodepage::tavrEncodeAllCharacters()
{
    for (int language : {0, 1, 2, 4}) {
        Options.nationalLanguageUse = language;
        QString text;
        QByteArray expected;
        // The counter is an int because a 16-bit one would wrap at 0xFFFF and never leave the
        // loop.
        for (int c = 0; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(uint(c)))
                continue;
            text.append(QChar(ushort(c)));
            const int b = expectedToTavr(ushort(c), language);
            if (b >= 0)
                expected.append(char(b));
        }
        QByteArray out("stale");
        TAVRFromQString(text, out);
        // The size is compared first, as a plain number says more than two long differing arrays.
        // Language 0 keeps 127 ASCII and 64 Cyrillic characters, 191 bytes; the others add 66
        // Georgian and 76 Armenian ones, 333 in all.
        QCOMPARE(out.size(), expected.size());
        QCOMPARE(out, expected);
    }
}

// What the centre's code page carries comes back as sent (small Cyrillic as capitals).
void TestCodepage::tavrRoundTrip()
{
    QString ascii;
    // Zero is dropped and 05 comes back as an asterisk, so neither can survive the round trip.
    for (int c = 1; c < 0x80; ++c)
        if (c != 0x05)
            ascii.append(QChar(c));
    QString cyrillic;
    for (ushort c = 0x0410; c <= 0x042F; ++c)
        cyrillic.append(QChar(c));
    QString georgian;
    for (ushort c = 0x10D0; c <= 0x10F0; ++c)
        georgian.append(QChar(c));
    QString armenian;
    for (ushort c = 0x0531; c <= 0x0556; ++c)
        armenian.append(QChar(c));

    struct Case
    {
        int language;
        QString text;
    };
    const Case cases[] = {
        {0, ascii + cyrillic}, {1, ascii + cyrillic}, {2, ascii + cyrillic.left(16) + georgian},
        {4, ascii + cyrillic.left(16) + armenian},
    };
    for (const Case& c : cases) {
        Options.nationalLanguageUse = c.language;
        QByteArray wire;
        TAVRFromQString(c.text, wire);
        // One byte per character proves that nothing was dropped; the comparison below then covers
        // the values.
        QCOMPARE(wire.size(), c.text.size());
        QString back;
        QStringFromTAVR(wire, back);
        QCOMPARE(back, c.text);
        // Small Cyrillic and Armenian letters travel as capitals (ASCII as it is).
        QString lowered = c.text;
        // ASCII stays out of this because its case is kept on the wire, so lowered Latin letters
        // would not come back as capitals.
        for (QChar& ch : lowered)
            if (ch.unicode() >= 0x80)
                ch = ch.toLower();
        // Guards against an empty check: if lowering changed nothing, the second round trip would
        // only repeat the first.
        QVERIFY(lowered != c.text);
        TAVRFromQString(lowered, wire);
        QStringFromTAVR(wire, back);
        QCOMPARE(back, c.text);
    }
}

void TestCodepage::tavrExamples()
{
    QByteArray wire;
    QString lower = QStringLiteral(u"привет");
    TAVRFromQString(lower, wire);
    QCOMPARE(wire, bytes({0x8F, 0x90, 0x88, 0x82, 0x85, 0x92}));
    TAVRFromQString(QStringLiteral(u"ПРИВЕТ"), wire);
    QCOMPARE(wire, bytes({0x8F, 0x90, 0x88, 0x82, 0x85, 0x92}));
    QCOMPARE(lower, QStringLiteral(u"привет")); // input untouched

    // The zero character, U+0401 and U+04D8 have no byte and vanish without a substitute, which
    // leaves two bytes of five characters.
    TAVRFromQString(QStringLiteral(u"*\0Ё\u04D8A"), wire);
    QCOMPARE(wire, bytes({0x05, 'A'}));
    QString text;
    QStringFromTAVR(bytes({0x05, 0x00, 'B'}), text);
    QCOMPARE(text, QStringLiteral("*B"));

    for (int language : {0, 1, 2, 4}) {
        Options.nationalLanguageUse = language;
        TAVRFromQString(QStringLiteral(u"\u10D0\u0561"), wire);
        QCOMPARE(wire, language == 0 ? QByteArray() : bytes({0xA1, 0xA1}));
    }
}

void TestCodepage::cp1251AgainstIconv()
{
    const QString text = QString::fromUtf8(readFixture(QStringLiteral("text_utf8.txt")));
    // Without small letters in the fixture, the change to capitals would go untested.
    QVERIFY(text.contains(QChar(0x0449))); // small letters present
    QByteArray out;
    CP1251FromQString(text, out);
    QCOMPARE(out, readFixture(QStringLiteral("text_cyrillic_upper.cp1251")));
}

void TestCodepage::cp1251Examples()
{
    QByteArray out("stale");
    // U+0401 is dropped, although Windows-1251 has a place for it, and the small letter after it
    // goes out as the capital C6.
    CP1251FromQString(QStringLiteral(u"Ёж"), out);
    QCOMPARE(out, bytes({0xC6}));
    // The Latin letter keeps its case while the Cyrillic one becomes DF. The zero character, the
    // euro sign and the Georgian letter are dropped.
    CP1251FromQString(QStringLiteral(u"a\0€\u10D0я"), out);
    QCOMPARE(out, bytes({'a', 0xDF}));
}

void TestCodepage::transliterate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pike") << QStringLiteral(u"Щука") << QStringLiteral("SCUKA");
    QTest::newRow("yo unchanged") << QStringLiteral(u"Ёж") << QStringLiteral(u"ЁJ");
    // Small and capital letters give the same capital Latin text, and some letters take two
    // characters, so the result cannot be turned back: и and й both become I, ъ and ь both an
    // apostrophe.
    QTest::newRow("alphabet small")
        << QStringLiteral(u"абвгдежзийклмнопрстуфхцчшщъыьэюя") << QStringLiteral("ABVGDEJZIIKLMNOPRSTUFHCCHSHSC'Y'EIUIA");
    QTest::newRow("alphabet capitals")
        << QStringLiteral(u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ") << QStringLiteral("ABVGDEJZIIKLMNOPRSTUFHCCHSHSC'Y'EIUIA");
    QTest::newRow("others kept") << QStringLiteral(u"Hello, 1 ә\r\n") << QStringLiteral(u"Hello, 1 ә\r\n");
}

void TestCodepage::transliterate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QStringTransliterate(text), expected);
}

void TestCodepage::correctCodePage()
{
    const QString text = QString::fromUtf8(readFixture(QStringLiteral("text_utf8.txt")));

    QCOMPARE(CUtils::CorrectCodePageToUtf8(readFixture(QStringLiteral("text_utf8.txt"))), text);

    // IBM-866 text comes back in capitals.
    QCOMPARE(CUtils::CorrectCodePageToUtf8(readFixture(QStringLiteral("text.cp866"))), tlgToUpper(text));

    // Windows-1251 text: capitals by the byte rule, which leaves ч and я small.
    QString expected;
    // The expectation is built by character range: only a to z and U+0430 to U+044F without the
    // two exceptions are raised. Small ё, U+0451, lies outside and stays as it is.
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 0x0430 && u <= 0x044F && u != 0x0447 && u != 0x044F))
            expected.append(c.toUpper());
        else
            expected.append(c);
    }
    QCOMPARE(CUtils::CorrectCodePageToUtf8(readFixture(QStringLiteral("text.cp1251"))), expected);
}

void TestCodepage::correctCodePageSmall_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    // The explicit length carries the bytes behind the zero into the array, and the result must
    // still end before them.
    QTest::newRow("utf8 up to NUL") << QByteArray("\xD0\x90\xD0\x91\0\xD0\x92", 7) << QStringLiteral(u"АБ");
    // The Latin x is raised together with the Cyrillic text, whereas the pure ASCII row above
    // keeps its small letters.
    QTest::newRow("only C0..DF is 1251") << bytes({0xCF, 0xCE, 'x'}) << QStringLiteral(u"ПОX");
    QTest::newRow("1251 keeps che and ya small") << bytes({0xF7, 0xFF, 0xE0, 0xC0}) << QStringLiteral(u"чяАА");
    // One byte speaks for each encoding, and the tie goes to IBM-866, where C0 is the box-drawing
    // character U+2514.
    QTest::newRow("equal counts are 866") << bytes({0x80, 0xC0}) << QStringLiteral(u"А\u2514");
    QTest::newRow("866 upper-cased") << bytes({0xA0, 0xAF, 0xE0}) << QStringLiteral(u"АПР");
    // D0 90 forms a valid UTF-8 pair, so the text is read as UTF-8 despite the stray C0, which is
    // left to the decoder's handling of invalid bytes.
    QTest::newRow("pairs outweigh") << bytes({0xD0, 0x90, 0xC0}) << QString::fromUtf8("\xD0\x90\xC0");
}

void TestCodepage::correctCodePageSmall()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QCOMPARE(CUtils::CorrectCodePageToUtf8(data), expected);
}

// A lead byte in the last place counts without a read past the end (the buffer has no
// terminator, so the address sanitizer would see it).
void TestCodepage::correctCodePageLoneLeadByte()
{
    std::vector<char> raw = {'A', 'B', char(0xD0)};
    // fromRawData() refers to the vector's memory without copying it, so raw must outlive data. A
    // normal QByteArray would add a zero byte and hide a read past the end.
    const QByteArray data = QByteArray::fromRawData(raw.data(), int(raw.size()));
    const QString text = CUtils::CorrectCodePageToUtf8(data);
    QVERIFY(text.startsWith(QStringLiteral("AB")));
    QCOMPARE(text, QString::fromUtf8(QByteArray("AB\xD0")));
}

QTEST_GUILESS_MAIN(TestCodepage)
#include "tst_codepage.moc"
