// The telegraph text utilities: marks removed leave the text otherwise as it was (a figures
// "4" may become Ч), service marks leave no "@", the signal searches find the first signal,
// register marks neither make nor split words, the CRC-8 of a text followed by its CRC is 0,
// call-number lists keep only digits, "+" and separating commas.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CUtils.h"
#include "core/CUtilsSKK.h"

namespace {

// Turns fuzzer bytes into telegraph-like text and checks each utility's result against a small
// reference written here or a property the result must have. The first two bytes become a number
// for the padded-number checks, and the rest feed the CRC checks raw and the text checks through
// textFrom. Text bytes are indexes into this alphabet, which is dense in marks and signal letters
// so that short inputs form them often. The worst-case generator builds its input from the same
// indexes, so it follows the alphabet if that is reordered.
const QString alphabet = QStringLiteral(
    "|#&\"<>4 ЗЦНZCNАБВЕКОРТЧ0123456789@Nn*+,-=\t\r\n\x01\x02.ИXYZ");

// Bytes 250 to 255 take the next byte as the low half of a UTF-16 unit, so FF 11 gives U+FF11, a
// digit outside ASCII. These units start at U+FA00, above the surrogates. Such a byte at the very
// end is dropped.
QString textFrom(const QByteArray &bytes)
{
    QString t;
    for (int i = 0; i < bytes.size(); ++i) {
        const uint8_t b = uint8_t(bytes.at(i));
        if (b < 250)
            t += alphabet.at(b % alphabet.size());
        else if (i + 1 < bytes.size())
            t += QChar(ushort((b << 8) | uint8_t(bytes.at(++i))));
    }
    return t;
}

QString without(const QString &text, const QString &chars)
{
    QString out;
    for (const QChar c : text)
        if (!chars.contains(c))
            out += c;
    return out;
}

// Greedy matching is enough: taking the earliest match for each character leaves the most text for
// the rest. An empty part always passes.
bool isSubsequence(const QString &part, const QString &whole)
{
    int j = 0;
    for (int i = 0; i < whole.size() && j < part.size(); ++i)
        if (whole.at(i) == part.at(j))
            ++j;
    return j == part.size();
}

// Earlier position of the two spellings; -1 only when both are absent.
int firstOf(const QString &text, const char *a, const char *b)
{
    const int x = text.indexOf(QString::fromUtf8(a));
    const int y = text.indexOf(QString::fromUtf8(b));
    return x < 0 ? y : (y < 0 ? x : qMin(x, y));
}

// CRC-8, polynomial 0x31, initial 0xFF, most significant bit first, no final XOR.
unsigned char crc8(const QByteArray &data)
{
    unsigned char crc = 0xFF;
    for (const char c : data) {
        // A byte equal to the current CRC makes this zero, and zero stays zero through the shifts,
        // which is why appending the CRC yields 0.
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0x31) : uint8_t(crc << 1);
    }
    return crc;
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int number = in.u16();
    const QByteArray bytes = in.rest();
    const QString text = textFrom(bytes);

    const QString marks = QStringLiteral("|\"#&<>");
    const QString plain = CUtils::removeRegisters(text);
    FUZZ_CHECK(plain == without(text, marks), fuzzShow(text));
    FUZZ_CHECK(CUtils::removeNonTextChars(text) == without(text, marks + QStringLiteral("\x01\x02")), fuzzShow(text));

    const QString shifts = without(text, QStringLiteral("|#&"));
    const QString check4 = CUtils::removeRegistersAndCheck4(text);
    // Equal lengths let the loop below compare position by position.
    FUZZ_CHECK(check4.size() == shifts.size(), fuzzShow(text));
    for (int i = 0; i < shifts.size(); ++i)
        FUZZ_CHECK(check4.at(i) == shifts.at(i)
                       || (shifts.at(i) == QLatin1Char('4') && check4.at(i) == QChar(0x0427)),
                   fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(check4));

    const QString service = CUtils::removeService(text);
    FUZZ_CHECK(!service.contains(QLatin1Char('@')), fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(service));
    // Removal may only drop characters, not add or reorder them.
    FUZZ_CHECK(isSubsequence(service, text), fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(service));

    FUZZ_CHECK(CUtils::indexOfZCZC(text) == firstOf(text, "ЗЦЗЦ ", "ZCZC "), fuzzShow(text));
    FUZZ_CHECK(CUtils::indexOfNNNN(text) == firstOf(text, "НННН  ", "NNNN  "), fuzzShow(text));

    // Only the last three digits count, zero-padded: 1007 gives "007", and "07" in the two-digit
    // check.
    FUZZ_CHECK(CUtils::StringNNN(number) == QStringLiteral("%1").arg(number % 1000, 3, 10, QLatin1Char('0')),
               QString::number(number));
    FUZZ_CHECK(CUtils::StringNN(number) == QStringLiteral("%1").arg(number % 100, 2, 10, QLatin1Char('0')),
               QString::number(number));

    const int words = CUtils::WordsCount(text);
    FUZZ_CHECK(words >= 0 && words <= text.size(), fuzzShow(text));
    // "A|B" must count the same as "AB".
    FUZZ_CHECK(words == CUtils::WordsCount(shifts), fuzzShow(text));

    FUZZ_CHECK(CUtils::CRC8(bytes) == crc8(bytes), fuzzShow(bytes));
    QByteArray withCrc = bytes;
    withCrc.append(char(CUtils::CRC8(bytes)));
    FUZZ_CHECK(CUtils::CRC8(withCrc) == 0, fuzzShow(bytes));

    QString numbers;
    const int segments = CUtilsSKK::checkCallNumber(text, numbers);
    for (const QChar c : numbers)
        FUZZ_CHECK(c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char(','), fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(numbers));
    // One comma, as in "12,34", allows a count of 1 or 2; an empty list allows 0 or 1.
    FUZZ_CHECK(segments >= numbers.count(QLatin1Char(',')) && segments <= numbers.count(QLatin1Char(',')) + 1,
               fuzzShow(text) + QStringLiteral(" -> ") + fuzzShow(numbers));

    for (const QChar c : CUtils::leaveOnlyDigits(text))
        FUZZ_CHECK(c.isDigit(), fuzzShow(text));
}

QByteArray worst(int size)
{
    // Service marks and figures "4" back to back.
    QByteArray b(2, '\0');
    const char pattern[] = {char(alphabet.indexOf(QLatin1Char('@'))), char(alphabet.indexOf(QLatin1Char('1'))),
                            char(alphabet.indexOf(QLatin1Char('4'))), char(alphabet.indexOf(QLatin1Char('|'))),
                            char(alphabet.indexOf(QLatin1Char('@'))), char(alphabet.indexOf(QLatin1Char('N'))),
                            char(alphabet.indexOf(QLatin1Char('-')))};
    // Starts at size 2, so the text opens with the pattern's third entry and runs "4|@N-@1" over
    // and over.
    while (b.size() < size)
        b.append(pattern[b.size() % sizeof pattern]);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("textutils", nullptr, one, worst)
