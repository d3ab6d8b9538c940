// The settings dialog while it is open: exclusive groups, enabling rules, the answerback,
// time-format presets, pickers, the sound preview, colours, fonts, adapters, hotkeys, closing.
#include "core/CTime.h"
#include "dialogs/COptionsDialog.h"
#include "tests/dialogs/optionsDialogFixture.h"
#include "tests/support/AppFontCorrection.h"
#include "widgets/QComboBoxKeySignal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// Reads the colour the widget's palette holds for the role, so the tests can check colours without
// drawing anything.
QColor textColour(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// Creates an empty file together with its missing directories. A relative path is taken from the
// current working directory. Empty is enough, as the tests need the file only to exist.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

} // namespace

// The tests share the global Options. They create the fixture first, load settings and only then
// build a dialog, since the dialog reads them in its constructor. The fixture is declared before
// the dialogs, so local dialogs are destroyed before it.
class TestOptionsBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void exclusivePairs();
    void enablingRules();
    void answerback_data();
    void answerback();
    void timeFormatPresets();
    void directoryPickers();
    void soundFiles();
    void preview();
    void previewConnections();
    void fontsAndColours();
    void adapters();
    void adapterLocked();
    void hotkeys();
    void hotkeysOpenMaintenance();
    void closing();
};

void TestOptionsBehaviour::exclusivePairs()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS, true);
    COptionsDialog d(true, nullptr);
    QVERIFY(d.groupBox_Tcp->isChecked());
    QVERIFY(!d.groupBox_COM->isChecked());
    QVERIFY(!d.comboBox_VD3SN->isEnabled());

    clickGroup(d.groupBox_Tcp); // unchecking the checked one keeps it
    QVERIFY(d.groupBox_Tcp->isChecked());
    QVERIFY(!d.groupBox_COM->isChecked());
    clickGroup(d.groupBox_COM);
    QVERIFY(d.groupBox_COM->isChecked());
    QVERIFY(!d.groupBox_Tcp->isChecked());
    QVERIFY(d.comboBox_VD3SN->isEnabled());
    // The address field follows its group: once the COM group takes over, the Tcp group is
    // unchecked and Qt disables what is inside it.
    QVERIFY(!d.lineEdit_Host->isEnabled());

    // The fixture prints raw: the system printer group starts off.
    QVERIFY(!d.groupBox_PrinterOS->isChecked());
    QVERIFY(d.groupBox_PrinterRaw->isChecked());
    clickGroup(d.groupBox_PrinterOS);
    QVERIFY(d.groupBox_PrinterOS->isChecked());
    QVERIFY(!d.groupBox_PrinterRaw->isChecked());
    QCOMPARE(d.comboBox_PrinterName->currentText(), QStringLiteral("LaserJet-4"));
    // The switched groups reach Options only through Save. The system printer is stored as type 0,
    // and the COM group as TcpMode false.
    press(d.pushButton_Save);
    QCOMPARE(Options.PrinterType, 0);
    QCOMPARE(Options.TcpMode, false);

    // A printer type other than 0 and 1 starts with both groups off.
    fx.loadDefaults();
    // Options is changed while the first dialog still exists. That does no harm, because the
    // second one reads the value in its own constructor.
    Options.PrinterType = 5;
    COptionsDialog e(true, nullptr);
    QVERIFY(!e.groupBox_PrinterOS->isChecked());
    QVERIFY(!e.groupBox_PrinterRaw->isChecked());
    QVERIFY(!e.lineEdit_PrinterRaw->isEnabled());
}

