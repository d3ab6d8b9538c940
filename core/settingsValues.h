#pragma once

#include <QRect>
#include <QString>
#include <QVariant>

#include <limits>

class QSettings;

// Typed values of the settings and state files, checked as they are read. A value that is
// there but is no number, no flag or lies outside what its key allows is not taken: one error
// line in the protocol names the file, the key, the value and the default used instead.

// What a number key allows: lo..hi, and when oneOf is given only the numbers it lists
// (comma-separated, as "50,100,200").
struct IntRange
{
    int lo = std::numeric_limits<int>::min();
    int hi = std::numeric_limits<int>::max();
    const char *oneOf = nullptr;
};

enum class ValueFound { Missing, Good, Bad };

// The value's text as the file holds it (a value split at unquoted commas joined back).
QString settingsValueText(const QVariant &value);

// file names the file in the error line ("Файл настроек", "Файл состояния"); the key is named
// with the settings object's current group. A missing key gives missing without a line; a
// bad one gives bad (by default the missing value) after the line.
ValueFound readCheckedInt(QSettings &s, const QString &key, const QString &file, int missing,
                          const IntRange &range, int *out, int bad);
ValueFound readCheckedBool(QSettings &s, const QString &key, const QString &file, bool missing,
                           bool *out);
ValueFound readCheckedRect(QSettings &s, const QString &key, const QString &file,
                           const QRect &missing, QRect *out);

// The error line for a value of key that was not taken; defaultText is what was used instead.
void reportBadValue(QSettings &s, const QString &key, const QString &file, const QString &value,
                    const QString &expected, const QString &defaultText);

// The text a number key's range asks for ("число", "число от 1 до 65535", "50, 100 или 200").
QString expectedNumber(const IntRange &range);
