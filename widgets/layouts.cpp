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

QGridLayout1::QGridLayout1() { setTight(this, 1); }
QGridLayout1::~QGridLayout1() = default;

QVBoxLayoutMS::QVBoxLayoutMS() = default;
QVBoxLayoutMS::~QVBoxLayoutMS() = default;

QVBoxLayoutMS *newVBoxLayout()
{
    auto *layout = new QVBoxLayoutMS;
    setTight(layout, 4);
    return layout;
}
