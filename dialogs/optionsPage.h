#pragma once

// Small builders shared by the pages of the settings dialog.

#include "widgets/layouts.h"

#include <QCheckBox>
#include <QComboBox>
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

inline QCheckBox *checkBox(const QString &caption, bool on)
{
    auto *box = new QCheckBox(caption);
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

} // namespace optionsPage
