/*
 * Translates between Unicode text and 5-bit MTK-2 telegraph codes, and prepares text for that
 * alphabet. Each language has a table of three rows, one per register, and a reverse table derived
 * from it at compile time; initMTK2Table publishes the pair that all conversions then read through
 * current(). The register is passed by reference, so a caller can convert a long stream in pieces.
 * Shift codes appear in text as the marks "|", "#" and "&", which the encoder turns back into
 * shifts. Around this sit upper-casing, filters, masks for six Tatar letters, and a coding of
 * bytes as figure characters.
 */
#include "core/mtk2.h"

#include "core/COptions.h"
#include "core/globals.h"

#include <atomic>

// ---------------------------------------------------------------------------------------------
// Code tables. Codes 0, 2, 4, 8, 27, 31 are the same in every row.

constexpr QChar fromMTKcode_RUSSIAN[3][32] = {
    {u'|', u'E', u'\n', u'A', u' ', u'S', u'I', u'U', u'\r', u'D', u'R', u'J', u'N', u'F', u'C', u'K',
     u'T', u'Z', u'L', u'W', u'H', u'Y', u'P', u'Q', u'O', u'B', u'G', u'#', u'M', u'X', u'V', u'&'},
    {u'|', u'\u0415', u'\n', u'\u0410', u' ', u'\u0421', u'\u0418', u'\u0423',
     u'\r', u'\u0414', u'\u0420', u'\u0419', u'\u041D', u'\u0424', u'\u0426', u'\u041A',
     u'\u0422', u'\u0417', u'\u041B', u'\u0412', u'\u0425', u'\u042B', u'\u041F', u'\u042F',
     u'\u041E', u'\u0411', u'\u0413', u'#', u'\u041C', u'\u042C', u'\u0416', u'&'},
    {u'|', u'3', u'\n', u'-', u' ', u'\'', u'8', u'7', u'\r', u'*', u'4', u'\u042E', u',', u'\u042D', u':', u'(',
     u'5', u'+', u')', u'2', u'\u0429', u'6', u'0', u'1', u'9', u'?', u'\u0428', u'#', u'.', u'/', u'=', u'&'},
};

// The figures row holds Georgian letters at codes 5, 11, 13, 15, 18, 20 and 26, so the apostrophe
// and the round brackets have no code in this table and the encoder drops them.
constexpr QChar fromMTKcode_GEORGIAN[3][32] = {
    {u'|', u'E', u'\n', u'A', u' ', u'S', u'I', u'U', u'\r', u'D', u'R', u'J', u'N', u'F', u'C', u'K',
     u'T', u'Z', u'L', u'W', u'H', u'Y', u'P', u'Q', u'O', u'B', u'G', u'#', u'M', u'X', u'V', u'&'},
    {u'|', u'\u10D4', u'\n', u'\u10D0', u' ', u'\u10E1', u'\u10D8', u'\u10E3',
     u'\r', u'\u10D3', u'\u10E0', u'\u10E7', u'\u10DC', u'\u10E4', u'\u10EA', u'\u10D9',
     u'\u10E2', u'\u10D6', u'\u10DA', u'\u10D5', u'\u10EE', u'\u10E5', u'\u10DE', u'\u10E9',
     u'\u10DD', u'\u10D1', u'\u10D2', u'#', u'\u10DB', u'\u10D7', u'\u10DF', u'&'},
    {u'|', u'3', u'\n', u'-', u' ', u'\u10ED', u'8', u'7', u'\r', u'*', u'4', u'\u10EC', u',', u'\u10E6', u':', u'\u10EF',
     u'5', u'+', u'\u10F0', u'2', u'\u10EB', u'6', u'0', u'1', u'9', u'?', u'\u10E8', u'#', u'.', u'/', u'=', u'&'},
};

