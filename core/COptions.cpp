#include "core/COptions.h"

#include "core/CProtocol.h"
#include "core/globals.h"
#include "core/mtk2.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QVariant>

LORVI_GLOBAL(LORVI_ORDER_OPTIONS) COptions Options;

// ---------------------------------------------------------------------------------------------
// CallTimings

namespace {

using TimingMember = int CallTimings::*;

const TimingMember timingMembers[CallTimings::SlotCount] = {
    &CallTimings::Wait_Call_Setup,
    &CallTimings::Wait_Time_After_Call_Established,
    &CallTimings::Pause_Before_Ask_Who,
    &CallTimings::Pause_Before_Ask_Who2,
    &CallTimings::Wait_AA,
    &CallTimings::Pause_Before_Send_AA,
    &CallTimings::Pause_Before_Send_Answer_AA,
    &CallTimings::Pause_Before_Send_File,
    &CallTimings::Pause_Before_HangUp,
    &CallTimings::Idle_Time_Before_HangUp,
};

// Timings stored in the settings file: key name (plus "_0" / "_1"), slot, value when missing.
struct TimingKey
{
    const char* name;
    int slot;
    int missing;
};

const TimingKey timingKeys[] = {
    {"Pause_Before_Ask_Who", CallTimings::SlotPause_Before_Ask_Who, 2},
    {"Pause_Before_Ask_Who2", CallTimings::SlotPause_Before_Ask_Who2, 8},
    {"Wait_AA", CallTimings::SlotWait_AA, 12},
    {"Pause_Before_Send_File", CallTimings::SlotPause_Before_Send_File, 3},
    {"Pause_Before_Send_AA", CallTimings::SlotPause_Before_Send_AA, 0},
    {"Pause_Before_Send_Answer_AA", CallTimings::SlotPause_Before_Send_Answer_AA, 3},
    {"Idle_Time_Before_HangUp", CallTimings::SlotIdle_Time_Before_HangUp, 30},
};

} // namespace

int& CallTimings::operator[](int slot)
{
    Q_ASSERT(slot >= 0 && slot < SlotCount);
    return this->*timingMembers[slot];
}

int CallTimings::operator[](int slot) const
{
    Q_ASSERT(slot >= 0 && slot < SlotCount);
    return this->*timingMembers[slot];
}

