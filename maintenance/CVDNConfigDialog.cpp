/*
 * Shows an adapter's configuration in a dialog and exchanges it over a serial port on request. If
 * the adapter is the one in Options.VD3_SN and TCP mode is off, the constructor pauses TlgThread,
 * reading waits until that thread is paused and disconnected, and the destructor restarts it.
 * readCfg fills cfgDataStr and then the controls, and fillControls records what each control made
 * of its value. writeCfg compares the controls with that record and lets CVDNChangeSet choose what
 * to send, so a complete read must come first. The port stays open between exchanges until the
 * dialog closes or a firmware update starts.
 */
#include "maintenance/CVDNConfigDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CUtils.h"
#include "maintenance/CFWUpdateThread.h"
#include "maintenance/CInputGuard.h"
#include "maintenance/FWUpdateData.h"
#include "widgets/FitScrollArea.h"
#include "widgets/screenRoom.h"
#include "platform/CPrompt.h"
#include "widgets/QGroupBox1.h"
#include "widgets/layouts.h"

namespace {

QLabel* label(const char* text)
{
    return new QLabel(QString::fromUtf8(text));
}

// A line edit of at most maxLength characters, never narrower than its widest value.
QLineEdit* lineEdit(int maxLength, const QString& widest)
{
    auto* e = new QLineEdit;
    e->setMaxLength(maxLength);
    // What the frame and margins add to the text: the style's hint is 17 "x" wide inside.
    const QFontMetrics fm = e->fontMetrics();
    const int around = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    // With a size hint of 150 and an "x" 7 wide, the surroundings take 150 - 119 = 31; a widest
    // text of 105 then gives a minimum of 138.
    e->setMinimumWidth(fm.horizontalAdvance(widest) + around + 2);
    return e;
}

const QString kWidestIP = QStringLiteral("255.255.255.255");

QSpinBox* spinBox(int max)
{
    auto* s = new QSpinBox;
    // setValue() clamps to this range: a reported timeout of 120 shows as 99 in the box with
    // maximum 99, and fillControls then finds that the value was not held.
    s->setRange(0, max);
    return s;
}

QComboBox* comboBox(const QStringList& items)
{
    auto* c = new QComboBox;
    c->addItems(items);
    return c;
}

// A row of widgets; nullptr stands for a stretch.
QHBoxLayout1* row(std::initializer_list<QWidget*> widgets)
{
    // The widgets have no parent yet; they get one when the layout ends up on a group box or on
    // the page.
    auto* l = new QHBoxLayout1;
    for (QWidget* w : widgets) {
        if (w)
            l->addWidget(w);
        else
            l->addStretch();
    }
    return l;
}

QGroupBox1* group(const char* title, QLayout* layout)
{
    auto* g = new QGroupBox1(QString::fromUtf8(title));
    g->setLayout(layout);
    return g;
}

// Latin-1 text up to the first zero byte.
QString latin1Text(const QByteArray& bytes)
{
    // Each byte becomes one character, so the frame's marker bytes appear in the log as accented
    // letters around the text.
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

// Accepts digits only. An empty text or one with a sign gives false, which fillControls logs as a
// missing number.
bool isNumber(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

CVDNConfigDialog::CVDNConfigDialog(QWidget* parent, const QString& serialNumber)
    : QDialog(parent)
    , m_cfg(serialPort)
{
    setWindowTitle(QStringLiteral("VDN-3 ") + serialNumber + QStringLiteral(" config"));
    adapterSN = serialNumber;
    // A missing device does not keep the dialog from opening: takePort looks the name up again
    // whenever it has to open the port, so the adapter may be plugged in later.
    portName = CUtils::getPortNameBySN(serialNumber);
    if (!portName.isEmpty()) {
        serialPort.setPortName(portName);
        serialPort.setBaudRate(9600);
    }

    if (Options.TcpMode) {
        shareTlg = false;
        readAllowed = true;
    } else if (Options.VD3_SN == serialNumber) {
        shareTlg = true;
        TlgThread.pauseThread();
        connect(&TlgThread, &CTlgThread::signalOnState, this, &CVDNConfigDialog::slotTlgThreadState);
        // Sampled after the connection is made: a state change before it is seen here, a later one
        // arrives through the slot.
        readAllowed = TlgThread.paused && !TlgThread.connected;
    } else {
        shareTlg = false;
        readAllowed = true;
    }

    lineEdit_MAC = lineEdit(17, QStringLiteral("DD:DD:DD:DD:DD:DD"));
    // The position of an item is the number exchanged with the adapter, so the items of these
    // boxes must keep their order. Exceptions are AUTO, which is sent as 7, and the baud rate,
    // which goes by its text.
    comboBox_Speed = comboBox({"10H", "10D", "100H", "100D", "AUTO"});
    lineEdit_IP = lineEdit(15, kWidestIP);
    lineEdit_Mask = lineEdit(15, kWidestIP);
    lineEdit_GW = lineEdit(15, kWidestIP);
    comboBox_HttpMode = comboBox({"Нет доступа", "Чтение настроек", "Конфигурирование"});
    spinBox_HttpPort = spinBox(65535);
    lineEdit_HttpAccess = lineEdit(19, kWidestIP + QStringLiteral("/255"));
    comboBox_SysMode = comboBox({"USB-TLG", "IP-TLG", "USB-IP"});
    comboBox_TlgBaud = comboBox({"50", "100", "200"});
    comboBox_TlgType = comboBox({"---", "ЦКС", "СКК-исх", "СКК-вх", "Канал"});
    spinBox_LocalPort = spinBox(65535);
    comboBox_IpMode = comboBox({"TCP-клиент", "TCP-сервер", "TCP-сервер (упр.потоком)", "UDP-Vemar", "UDP-поток"});
    spinBox_TimeOut = spinBox(99);
    lineEdit_RemoteIP = lineEdit(15, kWidestIP);
    spinBox_RemotePort = spinBox(65535);
    lineEdit_RemoteIP2 = lineEdit(15, kWidestIP);
    spinBox_RemotePort2 = spinBox(65535);

    auto* main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(group("Ethernet", row({label(" MAC"), lineEdit_MAC, label(" Speed"), comboBox_Speed, nullptr})));
    main->addWidget(group("LAN", row({label(" IP"), lineEdit_IP, label(" MASK"), lineEdit_Mask, nullptr,
                                      label(" GW"), lineEdit_GW, nullptr})));
    main->addWidget(group(" HTTP Доступ", row({label("Порт "), spinBox_HttpPort, comboBox_HttpMode,
                                              label(" разрешенные IP"), lineEdit_HttpAccess, nullptr})));

    auto* mode = new QVBoxLayout;
    mode->addLayout(row({label(" Направление передачи"), comboBox_SysMode, nullptr}));
    groupBox_Tlg = group("ТЛГ", row({label(" Тип"), comboBox_TlgType, label(" Скорость"), comboBox_TlgBaud, nullptr}));
    groupBox_Tlg->hide();
    mode->addWidget(groupBox_Tlg);
    auto* ip = new QVBoxLayout1;
    ip->addLayout(row({label(" Тип соединения "), comboBox_IpMode, nullptr}));
    ip->addLayout(row({label(" Local Port"), spinBox_LocalPort, label(" TimeOut"), spinBox_TimeOut, nullptr}));
    ip->addLayout(row({label(" Remote IP"), lineEdit_RemoteIP, label(":"), spinBox_RemotePort, nullptr}));
    ip->addLayout(row({label(" Remote IP2"), lineEdit_RemoteIP2, label(":"), spinBox_RemotePort2, nullptr}));
    groupBox_IP = group("IP", ip);
    groupBox_IP->hide();
    mode->addWidget(groupBox_IP);
    main->addWidget(group("Режим работы", mode));
    // Adding the items has already selected index 0, before this connection, so the slot has not
    // run. The two hide() calls above give the state that belongs to index 0.
    connect(comboBox_SysMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CVDNConfigDialog::slotModeIndexChanged);

    checkBox_EEPROM = new QCheckBox(QStringLiteral("Записать в EEPROM и перезапустить"));
    checkBox_EEPROM->setChecked(true);
    main->addWidget(checkBox_EEPROM);

    textEdit_Log = new QTextEdit;
    textEdit_Log->setReadOnly(true);
    textEdit_Log->hide();
    main->addWidget(textEdit_Log);

    pushButton_Read = new QPushButton(QStringLiteral("Прочитать"));
    pushButton_Read->setEnabled(readAllowed);
    pushButton_Write = new QPushButton(QStringLiteral("Записать"));
    pushButton_Write->setEnabled(false);
    pushButton_UpdateFW = new QPushButton(QStringLiteral("Update firmware"));
    pushButton_UpdateFW->hide();
    pushButton_Cancel = new QPushButton(QStringLiteral("Отменить"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pushButton_Read);
    buttons->addWidget(pushButton_Write);
    buttons->addWidget(pushButton_UpdateFW);
    buttons->addStretch();
    buttons->addWidget(pushButton_Cancel);

    // The fields scroll where the screen is too small (the largest font correction, the IP
    // groups and the log pane at 800 x 600); the buttons stay in sight.
    m_page = new QWidget;
    m_page->setLayout(main);
    m_page->installEventFilter(this);
    m_scroll = new FitScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_page);
    auto* outer = new QVBoxLayout;
    outer->addWidget(m_scroll);
    outer->addLayout(buttons);
    setLayout(outer);
    for (bool& held : m_held)
        held = true;
    // Needs the finished outer layout, because the size is taken from the dialog's own hint.
    fitToScreen();

    connect(pushButton_Read, &QPushButton::pressed, this, &CVDNConfigDialog::readCfg);
    connect(pushButton_Write, &QPushButton::pressed, this, &CVDNConfigDialog::writeCfg);
    connect(pushButton_UpdateFW, &QPushButton::pressed, this, &CVDNConfigDialog::upgradeFW);
    connect(pushButton_Cancel, &QPushButton::pressed, this, &QWidget::close);

    setResult(0);
}

CVDNConfigDialog::~CVDNConfigDialog()
{
    // The pause taken at construction is always given back, even if the settings changed.
    if (shareTlg)
        TlgThread.restartThread();
    // Reached with an open port when the dialog goes without a close event; the closing byte is
    // not sent on this path.
    if (serialPort.isOpen())
        serialPort.close();
}

// Lines are collected while the pane is hidden too, so showing it later brings up the whole
// history of the dialog.
void CVDNConfigDialog::log(QString text)
{
    textEdit_Log->setPlainText(textEdit_Log->toPlainText() + text + QLatin1Char('\n'));
    textEdit_Log->moveCursor(QTextCursor::End);
    textEdit_Log->ensureCursorVisible();
}

void CVDNConfigDialog::slotModeIndexChanged(int index)
{
    // Index 0 leaves both groups hidden, and so does -1, which the box reports when the adapter's
    // number has no item.
    groupBox_IP->hide();
    groupBox_Tlg->hide();
    if (index == 1) {
        groupBox_IP->show();
        groupBox_Tlg->show();
    } else if (index == 2) {
        groupBox_IP->show();
    }
}

// The filter sees the event before the page has handled it, so fitting is put off to the next turn
// of the event loop. The timer is bound to this dialog and does not fire once it is destroyed.
bool CVDNConfigDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The page has laid itself out anew (a group shown or hidden, the log pane toggled).
    if (watched == m_page && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fitToScreen(); });
    return QDialog::eventFilter(watched, event);
}

void CVDNConfigDialog::fitToScreen()
{
    const QSize contents = m_page->sizeHint();
    // Layout requests that leave the page's hint unchanged end here. This keeps a size chosen by
    // the operator and stops the resize below from setting off another round.
    if (contents == m_fitted)
        return;
    m_fitted = contents;
    // Makes the outer layout drop its cached size of the scroll area; otherwise sizeHint() below
    // could still describe the old page.
    m_scroll->updateGeometry();
    const QScreen* s = screen();
    const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 800, 600);
    const QSize room = roomOnScreen(avail.size());
    const QSize want = fittedToRoom(sizeHint(), room, m_scroll);
    if (!isVisible()) {
        resize(want);
        return;
    }
    // A visible dialog grows but does not shrink, except to stay within the room. Wanting 600 x
    // 500 at a present 700 x 400 gives 700 x 500 if the room allows it.
    resize(want.expandedTo(size()).boundedTo(room));
    QRect frame = frameGeometry();
    if (!avail.contains(frame)) {
        // Bottom and right come first, top and left last, so that a frame larger than the screen
        // keeps its top left corner in view. On rows 0 to 599, a frame 700 high at row 50 ends at
        // 749, is moved up to top -100 and then back to 0.
        frame.moveBottom(qMin(frame.bottom(), avail.bottom()));
        frame.moveRight(qMin(frame.right(), avail.right()));
        frame.moveTop(qMax(frame.top(), avail.top()));
        frame.moveLeft(qMax(frame.left(), avail.left()));
        move(frame.topLeft());
    }
}

