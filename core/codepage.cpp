/*
 * Converts text to and from 8-bit code pages and guesses the code page of incoming bytes. Decoding
 * from the centre's page is a look-up in one of five tables built at compile time, chosen on each
 * call by Options.nationalLanguageUse; encoding works by character ranges and shares the national
 * letter positions with those tables. Encoding folds Cyrillic to capitals, so a round trip does
 * not keep the case. The guessing function counts typical byte values and picks UTF-8,
 * Windows-1251 or IBM-866 from the totals.
 */
#include "core/codepage.h"

#include "core/COptions.h"
#include "core/CUtils.h"
#include "core/globals.h"
#include "core/mtk2.h"

#include <QTextCodec>

// Indexed by the letter's distance from U+0410: U+0427 gives 23, which is "CH". The entries must
// stay in that order, and there must be 32 of them.
LORVI_GLOBAL(LORVI_ORDER_TRANSLITERATE) QString TransliterateTable[32] = {
    QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("V"),  QStringLiteral("G"),
    QStringLiteral("D"),  QStringLiteral("E"),  QStringLiteral("J"),  QStringLiteral("Z"),
    QStringLiteral("I"),  QStringLiteral("I"),  QStringLiteral("K"),  QStringLiteral("L"),
    QStringLiteral("M"),  QStringLiteral("N"),  QStringLiteral("O"),  QStringLiteral("P"),
    QStringLiteral("R"),  QStringLiteral("S"),  QStringLiteral("T"),  QStringLiteral("U"),
    QStringLiteral("F"),  QStringLiteral("H"),  QStringLiteral("C"),  QStringLiteral("CH"),
    QStringLiteral("SH"), QStringLiteral("SC"), QStringLiteral("'"),  QStringLiteral("Y"),
    QStringLiteral("'"),  QStringLiteral("E"),  QStringLiteral("IU"), QStringLiteral("IA"),
};

namespace {

// Byte positions of the Georgian (first 33) and Armenian (all 38) letters, in alphabet order.
constexpr unsigned char kNationalPos[38] = {
    0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAF,
    0xE2, 0xE4, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFC, 0xFD, 0xFE,
};
// Consecutive code points map to consecutive entries of kNationalPos: 33 letters from U+10D0 end
// at U+10F0, 38 from U+0531 end at U+0556.
constexpr int kGeorgianCount = 33;
constexpr int kArmenianCount = 38;

// Decoding tables of the centre's code page, one per variant; 0 means: nothing appended.
struct TavrDecode
{
    char16_t ch[256];
};

// These values index kTavrDecode and differ from the option values: option 4 selects
// VariantArmenian, which is 3.
enum TavrVariant { VariantNone = 0, VariantSmall = 1, VariantGeorgian = 2, VariantArmenian = 3, VariantOther = 4 };

constexpr TavrDecode buildTavrDecode(TavrVariant v)
{
    // Starts with all zeros, so a byte that no step below fills, such as 0xB0 to 0xDF, decodes to
    // nothing.
    TavrDecode d{};
    for (int b = 1; b < 0x80; ++b)
        d.ch[b] = char16_t(b);
    // Byte 0x05 stands for the asterisk, matching what TAVRFromQString writes; 0x2A still decodes
    // to one as well.
    d.ch[0x05] = u'*';
    for (int b = 0x80; b <= 0x9F; ++b)
        d.ch[b] = char16_t(0x0410 + (b - 0x80));
    if (v == VariantNone || v == VariantSmall) {
        // Both this range and 0xE0 to 0xEF decode to capitals: 0xA1 gives U+0411, the same letter
        // as 0x81.
        for (int b = 0xA0; b <= 0xAF; ++b)
            d.ch[b] = char16_t(0x0410 + (b - 0xA0));
        for (int b = 0xE0; b <= 0xEF; ++b)
            d.ch[b] = char16_t(0x0420 + (b - 0xE0));
        for (int b = 0xF0; b <= 0xFF; ++b)
            d.ch[b] = v == VariantNone ? u' ' : char16_t(0x0430 + (b - 0xF0));
    } else if (v == VariantGeorgian || v == VariantArmenian) {
        // Blanks go in first and the letters overwrite them, so this order matters. Index 3 in the
        // Georgian variant puts U+10D3 at 0xA4.
        for (int b = 0xA0; b <= 0xAF; ++b)
            d.ch[b] = u' ';
        for (int b = 0xE0; b <= 0xFF; ++b)
            d.ch[b] = u' ';
        const int count = v == VariantGeorgian ? kGeorgianCount : kArmenianCount;
        const int first = v == VariantGeorgian ? 0x10D0 : 0x0531;
        for (int i = 0; i < count; ++i)
            d.ch[kNationalPos[i]] = char16_t(first + i);
    }
    return d;
}

// The order must follow TavrVariant, because the enum values are used as indexes.
constexpr TavrDecode kTavrDecode[5] = {
    buildTavrDecode(VariantNone),     buildTavrDecode(VariantSmall), buildTavrDecode(VariantGeorgian),
    buildTavrDecode(VariantArmenian), buildTavrDecode(VariantOther),
};

inline const TavrDecode& tavrDecodeFor(int nationalLanguageUse)
{
    switch (nationalLanguageUse) {
    case 0:
        return kTavrDecode[VariantNone];
    case 1:
        return kTavrDecode[VariantSmall];
    case 2:
        return kTavrDecode[VariantGeorgian];
    case 4:
        return kTavrDecode[VariantArmenian];
    default:
        return kTavrDecode[VariantOther];
    }
}

} // namespace

