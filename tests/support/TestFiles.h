#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Writes a file whole (a settings file, a telegram); false when it could not be written.
bool writeWholeFile(const QString &path, const QByteArray &content);

// Writes a file whole and dates it ageSeconds back, so that a directory scan takes it at once.
bool writeAgedFile(const QString &path, const QByteArray &content, int ageSeconds);

// Everything in the protocol files "*.prt" in dir/prt, in name order.
QString protocolFilesText(const QString &dir);

// A value of the state file dir/lorvi_state.ini, e.g. "STATE/PK_in".
QVariant stateFileValue(const QString &dir, const QString &key);
