/*
 * Filters a call-number list down to digits, plus signs and the commas that close long segments.
 */
#include "core/CUtilsSKK.h"

int CUtilsSKK::checkCallNumber(const QString& numbers, QString& result)
{
    result.clear();
    int segmentStart = 0;
    int count = 0;
    const int n = numbers.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = numbers.at(i);
        if (c.isDigit() || c == QLatin1Char('+')) {
            result.append(c);
        } else if (c == QLatin1Char(',') && i - segmentStart > 5) {
            // A comma after a short segment is dropped and segmentStart stays put, so "123,456789"
            // gives "123456789" with count 1.
            result.append(c);
            ++count;
            segmentStart = i + 1;
        }
    }
    if (n - segmentStart > 5)
        ++count;
    return count;
}
