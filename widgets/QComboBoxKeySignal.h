#pragma once

#include <QComboBox>

class QKeyEvent;

// A combo box that reports each key press before its own key handling, which always follows.
class QComboBoxKeySignal : public QComboBox
{
    Q_OBJECT

public:
    explicit QComboBoxKeySignal(QWidget *parent);
    ~QComboBoxKeySignal() override;

signals:
    void keyPress(QKeyEvent *e);

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
