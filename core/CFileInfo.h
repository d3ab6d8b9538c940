#pragma once

#include <QDateTime>
#include <QString>

// Send record of an outgoing telegram file, kept beside it in file + ".dat":
// one UTF-8 line "abonent|C/S|dd.MM.yyyy hh:mm|q/u|tries|B/N|info".
class CFileInfo
{
public:
    QString abonent;
    int tries = 0;
    bool centre = false;
    QDateTime startTime;
    bool qMark = false;
    bool bad = false;
    QString info;

    // Writes the record beside the telegram file (temporary file + rename); false on failure.
    bool Save(const QString& file) const;
    // Fills every field; false (and the defaults) when there is no record.
    bool Load(const QString& file);
    // The fields of a file without a record: centre, now, one try, "u", not bad, no text.
    void setDefaults();
    // Deletes the record file.
    static bool Remove(const QString& file);
    // Sets the bad flag in the file's record (made when missing); false when it is not written.
    static bool markBad(const QString& file);

    static QString recordPath(const QString& file) { return file + QStringLiteral(".dat"); }
    // The record line as Save writes it.
    QString toLine() const;
    // Fills the fields from a record line (as Load does after reading it).
    void fromLine(const QString& line);

    bool operator==(const CFileInfo& o) const;
    bool operator!=(const CFileInfo& o) const { return !(*this == o); }
};
