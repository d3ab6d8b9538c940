// MTK-2: codes decoded and encoded again give the codes back; text encoded, decoded and
// encoded again gives the same codes, with one register mark per shift code and the text's
// characters the line can carry in order; the byte coding of attachments round-trips; the
// filters keep only what the line carries; the Tatar masks come off again.

#include "tests/fuzz/FuzzHarness.h"

#include "core/COptions.h"
#include "core/mtk2.h"

#include <cstring>

namespace {

const int languages[] = {0, 1, 2, 4};

bool inSomeRow(QChar c)
{
    for (int r = 0; r < 3; ++r)
        for (int code = 0; code < 32; ++code)
            if (fromMTKcode[r][code] == c)
                return true;
    return false;
}

// Characters that make the encoder work: every table character, their small forms, Ч, the
// line marks, Tatar letters, and anything else from two bytes.
QString textFrom(const QByteArray &bytes)
{
    QString t;
    for (int i = 0; i < bytes.size(); ++i) {
        const uint8_t b = uint8_t(bytes.at(i));
        if (b < 192) {
            const QChar c = fromMTKcode[b % 3][(b / 3) % 32];
            t += (b / 96) ? c.toLower() : c;
        } else if (b < 199) {
            t += QStringLiteral("Чч<>|#&").at(b - 192);
        } else if (b < 205) {
            t += tatar[b - 199].letter;
        } else if (i + 1 < bytes.size()) {
            t += QChar(ushort((b << 8) | uint8_t(bytes.at(++i))));
        }
    }
    return t;
}

// What the line carries of a text, without register marks: upper case, Ч as "4", "<" and ">"
// as CR and LF, characters of no table row dropped.
QString carried(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        QChar c = tlgToUpper(ch);
        if (c == QChar(0x0427))
            c = QLatin1Char('4');
        else if (c == QLatin1Char('<'))
            c = QLatin1Char('\r');
        else if (c == QLatin1Char('>'))
            c = QLatin1Char('\n');
        if (isShiftMark(c) || !inSomeRow(c))
            continue;
        out += c;
    }
    return out;
}

