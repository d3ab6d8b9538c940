/*
 * Reads numbers, flags and rectangles from a QSettings object and puts a default in place of
 * unacceptable ones. Each reader first separates a missing key, then checks the value, and on
 * failure passes its text to reportBadValue for the protocol line. Whatever the result, *out is
 * written; ValueFound tells where the value came from. For numbers, IntRange supplies both the
 * test and, through expectedNumber, the wording.
 */
#include "core/settingsValues.h"

#include "core/CProtocol.h"

#include <QSettings>
#include <QStringList>

QString settingsValueText(const QVariant &value)
{
    // QSettings returns an INI value with unquoted commas as a string list: "1,5" becomes one text
    // again here, which the number reader then refuses.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void reportBadValue(QSettings &s, const QString &key, const QString &file, const QString &value,
                    const QString &expected, const QString &defaultText)
{
    const QString group = s.group();
    const QString name = group.isEmpty() ? key : group + QLatin1Char('/') + key;
    // One arg call with all five texts fills the places in a single pass, so a "%4" inside the
    // file's value stays as it is.
    Log.addCacheServiceString(QStringLiteral("%1: ключ %2 = «%3» (ожидается %4), взято значение по умолчанию %5")
                                  .arg(file, name, value, expected, defaultText),
                              ProtocolError, false);
}

namespace {

QStringList oneOfList(const IntRange &range)
{
    // Empty parts must go: toInt turns an empty text into 0, so "50,,100" would otherwise allow 0.
    return QString::fromLatin1(range.oneOf).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool allowed(int v, const IntRange &range)
{
    if (v < range.lo || v > range.hi)
        return false;
    if (!range.oneOf)
        return true;
    for (const QString &n : oneOfList(range))
        if (n.trimmed().toInt() == v)
            return true;
    return false;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QString expectedNumber(const IntRange &range)
{
    if (range.oneOf) {
        QStringList n = oneOfList(range);
        // takeLast needs a non-empty list, so oneOf has to name at least one number.
        const QString last = n.takeLast();
        return n.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
    }
    const bool lo = range.lo != std::numeric_limits<int>::min();
    const bool hi = range.hi != std::numeric_limits<int>::max();
    if (lo && hi)
        return QStringLiteral("число от %1 до %2").arg(range.lo).arg(range.hi);
    if (lo)
        return QStringLiteral("число не меньше %1").arg(range.lo);
    if (hi)
        return QStringLiteral("число не больше %1").arg(range.hi);
    return QStringLiteral("число");
}

ValueFound readCheckedInt(QSettings &s, const QString &key, const QString &file, int missing,
                          const IntRange &range, int *out, int bad)
{
    if (!s.contains(key)) {
        *out = missing;
        return ValueFound::Missing;
    }
    const QString text = settingsValueText(s.value(key));
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // ok is tested first: a failed conversion, such as "12a" or a number too big for int, yields
    // 0, which the range may allow.
    if (ok && allowed(v, range)) {
        *out = v;
        return ValueFound::Good;
    }
    reportBadValue(s, key, file, text, expectedNumber(range), QString::number(bad));
    *out = bad;
    return ValueFound::Bad;
}

ValueFound readCheckedBool(QSettings &s, const QString &key, const QString &file, bool missing,
                           bool *out)
{
    if (!s.contains(key)) {
        *out = missing;
        return ValueFound::Missing;
    }
    const QString text = settingsValueText(s.value(key));
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1")) {
        *out = true;
        return ValueFound::Good;
    }
    if (word == QLatin1String("false") || word == QLatin1String("0")) {
        *out = false;
        return ValueFound::Good;
    }
    reportBadValue(s, key, file, text, QStringLiteral("true или false"),
                   missing ? QStringLiteral("true") : QStringLiteral("false"));
    *out = missing;
    return ValueFound::Bad;
}

ValueFound readCheckedRect(QSettings &s, const QString &key, const QString &file,
                           const QRect &missing, QRect *out)
{
    if (!s.contains(key)) {
        *out = missing;
        return ValueFound::Missing;
    }
    const QVariant v = s.value(key);
    // QSettings has already turned a well-formed @Rect(...) into a QRect; toRect on text would
    // give a null rectangle with no sign of failure.
    if (v.userType() == QMetaType::QRect) {
        *out = v.toRect();
        return ValueFound::Good;
    }
    reportBadValue(s, key, file, settingsValueText(v), QStringLiteral("@Rect(x y ширина высота)"),
                   rectText(missing));
    *out = missing;
    return ValueFound::Bad;
}
