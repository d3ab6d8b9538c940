// What the settings dialog does while it is open: exclusive groups, enabling rules, the
// answerback field, pickers, the sound preview, protocol colours, fonts and the adapter lists.
#include "dialogs/COptionsDialog.h"

#include "core/COptions.h"
#include "core/CSound.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "platform/CPortEnumerator.h"
#include "platform/CPrompt.h"
#include "widgets/QComboBoxKeySignal.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

// The same sign that makeSoundGroup() puts on a new button; change both together, or the button
// looks different after its first preview.
const QString playMark = QStringLiteral("⏵");
const QString stopMark = QStringLiteral("⏹");

// Sets one palette colour of a widget, only when it differs from what the widget shows.
void setPaletteColour(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    // This runs on each edit of a field, while the colour changes rarely; the test avoids needless
    // palette changes and repaints.
    if (w->palette().color(role) == colour)
        return;
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

// --- exclusive pairs ---
// A group that was made not checkable (no adapter to choose) never takes the pair over.

void COptionsDialog::slotConnectTypeChangedToTcp()
{
    groupBox_Tcp->setChecked(true);
    groupBox_COM->setChecked(false);
}

void COptionsDialog::slotConnectTypeChangedToCOM()
{
    // updateAdaptersInfo() makes the group not checkable when there is no adapter to choose.
    // Without this test TCP would be unticked with no usable connection in its place.
    if (!groupBox_COM->isCheckable())
        return;
    groupBox_COM->setChecked(true);
    groupBox_Tcp->setChecked(false);
}

void COptionsDialog::slotSelectPrinterTypeOS()
{
    // A click on the group that is already ticked unticks it before this slot runs. Ticking it
    // again here keeps one of the two on.
    groupBox_PrinterOS->setChecked(true);
    groupBox_PrinterRaw->setChecked(false);
}

void COptionsDialog::slotSelectPrinterTypeRAW()
{
    groupBox_PrinterRaw->setChecked(true);
    groupBox_PrinterOS->setChecked(false);
}

// --- enabling rules ---

void COptionsDialog::useCKSKey(bool on)
{
    lineEdit_key->setEnabled(on);
}

void COptionsDialog::slotCheckBox_stationTimeAfterConnect(bool)
{
    // Reads the box instead of the argument, so a direct call with any value also brings the
    // widget into line.
    widget_waitErrorReaction->setEnabled(!checkBox_stationTimeAfterConnect->isChecked());
}

// --- answerback ---

void COptionsDialog::slotAOChanged(const QString &text)
{
    // Valid means at least 17 characters, the first six of them digits. "123456 ABCDEFGHIJ" has
    // exactly 17 and shows black; "123456" is too short and shows red. The length test comes
    // first, so at(i) stays within the text. Only the label's colour changes; the input is not
    // refused.
    bool valid = text.size() >= 17;
    for (int i = 0; valid && i < 6; ++i)
        valid = text.at(i).isDigit();
    setPaletteColour(label_AO, QPalette::WindowText, valid ? QColor(Qt::black) : QColor(Qt::red));
}

void COptionsDialog::slotAOEditingFinished()
{
    // Done when editing ends, because setText() moves the cursor to the end and would disturb
    // typing in the middle.
    lineEdit_AO->setText(QStringClearNonMTK2(lineEdit_AO->text()));
}

void COptionsDialog::slotComboBox_SKKtimeFormatIndexChanged(int index)
{
    // Entry 0 leaves the format free for typing. Entries 1 and 2 lock the field and fill it from
    // the table; another index, such as -1 for no selection, locks it but keeps the text, and the
    // table is not read out of range.
    lineEdit_timeFormat->setReadOnly(index != 0);
    if (index == 1 || index == 2)
        lineEdit_timeFormat->setText(SKK_timeFormats[index]);
}

// --- directory pickers ---

void COptionsDialog::selectDirectory(QLineEdit *field, const QString &caption, bool relative,
                                     const QString &fallback)
{
    // An empty answer writes the fallback into the field instead of keeping the old text. A chosen
    // directory is shortened to a relative path only if the caller asks for it.
    const QString dir = CPrompt::current().directoryName(this, caption, QString());
    if (dir.isEmpty())
        field->setText(fallback);
    else
        field->setText(relative ? CUtils::checkAndMakeRelativePath(dir) : dir);
}

void COptionsDialog::slotSelectPathInp()
{
    selectDirectory(lineEdit_pathInp, QStringLiteral("Каталог для входящих телеграмм"), true, QStringLiteral("inp"));
}

void COptionsDialog::slotSelectPathOut()
{
    selectDirectory(lineEdit_pathOut, QStringLiteral("Каталог для исходящих телеграмм"), true, QStringLiteral("out"));
}

void COptionsDialog::slotSelectPathPrt()
{
    selectDirectory(lineEdit_pathPrt, QStringLiteral("Каталог для протокола"), true, QStringLiteral("prt"));
}

void COptionsDialog::slotSelectPathForSaveInInput()
{
    selectDirectory(lineEdit_pathForSaveInInput, QStringLiteral("Каталог для сохранения на вкладке Входящие"), false,
                    QString());
}

void COptionsDialog::slotSelectPathForSaveLoadInEditor()
{
    selectDirectory(lineEdit_pathForSaveLoadInEditop,
                    QStringLiteral("Каталог для сохранения/загрузки на вкладке Редактор"), false, QString());
}

// --- sound files ---

bool COptionsDialog::checkLineEditFileNameExists(QLineEdit *field, const QString &name)
{
    // A relative name is looked up from the current working directory. An empty name counts as
    // missing.
    const bool exists = QFile::exists(name);
    setPaletteColour(field, QPalette::Text, exists ? QColor(Qt::black) : QColor(Qt::red));
    return exists;
}

void COptionsDialog::selectSoundFile(const SoundGroup &g, const QString &caption)
{
    // The group is null when its part of the sound page was not built.
    if (!g.group)
        return;
    const QString file =
        CPrompt::current().openFileName(this, caption, QString(), QStringLiteral("Звук (*.wav *.mp3)"));
    // Cancelling keeps the old name. A new one triggers textChanged, which checks the file and
    // updates the play button.
    if (!file.isEmpty())
        g.file->setText(CUtils::checkAndMakeRelativePath(file));
}

void COptionsDialog::slotSelectSoundRTlgFile()
{
    selectSoundFile(soundRTlg, QStringLiteral("Звуковой файл для Р"));
}

void COptionsDialog::slotSelectSoundCTlgFile()
{
    selectSoundFile(soundCTlg, QStringLiteral("Звуковой файл для категорийных телеграмм"));
}

void COptionsDialog::slotSelectSoundOTlgFile()
{
    selectSoundFile(soundOTlg, QStringLiteral("Звуковой файл для телеграмм"));
}

void COptionsDialog::slotSelectSoundDisconnectFile()
{
    selectSoundFile(soundDisconnect, QStringLiteral("Звуковой при потери связи"));
}

void COptionsDialog::slotSelectSoundSKKInConnectFile()
{
    selectSoundFile(soundSKKInConnect, QStringLiteral("Звуковой при входящем соединении"));
}

void COptionsDialog::slotSelectSoundSKKInConnectMessageSaveFile()
{
    selectSoundFile(soundSKKInConnectMessageSave, QStringLiteral("Звуковой при сохранении входящего соединения"));
}

void COptionsDialog::soundFileChanged(const SoundGroup &g, const QString &text)
{
    if (g.group)
        g.play->setEnabled(checkLineEditFileNameExists(g.file, text));
}

void COptionsDialog::slotFileNameRTlgTextChanged(const QString &text)
{
    soundFileChanged(soundRTlg, text);
}

void COptionsDialog::slotFileNameCTlgTextChanged(const QString &text)
{
    soundFileChanged(soundCTlg, text);
}

void COptionsDialog::slotFileNameOTlgTextChanged(const QString &text)
{
    soundFileChanged(soundOTlg, text);
}

void COptionsDialog::slotFileNameDisconnectTextChanged(const QString &text)
{
    soundFileChanged(soundDisconnect, text);
}

void COptionsDialog::slotFileNameSKKInConnectTextChanged(const QString &text)
{
    soundFileChanged(soundSKKInConnect, text);
}

void COptionsDialog::slotFileNameSKKInConnectMessageSaveTextChanged(const QString &text)
{
    soundFileChanged(soundSKKInConnectMessageSave, text);
}

// --- sound preview ---

void COptionsDialog::clearPlayButtons()
{
    // The two SKK groups have no button outside their mode, hence the null test.
    for (const SoundGroup *g : {&soundRTlg, &soundCTlg, &soundOTlg, &soundDisconnect, &soundSKKInConnect,
                                &soundSKKInConnectMessageSave})
        if (g->play)
            g->play->setText(playMark);
}

// Returns true only if a new preview is running, which tells playSound() to show the stop sign.
// The other paths leave every button with the play sign.
bool COptionsDialog::play(const QString &fileName)
{
    clearPlayButtons();
    if (fileName.isEmpty() || !QFile::exists(fileName)) {
        sound.stop();
        return false;
    }
    if (sound.playingFileName() == fileName) {
        sound.stop(); // a second press on the same button ends its preview
        return false;
    }
    sound.play(fileName, 1);
    // A failed start shows only in the empty file name, so it is tested right after play().
    if (sound.playingFileName().isEmpty()) {
        sound.stop();
        return false;
    }
    // The one-second signal is used to notice the end of the file. UniqueConnection prevents a
    // second connection when another preview starts before the first one has been cleaned up.
    connect(&Time, &CTime::signal_1sec, this, &COptionsDialog::on_1sec, Qt::UniqueConnection);
    return true;
}

void COptionsDialog::playSound(const SoundGroup &g)
{
    // The sign is set after play(), because play() first resets the signs of all groups.
    if (g.group && play(g.file->text()))
        g.play->setText(stopMark);
}

void COptionsDialog::slotPlaySoundRTlgFile()
{
    playSound(soundRTlg);
}

void COptionsDialog::slotPlaySoundCTlgFile()
{
    playSound(soundCTlg);
}

void COptionsDialog::slotPlaySoundOTlgFile()
{
    playSound(soundOTlg);
}

void COptionsDialog::slotPlaySoundDisconnectFile()
{
    playSound(soundDisconnect);
}

void COptionsDialog::slotPlaySoundSKKInConnectFile()
{
    playSound(soundSKKInConnect);
}

void COptionsDialog::slotPlaySoundSKKInConnectMessageSaveFile()
{
    playSound(soundSKKInConnectMessageSave);
}

void COptionsDialog::on_1sec()
{
    // While a file is playing there is nothing to do. Once it has ended, the signs are reset at
    // the next tick and the connection is dropped until the next preview.
    if (!sound.playingFileName().isEmpty())
        return;
    clearPlayButtons();
    disconnect(&Time, &CTime::signal_1sec, this, nullptr);
}

// --- fonts ---

void COptionsDialog::selectFont(QLineEdit *field)
{
    QFont font;
    font.fromString(field->text());
    if (!CPrompt::current().font(this, QString(), font))
        return;
    // The size is kept within 8 to 24 points: 6 becomes 8 and 30 becomes 24. A font sized in
    // pixels reports -1 points and is left alone.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qBound(8.0, font.pointSizeF(), 24.0));
    field->setFont(font);
    field->setText(font.toString());
}

void COptionsDialog::slotSelectPrinterFont()
{
    selectFont(lineEdit_PrinterFont);
}

void COptionsDialog::slotSelectTlgFont()
{
    selectFont(lineEdit_tlgFont);
}

void COptionsDialog::slotSelectProtocolFont()
{
    selectFont(lineEdit_protocolFont);
    // The samples use this font, so they have to be repainted; after a cancelled choice this
    // repeats the same look.
    initLogColor();
}

// --- protocol colours ---

void COptionsDialog::initLogColor()
{
    const QColor background(logColorForeground);
    // The background sample has no text colour of its own, so its caption gets the inverse:
    // #0000C0 is 0, 0, 192 and gives 255, 255, 63.
    const QColor inverse(255 - background.red(), 255 - background.green(), 255 - background.blue(), 255);
    QFont font;
    font.fromString(lineEdit_protocolFont->text());
    auto paint = [&](QLabel *label, const QColor &text) {
        QPalette p = label->palette();
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::WindowText, text);
        label->setPalette(p);
        // Without this a label does not paint its Window colour and the background would not show.
        label->setAutoFillBackground(true);
        label->setFont(font);
    };
    paint(label_LogForeground, inverse);
    paint(label_LogRX, QColor(logColorRX));
    paint(label_LogTX, QColor(logColorTX));
    paint(label_LogInfo, QColor(logColorInfo));
}