// National codes without an Armenian letter keep the Cyrillic one, for example U+0421 at code 5;
// the figures row equals the Russian one.
constexpr QChar fromMTKcode_ARMENIAN[3][32] = {
    {u'|', u'E', u'\n', u'A', u' ', u'S', u'I', u'U', u'\r', u'D', u'R', u'J', u'N', u'F', u'C', u'K',
     u'T', u'Z', u'L', u'W', u'H', u'Y', u'P', u'Q', u'O', u'B', u'G', u'#', u'M', u'X', u'V', u'&'},
    {u'|', u'\u0535', u'\n', u'\u0531', u' ', u'\u0421', u'\u053B', u'\u0423',
     u'\r', u'\u0534', u'\u0420', u'\u0419', u'\u041D', u'\u0424', u'\u053E', u'\u053F',
     u'\u0539', u'\u0536', u'\u053C', u'\u0412', u'\u0540', u'\u0538', u'\u041F', u'\u0537',
     u'\u041E', u'\u0532', u'\u0533', u'#', u'\u041C', u'\u053D', u'\u053A', u'&'},
    {u'|', u'3', u'\n', u'-', u' ', u'\'', u'8', u'7', u'\r', u'*', u'4', u'\u042E', u',', u'\u042D', u':', u'(',
     u'5', u'+', u')', u'2', u'\u0429', u'6', u'0', u'1', u'9', u'?', u'\u0428', u'#', u'.', u'/', u'=', u'&'},
};

// Stays null until initMTK2Table has run. The functions here go through current() instead, which
// falls back to the Russian table.
const QChar (*fromMTKcode)[32] = nullptr;

// The entry with the null letter ends the loops in maskNationalLanguage and
// unmaskNationalLanguage, so it must stay last. Each mask triples a character of the Russian
// figures row, which lets the encoder carry it.
LORVI_GLOBAL(LORVI_ORDER_TATAR) TatarLetter tatar[7] = {
    {QChar(0x04D8), QStringLiteral("???")},
    {QChar(0x04E8), QStringLiteral("(((")},
    {QChar(0x04AE), QStringLiteral(")))")},
    {QChar(0x0496), QStringLiteral("///")},
    {QChar(0x04A2), QStringLiteral(":::")},
    {QChar(0x04BA), QStringLiteral("'''")},
    {QChar(0), QString()},
};

// The position is the 4-bit value, so kFrom4bit must stay its exact inverse. All sixteen
// characters are in the figures row of every table, so coded bytes need no register shift between
// them.
const char MTKCharFrom4bit[17] = "0123456789:-+=.,";

// ---------------------------------------------------------------------------------------------
// Reverse look-up: for each row, the lowest code of a character (0xFF: not in the row).
// Every table character lies below U+1100.

namespace {

// Bounds the reverse arrays; the highest table character is U+10F0. A new character at or above
// this limit would have no reverse entry and could not be encoded.
constexpr int kReverseSize = 0x1100;
constexpr unsigned char kNoCode = 0xFF;
// Indexed by register number, in the same order as the table rows.
constexpr char kShiftOfRow[3] = {char(MTK2_SHIFT_LATIN), char(MTK2_SHIFT_NATIONAL), char(MTK2_SHIFT_FIGURES)};

struct ReverseTable
{
    unsigned char code[3][kReverseSize];
};

constexpr ReverseTable buildReverse(const QChar (&table)[3][32])
{
    ReverseTable r{};
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < kReverseSize; ++i)
            r.code[row][i] = kNoCode;
        // Counting down lets the lowest code be written last and so win if a character stands
        // twice in a row.
        for (int c = 31; c >= 0; --c) {
            const int u = table[row][c].unicode();
            if (u < kReverseSize)
                r.code[row][u] = static_cast<unsigned char>(c);
        }
    }
    return r;
}

constexpr ReverseTable kReverseRussian = buildReverse(fromMTKcode_RUSSIAN);
constexpr ReverseTable kReverseGeorgian = buildReverse(fromMTKcode_GEORGIAN);
constexpr ReverseTable kReverseArmenian = buildReverse(fromMTKcode_ARMENIAN);

// Keeps rows and reverse table together, so that switching one pointer changes both and a reader
// cannot mix two languages.
struct TableSet
{
    const QChar (*rows)[32];
    const ReverseTable* reverse;
};

constexpr TableSet kRussian = {fromMTKcode_RUSSIAN, &kReverseRussian};
constexpr TableSet kGeorgian = {fromMTKcode_GEORGIAN, &kReverseGeorgian};
constexpr TableSet kArmenian = {fromMTKcode_ARMENIAN, &kReverseArmenian};

// Read by the line and perforator threads; switched on the GUI thread.
std::atomic<const TableSet*> currentSet{nullptr};

