// Importing connection and exchange-procedure settings from another settings file into the
// settings dialog, over small preset files.
#include "dialogs/COptionsDialog.h"
#include "tests/dialogs/optionsDialogFixture.h"
#include "tests/support/OptionsSnapshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Writes a preset file (ini text as written by hand) and queues it for the file picker.
QString preset(OptionsDialogFixture &fx, const QByteArray &text, const QString &name = QStringLiteral("preset.ini"))
{
    const QString path = fx.dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    // Closing flushes the text to disk; the dialog opens the file by its path afterwards and must
    // find it complete.
    f.close();
    fx.prompt.fileNames << path;
    return path;
}

// Imports into a fresh full-access dialog, saves (confirming a type change) and returns what
// changed in Options.
QStringList importAndSave(OptionsDialogFixture &fx, const QByteArray &text)
{
    // The snapshot precedes the dialog, so anything that building, importing or saving alters in
    // Options shows up in the returned names.
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    COptionsDialog d(true, nullptr);
    preset(fx, text);
    press(d.pushButton_loadPresets);
    // Queued before the save, because a changed connection type asks a question while the save is
    // still running. With no answer waiting the question counts as declined and nothing would be
    // stored, as modeSwap() shows.
    fx.prompt.answers << true;
    press(d.pushButton_Save);
    return changedOptions(before, optionsSnapshot(Options));
}

} // namespace

// Qt Test runs the slots in declared order, and all of them work on the one global Options. Each
// therefore builds its own fixture and loads defaults or fixture values before taking a snapshot
// or creating a dialog; a test that skipped this would inherit what the previous one saved.
class TestOptionsPresets : public QObject
{
    Q_OBJECT

private slots:
    void picker();
    void everyKey();
    void onlyOneSection();
    void valuesMeetTheControls();
    void modeSwap();
    void keyWithoutBox();
    void outOfRange();
    void unreadable_data();
    void unreadable();
    void cancelledAfterImport();
};

void TestOptionsPresets::picker()
{
    // No file name is queued here, which the fixture's prompt plays as a cancelled picker. The
    // recorded call shows how the picker was opened, and the save that follows shows that a
    // cancelled import leaves the controls at the current settings.
    OptionsDialogFixture fx;
    fx.loadDefaults();
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    COptionsDialog d(true, nullptr);
    press(d.pushButton_loadPresets); // cancelled
    QCOMPARE(fx.prompt.calls.size(), 1);
    QCOMPARE(fx.prompt.calls[0].kind, QStringLiteral("open"));
    QCOMPARE(fx.prompt.calls[0].title, QStringLiteral("Загрузка настроек"));
    QCOMPARE(fx.prompt.calls[0].dir, QString());
    QCOMPARE(fx.prompt.calls[0].filter, QStringLiteral("Настройки (*.ini)"));
    press(d.pushButton_Save);
    QCOMPARE(changedOptions(before, optionsSnapshot(Options)), QStringList());
}

