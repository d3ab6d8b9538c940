// The network adapter configuration dialog driven as an operator would, against the simulated
// adapter (tools/sim/vdn3).

#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QTextEdit>

#include "core/COptions.h"
#include "maintenance/CFWUpdateThread.h"
#include "maintenance/CVDNConfig.h"
#include "maintenance/CVDNConfigDialog.h"
#include "maintenance/FWUpdateData.h"
#include "platform/CPortEnumerator.h"
#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/SimPeer.h"
#include "widgets/QGroupBox1.h"

namespace {

// Drives the configuration dialog with simulated clicks and keys while a simulated adapter reports
// the requests and frames it receives, so a test can compare what the operator sees with what went
// over the port. Bench starts that peer and publishes its endpoint under kSN; the dialog, built
// with the same number, opens the port on Read. A write needs a successful read first, because the
// frame carries only what differs from the values known to be in the adapter. The options, the
// port enumerator, the prompt and cfgDataStr are shared by the whole process, so tests put them in
// place before building a dialog.
const QString kSN = QStringLiteral("30000001");

struct Bench
{
    SimPeer peer;
    CFixedPortEnumerator *ports = nullptr;

    // LORVI_SIM_DIR is a string literal joined to "/vdn3" at compile time. The arguments go to the
    // simulator and shape what it reports; an empty list leaves its own values.
    explicit Bench(const QStringList &args) : peer(QStringLiteral(LORVI_SIM_DIR "/vdn3"), args) {}
    ~Bench()
    {
        // The enumerator is taken out of use before it is deleted, so the current pointer does not
        // refer to a dead object. If start() failed, ports is still null and the delete does
        // nothing.
        CPortEnumerator::setCurrent(nullptr);
        delete ports;
    }
    // Returns false with ports still null when the peer does not start, and the caller then prints
    // the peer's error text. Call it once per Bench: ports is assigned without freeing an earlier
    // enumerator.
    bool start()
    {
        if (!peer.start())
            return false;
        ports = new CFixedPortEnumerator({{peer.endpoint(), kSN}});
        CPortEnumerator::setCurrent(ports);
        return true;
    }
};

// Blank lines are dropped, so the indexes used by the tests count non-empty log lines: "a", a
// blank line and "b" give two entries.
QStringList logLines(CVDNConfigDialog &d)
{
    return d.textEdit_Log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// QVERIFY returns from this helper alone: with a disabled button the failure is recorded and the
// click is skipped, but the calling test runs on.
void press(QPushButton *b)
{
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

// Uses key events instead of setText(), so the field sees an edit by the operator. An empty text
// sends just the Delete key, which leaves an already empty field as it was.
void retype(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// The digits replace the selected old number, and Tab then leaves the box as an operator would
// after typing.
void setSpin(QSpinBox *s, int value)
{
    s->setFocus();
    s->selectAll();
    QTest::keyClicks(s, QString::number(value));
    QTest::keyClick(s, Qt::Key_Tab);
}

}  // namespace

class TestVDNDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both classes get the same divisor before the first dialog exists. Options.VD3_SN is
        // deliberately another number than kSN: a dialog that searched by the option instead of
        // its constructor argument would not match the bench's port.
        CVDNConfig::timeDivisor = 20;
        CFWUpdateThread::timeDivisor = 20;
        Options.TcpMode = false;
        Options.VD3_SN = QStringLiteral("10000001");
    }
    // Runs before each test. cfgDataStr outlives the dialogs, so values read in one test would
    // otherwise still be there in the next.
    void init()
    {
        for (QString &s : cfgDataStr)
            s.clear();
    }

    void readThenWrite();
    void editedValuesAreSentOnce();
    void readValuesOutOfRange();
    void fieldsShowTheirValues_data();
    void fieldsShowTheirValues();
    void localPortZeroStopsEveryWrite();
    void failedReadsChangeNothing();
    void escapeSendsNoClosingByte();
    void closeButtonSendsItOnce();
    void upgradeProgramsTheOpenedAdapter();
};

// Follows one dialog from its first state through a read, two writes and a second read. Nothing is
// edited, so both frames must hold an empty object; the other tests build on that.
void TestVDNDialog::readThenWrite()
{
    Bench b({});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    CVDNConfigDialog d(nullptr, kSN);
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("VDN-3 30000001 config"));
    // Write stays locked until a read has succeeded, since before that there are no adapter values
    // to compare the fields with.
    QVERIFY(!d.pushButton_Write->isEnabled());
    QVERIFY(d.groupBox_IP->isHidden() && d.groupBox_Tlg->isHidden());
    QVERIFY(d.textEdit_Log->isHidden());
    // Ctrl+Shift+L brings up the log. Its text is collected while hidden too:
    // failedReadsChangeNothing() reads it from dialogs that were not shown.
    QTest::keyClick(&d, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(d.textEdit_Log->isVisible());

    press(d.pushButton_Read);
    QVERIFY(b.peer.waitForLine(QStringLiteral("request 1")));
    QStringList expected{"*** Read", " Open " + b.peer.endpoint(), "."};
    // The log's first entries are fixed: 0 to 2 are the title, the opened port and one dot for the
    // attempt, 3 is the reply as received and 4 is "Check".
    QCOMPARE(logLines(d).mid(0, 3), expected);
    QCOMPARE(logLines(d).at(4), QStringLiteral("Check"));
    QVERIFY(logLines(d).at(3).startsWith(QStringLiteral("{v:\"1\",ver:\"250101\"")));
    // FW_VD3E_DATA is null in a build without a firmware image. The upgrade notice and its button
    // must then be absent, so the same test holds for both kinds of build.
    QCOMPARE(logLines(d).contains(QStringLiteral("need upgrade fw")), FW_VD3E_DATA != nullptr);
    QCOMPARE(d.pushButton_UpdateFW->isVisible(), FW_VD3E_DATA != nullptr);
    QVERIFY(d.pushButton_Write->isEnabled());
    QCOMPARE(d.lineEdit_MAC->text(), QStringLiteral("56:74:30:00:00:77"));
    QCOMPARE(d.comboBox_Speed->currentText(), QStringLiteral("AUTO"));
    QCOMPARE(d.lineEdit_IP->text(), QStringLiteral("192.168.0.100"));
    QCOMPARE(d.lineEdit_GW->text(), QStringLiteral("192.168.0.1"));
    QCOMPARE(d.spinBox_LocalPort->value(), 5000);
    QCOMPARE(d.comboBox_TlgBaud->currentText(), QStringLiteral("100"));
    QCOMPARE(d.comboBox_TlgType->currentText(), QStringLiteral("ЦКС"));
    QCOMPARE(d.comboBox_SysMode->currentText(), QStringLiteral("IP-TLG"));
    QVERIFY(d.groupBox_IP->isVisible() && d.groupBox_Tlg->isVisible());
    QCOMPARE(d.comboBox_HttpMode->currentText(), QStringLiteral("Чтение настроек"));
    QCOMPARE(d.lineEdit_HttpAccess->text(), QStringLiteral("192.168.0.0/24"));

    // the mode decides which groups show
    d.comboBox_SysMode->setCurrentIndex(2);
    QVERIFY(d.groupBox_IP->isVisible() && d.groupBox_Tlg->isHidden());
    // Back to the former mode. The empty object in the next frame shows that a choice changed and
    // then restored leaves nothing to send.
    d.comboBox_SysMode->setCurrentIndex(1);

    press(d.pushButton_Write);
    // The object between the two bytes lists the changed values. The last byte follows the EEPROM
    // box: E3 while it is checked, E1 in the write after it is cleared.
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {} E3"));
    QVERIFY(logLines(d).contains(" *** Write. Use " + b.peer.endpoint()));
    QCOMPARE(logLines(d).constLast(), QStringLiteral("--- End write cfg"));
    QCOMPARE(d.pushButton_Cancel->text(), QStringLiteral("Закрыть"));
    QTest::mouseClick(d.checkBox_EEPROM, Qt::LeftButton);
    QVERIFY(!d.checkBox_EEPROM->isChecked());
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {} E1"));
    // a second read uses the open port
    press(d.pushButton_Read);
    // The list's contains() compares whole entries, so the earlier " *** Write. Use ..." line
    // cannot satisfy this check; the read must have logged its own.
    QVERIFY(logLines(d).contains(" Use " + b.peer.endpoint()));
}

void TestVDNDialog::editedValuesAreSentOnce()
{
    Bench b({});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    CVDNConfigDialog d(nullptr, kSN);
    d.show();
    // The read is finished when the click returns. The edits below rely on it, as a read still
    // running could overwrite them.
    press(d.pushButton_Read);
    retype(d.lineEdit_IP, QStringLiteral("10.0.0.5"));
    setSpin(d.spinBox_TimeOut, 45);
    retype(d.lineEdit_MAC, QStringLiteral("02:11:22:33:44:55"));
    press(d.pushButton_Write);
    // Strings are quoted, numbers are bare, and the order is the dialog's own: address, time-out
    // and MAC were typed in that order, yet mac comes first. Once accepted, the values count as
    // known, so the next write is empty.
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")),
             QStringLiteral("frame E1 {mac:\"02:11:22:33:44:55\",local_ip:\"10.0.0.5\",tcp_timeout:45} E3"));
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {} E3"));

