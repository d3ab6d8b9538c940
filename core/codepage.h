#pragma once

// 8-bit code pages: the centre's code page (TAVR) used on the TCP link and for raw printing,
// Windows-1251 for raw printing, and the Latin transliteration of Cyrillic text.
// The variant of the centre's code page follows Options.nationalLanguageUse.

#include <QByteArray>
#include <QString>

// Latin strings for the Cyrillic capitals А..Я in alphabet order.
extern QString TransliterateTable[32];

// text is replaced by the bytes decoded from the centre's code page.
void QStringFromTAVR(const QByteArray& bytes, QString& text);
// bytes is replaced by the text in the centre's code page (Cyrillic written as capitals).
void TAVRFromQString(const QString& text, QByteArray& bytes);
// bytes is replaced by the text in Windows-1251, Cyrillic capitals only; other characters
// outside ASCII are dropped.
void CP1251FromQString(const QString& text, QByteArray& bytes);
// Every Cyrillic letter А..Я (either case) replaced by its Latin string.
QString QStringTransliterate(QString text);
