#pragma once

#include "widgets/CTlgTextEdit.h"

// The editor's body: it asks for no more height than its least, so that the rows around it keep
// theirs where the page has the room, and takes all the room that is over. Its least height
// shows four lines of its font, and the scroll bar under them while a line is longer than the
// body is wide; it follows a font change.
class EditorBody : public CTlgTextEdit
{
    Q_OBJECT

public:
    EditorBody();
    QSize sizeHint() const override;

    static constexpr int lines = 4;

protected:
    bool event(QEvent *event) override;

private:
    void keepLines();
};
