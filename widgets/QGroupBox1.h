#pragma once

#include <QGroupBox>

// A plain group box with a title, created without a parent.
class QGroupBox1 : public QGroupBox
{
public:
    explicit QGroupBox1(const QString &title);
    ~QGroupBox1() override;
};
