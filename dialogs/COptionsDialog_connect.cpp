// The connection page and the three exchange-procedure pages of the settings dialog.
#include "dialogs/COptionsDialog.h"
#include "dialogs/optionsPage.h"

#include "core/COptions.h"
#include "core/CUtils.h"
#include "widgets/QComboBoxKeySignal.h"
#include "widgets/QGroupBox1.h"
#include "widgets/QLineEdit_Limits.h"
#include "widgets/QSpinBox_Limits.h"
#include "widgets/textSize.h"
#include "widgets/layouts.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using namespace optionsPage;

// The position in this list is the stored setting on all three exchange-procedure pages. Inserting
// or reordering entries would change the meaning of saved values; buildSKKPage() adds its extra
// modes after these four.
const QStringList printModes4 = {QStringLiteral("Нет"), QStringLiteral("Вх"), QStringLiteral("Исх"),
                                 QStringLiteral("Вх-Исх")};

} // namespace

// One row per timing: its name, the label shown, the slot in the settings and the allowed range.
// buildSKKPage() makes the spin boxes from this table and slotApply() reads them back through it,
// so both follow a change made here. The range is shared by both timing sets: Wait_AA, for
// example, accepts 8 to 60 in either column.
const std::array<COptionsDialog::TimingRow, 7> COptionsDialog::timingRows = {{
    {"Pause_Before_Ask_Who", "Пауза перед запросом АО", CallTimings::SlotPause_Before_Ask_Who, 1, 10},
    {"Pause_Before_Ask_Who2", "Пауза перед повторным запросом АО", CallTimings::SlotPause_Before_Ask_Who2, 5, 12},
    {"Wait_AA", "Время ожидания АО", CallTimings::SlotWait_AA, 8, 60},
    {"Pause_Before_Send_File", "Пауза перед отправкой файла/текста", CallTimings::SlotPause_Before_Send_File, 1,
     10},
    {"Pause_Before_Send_AA", "Пауза перед отправкой своего АО (на запрос АО)", CallTimings::SlotPause_Before_Send_AA,
     0, 5},
    {"Pause_Before_Send_Answer_AA", "Пауза перед отправкой своего АО (ответный АО)",
     CallTimings::SlotPause_Before_Send_Answer_AA, 1, 10},
    {"Idle_Time_Before_HangUp", "При отсутствии обмена разрывать связь через",
     CallTimings::SlotIdle_Time_Before_HangUp, 10, 300},
}};