void TestOptionsBehaviour::enablingRules()
{
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeSKK);
    COptionsDialog d(true, nullptr);
    // No key: the box is off and the field disabled until the box is checked.
    QVERIFY(!d.checkBox_useKey->isChecked());
    QVERIFY(!d.lineEdit_key->isEnabled());
    // click() toggles the box and emits the signals of a user's click, and the enabling rule hangs
    // on those.
    d.checkBox_useKey->click();
    QVERIFY(d.lineEdit_key->isEnabled());

    // The station sends its time: the row of the fixed wait is disabled.
    QVERIFY(d.checkBox_stationTimeAfterConnect->isChecked());
    QVERIFY(!d.widget_waitErrorReaction->isEnabled());
    d.checkBox_stationTimeAfterConnect->click();
    QVERIFY(d.widget_waitErrorReaction->isEnabled());

    // The editor's width group disables its controls but keeps their values.
    QVERIFY(!d.groupBox_editorEnableStringWidth->isChecked());
    QVERIFY(!d.spinBox_editorStringWidth->isEnabled());
    QVERIFY(!d.checkBox_editorWordWrap->isEnabled());
    // A disabled control must still show the stored width, so switching the group on later starts
    // from 69 and not from an empty value.
    QCOMPARE(d.spinBox_editorStringWidth->value(), 69);

    // The font fields cannot be typed into.
    QVERIFY(!d.lineEdit_tlgFont->isEnabled());
    // The field doubles as a sample: it spells out the font as text and is itself drawn in that
    // font, so both are compared.
    QCOMPARE(d.lineEdit_tlgFont->text(), Options.tlgFont.toString());
    QCOMPARE(d.lineEdit_tlgFont->font().family(), Options.tlgFont.family());
    QCOMPARE(d.lineEdit_tlgFont->font().pointSize(), Options.tlgFont.pointSize());
}

void TestOptionsBehaviour::answerback_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QColor>("colour");
    // Begins with six digits like the accepted row but is shorter, so it is the length that keeps
    // it red.
    QTest::newRow("16 characters") << "123456 LORVI RF1" << QColor(Qt::red);
    // Differs from the accepted row only in the sixth character, A in place of 6. The colour
    // therefore depends on the six leading digits too.
    QTest::newRow("17 with a letter") << "12345A LORVI RF 12" << QColor(Qt::red);
    QTest::newRow("17 from six digits") << "123456 LORVI RF 12" << QColor(Qt::black);
}

void TestOptionsBehaviour::answerback()
{
    QFETCH(QString, typed);
    QFETCH(QColor, colour);
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeSKK);
    // A stored value as short as this would be red if judged, yet the label must keep its normal
    // colour on opening. Colouring begins with the first edit.
    Options.AO = QStringLiteral("x");
    COptionsDialog d(true, nullptr);
    const QColor normal = textColour(d.label_AO, QPalette::WindowText);
    QCOMPARE(normal, QLabel().palette().color(QPalette::WindowText)); // untouched when opened
    d.lineEdit_AO->clear();
    QTest::keyClicks(d.lineEdit_AO, typed);
    QCOMPARE(textColour(d.label_AO, QPalette::WindowText), colour);

    // Leaving the field keeps only what the line can carry, in upper case.
    d.lineEdit_AO->setText(QStringLiteral("123456 lorvi_%"));
    // setText does not emit editingFinished, so the signal is sent by hand. The cleaning then
    // capitalises the letters and drops "_" and "%".
    emit d.lineEdit_AO->editingFinished();
    QCOMPARE(d.lineEdit_AO->text(), QStringLiteral("123456 LORVI"));
}

void TestOptionsBehaviour::timeFormatPresets()
{
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeSKK);
    // Matches neither of the presets, so the combo shows entry 0, the free format, and the field
    // can be edited.
    Options.timeFormat = QStringLiteral("<>hh mm");
    COptionsDialog d(true, nullptr);
    QCOMPARE(d.comboBox_SKKtimeFormat->currentIndex(), 0);
    QVERIFY(!d.lineEdit_timeFormat->isReadOnly());
    // Choosing a preset overwrites the field and locks it. Going back to entry 0 unlocks it but
    // leaves the preset's text as a starting point; the earlier "<>hh mm" does not return.
    d.comboBox_SKKtimeFormat->setCurrentIndex(1);
    QCOMPARE(d.lineEdit_timeFormat->text(), QStringLiteral("<> #hh.mm"));
    QVERIFY(d.lineEdit_timeFormat->isReadOnly());
    d.comboBox_SKKtimeFormat->setCurrentIndex(0);
    QCOMPARE(d.lineEdit_timeFormat->text(), QStringLiteral("<> #hh.mm"));
    QVERIFY(!d.lineEdit_timeFormat->isReadOnly());

    // The opposite direction: the preset is recognised from the stored format when the dialog
    // opens. An empty format counts as free, so the field stays editable.
    for (const auto &[format, preset] : {std::pair<QString, int>{QStringLiteral("<>#dd hh mm"), 2},
                                         {QStringLiteral("<> #hh.mm"), 1},
                                         {QString(), 0}}) {
        Options.timeFormat = format;
        COptionsDialog e(true, nullptr);
        QCOMPARE(e.comboBox_SKKtimeFormat->currentIndex(), preset);
        // Only the free format, entry 0, leaves the field open for typing.
        QCOMPARE(e.lineEdit_timeFormat->isReadOnly(), preset != 0);
        QCOMPARE(e.lineEdit_timeFormat->text(), format);
    }
}

