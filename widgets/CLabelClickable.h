#pragma once

#include <QLabel>

// A label that reports every mouse press, with any button.
class CLabelClickable : public QLabel
{
    Q_OBJECT

public:
    explicit CLabelClickable(const QString &text, QWidget *parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CLabelClickable() override;

signals:
    void clicked();

protected:
    // Emits clicked(); the press is not passed on to QLabel.
    void mousePressEvent(QMouseEvent *event) override;
};