    // a refused write keeps the entries: the corrected one sends every change again
    retype(d.lineEdit_IP, QStringLiteral("10.0.0.6"));
    // The last octet, 256, is above 255, so the write is refused as a whole and the valid new
    // address is not sent either.
    retype(d.lineEdit_GW, QStringLiteral("10.0.0.256"));
    press(d.pushButton_Write);
    QCOMPARE(logLines(d).constLast(), QStringLiteral("Некорректный GW"));
    retype(d.lineEdit_GW, QStringLiteral("10.0.0.1"));
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")),
             QStringLiteral("frame E1 {local_ip:\"10.0.0.6\",gw:\"10.0.0.1\"} E3"));
}

// Values the controls cannot show as read (cut, clamped, not among the items, missing):
// an untouched write sends none of them; each goes out once the operator sets it.
void TestVDNDialog::readValuesOutOfRange()
{
    // Each override upsets a field in its own way: values with no matching item, a MAC one digit
    // short, a missing time-out, texts too long for their fields and a port above the spin box's
    // range.
    Bench b({"--set", "eth_spd=5", "--set", "http_mode=9", "--set", "tlg_baud=75",
             "--set", "mac=\"56:74:30:00:00:7\"", "--drop", "tcp_timeout",
             "--set", "http_access=\"192.168.100.100/255.255.255.0\"", "--set", "local_port=70000",
             "--set", "remote_ip=\"192.168.100.100.1\""});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    CVDNConfigDialog d(nullptr, kSN);
    d.show();
    press(d.pushButton_Read);
    QCOMPARE(d.comboBox_Speed->currentText(), QStringLiteral("AUTO"));
    QCOMPARE(d.comboBox_HttpMode->currentIndex(), -1);
    QCOMPARE(d.comboBox_TlgBaud->currentText(), QStringLiteral("50"));
    QCOMPARE(d.lineEdit_MAC->text(), QString());
    // The field holds 19 characters: 15 for the address, one for the slash and three of the mask,
    // so ".255.255.0" is lost. Likewise 70000 is clamped to 65535. Writing such values back would
    // change the adapter without the operator's wish.
    QCOMPARE(d.lineEdit_HttpAccess->text(), QStringLiteral("192.168.100.100/255"));
    QCOMPARE(d.spinBox_LocalPort->value(), 65535);
    QCOMPARE(d.lineEdit_RemoteIP->text(), QStringLiteral("192.168.100.100"));
    QVERIFY(logLines(d).contains(QStringLiteral("Нет значения tcp_timeout")));
    QVERIFY(logLines(d).contains(QStringLiteral(
        "Значение не показано как прочитано, без правки не записывается: http_access=192.168.100.100/255.255.255.0")));
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {} E3"));
    // The MAC field is empty because the read value was unusable, not because the operator cleared
    // it, so the substitution by the serial number must not start.
    QVERIFY(!logLines(d).contains(QStringLiteral("Некорректный MAC, подставляем серийник")));

    // set by the operator, each goes out once
    setSpin(d.spinBox_TimeOut, 12);
    setSpin(d.spinBox_LocalPort, 5000);
    retype(d.lineEdit_HttpAccess, QStringLiteral("10.0.0.0/8"));
    // The field is already empty, so this changes nothing and the frame below holds no mac.
    retype(d.lineEdit_MAC, QString());
    d.comboBox_TlgBaud->setCurrentIndex(2);
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")),
             QStringLiteral("frame E1 {local_port:5000,tlg_baud:200,tcp_timeout:12,http_access:\"10.0.0.0/8\"} E3"));
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {} E3"));
    // set back to what the field showed after the read: the operator's value, sent
    setSpin(d.spinBox_LocalPort, 65535);
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {local_port:65535} E3"));
}

