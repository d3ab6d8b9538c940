/*
 * Gives layouts their margins and spacing through setTight(), mostly from the constructors.
 * QVBoxLayoutLeast goes further and changes the height for width and the size hint it reports.
 */
#include "widgets/layouts.h"

namespace {
void setTight(QLayout *layout, int margin)
{
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(2);
}
} // namespace

QGridLayout0::QGridLayout0() { setTight(this, 0); }
QGridLayout0::~QGridLayout0() = default;

QHBoxLayout0::QHBoxLayout0() { setTight(this, 0); }
QHBoxLayout0::~QHBoxLayout0() = default;

QHBoxLayout1::QHBoxLayout1() { setTight(this, 1); }
QHBoxLayout1::~QHBoxLayout1() = default;

QVBoxLayout0::QVBoxLayout0() { setTight(this, 0); }
QVBoxLayout0::~QVBoxLayout0() = default;

QVBoxLayout1::QVBoxLayout1() { setTight(this, 1); }
QVBoxLayout1::~QVBoxLayout1() = default;

int QVBoxLayoutLeast::heightForWidth(int width) const
{
    if (measuring)
        return QVBoxLayout0::heightForWidth(width);
    // minimumHeightForWidth() calls the virtual heightForWidth() again. The flag sends that inner
    // call to the base; without it the two would call each other without end.
    measuring = true;
    const int least = minimumHeightForWidth(width);
    measuring = false;
    return least;
}

QSize QVBoxLayoutLeast::sizeHint() const
{
    const QSize hint = QVBoxLayout0::sizeHint();
    // Only the width drops to the minimum; the height stays the ordinary hint.
    return leastWidth ? QSize(minimumSize().width(), hint.height()) : hint;
}

QGridLayout1::QGridLayout1() { setTight(this, 1); }
QGridLayout1::~QGridLayout1() = default;

QVBoxLayoutMS::QVBoxLayoutMS() = default;
QVBoxLayoutMS::~QVBoxLayoutMS() = default;

QVBoxLayoutMS *newVBoxLayout()
{
    auto *layout = new QVBoxLayoutMS;
    // The class sets no margins itself, so they come from this call alone.
    setTight(layout, 4);
    return layout;
}
