#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

// What keeps a shown window's controls from the operator on a screen of the given size, each
// as one line naming the window, the control (object name or class and caption) and the fault:
// - the window opens larger than the screen, or cannot be made as small as the screen (its
//   minimum size is larger);
// - a control lies outside the window, or outside a widget it sits in, where no scroll area
//   can bring it into view (inside a scroll area it counts as reachable, as long as the area
//   can scroll that way and shows some of its contents);
// - a caption or a field is cut: a button, check box, label or group box narrower or lower
//   than it needs, a field narrower than the text it shows, a field for at most 32 characters
//   (an editable combo box, or a line edit of a fixed width) narrower than its longest value
//   in digits, a tab bar without scroll buttons whose tabs do not fit;
// - a cell of a list elided although the room beside it (right of the last column, and the
//   columns that show nothing) would hold its text; in a dialog, and in the main window with
//   inView, any cell elided, and any cell of a list's first column cut at the list's right edge;
// - a column header whose text, with the sort indicator and the header's margins, is wider than
//   its section; a table that scrolls sideways although the screen has the room to show it whole
//   beside the window;
// - in the main window, and in every window with wholeWidth, a page or panel that has to scroll
//   sideways; in a dialog, a page that scrolls either way although the screen has the room to
//   show it whole;
// - with inView (the main window at a font it can hold), anything the operator must see without
//   scrolling the page: a push button or combo box of a tab page (the editor's scrolling rows
//   aside) not wholly in view, the status panel's states not whole, a rows
//   area that keeps a row whole showing none (the editor's rows above the body), the row the
//   index warning names not whole, the editor's body showing fewer than its four lines.
// Every page of every tab widget is shown in turn, with the window shrunk to the screen where
// it opened larger.
QStringList reachProblems(QWidget *window, const QString &name, const QSize &screen, bool mainWindow,
                          bool inView = false, bool wholeWidth = false);