QString withoutMarks(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!isShiftMark(c))
            out += c;
    return out;
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Options.nationalLanguageUse = languages[in.pick(4)];
    initMTK2Table();
    const int startReg = in.pick(3);
    const bool unknownStart = in.flag();
    const QByteArray bytes = in.rest();

    // Codes -> text -> codes.
    QByteArray codes = bytes;
    for (char &c : codes)
        c = char(uint8_t(c) & 0x1F);
    QString decoded;
    int reg = startReg;
    QStringFromMTK2(codes, decoded, reg);
    const int decodedReg = reg;
    FUZZ_CHECK(decoded.size() == codes.size(), fuzzShow(codes));
    int charReg = startReg;
    for (int i = 0; i < codes.size(); ++i) {
        const unsigned char code = uint8_t(codes.at(i));
        const QChar c = QCharFromMTK2(code, charReg);
        FUZZ_CHECK(c == decoded.at(i), QStringLiteral("code %1 at %2").arg(code).arg(i));
        const char *fixed = nullptr;
        switch (code) {
        case MTK2_SHIFT_NATIONAL: fixed = "|"; break;
        case MTK2_SHIFT_FIGURES: fixed = "#"; break;
        case MTK2_SHIFT_LATIN: fixed = "&"; break;
        case MTK2_CODE_LF: fixed = "\n"; break;
        case MTK2_CODE_BLANK: fixed = " "; break;
        case MTK2_CODE_CR: fixed = "\r"; break;
        }
        if (fixed)
            FUZZ_CHECK(c == QLatin1Char(fixed[0]), QStringLiteral("code %1").arg(code));
    }
    FUZZ_CHECK(charReg == decodedReg, QString());
    QByteArray again;
    reg = startReg;
    MTK2FromQString(decoded, again, reg);
    FUZZ_CHECK(again == codes, fuzzShow(codes) + QStringLiteral(" -> ") + fuzzShow(decoded)
                                   + QStringLiteral(" -> ") + fuzzShow(again));
    FUZZ_CHECK(reg == decodedReg, QString());

    // Text -> codes -> text -> codes.
    const QString text = textFrom(bytes);
    QByteArray sent;
    int txReg = unknownStart ? int(MTK2_UNKNOWN) : startReg;
    MTK2FromQString(text, sent, txReg);
    const int rxStart = unknownStart ? 0 : startReg;
    int shifts = 0;
    for (const char c : sent) {
        const uint8_t code = uint8_t(c);
        FUZZ_CHECK(code < 32, fuzzShow(text));
        if (code == MTK2_SHIFT_LATIN || code == MTK2_SHIFT_NATIONAL || code == MTK2_SHIFT_FIGURES)
            ++shifts;
    }
    QString heard;
    reg = rxStart;
    QStringFromMTK2(sent, heard, reg);
    FUZZ_CHECK(reg == txReg || sent.isEmpty() || txReg == MTK2_UNKNOWN, fuzzShow(text));
    FUZZ_CHECK(heard.count(QLatin1Char('|')) + heard.count(QLatin1Char('#')) + heard.count(QLatin1Char('&'))
                   == shifts,
               fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(heard));
    FUZZ_CHECK(withoutMarks(heard) == carried(text),
               fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(heard));
    QByteArray resent;
    reg = rxStart;
    MTK2FromQString(heard, resent, reg);
    FUZZ_CHECK(resent == sent, fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(sent)
                                   + QStringLiteral(" -> ") + fuzzShow(resent));

    // Bytes as telegraph text and back.
    const QString coded = ByteArrayToMTKCoding(bytes);
    FUZZ_CHECK(coded.size() == 2 * bytes.size(), QString());
    for (const QChar c : coded)
        FUZZ_CHECK(c.unicode() < 128 && std::strchr(MTKCharFrom4bit, char(c.unicode())) && c.unicode() != 0,
                   fuzzShow(coded));
    FUZZ_CHECK(ByteArrayFromMTKCoding(coded) == bytes, fuzzShow(bytes));
    int alphabet = 0;
    for (const QChar c : text)
        if (c.unicode() != 0 && c.unicode() < 128 && std::strchr(MTKCharFrom4bit, char(c.unicode())))
            ++alphabet;
    FUZZ_CHECK(ByteArrayFromMTKCoding(text).size() == alphabet / 2, fuzzShow(text));

    // Filters.
    const QString clean = QStringClearNonMTK2(text);
    for (const QChar c : clean)
        FUZZ_CHECK(isMTK2Char(c) && c == tlgToUpper(c), fuzzShow(clean));
    FUZZ_CHECK(QStringClearNonMTK2(clean) == clean, fuzzShow(text));
    const QString withLines = QStringClearNonMTK2SkipCRNL(text);
    FUZZ_CHECK(withLines.count(QLatin1Char('<')) == text.count(QLatin1Char('<')), fuzzShow(text));
    FUZZ_CHECK(QStringClearNonMTK2(withLines) == clean, fuzzShow(text));
    const QString editor = QStringClearForEditorNonMTK2(text);
    for (const QChar c : editor)
        FUZZ_CHECK(isMTK2Char(c) || QStringLiteral("}$<>[{").contains(c), fuzzShow(editor));
    const QString replaced = nonTlgCharReplace(text);
    for (const QChar c : replaced)
        FUZZ_CHECK(!QStringLiteral("ЪъЁё\\!€%*;@_№").contains(c), fuzzShow(text));

    // Tatar letters travel as masks and come back.
    Options.nationalLanguageUse = 1;
    bool maskFree = true;
    for (const QChar c : text)
        if (QStringLiteral("?()/:'").contains(c))
            maskFree = false;
    QString masked = text;
    maskNationalLanguage(masked);
    for (int k = 0; tatar[k].letter.unicode() != 0; ++k)
        FUZZ_CHECK(!masked.contains(tatar[k].letter), fuzzShow(masked));
    if (maskFree) {
        unmaskNationalLanguage(masked);
        FUZZ_CHECK(masked == text, fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(masked));
    }
}

QByteArray worst(int size)
{
    // Every register change the encoder can make.
    QByteArray b;
    b.append(char(0)).append(char(1)).append(char(0));
    while (b.size() < size)
        b.append(char(b.size() * 7 % 256));
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("mtk2", nullptr, one, worst)