void CVDNConfigDialog::slotTlgThreadState()
{
    // Evaluated at each state signal, so the button also goes off again if the thread leaves the
    // paused state.
    readAllowed = !shareTlg || (TlgThread.paused && !TlgThread.connected);
    pushButton_Read->setEnabled(readAllowed);
}

bool CVDNConfigDialog::portReady(int result)
{
    if (result == CVDNConfig::PortNoDevice) {
        log(QStringLiteral("-- Error no device"));
        return false;
    }
    if (result == CVDNConfig::PortOpenFailed) {
        log(QStringLiteral("Error open ") + portName);
        return false;
    }
    return true;
}

void CVDNConfigDialog::readCfg()
{
    // Declared before the progress window and so destroyed after it: the window is gone when the
    // guard drops the input still pending.
    CInputGuard guard;
    QProgressDialog progress(QStringLiteral("Read"), QString(), 0, 10);
    progress.setWindowModality(Qt::WindowModal);
    // Without these two settings the window would reset and close itself on reaching 10; it is to
    // live until the method returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    CInputGuard::processEvents();

    log(QStringLiteral("*** Read"));
    if (serialPort.isOpen()) {
        log(QStringLiteral(" Use ") + portName);
    } else {
        const CVDNConfig::PortResult r = m_cfg.takePort(adapterSN, &portName, 5, [&](int n) {
            if (n == 0)
                log(QStringLiteral(" Open ") + portName);
            else
                progress.setValue(n);
        });
        if (!portReady(r))
            return;
    }

    QByteArray reply;
    // Waiting after the open takes steps 1 to 5 and the second and third request add one each, so
    // the bar stands at 7 at most before it jumps to 9. With the port already open it starts from
    // 0.
    const bool complete = m_cfg.read(&reply, [&](int n) {
        log(QStringLiteral("."));
        if (n > 0)
            progress.setValue(progress.value() + 1);
        CInputGuard::processEvents();
    });
    if (!complete) {
        log(QStringLiteral("read failed"));
        return;
    }
    progress.setValue(9);
    log(latin1Text(reply));
    log(QStringLiteral("Check"));
    // A failed fill leaves cfgDataStr alone, so the controls and the baseline for a write remain
    // those of the last good read.
    if (!CVDNConfig::fill(reply)) {
        log(QStringLiteral("read failed"));
        return;
    }
    fillControls();
    // An offer from an earlier read must not outlast the new values; it is made again below if it
    // still applies.
    pushButton_UpdateFW->hide();
    progress.setValue(10);

    const QString sn = cfgDataStr[CVDNConfig::Sn];
    // An empty or unreadable version gives 0, so any image with a version above 0 counts as newer.
    const uint version = cfgDataStr[CVDNConfig::Ver].toUInt();
    // Without the network adapter's image in this build there is nothing to offer.
    if (!sn.isEmpty() && sn.startsWith(QLatin1Char('3')) && FW_VD3E.imageVersion > version && FW_VD3E_DATA) {
        pushButton_UpdateFW->show();
        pushButton_UpdateFW->setEnabled(true);
        log(QStringLiteral("need upgrade fw"));
    }
    pushButton_Write->setEnabled(true);
}

