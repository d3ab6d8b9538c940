#pragma once

// MTK-2 (five-unit telegraph code) tables and conversions between codes and telegraph text.
//
// Telegraph text: upper case, register shifts written as "|" (national), "#" (figures) and
// "&" (Latin), "<" for carriage return, ">" for line feed, Ч travelling as figures "4".
// The register state of a conversion belongs to the caller: a stream keeps one state per
// direction and passes it to every call.

#include <QByteArray>
#include <QChar>
#include <QString>

// Register state held by the caller (an int).
enum MTK2Register : int {
    MTK2_UNKNOWN = -1, // encoding only: the far end's register is not known (a new connection)
    MTK2_LATIN = 0,
    MTK2_NATIONAL = 1,
    MTK2_FIGURES = 2,
};

// Shift codes of the registers; LF, blank and CR mean the same in every register.
constexpr unsigned char MTK2_SHIFT_LATIN = 31;
constexpr unsigned char MTK2_SHIFT_NATIONAL = 0;
constexpr unsigned char MTK2_SHIFT_FIGURES = 27;
constexpr unsigned char MTK2_CODE_LF = 2;
constexpr unsigned char MTK2_CODE_BLANK = 4;
constexpr unsigned char MTK2_CODE_CR = 8;

// The three code tables: rows Latin, national, figures; columns are the codes 0..31.
extern const QChar fromMTKcode_RUSSIAN[3][32];
extern const QChar fromMTKcode_GEORGIAN[3][32];
extern const QChar fromMTKcode_ARMENIAN[3][32];

// The current table (one of the three), chosen by initMTK2Table; null until the first call.
// fromMTKcode[reg][code] is the character of a code in a register.
extern const QChar (*fromMTKcode)[32];

// Tatar letters without an MTK-2 code and the figures masks they travel as.
// Ended by an entry with letter 0 and an empty mask.
struct TatarLetter {
    QChar letter;
    QString mask;
};
extern TatarLetter tatar[7];

// Alphabet of the byte coding: index = 4-bit value ("0123456789:-+=.,"), all in figures.
extern const char MTKCharFrom4bit[17];

// Chooses the current table by Options.nationalLanguageUse: 2 Georgian, 4 Armenian, else Russian.
void initMTK2Table();

// Decoding: one code (0..31) in the caller's register; shift codes switch reg and decode as
// "|", "#", "&"; codes 2, 4, 8 decode as LF, blank, CR.
QChar QCharFromMTK2(unsigned char code, int& reg);
// text is replaced by the decoded codes.
void QStringFromMTK2(const QByteArray& codes, QString& text, int& reg);

// Encoding: codes is replaced by the MTK-2 codes of text, shift codes included.
// "|", "#", "&" are always sent as shifts; Ч goes as figures "4"; "<" / ">" as CR / LF.
// Characters in no register give nothing. With reg MTK2_UNKNOWN the first character that
// depends on the register is preceded by its shift (blank, CR and LF need none).
void MTK2FromQString(const QString& text, QByteArray& codes, int& reg);

// "|", "#" or "&": the mark of a register shift in telegram text.
bool isShiftMark(QChar c);

// The shift mark ("&", "|" or "#") that text, sent to a far end in an unknown register, needs
// before it: that of the first character depending on the register; empty when text already
// begins (after blanks, CR and LF) with a mark, or has no such character.
QString MTK2LeadingShiftMark(const QString& text);

// Tatar letters to and from their masks (only with nationalLanguageUse 1).
void maskNationalLanguage(QString& text);
void unmaskNationalLanguage(QString& text);

// Upper-casing for telegraph text: QChar::toUpper, but Georgian letters stay the ordinary
// letters of the code tables (Qt maps them to the Mtavruli capitals, which no table holds).
// Character for character: the result has the length of the input.
QChar tlgToUpper(QChar c);
QString tlgToUpper(const QString& text);

// True when the character, upper-cased, can be carried by the line with the current table
// (Ч, any character of any row, with nationalLanguageUse 1 also the Tatar capitals).
bool isMTK2Char(QChar c);

// Filters: the text upper-cased, without what the line cannot carry.
QString QStringClearNonMTK2(const QString& text);
// ... keeping "<" and ">".
QString QStringClearNonMTK2SkipCRNL(const QString& text);
// ... turning ">" into LF and keeping the characters of keep.
QString QStringClearNonMTK2ConverNLSkipChars(const QString& text, const QString& keep);
// ... keeping "}", "$", "<", ">", "[", "{".
QString QStringClearForEditorNonMTK2(const QString& text);

// Replaces characters the line cannot carry (Ъ, Ё, "!", "%", "№", ...) by letters or words.
QString nonTlgCharReplace(QString text);

// Bytes as telegraph text: two characters of MTKCharFrom4bit per byte, high 4 bits first.
QString ByteArrayToMTKCoding(QByteArray data);
// The inverse; characters outside the alphabet are skipped, an unpaired last one dropped.
QByteArray ByteArrayFromMTKCoding(QString text);
