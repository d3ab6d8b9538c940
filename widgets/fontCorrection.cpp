#include "widgets/fontCorrection.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QtMath>

void applyFontCorrection(int basePointSize, int correction)
{
    QFont font = QApplication::font();
    const int size = qMax(1, basePointSize + correction);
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
        return basePointSize > 0 && now > basePointSize ? qreal(now) / basePointSize : 1.0;
    }

    int basePointSize;
};

// Sets its widget's width anew when the widget's font or style changes.
class KeptWidth : public QObject
{
public:
    KeptWidth(QWidget *w, std::function<int(QWidget *)> width, WidthKind kind)
        : QObject(w), kind(kind), width(std::move(width))
    {
        apply(w);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            apply(static_cast<QWidget *>(watched));
        return false;
    }

    const WidthKind kind;

private:
    void apply(QWidget *w) const
    {
        switch (kind) {
        case WidthKind::Fixed:
            w->setFixedWidth(width(w));
            break;
        case WidthKind::Minimum:
            w->setMinimumWidth(width(w));
            break;
        case WidthKind::Maximum:
            w->setMaximumWidth(width(w));
            break;
        case WidthKind::MinimumHeight:
            w->setMinimumHeight(width(w));
            break;
        case WidthKind::FixedHeight:
            w->setFixedHeight(width(w));
            break;
        }
    }

    std::function<int(QWidget *)> width;
};

} // namespace

QStyle *createProgramStyle(int basePointSize)
{
    return new CScaledStyle(QStyleFactory::create(QStringLiteral("windows")), basePointSize);
}

void keepWidth(QWidget *w, std::function<int(QWidget *)> width, WidthKind kind)
{
    const auto height = [](WidthKind k) { return k == WidthKind::MinimumHeight || k == WidthKind::FixedHeight; };
    for (QObject *child : w->children())
        if (auto *old = dynamic_cast<KeptWidth *>(child); old && height(old->kind) == height(kind)) {
            w->removeEventFilter(old);
            delete old;
        }
    w->installEventFilter(new KeptWidth(w, std::move(width), kind));
}

void setFixedWidthForText(QWidget *w, const QString &sample)
{
    keepWidth(w, [sample](QWidget *widget) { return widget->fontMetrics().horizontalAdvance(sample); });
}

void setFixedWidthInChars(QWidget *w, int n)
{
    setFixedWidthForText(w, QString(qMax(0, n), QLatin1Char('0')));
}
