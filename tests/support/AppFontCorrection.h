#pragma once

#include <QApplication>
#include <QFont>

// The application font enlarged by some points, as the setting fontSizeCorrect does at start,
// for the life of the object; the font before it comes back at its end.
class AppFontCorrection
{
public:
    explicit AppFontCorrection(int points) : saved(QApplication::font())
    {
        QFont font = saved;
        font.setPointSize(saved.pointSize() + points);
        QApplication::setFont(font);
    }
    ~AppFontCorrection() { QApplication::setFont(saved); }

    AppFontCorrection(const AppFontCorrection &) = delete;
    AppFontCorrection &operator=(const AppFontCorrection &) = delete;

private:
    QFont saved;
};
