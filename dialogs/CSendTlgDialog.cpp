/*
 * Shows an outgoing telegram and collects how it is to be sent, with controls built by
 * Options.processMode. In SKK mode text typed or picked for the number field goes through
 * slotNumberChanged(), which cleans it, makes room for it and sets numberValid;
 * setSendEnabledSKK() then combines that with the line or save choice to enable the accept button.
 * The two book buttons run a modal dialog and put its result into the same field. Accepting ends
 * in done(1) with the widgets left as the operator set them, for the caller to read.
 */
#include "dialogs/CSendTlgDialog.h"

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentListsListDialog.h"
#include "widgets/QFlowLayout1.h"
#include "widgets/textSize.h"
#include "widgets/layouts.h"
#include "widgets/screenRoom.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

CSendTlgDialog::CSendTlgDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Отправка телеграммы"));
    const QRect g = Options.geometrySendTlg;
    // A width of 0 counts as no saved place, and the default size, cut to the screen, is used.
    if (Options.saveWindowPos && g.width() != 0)
        setGeometry(CUtils::makeGeometry(g.x(), g.y(), g.width(), g.height()));
    else
        resize(boundedToScreen(QSize(txtGUIWidth(this, 70), 500), this));

    auto *layout = new QVBoxLayout1;
    setLayout(layout);

    textEdit = new QTextEdit;
    textEdit->setFont(Options.tlgFont);
    keepWidth(textEdit, [](QWidget *w) { return txtGUIWidth(w, 70); }, WidthKind::Minimum);
    textEdit->setMinimumHeight(200);
    layout->addWidget(textEdit);

    // The buttons exist from the start: the number slot sets the accept button.
    pushButton_Send = new QPushButton(QStringLiteral("Отправить"));
    pushButton_Cancel = new QPushButton(QStringLiteral("Отменить"));

    if (Options.processMode == ProcessModeSKK) {
        // In SKK mode the choice between line and saving exists only during a call in manual mode.
        // Otherwise both buttons stay null, and checked() reports them as not chosen.
        if (State.manual && State.callActive) {
            radioButton_Line = new QRadioButton(QStringLiteral("Отправить в линию"), this);
            radioButton_Line->setEnabled(TlgThread.connected && TlgThread.lineStatus == 0);
            radioButton_Save = new QRadioButton(QStringLiteral("Сохранить для отправки: "), this);
            radioButton_Save->setChecked(true);
            layout->addWidget(radioButton_Line);
            layout->addWidget(radioButton_Save);
            connect(radioButton_Line, &QRadioButton::clicked, this,
                    &CSendTlgDialog::slotRadioButtonClicked);
            connect(radioButton_Save, &QRadioButton::clicked, this,
                    &CSendTlgDialog::slotRadioButtonClicked);
        }

        auto *numberRow = new QFlowLayout1; // wraps where the dialog is narrower (a large font)
        numberRow->addWidget(new QLabel(QStringLiteral("Номер:")));
        comboBox_Number = new QComboBox;
        comboBox_Number->setEditable(true);
        // A line edit cuts text to its length limit, and one kept entry may hold several numbers.
        // "111111,222222,333333" has 20 characters, so with it in the list the limit starts at 20
        // instead of 16.
        int longest = 16;
        for (const QString &n : qAsConst(Options.lastSKKCallNumbers))
            longest = qMax(longest, n.size());
        comboBox_Number->lineEdit()->setMaxLength(longest);
        setComboWidthInDigits(comboBox_Number, 16);
        connect(comboBox_Number, &QComboBox::currentTextChanged, this,
                &CSendTlgDialog::slotNumberChanged);
        // The first item added to an empty box becomes its current text, so slotNumberChanged()
        // already runs here. The accept button and the radio buttons have to be set up before this
        // line.
        comboBox_Number->addItems(Options.lastSKKCallNumbers);
        numberRow->addWidget(comboBox_Number);
        if (!Options.abonents.isEmpty()) {
            pushButton_Abonents = new QPushButton(QStringLiteral("Абоненты"));
            connect(pushButton_Abonents, &QPushButton::pressed, this,
                    &CSendTlgDialog::slotAbonentSelect);
            numberRow->addWidget(pushButton_Abonents);
        }
        if (!Options.abonentLists.isEmpty()) {
            pushButton_Lists = new QPushButton(QStringLiteral("Cписки"));
            connect(pushButton_Lists, &QPushButton::pressed, this,
                    &CSendTlgDialog::slotAbonentListsSelect);
            numberRow->addWidget(pushButton_Lists);
        }
        checkBox_CKS = new QCheckBox(QStringLiteral("ЦКС"));
        numberRow->addWidget(checkBox_CKS);
        numberRow->addStretch();
        layout->addLayout(numberRow);

        // No protected-send box: the channel-switching procedure sends nothing protected.
        auto *timeRow = new QHBoxLayout1;
        timeRow->addWidget(new QLabel(QStringLiteral("Отправить после:")));
        dateTimeEdit = new QDateTimeEdit(Time.now);
        dateTimeEdit->setDisplayFormat(CTime::formatDD_MM_YYYY_HH_MM);
        timeRow->addWidget(dateTimeEdit);
        timeRow->addStretch();
        layout->addLayout(timeRow);
    } else if (Options.processMode == ProcessModeDirect) {
        auto *block = new QVBoxLayout1;
        radioButton_Line = new QRadioButton(QStringLiteral("Отправить в линию"), this);
        // The count is taken under the send buffer's own mutex, and the inner block releases it
        // before any widget work goes on.
        int queued = 0;
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            queued = TlgThread.sendBuffer.text.size();
        }
        // The line can be chosen only when it is connected with status 0 and nothing is on its
        // way: no text queued and the last transmission done. The state is the one at the moment
        // the dialog is built.
        radioButton_Line->setEnabled(TlgThread.connected && TlgThread.lineStatus == 0
                                     && queued == 0 && TlgThread.transmitDone);
        block->addWidget(radioButton_Line);
        auto *saveRow = new QFlowLayout1; // the time wraps under the choice in a large font
        radioButton_Save =
            new QRadioButton(QStringLiteral("Сохранить для отправки после: "), this);
        radioButton_Save->setChecked(true);
        saveRow->addWidget(radioButton_Save);
        dateTimeEdit = new QDateTimeEdit(Time.now);
        dateTimeEdit->setDisplayFormat(CTime::formatDD_MM_YYYY_HH_MM);
        saveRow->addWidget(dateTimeEdit);
        saveRow->addStretch();
        block->addLayout(saveRow);
        if (Options.enableProtectedSend) {
            checkBox_Protected =
                new QCheckBox(QStringLiteral("Алгоритм гарантированной передачи"));
            block->addWidget(checkBox_Protected);
        }
        layout->addLayout(block);
        connect(radioButton_Line, &QRadioButton::clicked, this,
                &CSendTlgDialog::slotRadioButtonClicked);
        connect(radioButton_Save, &QRadioButton::clicked, this,
                &CSendTlgDialog::slotRadioButtonClicked);
    }

    auto *buttons = new QHBoxLayout1;
    buttons->addWidget(pushButton_Send);
    buttons->addWidget(pushButton_Cancel);
    layout->addLayout(buttons);
    connect(pushButton_Send, &QPushButton::pressed, this, &CSendTlgDialog::slotApply);
    connect(pushButton_Cancel, &QPushButton::pressed, this, &QWidget::close);

    switch (Options.processMode) {
    case ProcessModeCKS:
        if (State.manual)
            pushButton_Send->setText(QStringLiteral("Сохранить для отправки"));
        pushButton_Send->setEnabled(true);
        break;
    case ProcessModeSKK:
        numberValid = comboBox_Number->currentText().size() > 5;
        // Sending into the line is not chosen at this point, so the number alone decides: without
        // one the button starts disabled.
        pushButton_Send->setEnabled(numberValid);
        break;
    default:
        pushButton_Send->setEnabled(true);
        break;
    }
    setResult(0);
}