// Before the first initMTK2Table the Russian table serves, so an early call cannot fail.
inline const TableSet& current()
{
    const TableSet* t = currentSet.load(std::memory_order_acquire);
    return t ? *t : kRussian;
}

// Repairs the caller's own variable: a value outside 0 to 2 becomes Latin, so the register can
// index a table row afterwards.
inline int validRegister(int& reg)
{
    if (reg < 0 || reg > 2)
        reg = MTK2_LATIN;
    return reg;
}

// Must list the same six letters as tatar, or a letter could pass the filters without having a
// mask.
inline bool isTatarCapital(ushort u)
{
    return u == 0x04D8 || u == 0x04E8 || u == 0x04AE || u == 0x0496 || u == 0x04A2 || u == 0x04BA;
}

// MTK-2 character test on an already upper-cased character.
inline bool isMTK2Upper(ushort u, const TableSet& t)
{
    // U+0427 is in no row, yet it is accepted because MTK2FromQString sends it as "4".
    if (u == 0x0427)
        return true;
    if (u < kReverseSize) {
        const ReverseTable& r = *t.reverse;
        if (r.code[0][u] != kNoCode || r.code[1][u] != kNoCode || r.code[2][u] != kNoCode)
            return true;
    }
    // These letters have no code of their own; the encoder drops them unless maskNationalLanguage
    // has replaced them first.
    return Options.nationalLanguageUse == 1 && isTatarCapital(u);
}

// Selects which characters without an MTK-2 code survive: none, the "<" and ">" marks, a caller's
// list (with ">" turned into a line feed), or the editor's set of marks.
enum FilterKind { FilterPlain, FilterSkipCRNL, FilterConvertNL, FilterEditor };

QString filterText(const QString& text, FilterKind kind, const QString& keep = QString())
{
    const TableSet& t = current();
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const QChar up = tlgToUpper(ch);
        const ushort u = up.unicode();
        // Tested first, so ">" becomes a line feed even when keep contains it.
        if (kind == FilterConvertNL && u == '>') {
            out.append(QChar(u'\n'));
            continue;
        }
        if (isMTK2Upper(u, t)) {
            out.append(up);
            continue;
        }
        bool kept = false;
        switch (kind) {
        case FilterPlain:
            break;
        case FilterSkipCRNL:
            kept = u == '<' || u == '>';
            break;
        case FilterConvertNL:
            // The comparison uses the upper-cased character, so letters in keep have to be given
            // as capitals.
            kept = keep.contains(up);
            break;
        case FilterEditor:
            kept = u == '}' || u == '$' || u == '<' || u == '>' || u == '[' || u == '{';
            break;
        }
        if (kept)
            out.append(up);
    }
    return out;
}

// Value of a byte-coding character, -1 for any other character.
constexpr signed char kFrom4bit[128] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 12, 15, 11, 14, -1,  // + , - .
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, -1, -1, 13, -1, -1,  // 0-9 : =
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
};

} // namespace

// ---------------------------------------------------------------------------------------------

void initMTK2Table()
{
    // Has to run again after Options.nationalLanguageUse changes, since the conversions use the
    // published table and do not look at the option for it. Values other than 2 and 4 select the
    // Russian table.
    const TableSet* t = &kRussian;
    if (Options.nationalLanguageUse == 2)
        t = &kGeorgian;
    else if (Options.nationalLanguageUse == 4)
        t = &kArmenian;
    fromMTKcode = t->rows;
    // The release store pairs with the acquire load in current().
    currentSet.store(t, std::memory_order_release);
}

QChar tlgToUpper(QChar c)
{
    // Newer Unicode data maps U+10D3 to the capital U+1C93, which no table contains; the step
    // below brings it back to U+10D3.
    const ushort u = c.toUpper().unicode();
    // Mtavruli capitals back to the ordinary Georgian letters (same offsets).
    if ((u >= 0x1C90 && u <= 0x1CBA) || (u >= 0x1CBD && u <= 0x1CBF))
        return QChar(ushort(u - (0x1C90 - 0x10D0)));
    return QChar(u);
}

QString tlgToUpper(const QString& text)
{
    // One character in gives one out, so the size is known beforehand and the loop fills every
    // uninitialised place.
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const QChar ch : text)
        *dst++ = tlgToUpper(ch);
    return out;
}