void TestOptionsBehaviour::directoryPickers()
{
    OptionsDialogFixture fx;
    fx.loadFixture();
    COptionsDialog d(true, nullptr);

    // No directory has been queued in the fixture, which answers the picker as a cancel. The
    // fields must then keep the loaded values.
    press(d.pushButton_pathOut); // cancelled
    QCOMPARE(d.lineEdit_pathOut->text(), QStringLiteral("out"));
    QCOMPARE(d.lineEdit_pathInp->text(), QStringLiteral("in2"));
    QCOMPARE(fx.prompt.calls.last().title, QStringLiteral("Каталог для исходящих телеграмм"));

    // The queued answers are used up in order, one for each press. The first lies under appDir and
    // is shortened to "arch/in"; the second lies elsewhere and stays absolute.
    fx.prompt.dirNames << Options.appDir + QStringLiteral("arch/in") << QStringLiteral("/srv/prt");
    press(d.pushButton_pathInp);
    press(d.pushButton_pathPrt);
    QCOMPARE(d.lineEdit_pathInp->text(), QStringLiteral("arch/in"));
    QCOMPARE(d.lineEdit_pathPrt->text(), QStringLiteral("/srv/prt"));

    press(d.pushButton_pathForSaveLoadInEditop); // cancelled
    QCOMPARE(d.lineEdit_pathForSaveLoadInEditop->text(), QString());
    fx.prompt.dirNames << Options.appDir + QStringLiteral("saves");
    // Unlike the telegram directories above, this field keeps the full path even though the choice
    // lies under appDir.
    press(d.pushButton_pathForSaveInInput); // kept as chosen
    QCOMPARE(d.lineEdit_pathForSaveInInput->text(), Options.appDir + QStringLiteral("saves"));
    // Five presses, five recorded requests: the cancelled ones count too.
    QCOMPARE(fx.prompt.texts(QStringLiteral("dir")).size(), 5);
    QCOMPARE(fx.prompt.calls.last().title, QStringLiteral("Каталог для сохранения на вкладке Входящие"));
}

