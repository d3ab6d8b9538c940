#pragma once

#include <QChar>
#include <QString>

#include <initializer_list>

// The type marks that open the parts of a protocol line: received, transmitted, information,
// error.
inline const QChar RX(1), TX(2), INFO(3), ERR(4);

// Protocol text put together from marks and pieces: s({RX, "ПРИВЕТ", TX, "ОТВЕТ"}).
inline QString s(std::initializer_list<QString> parts)
{
    QString r;
    for (const QString &p : parts)
        r += p;
    return r;
}