void CVDNConfigDialog::fillControls()
{
    auto number = [](int key) { return cfgDataStr[key].toInt(); };
    // A MAC of another length is not shown and the field keeps its earlier text. If the two
    // differ, the loop below marks the key as not held.
    if (cfgDataStr[CVDNConfig::Mac].size() == 17)
        lineEdit_MAC->setText(cfgDataStr[CVDNConfig::Mac]);
    // Every number from 4 up shows as AUTO, which reads back as 7. A reported 7 is therefore held,
    // while a reported 5 is not and goes out only after an edit.
    comboBox_Speed->setCurrentIndex(number(CVDNConfig::EthSpd) >= 4 ? 4 : number(CVDNConfig::EthSpd));
    lineEdit_IP->setText(cfgDataStr[CVDNConfig::LocalIp]);
    lineEdit_Mask->setText(cfgDataStr[CVDNConfig::Netmask]);
    lineEdit_GW->setText(cfgDataStr[CVDNConfig::Gw]);
    spinBox_LocalPort->setValue(number(CVDNConfig::LocalPort));
    spinBox_HttpPort->setValue(number(CVDNConfig::HttpPort));
    // A number without an item, such as 5 here, selects nothing: the index becomes -1,
    // controlValue returns false and make() skips the key.
    comboBox_HttpMode->setCurrentIndex(number(CVDNConfig::HttpMode));
    lineEdit_HttpAccess->setText(cfgDataStr[CVDNConfig::HttpAccess]);
    comboBox_SysMode->setCurrentIndex(number(CVDNConfig::SysMode));
    // Looked up by text, not by position. A rate that is not in the list leaves the earlier
    // selection standing, and the comparison below notices the difference.
    const int baud = comboBox_TlgBaud->findText(cfgDataStr[CVDNConfig::TlgBaud]);
    if (baud >= 0)
        comboBox_TlgBaud->setCurrentIndex(baud);
    comboBox_TlgType->setCurrentIndex(number(CVDNConfig::TlgType));
    comboBox_IpMode->setCurrentIndex(number(CVDNConfig::IpMode));
    spinBox_TimeOut->setValue(number(CVDNConfig::TcpTimeout));
    lineEdit_RemoteIP->setText(cfgDataStr[CVDNConfig::RemoteIp]);
    spinBox_RemotePort->setValue(number(CVDNConfig::RemotePort));
    lineEdit_RemoteIP2->setText(cfgDataStr[CVDNConfig::Remote2Ip]);
    spinBox_RemotePort2->setValue(number(CVDNConfig::Remote2Port));

    for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
        QString value;
        // Read back from the control instead of copied from the table, so that writeCfg later
        // compares two texts made by the same conversion.
        controlValue(k, &value);
        m_filled[k] = value;
        // A value the control did not take as it was read (missing, cut to the field, clamped
        // to the range, not among the items) is only written once the operator sets it.
        m_held[k] = k == CVDNConfig::Sn || value == cfgDataStr[k];
        if (k == CVDNConfig::V || k == CVDNConfig::Ver || m_held[k])
            continue;
        const QString name = QLatin1String(CVDNConfig::cfg_name[k]);
        if (!CVDNConfig::isStringKey(k) && !isNumber(cfgDataStr[k]))
            log(QStringLiteral("Нет значения ") + name);
        else if (!cfgDataStr[k].isEmpty())
            log(QStringLiteral("Значение не показано как прочитано, без правки не записывается: ")
                + name + QLatin1Char('=') + cfgDataStr[k]);
    }
}