void COptionsDialog::selectColour(QString &colour, const QString &title)
{
    const QColor chosen = CPrompt::current().colour(this, title, QColor(Qt::white));
    if (!chosen.isValid())
        return;
    // The reference points to one of the dialog's colour strings, so it must be updated before
    // initLogColor() reads it. name() gives the #rrggbb form.
    colour = chosen.name();
    initLogColor();
}

void COptionsDialog::slotSelectColorButton_LogForeground()
{
    selectColour(logColorForeground, QStringLiteral("Выберите цвет фона"));
}

void COptionsDialog::slotSelectColorButton_LogRX()
{
    selectColour(logColorRX, QStringLiteral("Выберите цвет приема"));
}

void COptionsDialog::slotSelectColorButton_LogTX()
{
    selectColour(logColorTX, QStringLiteral("Выберите цвет передачи"));
}

void COptionsDialog::slotSelectColorButton_LogInfo()
{
    selectColour(logColorInfo, QStringLiteral("Выберите цвет информации"));
}

void COptionsDialog::slotSelectColorButton_LogRestore()
{
    // Resets the working copies only; Options is not touched.
    logColorForeground = QStringLiteral("#0000C0");
    logColorRX = QStringLiteral("#F0F0F0");
    logColorTX = QStringLiteral("#F0F000");
    logColorInfo = QStringLiteral("#00F000");
    initLogColor();
}

