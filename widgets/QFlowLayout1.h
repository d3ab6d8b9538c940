#pragma once

#include <QLayout>
#include <QList>

// A row of buttons that wraps: margin 1 and spacing 2 like QHBoxLayout1, each widget at its
// size hint, stretches (and widgets that expand sideways) sharing the room left on their line. When the row is narrower than its
// widgets they continue on the next line, so a row of buttons never makes its window wider. A
// widget wider than the row that wraps its text (a check box's caption) takes the row's width
// and the height its lines need there.
class QFlowLayout1 : public QLayout
{
public:
    QFlowLayout1();
    ~QFlowLayout1() override;

    // A stretch: on its line it takes its share of the room the widgets leave.
    void addStretch();

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in rect (or only measures when apply is false); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items;
};
