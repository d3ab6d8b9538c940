#pragma once

class QCoreApplication;

// Qt's own Russian translation, from Qt's translations directory, so that the standard buttons
// ("Да", "Нет", "Отмена"), the context menus of the text fields, Qt's own dialogs and the
// serial port's texts speak Russian. False, with a warning line on standard error, when it
// cannot be loaded; Qt's texts then stay English.
bool installQtTranslation(QCoreApplication &app);
