#pragma once

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Layouts with the program's tight spacing fixed at construction: margin 0 or 1, spacing 2
// (the settings pages: margin 4, through newVBoxLayout). They take no parent; each is put into
// a widget or another layout afterwards.

class QGridLayout0 : public QGridLayout
{
public:
    QGridLayout0();
    ~QGridLayout0() override;
};

class QHBoxLayout0 : public QHBoxLayout
{
public:
    QHBoxLayout0();
    ~QHBoxLayout0() override;
};

class QHBoxLayout1 : public QHBoxLayout
{
public:
    QHBoxLayout1();
    ~QHBoxLayout1() override;
};

class QVBoxLayout0 : public QVBoxLayout
{
public:
    QVBoxLayout0();
    ~QVBoxLayout0() override;
};

class QVBoxLayout1 : public QVBoxLayout
{
public:
    QVBoxLayout1();
    ~QVBoxLayout1() override;
};

class QGridLayout1 : public QGridLayout
{
public:
    QGridLayout1();
    ~QGridLayout1() override;
};

// A column (margin 0, spacing 2) that asks the layout it stands in only for the height its
// widgets cannot do without at a width (rows that wrap, parts at their least), as a tab page
// asks its scroll area; with leastWidth also only for its least width, so that what stands
// beside it has the room it asks for first.
class QVBoxLayoutLeast : public QVBoxLayout0
{
public:
    explicit QVBoxLayoutLeast(bool leastWidth = false) : leastWidth(leastWidth) {}
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    bool leastWidth;
    mutable bool measuring = false; // the box's least height asks its height for width
};

// The page layout of the settings dialog; made by newVBoxLayout.
class QVBoxLayoutMS : public QVBoxLayout
{
public:
    QVBoxLayoutMS();
    ~QVBoxLayoutMS() override;
};

// A new page layout with margin 4 and spacing 2; the caller installs it, which then owns it.
QVBoxLayoutMS *newVBoxLayout();
