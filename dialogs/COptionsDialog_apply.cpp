// "Сохранить": the question about the connection type, the change flags for the threads and
// the write-back of every control into Options.
#include "dialogs/COptionsDialog.h"

#include "core/COptions.h"
#include "core/CUtils.h"
#include "platform/CPrompt.h"
#include "widgets/QComboBoxKeySignal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// A combo without a current item keeps its setting.
void storeIndex(const QComboBox *combo, int &setting)
{
    // QComboBox reports -1 when nothing is selected. The guard keeps that -1 out of settings that
    // are later used as combo positions.
    if (combo->currentIndex() >= 0)
        setting = combo->currentIndex();
}

// Parses the field into a temporary font first, so text that QFont cannot read leaves the old
// setting whole instead of half changed.
void storeFont(const QLineEdit *field, QFont &setting)
{
    QFont f;
    if (f.fromString(field->text()))
        setting = f;
}

// An access-code field the operator did not edit keeps the stored code (its hash); an
// emptied field removes it, a typed one sets a new code, which Save hashes.
void storeCode(const QLineEdit *field, QString &setting)
{
    // QLineEdit raises this flag when the user edits the text and clears it on setText(), so
    // filling the field from code does not count as a new code.
    if (field->isModified())
        setting = field->text();
}

// Writes one event's pair of settings from its group of controls. slotApply() calls it once for
// each sound event.
void storeSound(const COptionsDialog::SoundGroup &g, int &type, QString &file)
{
    // A group that was not created has no controls to read, so both of its settings stay as they
    // are.
    if (!g.group)
        return;
    // The two values are treated differently: a type without a selection keeps the old setting,
    // while the file name is taken as it stands, even when empty.
    storeIndex(g.type, type);
    file = g.file->text();
}

} // namespace

// Gives the adapter entry to save. The combo's current text is not used directly, because it can
// also change when code refills the list. Only a choice made by the operator, recorded by the
// activated handler in buildConnectPage(), replaces the stored value.
QString COptionsDialog::lineAdapterToStore() const
{
    return vd3Picked ? pickedVD3SN : Options.VD3_SN;
}

// Same rule as lineAdapterToStore(): without a choice by the operator the stored perforator is
// kept, even if the combo now shows something else.
QString COptionsDialog::perforatorToStore() const
{
    return rn3Picked ? pickedRN3SN : Options.RN3_SN;
}

