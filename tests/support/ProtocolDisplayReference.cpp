/*
 * Builds the expected display lines with a small state machine over the joined text. Codes up to 5
 * are marks that switch the current kind, or open an information part whose text is skipped; other
 * characters go through put(), which fills the current line and closes it at a line feed or at the
 * width.
 */
#include "tests/support/ProtocolDisplayReference.h"

#include "core/CUtils.h"

ProtocolDisplayReference referenceBuild(const QStringList &source, bool split, int width)
{
    ProtocolDisplayReference out;
    const QString text = source.join(QLatin1Char('\n'));
    int kind = 0;
    bool info = false;
    QString tx, rx;
    int txCount = 0, rxCount = 0;
    auto put = [&](QChar c, QString &line, int &count, QStringList &lines, std::vector<bool> &feeds,
                   int mark) {
        // The '>' ends the line and is itself dropped. The next line opens with the mark, which is
        // not counted: at width 2, mark 1 followed by "ABC" gives mark+"AB" (feed false), then
        // mark+"C". Register characters are kept but not counted either.
        if (c == QLatin1Char('>')) {
            lines << line;
            feeds.push_back(true);
            line = QString(QChar(mark));
            count = 0;
        } else if (c != QLatin1Char('\n')) {
            line += c;
            if (width > 0 && !CUtils::isRegister(c)) {
                ++count;
                if (count == width) {
                    lines << line;
                    feeds.push_back(false);
                    line = QString(QChar(mark));
                    count = 0;
                }
            }
        }
    };
    for (const QChar c : text) {
        const int u = c.unicode();
        if (!split) {
            if (info) {
                // Information text is dropped up to the next mark other than 3.
                if (u != 3 && u <= 5) {
                    info = false;
                    kind = u;
                    tx += c;
                }
            } else if (u == 3) {
                info = true;
            } else if (u <= 5) {
                kind = u;
                tx += c;
            } else {
                put(c, tx, txCount, out.lines, out.feeds, kind);
            }
        } else {
            if (info) {
                if (u == 3 || u > 5)
                    continue;
                info = false;
                kind = u;
                // In the split form a mark is written into the line only when it ends an
                // information part; otherwise it just chooses the list.
                if (u == 1)
                    rx += c;
                if (u == 2)
                    tx += c;
            } else if (u == 3) {
                info = true;
            } else if (u <= 5) {
                kind = u;
            } else if (kind == 1) {
                put(c, rx, rxCount, out.rxLines, out.rxFeeds, 1);
            } else if (kind == 2) {
                put(c, tx, txCount, out.lines, out.feeds, 2);
            }
        }
    }
    if (!rx.isEmpty()) {
        out.rxLines << rx;
        out.rxFeeds.push_back(false);
    }
    // What is left becomes a last line without a feed. After a closing '>' that is the mark alone,
    // so mark 1 with "AB>" yields two lines.
    if (!tx.isEmpty()) {
        out.lines << tx;
        out.feeds.push_back(false);
    }
    return out;
}