// Builds the link choice, which is either TCP or the line adapter, and the perforator, which is
// independent of both. The controls are filled from Options and kept in members for slotApply().
// The adapter combos are created empty and get their contents in the last three calls, when every
// control of the page exists.
void COptionsDialog::buildConnectPage()
{
    QVBoxLayout *page = layoutOf(pageConnect);

    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Тип подключения")));
    // The position is compared with processMode and saved as configuredProcessMode, so the order
    // of the items must match the mode values.
    comboBox_ConnectType = indexCombo({QStringLiteral("ЦКС"), QStringLiteral("СКК"), QStringLiteral("ПС")},
                                      Options.processMode);
    // Connected after the combo has received its starting item, so the slot does not run while the
    // rest of the page is still to be created.
    connect(comboBox_ConnectType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &COptionsDialog::slotComboBox_ConnectTypeIndexChanged);
    r1->addWidget(comboBox_ConnectType);
    r1->addStretch();

    // TCP link
    groupBox_Tcp = new QGroupBox1(QStringLiteral("TcpIp"));
    groupBox_Tcp->setCheckable(true);
    groupBox_Tcp->setChecked(Options.TcpMode);
    // clicked comes only from the user, not from setChecked(). The handlers of the two link groups
    // can thus set each other's box without starting a chain of calls.
    connect(groupBox_Tcp, &QGroupBox::clicked, this, &COptionsDialog::slotConnectTypeChangedToTcp);
    {
        QFlowLayout1 *l = groupRow(groupBox_Tcp);
        QHBoxLayout *address = piece(l);
        address->addWidget(new QLabel(QStringLiteral("Адрес")));
        // Server mode has no control of its own and is shown as a prefix: host "line1" with
        // AsTspSrv set appears as "S:line1". slotApply() splits it again, so both places must
        // agree on the prefix.
        lineEdit_Host = new QLineEdit_Limits(
            Options.AsTspSrv ? QStringLiteral("S:") + Options.Host : Options.Host, 32);
        address->addWidget(lineEdit_Host);
        address->addWidget(new QLabel(QStringLiteral(":")));
        lineEdit_Port = new QLineEdit_Limits(QString::number(Options.Port), 5);
        address->addWidget(lineEdit_Port);
        address->addStretch(); // the address grows, as far as its field may
        l->addStretch();
        QHBoxLayout *control = piece(l);
        control->addWidget(new QLabel(QStringLiteral("Контроль ")));
        // The arguments are the value, the minimum and the maximum, so this time runs from 8 to
        // 300 seconds.
        spinBox_TimeOut = new QSpinBox_Limits(Options.TimeOut, 8, 300);
        control->addWidget(spinBox_TimeOut);
        control->addWidget(new QLabel(QStringLiteral(" сек")));
    }
    page->addWidget(groupBox_Tcp);

    // Line adapter
    groupBox_COM = new QGroupBox1(QStringLiteral("Адаптер"));
    groupBox_COM->setCheckable(true);
    // Starts as the opposite of the TCP group, so exactly one link is marked at first. slotApply()
    // looks only at the TCP group to learn which link is chosen.
    groupBox_COM->setChecked(!Options.TcpMode);
    connect(groupBox_COM, &QGroupBox::clicked, this, &COptionsDialog::slotConnectTypeChangedToCOM);
    {
        QFlowLayout1 *l = groupRow(groupBox_COM);
        QHBoxLayout *adapter = piece(l);
        label_VD3Type = new QLabel(QStringLiteral("ВД-3"));
        adapter->addWidget(label_VD3Type);
        comboBox_VD3SN = new QComboBoxKeySignal(nullptr);
        // Unlike activated below, this signal also comes when code changes the text, so the slot
        // can already run during the calls that end this function.
        connect(comboBox_VD3SN, &QComboBox::currentTextChanged, this,
                &COptionsDialog::adapterVD3SNChanged);
        // Key presses made in the combo are passed on to the dialog's own handler.
        connect(comboBox_VD3SN, &QComboBoxKeySignal::keyPress, this, &COptionsDialog::keyPress);
        // activated is sent only when the user chooses an item, even the one already current. The
        // text is copied at once, so the choice outlives a later refill of the list, and
        // lineAdapterToStore() can tell it from a text set by code.
        connect(comboBox_VD3SN, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
            vd3Picked = true;
            pickedVD3SN = comboBox_VD3SN->currentText();
        });
        adapter->addWidget(comboBox_VD3SN);
        checkBox_autodetectPortVD3 = checkBox(QStringLiteral("Автопоиск"), Options.autodetectPortVD3);
        l->addWidget(checkBox_autodetectPortVD3);
        QHBoxLayout *speed = piece(l);
        label_tlgBaud = new QLabel(QStringLiteral(" Скорость передачи "));
        speed->addWidget(label_tlgBaud);
        comboBox_tlgBaud = new QComboBox;
        comboBox_tlgBaud->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200")});
        // findText() returns -1 for a rate that is not in the list, and the first item is used
        // then. A stored rate of 75 would be shown as 50, and Save would store 50.
        const int baud = comboBox_tlgBaud->findText(QString::number(Options.tlgBaud));
        comboBox_tlgBaud->setCurrentIndex(baud >= 0 ? baud : 0);
        speed->addWidget(comboBox_tlgBaud);
        label_tlgBaudUnit = new QLabel(QStringLiteral("бод"));
        speed->addWidget(label_tlgBaudUnit);
        QHBoxLayout *signalling = piece(l);
        label_tlgSig = new QLabel(QStringLiteral(" Сигнализация"));
        signalling->addWidget(label_tlgSig);
        // The position is the stored signalling setting, so the order of these three items is
        // fixed by the saved values.
        comboBox_tlgSig = indexCombo({QStringLiteral("A-2 (Код)"), QStringLiteral("B-0 (Пульс)"),
                                      QStringLiteral("A-2 (Код, программно)")},
                                     Options.tlgSig);
        signalling->addWidget(comboBox_tlgSig);
        pushButton_VDNConfig = new QPushButton(QStringLiteral("Настройка"));
        pushButton_VDNConfig->setEnabled(false);
        pushButton_VDNConfig->hide();
        l->addWidget(pushButton_VDNConfig);
        l->addStretch();
    }
    page->addWidget(groupBox_COM);

    // Perforator
    groupBox_Prf = new QGroupBox1(QStringLiteral("Перфоратор"));
    groupBox_Prf->setCheckable(true);
    // There is no handler for this group: the perforator can be used with either link, so its box
    // affects neither of the others.
    groupBox_Prf->setChecked(Options.usePrf);
    {
        QFlowLayout1 *l = groupRow(groupBox_Prf);
        QHBoxLayout *perforator = piece(l);
        perforator->addWidget(new QLabel(QStringLiteral("РН-3")));
        comboBox_RN3SN = new QComboBox;
        // Records the operator's choice for perforatorToStore(), in the same way as for the line
        // adapter.
        connect(comboBox_RN3SN, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
            rn3Picked = true;
            pickedRN3SN = comboBox_RN3SN->currentText();
        });
        perforator->addWidget(comboBox_RN3SN);
        checkBox_autodetectPortRN3 = checkBox(QStringLiteral("Автопоиск"), Options.autodetectPortRN3);
        l->addWidget(checkBox_autodetectPortRN3);
        QHBoxLayout *speed = piece(l);
        speed->addWidget(new QLabel(QStringLiteral(" Скорость печати ")));
        // Here the position is stored, not the rate as for the line, since "MAX" has no number to
        // convert.
        comboBox_prfBaud = indexCombo({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("MAX")},
                                      Options.prfBaudIndex);
        speed->addWidget(comboBox_prfBaud);
        speed->addWidget(new QLabel(QStringLiteral("бод ")));
        l->addStretch();
    }
    page->addWidget(groupBox_Prf);
    page->addStretch();

    // Must come after both combos are created and before the two lines below: in a combo that is
    // not editable, setCurrentText() can select only an item that is already in the list.
    updateAdaptersInfo();
    // Selecting the saved adapter from code does not send activated, so it is not taken for a
    // choice. If the adapter is not in the list, Save still keeps the stored value.
    comboBox_VD3SN->setCurrentText(Options.VD3_SN);
    comboBox_RN3SN->setCurrentText(Options.RN3_SN);
}