// Every key of the table reaches its setting through "Сохранить"; nothing else changes, even
// where the file holds other keys of the same sections.
void TestOptionsPresets::everyKey()
{
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeSKK);
    // Each imported value has to differ from the default, or its name would be missing from the
    // changed list. Keys such as TcpMode, TimeOut, CKS_Type and pathInp are there to be ignored.
    // The one named key in TAVR is not expected either, since its check box stays off.
    const QStringList changed = importAndSave(fx, R"([CONNECT]
processMode=2
Host=S:10.0.0.9
Port=7000
tlgBaud=200
tlgSig=2
TcpMode=false
VD3_SN=10000009
usePrf=true
TimeOut=99
[TAVR]
waitNote=2
waitNoteTimeOut=25
autoConfirmRTimeOut=30
autoPrintMode=3
redirectInputTlg=999
redirectInputTlgNoHeader=true
key=ABCDEF
autoPrintServiceInfo=true
[KANR]
indexCKS=777
timeFormat=<>#dd hh mm
autoPrintMode=5
sendTrys=9
waitErrorReactionAfterConnect=7
sendAskAOAfterTlgText=false
afterConnectAskAO=false
SKK_noSendCKSAOAfterSendFile=false
noCheckAOAbonent=true
noCheckAOText=true
stationTimeAfterConnect=false
Pause_Before_Ask_Who_0=5
Pause_Before_Ask_Who_1=6
Pause_Before_Ask_Who2_0=10
Pause_Before_Ask_Who2_1=11
Wait_AA_0=30
Wait_AA_1=31
Pause_Before_Send_File_0=8
Pause_Before_Send_File_1=9
Pause_Before_Send_AA_0=4
Pause_Before_Send_AA_1=5
Pause_Before_Send_Answer_AA_0=7
Pause_Before_Send_Answer_AA_1=8
Idle_Time_Before_HangUp_0=100
Idle_Time_Before_HangUp_1=200
AO=123456 X
CKS_Type=2
[Direct]
SendConfirmation=true
autoPrintMode=1
[START]
startInManualMode=true
checkStopFile=true
[PATH]
pathInp=elsewhere
)");
    // The imported type goes to the configured mode only; the mode in use stays at 1, the one the
    // fixture loaded.
    QCOMPARE(Options.configuredProcessMode, 2);
    QCOMPARE(Options.processMode, 1);
    QCOMPARE(Options.Host, QStringLiteral("10.0.0.9"));
    // The "S:" in front of the host is split off into this flag, so one key of the file changes
    // two settings.
    QVERIFY(Options.AsTspSrv);
    QCOMPARE(Options.Port, 7000);
    QCOMPARE(Options.tlgBaud, 200);
    QCOMPARE(Options.tlgSig, 2);
    QCOMPARE(Options.waitNote, 2);
    QCOMPARE(Options.waitNoteTimeOut, 25);
    QCOMPARE(Options.autoConfirmRTimeOut, 30);
    // The name autoPrintMode occurs in three sections with three values: 3 from TAVR lands here, 5
    // from KANR in the SKK setting and 1 from Direct in its own. A mix-up of sections would show
    // as a swapped number.
    QCOMPARE(Options.CKS_autoPrintMode, 3);
    QCOMPARE(Options.redirectInputTlg, QStringLiteral("999"));
    QVERIFY(Options.redirectInputTlgNoHeader);
    QCOMPARE(Options.indexCKS, QStringLiteral("777"));
    QCOMPARE(Options.timeFormat, QStringLiteral("<>#dd hh mm"));
    QCOMPARE(Options.SKK_autoPrintMode, 5);
    QCOMPARE(Options.sendTrys, 9);
    QCOMPARE(Options.waitErrorReactionAfterConnect, 7);
    QVERIFY(!Options.sendAskAOAfterTlgText);
    QVERIFY(!Options.afterConnectAskAO);
    QVERIFY(!Options.SKK_noSendCKSAOAfterSendFile);
    QVERIFY(Options.noCheckAOAbonent);
    QVERIFY(Options.noCheckAOText);
    QVERIFY(!Options.stationTimeAfterConnect);
    // The order must match set0 below, as the loop pairs the two arrays by position.
    const int timingSlots[] = {CallTimings::SlotPause_Before_Ask_Who, CallTimings::SlotPause_Before_Ask_Who2,
                         CallTimings::SlotWait_AA, CallTimings::SlotPause_Before_Send_File,
                         CallTimings::SlotPause_Before_Send_AA, CallTimings::SlotPause_Before_Send_Answer_AA,
                         CallTimings::SlotIdle_Time_Before_HangUp};
    const int set0[] = {5, 10, 30, 8, 4, 7, 100};
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(Options.callTimingSets[0][timingSlots[i]], set0[i]);
        // Set 1 holds the keys ending in _1. They were written one higher than their _0 partners,
        // for example Wait_AA 30 and 31, so swapped sets are noticed; the last slot breaks the
        // pattern with 100 and 200.
        QCOMPARE(Options.callTimingSets[1][timingSlots[i]], i == 6 ? 200 : set0[i] + 1);
    }
    QVERIFY(Options.SendConfirmation);
    QCOMPARE(Options.Direct_autoPrintMode, 1);
    QVERIFY(Options.startInManualMode);
    QVERIFY(Options.checkStopFile);

    QStringList expected = {"configuredProcessMode", "Host", "AsTspSrv", "Port", "tlgBaud", "tlgSig", "waitNote",
                            "waitNoteTimeOut", "autoConfirmRTimeOut", "CKS_autoPrintMode", "redirectInputTlg",
                            "redirectInputTlgNoHeader", "indexCKS", "timeFormat", "SKK_autoPrintMode", "sendTrys",
                            "waitErrorReactionAfterConnect", "sendAskAOAfterTlgText", "afterConnectAskAO",
                            "SKK_noSendCKSAOAfterSendFile", "noCheckAOAbonent", "noCheckAOText",
                            "stationTimeAfterConnect", "SendConfirmation", "Direct_autoPrintMode",
                            "startInManualMode", "checkStopFile"};
    // Timings appear in a snapshot as set and slot number, so seven slots in two sets add fourteen
    // names.
    for (int set = 0; set < 2; ++set)
        for (int slot : timingSlots)
            expected << QStringLiteral("timing%1_%2").arg(set).arg(slot);
    // Both lists are sorted because only their content matters. Comparing them whole catches a
    // setting that changed without being expected as well as one that did not change.
    QStringList sortedChanged = changed;
    sortedChanged.sort();
    expected.sort();
    QCOMPARE(sortedChanged, expected);
}

