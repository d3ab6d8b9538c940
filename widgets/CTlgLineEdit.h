#pragma once

#include <QLineEdit>

// A one-line field that takes typed text as telegraph text: upper case, with the characters
// the line lacks spelled out or replaced.
class CTlgLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CTlgLineEdit(QWidget *parent);
    ~CTlgLineEdit() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};
