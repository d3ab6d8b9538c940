/*
 * Cleans and parses telegram text, moves and clears dated files, finds serial ports by serial
 * number and sends text to a printer. The text routines build their result from the input and
 * share the small character tests at the top. File and print routines report through info() and
 * error() to the program's log. A print runs from printText() to printWith(), which picks the
 * system queue, a network socket or a device path from Options, and failure comes back as false.
 * The one state kept here is printFailure, set while a print runs so that error() can copy its
 * line for the caller. Printing blocks the calling thread until it succeeds, fails or times out.
 */
#include "core/CUtils.h"

#include "core/telegramFiles.h"

#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/codepage.h"
#include "platform/CPortEnumerator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// Replaces a "4" that removeRegistersAndCheck4() takes for the letter it resembles.
const QChar kCh(0x0427);  // Ч

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The dash separates words here but not in isWhiteForWords(); WordsCount() needs both sets to tell
// "А-Б" from a dash standing alone.
bool isWordSeparator(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ') ||
           c == QLatin1Char('-');
}

bool isWhiteForWords(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ');
}

// Narrower than CUtils::isRegister(): quotes and angle brackets are not in this set, so they
// survive removeRegistersAndCheck4() and count as word characters in WordsCount().
bool isRegisterMark3(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('&') || c == QLatin1Char('|');
}

// White space of testTemplate.
bool isWhite(QChar c)
{
    return (c.unicode() >= 0x09 && c.unicode() <= 0x0D) || c == QLatin1Char(' ') || c.isSpace();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Register marks and service marks

bool CUtils::isRegister(QChar c)
{
    switch (c.unicode()) {
    case '|':
    case '"':
    case '#':
    case '&':
    case '<':
    case '>':
        return true;
    default:
        return false;
    }
}

QString CUtils::removeRegisters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isRegister(c))
            out.append(c);
    return out;
}

// Drops the characters with codes 1 and 2 as well as the full set of register marks.
QString CUtils::removeNonTextChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() != 1 && c.unicode() != 2 && !isRegister(c))
            out.append(c);
    return out;
}

// Removes the three marks and decides for each "4" whether it is a digit or stands for "Ч".
// Examples: "4АС" becomes "ЧАС", while "14", "4" alone and the "4" in "В 4 Ч" stay digits.
QString CUtils::removeRegistersAndCheck4(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (isRegisterMark3(c))
            continue;
        if (c != QLatin1Char('4')) {
            out.append(c);
            continue;
        }
        // Neighbours are read from the source text, not from the result, so a removed mark still
        // counts as a neighbour: in "#4" the "4" is last and follows no blank, so it becomes "Ч".
        const bool hasP = i > 0;
        const QChar p = hasP ? text.at(i - 1) : QChar();
        const bool last = i == n - 1;
        const QChar q = last ? QChar() : text.at(i + 1);
        bool four;
        // The order of the tests matters: a digit before the "4" settles it first, and the end of
        // the text must be handled before q is used, because q is a null character there. In the
        // last case a "4" followed by a blank stays a digit just when it also starts the text or
        // follows a blank.
        if (hasP && p.isDigit())
            four = true;
        else if (n == 1)
            four = true;
        else if (last)
            four = isBlank(p);
        else if (q.isDigit())
            four = true;
        else if (q == QLatin1Char('|') || q == QLatin1Char('&') || q.isLetter())
            four = false;
        else
            four = isBlank(q) && (!hasP || isBlank(p));
        out.append(four ? QChar(QLatin1Char('4')) : kCh);
    }
    return out;
}

