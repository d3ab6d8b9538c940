#pragma once

#include <QLayout>
#include <QList>

// A column of parts, top down, margin 0 and spacing 2, each as wide as the column. Where the
// column is lower than its parts ask, the parts that give way take less, down to their least
// height, in turn: a part of a later turn gives way before one of an earlier turn. Parts that
// keep their height take the height they ask for at the column's width (a row of buttons that
// wraps), the filler its least height and whatever is left over. Rows that scroll on their own
// (RowsScroll) take only a height at which they show whole rows. The column asks, at a width,
// for the least height of it all, so that the page holding it scrolls only when even that does
// not fit.
class GiveWayLayout : public QLayout
{
public:
    GiveWayLayout();
    ~GiveWayLayout() override;

    // A part that keeps the height it asks for.
    void addKeeping(QWidget *w);
    // A part that gives way; turn 1 gives way last.
    void addGivingWay(QWidget *w, int turn);
    // The part that takes the room left over (one per column).
    void addFiller(QWidget *w);

    // The heights the parts get at a size, in the order added (0 for a hidden part).
    QList<int> heightsFor(const QSize &size) const;

    void addItem(QLayoutItem *item) override; // keeps its height
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    enum Kind { Keeping, GivingWay, Filler };
    struct Part
    {
        QLayoutItem *item;
        Kind kind;
        int turn;
    };
    void add(QWidget *w, Kind kind, int turn);
    int wanted(const Part &p, int width) const;
    int least(const Part &p, int width) const;
    int spacingTotal() const;
    // The parts' heights summed with the spacing: at their least, or (the filler aside) as asked.
    int columnHeight(int width, bool atLeast) const;
    // The parts' sizes one above the other: the widest, and the heights summed with the spacing.
    QSize stacked(QSize (QLayoutItem::*size)() const) const;

    QList<Part> parts;
};
