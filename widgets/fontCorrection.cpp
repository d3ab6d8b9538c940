/*
 * Sets the application font size and supplies a proxy style that enlarges indicators, scroll bars
 * and arrows to match. The two meet only in QApplication::font(): the style reads it at each query
 * of a scaled metric, so a later correction needs no new style object.
 */
#include "widgets/fontCorrection.h"

#include <QApplication>
#include <QFont>
#include <QProxyStyle>
#include <QStyleFactory>

void applyFontCorrection(int basePointSize, int correction)
{
    QFont font = QApplication::font();
    const int size = qMax(1, basePointSize + correction);
    // A font sized in pixels reports a point size of -1 and is left alone.
    if (basePointSize <= 0 || font.pointSize() <= 0 || font.pointSize() == size)
        return;
    font.setPointSize(size);
    QApplication::setFont(font);
}

namespace {

class CScaledStyle : public QProxyStyle
{
public:
    CScaledStyle(QStyle *base, int basePointSize) : QProxyStyle(base), basePointSize(basePointSize) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_ScrollBarExtent:
        case PM_ScrollBarSliderMin:
        case PM_TabBarScrollButtonWidth:
        case PM_MenuButtonIndicator:
        case PM_SplitterWidth:
            // With a base of 10 points and a font of 15, a metric of 13 becomes qRound(19.5) = 20.
            return qRound(size * scale());
        default:
            return size;
        }
    }

private:
    // The application font's size to the size the style was made for; never below 1.
    qreal scale() const
    {
        const int now = QApplication::font().pointSize();
        // A smaller font, a pixel-sized one or a base of 0 gives 1.0, so the metrics stay as the
        // base style has them.
        return basePointSize > 0 && now > basePointSize ? qreal(now) / basePointSize : 1.0;
    }

    int basePointSize;
};

} // namespace

QStyle *createProgramStyle(int basePointSize)
{
    // The proxy takes ownership of the base style; the proxy itself is handed to the caller.
    return new CScaledStyle(QStyleFactory::create(QStringLiteral("windows")), basePointSize);
}