// Cuts out the marks that begin with "@". "@N12+3;AB" gives "AB", "@5*X" gives "X" and "@57X"
// gives "7X"; an "@" that ends the text is dropped.
QString CUtils::removeService(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('@')) {
            out.append(c);
            ++i;
            continue;
        }
        if (i == n - 1)
            break;
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('N') || next == QLatin1Char('n')) {
            int j = i + 2;
            while (j < n && (isAsciiDigit(text.at(j)) || text.at(j) == QLatin1Char('+')))
                ++j;
            // The character that ends the run of digits and pluses belongs to the mark and goes
            // with it, whatever it is.
            if (j < n)
                ++j;
            i = j;
        } else if (isAsciiDigit(next)) {
            int j = i + 1;
            while (j < n && isAsciiDigit(text.at(j)))
                ++j;
            // Digits belong to the mark if "*" closes them or the text ends there. Otherwise just
            // "@" and the first digit go, and the scan resumes at the second digit.
            if (j == n)
                i = n;
            else if (text.at(j) == QLatin1Char('*'))
                i = j + 1;
            else
                i += 2;
        } else {
            i += 2;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Telegram signals and numbers

int CUtils::indexOfZCZC(const QString& text)
{
    // The trailing space is part of the signal, so the bare four letters do not match. With both
    // alphabets present the earlier one wins; with neither the result is -1.
    const int a = text.indexOf(QStringLiteral("ЗЦЗЦ "));
    const int b = text.indexOf(QStringLiteral("ZCZC "));
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return qMin(a, b);
}

int CUtils::indexOfNNNN(const QString& text)
{
    // Two spaces must follow the letters for a match; otherwise this works as indexOfZCZC() does.
    const int a = text.indexOf(QStringLiteral("НННН  "));
    const int b = text.indexOf(QStringLiteral("NNNN  "));
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return qMin(a, b);
}

QString CUtils::StringNNN(int n)
{
    // Keeps the last three digits, so 1234 gives "234" and 7 gives "007". The remainder of a
    // negative number is negative in C++, and the digit arithmetic below would then yield wrong
    // characters, hence the separate branch.
    n %= 1000;
    if (n < 0)
        return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    const QChar digits[3] = {QChar(u'0' + n / 100), QChar(u'0' + n / 10 % 10), QChar(u'0' + n % 10)};
    return QString(digits, 3);
}

QString CUtils::StringNN(int n)
{
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// Template matcher

int CUtils::testTemplateArgs(const QString& templ, const QString& text, const QVector<TemplateArg>& args)
{
    // Matches text against templ from the left and returns how many conversions were completed,
    // not whether the whole template matched: a mismatch in literal text after the last conversion
    // leaves the count unchanged. String arguments are appended to, not cleared, and keep the
    // characters taken before a failure, so callers should pass empty strings and check the count.
    // Example: "%3A%.4D" on "АБВ12 " stores "АБВ" and "12" and returns 2.
    if (templ.isEmpty() || text.isEmpty())
        return 0;
    const int tn = templ.size();
    const int n = text.size();
    int t = 0;
    int p = 0;
    int count = 0;
    int argIndex = 0;

    // Running out of text ends the match too, so conversions left in the template are not counted.
    while (t < tn && p < n) {
        const QChar c = templ.at(t);
        if (c != QLatin1Char('%')) {
            if (text.at(p) != c)
                return count;
            ++t;
            ++p;
            continue;
        }
        if (t + 1 >= tn)
            return count;
        const QChar c1 = templ.at(t + 1);
        if (c1 == QLatin1Char('%')) {
            if (text.at(p) != QLatin1Char('%'))
                return count;
            t += 2;
            ++p;
            continue;
        }
        // "% " stands for one or more spaces; it takes no argument and does not add to the count.
        if (c1 == QLatin1Char(' ')) {
            if (text.at(p) != QLatin1Char(' '))
                return count;
            while (p < n && text.at(p) == QLatin1Char(' '))
                ++p;
            t += 2;
            continue;
        }

        // Conversion: [.][N[N]]letter
        int k = t + 1;
        // A dot turns the width into a maximum: "%4s" on "AB C" fails at the space, "%.4s" accepts
        // "AB".
        bool maxWidth = false;
        if (templ.at(k) == QLatin1Char('.')) {
            maxWidth = true;
            ++k;
        }
        int width = 0;
        int widthDigits = 0;
        // At most two digits are read as the width, so it is at most 99; 0 or no digits means
        // unlimited.
        while (k < tn && widthDigits < 2 && isAsciiDigit(templ.at(k))) {
            width = width * 10 + (templ.at(k).unicode() - '0');
            ++k;
            ++widthDigits;
        }
        if (k >= tn)
            return count;
        const QChar conv = templ.at(k);
        if (conv != QLatin1Char('s') && conv != QLatin1Char('A') && conv != QLatin1Char('D') &&
            conv != QLatin1Char('d'))
            return count;
        // An argument list that is too short, or an argument of the wrong kind for the letter,
        // ends the match here instead of writing through a null pointer.
        const TemplateArg arg = argIndex < args.size() ? args.at(argIndex) : TemplateArg(nullptr);
        ++argIndex;
        const bool isInt = conv == QLatin1Char('d');
        if ((isInt && !arg.num) || (!isInt && !arg.str))
            return count;
        t = k + 1;

        if (conv == QLatin1Char('s')) {
            QString& dst = *arg.str;
            // Without a width, "%s" may take nothing: at white space it leaves the string as it
            // was and still counts as completed.
            if (width == 0) {
                while (p < n && !isWhite(text.at(p)))
                    dst.append(text.at(p++));
            } else if (p < n) {
                if (isWhite(text.at(p)))
                    return count;
                int taken = 0;
                // The end of the text is accepted even without the dot, so "%5s" on "ABC" stores
                // "ABC" and is counted; white space before the width is filled is not.
                while (taken < width && p < n) {
                    if (isWhite(text.at(p))) {
                        if (!maxWidth)
                            return count;
                        break;
                    }
                    dst.append(text.at(p++));
                    ++taken;
                }
            }
        } else if (conv == QLatin1Char('A')) {
            QString& dst = *arg.str;
            if (width == 0) {
                if (p >= n || !text.at(p).isLetter())
                    return count;
                while (p < n && text.at(p).isLetter())
                    dst.append(text.at(p++));
            } else {
                int taken = 0;
                // At least one letter is needed even with the dot. As with "%s", the text may end
                // before the width is filled.
                while (taken < width && p < n) {
                    if (!text.at(p).isLetter()) {
                        if (taken == 0 || !maxWidth)
                            return count;
                        break;
                    }
                    dst.append(text.at(p++));
                    ++taken;
                }
            }
        } else if (conv == QLatin1Char('D')) {
            QString& dst = *arg.str;
            if (width == 0) {
                if (p >= n || !text.at(p).isDigit())
                    return count;
                while (p < n && text.at(p).isDigit())
                    dst.append(text.at(p++));
            } else {
                int taken = 0;
                // Unlike the other conversions this loop does not stop by itself at the end of the
                // text. White space ends the number at any length, even zero, but the end of the
                // text or another character needs the dot and at least one digit. So "%3D" takes
                // "12" from "12 " and fails on "12A" and on "12" at the end of the text.
                while (taken < width) {
                    if (p < n && text.at(p).isDigit()) {
                        dst.append(text.at(p++));
                        ++taken;
                        continue;
                    }
                    if (p < n && isWhite(text.at(p)))
                        break;
                    if (taken == 0 || !maxWidth)
                        return count;
                    break;
                }
            }
        } else {  // d
            qint64 value = 0;
            bool overflow = false;
            // The sum is kept in 64 bits and the loops stop at the first digit that takes it past
            // INT_MAX, so the sum itself cannot overflow however long the number is: 2147483648 is
            // refused after its tenth digit.
            auto addDigit = [&](QChar ch) {
                value = value * 10 + ch.digitValue();
                if (value > INT_MAX)
                    overflow = true;
            };
            if (width == 0) {
                if (p >= n || !text.at(p).isDigit())
                    return count;
                while (p < n && text.at(p).isDigit() && !overflow)
                    addDigit(text.at(p++));
            } else if (p < n) {
                int read = 0;
                while (read < width && p < n && !overflow) {
                    if (!text.at(p).isDigit()) {
                        if (read == 0 || !maxWidth)
                            return count;
                        break;
                    }
                    addDigit(text.at(p++));
                    ++read;
                }
            }
            // The caller's number is written after this check, so a failed "%d" leaves it
            // untouched, unlike the string conversions.
            if (overflow)
                return count;
            *arg.num = int(value);
        }
        // Reached just by a completed conversion; literals, "%%" and "% " continue the loop
        // earlier.
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

QString CUtils::categoryLetter(const QString& category)
{
    // The test is for the Latin letter; an empty category or any other first character gives "u".
    return (!category.isEmpty() && category.at(0) == QLatin1Char('C')) ? QStringLiteral("q") : QStringLiteral("u");
}

QString CUtils::leaveOnlyDigits(QString text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : qAsConst(text))
        if (c.isDigit())
            out.append(c);
    return out;
}

// Adds up three passes over the text without marks; the second parameter is not used. For "А-Б --
// В=Г" the first pass finds "А", "Б" and "В=Г", the "=" adds one and the lone "--" adds one, which
// makes 5.
int CUtils::WordsCount(QString text, int)
{
    // The register marks neither separate nor form words: drop them first.
    QString s;
    s.reserve(text.size());
    for (QChar c : qAsConst(text))
        if (!isRegisterMark3(c))
            s.append(c);
    const int n = s.size();
    int count = 0;

    // Runs of word characters.
    bool inWord = false;
    for (int i = 0; i < n; ++i) {
        const bool w = !isWordSeparator(s.at(i));
        if (w && !inWord)
            ++count;
        inWord = w;
    }
    // "=" between two word characters splits a word.
    for (int i = 1; i + 1 < n; ++i)
        if (s.at(i) == QLatin1Char('=') && !isWordSeparator(s.at(i - 1)) && !isWordSeparator(s.at(i + 1)))
            ++count;
    // A group of dashes standing alone counts as a word.
    int i = 0;
    while (i < n) {
        if (s.at(i) != QLatin1Char('-')) {
            ++i;
            continue;
        }
        // A dash group counts if white space or an edge of the text stands on both sides: "А - Б"
        // gains a word, "А-Б" and "-5" do not.
        const bool opens = i == 0 || isWhiteForWords(s.at(i - 1));
        int j = i;
        while (j < n && s.at(j) == QLatin1Char('-'))
            ++j;
        if (opens && (j == n || isWhiteForWords(s.at(j))))
            ++count;
        // Jumps past the whole group, so "---" is judged once.
        i = j;
    }
    return count;
}

unsigned char CUtils::CRC8(QByteArray data)
{
    // Bitwise CRC, highest bit first, with polynomial 0x31, start value 0xFF and no final
    // inversion. Empty data gives 0xFF; the single byte 0xFF clears the register and gives 0x00.
    unsigned char crc = 0xFF;
    for (char ch : qAsConst(data)) {
        crc ^= static_cast<unsigned char>(ch);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80) ? static_cast<unsigned char>((crc << 1) ^ 0x31) : static_cast<unsigned char>(crc << 1);
    }
    return crc;
}

QRect CUtils::makeGeometry(int x, int y, int w, int h)
{
    int sw = 0;
    int sh = 0;
    // A primary screen exists only under a GUI application. Without one both limits stay 0, so any
    // positive coordinate becomes 0.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            sw = screen->geometry().width();
            sh = screen->geometry().height();
        }
    }
    // Each coordinate is reset on its own, and the size is passed through unchanged. On a screen
    // 1920 wide x = 2000 becomes 0, while x = 1920 is kept.
    if (x < 0 || x > sw)
        x = 0;
    if (y < 0 || y > sh)
        y = 0;
    return QRect(x, y, w, h);
}

