#pragma once

#include <QPlainTextEdit>

// The text of the file selected in a list tab: read-only, in the telegram font. Where it is
// narrower than a telegram line of 69 characters (the list beside it taking the room its names
// need, a large font) its lines wrap, so that a telegram reads without scrolling sideways. It
// gives way to the list and to its buttons down to twelve characters and two lines; both
// follow a font change.
class ListText : public QPlainTextEdit
{
public:
    ListText();

    // The width that shows a telegram line of 69 characters without wrapping: the line, the
    // document's margins, the frame, the cursor and the vertical scroll bar.
    static int lineWidth(const QPlainTextEdit *text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitWrap();
    void keepLeast();
};
