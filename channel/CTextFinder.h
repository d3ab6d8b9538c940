#pragma once

#include "channel/CTextMark.h"

#include <QHash>
#include <QString>
#include <QVector>

// Searches for fixed texts in one received text that grows at its end and is cut from its
// front. Each pattern's search remembers how far it has looked and where it found the pattern,
// so that every character is looked at once per pattern, whatever the order of the searches. Positions are absolute, counted from the first character
// the text ever held (origin is the absolute position of text[0]), so that cutting the front
// keeps what was learnt.
//
//   finder.sync(buffer);                       // forget all when someone else changed it
//   qint64 at = finder.find(QStringLiteral("НННН  "), buffer, origin, from);
//   ... buffer += more; finder.remember(buffer); ... buffer.remove(0, n); origin += n;
//   finder.remember(buffer);
class CTextFinder
{
public:
    // First absolute position at or after from where pattern begins, -1 when none. An empty
    // pattern is found at from (when from is within the text).
    qint64 find(const QString &pattern, const QString &text, qint64 origin, qint64 from);

    // Forgets every search.
    void reset();
    // The text as its owner left it (after its own appends and cuts).
    void remember(const QString &text);
    // False, with every search forgotten, when the text is not as last remembered.
    bool sync(const QString &text);

private:
    // Every occurrence beginning before checked (and not cut away) is in found, in order;
    // found[first] is the first of them.
    struct Memo
    {
        qint64 checked = 0;
        QVector<qint64> found;
        int first = 0;
    };
    QHash<QString, Memo> memos;
    CTextMark seen;
};
