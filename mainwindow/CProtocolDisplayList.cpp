/*
 * Turns protocol text, in which the characters 0 to 5 mark the kind of what follows, into display
 * lines, and picks text out of such lines for copying. An update takes back the unfinished lines
 * shown last time, walks the added text and shows the open lines again. Both walks hand their
 * characters to traffic, which decides where a display line ends. The kind in force and the open
 * lines stay in the object between updates, so a line can grow over several of them.
 */
#include "mainwindow/CProtocolDisplayList.h"

#include "core/CUtils.h"

namespace {

const ushort markInfo = 3;
const ushort lastMark = 5; // codes 0..5 are kind marks

// One character of traffic for a display line of the given kind: a line feed ends the line,
// a seam between stored lines is dropped, anything else is kept and counted against width.
inline void traffic(QChar c, ushort kind, int width, QString &line, int &count,
                    QStringList &lines, std::vector<bool> &feeds)
{
    if (c == QLatin1Char('>')) {
        lines.append(line);
        feeds.push_back(true);
        // The next line starts with its own mark, so it keeps its kind when drawn or copied alone.
        // With width 3 and kind 2, "ABCD" gives mark 2 with "ABC", then mark 2 with "D".
        line = QString(QChar(kind));
        count = 0;
        return;
    }
    if (c == QLatin1Char('\n'))
        return;
    line.append(c);
    // Register characters stay in the line but do not count, since they may be hidden when it is
    // shown.
    if (width > 0 && !CUtils::isRegister(c) && ++count >= width) {
        lines.append(line);
        feeds.push_back(false);
        line = QString(QChar(kind));
        count = 0;
    }
}

} // namespace

void CProtocolDisplayList::clear()
{
    filteredLines.clear();
    splitRxLines.clear();
    filteredFeeds.clear();
    splitRxFeeds.clear();
    source = nullptr;
    generation = 0;
    line = pos = 0;
    kind = 0;
    inInfo = false;
    cur.clear();
    rx.clear();
    curCount = rxCount = 0;
    curFlushed = rxFlushed = false;
}

void CProtocolDisplayList::restart(const QStringList *src, quint64 gen, Form f, int w)
{
    clear();
    source = src;
    generation = gen;
    form = f;
    width = w;
}

// Has to run before the walk goes on: flush appended a copy of the open line, and leaving it there
// would show the start of that line twice.
void CProtocolDisplayList::undoFlush()
{
    if (curFlushed) {
        filteredLines.removeLast();
        filteredFeeds.pop_back();
        curFlushed = false;
    }
    if (rxFlushed) {
        splitRxLines.removeLast();
        splitRxFeeds.pop_back();
        rxFlushed = false;
    }
}

void CProtocolDisplayList::flush()
{
    if (form == Split && !rx.isEmpty()) {
        splitRxLines.append(rx);
        splitRxFeeds.push_back(false);
        rxFlushed = true;
    }
    if (!cur.isEmpty()) {
        filteredLines.append(cur);
        filteredFeeds.push_back(false);
        curFlushed = true;
    }
}

void CProtocolDisplayList::update(const QStringList *src, quint64 gen, Form f, int w)
{
    if (!src) {
        clear();
        return;
    }
    bool fresh = src != source || gen != generation || f != form || w != width;
    if (!fresh) {
        // The walked part must still be there: the list only grows at its end.
        if (line < src->size())
            fresh = src->at(line).size() < pos;
        else
            fresh = line > 0 || pos > 0;
    }
    if (fresh)
        restart(src, gen, f, w);
    if (src->isEmpty())
        return;

    undoFlush();
    const int count = src->size();
    for (int l = line; l < count; ++l) {
        const QString &text = src->at(l);
        // Only the first line walked starts at pos. After "AB", line is 0 and pos is 2; if the
        // list is now "ABC", "D", the walk reads "C", then "D". The end of a source line does not
        // end a display line.
        const int from = l == line ? pos : 0;
        if (form == Split)
            walkSplit(text, from);
        else
            walkFiltered(text, from);
    }
    line = count - 1;
    pos = src->at(line).size();
    flush();
}

// Text from mark 3 up to the next different mark is left out. The mark that ends it is kept, so
// the text after it is drawn in its own kind.
void CProtocolDisplayList::walkFiltered(const QString &text, int from)
{
    for (const QChar c : QStringView(text).mid(from)) {
        const ushort u = c.unicode();
        if (inInfo) {
            if (u != markInfo && u <= lastMark) {
                inInfo = false;
                kind = u;
                cur.append(c);
            }
            continue;
        }
        if (u == markInfo) {
            inInfo = true;
        } else if (u <= lastMark) {
            kind = u;
            cur.append(c);
        } else {
            traffic(c, ushort(kind), width, cur, curCount, filteredLines, filteredFeeds);
        }
    }
}

// Kind 1 goes to rx and kind 2 to cur; other text, also what stands before the first mark, goes to
// neither. The two lists grow independently, so equal indexes do not mean related lines.
void CProtocolDisplayList::walkSplit(const QString &text, int from)
{
    for (const QChar c : QStringView(text).mid(from)) {
        const ushort u = c.unicode();
        if (inInfo) {
            if (u == markInfo || u > lastMark)
                continue;
            inInfo = false;
            kind = u;
            if (u == 1)
                rx.append(c);
            else if (u == 2)
                cur.append(c);
            continue;
        }
        if (u == markInfo)
            inInfo = true;
        else if (u <= lastMark)
            kind = u;
        else if (kind == 1)
            traffic(c, 1, width, rx, rxCount, splitRxLines, splitRxFeeds);
        else if (kind == 2)
            traffic(c, 2, width, cur, curCount, filteredLines, filteredFeeds);
    }
}

QString CProtocolDisplayList::selectText(const QStringList &list, const std::vector<bool> *feeds,
                                         int selStart, int &selEnd, int mode, bool showRegs)
{
    QString text;
    if (selStart == -1) {
        text = list.join(QStringLiteral("\r\n"));
    } else {
        if (selEnd >= list.size())
            selEnd = list.size() - 1;
        // A selection that was started but has no end (selEnd -1) gives an empty text.
        if (selStart < 0 || selStart > selEnd)
            return QString();
        for (int i = selStart; i <= selEnd; ++i) {
            const QString &l = list.at(i);
            if (!l.isEmpty() && l.at(0).unicode() == markInfo)
                text += QStringLiteral("\r\n") + l + QStringLiteral("\r\n");
            else
                text += l;
            // traffic dropped the ">" that ended this line; it is put back before the replacement
            // below turns it into a line feed.
            if (feeds && size_t(i) < feeds->size() && (*feeds)[size_t(i)])
                text += QLatin1Char('>');
        }
        text.replace(QLatin1Char('>'), QLatin1Char('\n'));
        text.replace(QLatin1Char('<'), QLatin1Char('\r'));
    }
    if (!showRegs)
        text = CUtils::removeRegisters(text);

    QString out;
    out.reserve(text.size());
    if (mode == 0) {
        for (const QChar c : qAsConst(text))
            if (c.unicode() < 1 || c.unicode() > lastMark)
                out.append(c);
    } else if (mode == 1 || mode == 2) {
        // Text before the first mark belongs to no kind and is left out. In mode 2, mark 1, "AB",
        // mark 2, "CD" gives "CD".
        int current = 0;
        for (const QChar c : qAsConst(text)) {
            const ushort u = c.unicode();
            if (u >= 1 && u <= lastMark)
                current = u;
            else if (current == mode)
                out.append(c);
        }
    }
    return out;
}
