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

// The page layout of the settings dialog; made by newVBoxLayout.
class QVBoxLayoutMS : public QVBoxLayout
{
public:
    QVBoxLayoutMS();
    ~QVBoxLayoutMS() override;
};

// A new page layout with margin 4 and spacing 2; the caller installs it, which then owns it.
QVBoxLayoutMS *newVBoxLayout();
