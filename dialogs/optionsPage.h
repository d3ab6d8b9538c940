#pragma once

// Small builders shared by the pages of the settings dialog.

#include "widgets/QFlowLayout1.h"
#include "widgets/WrapCheckBox.h"
#include "widgets/layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QStyle>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace optionsPage {

inline QVBoxLayout *layoutOf(QWidget *page)
{
    return static_cast<QVBoxLayout *>(page->layout());
}

// A non-editable combo whose current index is index; one outside the items leaves no
// current item.
inline QComboBox *indexCombo(const QStringList &items, int index)
{
    auto *combo = new QComboBox;
    combo->addItems(items);
    combo->setCurrentIndex(index);
    return combo;
}

// Its caption wraps where the page is narrower than it (a large font).
inline QCheckBox *checkBox(const QString &caption, bool on)
{
    auto *box = new WrapCheckBox(caption);
    box->setChecked(on);
    return box;
}

// A new row (margin 1, spacing 2) at the end of a page or group layout.
inline QHBoxLayout *row(QVBoxLayout *page)
{
    auto *r = new QHBoxLayout1;
    page->addLayout(r);
    return r;
}

// A row as row() makes it that goes on in further lines where the page is narrower (a large
// font); its pieces (piece()) stay whole.
inline QFlowLayout1 *flowRow(QVBoxLayout *page)
{
    auto *r = new QFlowLayout1;
    page->addLayout(r);
    return r;
}

// The row of a group box, wrapping as flowRow() does, spaced as the box's own row would be.
inline QFlowLayout1 *groupRow(QGroupBox *box)
{
    auto *r = new QFlowLayout1;
    const QStyle *s = box->style();
    r->setContentsMargins(s->pixelMetric(QStyle::PM_LayoutLeftMargin), s->pixelMetric(QStyle::PM_LayoutTopMargin),
                          s->pixelMetric(QStyle::PM_LayoutRightMargin), s->pixelMetric(QStyle::PM_LayoutBottomMargin));
    r->setSpacing(s->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    box->setLayout(r);
    return r;
}

// Widgets that stay together on one line of a row that wraps (a caption, its field, its unit),
// spaced as the row.
inline QHBoxLayout *piece(QFlowLayout1 *row)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout0;
    l->setSpacing(row->spacing());
    w->setLayout(l);
    row->addWidget(w);
    return l;
}

} // namespace optionsPage