void QStringFromTAVR(const QByteArray& bytes, QString& text)
{
    const TavrDecode& d = tavrDecodeFor(Options.nationalLanguageUse);
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        const char16_t ch = d.ch[static_cast<unsigned char>(c)];
        if (ch)
            text.append(QChar(ch));
    }
}

void TAVRFromQString(const QString& text, QByteArray& bytes)
{
    const bool national = Options.nationalLanguageUse != 0;
    bytes.clear();
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c >= 0x0001 && c <= 0x007F) {
            bytes.append(c == '*' ? char(0x05) : char(c));
        } else if (c >= 0x0410 && c <= 0x042F) {
            bytes.append(char(0x80 + (c - 0x0410)));
        } else if (c >= 0x0430 && c <= 0x044F) {
            // Small letters get the same codes as capitals. U+0401 lies outside both ranges and is
            // dropped.
            bytes.append(char(0x80 + (c - 0x0430)));
        } else if (national) {
            // The index is the letter's place in its alphabet. Georgian and Armenian share the
            // positions, so U+10D0 and U+0531 both become 0xA1, and the reader's variant decides
            // which letter appears.
            int index = -1;
            if (c >= 0x10D0 && c <= 0x10F0)
                index = c - 0x10D0;
            else if (c >= 0x1C90 && c <= 0x1CB0) // Georgian capitals (Mtavruli) as the letters
                index = c - 0x1C90;
            else if (c >= 0x0531 && c <= 0x0556)
                index = c - 0x0531;
            else if (c >= 0x0561 && c <= 0x0586)
                index = c - 0x0561;
            if (index >= 0)
                bytes.append(char(kNationalPos[index]));
        }
    }
}

void CP1251FromQString(const QString& text, QByteArray& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c >= 0x0001 && c <= 0x007F)
            bytes.append(char(c));
        else if (c >= 0x0410 && c <= 0x042F)
            bytes.append(char(0xC0 + (c - 0x0410)));
        else if (c >= 0x0430 && c <= 0x044F)
            bytes.append(char(0xC0 + (c - 0x0430)));
    }
}

QString QStringTransliterate(QString text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        // Either case yields the same Latin capitals; characters outside the two ranges, U+0401
        // among them, pass through unchanged.
        if (c >= 0x0410 && c <= 0x042F)
            out.append(TransliterateTable[c - 0x0410]);
        else if (c >= 0x0430 && c <= 0x044F)
            out.append(TransliterateTable[c - 0x0430]);
        else
            out.append(ch);
    }
    return out;
}

QString CUtils::CorrectCodePageToUtf8(const QByteArray& data)
{
    if (data.isEmpty())
        return QString();

    int pairs = 0;
    int cp866 = 0;
    int cp1251 = 0;
    const int n = data.size();
    for (int i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b == 0xD0 || b == 0xD1) {
            ++pairs;
            // Skipping it keeps the second byte, which lies in 0x80 to 0xBF in valid UTF-8, from
            // being counted as an IBM-866 letter.
            ++i; // the second byte of the pair
        } else if (b >= 0x80 && b <= 0xAF) {
            ++cp866;
        } else if (b >= 0xC0 && b <= 0xDF) {
            ++cp1251;
        }
    }

    // Ties go to UTF-8, so plain ASCII, with all three counts at zero, ends here. The bytes C0 C1
    // C2 give cp1251 = 3 against no pairs and go on to the next test.
    if (cp1251 <= pairs && cp866 <= pairs) {
        // Only this branch stops at the first zero byte; the two below convert the whole array.
        const int nul = data.indexOf('\0');
        return QString::fromUtf8(data.constData(), nul < 0 ? n : nul);
    }

    if (cp1251 > cp866) {
        QByteArray upper(data);
        for (char& c : upper) {
            const unsigned char b = static_cast<unsigned char>(c);
            if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
                c = char(b - 0x20);
        }
        QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
        return codec ? codec->toUnicode(upper) : QString::fromLatin1(upper);
    }

    // Also reached when both single-byte counts are equal, so IBM-866 wins that tie.
    QTextCodec* codec = QTextCodec::codecForName("IBM-866");
    return tlgToUpper(codec ? codec->toUnicode(data) : QString::fromLatin1(data));
}