// Fills the ЦКС page from Options. The channel key is the one part with dependent controls: its
// check box decides whether the field can be edited and whether Save keeps the key.
void COptionsDialog::buildCKSPage()
{
    QVBoxLayout *page = layoutOf(pageCKS);

    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Автозаверка Р через ")));
    // A plain QSpinBox has the range 0 to 99 and setValue() keeps to it; the other time on this
    // page has explicit limits.
    spinBox_autoConfirmRTimeOut = new QSpinBox;
    spinBox_autoConfirmRTimeOut->setValue(Options.autoConfirmRTimeOut);
    r1->addWidget(spinBox_autoConfirmRTimeOut);
    r1->addWidget(new QLabel(QStringLiteral(" сек ")));
    r1->addStretch();

    QHBoxLayout *r2 = row(page);
    r2->addWidget(new QLabel(QStringLiteral("Ожидать расписку ")));
    // The position is stored as waitNote, 0 meaning that no receipt is awaited.
    comboBox_waitNote = indexCombo({QStringLiteral("Нет"), QStringLiteral("ТАВРИ"), QStringLiteral("ДЕЛМА")},
                                   Options.waitNote);
    r2->addWidget(comboBox_waitNote);
    r2->addWidget(new QLabel(QStringLiteral(" до ")));
    spinBox_waitNoteTimeOut = new QSpinBox_Limits(Options.waitNoteTimeOut, 1, 30);
    r2->addWidget(spinBox_waitNoteTimeOut);
    r2->addWidget(new QLabel(QStringLiteral(" сек ")));
    r2->addStretch();

    QHBoxLayout *r3 = row(page);
    r3->addWidget(new QLabel(QStringLiteral("Автоматическая печать ")));
    comboBox_CKSautoPrintMode = indexCombo(printModes4, Options.CKS_autoPrintMode);
    r3->addWidget(comboBox_CKSautoPrintMode);
    r3->addStretch();

    QFlowLayout1 *r4 = flowRow(page);
    QHBoxLayout *redirect = piece(r4);
    redirect->addWidget(new QLabel(QStringLiteral("Перенаправлять принятые тлг на индекс: 01 ")));
    // Letters can be left out of account here, since slotApply() passes the text through
    // leaveOnlyDigits() before storing it.
    lineEdit_redirectInputTlg = new QLineEdit_Limits(Options.redirectInputTlg, 6);
    redirect->addWidget(lineEdit_redirectInputTlg);
    checkBox_redirectInputTlgNoHeader =
        checkBox(QStringLiteral(" без заголовка "), Options.redirectInputTlgNoHeader);
    r4->addWidget(checkBox_redirectInputTlgNoHeader);
    r4->addStretch();

    QHBoxLayout *r5 = row(page);
    // The box has no saved state of its own; a key that is not empty means it is checked.
    checkBox_useKey = checkBox(QStringLiteral("Идентификация канала "), !Options.key.isEmpty());
    connect(checkBox_useKey, &QCheckBox::toggled, this, &COptionsDialog::useCKSKey);
    r5->addWidget(checkBox_useKey);
    // The saved key is loaded into the field although it is masked. Save takes the text of the
    // field whenever the box is checked, so an untouched field writes the same key back.
    lineEdit_key = new QLineEdit_Limits(Options.key, 32);
    lineEdit_key->setEchoMode(QLineEdit::Password); // the channel key is never shown
    // Set by hand, because the toggled handler was connected after the box got its state and has
    // not run yet.
    lineEdit_key->setEnabled(!Options.key.isEmpty());
    r5->addWidget(lineEdit_key);
    r5->addStretch();

    page->addStretch();
}