// Looks for the key as plain text rather than parsing the JSON. The key must carry its own quotes,
// since the character before it has to be a comma, a brace or a space and the next one after white
// space a colon. A null string means not found or not a supported value; an empty JSON string
// gives an empty one.
QString CUtils::getValueFromJSON(QByteArray& data, const char* key)
{
    if (!key || !*key)
        return QString();
    // Just the first occurrence is tried; position 0 is refused because there is no character
    // before it to check.
    const int pos = data.indexOf(key);
    if (pos <= 0)
        return QString();
    const char before = data.at(pos - 1);
    if (before != ',' && before != '{' && before != ' ')
        return QString();
    const int n = data.size();
    int i = pos + int(std::strlen(key));
    auto skipWhite = [&]() {
        while (i < n && std::isspace(static_cast<unsigned char>(data.at(i))))
            ++i;
    };
    skipWhite();
    if (i >= n || data.at(i) != ':')
        return QString();
    ++i;
    skipWhite();
    if (i >= n)
        return QString();
    const char c = data.at(i);
    if (c == '"') {
        // The value ends at the next quote; backslash escapes are not interpreted, and the bytes
        // are read as Latin-1.
        const int end = data.indexOf('"', i + 1);
        if (end < 0)
            return QString();
        return QString::fromLatin1(data.constData() + i + 1, end - i - 1);
    }
    if (c >= '0' && c <= '9') {
        const int start = i;
        while (i < n && data.at(i) >= '0' && data.at(i) <= '9')
            ++i;
        const QByteArray digits = data.mid(start, i - start);
        skipWhite();
        // Requiring a comma or closing brace rejects fractions such as 12.5 and a number cut off
        // at the end of the data.
        if (i >= n || (data.at(i) != ',' && data.at(i) != '}'))
            return QString();
        return QString::fromLatin1(digits);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Files and dated directories

namespace {

void info(const QString& text)
{
    Log.addCacheServiceString(text, ProtocolInfo, true);
}

// While a print runs, its error lines are also kept here for the caller.
QString* printFailure = nullptr;

void error(const QString& text)
{
    Log.addCacheServiceString(text, ProtocolError, true);
    // Each error line overwrites the one before, so the caller gets the last. Code that logs two
    // lines must put the more telling one second, as printNetwork() does.
    if (printFailure)
        *printFailure = text;
}

// Checks the form, not the calendar. Eight digits in year, month, day order also sort as dates,
// which lets clearDir() compare names as text.
bool isDatedName(const QString& name)
{
    if (name.size() != 8)
        return false;
    for (QChar c : name)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

}  // namespace

bool CUtils::renameFile(QString from, QString dir, QString name, bool markNew)
{
    QString target = dir + QDir::separator() + name;
    // A name that already ends with the mark does not get it twice.
    if (markNew && !target.endsWith(Options.newFileMark))
        target += Options.newFileMark;

    bool ok = moveNoReplace(from, target);
    if (!ok) {
        // The directory is created after a first failure, whatever caused it, and the move is
        // tried once more. mkdir() makes one level, so the parent directory must exist.
        QDir().mkdir(dir);
        ok = moveNoReplace(from, target);
    }
    if (!ok) {
        error(QStringLiteral("Ошибка переименования"));
        return false;
    }
    info(QStringLiteral("Файл ") + from + QStringLiteral(" переименован в ") + target);
    // The attribute is set on the target after the move, since nothing exists under that name
    // before it.
    if (markNew)
        CFileAttr(target).setNew();
    return true;
}

QString CUtils::checkAndMakeRelativePath(QString path)
{
    const QString& base = Options.appDir;
    // The prefix is compared as plain text, case included. What remains keeps its leading
    // separator if appDir ends without one; a path outside appDir comes back unchanged.
    if (!base.isEmpty() && path.startsWith(base))
        return path.mid(base.size());
    return path;
}

int CUtils::clearDir(QString dir, const QDate& date)
{
    QDir d(dir);
    if (!d.exists())
        return 0;
    // The limit day itself is deleted too: a directory is kept when its name is greater than the
    // limit. An invalid date gives an empty limit, and then every name is greater and nothing is
    // deleted.
    const QString limit = date.toString(QStringLiteral("yyyyMMdd"));
    int deleted = 0;
    // Only real dated directories (eight digits); links are never followed.
    const QStringList names = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : names) {
        if (!isDatedName(name) || name > limit)
            continue;
        info(QStringLiteral("Удаление каталога ") + dir + QStringLiteral("/") + name);
        // Directories that could not be removed completely are not counted, although part of their
        // content may be gone.
        if (QDir(d.filePath(name)).removeRecursively())
            ++deleted;
    }
    return deleted;
}

int CUtils::clearInDir(QString dir, const QDate& date)
{
    QDir d(dir);
    if (!d.exists())
        return 0;
    const QString limit = date.toString(QStringLiteral("yyyyMMdd"));
    int deleted = 0;
    const QStringList names = d.entryList(QStringList{QStringLiteral("????????.prt")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        // The name still carries ".prt", and a longer text sorts after its own prefix: with the
        // limit 20240105 the file "20240105.prt" is kept and "20240104.prt" goes. So the limit day
        // survives here, unlike in clearDir().
        if (name > limit)
            continue;
        info(QStringLiteral("Удаление ") + name);
        if (QFile::remove(d.filePath(name)))
            ++deleted;
    }
    return deleted;
}

// ---------------------------------------------------------------------------------------------
// Serial ports

QString CUtils::getPortNameBySN(QString sn)
{
    if (sn.size() != 8)
        return QString();
    const QList<CPortEntry> ports = CPortEnumerator::current().ports();
    // Just the first eight characters of a port's serial number are compared, so a longer number
    // still matches.
    for (const CPortEntry& port : ports)
        if (port.serialNumber.left(8) == sn)
            return port.portName;
    return QString();
}

QString CUtils::getPortNameBySN(QString& sn, int type)
{
    // An exact match goes first. Failing that, the first port whose serial number begins with the
    // digits of type is taken; type 0 turns this fallback off.
    if (sn.size() == 8) {
        const QString name = getPortNameBySN(sn);
        if (!name.isEmpty())
            return name;
    }
    if (type == 0)
        return QString();
    const QString kind = QString::number(type);
    const QList<CPortEntry> ports = CPortEnumerator::current().ports();
    for (const CPortEntry& port : ports) {
        const QString s = port.serialNumber.left(8);
        if (s.size() == 8 && s.startsWith(kind)) {
            // sn is changed for the caller, so the next search finds the same device by its exact
            // number. It stays as it was when nothing is found.
            sn = s;
            return port.portName;
        }
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Printing

QByteArray CUtils::rawPrinterBytes(const QString& text, int codePage, int lfCount)
{
    QByteArray bytes;
    switch (codePage) {
    case 0:
        TAVRFromQString(text, bytes);
        break;
    case 1:
        CP1251FromQString(text, bytes);
        break;
    case 2:
        bytes = text.toUtf8();
        break;
    // With any other code page the text is dropped, and just the line feeds below are sent.
    default:
        break;
    }
    if (lfCount > 0)
        bytes.append(QByteArray(lfCount, '\n'));
    return bytes;
}

bool CUtils::parseNetworkPrinter(const QString& target, QString& address, quint16& port)
{
    // The prefix is accepted in any letter case. On false, address and port are left untouched,
    // and printWith() treats the target as a device path.
    if (!target.toUpper().startsWith(QLatin1String("IP:")))
        return false;
    const QString rest = target.mid(3);
    // The search starts at the second character, so the address part before a colon cannot be
    // empty.
    const int colon = rest.indexOf(QLatin1Char(':'), 1);
    int number = 0;
    if (colon > 0) {
        address = rest.left(colon);
        bool ok = false;
        number = rest.mid(colon + 1).toInt(&ok);
        // An unreadable or out-of-range port becomes 0, which falls back to 9100, the usual port
        // for raw printing: "IP:a:70000" gives "a" and 9100.
        if (!ok || number < 0 || number > 65535)
            number = 0;
    } else {
        address = rest;
    }
    port = quint16(number == 0 ? 9100 : number);
    return true;
}

namespace {

// Longest wait for a raw printer device to take the bytes (as for a network printer).
constexpr int rawWriteDeadlineMs = 30000;

bool printNetwork(const QString& address, quint16 port, const QByteArray& bytes)
{
    const QString peer = address + QStringLiteral(":") + QString::number(port);
    // This constructor parses numeric addresses and does no name lookup, so a host name ends in
    // the error below.
    const QHostAddress host(address.trimmed());
    if (host.isNull()) {
        error(QStringLiteral("Error connect to printer ") + peer);
        error(QStringLiteral("Неверный IP-адрес принтера"));
        return false;
    }
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(3000)) {
        error(QStringLiteral("Error connect to printer ") + peer);
        error(socket.errorString());
        return false;
    }
    // One deadline covers the whole transfer, not each wait, so a printer that takes bytes slowly
    // cannot stretch it.
    QDeadlineTimer deadline(30000);
    if (socket.write(bytes) != bytes.size()) {
        error(QStringLiteral("Error write to printer ") + peer);
        error(socket.errorString());
        return false;
    }
    // write() has just filled the socket's buffer; the waits push it out without an event loop.
    // Once it is empty the system has the bytes, which does not prove that they were printed.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            error(QStringLiteral("Error write to printer ") + peer);
            error(socket.errorString());
            return false;
        }
    }
    socket.disconnectFromHost();
    // The disconnect may already be complete, and waiting on an unconnected socket is an error.
    // The outcome of the wait is ignored because the data has been handed over.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(int(qBound<qint64>(1, deadline.remainingTime(), 3000)));
    return true;
}

bool printDevice(const QString& path, const QByteArray& bytes)
{
    return CUtils::writeRawDevice(path, bytes, rawWriteDeadlineMs);
}

bool printSystem(const QString& text)
{
    // Fonts, text layout and QPrinter need a GUI application, so a console process is refused
    // before any of them is created.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        error(QStringLiteral("Печать невозможна: нет графической среды"));
        return false;
    }
    QString name = Options.PrinterName;
    if (name.isEmpty())
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) {
        error(QStringLiteral("Ошибка печати: не выбран принтер и нет принтера по умолчанию"));
        return false;
    }
    const QPrinterInfo printerInfo = QPrinterInfo::printerInfo(name);
    if (printerInfo.isNull()) {
        error(QStringLiteral("Ошибка печати: принтер ") + name + QStringLiteral(" не найден"));
        return false;
    }

    QTextDocument doc;
    doc.setDefaultFont(Options.PrinterFont);
    doc.setPlainText(text);

    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        // Without the CUPS client the job goes straight through the printer object.
        QPrinter printer(printerInfo, QPrinter::ScreenResolution);
        printer.setDocName(QStringLiteral("LORVI"));
        doc.print(&printer);
        if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
            error(QStringLiteral("Ошибка печати на принтере ") + name);
            return false;
        }
        return true;
    }

    // The page is laid out for the chosen printer into a PDF, then handed to CUPS, which tells
    // whether it accepted the job.
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        error(QStringLiteral("Ошибка печати: нет временного каталога"));
        return false;
    }
    const QString pdf = tmp.filePath(QStringLiteral("lorvi-print.pdf"));
    {
        // The block destroys the printer object before the file size is checked, so the PDF is
        // closed and complete by then.
        QPrinter printer(printerInfo, QPrinter::ScreenResolution);
        // The layout is read while the object still stands for the chosen printer and is put back
        // after the switch to PDF, so the pages keep that printer's paper and margins.
        const QPageLayout layout = printer.pageLayout();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(layout);
        printer.setOutputFileName(pdf);
        printer.setDocName(QStringLiteral("LORVI"));
        doc.print(&printer);
    }
    // A missing file also reports size 0, so this covers both a failed and an empty print.
    if (QFileInfo(pdf).size() <= 0) {
        error(QStringLiteral("Ошибка печати на принтере ") + name);
        return false;
    }
    QProcess proc;
    // The arguments go to lp as a list without a shell, so spaces in the printer name need no
    // quoting; "--" ends the options. The temporary directory is removed on return, which is after
    // lp has finished.
    proc.start(lp, {QStringLiteral("-d"), name, QStringLiteral("-t"), QStringLiteral("LORVI"), QStringLiteral("--"), pdf});
    // This is also false when lp could not be started. The short wait after kill() collects the
    // process before its object is destroyed.
    if (!proc.waitForFinished(30000)) {
        proc.kill();
        proc.waitForFinished(1000);
        error(QStringLiteral("Ошибка печати на принтере ") + name + QStringLiteral(": нет ответа системы печати"));
        return false;
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
        error(QStringLiteral("Ошибка печати на принтере ") + name + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return false;
    }
    return true;
}

}  // namespace

