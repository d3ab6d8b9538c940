/*
 * Breaks a caption into lines when the widget is narrower than its one-line size hint, and tells
 * the layout what height those lines need. The one-line hint is the measure throughout: around()
 * takes the caption out of it, and what remains serves the least width and the height for a width
 * alike. Painting and hit testing ask wrapped() and leave the work to QCheckBox while the caption
 * fits.
 */
#include "widgets/WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

const int wrapFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

// The caption as the box shows it, without the accelerator mark.
QString shown(const QString &caption)
{
    QString text = caption;
    return text.remove(QLatin1Char('&'));
}

} // namespace

WrapCheckBox::WrapCheckBox(const QString &caption) : QCheckBox(caption)
{
    // Minimum makes the hint the least height but lets the layout give more for further lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrapCheckBox::around() const
{
    // A hint of 120 by 20 with a caption 100 wide in a font 16 high leaves 20 by 4.
    const QSize one = sizeHint();
    const QFontMetrics fm = fontMetrics();
    return QSize(one.width() - fm.horizontalAdvance(shown(text())), one.height() - fm.height());
}

bool WrapCheckBox::wrapped() const
{
    return width() < sizeHint().width();
}

QSize WrapCheckBox::minimumSizeHint() const
{
    int widest = 0;
    for (const QString &word : shown(text()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = qMax(widest, fontMetrics().horizontalAdvance(word));
    // With 20 around the caption and words 40 and 55 wide the least width is 75; qMin keeps it
    // from passing the one-line hint.
    return QSize(qMin(sizeHint().width(), around().width() + widest), sizeHint().height());
}

int WrapCheckBox::heightForWidth(int width) const
{
    if (width >= sizeHint().width())
        return sizeHint().height();
    const QSize beside = around();
    // The height of 100000 only leaves room for the lines, and qMax keeps the text width positive
    // when the indicator alone fills the box. At width 80 with 20 by 4 around, the text gets 60;
    // two lines of 16 then need 32 + 4 = 36.
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, qMax(1, width - beside.width()), 100000),
                                                   wrapFlags, text());
    return qMax(sizeHint().height(), lines.height() + beside.height());
}

void WrapCheckBox::paintEvent(QPaintEvent *event)
{
    if (!wrapped()) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect caption = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    caption.setRight(rect().right());
    option.text.clear(); // the indicator alone; the caption in lines beside it
    p.drawControl(QStyle::CE_CheckBox, option);
    style()->drawItemText(&p, caption, wrapFlags, palette(), isEnabled(), text(), QPalette::WindowText);
}

bool WrapCheckBox::hitButton(const QPoint &pos) const
{
    // Wrapped, a click anywhere in the widget counts, so that the further caption lines toggle the
    // box too.
    return wrapped() ? rect().contains(pos) : QCheckBox::hitButton(pos);
}
