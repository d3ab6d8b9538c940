#include "core/qtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslation(QCoreApplication &app)
{
    const QString dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    // "qt_ru" gathers the catalogues of the Qt modules (qtbase_ru and the others).
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"),
                          QStringLiteral("_"), dir)
        || !QCoreApplication::installTranslator(translator)) {
        qWarning("Qt's Russian translation was not found in %s", qPrintable(dir));
        delete translator;
        return false;
    }
    // The serial port's own texts (a port that cannot be locked or is not open) have a
    // catalogue of their own.
    auto *serialPort = new QTranslator(&app);
    if (!serialPort->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtserialport"),
                          QStringLiteral("_"), dir)
        || !QCoreApplication::installTranslator(serialPort))
        delete serialPort;
    return true;
}
