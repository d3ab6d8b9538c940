// The network adapter's configuration answer: a reply written by the rules (keys bare, "v"
// first, values without quotes, "}" or key text, blanks where the reader allows them) gives
// every value back, also through fill into the table of last-read values; a write frame's
// text reads back the values it carries; any reply gives for each key an empty value, a run of
// digits or a string without quotes.

#include "tests/fuzz/FuzzHarness.h"

#include "core/CUtils.h"
#include "maintenance/CVDNConfig.h"

#include <QPair>
#include <QRegularExpression>
#include <QVector>

namespace {

// String values: nothing a key (lower-case letters, "_") could be found in, no quote, no "}".
const QString valueChars = QStringLiteral("0123456789.:/-ABCDEFXYZ ");

QString blanks(FuzzInput &in)
{
    return QString(in.pick(4) == 0 ? 1 + in.pick(2) : 0, QLatin1Char(' '));
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    if (in.flag()) {
        QByteArray reply = in.rest();
        for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
            const QString v = CUtils::getValueFromJSON(reply, CVDNConfig::cfg_name[k]);
            bool digits = !v.isEmpty();
            for (const QChar c : v)
                digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            FUZZ_CHECK(v.isEmpty() || digits || !v.contains(QLatin1Char('"')),
                       fuzzShow(reply) + QStringLiteral(" ") + QLatin1String(CVDNConfig::cfg_name[k]));
        }
        CVDNConfig::fill(reply);
        return;
    }

    // A reply by the rules.
    QString values[CVDNConfig::KeyCount];
    bool present[CVDNConfig::KeyCount];
    QString text = QStringLiteral("{");
    bool first = true;
    for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
        present[k] = in.pick(8) != 0;
        if (!present[k])
            continue;
        const bool number = in.flag();
        QString v;
        const int n = in.pick(number ? 10 : 20);
        for (int i = 0; i < n; ++i)
            v += number ? QChar(QLatin1Char(char('0' + in.pick(10)))) : valueChars.at(in.pick(valueChars.size()));
        if (number && v.isEmpty())
            v = QStringLiteral("0");
        values[k] = v;
        if (!first)
            text += blanks(in) + QLatin1Char(',');
        first = false;
        text += blanks(in) + QLatin1String(CVDNConfig::cfg_name[k]) + blanks(in) + QLatin1Char(':') + blanks(in);
        text += number ? v : QLatin1Char('"') + v + QLatin1Char('"');
    }
    text += blanks(in) + QLatin1Char('}');
    QByteArray reply = text.toLatin1();
    for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
        const QString got = CUtils::getValueFromJSON(reply, CVDNConfig::cfg_name[k]);
        FUZZ_CHECK(got == (present[k] ? values[k] : QString()),
                   fuzzShow(text) + QStringLiteral(" ") + QLatin1String(CVDNConfig::cfg_name[k]) + QStringLiteral(": ")
                       + fuzzShow(got));
    }
    if (CVDNConfig::fill(reply)) {
        for (int k = 0; k < CVDNConfig::KeyCount; ++k)
            FUZZ_CHECK(cfgDataStr[k] == (present[k] ? values[k] : QString()),
                       fuzzShow(text) + QStringLiteral(" ") + QLatin1String(CVDNConfig::cfg_name[k]));
    }

    // A write frame's text.
    QVector<QPair<int, QString>> changes;
    for (const CVDNConfig::Key k : CVDNConfig::writeOrder) {
        if (!present[k] || values[k].isEmpty())
            continue;
        if (!CVDNConfig::isStringKey(k) && values[k].contains(QRegularExpression(QStringLiteral("[^0-9]"))))
            continue;
        changes << qMakePair(int(k), values[k]);
    }
    const QString json = CVDNConfig::json(changes);
    QByteArray frame = CVDNConfig::frame(json, in.flag());
    FUZZ_CHECK(frame.size() == json.size() + 2, fuzzShow(json));
    QByteArray body = json.toLatin1();
    for (const auto &c : changes)
        FUZZ_CHECK(CUtils::getValueFromJSON(body, CVDNConfig::cfg_name[c.first]) == c.second,
                   fuzzShow(json) + QStringLiteral(" ") + QLatin1String(CVDNConfig::cfg_name[c.first]));
}

QByteArray worst(int size)
{
    // A reply whose keys all stand deep inside one long string.
    QByteArray b(1, '\1');
    b.append("{v:\"");
    while (b.size() < size)
        b.append("ver mac,eth_spd{local_ip gw");
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("vdn", nullptr, one, worst)