// --- adapters ---

void COptionsDialog::updateAdaptersInfo()
{
    const QList<CPortEntry> ports = CPortEnumerator::current().ports();
    auto refill = [&ports](QComboBox *combo, const QString &kinds) {
        // Kept before clear(), which drops the selection. If the adapter is still present it is
        // selected again below, wherever it now stands in the list.
        const QString remembered = combo->currentText();
        combo->clear();
        for (const CPortEntry &p : ports) {
            // `kinds` is a set of allowed first characters, not a prefix. With "13", the serial
            // number "3234567890" is listed as "32345678", while one that starts with 2 is
            // skipped.
            const QString sn = p.serialNumber.left(8);
            if (!sn.isEmpty() && kinds.contains(sn.at(0)))
                combo->addItem(sn);
        }
        const int i = combo->findText(remembered);
        if (i >= 0)
            combo->setCurrentIndex(i);
    };
    // A group whose adapter list is empty and that is not in use cannot be chosen.
    auto lock = [](QGroupBox *group) {
        // slotConnectTypeChangedToCOM() looks at isCheckable(), so disabling the group alone would
        // not be enough.
        group->setCheckable(false);
        group->setEnabled(false);
    };

    refill(comboBox_VD3SN, QStringLiteral("13"));
    // The group is locked only while TCP is in use. If COM is the saved choice it stays open even
    // with no adapter found.
    if (comboBox_VD3SN->count() == 0 && Options.TcpMode)
        lock(groupBox_COM);
    refill(comboBox_RN3SN, QStringLiteral("2"));
    if (comboBox_RN3SN->count() == 0 && !Options.usePrf)
        lock(groupBox_Prf);
}

void COptionsDialog::adapterVD3SNChanged(const QString &serialNumber)
{
    // Hidden first, so only the branch for 3 has to show it again.
    pushButton_VDNConfig->hide();
    if (serialNumber.startsWith(QLatin1Char('1'))) {
        label_VD3Type->setText(QStringLiteral("VD-3"));
    } else if (serialNumber.startsWith(QLatin1Char('3'))) {
        label_VD3Type->setText(QStringLiteral("VDN-3"));
        pushButton_VDNConfig->show();
    } else {
        // Also reached with an empty number, when no adapter is selected.
        label_VD3Type->setText(QStringLiteral("VD?"));
    }
}

// --- tabs ---

void COptionsDialog::currentTabChanged(int index)
{
    // The indexes follow the order of the tabs, so inserting or moving a tab means changing them.
    // Tab 0 refreshes the adapter lists each time it is opened, which picks up adapters plugged in
    // meanwhile. Tab 6 is the only one that lets a running preview go on.
    if (index == 0) {
        updateAdaptersInfo();
        sound.stop();
    } else if (index != 6) {
        sound.stop();
    }
}
