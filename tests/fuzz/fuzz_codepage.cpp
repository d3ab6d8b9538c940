// The centre's code page and Windows-1251: bytes decoded, encoded and decoded again give the
// same text in capitals; the encoders write no byte the decoder drops, and capitals only; the
// transliteration leaves no Cyrillic letter; guessing a text file's code page reads plain
// ASCII as it is.

#include "tests/fuzz/FuzzHarness.h"

#include "core/COptions.h"
#include "core/CUtils.h"
#include "core/codepage.h"

namespace {

// Each input picks a language for the global Options, then uses its remaining bytes twice: as
// code-page bytes decoded, encoded and decoded again, and as UTF-8 text given to both encoders and
// the transliteration. The raw bytes go last to the code-page guess. Sizes and byte ranges are
// checked after each stage.
const int languages[] = {0, 1, 2, 3, 4};

// Moves only U+0430 to U+044F down by 0x20, so U+0436 (ж) becomes U+0416 (Ж); Latin letters and ё
// (U+0451) stay as they are.
QString capitals(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 0x0430 && c.unicode() <= 0x044F)
            c = QChar(ushort(c.unicode() - 0x20));
    return out;
}

bool isNationalPosition(uint8_t b)
{
    return (b >= 0xA0 && b <= 0xAF) || b >= 0xE0;
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int language = languages[in.pick(5)];
    Options.nationalLanguageUse = language;
    const QByteArray bytes = in.rest();

    QString decoded;
    QStringFromTAVR(bytes, decoded);
    FUZZ_CHECK(decoded.size() <= bytes.size(), fuzzShow(bytes));
    FUZZ_CHECK(!decoded.contains(QChar(0)), fuzzShow(bytes));
    QByteArray encoded;
    TAVRFromQString(decoded, encoded);
    // The decoder may drop bytes, but each character it gave must encode to exactly one byte.
    FUZZ_CHECK(encoded.size() == decoded.size(), fuzzShow(bytes) + QStringLiteral(" -> ") + fuzzShow(decoded));
    for (const char c : encoded) {
        const uint8_t b = uint8_t(c);
        FUZZ_CHECK(b != 0 && !(b >= 0xB0 && b <= 0xDF), fuzzShow(encoded));
        // With 0xB0 to 0xDF ruled out above, a byte from 0xA0 up is in a national position and
        // needs a language other than 0.
        FUZZ_CHECK(b < 0xA0 || (language != 0 && isNationalPosition(b)), fuzzShow(encoded));
    }
    QString again;
    QStringFromTAVR(encoded, again);
    FUZZ_CHECK(again == capitals(decoded),
               fuzzShow(bytes) + QStringLiteral(" -> ") + fuzzShow(decoded) + QStringLiteral(" -> ") + fuzzShow(again));

    // Any text: what the encoders write.
    const QString text = QString::fromUtf8(bytes);
    QByteArray tavr;
    TAVRFromQString(text, tavr);
    FUZZ_CHECK(tavr.size() <= text.size(), fuzzShow(text));
    for (const char c : tavr) {
        const uint8_t b = uint8_t(c);
        FUZZ_CHECK(b != 0 && !(b >= 0xB0 && b <= 0xDF), fuzzShow(text));
    }
    QByteArray cp1251;
    CP1251FromQString(text, cp1251);
    // Characters outside the two ranges, such as NUL or ё, must give no byte. Small letters count
    // too, but must come out as capitals, within 0xC0 to 0xDF.
    int expected = 0;
    for (const QChar c : text)
        if ((c.unicode() >= 1 && c.unicode() <= 0x7F) || (c.unicode() >= 0x0410 && c.unicode() <= 0x044F))
            ++expected;
    FUZZ_CHECK(cp1251.size() == expected, fuzzShow(text));
    for (const char c : cp1251) {
        const uint8_t b = uint8_t(c);
        FUZZ_CHECK((b >= 1 && b <= 0x7F) || (b >= 0xC0 && b <= 0xDF), fuzzShow(text));
    }
    const QString latin = QStringTransliterate(text);
    for (const QChar c : latin)
        FUZZ_CHECK(!(c.unicode() >= 0x0410 && c.unicode() <= 0x044F), fuzzShow(text));

    const QString guessed = CUtils::CorrectCodePageToUtf8(bytes);
    // Empty input counts as ASCII and must give empty text.
    bool ascii = true;
    for (const char c : bytes)
        if (uint8_t(c) == 0 || uint8_t(c) > 0x7F)
            ascii = false;
    if (ascii)
        FUZZ_CHECK(guessed == QString::fromLatin1(bytes), fuzzShow(bytes));
}

QByteArray worst(int size)
{
    QByteArray b(1, char(2)); // Georgian
    // The bytes run from 0x81 to 0xFF, then wrap to 0x80.
    while (b.size() < size)
        b.append(char(0x80 + b.size() % 128));
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("codepage", nullptr, one, worst)
