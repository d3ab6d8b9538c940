#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text into a widget one key press per character, also for characters outside ASCII
// (which QTest::keyClicks refuses): the key code is the character's upper-case code, as a
// keyboard layout reports it.
inline void typeText(QWidget *widget, const QString &text,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (const QChar c : text) {
        Qt::Key key = Qt::Key(c.toUpper().unicode());
        if (c == QLatin1Char('\r'))
            key = Qt::Key_Return;
        else if (c == QLatin1Char('\n'))
            key = Qt::Key_Enter;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), modifiers);
    }
}
