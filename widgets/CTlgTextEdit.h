#pragma once

#include <QColor>
#include <QPlainTextEdit>

// The editor body: typed and pasted text becomes telegraph text, lines are kept within
// maxLineLength counted characters (register and line marks take no room) by word wrap or
// hard breaks, and a faint vertical line marks the limit.
class CTlgTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CTlgTextEdit(QWidget *parent);
    ~CTlgTextEdit() override;

    bool wordWrap = true; // break at a word boundary (true) or at the cursor (false)
    int limitX = 0;       // x of the limit line in the viewport; 0 = no line
    int maxLineLength = 0; // counted characters per line; 0 or less = no limit
    QColor limitColor = QColor(200, 200, 200, 150);

    // Sets the limit; the limit line stands at the width of n + 1 digits "0" (in the body's
    // font, also after it changes).
    void setMaxLineLength(int n);
    int cursorLine() const; // block of the cursor, 0-based
    int cursorPos() const;  // column of the cursor in its block, 0-based
    // Keeps the cursor's line within the limit.
    void checkAndWrapLine();
    // Re-flows and upper-cases the whole text; true when it changed anything. Emits no
    // textChanged.
    bool formatText();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void placeLimit();
};