CSendTlgDialog::~CSendTlgDialog() = default;

// Controls that the current mode did not build are null, and null reads as unchecked. Code that
// asks about a choice therefore needs no test of the mode.
bool CSendTlgDialog::checked(const QCheckBox *box)
{
    return box && box->isChecked();
}

bool CSendTlgDialog::checked(const QRadioButton *button)
{
    return button && button->isChecked();
}

void CSendTlgDialog::setText(const QString &text)
{
    textEdit->setText(text);
    textEdit->setReadOnly(true);
}

// In a mode without a number field the text itself is dropped and only the button follows its
// length: five characters disable it, six enable it. With the field, setting the text runs
// slotNumberChanged() first, and the length test here comes after it.
void CSendTlgDialog::setNumber(const QString &number)
{
    if (comboBox_Number)
        comboBox_Number->setCurrentText(number);
    pushButton_Send->setEnabled(number.size() > 5);
}

void CSendTlgDialog::slotApply()
{
    if (Options.processMode == ProcessModeSKK && comboBox_Number) {
        QStringList &recent = Options.lastSKKCallNumbers;
        // The field's whole text is kept as one entry, so a list such as "111111,222222" comes
        // back as a list. Appending first and then removing duplicates leaves a repeated entry
        // once.
        recent.append(comboBox_Number->currentText());
        recent.removeDuplicates();
        recent.sort(Qt::CaseSensitive);
    }
    done(1);
}

