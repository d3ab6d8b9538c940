#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class COptions;

// Every field of a settings store by name (fonts in their text form, timing sets, editor
// forms and address books flattened), for comparing the store before and after a change.
QMap<QString, QVariant> optionsSnapshot(const COptions &o);

// The names whose values differ between two snapshots.
QStringList changedOptions(const QMap<QString, QVariant> &before, const QMap<QString, QVariant> &after);

// Every key of an ini file ("SECTION/key") with its value as read back.
QMap<QString, QVariant> iniSnapshot(const QString &path);
