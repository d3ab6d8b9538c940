/*
 * Checks telegrams against the event lines of a simulated centre. The lines are split at blanks
 * and told apart by their first word and word count: TLG-RX with four words for a telegram taken,
 * TLG-SENT with six for one sent; other lines are skipped. Texts are compared by textSha, so its
 * hex form must match the one on the lines. takenOnceInTurn works on the list from centreTaken,
 * while filedNumbers gathers the TLG-SENT lines itself.
 */
#include "tests/support/CentreLines.h"

#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>

QByteArray textSha(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QList<QPair<int, QByteArray>> centreTaken(SimPeer &centre)
{
    QList<QPair<int, QByteArray>> r;
    for (const QString &l : centre.lines()) {
        const QStringList w = l.split(QLatin1Char(' '));
        if (w.first() == QLatin1String("TLG-RX") && w.size() == 4)
            r << qMakePair(w.at(1).toInt(), w.at(3).toLatin1());
    }
    return r;
}

QString takenOnceInTurn(SimPeer &centre, const QHash<QByteArray, QString> &queued, int count,
                        const QString &sentDir)
{
    const QList<QPair<int, QByteArray>> taken = centreTaken(centre);
    // Comes before the loop, which reads taken.at(i) for each i below count.
    if (taken.size() != count)
        return QStringLiteral("the centre took %1 telegrams, not %2").arg(taken.size()).arg(count);
    QSet<QByteArray> seen;
    for (int i = 0; i < count; ++i) {
        const QByteArray &sha = taken.at(i).second;
        if (taken.at(i).first != i + 1)
            return QStringLiteral("telegram %1 taken as %2").arg(i + 1).arg(taken.at(i).first);
        if (!queued.contains(sha))
            return QStringLiteral("a text the queue did not hold");
        if (seen.contains(sha))
            return QStringLiteral("a text taken twice: ") + queued.value(sha);
        seen.insert(sha);
        // The number is padded to three digits: telegram 7 is looked for as name.007.
        const QString filed = sentDir + QLatin1Char('/') + queued.value(sha) + QLatin1Char('.')
                              + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(filed))
            return QStringLiteral("not filed: ") + filed;
    }
    return QString();
}

QList<int> filedNumbers(const QString &inpDir, SimPeer &centre)
{
    struct Version
    {
        int length;
        QByteArray sha;
        QString timeGroup;
    };
    // One number can have been sent in several versions, so all of them are kept and a file may
    // match any one.
    QMultiHash<int, Version> sent;
    for (const QString &line : centre.lines()) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.size() == 6 && w.first() == QLatin1String("TLG-SENT"))
            sent.insert(w.at(1).toInt(), Version{w.at(3).toInt(), w.at(4).toLatin1(), w.at(5)});
    }
    QList<int> numbers;
    const QDir inp(inpDir);
    for (const QString &day : inp.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir d(inp.filePath(day));
        for (const QString &name : d.entryList(QDir::Files)) {
            // A name without a dot is read whole; if it is no number it gives 0, which passes only
            // if the centre sent a telegram 0.
            const int n = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toInt();
            const QString content = QString::fromUtf8(readWholeFile(d.filePath(name)));
            bool whole = false;
            // The first length characters must hash to the version sent, and the rest must begin
            // its time group. With length 100 and group 1234, a file of 102 characters ending in
            // 12 passes, as does one ending right at 100; a file cut shorter fails on the hash.
            for (const Version &v : sent.values(n))
                whole = whole
                        || (textSha(content.left(v.length)) == v.sha && v.timeGroup.startsWith(content.mid(v.length)));
            if (!whole || numbers.contains(n)) {
                qWarning("not one whole telegram: %s (%lld characters)", qPrintable(name),
                         static_cast<long long>(content.size()));
                return {-1};
            }
            numbers << n;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> oneTo(int n)
{
    QList<int> r;
    for (int i = 1; i <= n; ++i)
        r << i;
    return r;
}
