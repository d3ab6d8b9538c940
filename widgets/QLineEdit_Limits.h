#pragma once

#include <QLineEdit>

// A line edit of at most maxLength characters (any characters), sized to that length: as wide
// as text + "00" when the text passed fills the field exactly, else as maxLength + 2 "0".
class QLineEdit_Limits : public QLineEdit
{
public:
    QLineEdit_Limits(const QString &text, int maxLength);
    ~QLineEdit_Limits() override;
};