bool isMTK2Char(QChar c)
{
    return isMTK2Upper(tlgToUpper(c).unicode(), current());
}

QChar QCharFromMTK2(unsigned char code, int& reg)
{
    // Only the low five bits count, which also keeps the code within the 32 columns.
    code &= 0x1F;
    validRegister(reg);
    if (code == MTK2_SHIFT_NATIONAL)
        reg = MTK2_NATIONAL;
    else if (code == MTK2_SHIFT_FIGURES)
        reg = MTK2_FIGURES;
    else if (code == MTK2_SHIFT_LATIN)
        reg = MTK2_LATIN;
    // The register is switched before the look-up, but a shift code still yields its mark, because
    // the marks stand at the same codes in every row.
    return current().rows[reg][code];
}

void QStringFromMTK2(const QByteArray& codes, QString& text, int& reg)
{
    text.clear();
    text.reserve(codes.size());
    // reg carries over from code to code and out to the caller, so the next portion continues in
    // the right register.
    for (const char c : codes)
        text.append(QCharFromMTK2(static_cast<unsigned char>(c), reg));
}

// Writes a shift only when the current register lacks the character. Starting in Latin, "A1" gives
// code 3, the figures shift, then code 23, and leaves reg at figures.
void MTK2FromQString(const QString& text, QByteArray& codes, int& reg)
{
    codes.clear();
    if (text.isEmpty())
        return;
    if (reg != MTK2_UNKNOWN)
        validRegister(reg);
    const ReverseTable& r = *current().reverse;
    codes.reserve(text.size() + 8);
    for (const QChar ch : text) {
        ushort u = tlgToUpper(ch).unicode();
        switch (u) {
        case u'|':
            // A mark in the text is written as a shift even if that register is already active, so
            // explicit shifts are kept.
            codes.append(char(MTK2_SHIFT_NATIONAL));
            reg = MTK2_NATIONAL;
            continue;
        case u'#':
            codes.append(char(MTK2_SHIFT_FIGURES));
            reg = MTK2_FIGURES;
            continue;
        case u'&':
            codes.append(char(MTK2_SHIFT_LATIN));
            reg = MTK2_LATIN;
            continue;
        case 0x0427: // Ч
            u = u'4';
            break;
        case u'>':
            u = u'\n';
            break;
        case u'<':
            u = u'\r';
            break;
        default:
            break;
        }
        // Guards the array index below; such a character has no code and is left out.
        if (u >= kReverseSize)
            continue;
        if (reg == MTK2_UNKNOWN) {
            // Codes that mean the same in every register go as they are; the first other
            // character brings the shift of its register.
            const unsigned char latin = r.code[MTK2_LATIN][u];
            if (latin != kNoCode && latin == r.code[MTK2_NATIONAL][u] && latin == r.code[MTK2_FIGURES][u]) {
                codes.append(char(latin));
                continue;
            }
            // Takes the first row that has the character: "-" is found only among the figures, so
            // the figures shift and code 3 go out. If no row has it, the register stays unknown.
            for (int row = MTK2_LATIN; row <= MTK2_FIGURES; ++row) {
                if (r.code[row][u] != kNoCode) {
                    codes.append(kShiftOfRow[row]);
                    codes.append(char(r.code[row][u]));
                    reg = row;
                    break;
                }
            }
            continue;
        }
        const unsigned char here = r.code[reg][u];
        if (here != kNoCode) {
            codes.append(char(here));
            continue;
        }
        // Tries the other two rows in cyclic order, from figures to Latin and then national. A
        // character in neither adds nothing and leaves reg alone.
        for (int step = 1; step <= 2; ++step) {
            const int row = (reg + step) % 3;
            const unsigned char code = r.code[row][u];
            if (code != kNoCode) {
                codes.append(kShiftOfRow[row]);
                codes.append(char(code));
                reg = row;
                break;
            }
        }
    }
}

bool isShiftMark(QChar c)
{
    return c == QLatin1Char('|') || c == QLatin1Char('#') || c == QLatin1Char('&');
}