void TestOptionsBehaviour::soundFiles()
{
    OptionsDialogFixture fx;
    fx.loadDefaults(ProcessModeSKK);
    // Only this file is created. The three names set below thus cover an existing file, a missing
    // one and an empty field.
    touch(QStringLiteral("sound/raketa.wav"));
    Options.soundRTlgFile = QStringLiteral("sound/raketa.wav");
    Options.soundCTlgFile = QStringLiteral("sound/missing.wav");
    Options.soundOTlgFile.clear();
    COptionsDialog d(true, nullptr);
    QVERIFY(d.soundRTlg.play->isEnabled());
    QCOMPARE(textColour(d.soundRTlg.file, QPalette::Text), QColor(Qt::black));
    QVERIFY(!d.soundCTlg.play->isEnabled());
    QCOMPARE(textColour(d.soundCTlg.file, QPalette::Text), QColor(Qt::red));
    QVERIFY(!d.soundOTlg.play->isEnabled());
    // An empty name is neither right nor wrong, so the field must have the palette of a fresh
    // QLineEdit and not be set to black.
    QCOMPARE(d.soundOTlg.file->palette(), QLineEdit().palette()); // uncoloured
    QCOMPARE(d.soundRTlg.type->count(), 3);
    QCOMPARE(d.soundRTlg.type->itemText(2), QStringLiteral("Проигрывать файл по циклу"));

    // Typing a missing name turns the field red and disables its button.
    d.soundRTlg.file->setText(QStringLiteral("sound/raketa.wa"));
    QVERIFY(!d.soundRTlg.play->isEnabled());
    QCOMPARE(textColour(d.soundRTlg.file, QPalette::Text), QColor(Qt::red));

    // A chosen file inside the working directory becomes relative, one outside stays absolute.
    fx.prompt.fileNames << Options.appDir + QStringLiteral("sound/raketa.wav") << QStringLiteral("/opt/s.wav");
    press(d.soundSKKInConnect.browse);
    press(d.soundDisconnect.browse);
    press(d.soundOTlg.browse); // cancelled
    QCOMPARE(d.soundSKKInConnect.file->text(), QStringLiteral("sound/raketa.wav"));
    // Filling the field from the picker triggers the same lookup as typing, so the play button
    // comes on by itself.
    QVERIFY(d.soundSKKInConnect.play->isEnabled());
    QCOMPARE(d.soundDisconnect.file->text(), QStringLiteral("/opt/s.wav"));
    QCOMPARE(d.soundOTlg.file->text(), QString());
    QCOMPARE(fx.prompt.calls[0].title, QStringLiteral("Звуковой при входящем соединении"));
    QCOMPARE(fx.prompt.calls[0].filter, QStringLiteral("Звук (*.wav *.mp3)"));

    d.soundSKKInConnect.type->setCurrentIndex(2);
    press(d.pushButton_Save);
    QCOMPARE(Options.soundSKKInConnectFile, QStringLiteral("sound/raketa.wav"));
    QCOMPARE(Options.soundSKKInConnectType, 2);
    // The name of a missing file is saved as typed. The red colour only warns and does not block
    // saving.
    QCOMPARE(Options.soundRTlgFile, QStringLiteral("sound/raketa.wa"));

    // Outside SKK mode the two SKK groups are not built and their settings are kept.
    fx.loadFixture(ProcessModeCKS);
    COptionsDialog e(true, nullptr);
    // The group pointer is null in this mode. Save has to leave out these controls, and the values
    // loaded by the fixture must come through unchanged.
    QVERIFY(!e.soundSKKInConnect.group);
    press(e.pushButton_Save);
    QCOMPARE(Options.soundSKKInConnectFile, QStringLiteral("sound/in.wav"));
    QCOMPARE(Options.soundSKKInConnectMessageSaveType, 2);
}

// The fixture's backend appends a record for each started player, so the indexes below follow the
// order of the starts: 0 and 1 play a.wav, 2 plays b.wav and 3 plays a.wav again.
void TestOptionsBehaviour::preview()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    touch(QStringLiteral("sound/a.wav"));
    touch(QStringLiteral("sound/b.wav"));
    Options.soundRTlgFile = QStringLiteral("sound/a.wav");
    Options.soundCTlgFile = QStringLiteral("sound/b.wav");
    COptionsDialog d(true, nullptr);

    press(d.soundRTlg.play);
    QCOMPARE(fx.backend->players.size(), 1);
    QCOMPARE(fx.backend->players[0]->fileName, QStringLiteral("sound/a.wav"));
    QVERIFY(!fx.backend->players[0]->loop);
    QCOMPARE(d.soundRTlg.play->text(), QStringLiteral("⏹"));
    // Stopping must not create a player, so the count is still 1 after this press.
    press(d.soundRTlg.play); // the second press stops it
    QVERIFY(fx.backend->players[0]->stopped);
    QCOMPARE(d.soundRTlg.play->text(), QStringLiteral("⏵"));
    QCOMPARE(fx.backend->players.size(), 1);

    press(d.soundRTlg.play);
    // Only one preview may sound at a time: this press stops player 1, resets the other row's
    // button and starts player 2.
    press(d.soundCTlg.play); // switches the preview
    QCOMPARE(fx.backend->players.size(), 3);
    QVERIFY(fx.backend->players[1]->stopped);
    QCOMPARE(d.soundRTlg.play->text(), QStringLiteral("⏵"));
    QCOMPARE(d.soundCTlg.play->text(), QStringLiteral("⏹"));

    // The clock keeps the button while the sound plays and resets it once it has finished.
    emit Time.signal_1sec();
    QCOMPARE(d.soundCTlg.play->text(), QStringLiteral("⏹"));
    // Finishing alone changes nothing on the button; the dialog notices it at the next tick.
    fx.backend->players[2]->finished = true;
    emit Time.signal_1sec();
    QCOMPARE(d.soundCTlg.play->text(), QStringLiteral("⏵"));

    // Leaving the sound page stops a preview.
    press(d.soundRTlg.play);
    // Going to page 6 leaves player 3 running; only the move from 6 to 7 counts as leaving the
    // sound page.
    d.tabWidget->setCurrentIndex(6);
    QVERIFY(!fx.backend->players[3]->stopped);
    d.tabWidget->setCurrentIndex(7);
    QVERIFY(fx.backend->players[3]->stopped);
}