// The order of the steps matters. The question comes first, so a refusal leaves Options untouched.
// The change flags are worked out next, while Options still holds the old values; after the
// write-back every comparison would find equality. The dialog closes last.
void COptionsDialog::slotApply()
{
    COptions &o = Options;

    // 1. Change of the connection type.
    const int type = comboBox_ConnectType->currentIndex();
    // The choice is compared with the mode the program is running in, while the write-back goes to
    // configuredProcessMode. The running mode is not changed here, hence the exit that the
    // question announces.
    if (type >= 0 && type != o.processMode) {
        if (!CPrompt::current().question(
                this, QStringLiteral("ЛОРВИ"),
                QStringLiteral("Вы действительно хотите изменить тип подключения?\nБудет произведен выход из программы"))) {
            // On refusal the combo goes back to the running mode and the dialog stays open with
            // the other edits still in their fields.
            comboBox_ConnectType->setCurrentIndex(o.processMode);
            return;
        }
        exitAfterApply = true;
    }

    // 2. Line parameters.
    QString host;
    bool server = false;
    // One field carries both the host and the server flag: buildConnectPage() puts "S:" in front
    // of the host when AsTspSrv is set, and here the two are taken apart again.
    splitAddress(lineEdit_Host->text(), host, server);
    // toInt() gives 0 for text that is not a number, so an empty port field becomes port 0.
    const int port = lineEdit_Port->text().toInt(nullptr, 10);
    // The items of this combo are the rates themselves, so the text is converted, not the
    // position.
    const int baud = comboBox_tlgBaud->currentText().toInt(nullptr, 10);
    const QString vd3 = lineAdapterToStore();
    const bool tcp = groupBox_Tcp->isChecked();
    // Only the link in use is compared. With TCP on before and after, a new baud rate is saved but
    // raises no flag; switching between TCP and the adapter raises it whatever the other fields
    // hold.
    if (o.TcpMode != tcp)
        tlgParamsChanged = true;
    else if (tcp && (host != o.Host || port != o.Port || server != o.AsTspSrv))
        tlgParamsChanged = true;
    else if (!tcp && (vd3 != o.VD3_SN || baud != o.tlgBaud))
        tlgParamsChanged = true;

    // 3. Perforator parameters.
    const QString rn3 = perforatorToStore();
    const bool prf = groupBox_Prf->isChecked();
    const int prfBaud = comboBox_prfBaud->currentIndex();
    // Turning the perforator on or off counts as a change. Its adapter and speed count only while
    // it is on, and a speed of -1 is ignored here just as storeIndex() ignores it below.
    if (o.usePrf != prf || (prf && (rn3 != o.RN3_SN || (prfBaud >= 0 && prfBaud != o.prfBaudIndex))))
        prfParamsChanged = true;

    // 4. Write-back.
    // Connection
    if (type >= 0)
        o.configuredProcessMode = type;
    // From here on all values are stored, those of the unused link included, so they are still
    // there when the operator switches back.
    o.TcpMode = tcp;
    o.Host = host;
    o.AsTspSrv = server;
    o.Port = port;
    o.TimeOut = spinBox_TimeOut->value();
    o.VD3_SN = vd3;
    o.autodetectPortVD3 = checkBox_autodetectPortVD3->isChecked();
    // Relies on configuredProcessMode having been set just above, so the newly chosen type
    // decides. With СКК chosen and 200 in the combo, 50 is stored.
    o.tlgBaud = o.configuredProcessMode == ProcessModeSKK ? 50 : baud;
    storeIndex(comboBox_tlgSig, o.tlgSig);
    o.usePrf = prf;
    o.RN3_SN = rn3;
    o.autodetectPortRN3 = checkBox_autodetectPortRN3->isChecked();
    storeIndex(comboBox_prfBaud, o.prfBaudIndex);

    // CKS
    o.autoConfirmRTimeOut = spinBox_autoConfirmRTimeOut->value();
    storeIndex(comboBox_waitNote, o.waitNote);
    o.waitNoteTimeOut = spinBox_waitNoteTimeOut->value();
    storeIndex(comboBox_CKSautoPrintMode, o.CKS_autoPrintMode);
    o.redirectInputTlg = CUtils::leaveOnlyDigits(lineEdit_redirectInputTlg->text());
    o.redirectInputTlgNoHeader = checkBox_redirectInputTlgNoHeader->isChecked();
    // The check box has no setting of its own: unchecking it stores an empty key, and
    // buildCKSPage() shows an empty key as an unchecked box.
    o.key = checkBox_useKey->isChecked() ? lineEdit_key->text() : QString();

    // SKK
    o.AO = lineEdit_AO->text();
    o.stationTimeAfterConnect = checkBox_stationTimeAfterConnect->isChecked();
    o.timeFormat = lineEdit_timeFormat->text();
    o.waitErrorReactionAfterConnect = spinBox_waitErrorReactionAfterConnect->value();
    o.afterConnectAskAO = checkBox_afterConnectAskAO->isChecked();
    o.indexCKS = lineEdit_indexCKS->text();
    o.sendAskAOAfterTlgText = checkBox_sendAskAOAfterTlgText->isChecked();
    // The option is worded as a prohibition and the box as a permission, so the value is inverted
    // here and once more in buildSKKPage().
    o.SKK_noSendCKSAOAfterSendFile = !checkBox_sendCKSAOAfterSendFile->isChecked();
    o.noCheckAOAbonent = checkBox_noCheckAOAbonent->isChecked();
    o.noCheckAOText = checkBox_noCheckAOText->isChecked();
    storeIndex(comboBox_SKKautoPrintMode, o.SKK_autoPrintMode);
    o.sendTrys = spinBox_sendTrys->value();
    // Spin boxes are indexed by table row, the settings by the slot named in that row. The rows
    // can therefore be reordered without moving values to other timings.
    for (int i = 0; i < int(timingRows.size()); ++i)
        for (int set = 0; set < 2; ++set)
            o.callTimingSets[set][timingRows[i].slot] = spinBox_timings[i][set]->value();

    // Direct
    o.SendConfirmation = checkBox_SendConfirmation->isChecked();
    storeIndex(comboBox_DirectAutoPrintMode, o.Direct_autoPrintMode);

    // Paths
    o.pathInp = lineEdit_pathInp->text();
    o.pathOut = lineEdit_pathOut->text();
    o.pathPrt = lineEdit_pathPrt->text();
    o.scanDirsTimeout = spinBox_scanDirsTimeout->value();
    o.protocolFileNoClose = checkBox_protocolFileNoClose->isChecked();
    o.appendFileIfExist = checkBox_appendFileIfExist->isChecked();
    o.removeRegisterInInputFiles = checkBox_removeRegisterInInputFiles->isChecked();
    o.keepFilesDays = spinBox_keepFilesDays->value();
    o.markNewFilesInInp = checkBox_markNewFilesInInp->isChecked();
    o.markNewFilesInOut = checkBox_markNewFilesInOut->isChecked();
    o.markPrintedFiles = checkBox_markPrintedFiles->isChecked();
    o.pathForSaveInInput = lineEdit_pathForSaveInInput->text();
    o.pathForSaveLoadInEditop = lineEdit_pathForSaveLoadInEditop->text();

    // Print
    o.PrinterType = groupBox_PrinterOS->isChecked() ? 0 : 1;
    o.PrinterName = comboBox_PrinterName->currentText();
    storeFont(lineEdit_PrinterFont, o.PrinterFont);
    o.PrinterRaw = lineEdit_PrinterRaw->text();
    storeIndex(comboBox_PrinterCodePage, o.PrinterCodePage);
    o.PrinterRawLFCount = spinBox_PrinterRawLFCount->value();

    // Start
    o.startInManualMode = !checkBox_startInAutoMode->isChecked();
    o.checkStopFile = checkBox_checkStopFile->isChecked();

    // Window
    o.mainTitle = lineEdit_mainTitle->text();
    o.saveWindowPos = checkBox_saveWindowPos->isChecked();
    o.fontSizeCorrect = spinBox_fontSizeCorrect->value();
    storeFont(lineEdit_tlgFont, o.tlgFont);
    storeFont(lineEdit_protocolFont, o.protocolFont);
    // The colours come from members of the dialog, not from a control that is read at this point.
    o.LogColor_Foreground = logColorForeground;
    o.LogColor_RX = logColorRX;
    o.LogColor_TX = logColorTX;
    o.LogColor_Info = logColorInfo;

    // Sound
    storeSound(soundRTlg, o.soundRTlgType, o.soundRTlgFile);
    storeSound(soundCTlg, o.soundCTlgType, o.soundCTlgFile);
    storeSound(soundOTlg, o.soundOTlgType, o.soundOTlgFile);
    storeSound(soundDisconnect, o.soundDisconnectType, o.soundDisconnectFile);
    storeSound(soundSKKInConnect, o.soundSKKInConnectType, o.soundSKKInConnectFile);
    storeSound(soundSKKInConnectMessageSave, o.soundSKKInConnectMessageSaveType, o.soundSKKInConnectMessageSaveFile);

    // Editor
    o.CategoryList = lineEdit_CategoryList->text();
    for (int i = 0; i < editorModesCount; ++i)
        o.editorModes[i].enabled = checkBox_editorModes[i]->isChecked();
    o.editorEnableStringWidth = groupBox_editorEnableStringWidth->isChecked();
    // The width is stored even when its group is unchecked, so the number survives while the limit
    // is off.
    o.editorStringWidth = spinBox_editorStringWidth->value();
    o.editorWordWrap = checkBox_editorWordWrap->isChecked();
    o.editorAllowManualChangeWordsCountAndTime = checkBox_editorAllowManualChangeWordsCountAndTime->isChecked();
    o.editorDisableSizeLimit = checkBox_editorDisableSizeLimit->isChecked();
    o.editorEmptyToOnClear = checkBox_editorEmptyToOnClear->isChecked();
    o.editorEmptyPScriptOnClear = checkBox_editorEmptyPScriptOnClear->isChecked();
    o.editorUseShablonFiles = checkBox_editorUseShablonFiles->isChecked();
    o.useOperators = checkBox_useOperators->isChecked();

    // Other
    o.TZ = spinBox_TZ->value();
    storeIndex(comboBox_nationalLanguageUse, o.nationalLanguageUse);
    o.limitProtocolStringWidth = checkBox_limitProtocolStringWidth->isChecked();
    o.protocolStringWidth = spinBox_protocolStringWidth->value();
    storeCode(lineEdit_accessCodeUser, o.accessCodeUser);
    storeCode(lineEdit_accessCodeAdmin, o.accessCodeAdmin);
    o.enableAttachFiles = checkBox_enableAttachFiles->isChecked();
    o.enableProtectedSend = checkBox_enableProtectedSend->isChecked();
    o.noLockButtonInProtocol = checkBox_noLockButtonInProtocol->isChecked();
    o.writeDebugToProtocol = checkBox_writeDebugToProtocol->isChecked();

    // 5.
    accept();
}
