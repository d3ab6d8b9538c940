#pragma once

#include <QString>

// An error text of the system as the operator reads it. Qt hands on the system's own words for
// most failures of a port or a file ("No such file or directory"), in English: those become
// the program's Russian words with the system's code ("Нет такого файла или каталога (код 2)").
// Any other text (Qt's own, already in Russian where Qt's translation is loaded) stays as it is.
QString systemErrorText(const QString &text);