void CSendTlgDialog::closeEvent(QCloseEvent *event)
{
    Options.geometrySendTlg = geometry();
    QDialog::closeEvent(event);
}

// The line choice exists only while a call is up, so sending into the line needs no number and
// always enables the button. Saving for later does need one, hence numberValid.
void CSendTlgDialog::setSendEnabledSKK()
{
    if (Options.processMode != ProcessModeSKK)
        return;
    pushButton_Send->setEnabled(checked(radioButton_Line) ? true : numberValid);
}

void CSendTlgDialog::slotNumberChanged(const QString &text)
{
    if (!comboBox_Number)
        return;
    // Cleaned until nothing changes: "12-345,6" keeps its comma on the first pass (six
    // characters before it) and loses it on the second. The edit text set here runs this
    // slot again; both runs then decide on the same final text.
    const QString cleaned = CTableBookDialog::normalisedNumbers(text);
    if (cleaned != text)
        comboBox_Number->setEditText(cleaned);

    // Commas plus one gives the count of numbers, 1 even for an empty field. The length limit
    // grows with it and is never lowered here: one number raises 16 to 25, and a second one, with
    // 25 <= 33, raises it to 34. Typing thus has room before the next comma comes.
    const int n = cleaned.count(QLatin1Char(',')) + 1;
    QLineEdit *edit = comboBox_Number->lineEdit();
    if (edit->maxLength() <= 9 * n + 15)
        edit->setMaxLength(9 * n + 16);
    setComboWidthInDigits(comboBox_Number, n == 1 ? 16 : 32);
    // The cleaning drops a comma that has fewer than six characters before it, so only the last
    // number can still be short. "123456,12" leaves "12" and is not valid. Without a comma
    // lastIndexOf() gives -1, and mid(0) takes the whole text.
    numberValid = cleaned.mid(cleaned.lastIndexOf(QLatin1Char(',')) + 1).size() > 5;
    setSendEnabledSKK();
}

void CSendTlgDialog::slotRadioButtonClicked(bool)
{
    setSendEnabledSKK();
}

void CSendTlgDialog::setNumberText(const QString &text, int commas)
{
    // Room for the whole pick first: a cut number would reach another subscriber.
    QLineEdit *edit = comboBox_Number->lineEdit();
    // For "111111,222222,333333" there are 2 commas and 20 characters: 9 * 2 + 16 = 34 wins over
    // both the text and a limit of 25. Setting the text afterwards runs slotNumberChanged(), which
    // may raise the limit further.
    edit->setMaxLength(qMax(edit->maxLength(), qMax(9 * commas + 16, int(text.size()))));
    comboBox_Number->setCurrentText(text);
}

// The pick replaces whatever the number field held; any result other than 1 leaves the field
// alone. selectMode has to be set before exec(), which returns only once the book is done, and
// resultText is read while the book still exists.
void CSendTlgDialog::slotAbonentSelect()
{
    CAbonentListDialog book(nullptr);
    book.selectMode = true;
    if (book.exec() == 1)
        setNumberText(book.resultText, book.resultText.count(QLatin1Char(',')));
}

void CSendTlgDialog::slotAbonentListsSelect()
{
    CAbonentListsListDialog lists(nullptr);
    lists.selectMode = true;
    if (lists.exec() == 1)
        setNumberText(lists.resultText, lists.resultText.count(QLatin1Char(',')));
}
