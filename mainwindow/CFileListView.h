#pragma once

#include <QTableView>
#include <QVector>

// The rows of a table view as high as its font needs, after a change of the font.
void rowHeightsForFont(QTableView *view);

// A list of the main window: whole rows selected (one at a time if singleSelection), no row
// numbers, and columns as narrow as their widths in characters make them.
void setUpListView(QTableView *view, bool singleSelection);

// A list of telegram files. Each column is so many characters wide (digits "0" in the view's
// font) plus the cell's margins, so that so many characters show whole. The file-name column
// has its room first: as wide as the longest name listed needs (its characters while the list
// is empty), as far as the view's width allows. Where the view is narrower the other columns
// give up room first, down to the widest text they show (or their caption), and then a name is
// elided in its middle, so the number at its end stays in view. The last column takes what
// room is over (the vertical scroll bar's too while it is hidden). The columns always fit the
// view, so a click never scrolls it sideways.

class CFileListView : public QTableView
{
    Q_OBJECT

public:
    explicit CFileListView(bool singleSelection);

    // Widths in characters, one per column; nameColumn is the file-name column.
    void setColumns(const QVector<int> &widthChars, int nameColumn);

    // The room a cell needs beside its text.
    int cellMargins() const;
    // The width that shows every column, the longest name whole: frame, columns and the
    // vertical scroll bar.
    int wantedWidth() const;
    // The least width that still shows the longest name whole: the other columns at the widest
    // text they show (or their caption).
    int namesWholeWidth() const;
    QSize sizeHint() const override;

    // Lays the columns out again for the names now listed.
    void updateColumns();
    // The same once the event loop runs, however often asked before it.
    void scheduleColumns();

signals:
    // The longest name listed changed the width the view wants.
    void wantedWidthChanged();

protected:
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void setModel(QAbstractItemModel *model) override;

private:
    int textWidth(const QString &text) const;
    int charsWidth(int chars) const;
    int scrollBarWidth() const;
    void measure();
    void layoutColumns();

    QVector<int> chars;
    QVector<int> wanted; // per column
    QVector<int> least;
    int nameColumn = -1;
    int lastWanted = -1;
    bool columnsScheduled = false;
};