void TestOptionsBehaviour::previewConnections()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    touch(QStringLiteral("sound/a.wav"));
    Options.soundRTlgFile = QStringLiteral("sound/a.wav");
    COptionsDialog d(true, nullptr);
    // Ticks come only at i = 1 and 3. The presses at 1 and 3 therefore happen before the clock has
    // reset the last preview, and those at 2 and 4 after it. Both orders must leave no connection
    // behind.
    for (int i = 0; i < 5; ++i) {
        press(d.soundRTlg.play);
        fx.backend->players.last()->finished = true;
        if (i % 2)
            emit Time.signal_1sec();
    }
    emit Time.signal_1sec();
    QCOMPARE(d.soundRTlg.play->text(), QStringLiteral("⏵"));
    // Nothing of the dialog is left on the clock.
    QVERIFY(!QObject::disconnect(&Time, &CTime::signal_1sec, &d, nullptr));

    // A sound that finishes at once ends the preview at once.
    struct DoneBackend : CSoundBackend
    {
        // Reports itself finished from the start, so the preview is over before any tick could
        // come.
        struct P : CSoundPlayer
        {
            void start() override {}
            void stop() override {}
            bool isFinished() const override { return true; }
        };
        CSoundPlayer *createPlayer(const QString &, bool) override { return new P; }
    };
    // From here on the dialog plays through this backend and not through the fixture's recorder.
    sound.setBackend(new DoneBackend);
    press(d.soundRTlg.play);
    // No tick was emitted since the press, so the button must have been reset within the press
    // itself.
    QCOMPARE(d.soundRTlg.play->text(), QStringLiteral("⏵"));
    QVERIFY(!QObject::disconnect(&Time, &CTime::signal_1sec, &d, nullptr));
    // The recorder this pointed to was replaced above, so the fixture must not go on using it.
    fx.backend = nullptr;
}

void TestOptionsBehaviour::fontsAndColours()
{
    OptionsDialogFixture fx;
    fx.loadFixture();
    COptionsDialog d(true, nullptr);

    // The samples: background from the working copy, "Фон" in its inverse.
    QCOMPARE(textColour(d.label_LogForeground, QPalette::Window), QColor(QStringLiteral("#102030")));
    // The inverse keeps the caption readable on its own background: #102030 gives 239, 223, 207.
    QCOMPARE(textColour(d.label_LogForeground, QPalette::WindowText), QColor(255 - 0x10, 255 - 0x20, 255 - 0x30));
    QCOMPARE(textColour(d.label_LogRX, QPalette::WindowText), QColor(QStringLiteral("#a0b0c0")));
    // Without this flag Qt would not paint the label's Window colour, and the sample would show
    // the dialog's background instead.
    QVERIFY(d.label_LogRX->autoFillBackground());

    // One font below and one above the accepted sizes: 6 points is raised to 8, and 30 is lowered
    // to 24. The third picker finds the queue empty and counts as cancelled.
    fx.prompt.fonts << QFont(QStringLiteral("DejaVu Sans"), 6) << QFont(QStringLiteral("DejaVu Sans"), 30);
    d.pushButton_protocolFont->click();
    QCOMPARE(d.lineEdit_protocolFont->font().pointSize(), 8);
    // The protocol font also applies to the log samples, so they change together with the field.
    QCOMPARE(d.label_LogTX->font().pointSize(), 8);
    // The fixture starts with raw printing. The font button belongs to the system printer, and
    // click() does nothing on a disabled button, so the group is switched on first.
    clickGroup(d.groupBox_PrinterOS);
    d.pushButton_PrinterFont->click();
    QCOMPARE(d.lineEdit_PrinterFont->font().pointSize(), 24);
    d.pushButton_tlgFont->click(); // cancelled
    QCOMPARE(d.lineEdit_tlgFont->text(), Options.tlgFont.toString());

    // One colour for three pickers: LogTX takes it, while LogInfo and the background are cancelled
    // and keep what they had.
    fx.prompt.colours << QColor(QStringLiteral("#ABCDEF"));
    press(d.pushButton_LogTX);
    press(d.pushButton_LogInfo); // cancelled
    d.pushButton_LogForeground->click();
    QCOMPARE(fx.prompt.texts(QStringLiteral("colour")), (QStringList{"#ffffff", "#ffffff", "#ffffff"}));
    QCOMPARE(fx.prompt.calls.last().title, QStringLiteral("Выберите цвет фона"));
    // The choice is kept in lower case whatever the case it was given in, and it stays in the
    // dialog's working copy until Save.
    QCOMPARE(d.logColorTX, QStringLiteral("#abcdef"));
    QCOMPARE(textColour(d.label_LogTX, QPalette::WindowText), QColor(QStringLiteral("#abcdef")));
    QCOMPARE(d.logColorInfo, QStringLiteral("#00c000"));
    press(d.pushButton_Save);
    QCOMPARE(Options.LogColor_TX, QStringLiteral("#abcdef"));
    QCOMPARE(Options.protocolFont.pointSize(), 8);
    QCOMPARE(Options.PrinterFont.pointSize(), 24);

    COptionsDialog e(true, nullptr);
    // Restoring fills the working copies and repaints the samples at once; nothing is saved in
    // this part of the test.
    press(e.pushButton_LogRestore);
    QCOMPARE(QStringList({e.logColorForeground, e.logColorRX, e.logColorTX, e.logColorInfo}),
             QStringList({"#0000C0", "#F0F0F0", "#F0F000", "#00F000"}));
    QCOMPARE(textColour(e.label_LogRX, QPalette::Window), QColor(QStringLiteral("#0000C0")));
}

