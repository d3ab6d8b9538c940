#pragma once

#include "widgets/PageScroll.h"

#include <QVector>
#include <QWidget>

class QGroupBox;

// The status panel: three group boxes in one row, 4 "X" high. Where the row is narrower than
// they need (a large font) a box goes on to the next row, so that the line's and the
// perforator's state (the third, which takes the rest of its row) stays in view; the rows of a
// panel so wrapped are as high as their boxes need, so that it takes no more of the window's
// height than it must. A box is never lower than it needs (a small font).
class StatusPanel : public QWidget
{
public:
    void setBoxes(QGroupBox *a, QGroupBox *b, QGroupBox *c);

    // The height of the panel at this width, the boxes placed for it.
    int arrange(int width);

private:
    QVector<QGroupBox *> boxes;
};

// Holds the status panel: as high as the panel at the window's width; it scrolls sideways only
// when the window is narrower than one box.
class StatusScroll : public PageScroll
{
    Q_OBJECT

public:
    explicit StatusScroll(StatusPanel *panel);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A new state text or font may need another arrangement.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();

    StatusPanel *panel;
};