bool CallTimings::operator==(const CallTimings& o) const
{
    for (int i = 0; i < SlotCount; ++i)
        if ((*this)[i] != o[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading helpers

namespace {

// A text value. A value that the ini reader split at unquoted commas (a hand-edited file) is
// joined back, so that it is not lost.
QString readString(QSettings& s, const QString& key, const QString& missing)
{
    const QVariant v = s.value(key, missing);
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

int readInt(QSettings& s, const QString& key, int missing)
{
    return s.value(key, missing).toInt();
}

bool readBool(QSettings& s, const QString& key, bool missing)
{
    return s.value(key, missing).toBool();
}

QRect readRect(QSettings& s, const QString& key, const QRect& missing)
{
    return s.value(key, missing).toRect();
}

// Rule of the string lists: a missing key gives a list of one empty text.
QStringList readList(QSettings& s, const QString& key)
{
    return s.value(key, QStringList{QString()}).toStringList();
}

QFont defaultSettingsFont()
{
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(12);
    return f;
}

void readFont(QSettings& s, const QString& key, QFont& field)
{
    const QString text = readString(s, key, QString());
    if (text.isEmpty())
        field = defaultSettingsFont();
    else
        field.fromString(text);
}

void logError(const QString& text)
{
    Log.addCacheServiceString(text, ProtocolError, false);
}

// Access-code hashes: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
const QString hashPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr int hashIterations = 100000;
constexpr int hashSaltBytes = 16;
constexpr int hashKeyBytes = 32;

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parseHash(const QString& stored, ParsedHash& out)
{
    if (!stored.startsWith(hashPrefix))
        return false;
    const QStringList parts = stored.mid(hashPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    out.iterations = parts[0].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > 10000000)
        return false;
    out.salt = QByteArray::fromBase64(parts[1].toLatin1());
    out.key = QByteArray::fromBase64(parts[2].toLatin1());
    return !out.salt.isEmpty() && out.key.size() == hashKeyBytes;
}

QByteArray deriveKey(const QString& code, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt,
                                              iterations, hashKeyBytes);
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// COptions

COptions::COptions()
    : processMode(0)
    , configuredProcessMode(0)
    , TcpMode(true)
    , autodetectPortVD3(false)
    , tlgBaud(50)
    , tlgSig(1)
    , usePrf(false)
    , autodetectPortRN3(false)
    , prfBaudIndex(0)
    , Host(QStringLiteral("127.0.0.1"))
    , Port(5674)
    , TimeOut(8)
    , AsTspSrv(false)
    , debugMode(false)
    , startInManualMode(true)
    , CategoryList(QStringLiteral("П,С,А"))
    , TZ(7)
    , pathInp(QStringLiteral("inp"))
    , pathOut(QStringLiteral("out"))
    , pathPrt(QStringLiteral("prt"))
    , scanDirsTimeout(30)
    , appendFileIfExist(true)
    , removeRegisterInInputFiles(false)
    , keepFilesDays(240)
    , protocolFileNoClose(false)
    , protocolFileCacheTime(5)
    , markNewFilesInInp(true)
    , markNewFilesInOut(true)
    , markPrintedFiles(false)
    , redirectInputTlgNoHeader(false)
    , autoConfirmRTimeOut(0)
    , waitNote(0)
    , waitNoteTimeOut(10)
    , CKS_autoPrintMode(0)
    , CKS_Type(0)
    , CKS_LongAOLengthCustom(false)
    , CKS_LongAOLength(50)
    , timeFormat(QStringLiteral("<> #hh.mm"))
    , sendTrys(5)
    , waitErrorReactionAfterConnect(4)
    , afterConnectAskAO(true)
    , sendAskAOAfterTlgText(true)
    , noCheckAOText(false)
    , noCheckAOAbonent(false)
    , stationTimeAfterConnect(true)
    , SKK_noSendCKSAOAfterSendFile(true)
    , SKK_autoPrintMode(0)
    , autoPrintServiceInfo(false)
    , SendConfirmation(false)
    , Direct_autoPrintMode(0)
    , PrinterType(0)
    , PrinterCodePage(0)
    , PrinterRawLFCount(1)
    , saveWindowPos(true)
    , fontSizeCorrect(0)
    , geometryMainForm(0, 0, 800, 600)
    , LogColor_Foreground(QStringLiteral("#0000AA"))
    , LogColor_RX(QStringLiteral("#CCCCCC"))
    , LogColor_TX(QStringLiteral("#CCCC00"))
    , LogColor_Info(QStringLiteral("#00CC00"))
    , soundRTlgType(0)
    , soundCTlgType(0)
    , soundOTlgType(0)
    , soundDisconnectType(0)
    , soundSKKInConnectType(0)
    , soundSKKInConnectMessageSaveType(0)
    , ShowRegisters(false)
    , ShowInfo(false)
    , ShowCmd(false)
    , limitProtocolStringWidth(false)
    , protocolStringWidth(69)
    , noLockButtonInProtocol(false)
    , writeDebugToProtocol(false)
    , editorModes{{
          {QStringLiteral("Сообщение"), true, 6},
          {QStringLiteral("Телеграмма"), true, 3},
          {QStringLiteral("Телеграмма с оформлением"), true, 3},
          {QStringLiteral("Международная телеграмма"), false, 3},
          {QStringLiteral("KAM250"), false, 2},
      }}
    , editorInterfaceMode(1)
    , editorUseShablonFiles(false)
    , editorEmptyToOnClear(false)
    , editorEmptyPScriptOnClear(false)
    , editorAllowManualChangeWordsCountAndTime(false)
    , editorDisableSizeLimit(false)
    , editorEnableStringWidth(false)
    , editorStringWidth(69)
    , editorWordWrap(false)
    , specialMarks(QStringLiteral("ЛЮКС|ЛЮКС/М|ЛЮКС/В|УВЕДОМЛЕНИЕ ТЕЛЕГРАФОМ|"
                                  "УВЕДОМЛЕНИЕ ТЕЛЕГРАФОМ СРОЧНОЕ|ПОЧТОЙ ЗАКАЗНОЕ"))
    , useOperators(false)
    , lastOperator(QStringLiteral("Фамилин"))
    , enableAttachFiles(false)
    , enableProtectedSend(false)
    , pathShablons(QStringLiteral("Шаблоны"))
    , manualFileName(QStringLiteral("docs/LORVI. Руководство пользователя.pdf"))
    , checkStopFile(false)
    , nationalLanguageUse(0)
    , newFileMark(QStringLiteral("_"))
    , printedFileMark(QStringLiteral("P"))
    , iniFileName(QStringLiteral("lorvi.ini"))
    , stateFileName(QStringLiteral("lorvi_state.ini"))
{
    // No built-in access code: accessCodeUser and accessCodeAdmin start empty.
}

QString COptions::iniFilePath() const
{
    return appDir + iniFileName;
}

int COptions::longAOLengthForType(int cksType)
{
    static const int lengths[5] = {50, 48, 48, 58, 60};
    if (cksType < 0 || cksType > 4)
        return 50;
    return lengths[cksType];
}

void COptions::newDay()
{
}

void COptions::CheckAndMakeFolders()
{
    for (const QString& path : {pathInp, pathOut, pathPrt}) {
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        QDir().mkdir(path);
    }
}

// ---------------------------------------------------------------------------------------------
// Access codes

bool COptions::isAccessCodeHashed(const QString& stored)
{
    ParsedHash h;
    return parseHash(stored, h);
}

QString COptions::hashAccessCode(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    QByteArray salt(hashSaltBytes, Qt::Uninitialized);
    for (int i = 0; i < hashSaltBytes; ++i)
        salt[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QByteArray key = deriveKey(plain, salt, hashIterations);
    return hashPrefix + QString::number(hashIterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(key.toBase64());
}

bool COptions::checkAccessCode(const QString& entered, const QString& stored)
{
    if (stored.isEmpty() || entered.isEmpty())
        return false;
    ParsedHash h;
    if (parseHash(stored, h))
        return equalConstantTime(deriveKey(entered, h.salt, h.iterations), h.key);
    if (stored.startsWith(hashPrefix))
        return false; // a damaged hash matches nothing
    // A legacy plain code, or one just set by the settings dialog and not yet saved.
    return equalConstantTime(entered.toUtf8(), stored.toUtf8());
}

// ---------------------------------------------------------------------------------------------
// Load

void COptions::Load()
{
    const QString path = iniFilePath();
    QSettings s(path, QSettings::IniFormat);
    if (QFileInfo::exists(path) && (!QFileInfo(path).isReadable() || s.status() != QSettings::NoError))
        logError(QStringLiteral("Не удалось прочитать файл настроек %1").arg(path));

    s.beginGroup(QStringLiteral("CONNECT"));
    {
        const int mode = readInt(s, QStringLiteral("processMode"), -1);
        if (mode >= 0 && mode <= 2)
            processMode = mode;
        else
            processMode = readBool(s, QStringLiteral("CKSMode"), false) ? ProcessModeCKS : ProcessModeSKK;
        configuredProcessMode = processMode;
    }
    TcpMode = readBool(s, QStringLiteral("TcpMode"), true);
    Host = readString(s, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    AsTspSrv = readBool(s, QStringLiteral("AsTspSrv"), false);
    Port = readInt(s, QStringLiteral("Port"), 5674);
    TimeOut = readInt(s, QStringLiteral("TimeOut"), 30);
    ovverrideVD3Port = readString(s, QStringLiteral("ovverrideVD3Port"), QString());
    VD3_SN = readString(s, QStringLiteral("VD3_SN"), QString());
    autodetectPortVD3 = readBool(s, QStringLiteral("autodetectPortVD3"), false);
    tlgBaud = readInt(s, QStringLiteral("tlgBaud"), 50);
    tlgSig = readInt(s, QStringLiteral("tlgSig"), 1);
    usePrf = readBool(s, QStringLiteral("usePrf"), false);
    RN3_SN = readString(s, QStringLiteral("RN3_SN"), QString());
    autodetectPortRN3 = readBool(s, QStringLiteral("autodetectPortRN3"), false);
    prfBaudIndex = readInt(s, QStringLiteral("prfBaudIndex"), 0);
    s.endGroup();

    s.beginGroup(QStringLiteral("PATH"));
    pathInp = readString(s, QStringLiteral("pathInp"), QStringLiteral("inp"));
    pathOut = readString(s, QStringLiteral("pathOut"), QStringLiteral("out"));
    pathPrt = readString(s, QStringLiteral("pathPrt"), QStringLiteral("prt"));
    scanDirsTimeout = readInt(s, QStringLiteral("scanDirsTimeout"), 30);
    if (scanDirsTimeout < 1)
        scanDirsTimeout = 1;
    protocolFileNoClose = readBool(s, QStringLiteral("protocolFileNoClose"), false);
    protocolFileCacheTime = readInt(s, QStringLiteral("protocolFileCacheTime"), 0);
    appendFileIfExist = readBool(s, QStringLiteral("appendFileIfExist"), true);
    removeRegisterInInputFiles = readBool(s, QStringLiteral("removeRegisterInInputFiles"), false);
    keepFilesDays = readInt(s, QStringLiteral("keepFilesDays"), 240);
    if (keepFilesDays < 1)
        keepFilesDays = 240;
    lastOpenFilePath = readString(s, QStringLiteral("lastOpenFilePath"), QString());
    lastSaveFilePath = readString(s, QStringLiteral("lastSaveFilePath"), QString());
    markNewFilesInInp = readBool(s, QStringLiteral("markNewFilesInInp"), true);
    markNewFilesInOut = readBool(s, QStringLiteral("markNewFilesInOut"), false);
    markPrintedFiles = readBool(s, QStringLiteral("markPrintedFiles"), false);
    pathForSaveInInput = readString(s, QStringLiteral("pathForSaveInInput"), QString());
    pathForSaveLoadInEditop = readString(s, QStringLiteral("pathForSaveLoadInEditop"), QString());
    s.endGroup();

    s.beginGroup(QStringLiteral("TAVR"));
    waitNote = readInt(s, QStringLiteral("waitNote"), 0);
    waitNoteTimeOut = readInt(s, QStringLiteral("waitNoteTimeOut"), 10);
    autoConfirmRTimeOut = readInt(s, QStringLiteral("autoConfirmRTimeOut"), 0);
    CKS_autoPrintMode = readInt(s, QStringLiteral("autoPrintMode"), 0);
    autoPrintServiceInfo = readBool(s, QStringLiteral("autoPrintServiceInfo"), false);
    redirectInputTlg = readString(s, QStringLiteral("redirectInputTlg"), QString());
    redirectInputTlgNoHeader = readBool(s, QStringLiteral("redirectInputTlgNoHeader"), false);
    key = readString(s, QStringLiteral("key"), QString());
    s.endGroup();

    s.beginGroup(QStringLiteral("KANR"));
    AO = readString(s, QStringLiteral("AO"), QString());
    indexCKS = readString(s, QStringLiteral("indexCKS"), QString());
    CKS_Type = readInt(s, QStringLiteral("CKS_Type"), 4);
    CKS_LongAOLengthCustom = readBool(s, QStringLiteral("CKS_LongAOLengthCustom"), false);
    if (CKS_LongAOLengthCustom)
        CKS_LongAOLength = readInt(s, QStringLiteral("CKS_LongAOLength"), 50);
    else
        CKS_LongAOLength = longAOLengthForType(CKS_Type);
    timeFormat = readString(s, QStringLiteral("timeFormat"), QStringLiteral("<> #hh.mm"));
    SKK_autoPrintMode = readInt(s, QStringLiteral("autoPrintMode"), 0);
    sendTrys = readInt(s, QStringLiteral("sendTrys"), 3);
    waitErrorReactionAfterConnect = readInt(s, QStringLiteral("waitErrorReactionAfterConnect"), 4);
    sendAskAOAfterTlgText = readBool(s, QStringLiteral("sendAskAOAfterTlgText"), true);
    afterConnectAskAO = readBool(s, QStringLiteral("afterConnectAskAO"), true);
    noCheckAOAbonent = readBool(s, QStringLiteral("noCheckAOAbonent"), false);
    noCheckAOText = readBool(s, QStringLiteral("noCheckAOText"), false);
    stationTimeAfterConnect = readBool(s, QStringLiteral("stationTimeAfterConnect"), true);
    for (int set = 0; set < callTimingSetsCount; ++set) {
        const QString suffix = QStringLiteral("_") + QString::number(set);
        for (const TimingKey& t : timingKeys)
            callTimingSets[set][t.slot] = readInt(s, QLatin1String(t.name) + suffix, t.missing);
    }
    SKK_noSendCKSAOAfterSendFile = readBool(s, QStringLiteral("SKK_noSendCKSAOAfterSendFile"), true);
    lastCKSCallNumbers = readList(s, QStringLiteral("lastCKSCallNumbers"));
    lastSKKCallNumbers = readList(s, QStringLiteral("lastSKKCallNumbers"));
    lastManualCallNumbers = readList(s, QStringLiteral("lastManualCallNumbers"));
    s.endGroup();

    s.beginGroup(QStringLiteral("Direct"));
    SendConfirmation = readBool(s, QStringLiteral("SendConfirmation"), false);
    Direct_autoPrintMode = readInt(s, QStringLiteral("autoPrintMode"), 0);
    s.endGroup();

    s.beginGroup(QStringLiteral("WINDOW"));
    mainTitle = readString(s, QStringLiteral("mainTitle"), QString());
    saveWindowPos = readBool(s, QStringLiteral("saveWindowPos"), true);
    geometryMainForm = readRect(s, QStringLiteral("geometryMainForm"), QRect(0, 0, 800, 600));
    geometryPerforatorOut = readRect(s, QStringLiteral("geometryPerforatorOut"), QRect());
    geometryPerforatorIn = readRect(s, QStringLiteral("geometryPerforatorIn"), QRect());
    geometryPrintTxt = readRect(s, QStringLiteral("geometryPrintTxt"), QRect());
    geometryOptions = readRect(s, QStringLiteral("geometryOptions"), QRect());
    geometrySendString = readRect(s, QStringLiteral("geometrySendString"), QRect());
    geometrySendTlg = readRect(s, QStringLiteral("geometrySendTlg"), QRect());
    geometryReSendTlg = readRect(s, QStringLiteral("geometryReSendTlg"), QRect());
    fontSizeCorrect = readInt(s, QStringLiteral("fontSizeCorrect"), 0);
    LogColor_Foreground = readString(s, QStringLiteral("LogColor_Foreground"), QStringLiteral("#0000C0"));
    LogColor_RX = readString(s, QStringLiteral("LogColor_RX"), QStringLiteral("#F0F0F0"));
    LogColor_TX = readString(s, QStringLiteral("LogColor_TX"), QStringLiteral("#F0F000"));
    LogColor_Info = readString(s, QStringLiteral("LogColor_Info"), QStringLiteral("#00F000"));
    readFont(s, QStringLiteral("protocolFont"), protocolFont);
    readFont(s, QStringLiteral("tlgFont"), tlgFont);
    s.endGroup();

    s.beginGroup(QStringLiteral("START"));
    startInManualMode = readBool(s, QStringLiteral("startInManualMode"), false);
    checkStopFile = readBool(s, QStringLiteral("checkStopFile"), false);
    s.endGroup();

    s.beginGroup(QStringLiteral("PRINT"));
    PrinterType = readInt(s, QStringLiteral("PrinterType"), 0);
    PrinterName = readString(s, QStringLiteral("PrinterName"), QString());
    readFont(s, QStringLiteral("PrinterFont"), PrinterFont);
    PrinterRaw = readString(s, QStringLiteral("PrinterRaw"), QString());
    PrinterCodePage = readInt(s, QStringLiteral("PrinterCodePage"), 0);
    PrinterRawLFCount = readInt(s, QStringLiteral("PrinterRawLFCount"), 2);
    s.endGroup();

    s.beginGroup(QStringLiteral("SOUND"));
    soundRTlgType = readInt(s, QStringLiteral("soundRTlgType"), 2);
    soundRTlgFile = readString(s, QStringLiteral("soundRTlgFile"), QStringLiteral("sound/raketa.wav"));
    soundCTlgType = readInt(s, QStringLiteral("soundCTlgType"), 1);
    soundCTlgFile = readString(s, QStringLiteral("soundCTlgFile"), QStringLiteral("sound/category.wav"));
    soundOTlgType = readInt(s, QStringLiteral("soundOTlgType"), 0);
    soundOTlgFile = readString(s, QStringLiteral("soundOTlgFile"), QStringLiteral("sound/input.wav"));
    soundDisconnectType = readInt(s, QStringLiteral("soundDisconnectType"), 0);
    soundDisconnectFile = readString(s, QStringLiteral("soundDisconnectFile"), QString());
    soundSKKInConnectType = readInt(s, QStringLiteral("soundSKKInConnectType"), 0);
    soundSKKInConnectFile = readString(s, QStringLiteral("soundSKKInConnectFile"), QString());
    soundSKKInConnectMessageSaveType = readInt(s, QStringLiteral("soundSKKInConnectMessageSaveType"), 0);
    soundSKKInConnectMessageSaveFile =
        readString(s, QStringLiteral("soundSKKInConnectMessageSaveFile"), QString());
    s.endGroup();

    s.beginGroup(QStringLiteral("OPERATOR"));
    useOperators = readBool(s, QStringLiteral("useOperators"), false);
    lastOperator = readString(s, QStringLiteral("lastOperator"), QString());
    listOperators = readList(s, QStringLiteral("listOperators"));
    s.endGroup();

    s.beginGroup(QStringLiteral("PROTOCOL"));
    ShowRegisters = readBool(s, QStringLiteral("ShowRegisters"), false);
    ShowInfo = readBool(s, QStringLiteral("ShowInfo"), true);
    ShowCmd = readBool(s, QStringLiteral("ShowCmd"), false);
    noLockButtonInProtocol = readBool(s, QStringLiteral("noLockButtonInProtocol"), false);
    s.endGroup();

    s.beginGroup(QStringLiteral("EDITOR"));
    CategoryList = readString(s, QStringLiteral("CategoryList"), QStringLiteral("П,С"));
    {
        const QString modes = readString(s, QStringLiteral("editorInterfaceModes"), QString());
        const int n = qMin(modes.size(), editorModesCount);
        for (int i = 0; i < n; ++i)
            editorModes[i].enabled = modes[i] == QLatin1Char('1');
    }
    editorInterfaceMode = readInt(s, QStringLiteral("editorInterfaceMode"), 0);
    editorFromString = readString(s, QStringLiteral("editorFromString"), QString());
    editorFKassaString = readString(s, QStringLiteral("editorFKassaString"), QString());
    editorFFromString = readString(s, QStringLiteral("editorFFromString"), QString());
    editorWordsCountShablon = readString(s, QStringLiteral("editorWordsCountShablon"), QString());
    editorPScriptString = readString(s, QStringLiteral("editorPScriptString"), QString());
    editorUseShablonFiles = readBool(s, QStringLiteral("editorUseShablonFiles"), false);
    editorEmptyToOnClear = readBool(s, QStringLiteral("editorEmptyToOnClear"), false);
    editorEmptyPScriptOnClear = readBool(s, QStringLiteral("editorEmptyPScriptOnClear"), false);
    editorAllowManualChangeWordsCountAndTime =
        readBool(s, QStringLiteral("editorAllowManualChangeWordsCountAndTime"), false);
    editorDisableSizeLimit = readBool(s, QStringLiteral("editorDisableSizeLimit"), false);
    editorEnableStringWidth = readBool(s, QStringLiteral("editorEnableStringWidth"), false);
    editorStringWidth = readInt(s, QStringLiteral("editorStringWidth"), 69);
    editorWordWrap = readBool(s, QStringLiteral("editorWordWrap"), false);
    s.endGroup();

    s.beginGroup(QStringLiteral("OTHER"));
    TZ = readInt(s, QStringLiteral("TZ"), 0);
    accessCodeUser = readString(s, QStringLiteral("accessCodeUser"), QString());
    accessCodeAdmin = readString(s, QStringLiteral("accessCodeAdmin"), QString());
    enableAttachFiles = readBool(s, QStringLiteral("enableAttachFiles"), false);
    limitProtocolStringWidth = readBool(s, QStringLiteral("limitProtocolStringWidth"), false);
    protocolStringWidth = readInt(s, QStringLiteral("protocolStringWidth"), 69);
    debugMode = readBool(s, QStringLiteral("debugMode"), false);
    nationalLanguageUse = readInt(s, QStringLiteral("nationalLanguageUse"), 0);
    enableProtectedSend = readBool(s, QStringLiteral("enableProtectedSend"), false);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTS"));
    loadAbonents(s);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTLISTS"));
    loadAbonentLists(s);
    s.endGroup();

    initMTK2Table();
    CheckAndMakeFolders();
}

// Address-book entries run from index 0 to the entry "end" (or to the first missing key).
// A damaged entry is skipped with an error line, so the entries behind it are kept.
void COptions::loadAbonents(QSettings& s)
{
    abonents.clear();
    for (int i = 0;; ++i) {
        const QString k = QStringLiteral("A_") + QString::number(i);
        if (!s.contains(k))
            break;
        const QString text = readString(s, k, QString());
        if (text == QLatin1String("end"))
            break;
        const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (parts.size() < 4) {
            logError(QStringLiteral("Файл настроек: повреждена запись %1 адресной книги, запись пропущена").arg(k));
            continue;
        }
        abonents.append(CAbonent{parts[0], parts[1], parts[2], parts[3]});
    }
}

void COptions::loadAbonentLists(QSettings& s)
{
    abonentLists.clear();
    for (int i = 0;; ++i) {
        const QString k = QStringLiteral("AL_") + QString::number(i);
        if (!s.contains(k))
            break;
        const QString text = readString(s, k, QString());
        if (text == QLatin1String("end"))
            break;
        const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (parts.size() < 3) {
            logError(QStringLiteral("Файл настроек: повреждена запись %1 списков абонентов, запись пропущена").arg(k));
            continue;
        }
        abonentLists.append(
            CAbonentList{parts[0], parts[1].split(QLatin1Char(','), Qt::KeepEmptyParts), parts[2]});
    }
}

// ---------------------------------------------------------------------------------------------
// Save

void COptions::saveAbonents(QSettings& s) const
{
    if (abonents.isEmpty()) {
        s.remove(QString());
        return;
    }
    int i = 0;
    for (const CAbonent& a : abonents) {
        const QStringList parts{a.name, a.number, a.category, a.note};
        s.setValue(QStringLiteral("A_") + QString::number(i++), parts.join(QLatin1Char('|')));
    }
    s.setValue(QStringLiteral("A_") + QString::number(i), QStringLiteral("end"));
}

void COptions::saveAbonentLists(QSettings& s) const
{
    if (abonentLists.isEmpty()) {
        s.remove(QString());
        return;
    }
    int i = 0;
    for (const CAbonentList& l : abonentLists) {
        const QStringList parts{l.name, l.numbers.join(QLatin1Char(',')), l.note};
        s.setValue(QStringLiteral("AL_") + QString::number(i++), parts.join(QLatin1Char('|')));
    }
    s.setValue(QStringLiteral("AL_") + QString::number(i), QStringLiteral("end"));
}

bool COptions::Save()
{
    const QString path = iniFilePath();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // The file holds the channel key: create it for the owner only before anything goes in.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, ownerOnly);

    // Access codes go to the file hashed only.
    if (!accessCodeUser.isEmpty() && !isAccessCodeHashed(accessCodeUser))
        accessCodeUser = hashAccessCode(accessCodeUser);
    if (!accessCodeAdmin.isEmpty() && !isAccessCodeHashed(accessCodeAdmin))
        accessCodeAdmin = hashAccessCode(accessCodeAdmin);

    QSettings s(path, QSettings::IniFormat);

    s.beginGroup(QStringLiteral("CONNECT"));
    s.setValue(QStringLiteral("processMode"), configuredProcessMode);
    s.setValue(QStringLiteral("TcpMode"), TcpMode);
    if (TcpMode) {
        s.setValue(QStringLiteral("Host"), Host);
        s.setValue(QStringLiteral("AsTspSrv"), AsTspSrv);
        s.setValue(QStringLiteral("Port"), Port);
        s.setValue(QStringLiteral("TimeOut"), TimeOut);
    } else {
        s.setValue(QStringLiteral("VD3_SN"), VD3_SN);
        s.setValue(QStringLiteral("autodetectPortVD3"), autodetectPortVD3);
        s.setValue(QStringLiteral("tlgBaud"), tlgBaud);
    }
    s.setValue(QStringLiteral("tlgSig"), tlgSig);
    s.setValue(QStringLiteral("usePrf"), usePrf);
    if (usePrf) {
        s.setValue(QStringLiteral("RN3_SN"), RN3_SN);
        s.setValue(QStringLiteral("autodetectPortRN3"), autodetectPortRN3);
        s.setValue(QStringLiteral("prfBaudIndex"), prfBaudIndex);
    }
    s.endGroup();

    s.beginGroup(QStringLiteral("PATH"));
    s.setValue(QStringLiteral("pathInp"), pathInp);
    s.setValue(QStringLiteral("pathOut"), pathOut);
    s.setValue(QStringLiteral("pathPrt"), pathPrt);
    s.setValue(QStringLiteral("scanDirsTimeout"), scanDirsTimeout);
    s.setValue(QStringLiteral("protocolFileNoClose"), protocolFileNoClose);
    s.setValue(QStringLiteral("appendFileIfExist"), appendFileIfExist);
    s.setValue(QStringLiteral("removeRegisterInInputFiles"), removeRegisterInInputFiles);
    s.setValue(QStringLiteral("keepFilesDays"), keepFilesDays);
    s.setValue(QStringLiteral("lastOpenFilePath"), lastOpenFilePath);
    s.setValue(QStringLiteral("lastSaveFilePath"), lastSaveFilePath);
    s.setValue(QStringLiteral("markNewFilesInInp"), markNewFilesInInp);
    s.setValue(QStringLiteral("markNewFilesInOut"), markNewFilesInOut);
    s.setValue(QStringLiteral("markPrintedFiles"), markPrintedFiles);
    s.setValue(QStringLiteral("pathForSaveInInput"), pathForSaveInInput);
    s.setValue(QStringLiteral("pathForSaveLoadInEditop"), pathForSaveLoadInEditop);
    s.endGroup();

    s.beginGroup(QStringLiteral("TAVR"));
    s.setValue(QStringLiteral("waitNote"), waitNote);
    s.setValue(QStringLiteral("waitNoteTimeOut"), waitNoteTimeOut);
    s.setValue(QStringLiteral("autoConfirmRTimeOut"), autoConfirmRTimeOut);
    s.setValue(QStringLiteral("autoPrintMode"), CKS_autoPrintMode);
    s.setValue(QStringLiteral("autoPrintServiceInfo"), autoPrintServiceInfo);
    s.setValue(QStringLiteral("redirectInputTlg"), redirectInputTlg);
    s.setValue(QStringLiteral("redirectInputTlgNoHeader"), redirectInputTlgNoHeader);
    s.setValue(QStringLiteral("key"), key);
    s.endGroup();

    s.beginGroup(QStringLiteral("KANR"));
    s.setValue(QStringLiteral("AO"), AO);
    s.setValue(QStringLiteral("indexCKS"), indexCKS);
    s.setValue(QStringLiteral("CKS_Type"), CKS_Type);
    s.setValue(QStringLiteral("CKS_LongAOLengthCustom"), CKS_LongAOLengthCustom);
    s.setValue(QStringLiteral("CKS_LongAOLength"), CKS_LongAOLength);
    s.setValue(QStringLiteral("timeFormat"), timeFormat);
    s.setValue(QStringLiteral("autoPrintMode"), SKK_autoPrintMode);
    s.setValue(QStringLiteral("sendTrys"), sendTrys);
    s.setValue(QStringLiteral("waitErrorReactionAfterConnect"), waitErrorReactionAfterConnect);
    s.setValue(QStringLiteral("sendAskAOAfterTlgText"), sendAskAOAfterTlgText);
    s.setValue(QStringLiteral("afterConnectAskAO"), afterConnectAskAO);
    s.setValue(QStringLiteral("noCheckAOAbonent"), noCheckAOAbonent);
    s.setValue(QStringLiteral("noCheckAOText"), noCheckAOText);
    s.setValue(QStringLiteral("stationTimeAfterConnect"), stationTimeAfterConnect);
    for (int set = 0; set < callTimingSetsCount; ++set) {
        const QString suffix = QStringLiteral("_") + QString::number(set);
        for (const TimingKey& t : timingKeys)
            s.setValue(QLatin1String(t.name) + suffix, callTimingSets[set][t.slot]);
    }
    s.setValue(QStringLiteral("SKK_noSendCKSAOAfterSendFile"), SKK_noSendCKSAOAfterSendFile);
    s.setValue(QStringLiteral("lastCKSCallNumbers"), lastCKSCallNumbers);
    s.setValue(QStringLiteral("lastSKKCallNumbers"), lastSKKCallNumbers);
    s.setValue(QStringLiteral("lastManualCallNumbers"), lastManualCallNumbers);
    s.endGroup();

    s.beginGroup(QStringLiteral("Direct"));
    s.setValue(QStringLiteral("SendConfirmation"), SendConfirmation);
    s.setValue(QStringLiteral("autoPrintMode"), Direct_autoPrintMode);
    s.endGroup();

    s.beginGroup(QStringLiteral("WINDOW"));
    s.setValue(QStringLiteral("mainTitle"), mainTitle);
    s.setValue(QStringLiteral("saveWindowPos"), saveWindowPos);
    s.setValue(QStringLiteral("geometryMainForm"), geometryMainForm);
    s.setValue(QStringLiteral("geometryPerforatorOut"), geometryPerforatorOut);
    s.setValue(QStringLiteral("geometryPerforatorIn"), geometryPerforatorIn);
    s.setValue(QStringLiteral("geometryPrintTxt"), geometryPrintTxt);
    s.setValue(QStringLiteral("geometryOptions"), geometryOptions);
    s.setValue(QStringLiteral("geometrySendString"), geometrySendString);
    s.setValue(QStringLiteral("geometrySendTlg"), geometrySendTlg);
    s.setValue(QStringLiteral("geometryReSendTlg"), geometryReSendTlg);
    s.setValue(QStringLiteral("fontSizeCorrect"), fontSizeCorrect);
    s.setValue(QStringLiteral("LogColor_Foreground"), LogColor_Foreground);
    s.setValue(QStringLiteral("LogColor_RX"), LogColor_RX);
    s.setValue(QStringLiteral("LogColor_TX"), LogColor_TX);
    s.setValue(QStringLiteral("LogColor_Info"), LogColor_Info);
    s.setValue(QStringLiteral("protocolFont"), protocolFont.toString());
    s.setValue(QStringLiteral("tlgFont"), tlgFont.toString());
    s.endGroup();

    s.beginGroup(QStringLiteral("START"));
    s.setValue(QStringLiteral("startInManualMode"), startInManualMode);
    s.setValue(QStringLiteral("checkStopFile"), checkStopFile);
    s.endGroup();

    s.beginGroup(QStringLiteral("PRINT"));
    s.setValue(QStringLiteral("PrinterType"), PrinterType);
    s.setValue(QStringLiteral("PrinterName"), PrinterName);
    s.setValue(QStringLiteral("PrinterFont"), PrinterFont.toString());
    s.setValue(QStringLiteral("PrinterRaw"), PrinterRaw);
    s.setValue(QStringLiteral("PrinterCodePage"), PrinterCodePage);
    s.setValue(QStringLiteral("PrinterRawLFCount"), PrinterRawLFCount);
    s.endGroup();

    s.beginGroup(QStringLiteral("SOUND"));
    s.setValue(QStringLiteral("soundRTlgType"), soundRTlgType);
    s.setValue(QStringLiteral("soundRTlgFile"), soundRTlgFile);
    s.setValue(QStringLiteral("soundCTlgType"), soundCTlgType);
    s.setValue(QStringLiteral("soundCTlgFile"), soundCTlgFile);
    s.setValue(QStringLiteral("soundOTlgType"), soundOTlgType);
    s.setValue(QStringLiteral("soundOTlgFile"), soundOTlgFile);
    s.setValue(QStringLiteral("soundDisconnectType"), soundDisconnectType);
    s.setValue(QStringLiteral("soundDisconnectFile"), soundDisconnectFile);
    s.setValue(QStringLiteral("soundSKKInConnectType"), soundSKKInConnectType);
    s.setValue(QStringLiteral("soundSKKInConnectFile"), soundSKKInConnectFile);
    s.setValue(QStringLiteral("soundSKKInConnectMessageSaveType"), soundSKKInConnectMessageSaveType);
    s.setValue(QStringLiteral("soundSKKInConnectMessageSaveFile"), soundSKKInConnectMessageSaveFile);
    s.endGroup();

    s.beginGroup(QStringLiteral("OPERATOR"));
    s.setValue(QStringLiteral("useOperators"), useOperators);
    s.setValue(QStringLiteral("lastOperator"), lastOperator);
    s.setValue(QStringLiteral("listOperators"), listOperators);
    s.endGroup();

    s.beginGroup(QStringLiteral("PROTOCOL"));
    s.setValue(QStringLiteral("ShowRegisters"), ShowRegisters);
    s.setValue(QStringLiteral("ShowInfo"), ShowInfo);
    s.setValue(QStringLiteral("ShowCmd"), ShowCmd);
    s.setValue(QStringLiteral("noLockButtonInProtocol"), noLockButtonInProtocol);
    s.endGroup();

    s.beginGroup(QStringLiteral("EDITOR"));
    s.setValue(QStringLiteral("CategoryList"), CategoryList);
    {
        QString modes;
        for (const EditorMode& m : editorModes)
            modes += m.enabled ? QLatin1Char('1') : QLatin1Char('0');
        s.setValue(QStringLiteral("editorInterfaceModes"), modes);
    }
    s.setValue(QStringLiteral("editorInterfaceMode"), editorInterfaceMode);
    s.setValue(QStringLiteral("editorFromString"), editorFromString);
    s.setValue(QStringLiteral("editorFKassaString"), editorFKassaString);
    s.setValue(QStringLiteral("editorFFromString"), editorFFromString);
    s.setValue(QStringLiteral("editorWordsCountShablon"), editorWordsCountShablon);
    s.setValue(QStringLiteral("editorPScriptString"), editorPScriptString);
    s.setValue(QStringLiteral("editorUseShablonFiles"), editorUseShablonFiles);
    s.setValue(QStringLiteral("editorEmptyToOnClear"), editorEmptyToOnClear);
    s.setValue(QStringLiteral("editorEmptyPScriptOnClear"), editorEmptyPScriptOnClear);
    s.setValue(QStringLiteral("editorAllowManualChangeWordsCountAndTime"),
               editorAllowManualChangeWordsCountAndTime);
    s.setValue(QStringLiteral("editorDisableSizeLimit"), editorDisableSizeLimit);
    s.setValue(QStringLiteral("editorEnableStringWidth"), editorEnableStringWidth);
    s.setValue(QStringLiteral("editorStringWidth"), editorStringWidth);
    s.setValue(QStringLiteral("editorWordWrap"), editorWordWrap);
    s.endGroup();

    s.beginGroup(QStringLiteral("OTHER"));
    s.setValue(QStringLiteral("TZ"), TZ);
    s.setValue(QStringLiteral("accessCodeUser"), accessCodeUser);
    s.setValue(QStringLiteral("accessCodeAdmin"), accessCodeAdmin);
    s.setValue(QStringLiteral("enableAttachFiles"), enableAttachFiles);
    s.setValue(QStringLiteral("limitProtocolStringWidth"), limitProtocolStringWidth);
    s.setValue(QStringLiteral("protocolStringWidth"), protocolStringWidth);
    s.setValue(QStringLiteral("nationalLanguageUse"), nationalLanguageUse);
    s.setValue(QStringLiteral("enableProtectedSend"), enableProtectedSend);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTS"));
    saveAbonents(s);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTLISTS"));
    saveAbonentLists(s);
    s.endGroup();

    initMTK2Table();

    s.sync();
    // A format error found while reading the old file outlasts the write; the file was then
    // written when it now reads back without one.
    bool ok = s.status() == QSettings::NoError
        || (s.status() == QSettings::FormatError
            && QSettings(path, QSettings::IniFormat).status() == QSettings::NoError);
    if (QFileInfo::exists(path) && !QFile::setPermissions(path, ownerOnly))
        ok = false;
    if (!ok)
        logError(QStringLiteral("Не удалось записать файл настроек %1").arg(path));
    return ok;
}