// Filled with the widest values each field takes, every field shows its whole text, and the
// dialog stays on an 800 x 600 screen with its buttons in sight, also with a large font.
void TestVDNDialog::fieldsShowTheirValues_data()
{
    QTest::addColumn<int>("fontGrowth");
    QTest::newRow("program font") << 0;
    QTest::newRow("largest font correction") << 10;
}

void TestVDNDialog::fieldsShowTheirValues()
{
    QFETCH(int, fontGrowth);
    const QFont appFont = QApplication::font();
    QFont big = appFont;
    // The application font is shared by later tests, so the old one is kept and set again at the
    // end.
    big.setPointSize(appFont.pointSize() + fontGrowth);
    QApplication::setFont(big);
    // The inner quotes belong to the value: the simulator takes the text after "=" as it is to
    // appear in its reply, where strings are quoted.
    const QString wide = QStringLiteral("\"255.255.255.255\"");
    Bench b({"--set", "http_access=\"192.168.100.100/255\"", "--set", "mac=\"DD:DD:DD:DD:DD:DD\"",
             "--set", "local_ip=" + wide, "--set", "gw=" + wide, "--set", "netmask=" + wide,
             "--set", "remote_ip=" + wide, "--set", "remote2_ip=" + wide, "--set", "local_port=65535"});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    {
        // The inner block destroys the dialog before the application font is put back.
        CVDNConfigDialog d(nullptr, kSN);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        press(d.pushButton_Read);
        // The log is opened as well, so the size check below covers the dialog with this extra
        // part.
        QTest::keyClick(&d, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(d.groupBox_IP->isVisible() && d.textEdit_Log->isVisible());
        QTest::qWait(50);
        for (QLineEdit *e : {d.lineEdit_MAC, d.lineEdit_IP, d.lineEdit_Mask, d.lineEdit_GW, d.lineEdit_HttpAccess,
                             d.lineEdit_RemoteIP, d.lineEdit_RemoteIP2}) {
            // An empty text would pass the width check without proving anything.
            QVERIFY(!e->text().isEmpty());
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
            const QRect inside = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
            const QMargins m = e->textMargins();
            // From the style's content area come off 4 pixels and the text margins. With 120 px
            // inside and no margins 116 remain, so a text 117 px wide fails.
            QVERIFY2(inside.width() - 4 - m.left() - m.right() >= e->fontMetrics().horizontalAdvance(e->text()),
                     qPrintable(e->text() + QStringLiteral(": %1 px").arg(e->width())));
        }
        const QRect screen = d.screen()->availableGeometry();
        QVERIFY2(screen.contains(d.frameGeometry()), qPrintable(QStringLiteral("%1x%2").arg(d.width()).arg(d.height())));
        for (QPushButton *button : {d.pushButton_Read, d.pushButton_Write, d.pushButton_Cancel})
            QVERIFY(d.rect().contains(QRect(button->mapTo(&d, QPoint(0, 0)), button->size())));
    }
    QApplication::setFont(appFont);
}

void TestVDNDialog::localPortZeroStopsEveryWrite()
{
    Bench b({"--set", "local_port=0"});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    CVDNConfigDialog d(nullptr, kSN);
    d.show();
    press(d.pushButton_Read);
    press(d.pushButton_Write);
    // Unlike the values that could not be shown, a port of 0 blocks even an untouched write.
    QCOMPARE(logLines(d).constLast(), QStringLiteral("Некорректный PORT"));
    // Absence can be checked only after the peer has had time to report a frame, hence the wait.
    b.peer.pump(200);
    QVERIFY(b.peer.linesFrom(QStringLiteral("frame")).isEmpty());
    setSpin(d.spinBox_LocalPort, 5000);
    press(d.pushButton_Write);
    QCOMPARE(b.peer.waitLine(QStringLiteral("frame")), QStringLiteral("frame E1 {local_port:5000} E3"));
}

void TestVDNDialog::failedReadsChangeNothing()
{
    {
        Bench b({"--mode", "silent"});
        QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
        CVDNConfigDialog d(nullptr, kSN);
        press(d.pushButton_Read);
        // The first two entries are the title and the opened port. A silent adapter gets three
        // attempts, one dot each, before the read is given up.
        QCOMPARE(logLines(d).mid(2), (QStringList{".", ".", ".", "read failed"}));
        QVERIFY(!d.pushButton_Write->isEnabled());
    }
    {
        CFixedPortEnumerator none({});
        // The enumerator lives on the stack, so it must be taken out of use before the block ends.
        CPortEnumerator::setCurrent(&none);
        CVDNConfigDialog d(nullptr, kSN);
        press(d.pushButton_Read);
        QCOMPARE(logLines(d), (QStringList{"*** Read", "-- Error no device"}));
        CPortEnumerator::setCurrent(nullptr);
    }
}

void TestVDNDialog::escapeSendsNoClosingByte()
{
    Bench b({});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    {
        CVDNConfigDialog d(nullptr, kSN);
        d.show();
        press(d.pushButton_Read);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isHidden());
        // Escape hides the dialog but leaves the port open; the port is dealt with when the block
        // destroys the dialog. Waiting after the block therefore covers the destructor too.
        QVERIFY(d.serialPort.isOpen());
    }
    b.peer.pump(500);
    QVERIFY(b.peer.linesFrom(QStringLiteral("close")).isEmpty());
}

