#pragma once

// What a table header paints: each section's label as the style draws it (the text after any
// eliding, the rect it is drawn in, and the text's width in the font it is drawn in: bold for a
// highlighted section). A label is cut when its text is not the caption or is wider than its
// rect. Shared by the book tests.

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOptionHeader>

namespace headerpaint {

struct Label
{
    int section;
    QString caption; // the model's
    QString text;    // as painted
    int rectWidth;
    int textWidth;
    bool cut() const { return text != caption || textWidth > rectWidth; }
};

class Recorder : public QProxyStyle
{
public:
    explicit Recorder(QStyle *base) : QProxyStyle(base) {}

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_HeaderLabel)
            if (const auto *h = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
                QFont font = painter->font();
                if (h->state & State_On) // the style draws a highlighted section's label bold
                    font.setBold(true);
                labels.append({h->section, QString(), h->text, h->rect.width(),
                               QFontMetrics(font).horizontalAdvance(h->text)});
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    mutable QList<Label> labels;
};

// Paints header through a recorder over a fresh style of the application's kind (so that the
// application's stays untouched); the header takes its own style back afterwards.
inline QList<Label> paint(QHeaderView *header)
{
    auto *recorder = new Recorder(QStyleFactory::create(QApplication::style()->objectName()));
    QStyle *before = header->style() == QApplication::style() ? nullptr : header->style();
    header->setStyle(recorder);
    QImage image(header->size(), QImage::Format_ARGB32);
    header->render(&image);
    QList<Label> labels = recorder->labels;
    header->setStyle(before);
    delete recorder;
    for (Label &l : labels)
        l.caption = header->model()->headerData(l.section, header->orientation(), Qt::DisplayRole).toString();
    return labels;
}

// The labels cut, one line each.
inline QStringList cuts(const QList<Label> &labels)
{
    QStringList found;
    for (const Label &l : labels)
        if (l.cut())
            found << QStringLiteral("header \"%1\" painted as \"%2\", %3 px of text in %4")
                         .arg(l.caption, l.text)
                         .arg(l.textWidth)
                         .arg(l.rectWidth);
    return found;
}

} // namespace headerpaint
