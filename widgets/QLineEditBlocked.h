#pragma once

#include <QLineEdit>
#include <QPalette>

// A line edit the program locks read-only with a window-coloured background; the operator
// unlocks it and locks it again by double-clicking. Locked, Tab passes it by (a click still
// gives it the focus, to select and copy).
class QLineEditBlocked : public QLineEdit
{
    Q_OBJECT

public:
    QLineEditBlocked();
    ~QLineEditBlocked() override;

    QPalette savedPalette; // the palette at construction, restored when unlocked

    // Locks an editable field; emits blocked() in every case, also when it was locked already.
    void setBlocked();
    // Unlocks a locked field and restores savedPalette.
    void setUnBlocked();

signals:
    void blocked();

protected:
    // Toggles the lock; the base never sees the double click (no word gets selected).
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
