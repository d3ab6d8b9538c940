#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

// A tab page. In its scroll area it asks, for a width, only the height its widgets cannot do
// without (rows of buttons wrapped, parts that give way at their least), so that it scrolls only
// when that does not fit.
class TabPage : public QWidget
{
public:
    int heightForWidth(int width) const override;
};

// A tab page that scrolls when the window is smaller than the page needs (a large font). Keys
// stay with the page's widgets and the window; it takes no focus of its own. The field the
// operator works in is scrolled into view.
//
// Its vertical scroll bar shows only when the page does not fit at the area's whole width: a bar
// that narrows the page never keeps itself shown by the rows it makes wrap.
class PageScroll : public QScrollArea
{
    Q_OBJECT

public:
    explicit PageScroll(QWidget *page);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Sees the page's events: the scroll area filters the widget it holds.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The height the page needs at a width to show without scrolling.
    virtual int neededHeight(int width) const;
    void fitBar();
};

// Rows of fields that scroll on their own where the page cannot give them their height (a large
// font), so that what lies beside them stays in view. A row is a visible child widget of the
// contents. The area asks for the rows' height at its width (they wrap where it is narrow); its
// least height is one row: the row to fit, or the lowest row shown while there is none. It
// never scrolls sideways.
class RowsScroll : public PageScroll
{
    Q_OBJECT

public:
    explicit RowsScroll(QWidget *rows);

    // The row the area always has room for whole (the one a warning names). While it is shown,
    // a change of the area's size or rows that leaves no row whole in view scrolls to the
    // nearest row that is; the scroll bar's step is its height. Without a row to fit, the same
    // holds for the lowest row.
    void setRowToFit(QWidget *row);
    QWidget *rowToFit() const { return fit; }
    // Scrolls row into view, whole where it fits.
    void showRow(QWidget *row);
    // While held (null: none), row is scrolled back into view, whole or (higher than the area) its
    // top, after a change of the area's size or rows, unless the operator works in the rows.
    void holdRow(QWidget *row);
    // The rows shown, top down.
    QList<QWidget *> rows() const;
    // The rows whose every pixel is in view.
    QList<QWidget *> wholeRows() const;
    // The rows partly in view.
    QList<QWidget *> cutRows() const;
    // The greatest height up to offered, at a width, at which the area shows whole rows only
    // (the held row, or else the row to fit, among them): offered itself when all the rows fit,
    // when that row is higher than offered or when no set of rows fits.
    int wholeRowsHeight(int width, int offered) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    int neededHeight(int width) const override;

private:
    int rowsHeight(int width) const;
    int leastHeight() const;
    // Top and bottom of each row shown in the contents, at a width.
    QList<QPair<int, int>> rowSpans(int width) const;
    // A scroll position near the current one at which no row is cut (the held row whole when
    // there is one); -1: none.
    int uncutPosition() const;
    // Where no row is whole in view: scrolls to the nearest that fits.
    void keepWholeRow();
    // keepWholeRow() once the events queued now are handled, however many ask before then.
    void keepLater();

    QWidget *fit = nullptr;
    QPointer<QWidget> held;
    bool keepScheduled = false;
};
