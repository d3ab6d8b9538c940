/*
 * Finds a free name for a new outgoing telegram and writes the file, with an optional send record
 * beside it. writeOutgoingFile builds one candidate name per number, passes over those that
 * outgoingNameTaken reports, and hands the first free one to writeTelegramFile. The caller learns
 * the outcome from the returned OutgoingFile, whose path is filled in only after the file and any
 * record are stored.
 */
#include "core/outgoingFiles.h"

#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"

#include <QFile>
#include <QFileInfo>

QString outgoingFileName(const QString &date, const QString &letter, int number,
                         const QString &suffix)
{
    return date + letter + CUtils::StringNNN(number) + suffix;
}

bool outgoingNameTaken(const QString &dir, const QString &name)
{
    const QString path = dir + QLatin1Char('/') + name;
    // A lone send record or a new-marked file is enough to hold the name; the record's path is
    // derived from the unmarked name.
    return QFileInfo::exists(path) || QFileInfo::exists(path + Options.newFileMark)
           || QFileInfo::exists(CFileInfo::recordPath(path));
}

OutgoingFile writeOutgoingFile(const QString &dir, const QString &date, const QString &letter,
                               int first, const QString &suffix, const QByteArray &data,
                               const CFileInfo *record)
{
    OutgoingFile result;
    // The three digits give a thousand names a day.
    for (int number = first; number < first + 1000; ++number) {
        // number counts on past 999 while the name keeps three digits: from first = 998 the names
        // run 998, 999, 000, and result.number for the last is 1000.
        const QString name = outgoingFileName(date, letter, number, suffix);
        if (outgoingNameTaken(dir, name)) {
            Log.addCacheServiceString(QStringLiteral("Файл ") + name
                                          + QStringLiteral(" уже есть, взят следующий номер"),
                                      ProtocolInfo, true);
            continue;
        }
        const QString path = writeTelegramFile(dir, name, data, TakenName::Refuse, false);
        if (path.isEmpty()) {
            // Someone else took the name in the meantime: go on; otherwise the write failed.
            if (outgoingNameTaken(dir, name))
                continue;
            Log.addCacheServiceString(QStringLiteral("Ошибка записи файла ") + dir
                                          + QLatin1Char('/') + name,
                                      ProtocolError, true);
            return result;
        }
        // A null record skips this step. If saving fails, the telegram file just written goes too,
        // and result still has an empty path, so ok() is false.
        if (record && !record->Save(path)) {
            QFile::remove(path);
            Log.addCacheServiceString(QStringLiteral("Ошибка записи файла ")
                                          + CFileInfo::recordPath(path)
                                          + QStringLiteral(", файл ") + path
                                          + QStringLiteral(" удален"),
                                      ProtocolError, true);
            return result;
        }
        result.path = path;
        result.number = number;
        return result;
    }
    Log.addCacheServiceString(QStringLiteral("Нет свободного имени для файла ") + date + letter
                                  + QStringLiteral("NNN") + suffix,
                              ProtocolError, true);
    return result;
}
