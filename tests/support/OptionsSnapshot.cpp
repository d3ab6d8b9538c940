/*
 * Flattens the options, or an ini file, into a map from name to value, and names the entries in
 * which two such maps differ. Plain members go in under their own names through a macro; fonts,
 * editor modes, call timings and subscriber lists are first turned into text or single values.
 * Both maps given to changedOptions should come from the same snapshot function, as the two use
 * different keys and value types.
 */
#include "tests/support/OptionsSnapshot.h"

#include "core/COptions.h"

#include <QSettings>
#include <QStringList>

// Holds only what is listed here: a member of COptions without its own line can change and
// changedOptions will not name it.
QMap<QString, QVariant> optionsSnapshot(const COptions &o)
{
    QMap<QString, QVariant> m;
// The member's name serves as key and as access, so F(Port) stores o.Port under "Port" and a
// misspelt name does not compile.
#define F(name) m.insert(QStringLiteral(#name), QVariant::fromValue(o.name))
    F(processMode); F(configuredProcessMode); F(TcpMode); F(ovverrideVD3Port); F(VD3_SN);
    F(autodetectPortVD3); F(tlgBaud); F(tlgSig); F(usePrf); F(autodetectPortRN3); F(RN3_SN);
    F(prfBaudIndex); F(Host); F(Port); F(TimeOut); F(AsTspSrv); F(debugMode); F(startInManualMode);
    F(CategoryList); F(TZ); F(pathInp); F(pathOut); F(pathPrt); F(scanDirsTimeout);
    F(appendFileIfExist); F(removeRegisterInInputFiles); F(keepFilesDays); F(protocolFileNoClose);
    F(protocolFileCacheTime); F(markNewFilesInInp); F(markNewFilesInOut); F(markPrintedFiles);
    F(pathForSaveInInput); F(pathForSaveLoadInEditop); F(redirectInputTlg); F(redirectInputTlgNoHeader);
    F(autoConfirmRTimeOut); F(waitNote); F(waitNoteTimeOut); F(CKS_autoPrintMode); F(key); F(AO);
    F(indexCKS); F(CKS_Type); F(CKS_LongAOLengthCustom); F(CKS_LongAOLength); F(timeFormat);
    F(sendTrys); F(waitErrorReactionAfterConnect); F(afterConnectAskAO); F(sendAskAOAfterTlgText);
    F(noCheckAOText); F(noCheckAOAbonent); F(stationTimeAfterConnect); F(SKK_noSendCKSAOAfterSendFile);
    F(SKK_autoPrintMode); F(autoPrintServiceInfo); F(SendConfirmation); F(Direct_autoPrintMode);
    F(PrinterType); F(PrinterName); F(PrinterRaw); F(PrinterCodePage); F(PrinterRawLFCount);
    F(mainTitle); F(saveWindowPos); F(fontSizeCorrect); F(geometryMainForm); F(geometryPerforatorOut);
    F(geometryPerforatorIn); F(geometryPrintTxt); F(geometryOptions); F(geometrySendString);
    F(geometrySendText); F(geometrySendTlg); F(geometryReSendTlg); F(LogColor_Foreground);
    F(LogColor_RX); F(LogColor_TX); F(LogColor_Info); F(soundRTlgType); F(soundRTlgFile);
    F(soundCTlgType); F(soundCTlgFile); F(soundOTlgType); F(soundOTlgFile); F(soundDisconnectType);
    F(soundDisconnectFile); F(soundSKKInConnectType); F(soundSKKInConnectFile);
    F(soundSKKInConnectMessageSaveType); F(soundSKKInConnectMessageSaveFile); F(ShowRegisters);
    F(ShowInfo); F(ShowCmd); F(limitProtocolStringWidth); F(protocolStringWidth);
    F(noLockButtonInProtocol); F(writeDebugToProtocol); F(editorInterfaceMode); F(editorFromString);
    F(editorWordsCountShablon); F(editorPScriptString); F(editorFKassaString); F(editorFFromString);
    F(editorUseShablonFiles); F(editorEmptyToOnClear); F(editorEmptyPScriptOnClear);
    F(editorAllowManualChangeWordsCountAndTime); F(editorDisableSizeLimit); F(editorEnableStringWidth);
    F(editorStringWidth); F(editorWordWrap); F(specialMarks); F(useOperators); F(listOperators);
    F(lastOperator); F(accessCodeUser); F(accessCodeAdmin); F(enableAttachFiles); F(enableProtectedSend);
    F(lastSKKCallNumbers); F(lastCKSCallNumbers); F(lastManualCallNumbers); F(pathShablons);
    F(manualFileName); F(checkStopFile); F(lastOpenFilePath); F(lastSaveFilePath); F(nationalLanguageUse);
#undef F
    m.insert(QStringLiteral("protocolFont"), o.protocolFont.toString());
    m.insert(QStringLiteral("tlgFont"), o.tlgFont.toString());
    m.insert(QStringLiteral("PrinterFont"), o.PrinterFont.toString());
    // One digit per mode in list order: three modes with the second disabled give 101. Only the
    // enabled flag is recorded.
    QString modes;
    for (const EditorMode &e : o.editorModes)
        modes += e.enabled ? QLatin1Char('1') : QLatin1Char('0');
    m.insert(QStringLiteral("editorModes"), modes);
    // Each slot has its own key, so a change to slot 2 of set 1 is reported as timing1_2.
    for (int set = 0; set < callTimingSetsCount; ++set)
        for (int slot = 0; slot < CallTimings::SlotCount; ++slot)
            m.insert(QStringLiteral("timing%1_%2").arg(set).arg(slot), o.callTimingSets[set][slot]);
    // The slash closes each entry in the flat list. Order counts: swapping two different entries
    // changes the value.
    QStringList ab;
    for (const CAbonent &a : o.abonents)
        ab << a.name << a.number << a.category << a.note << QStringLiteral("/");
    m.insert(QStringLiteral("abonents"), ab);
    // The count tells apart lists whose joined text is the same: the single number "1;2" and the
    // two numbers 1 and 2 both join to 1;2, but with counts 1 and 2.
    QStringList al;
    for (const CAbonentList &l : o.abonentLists)
        al << l.name << l.numbers.join(QLatin1Char(';')) << QString::number(l.numbers.size()) << l.note
           << QStringLiteral("/");
    m.insert(QStringLiteral("abonentLists"), al);
    return m;
}

// Names come in key order, first those changed or gone, then those added. From {a:1, b:2} to {a:1,
// b:3, c:4} the result is b, c.
QStringList changedOptions(const QMap<QString, QVariant> &before, const QMap<QString, QVariant> &after)
{
    QStringList names;
    // A key gone from after yields an invalid QVariant there, which differs from any valid value,
    // so it is named as well.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            names << it.key();
    // Takes only keys absent from before, so no name is listed twice.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            names << it.key();
    return names;
}

// Keys inside a section come as section/key. Plain numbers read from an ini file are strings, so 5
// is held as "5". A file that does not exist gives an empty map.
QMap<QString, QVariant> iniSnapshot(const QString &path)
{
    QSettings s(path, QSettings::IniFormat);
    QMap<QString, QVariant> m;
    for (const QString &k : s.allKeys())
        m.insert(k, s.value(k));
    return m;
}
