#include "widgets/fieldWidth.h"

#include "widgets/fontCorrection.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

int fieldWidthFor(const QLineEdit *field, const QString &text)
{
    // The style's size hint holds 17 "x" inside the frame and margins.
    const QFontMetrics fm = field->fontMetrics();
    const int around = field->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    return fm.horizontalAdvance(text) + around + 2;
}

int comboWidthFor(const QComboBox *combo, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QFontMetrics fm = combo->fontMetrics();
    // A line edit keeps 2 px of margin on each side of its text and a pixel for the cursor.
    const int margins = combo->isEditable() ? 5 : 0;
    const QSize contents(fm.horizontalAdvance(text) + margins, fm.height());
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

void setComboWidthInDigits(QComboBox *combo, int n, bool fixed)
{
    keepWidth(combo, [n](QWidget *w) {
        return comboWidthFor(static_cast<QComboBox *>(w), QString(n, QLatin1Char('0')));
    }, fixed ? WidthKind::Fixed : WidthKind::Minimum);
}
