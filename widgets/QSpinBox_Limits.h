#pragma once

#include <QSpinBox>

// A spin box holding value within min..max, as wide as max followed by "0000" (never narrower
// than the style needs for its arrows and frame).
class QSpinBox_Limits : public QSpinBox
{
public:
    QSpinBox_Limits(int value, int min, int max);
    ~QSpinBox_Limits() override;
};
