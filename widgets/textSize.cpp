/*
 * Measures text in a widget's own font and keeps widgets at sizes derived from such measures. Each
 * keeper ends in keepSize(), which attaches a KeptSize to the widget as child and event filter;
 * that object runs the stored function at once and again on a font or style change. Widths and
 * heights go under separate keys, so a new width rule replaces the old one, whatever its kind, and
 * leaves the height rule in place.
 */
#include "widgets/textSize.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <cstring>

int txtGUIWidth(const QWidget *w, int n)
{
    if (!w)
        return 0;
    // A negative n counts as 0 and gives width 0.
    return w->fontMetrics().horizontalAdvance(QString(qMax(0, n), QLatin1Char('0')));
}

int fieldWidthFor(const QLineEdit *field, const QString &text)
{
    // The style's size hint holds 17 "x" inside the frame and margins.
    const QFontMetrics fm = field->fontMetrics();
    // Taking the 17 "x" out leaves the frame and margins: a hint of 142 with an "x" 7 wide leaves
    // 23, so a text 50 wide gets 50 + 23 + 2 = 75.
    const int around = field->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    return fm.horizontalAdvance(text) + around + 2;
}

int comboWidthFor(const QComboBox *combo, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // initFrom() fills in only what widgets have in common, so the combo box's own state is set
    // here.
    option.editable = combo->isEditable();
    const QFontMetrics fm = combo->fontMetrics();
    // A line edit keeps 2 px of margin on each side of its text and a pixel for the cursor.
    const int margins = combo->isEditable() ? 5 : 0;
    // Only the text and the line edit's margins; the style adds the frame and the arrow.
    const QSize contents(fm.horizontalAdvance(text) + margins, fm.height());
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

namespace {

// Applies its size to its widget now and after each change of the widget's font or style.
class KeptSize : public QObject
{
public:
    // The widget is the parent, so the rule is deleted together with it.
    KeptSize(QWidget *w, const char *key, std::function<void(QWidget *)> apply)
        : QObject(w), key(key), apply(std::move(apply))
    {
        // The parameter of the same name has been moved from by now, so the call must go to the
        // member.
        this->apply(w);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            apply(static_cast<QWidget *>(watched));
        // The event is only observed; the widget still handles it itself.
        return false;
    }

    // Only the pointer is kept, so the text must live as long as this object, as a string literal
    // does. Keys are compared by their text, not their address.
    const char *const key;

private:
    std::function<void(QWidget *)> apply;
};

const char *widthKey = "width";
const char *heightKey = "height";

} // namespace

void keepSize(QWidget *w, const char *key, std::function<void(QWidget *)> apply)
{
    for (QObject *child : w->children())
        if (auto *old = dynamic_cast<KeptSize *>(child); old && std::strcmp(old->key, key) == 0) {
            w->removeEventFilter(old);
            delete old;
        }
    // The constructor applies the size before the filter is installed, so the first run is over
    // when events begin to arrive.
    w->installEventFilter(new KeptSize(w, key, std::move(apply)));
}

void keepWidth(QWidget *w, std::function<int(QWidget *)> width, WidthKind kind)
{
    keepSize(w, widthKey, [width = std::move(width), kind](QWidget *widget) {
        // Measured anew at each run from the widget passed in, so the value follows its current
        // font.
        const int value = width(widget);
        switch (kind) {
        case WidthKind::Fixed:
            widget->setFixedWidth(value);
            break;
        case WidthKind::Minimum:
            widget->setMinimumWidth(value);
            break;
        case WidthKind::Maximum:
            widget->setMaximumWidth(value);
            break;
        }
    });
}

void keepHeight(QWidget *w, std::function<int(QWidget *)> height, HeightKind kind)
{
    keepSize(w, heightKey, [height = std::move(height), kind](QWidget *widget) {
        const int value = height(widget);
        if (kind == HeightKind::Fixed)
            widget->setFixedHeight(value);
        else
            widget->setMinimumHeight(value);
    });
}

void setFixedWidthForText(QWidget *w, const QString &sample)
{
    // The sample is captured by value because the function outlives this call. The width is the
    // bare text without frame or margins; a caller that needs more room lengthens the sample, as
    // QLineEdit_Limits does with two more digits.
    keepWidth(w, [sample](QWidget *widget) { return widget->fontMetrics().horizontalAdvance(sample); });
}

void setFixedWidthInChars(QWidget *w, int n)
{
    setFixedWidthForText(w, QString(qMax(0, n), QLatin1Char('0')));
}

void setComboWidthInDigits(QComboBox *combo, int n, bool fixed)
{
    keepWidth(combo, [n](QWidget *w) {
        // The cast holds because the function is run only on the widget it was installed for,
        // which is combo.
        return comboWidthFor(static_cast<QComboBox *>(w), QString(n, QLatin1Char('0')));
    }, fixed ? WidthKind::Fixed : WidthKind::Minimum);
}