void TestOptionsPresets::onlyOneSection()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    QStringList changed = importAndSave(fx, "[KANR]\nindexCKS=55\nPause_Before_Ask_Who2_1=6\n");
    changed.sort();
    QCOMPARE(changed, (QStringList{"indexCKS", QStringLiteral("timing1_%1").arg(CallTimings::SlotPause_Before_Ask_Who2)}));
    QCOMPARE(Options.callTimingSets[1][CallTimings::SlotPause_Before_Ask_Who2], 6);
    // The neighbouring key differs only by the 2 in its name and is absent from the file, so its
    // timing in the same set must keep the default.
    QCOMPARE(Options.callTimingSets[1][CallTimings::SlotPause_Before_Ask_Who], 2);
}

void TestOptionsPresets::valuesMeetTheControls()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    COptionsDialog d(true, nullptr);
    // Values the controls cannot hold are fitted without a warning: 20 tries become 10, a wait of
    // 0 becomes 1, and an eight-digit index is cut to its first six digits.
    preset(fx, "[CONNECT]\ntlgBaud=75\n[KANR]\nsendTrys=20\nwaitErrorReactionAfterConnect=0\n"
               "indexCKS=12345678\nSKK_noSendCKSAOAfterSendFile=true\nstationTimeAfterConnect=0\n");
    d.comboBox_tlgBaud->setCurrentIndex(1);
    // Ticked beforehand so that the import has something to undo. The key says "no send" while the
    // box says "send", so true in the file must clear it.
    d.checkBox_sendCKSAOAfterSendFile->setChecked(true);
    press(d.pushButton_loadPresets);
    QCOMPARE(d.comboBox_tlgBaud->currentText(), QStringLiteral("100"));
    QCOMPARE(d.spinBox_sendTrys->value(), 10);
    QCOMPARE(d.spinBox_waitErrorReactionAfterConnect->value(), 1);
    QCOMPARE(d.lineEdit_indexCKS->text(), QStringLiteral("123456"));
    QVERIFY(!d.checkBox_sendCKSAOAfterSendFile->isChecked());
    QVERIFY(!d.checkBox_stationTimeAfterConnect->isChecked());
    QVERIFY(d.widget_waitErrorReaction->isEnabled());
    QCOMPARE(fx.prompt.count(QStringLiteral("warning")), 0);
}

void TestOptionsPresets::modeSwap()
{
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeCKS);
    COptionsDialog d(true, nullptr);
    preset(fx, "[CONNECT]\nprocessMode=1\n");
    press(d.pushButton_loadPresets);
    QCOMPARE(d.comboBox_ConnectType->currentText(), QStringLiteral("СКК"));
    QCOMPARE(d.tabWidget->tabText(1), QStringLiteral(" СКК "));
    // Asks isHidden() rather than isVisible(), because the dialog is never shown here and
    // isVisible() would be false for every child.
    QVERIFY(!d.comboBox_tlgSig->isHidden());
    press(d.pushButton_Save); // the question is declined
    QCOMPARE(fx.prompt.count(QStringLiteral("question")), 1);
    // A result of 0 is also what an untouched dialog reports, so the unchanged mode on the next
    // line is needed to prove that the save was abandoned.
    QCOMPARE(d.result(), 0);
    QCOMPARE(Options.configuredProcessMode, 0);
}

