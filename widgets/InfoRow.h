#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;

// The editor's row of the cursor position and the warnings. The size warning takes the room the
// row has over, its text in the middle; where that is too little for it on one line (a large
// font), it goes under the row at the page's width and wraps there, so that it never widens the
// page.
class InfoRow : public QWidget
{
public:
    InfoRow(QLabel *info, QLabel *index, QLabel *size);

    bool sizeWarningUnder() const { return sizeUnder; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A new text or font of a label asks the row for a new layout: the warning may need the
    // other arrangement.
    bool event(QEvent *event) override;

private:
    void arrange();
    void place(bool under);

    QLabel *info;
    QLabel *index;
    QLabel *size;
    QGridLayout *grid = nullptr;
    bool sizeUnder = false;
};
