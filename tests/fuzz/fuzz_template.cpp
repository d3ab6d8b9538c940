// testTemplate: a text written in the form of one of the program's templates, with fields the
// fuzzer chose, is read back whole with those fields, and one digit too many in a field of
// exact width stops the reading there; on any template and text the count of
// matched conversions stays within the template's, and every string field holds only
// characters of its kind, taken from the text.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CUtils.h"

#include <QVector>

namespace {

// The templates the centre's messages and the telegram headers are read with.
const char *const templates[] = {
    "%.3A%2d %6D %d",
    "%.3A%3D %3D %d",
    "%.3A%3d=%3d %2d %6D %d",
    "ВАШ %3d НАШ %3d ПОСЛЕДНИЕ %s %s %s",
    "СВЯЗЬ %s",
    "ЖДУ %s %s",
    "СМЕНА НУМЕРАЦИИ ПРИН %04d ПЕР %04d %s %s",
    "ОБРАЩАЙТЕСЬ В КСС ЗА %s %03d-%03d",
    "ИСКАЖЕНИЕ %d ВАШ %d",
    "ИСКАЖЕНИЯ %d",
    "Р %d ПРИНЯТА",
    "ПОДТВЕРДИТЕ ПРИЕМ Р %d",
};
constexpr int templateCount = int(sizeof templates / sizeof *templates);

const QString letters = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦШЩЫЭЮЯABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString wordChars = letters + QStringLiteral("0123456789/-.,:()=+?");
const QString digits = QStringLiteral("0123456789");

struct Conversion
{
    QChar letter;  // s A D d
    int width = 0; // 0: none
    bool max = false;
};

// The conversions of a template in order; stops where the matcher would.
QVector<Conversion> conversionsOf(const QString &templ)
{
    QVector<Conversion> out;
    for (int t = 0; t < templ.size(); ++t) {
        if (templ.at(t) != QLatin1Char('%'))
            continue;
        if (t + 1 >= templ.size())
            break;
        if (templ.at(t + 1) == QLatin1Char('%') || templ.at(t + 1) == QLatin1Char(' ')) {
            ++t;
            continue;
        }
        int k = t + 1;
        Conversion c;
        if (templ.at(k) == QLatin1Char('.')) {
            c.max = true;
            ++k;
        }
        int digitsSeen = 0;
        while (k < templ.size() && digitsSeen < 2 && templ.at(k).isDigit() && templ.at(k).unicode() < 128) {
            c.width = c.width * 10 + (templ.at(k).unicode() - '0');
            ++k;
            ++digitsSeen;
        }
        if (k >= templ.size() || !QStringLiteral("sADd").contains(templ.at(k)))
            break;
        c.letter = templ.at(k);
        out << c;
        t = k;
    }
    return out;
}

// A text in the form of templ; fields written into the expected destinations, and where each
// conversion's field ends in the text.
QString write(const QString &templ, FuzzInput &in, QVector<QString> &strings, QVector<int> &ints,
              QVector<int> &ends)
{
    QString text;
    const auto some = [&in](const QString &set, int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += set.at(in.pick(set.size()));
        return s;
    };
    for (int t = 0; t < templ.size(); ++t) {
        const QChar c = templ.at(t);
        if (c != QLatin1Char('%')) {
            text += c;
            continue;
        }
        if (templ.at(t + 1) == QLatin1Char(' ')) {
            text += QString(1 + in.pick(3), QLatin1Char(' '));
            ++t;
            continue;
        }
        int k = t + 1;
        bool max = false;
        if (templ.at(k) == QLatin1Char('.')) {
            max = true;
            ++k;
        }
        int width = 0;
        while (templ.at(k).isDigit()) {
            width = width * 10 + (templ.at(k).unicode() - '0');
            ++k;
        }
        const QChar conv = templ.at(k);
        t = k;
        const int n = width == 0 ? 1 + in.pick(8) : (max ? 1 + in.pick(width) : width);
        if (conv == QLatin1Char('s')) {
            const QString w = some(wordChars, n);
            text += w;
            strings << w;
        } else if (conv == QLatin1Char('A')) {
            const QString w = some(letters, n);
            text += w;
            strings << w;
        } else if (conv == QLatin1Char('D')) {
            const QString w = some(digits, n);
            text += w;
            strings << w;
        } else {
            const QString w = some(digits, qMin(n, 9));
            text += w;
            ints << w.toInt();
        }
        ends << text.size();
    }
    return text;
}

int match(const QString &templ, const QString &text, const QVector<Conversion> &convs,
          QVector<QString> &strings, QVector<int> &ints)
{
    QVector<CUtils::TemplateArg> args;
    strings.fill(QString(), convs.size());
    ints.fill(-1, convs.size());
    for (int i = 0; i < convs.size(); ++i) {
        if (convs.at(i).letter == QLatin1Char('d'))
            args << CUtils::TemplateArg(&ints[i]);
        else
            args << CUtils::TemplateArg(&strings[i]);
    }
    return CUtils::testTemplateArgs(templ, text, args);
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.u8();
    if (mode & 1) {
        // A text in the form of a template reads back whole.
        const QString templ = QString::fromUtf8(templates[(mode >> 1) % templateCount]);
        QVector<QString> wroteS;
        QVector<int> wroteI;
        QVector<int> ends;
        const QString text = write(templ, in, wroteS, wroteI, ends);
        const QVector<Conversion> convs = conversionsOf(templ);
        QVector<QString> gotS;
        QVector<int> gotI;
        // One digit too many in a field of exact width (not the last): read no further than it.
        const int widened = in.pick(convs.size() + 1);
        if (widened < convs.size() - 1 && convs.at(widened).width > 0 && !convs.at(widened).max
            && QStringLiteral("dD").contains(convs.at(widened).letter)) {
            QString longer = text;
            longer.insert(ends.at(widened), QLatin1Char('7'));
            const int n = match(templ, longer, convs, gotS, gotI);
            FUZZ_CHECK(n == widened + 1, templ + QStringLiteral(" on ") + fuzzShow(longer) + QStringLiteral(": ")
                                             + QString::number(n));
            return;
        }
        const int n = match(templ, text, convs, gotS, gotI);
        FUZZ_CHECK(n == convs.size(), templ + QStringLiteral(" on ") + fuzzShow(text) + QStringLiteral(": ")
                                          + QString::number(n));
        int s = 0, d = 0;
        for (int i = 0; i < convs.size(); ++i) {
            if (convs.at(i).letter == QLatin1Char('d'))
                FUZZ_CHECK(gotI.at(i) == wroteI.at(d++), templ + QStringLiteral(" on ") + fuzzShow(text));
            else
                FUZZ_CHECK(gotS.at(i) == wroteS.at(s++), templ + QStringLiteral(" on ") + fuzzShow(text)
                                                             + QStringLiteral(" field ") + fuzzShow(gotS.at(i)));
        }
        return;
    }
    // Any template on any text.
    const QByteArray templBytes = in.chunk(48);
    const QString templ = QString::fromUtf8(templBytes);
    const QString text = QString::fromUtf8(in.rest());
    const QVector<Conversion> convs = conversionsOf(templ);
    QVector<QString> gotS;
    QVector<int> gotI;
    const int n = match(templ, text, convs, gotS, gotI);
    FUZZ_CHECK(n >= 0 && n <= convs.size(), templ + QStringLiteral(" on ") + fuzzShow(text));
    int taken = 0;
    for (int i = 0; i < convs.size(); ++i) {
        const QChar letter = convs.at(i).letter;
        if (letter == QLatin1Char('d')) {
            FUZZ_CHECK(i >= n || gotI.at(i) >= 0, templ + QStringLiteral(" on ") + fuzzShow(text));
            continue;
        }
        // Each field holds characters of its kind only, taken from the text.
        const QString &field = gotS.at(i);
        taken += field.size();
        for (const QChar c : field) {
            const bool kind = letter == QLatin1Char('A') ? c.isLetter()
                              : letter == QLatin1Char('D') ? c.isDigit()
                                                           : !c.isSpace();
            FUZZ_CHECK(kind, templ + QStringLiteral(" on ") + fuzzShow(text) + QStringLiteral(": ") + fuzzShow(field));
        }
    }
    FUZZ_CHECK(taken <= text.size(), templ + QStringLiteral(" on ") + fuzzShow(text));
}

QByteArray worst(int size)
{
    // Conversions that take the whole text: letters, then one long word.
    QByteArray b;
    b.append(char(0));
    const QByteArray templ("%A%s");
    b.append(char(templ.size())).append(templ);
    while (b.size() < size / 2)
        b.append("ABCDEFGH");
    while (b.size() < size)
        b.append("1234567.");
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("template", nullptr, one, worst)