// Gives the value in the form a frame carries. False means there is nothing to send: v and ver, or
// a combo box without a selected item.
bool CVDNConfigDialog::controlValue(int key, QString* value) const
{
    auto index = [value](const QComboBox* c) {
        *value = QString::number(c->currentIndex());
        return c->currentIndex() >= 0;
    };
    switch (key) {
    case CVDNConfig::Sn: *value = adapterSN; return true;
    case CVDNConfig::Mac: *value = lineEdit_MAC->text(); return true;
    case CVDNConfig::EthSpd:
        *value = QString::number(comboBox_Speed->currentIndex() >= 4 ? 7 : comboBox_Speed->currentIndex());
        return comboBox_Speed->currentIndex() >= 0;
    case CVDNConfig::LocalIp: *value = lineEdit_IP->text(); return true;
    case CVDNConfig::Netmask: *value = lineEdit_Mask->text(); return true;
    case CVDNConfig::Gw: *value = lineEdit_GW->text(); return true;
    case CVDNConfig::LocalPort: *value = QString::number(spinBox_LocalPort->value()); return true;
    case CVDNConfig::SysMode: return index(comboBox_SysMode);
    case CVDNConfig::TlgType: return index(comboBox_TlgType);
    case CVDNConfig::TlgBaud:
        *value = QString::number(comboBox_TlgBaud->currentText().toInt());
        return comboBox_TlgBaud->currentIndex() >= 0;
    case CVDNConfig::IpMode: return index(comboBox_IpMode);
    case CVDNConfig::TcpTimeout: *value = QString::number(spinBox_TimeOut->value()); return true;
    case CVDNConfig::RemoteIp: *value = lineEdit_RemoteIP->text(); return true;
    case CVDNConfig::RemotePort: *value = QString::number(spinBox_RemotePort->value()); return true;
    case CVDNConfig::Remote2Ip: *value = lineEdit_RemoteIP2->text(); return true;
    case CVDNConfig::Remote2Port: *value = QString::number(spinBox_RemotePort2->value()); return true;
    case CVDNConfig::HttpPort: *value = QString::number(spinBox_HttpPort->value()); return true;
    case CVDNConfig::HttpMode: return index(comboBox_HttpMode);
    case CVDNConfig::HttpAccess: *value = lineEdit_HttpAccess->text(); return true;
    default: value->clear(); return false;
    }
}