void TestOptionsBehaviour::adapters()
{
    OptionsDialogFixture fx;
    // Serial numbers are cut to eight characters: "100000011234" is listed as 10000001. Numbers
    // beginning with 1 or 3 go to the VD3 list and those beginning with 2 to the RN3 list. The
    // empty one and 40000004 appear in neither.
    fx.setPorts({{QStringLiteral("p0"), QStringLiteral("100000011234")},
                 {QStringLiteral("p1"), QStringLiteral("20000001")},
                 {QStringLiteral("p2"), QString()},
                 {QStringLiteral("p3"), QStringLiteral("30000002")},
                 {QStringLiteral("p4"), QStringLiteral("40000004")},
                 {QStringLiteral("p5"), QStringLiteral("2000000299")}});
    fx.loadDefaults();
    Options.TcpMode = false;
    Options.VD3_SN = QStringLiteral("30000002");
    COptionsDialog d(true, nullptr);
    QCOMPARE(d.comboBox_VD3SN->count(), 2);
    QCOMPARE(d.comboBox_VD3SN->itemText(0), QStringLiteral("10000001"));
    QCOMPARE(d.comboBox_VD3SN->currentText(), QStringLiteral("30000002"));
    QCOMPARE(d.label_VD3Type->text(), QStringLiteral("VDN-3"));
    // The dialog is not shown in this test, so isVisible would be false for any child. isHidden
    // tells whether the button itself was hidden.
    QVERIFY(!d.pushButton_VDNConfig->isHidden());
    QVERIFY(!d.pushButton_VDNConfig->isEnabled());
    QCOMPARE(d.comboBox_RN3SN->count(), 2);
    QCOMPARE(d.comboBox_RN3SN->itemText(1), QStringLiteral("20000002"));

    // Moves from the second entry to the first, 10000001. The type label and the configuration
    // button must follow the selection.
    QTest::keyClick(d.comboBox_VD3SN, Qt::Key_Up);
    QCOMPARE(d.label_VD3Type->text(), QStringLiteral("VD-3"));
    QVERIFY(d.pushButton_VDNConfig->isHidden());

    // Showing the connection page again re-reads the ports and keeps the choice.
    fx.setPorts({{QStringLiteral("p0"), QStringLiteral("30000009")}, {QStringLiteral("p1"), QStringLiteral("10000001")}});
    // The chosen adapter is now second among the ports and not first. It must be found again by
    // its number, not by its old position.
    d.tabWidget->setCurrentIndex(2);
    d.tabWidget->setCurrentIndex(0);
    QCOMPARE(d.comboBox_VD3SN->count(), 2);
    QCOMPARE(d.comboBox_VD3SN->currentText(), QStringLiteral("10000001"));
    press(d.pushButton_Save);
    QCOMPARE(Options.VD3_SN, QStringLiteral("10000001"));
    // The number went from 30000002 to 10000001, and this flag reports that a line parameter
    // changed.
    QVERIFY(d.tlgParamsChanged);

    // No line adapter connected: the label keeps its caption, the button stays hidden.
    fx.setPorts({});
    COptionsDialog e(true, nullptr);
    QCOMPARE(e.label_VD3Type->text(), QStringLiteral("ВД-3"));
    QVERIFY(e.pushButton_VDNConfig->isHidden());
    QVERIFY(e.groupBox_COM->isCheckable()); // the adapter is in use
    press(e.pushButton_Save);
    // A missing adapter must not wipe the stored number: Save keeps 10000001, so no change is
    // reported either.
    QCOMPARE(Options.VD3_SN, QStringLiteral("10000001"));
    QVERIFY(!e.tlgParamsChanged);
}

