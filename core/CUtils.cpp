#include "core/CUtils.h"

#include <QGuiApplication>
#include <QScreen>

#include <cctype>
#include <climits>
#include <cstring>

namespace {

const QChar kCh(0x0427);  // Ч

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isWordSeparator(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ') ||
           c == QLatin1Char('-');
}

bool isWhiteForWords(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(' ');
}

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

QString CUtils::removeNonTextChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() != 1 && c.unicode() != 2 && !isRegister(c))
            out.append(c);
    return out;
}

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
        const bool hasP = i > 0;
        const QChar p = hasP ? text.at(i - 1) : QChar();
        const bool last = i == n - 1;
        const QChar q = last ? QChar() : text.at(i + 1);
        bool four;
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
            if (j < n)
                ++j;
            i = j;
        } else if (isAsciiDigit(next)) {
            int j = i + 1;
            while (j < n && isAsciiDigit(text.at(j)))
                ++j;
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
    return QStringLiteral("%1").arg(n % 1000, 3, 10, QLatin1Char('0'));
}

QString CUtils::StringNN(int n)
{
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// Template matcher

int CUtils::testTemplateArgs(const QString& templ, const QString& text, const QVector<TemplateArg>& args)
{
    if (templ.isEmpty() || text.isEmpty())
        return 0;
    const int tn = templ.size();
    const int n = text.size();
    int t = 0;
    int p = 0;
    int count = 0;
    int argIndex = 0;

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
        bool maxWidth = false;
        if (templ.at(k) == QLatin1Char('.')) {
            maxWidth = true;
            ++k;
        }
        int width = 0;
        int widthDigits = 0;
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
        const TemplateArg arg = argIndex < args.size() ? args.at(argIndex) : TemplateArg(nullptr);
        ++argIndex;
        const bool isInt = conv == QLatin1Char('d');
        if ((isInt && !arg.num) || (!isInt && !arg.str))
            return count;
        t = k + 1;

        if (conv == QLatin1Char('s')) {
            QString& dst = *arg.str;
            if (width == 0) {
                while (p < n && !isWhite(text.at(p)))
                    dst.append(text.at(p++));
            } else if (p < n) {
                if (isWhite(text.at(p)))
                    return count;
                int taken = 0;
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
            if (overflow)
                return count;
            *arg.num = int(value);
        }
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

QString CUtils::categoryLetter(const QString& category)
{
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
        const bool opens = i == 0 || isWhiteForWords(s.at(i - 1));
        int j = i;
        while (j < n && s.at(j) == QLatin1Char('-'))
            ++j;
        if (opens && (j == n || isWhiteForWords(s.at(j))))
            ++count;
        i = j;
    }
    return count;
}

unsigned char CUtils::CRC8(QByteArray data)
{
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
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            sw = screen->geometry().width();
            sh = screen->geometry().height();
        }
    }
    if (x < 0 || x > sw)
        x = 0;
    if (y < 0 || y > sh)
        y = 0;
    return QRect(x, y, w, h);
}

QString CUtils::getValueFromJSON(QByteArray& data, const char* key)
{
    if (!key || !*key)
        return QString();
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
        if (i >= n || (data.at(i) != ',' && data.at(i) != '}'))
            return QString();
        return QString::fromLatin1(digits);
    }
    return QString();
}
