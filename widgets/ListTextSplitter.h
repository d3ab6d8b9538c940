#pragma once

#include <QSplitter>

#include <functional>

class QPlainTextEdit;

// The splitter of a list tab: the list, then the text side (the selected file's text above its
// buttons). Until the operator moves its handle, every resize gives the text side the room a
// telegram line of 69 characters needs, the list what is left up to its own width, and the text
// side the rest.
class ListTextSplitter : public QSplitter
{
public:
    explicit ListTextSplitter(QPlainTextEdit *text);

    // The width the list wants to show its longest name whole: it has that room first, as far as
    // the text side's least width allows. wantedWidthChanged() shares the room anew (until the
    // operator moves the handle).
    void setListWidthWanted(std::function<int()> wanted);
    void wantedWidthChanged();

    // As high as the list and the text side need at that width: the text side's row of buttons
    // wraps when it is narrow.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The list's width for a splitter of that width, the operator not having moved the handle.
    int listWidthFor(int splitterWidth) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void share();

    QPlainTextEdit *text;
    std::function<int()> wanted;
    bool moved = false;
};