// Encodes one character at a time with an unknown register and sees which register comes out. For
// " 5" the blank decides nothing, then "5" gives "#". A text that has its own mark before that
// yields an empty string.
QString MTK2LeadingShiftMark(const QString& text)
{
    for (const QChar ch : text) {
        if (isShiftMark(ch))
            return QString();
        QByteArray codes;
        int reg = MTK2_UNKNOWN;
        MTK2FromQString(QString(ch), codes, reg);
        if (reg == MTK2_UNKNOWN)
            continue; // blank, CR, LF, or no code at all
        static const char marks[3] = {'&', '|', '#'};
        return QString(QLatin1Char(marks[reg]));
    }
    return QString();
}

void maskNationalLanguage(QString& text)
{
    if (Options.nationalLanguageUse != 1)
        return;
    // The match is case-sensitive and the table holds capitals, so small Tatar letters stay
    // unmasked unless the text was upper-cased before.
    for (const TatarLetter* t = tatar; !t->letter.isNull(); ++t)
        text.replace(t->letter, t->mask, Qt::CaseSensitive);
}

void unmaskNationalLanguage(QString& text)
{
    if (Options.nationalLanguageUse != 1)
        return;
    // Any run of three counts as a mask, whoever typed it: "::::" becomes U+04A2 followed by ":".
    for (const TatarLetter* t = tatar; !t->letter.isNull(); ++t)
        text.replace(t->mask, QString(t->letter), Qt::CaseSensitive);
}

QString QStringClearNonMTK2(const QString& text)
{
    return filterText(text, FilterPlain);
}

QString QStringClearNonMTK2SkipCRNL(const QString& text)
{
    return filterText(text, FilterSkipCRNL);
}

QString QStringClearNonMTK2ConverNLSkipChars(const QString& text, const QString& keep)
{
    return filterText(text, FilterConvertNL, keep);
}

QString QStringClearForEditorNonMTK2(const QString& text)
{
    return filterText(text, FilterEditor);
}

QString nonTlgCharReplace(QString text)
{
    struct Replacement
    {
        QChar from;
        QString to;
    };
    // Applied one after another to the whole text, so no replacement may contain a character that
    // a later entry looks for. The asterisk is spelled out although the figures row has a code for
    // it.
    static const Replacement replacements[] = {
        {QChar(0x042A), QStringLiteral(u"\u042C")},
        {QChar(0x0401), QStringLiteral(u"\u0415")},
        {QChar(u'\\'), QStringLiteral("/")},
        {QChar(u'!'), QStringLiteral(u" ВОСКЛИЦАТЕЛЬНЫЙ ЗНАК ")},
        {QChar(0x20AC), QStringLiteral(u" ЕВРО ")},
        {QChar(u'%'), QStringLiteral(u" ПРОЦЕНТЫ ")},
        {QChar(u'*'), QStringLiteral(u" ЗВЕЗДО4КА ")},
        {QChar(u';'), QStringLiteral(u" ТОЧКА С ЗАПЯТОЙ ")},
        {QChar(u'@'), QStringLiteral("(A)")},
        {QChar(u'_'), QStringLiteral(u" НИЖНЕЕ ПОДЧЕРКИВАНИЕ ")},
        {QChar(0x2116), QStringLiteral(u" НОМЕР ")},
    };
    // Ignoring case lets the entries for U+042A and U+0401 catch the small letters too, which come
    // out as capitals.
    for (const Replacement& r : replacements)
        text.replace(r.from, r.to, Qt::CaseInsensitive);
    return text;
}

QString ByteArrayToMTKCoding(QByteArray data)
{
    // Two characters per byte, high half first: 0xA5 becomes ":5".
    QString out(data.size() * 2, Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : data) {
        const unsigned char b = static_cast<unsigned char>(c);
        *dst++ = QLatin1Char(MTKCharFrom4bit[b >> 4]);
        *dst++ = QLatin1Char(MTKCharFrom4bit[b & 0x0F]);
    }
    return out;
}

QByteArray ByteArrayFromMTKCoding(QString text)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    int high = -1;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        // Shift marks, line breaks and other foreign characters are skipped even between the two
        // halves of a byte, so ":#5" still gives 0xA5.
        if (u >= 128 || kFrom4bit[u] < 0)
            continue;
        if (high < 0) {
            high = kFrom4bit[u];
        } else {
            out.append(char((high << 4) | kFrom4bit[u]));
            high = -1;
        }
    }
    // A half left over from an odd number of coding characters is discarded.
    return out;
}
