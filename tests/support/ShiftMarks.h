#pragma once

#include <QString>

// Text without the register shift marks '&' (Latin), '|' (national letters) and '#' (figures)
// that the telegraph code shows where the register changes.
inline QString withoutShifts(QString text)
{
    text.remove(QLatin1Char('|'));
    text.remove(QLatin1Char('#'));
    text.remove(QLatin1Char('&'));
    return text;
}
