#pragma once

#include <QByteArray>
#include <QString>

class CFileInfo;

// New outgoing telegram files in the output directory, named from the day, a letter and the
// day's file number: never written over an existing file or send record.

// date + letter + the number's last three digits + suffix (direct mode: "." + send time).
QString outgoingFileName(const QString &date, const QString &letter, int number,
                         const QString &suffix = QString());

// A name is taken while the file, its new-marked form or its send record exists in dir.
bool outgoingNameTaken(const QString &dir, const QString &name);

struct OutgoingFile
{
    QString path;   // the written file; empty when nothing was written
    int number = 0; // the number its name took
    bool ok() const { return !path.isEmpty(); }
};

// Writes data as a new file in dir under the first free name from number `first` on (at most
// one round of the three digits); each taken name passed over gets an information line. With
// a record, the record is saved beside the file, and a record that cannot be saved removes the
// file again. Every failure gets an error line; nothing is left half-written.
OutgoingFile writeOutgoingFile(const QString &dir, const QString &date, const QString &letter,
                               int first, const QString &suffix, const QByteArray &data,
                               const CFileInfo *record);