void TestOptionsBehaviour::adapterLocked()
{
    OptionsDialogFixture fx;
    fx.setPorts({});
    fx.loadDefaults();
    // Preconditions of the lock: neither adapter is in use in the loaded defaults. In adapters()
    // the COM group stays checkable without ports because TcpMode is false there.
    QVERIFY(Options.TcpMode);
    QVERIFY(!Options.usePrf);
    COptionsDialog d(true, nullptr);
    QCOMPARE(d.comboBox_VD3SN->count(), 0);
    QVERIFY(!d.groupBox_COM->isCheckable());
    QVERIFY(!d.groupBox_COM->isChecked());
    QVERIFY(!d.groupBox_Prf->isCheckable());
    // The click must do nothing at all. If it still reached the exclusive pair, Tcp would be
    // switched off with no adapter to take over.
    clickGroup(d.groupBox_COM);
    QVERIFY(d.groupBox_Tcp->isChecked());
    press(d.pushButton_Save);
    QVERIFY(Options.TcpMode);
    QVERIFY(!Options.usePrf);
    // A group that cannot be checked must save as unused, the same as before, so neither flag may
    // report a change.
    QVERIFY(!d.tlgParamsChanged);
    QVERIFY(!d.prfParamsChanged);
}

void TestOptionsBehaviour::hotkeys()
{
    OptionsDialogFixture fx;
    fx.setPorts({{QStringLiteral("p0"), QStringLiteral("30000003")}, {QStringLiteral("p1"), QStringLiteral("10000001")}});
    fx.loadDefaults();
    Options.TcpMode = false;
    Options.VD3_SN = QStringLiteral("30000003");
    COptionsDialog d(true, nullptr);
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;

    // The fixture only counts the request here, so no real dialog opens and the key click returns
    // at once.
    QTest::keyClick(&d, Qt::Key_F, cs);
    QCOMPARE(fx.firmwareDialogs, 1);
    QTest::keyClick(d.comboBox_VD3SN, Qt::Key_C, cs); // through the combo's own key signal
    QCOMPARE(fx.networkDialogs, QStringList{QStringLiteral("30000003")});
    // The modifiers must match exactly: one Alt too many or a missing Shift and the key is
    // ignored, so both counts stay at 1.
    QTest::keyClick(&d, Qt::Key_C, cs | Qt::AltModifier);
    QTest::keyClick(&d, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(fx.firmwareDialogs, 1);
    QCOMPARE(fx.networkDialogs.size(), 1);

    // A line adapter selected, or the adapter group off: no configuration dialog.
    QTest::keyClick(d.comboBox_VD3SN, Qt::Key_Down);
    QCOMPARE(d.comboBox_VD3SN->currentText(), QStringLiteral("10000001"));
    QTest::keyClick(&d, Qt::Key_C, cs);
    // Goes back to 30000003, which did open the dialog before. What blocks the second attempt is
    // therefore the Tcp group alone.
    QTest::keyClick(d.comboBox_VD3SN, Qt::Key_Up);
    clickGroup(d.groupBox_Tcp);
    QTest::keyClick(&d, Qt::Key_C, cs);
    QCOMPARE(fx.networkDialogs.size(), 1);

    // Without any adapter the firmware dialog does not open.
    fx.setPorts({});
    COptionsDialog e(true, nullptr);
    QTest::keyClick(&e, Qt::Key_F, cs);
    QCOMPARE(fx.firmwareDialogs, 1);
}

// The hotkeys open the real maintenance dialogs, modal over the settings dialog.
void TestOptionsBehaviour::hotkeysOpenMaintenance()
{
    OptionsDialogFixture fx;
    // Puts back the real functions that the fixture had saved, so that the hotkeys create real
    // dialogs.
    COptionsDialog::maintenance() = fx.realMaintenance;
    // The port does not exist, so the dialogs open without touching any device. The number begins
    // with 3, as the configuration hotkey requires.
    fx.setPorts({{QStringLiteral("/nonexistent/lorvi-port"), QStringLiteral("30000003")}});
    fx.loadDefaults();
    Options.TcpMode = false;
    Options.VD3_SN = QStringLiteral("30000003");
    COptionsDialog d(true, nullptr);
    d.show();
    QStringList opened;
    // Runs from a timer inside the maintenance dialog's own event loop, notes its class and closes
    // it. Without the close, the key click that opened it would not return.
    auto closeModal = [&opened, &d] {
        QTRY_VERIFY(QApplication::activeModalWidget() && QApplication::activeModalWidget() != &d);
        QWidget *m = QApplication::activeModalWidget();
        opened << QString::fromLatin1(m->metaObject()->className());
        QCOMPARE(m->parentWidget(), &d);
        m->close();
    };
    // Has to be queued before the key click, which blocks while the dialog is open. Each of the
    // two dialogs needs its own timer.
    QTimer::singleShot(0, &d, closeModal);
    QTest::keyClick(&d, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTimer::singleShot(0, &d, closeModal);
    QTest::keyClick(&d, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(opened, (QStringList{"CFWUpdateDialog", "CVDNConfigDialog"}));
}

void TestOptionsBehaviour::closing()
{
    OptionsDialogFixture fx;
    fx.loadDefaults();
    QFont small = QApplication::font(); // room on the screen for a larger stored geometry
    small.setPointSize(5);
    const AppFont font(small);
    QSize opened;
    {
        COptionsDialog d(true, nullptr);
        // The natural size, taken while no geometry has been stored. It is compared again at the
        // end.
        opened = d.size();
        d.show();
        // Ten pixels more each way, so that the restored geometry cannot be mistaken for the
        // natural size.
        d.setGeometry(50, 60, opened.width() + 10, opened.height() + 10);
        // Read back and not assumed, since the window may not get exactly the rectangle it was
        // given.
        const QRect g = d.geometry();
        press(d.pushButton_Cancel);
        QCOMPARE(d.result(), 0);
        QCOMPARE(Options.geometryOptions, g);
    }
    const QRect stored = Options.geometryOptions;
    {
        COptionsDialog d(true, nullptr);
        QCOMPARE(d.geometry(), stored); // restored
        d.show();
        // Differs from the stored rectangle in position and size, so an unwanted write by Save
        // would be seen.
        d.setGeometry(70, 80, 700, 420);
        press(d.pushButton_Save);
        QCOMPARE(Options.geometryOptions, stored); // saving does not store it
    }
    Options.saveWindowPos = false;
    COptionsDialog d(true, nullptr);
    // The larger rectangle is still in Options; with saveWindowPos off the dialog ignores it and
    // opens at its natural size.
    QCOMPARE(d.size(), opened);

    // Closing stops a preview; so does destruction.
    touch(QStringLiteral("sound/a.wav"));
    Options.soundRTlgFile = QStringLiteral("sound/a.wav");
    // Made on the heap so that closing and destruction can be tried one after the other. Closing
    // must not delete it, as it is used again below.
    auto *e = new COptionsDialog(true, nullptr);
    press(e->soundRTlg.play);
    e->show();
    e->close();
    QVERIFY(fx.backend->players.last()->stopped);
    // A preview can be started again after closing, which gives the destructor a running player to
    // stop.
    press(e->soundRTlg.play);
    delete e;
    // The record belongs to the fixture's backend and not to the dialog, so it can still be read
    // after the delete.
    QVERIFY(fx.backend->players.last()->stopped);
}

QTEST_MAIN(TestOptionsBehaviour)
#include "tst_options_behaviour.moc"