bool CUtils::writeRawDevice(const QString& path, const QByteArray& bytes, int deadlineMs)
{
    // Opened without blocking: a FIFO without a reader or a device that takes nothing never
    // holds the window beyond the deadline. A plain file is made or emptied, as by a copy.
    const int fd = path.isEmpty()
        ? -1
        : ::open(QFile::encodeName(path).constData(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    // An empty path comes here as -1 without a call to open(). A FIFO without a reader also fails
    // at once, because a non-blocking open for writing refuses it.
    if (fd < 0) {
        error(QStringLiteral("Error open printer ") + path);
        return false;
    }
    QDeadlineTimer deadline(deadlineMs);
    qint64 done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // A write may take just part of the data; done keeps the position, and empty data succeeds
        // without a write.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The deadline is looked at when the device cannot take more. Each wait lasts at most a
        // second, and the poll result is not needed because the next write shows whether there is
        // room. Any other error, or a write of zero bytes, ends the loop as a failure.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired()) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
            continue;
        }
        ok = false;
        break;
    }
    // Some write errors show up at close, so a failed close fails the print; an interrupted close
    // does not count.
    if (::close(fd) != 0 && ok && errno != EINTR)
        ok = false;
    if (!ok)
        error(QStringLiteral("Error write to printer ") + path);
    return ok;
}

namespace {

bool printWith(const QString& text)
{
    // Type 0 lays the text out for the system printer; other types send encoded bytes, and just
    // these use the code page and line feed settings.
    if (Options.PrinterType == 0)
        return printSystem(text);

    const QByteArray bytes = CUtils::rawPrinterBytes(text, Options.PrinterCodePage, Options.PrinterRawLFCount);
    QString address;
    quint16 port = 0;
    if (CUtils::parseNetworkPrinter(Options.PrinterRaw, address, port))
        return printNetwork(address, port, bytes);
    return printDevice(Options.PrinterRaw, bytes);
}

}  // namespace

bool CUtils::printText(QString text, QString* failure)
{
    QString why;
    // error() writes through this pointer to a local variable, so it must be cleared before the
    // function returns. As it is a single global, two prints must not overlap.
    printFailure = &why;
    const bool ok = printWith(text);
    printFailure = nullptr;
    if (failure)
        *failure = ok ? QString() : why;
    return ok;
}

bool CUtils::printClearText(QString text)
{
    // The register marks go first because one may stand inside a service mark: "@<5*" becomes
    // "@5*" and then disappears, while the reverse order would leave "5*".
    return printText(removeService(removeRegisters(text)));
}