// An imported key fills the edit field but does not tick its box, and saving with the box off
// stores an empty key.
void TestOptionsPresets::keyWithoutBox()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    COptionsDialog d(true, nullptr);
    preset(fx, "[TAVR]\nkey=0102030405\n");
    press(d.pushButton_loadPresets);
    QCOMPARE(d.lineEdit_key->text(), QStringLiteral("0102030405"));
    QVERIFY(!d.checkBox_useKey->isChecked());
    press(d.pushButton_Save);
    QCOMPARE(Options.key, QString());
}

// List indexes the combos do not have, or that are no numbers, leave their settings as they were.
void TestOptionsPresets::outOfRange()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeSKK);
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    COptionsDialog d(true, nullptr);
    preset(fx, "[CONNECT]\nprocessMode=abc\ntlgSig=3\n[TAVR]\nwaitNote=x\nautoPrintMode=4\n"
               "[KANR]\nautoPrintMode=-1\n[Direct]\nautoPrintMode=9\n");
    press(d.pushButton_loadPresets);
    // An unusable index leaves the combo with no selection, and saving skips such a combo instead
    // of storing -1.
    QCOMPARE(d.comboBox_ConnectType->currentIndex(), -1);
    QCOMPARE(d.comboBox_tlgSig->currentIndex(), -1);
    QCOMPARE(d.comboBox_SKKautoPrintMode->currentIndex(), -1);
    QCOMPARE(d.tabWidget->count(), 8); // no mode page for no type
    press(d.pushButton_Save);
    // No selected type does not count as a type change, so the save goes through unasked.
    QCOMPARE(fx.prompt.count(QStringLiteral("question")), 0);
    QCOMPARE(d.result(), 1);
    QStringList changed = changedOptions(before, optionsSnapshot(Options));
    QCOMPARE(changed, QStringList{QStringLiteral("tlgBaud")}); // 50 in SKK mode, as always
}

void TestOptionsPresets::unreadable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("directory");
    // The damage comes after a valid Host line, which proves that a file is refused as a whole and
    // not applied up to the error.
    QTest::newRow("format error") << QByteArray("[CONNECT]\nHost=1.2.3.4\n[KANR\nindexCKS=1\n") << false;
    QTest::newRow("directory") << QByteArray() << true;
}

void TestOptionsPresets::unreadable()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, directory);
    OptionsDialogFixture fx;
    fx.loadDefaults();
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    COptionsDialog d(true, nullptr);
    QString path;
    if (directory) {
        path = fx.dir.filePath(QStringLiteral("dir.ini"));
        QDir().mkpath(path);
        // Queued by hand, since preset() would try to write a file at this path.
        fx.prompt.fileNames << path;
    } else {
        path = preset(fx, text);
    }
    const QString host = d.lineEdit_Host->text();
    press(d.pushButton_loadPresets);
    // The last call is checked because the file picker itself was recorded before the warning.
    QCOMPARE(fx.prompt.calls.last().kind, QStringLiteral("warning"));
    QCOMPARE(fx.prompt.calls.last().title, QStringLiteral("ЛОРВИ"));
    QCOMPARE(fx.prompt.calls.last().text, QStringLiteral("Не удалось прочитать файл настроек ") + path);
    QCOMPARE(d.lineEdit_Host->text(), host);
    press(d.pushButton_Save);
    QCOMPARE(changedOptions(before, optionsSnapshot(Options)), QStringList());
}

void TestOptionsPresets::cancelledAfterImport()
{
    OptionsDialogFixture fx;
    // The fixture values differ from the imported ones, such as 7 tries against 1, so a leaked
    // import would be visible.
    fx.loadFixture();
    const QMap<QString, QVariant> before = optionsSnapshot(Options);
    COptionsDialog d(true, nullptr);
    preset(fx, "[CONNECT]\nHost=9.9.9.9\n[KANR]\nsendTrys=1\n");
    press(d.pushButton_loadPresets);
    QCOMPARE(d.lineEdit_Host->text(), QStringLiteral("9.9.9.9"));
    d.show();
    press(d.pushButton_Cancel);
    QStringList changed = changedOptions(before, optionsSnapshot(Options));
    changed.removeAll(QStringLiteral("geometryOptions")); // stored by the close
    QCOMPARE(changed, QStringList());
    QCOMPARE(Options.Host, QStringLiteral("10.20.30.40"));
    QCOMPARE(Options.sendTrys, 7);
}

QTEST_MAIN(TestOptionsPresets)
#include "tst_options_presets.moc"
