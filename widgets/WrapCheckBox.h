#pragma once

#include <QCheckBox>

// A check box whose caption goes on in further lines, broken between words, where the box is
// narrower than its caption in one line (a large font), so that it never asks for more width
// than its longest word. As wide as its caption, it is an ordinary check box.
class WrapCheckBox : public QCheckBox
{
public:
    explicit WrapCheckBox(const QString &caption);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // What the box takes beside its caption: the indicator, the spacing and the margins.
    QSize around() const;
    bool wrapped() const;
};