void CVDNConfigDialog::writeCfg()
{
    log(QStringLiteral("*** make json string"));
    CVDNConfigValues values;
    for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
        values.hasItem[k] = controlValue(k, &values.value[k]);
        // Compares with what was shown after the last fill or write, so an edit that is undone
        // again counts as untouched.
        values.touched[k] = values.value[k] != m_filled[k];
        values.held[k] = m_held[k];
    }
    const CVDNChangeSet set = CVDNChangeSet::make(values, adapterSN);
    for (const QString& line : set.log)
        log(line);
    // Leaves before the port is opened, so a refused value causes no traffic to the adapter.
    if (set.stopped)
        return;
    const QString json = CVDNConfig::json(set.changes);

    CInputGuard guard;
    // After a read the port is normally still open, and the call returns at once; the wait of 2 s
    // applies only to a fresh open.
    const CVDNConfig::PortResult r = m_cfg.takePort(adapterSN, &portName, 2);
    if (!portReady(r))
        return;
    log(QStringLiteral(" *** Write. Use ") + portName);
    const QByteArray frame = CVDNConfig::frame(json, checkBox_EEPROM->isChecked());
    log(latin1Text(frame));
    // On failure neither the table nor m_filled changes, so pressing the button again builds the
    // same change set.
    if (!m_cfg.write(frame, set.changes)) {
        log(QStringLiteral("write failed"));
        return;
    }
    // The adapter now has what the controls show.
    for (const auto& c : set.changes) {
        // Takes the control's text, not the value sent. If macRule replaced a typed "12", the next
        // write applies the rule again, finds the result equal to cfgDataStr and does not send it
        // twice.
        m_filled[c.first] = values.value[c.first];
        m_held[c.first] = true;
    }
    log(QStringLiteral("--- End write cfg"));
    pushButton_Cancel->setText(QStringLiteral("Закрыть"));
}