// Fills the СКК page from Options. Two settings control other widgets: the station time box
// decides whether the error reaction row is enabled, and the time format decides which preset is
// shown. The handlers are connected after the starting values are set, so these dependent states
// are also set directly here.
void COptionsDialog::buildSKKPage()
{
    QVBoxLayout *page = layoutOf(pageSKK);

    QHBoxLayout *r1 = row(page);
    label_AO = new QLabel(QStringLiteral("Автоответ: "));
    r1->addWidget(label_AO);
    // Shown only as a fixed beginning of the answer. It cannot be edited, and slotApply() stores
    // the text of lineEdit_AO alone.
    lineEdit_AOPrefix = new QLineEdit(QStringLiteral("#<>"));
    lineEdit_AOPrefix->setReadOnly(true);
    lineEdit_AOPrefix->setEnabled(false);
    // 4 characters wide, and never narrower than the text it shows
    keepWidth(lineEdit_AOPrefix, [](QWidget *w) {
        // The callback receives a plain QWidget. The cast holds because this function is
        // registered for a QLineEdit only.
        auto *e = static_cast<QLineEdit *>(w);
        return qMax(txtGUIWidth(e, 4), fieldWidthFor(e, e->text()));
    });
    r1->addWidget(lineEdit_AOPrefix);
    lineEdit_AO = new QLineEdit_Limits(Options.AO, 17);
    setFixedWidthInChars(lineEdit_AO, 20);
    // textChanged also comes when code sets the text, so a change made inside slotAOChanged would
    // call it again. editingFinished comes on Enter or when the field loses focus.
    connect(lineEdit_AO, &QLineEdit::textChanged, this, &COptionsDialog::slotAOChanged);
    connect(lineEdit_AO, &QLineEdit::editingFinished, this, &COptionsDialog::slotAOEditingFinished);
    r1->addWidget(lineEdit_AO);
    r1->addStretch();

    QFlowLayout1 *r2 = flowRow(page);
    checkBox_stationTimeAfterConnect =
        checkBox(QStringLiteral("Станция выдает время после успешного соединения в формате :"),
                 Options.stationTimeAfterConnect);
    connect(checkBox_stationTimeAfterConnect, &QCheckBox::toggled, this,
            &COptionsDialog::slotCheckBox_stationTimeAfterConnect);
    r2->addWidget(checkBox_stationTimeAfterConnect);
    // The preset itself is not saved but recognised from the stored format. A format equal to
    // SKK_timeFormats[2] selects item 2; one that matches neither preset stays at 0, the custom
    // item.
    int preset = 0;
    if (Options.timeFormat == SKK_timeFormats[1])
        preset = 1;
    else if (Options.timeFormat == SKK_timeFormats[2])
        preset = 2;
    comboBox_SKKtimeFormat = indexCombo(
        {QStringLiteral("Настраиваемый"), QStringLiteral("КАНРО"), QStringLiteral("Mardeks")}, preset);
    // Connected after the preset is selected, so opening the dialog does not count as choosing a
    // format.
    connect(comboBox_SKKtimeFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &COptionsDialog::slotComboBox_SKKtimeFormatIndexChanged);
    QHBoxLayout *format = piece(r2);
    format->addWidget(comboBox_SKKtimeFormat);
    lineEdit_timeFormat = new QLineEdit(Options.timeFormat);
    setFixedWidthInChars(lineEdit_timeFormat, 14);
    // Only the custom item leaves the field open for typing. Editing a preset's text would break
    // the match by which it is recognised next time.
    lineEdit_timeFormat->setReadOnly(preset != 0);
    format->addWidget(lineEdit_timeFormat);
    r2->addStretch();

    // The row sits in a widget of its own so that its labels and spin box can be enabled or
    // disabled with one call.
    widget_waitErrorReaction = new QWidget;
    {
        auto *r = new QHBoxLayout1;
        r->addWidget(new QLabel(QStringLiteral("После соединения устанавливать РБ через ")));
        spinBox_waitErrorReactionAfterConnect =
            new QSpinBox_Limits(Options.waitErrorReactionAfterConnect, 1, 30);
        r->addWidget(spinBox_waitErrorReactionAfterConnect);
        r->addWidget(new QLabel(QStringLiteral(" сек")));
        r->addStretch();
        widget_waitErrorReaction->setLayout(r);
    }
    // The delay applies only when the station does not send its time. A disabled row still has its
    // value, and Save stores it.
    widget_waitErrorReaction->setEnabled(!Options.stationTimeAfterConnect);
    page->addWidget(widget_waitErrorReaction);

    checkBox_afterConnectAskAO =
        checkBox(QStringLiteral("После успешного соединения отправлять запрос АО"), Options.afterConnectAskAO);
    page->addWidget(checkBox_afterConnectAskAO);

    // A local pointer is enough: once added to the page the group belongs to the page's widget,
    // and the controls inside are reached through their own members.
    auto *toCKS = new QGroupBox1(QStringLiteral("Передача на ЦКС"));
    {
        QVBoxLayout *g = newVBoxLayout();
        QHBoxLayout *g1 = row(g);
        g1->addWidget(new QLabel(QStringLiteral("Номер выхода на ЦКС:")));
        lineEdit_indexCKS = new QLineEdit_Limits(Options.indexCKS, 6);
        g1->addWidget(lineEdit_indexCKS);
        g1->addStretch();
        QHBoxLayout *g2 = row(g);
        checkBox_sendAskAOAfterTlgText =
            checkBox(QStringLiteral("Запрашивать АО ЦКС после отправки тлг"), Options.sendAskAOAfterTlgText);
        g2->addWidget(checkBox_sendAskAOAfterTlgText);
        g2->addStretch();
        QHBoxLayout *g3 = row(g);
        // Inverted, because the option says "do not send" while the box says "send"; slotApply()
        // inverts it back.
        checkBox_sendCKSAOAfterSendFile = checkBox(QStringLiteral("Отправлять свой АО после отправки тлг на ЦКС"),
                                                   !Options.SKK_noSendCKSAOAfterSendFile);
        g3->addWidget(checkBox_sendCKSAOAfterSendFile);
        g3->addStretch();
        toCKS->setLayout(g);
    }
    page->addWidget(toCKS);

    auto *badAO = new QGroupBox1(QStringLiteral("Искаженные АО абонента В"));
    {
        auto *g = new QFlowLayout1;
        checkBox_noCheckAOAbonent =
            checkBox(QStringLiteral("Не проверять номер абонента в АО"), Options.noCheckAOAbonent);
        g->addWidget(checkBox_noCheckAOAbonent);
        g->addStretch();
        checkBox_noCheckAOText = checkBox(QStringLiteral("Не проверять содержимое АО"), Options.noCheckAOText);
        g->addWidget(checkBox_noCheckAOText);
        g->addStretch();
        badAO->setLayout(g);
    }
    page->addWidget(badAO);

    QFlowLayout1 *r3 = flowRow(page);
    QHBoxLayout *print = piece(r3);
    print->addWidget(new QLabel(QStringLiteral("Автоматическая печать")));
    // The first four positions mean the same as on the other pages, and the three connection modes
    // follow as 4 to 6. "Исх соединение", for example, is stored as 5.
    comboBox_SKKautoPrintMode = indexCombo(
        printModes4 + QStringList{QStringLiteral("Вх соединение"), QStringLiteral("Исх соединение"),
                                  QStringLiteral("Вх-Исх соединение")},
        Options.SKK_autoPrintMode);
    print->addWidget(comboBox_SKKautoPrintMode);
    r3->addStretch();
    QHBoxLayout *tries = piece(r3);
    tries->addWidget(new QLabel(QStringLiteral("Попыток автоматической отправки:")));
    spinBox_sendTrys = new QSpinBox_Limits(Options.sendTrys, 1, 10);
    tries->addWidget(spinBox_sendTrys);

    auto *timings = new QGroupBox1(QStringLiteral("Тайминги"));
    {
        auto *grid = new QGridLayout1;
        // Row 0 and column 0 hold the headings. Columns 1 and 2 are the timing sets 0 and 1.
        grid->addWidget(new QLabel(QString()), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("АТ")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("ЦКС")), 0, 2);
        // Table row i goes to grid row i + 1, below the headings: Wait_AA has i = 2 and stands in
        // grid row 3.
        for (int i = 0; i < int(timingRows.size()); ++i) {
            const TimingRow &t = timingRows[i];
            grid->addWidget(new QLabel(QString::fromUtf8(t.label)), i + 1, 0);
            for (int set = 0; set < 2; ++set) {
                // Mind the two index orders: controls are addressed by row and then set, settings
                // by set and then slot. slotApply() uses the same pairing, so a change on one side
                // must be made on the other.
                spinBox_timings[i][set] = new QSpinBox_Limits(Options.callTimingSets[set][t.slot], t.min, t.max);
                grid->addWidget(spinBox_timings[i][set], i + 1, set + 1);
            }
        }
        timings->setLayout(grid);
    }
    page->addWidget(timings);
    page->addStretch();
}

// The smallest of the pages: neither of its two settings depends on another control, so no signals
// are connected.
void COptionsDialog::buildDirectPage()
{
    QVBoxLayout *page = layoutOf(pageDirect);
    checkBox_SendConfirmation = checkBox(QStringLiteral("Отправлять подтверждение"), Options.SendConfirmation);
    page->addWidget(checkBox_SendConfirmation);
    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Автоматическая печать")));
    // Uses just the four common modes, without the connection modes added on the СКК page.
    comboBox_DirectAutoPrintMode = indexCombo(printModes4, Options.Direct_autoPrintMode);
    r1->addWidget(comboBox_DirectAutoPrintMode);
    r1->addStretch();
    page->addStretch();
}
