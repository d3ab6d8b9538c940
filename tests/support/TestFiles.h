#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Everything in a file; "<missing>" when it cannot be read, so that no comparison with empty
// content passes for a file that is not there.
QByteArray readWholeFile(const QString &path);

// Writes a file whole (a settings file, a telegram); false when it could not be written.
bool writeWholeFile(const QString &path, const QByteArray &content);

// Dates a file or directory ageSeconds back, so that a directory scan takes it at once.
bool ageFile(const QString &path, int ageSeconds);

// Writes a file whole and dates it ageSeconds back.
bool writeAgedFile(const QString &path, const QByteArray &content, int ageSeconds);

// Everything in the protocol files "*.prt" in dir/prt, in name order.
QString protocolFilesText(const QString &dir);

// Seconds of the day of each service line of protocol ("hh:mm:ss text") whose text begins
// with text, in order.
QList<int> serviceLineSeconds(const QString &protocol, const QString &text);

// A value of the state file dir/lorvi_state.ini, e.g. "STATE/PK_in".
QVariant stateFileValue(const QString &dir, const QString &key);

// A value of the ini file at path as the disk holds it: read from a copy under a name of its
// own, so that no settings object of this process answers from what it wrote itself.
QVariant iniFileValueOnDisk(const QString &path, const QString &key);
