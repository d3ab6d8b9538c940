/*
 * Shows a telegram that is to go on, lets its text be edited and asks where it goes. The
 * constructor builds one of two sets of fields by Options.processMode; from then on a non-null
 * comboBox_Category is what tells slotApply() which set is there and which recent list to fill.
 * Forwarding runs through the cleaning of an SKK number and the question about a blank address to
 * done(1), and a stop at either step leaves the dialog open. The recent lists and the window's
 * geometry live in Options, so the next dialog starts from them.
 */
#include "dialogs/CReSendTlgDialog.h"

#include "core/COptions.h"
#include "core/CTime.h"
#include "platform/CPrompt.h"
#include "widgets/QFlowLayout1.h"
#include "widgets/textSize.h"
#include "widgets/layouts.h"
#include "widgets/screenRoom.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

CReSendTlgDialog::CReSendTlgDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Пересылка телеграммы"));
    const bool skk = Options.processMode == ProcessModeSKK;

    textEdit = new QTextEdit;
    textEdit->setFont(Options.tlgFont);
    // The least width is measured as 70 zeros in the telegram's own font, so it follows the font
    // set in Options.
    textEdit->setMinimumWidth(QFontMetrics(Options.tlgFont).horizontalAdvance(QString(70, QLatin1Char('0'))));
    textEdit->setMinimumHeight(200);

    auto *fields = new QFlowLayout1; // wraps where the dialog is narrower (a large font)
    comboBox_Number = new QComboBox;
    comboBox_Number->setEditable(true);
    comboBox_Number->setInsertPolicy(QComboBox::NoInsert);
    if (skk) {
        fields->addWidget(new QLabel(QStringLiteral("Номер:")));
        comboBox_Number->lineEdit()->setMaxLength(16);
        comboBox_Number->addItems(Options.lastSKKCallNumbers);
        fields->addWidget(comboBox_Number);
        fields->addWidget(new QLabel(QStringLiteral("Время отправки:")));
        dateTimeEdit = new QDateTimeEdit(Time.now);
        dateTimeEdit->setDisplayFormat(CTime::formatDD_MM_YYYY_HH_MM);
        fields->addWidget(dateTimeEdit);
    } else {
        fields->addWidget(new QLabel(QStringLiteral("Категория:")));
        comboBox_Category = new QComboBox;
        comboBox_Category->addItems(Options.CategoryList.split(QLatin1Char(','), Qt::KeepEmptyParts));
        comboBox_Category->setCurrentIndex(0);
        fields->addWidget(comboBox_Category);
        fields->addWidget(new QLabel(QStringLiteral("Индекс:")));
        comboBox_Number->lineEdit()->setMaxLength(10);
        comboBox_Number->addItems(Options.lastCKSCallNumbers);
        fields->addWidget(comboBox_Number);
    }
    // As wide as its longest value, in digits.
    setComboWidthInDigits(comboBox_Number, comboBox_Number->lineEdit()->maxLength());
    // The first kept entry is preselected; an empty list gives index -1, no selection.
    comboBox_Number->setCurrentIndex(comboBox_Number->count() > 0 ? 0 : -1);
    fields->addStretch();

    auto *buttons = new QHBoxLayout1;
    buttonForward = new QPushButton(QStringLiteral("Переслать"));
    buttonCancel = new QPushButton(QStringLiteral("Отменить"));
    buttons->addWidget(buttonForward);
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    connect(buttonForward, &QPushButton::pressed, this, &CReSendTlgDialog::slotApply);
    connect(buttonCancel, &QPushButton::pressed, this, &QWidget::close);

    auto *layout = new QVBoxLayout0;
    layout->addWidget(textEdit);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setLayout(layout);

    // A width of 0 counts as no saved place: the window then gets room for 70 characters by 500
    // pixels, cut to what the screen allows.
    if (Options.saveWindowPos && Options.geometryReSendTlg.width() != 0)
        setGeometry(Options.geometryReSendTlg);
    else
        resize(boundedToScreen(QSize(txtGUIWidth(this, 70), 500), this));
}

CReSendTlgDialog::~CReSendTlgDialog() = default;

// Only the ASCII digits and "+" pass, in their order: "+7 (912) 34-5" becomes "+7912345". Digits
// of other scripts are dropped, and a "+" stays wherever it stands.
QString CReSendTlgDialog::cleanNumber(const QString &number)
{
    QString out;
    for (const QChar c : number)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            out.append(c);
    return out;
}

void CReSendTlgDialog::slotApply()
{
    QStringList *recent = &Options.lastCKSCallNumbers;
    if (comboBox_Category) {
        category = comboBox_Category->currentText();
    } else {
        recent = &Options.lastSKKCallNumbers;
        const QString typed = comboBox_Number->currentText();
        const QString cleaned = cleanNumber(typed);
        // This press only puts the cleaned number back for the operator to see. The next press
        // finds typed and cleaned equal and goes on.
        if (cleaned != typed) {
            comboBox_Number->setEditText(cleaned);
            return;
        }
    }
    const QString number = comboBox_Number->currentText();
    const bool blank = number.trimmed().isEmpty();
    // A telegram without an address goes only when the operator says so.
    if (blank
        && !CPrompt::current().question(this, windowTitle(),
                                        comboBox_Category
                                            ? QStringLiteral("Не указан Индекс. Переслать телеграмму без индекса?")
                                            : QStringLiteral("Не указан Номер. Переслать телеграмму без номера?"))) {
        comboBox_Number->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!blank)
        recent->append(number);
    // No blank entry stays at the head of the list, nor one kept from an earlier forward.
    recent->erase(std::remove_if(recent->begin(), recent->end(),
                                 [](const QString &n) { return n.trimmed().isEmpty(); }),
                  recent->end());
    // The order is by text, not by value: "100" comes before "20". The first entry of this order
    // is the one the next dialog preselects.
    recent->removeDuplicates();
    recent->sort(Qt::CaseSensitive);
    done(1);
}

// The cancel button closes the window and so comes through here; the base class then rejects the
// dialog, and exec() returns 0 instead of 1.
void CReSendTlgDialog::closeEvent(QCloseEvent *event)
{
    Options.geometryReSendTlg = geometry();
    QDialog::closeEvent(event);
}
