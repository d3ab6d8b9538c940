#pragma once

#include "core/mtk2.h"

#include <QByteArray>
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

// What the far end decodes when text (line ends as '\n') goes over the line in the telegraph
// code, both ends starting in the Latin register.
inline QString throughTheLine(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray codes;
    int reg = MTK2_LATIN;
    MTK2FromQString(text, codes, reg);
    QString received;
    reg = MTK2_LATIN;
    QStringFromMTK2(codes, received, reg);
    return received;
}
