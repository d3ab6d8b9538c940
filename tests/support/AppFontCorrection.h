#pragma once

#include <QApplication>
#include <QFont>

// The application font replaced for the life of the object; the font before it comes back at
// its end.
class AppFont
{
public:
    explicit AppFont(const QFont &font) : saved(QApplication::font()) { QApplication::setFont(font); }
    ~AppFont() { QApplication::setFont(saved); }

    AppFont(const AppFont &) = delete;
    AppFont &operator=(const AppFont &) = delete;

protected:
    QFont saved;
};

// The application font enlarged by some points, as the setting fontSizeCorrect does at start.
class AppFontCorrection : public AppFont
{
public:
    explicit AppFontCorrection(int points) : AppFont(enlarged(points)) {}

private:
    static QFont enlarged(int points)
    {
        QFont font = QApplication::font();
        font.setPointSize(font.pointSize() + points);
        return font;
    }
};
