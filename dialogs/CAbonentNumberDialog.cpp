/*
 * Asks the operator for a call number, typed, chosen from earlier ones or taken from the
 * subscriber book. exec presets the number and returns 1 once slotApply has accepted the text,
 * which is then in resultText. Accepted numbers join Options.lastManualCallNumbers, which fills
 * the drop-down list of the next dialog.
 */
#include "dialogs/CAbonentNumberDialog.h"

#include "core/COptions.h"
#include "core/CState.h"
#include "core/CUtils.h"
#include "widgets/textSize.h"
#include "dialogs/CAbonentListDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

CAbonentNumberDialog::CAbonentNumberDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Номер"));
    minNumberLength = 6;

    comboBox_Number = new QComboBox;
    comboBox_Number->setEditable(true);
    comboBox_Number->lineEdit()->setMaxLength(maxNumberLength);
    setComboWidthInDigits(comboBox_Number, maxNumberLength, false);
    // Items first: adding to an empty box would replace its text with the first item.
    comboBox_Number->addItems(Options.lastManualCallNumbers);
    // The text is set before the signal is connected, because slotNumberChanged uses buttonApply,
    // which is created only further down.
    comboBox_Number->setEditText(State.lastManualCallNumber);
    connect(comboBox_Number, &QComboBox::currentTextChanged, this,
            &CAbonentNumberDialog::slotNumberChanged);

    auto *layout = new QGridLayout;
    layout->addWidget(comboBox_Number, 0, 0, 1, 2);
    if (!Options.abonents.isEmpty()) {
        buttonSelect = new QPushButton(QStringLiteral("..."));
        setFixedWidthInChars(buttonSelect, 4);
        connect(buttonSelect, &QPushButton::pressed, this, &CAbonentNumberDialog::slotAbonentSelect);
        layout->addWidget(buttonSelect, 0, 3);
    }
    buttonApply = new QPushButton(QStringLiteral("Набрать"));
    // The same limit as minNumberLength: more than 5 characters means at least 6.
    buttonApply->setEnabled(State.lastManualCallNumber.size() > 5);
    buttonApply->setDefault(true); // Enter dials rather than opening the book
    connect(buttonApply, &QPushButton::pressed, this, &CAbonentNumberDialog::slotApply);
    buttonCancel = new QPushButton(QStringLiteral("Отменить"));
    connect(buttonCancel, &QPushButton::pressed, this, &QWidget::close);
    layout->addWidget(buttonApply, 1, 0);
    layout->addWidget(buttonCancel, 1, 1);
    setLayout(layout);
    setResult(0);
}

CAbonentNumberDialog::~CAbonentNumberDialog() = default;

int CAbonentNumberDialog::exec(const QString &number, const QString &title)
{
    setWindowTitle(title);
    // A cancelled dialog leaves the given number in resultText, unless slotApply has cleaned an
    // input before.
    resultText = number;
    comboBox_Number->setEditText(number);
    // Called directly because an unchanged text sends no signal, and the button must still match
    // it.
    slotNumberChanged(comboBox_Number->currentText());
    return QDialog::exec();
}

void CAbonentNumberDialog::slotNumberChanged(const QString &text)
{
    // Counts the characters as typed, separators included. "(12)-34" has 7 and enables the button;
    // slotApply cuts it to "1234", and this slot then disables it.
    buttonApply->setEnabled(text.size() >= minNumberLength);
}

void CAbonentNumberDialog::slotApply()
{
    resultText = comboBox_Number->currentText();
    bool changed = false;
    if (!resultText.isEmpty()) {
        QString kept;
        for (const QChar c : qAsConst(resultText))
            if (c.isDigit() || c == QLatin1Char('+'))
                kept += c;
        // Characters are only dropped, never replaced, so equal lengths mean equal texts.
        changed = kept.size() != resultText.size();
        resultText = kept;
    }
    if (resultText.size() > maxNumberLength) {
        resultText.truncate(maxNumberLength);
        changed = true;
    }
    // A corrected number is shown first and the dialog stays open; the operator has to press again
    // to accept it.
    if (changed) {
        comboBox_Number->setEditText(resultText);
        return;
    }
    // The list is kept sorted and without repeats, so the order of use is not preserved.
    Options.lastManualCallNumbers.append(resultText);
    Options.lastManualCallNumbers.removeDuplicates();
    Options.lastManualCallNumbers.sort(Qt::CaseSensitive);
    done(1);
}

void CAbonentNumberDialog::slotAbonentSelect()
{
    CAbonentListDialog book(nullptr);
    // Must be set before exec, so that the book opens for choosing.
    book.selectMode = true;
    if (book.exec() == 1)
        comboBox_Number->setEditText(book.resultText); // the box keeps its first 16 characters
}
