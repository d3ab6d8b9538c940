#include "channel/CTextFinder.h"

#include <QStringView>

#include <algorithm>

namespace {

// First position in [from, to) of text where pattern begins (it may run on past to), -1 none.
qint64 searchRange(const QString &pattern, const QString &text, qint64 from, qint64 to)
{
    const qint64 end = qMin<qint64>(text.size(), to + pattern.size() - 1);
    if (from >= end)
        return -1;
    const QStringView part = QStringView(text).left(end);
    const qint64 p = part.indexOf(QStringView(pattern), from);
    return p >= 0 && p < to ? p : -1;
}

} // namespace

qint64 CTextFinder::find(const QString &pattern, const QString &text, qint64 origin, qint64 from)
{
    const qint64 size = text.size();
    const qint64 rel = from - origin;
    if (rel < 0 || rel > size)
        return -1;
    if (pattern.isEmpty())
        return from;

    Memo &m = memos[pattern];
    // What the front lost is forgotten.
    while (m.first < m.found.size() && m.found.at(m.first) < origin)
        ++m.first;
    if (m.first > 64 && m.first * 2 > m.found.size()) {
        m.found.remove(0, m.first);
        m.first = 0;
    }
    m.checked = qMax(m.checked, origin);

    const auto known = std::lower_bound(m.found.cbegin() + m.first, m.found.cend(), from);
    if (known != m.found.cend())
        return *known;
    // Further on: every occurrence found on the way is kept.
    while (m.checked < origin + size) {
        const qint64 p = searchRange(pattern, text, m.checked - origin, size);
        if (p < 0) {
            // Starts before this cannot begin a whole occurrence later either.
            m.checked = qMax(m.checked, origin + size - pattern.size() + 1);
            return -1;
        }
        m.found.append(p + origin);
        m.checked = p + origin + 1;
        if (p + origin >= from)
            return p + origin;
    }
    return -1;
}

void CTextFinder::reset()
{
    memos.clear();
}

void CTextFinder::remember(const QString &text)
{
    seen.set(text);
}

bool CTextFinder::sync(const QString &text)
{
    if (seen.unchanged(text))
        return true;
    reset();
    remember(text);
    return false;
}