void TestVDNDialog::closeButtonSendsItOnce()
{
    Bench b({});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    {
        CVDNConfigDialog d(nullptr, kSN);
        d.show();
        press(d.pushButton_Read);
        press(d.pushButton_Cancel);
        QVERIFY(d.isHidden());
        QVERIFY(!d.serialPort.isOpen());
    }
    b.peer.pump(500);
    // The button closes the port at once, and the count is taken after the dialog is gone, so a
    // second closing byte from the destructor would show up here.
    QCOMPARE(b.peer.linesFrom(QStringLiteral("close")).size(), 1);
}

// The firmware goes to the adapter the dialog was opened for, even when it reports another
// number; a failure offers a new attempt.
void TestVDNDialog::upgradeProgramsTheOpenedAdapter()
{
    Bench b({"--set", "sn=\"30000002\""});
    QVERIFY2(b.start(), qPrintable(b.peer.errorText()));
    // Declared before the dialog, so it is still alive while the dialog is destroyed.
    ScriptedPrompt prompt;
    CPrompt::setCurrent(&prompt);
    CVDNConfigDialog d(nullptr, kSN);
    d.show();
    press(d.pushButton_Read);
    QCOMPARE(cfgDataStr[CVDNConfig::Sn], QStringLiteral("30000002"));

    // A refusal at the first question must leave the session untouched: the port stays open and
    // Write usable.
    prompt.answers = {false};
    d.upgradeFW();
    QVERIFY(d.pushButton_Write->isEnabled());
    QVERIFY(d.serialPort.isOpen());

    const int from = logMark();
    // Yes starts the upgrade, yes repeats it after the first failure and no ends it: two attempts,
    // hence two "upgrade failed" lines. mid(1) below skips the question refused earlier.
    prompt.answers = {true, true, false};
    d.upgradeFW();
    QCOMPARE(prompt.texts(QStringLiteral("question")).mid(1),
             (QStringList{"Выполнить обновление прошивки ВДН-3?\r\nНе прерывайте запущенный процесс.",
                          "Обновление завершилось с ошибкой. Повторить процесс?",
                          "Обновление завершилось с ошибкой. Повторить процесс?"}));
    QCOMPARE(logLines(d).mid(logLines(d).size() - 2), (QStringList{"upgrade failed", "upgrade failed"}));
    // After a failed upgrade the port is closed and Write is locked again, while the upgrade
    // button stays usable for another try.
    QVERIFY(!d.pushButton_Write->isEnabled());
    QVERIFY(d.pushButton_UpdateFW->isEnabled());
    QVERIFY(!d.serialPort.isOpen());
    if (!FW_VD3E_DATA) {
        // Without an image both attempts fail at once, and the message must name the number the
        // dialog was opened with, not the 30000002 the adapter reported.
        QCOMPARE(serviceLines(from).count(QStringLiteral("4 Нет образа прошивки для адаптера 30000001")), 2);
    } else {
        QVERIFY(b.peer.waitForLine(QStringLiteral("rx 30")));
    }
    CPrompt::setCurrent(nullptr);
}

QTEST_MAIN(TestVDNDialog)
#include "tst_vdndialog.moc"