void CVDNConfigDialog::upgradeFW()
{
    if (!CPrompt::current().question(this, QStringLiteral("ЛОРВИ"),
                                     QStringLiteral("Выполнить обновление прошивки ВДН-3?\r\nНе прерывайте запущенный процесс.")))
        return;
    // Nothing in this method turns writing on again; that takes a complete readCfg, which renews
    // the baseline after the update.
    pushButton_Write->setEnabled(false);
    pushButton_UpdateFW->setEnabled(false);
    // Gives up the dialog's hold on the port before the updater runs. A later read opens it again
    // through takePort.
    serialPort.close();
    // Each attempt gets a new updater, and the loop ends on success or when the operator declines
    // another try.
    for (;;) {
        // The adapter this dialog was opened for, whatever number it reported.
        CFWUpdateThread updater(this);
        if (updater.update(adapterSN)) {
            log(QStringLiteral("upgrade complite"));
            return;
        }
        log(QStringLiteral("upgrade failed"));
        if (!CPrompt::current().question(this, QStringLiteral("ЛОРВИ"),
                                         QStringLiteral("Обновление завершилось с ошибкой. Повторить процесс?"))) {
            // Offers the update again after a declined retry; after a success the button stays
            // disabled until a read finds a newer image.
            pushButton_UpdateFW->setEnabled(true);
            return;
        }
    }
}

void CVDNConfigDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_L && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        textEdit_Log->setVisible(!textEdit_Log->isVisible());
    // Passed on in every case, so the dialog's usual keys keep working.
    QDialog::keyPressEvent(event);
}

void CVDNConfigDialog::closeEvent(QCloseEvent* event)
{
    if (serialPort.isOpen()) {
        // The closing byte is followed by a wait of 1 s. Clicks and further close requests queued
        // meanwhile are dropped when the guard goes, instead of reaching the dialog while it is
        // closing.
        CInputGuard guard;
        m_cfg.close();
    }
    event->accept();
}
