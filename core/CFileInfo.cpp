/*
 * Keeps the sending record of a telegram as one line of text in a file of its own, whose path
 * recordPath derives from the telegram's. Save and Load go through toLine and fromLine, which must
 * agree on the order of the seven fields.
 */
#include "core/CFileInfo.h"

#include "core/CTime.h"
#include "core/telegramFiles.h"

#include <QFile>
#include <QStringList>

QString CFileInfo::toLine() const
{
    return abonent + (centre ? QStringLiteral("|C|") : QStringLiteral("|S|")) +
           startTime.toString(CTime::formatDD_MM_YYYY_HH_MM) + (qMark ? QStringLiteral("|q|") : QStringLiteral("|u|")) +
           QString::number(tries) + (bad ? QStringLiteral("|B|") : QStringLiteral("|N|")) + info;
}

void CFileInfo::fromLine(const QString& line)
{
    const QStringList f = line.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    // A field missing from a short line reads as empty, which gives false for the flags and 0 for
    // tries.
    auto field = [&](int i) { return i < f.size() ? f.at(i) : QString(); };
    abonent = field(0);
    centre = field(1) == QLatin1String("C");
    startTime = QDateTime::fromString(field(2), CTime::formatDD_MM_YYYY_HH_MM);
    qMark = field(3) == QLatin1String("q");
    tries = field(4).toInt();
    bad = field(5) == QLatin1String("B");
    // info is taken only from a line of exactly seven fields, so neither it nor abonent may
    // contain "|".
    info = f.size() == 7 ? f.at(6) : QString();
}

bool CFileInfo::Save(const QString& file) const
{
    // Written beside the telegram through a temporary file: a crash leaves the old record.
    return saveWholeFile(recordPath(file), toLine().toUtf8());
}

bool CFileInfo::Load(const QString& file)
{
    QFile in(recordPath(file));
    if (!in.open(QIODevice::ReadOnly)) {
        setDefaults();
        return false;
    }
    QByteArray line = in.readLine();
    // Anything from the first zero byte on is dropped before decoding.
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    fromLine(QString::fromUtf8(line));
    return true;
}

void CFileInfo::setDefaults()
{
    abonent.clear();
    info.clear();
    centre = true;
    startTime = Time.now;
    tries = 1;
    qMark = false;
    bad = false;
}

bool CFileInfo::Remove(const QString& file)
{
    return QFile::remove(recordPath(file));
}

bool CFileInfo::markBad(const QString& file)
{
    CFileInfo record;
    // The result can be ignored: without a readable record Load has set the defaults, and these
    // are saved with bad set.
    record.Load(file);
    record.bad = true;
    return record.Save(file);
}

bool CFileInfo::operator==(const CFileInfo& o) const
{
    return abonent == o.abonent && tries == o.tries && centre == o.centre && startTime == o.startTime &&
           qMark == o.qMark && bad == o.bad && info == o.info;
}
