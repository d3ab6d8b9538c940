/*
 * Keeps the program's settings in memory and moves them to and from an ini file. Tables of
 * PlainKey tie a key name to a COptions field, its default and its permitted range, and loadKeys
 * and saveKeys both walk them, so a plain setting is added in one place. Values that need more
 * than that, such as the process mode, call timings, fonts, editor modes and abonent lists, are
 * handled by explicit code in Load and Save between the table runs. appDir has to be set before
 * Load, and Load has to run before Save, because Load notes whether the file could be read and
 * Save refuses to overwrite one that could not.
 */
#include "core/COptions.h"

#include "core/CProtocol.h"
#include "core/globals.h"
#include "core/mtk2.h"
#include "core/settingsValues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <optional>
#include <variant>

// Defined ahead of the QString constants further down, such as settingsFile and hashPrefix, which
// are built at run time after it. The constructor therefore must not use them; Load and Save do,
// so they may run only once static initialisation is over.
LORVI_GLOBAL(LORVI_ORDER_OPTIONS) COptions Options;

// ---------------------------------------------------------------------------------------------
// CallTimings

namespace {

using TimingMember = int CallTimings::*;

// Indexed by the Slot constants of CallTimings, so the order here has to follow their values. A
// slot without an entry would hold a null member pointer, and operator[] would dereference it.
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
    // Key name without its set suffix: Wait_AA is stored as Wait_AA_0 for set 0 and Wait_AA_1 for
    // set 1.
    const char* name;
    int slot;
    int missing;
};

// Wait_Call_Setup, Wait_Time_After_Call_Established and Pause_Before_HangUp have no entry, so
// neither Load nor Save touches them and they keep the value the object holds. Both sets of
// timings share the defaults given here.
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
    // The assertion is compiled out of builds with QT_NO_DEBUG, so keeping the slot in range is
    // the caller's duty.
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
    // Compares through the slot table, so a timing takes part in the comparison only when it has a
    // slot.
    for (int i = 0; i < SlotCount; ++i)
        if ((*this)[i] != o[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading helpers

namespace {

// Names the source of the value in the error lines for bad settings.
const QString settingsFile = QStringLiteral("Файл настроек");

// A text value. A value that the ini reader split at unquoted commas (a hand-edited file) is
// joined back, so that it is not lost.
QString readString(QSettings& s, const QString& key, const QString& missing)
{
    // The value is converted by settingsValueText and not by toString, because QSettings returns a
    // string list for a value with unquoted commas and toString gives an empty text for a list of
    // several parts.
    return settingsValueText(s.value(key, missing));
}

// Numbers, flags and rectangles are checked: a bad value gets its error line and the default
// (for a number, bad when it is given).
int readInt(QSettings& s, const QString& key, int missing, const IntRange& range = IntRange(),
            std::optional<int> bad = std::nullopt)
{
    int v = missing;
    // A missing key and a bad value can have different results. scanDirsTimeout, for example, is
    // read with missing 30 and bad 1: no key gives 30, while a stored 0 is below the lower limit 1
    // and gives 1. Without an explicit bad value both cases give missing.
    readCheckedInt(s, key, settingsFile, missing, range, &v, bad.value_or(missing));
    return v;
}

bool readBool(QSettings& s, const QString& key, bool missing)
{
    bool v = missing;
    readCheckedBool(s, key, settingsFile, missing, &v);
    return v;
}

QRect readRect(QSettings& s, const QString& key, const QRect& missing)
{
    QRect v = missing;
    readCheckedRect(s, key, settingsFile, missing, &v);
    return v;
}

// Rule of the string lists: a missing key gives a list of one empty text.
QStringList readList(QSettings& s, const QString& key)
{
    // The default is a list with one empty element, not an empty list, so code that walks the list
    // after a load must expect an empty entry.
    return s.value(key, QStringList{QString()}).toStringList();
}

QFont defaultSettingsFont()
{
    QFont f(QStringLiteral("Monospace"));
    // The style hint lets Qt pick another typewriter face where no font called Monospace is
    // installed.
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(12);
    return f;
}

void readFont(QSettings& s, const QString& key, QFont& field)
{
    // A missing or empty value is normal and gives the default font silently; only a text that
    // QFont cannot parse is reported. The field is set before the report, since the error line
    // quotes the font that is used instead.
    const QString text = readString(s, key, QString());
    if (text.isEmpty()) {
        field = defaultSettingsFont();
    } else if (!field.fromString(text)) {
        field = defaultSettingsFont();
        reportBadValue(s, key, settingsFile, text, QStringLiteral("описание шрифта"),
                       field.toString());
    }
}

void logError(const QString& text)
{
    Log.addCacheServiceString(text, ProtocolError, false);
}

// The whole file can be opened and read (no access or I/O error).
bool fileReadsWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // readAll returns what it got and does not signal a failure in the middle, so the error state
    // is looked at after the whole file has been read. Load uses the answer to decide whether Save
    // may later write the file.
    f.readAll();
    return f.error() == QFileDevice::NoError;
}

// Takes group and other access from the file; the owner's rights stay as they are.
bool narrowToOwner(const QString& path)
{
    const QFileDevice::Permissions ownerBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // With permissions rw-r--r-- the group and other read bits are found and the file is set to
    // rw-------. With rw------- nothing is changed and the result is true. Masking with ownerBits
    // also drops the bits Qt reports for the current user, which are not separate rights to be
    // set.
    const QFileDevice::Permissions now = QFile::permissions(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    if (!(now & others))
        return true;
    return QFile::setPermissions(path, now & ownerBits);
}

// ---------------------------------------------------------------------------------------------
// Plain keys: one table per section (or per run of plain keys between two special rules) serves
// both Load and Save, in the order Save writes them.

// When Save writes a key. ReadByRule keys are written always but read by explicit code.
enum class Write { Always, Never, IfTcp, IfLineAdapter, IfPrf, ReadByRule };

// The kinds of field below each name their member pointer "field", which saveKeys depends on to
// treat them alike.
struct StringField
{
    QString COptions::*field;
    const char* missing; // UTF-8; nullptr gives a null text
};

constexpr IntRange from(int lo)
{
    // Sets the lower limit only; the rest of the range stays as IntRange initialises it.
    IntRange r;
    r.lo = lo;
    return r;
}

constexpr IntRange between(int lo, int hi)
{
    IntRange r;
    r.lo = lo;
    r.hi = hi;
    return r;
}

constexpr IntRange oneOf(const char* numbers)
{
    // Takes the permitted numbers as a comma-separated text, for settings whose values are not one
    // unbroken range: with 50,100,200 a value of 75 is refused although it lies between the ends.
    IntRange r;
    r.oneOf = numbers;
    return r;
}

struct IntField
{
    int COptions::*field;
    int missing;
    IntRange range = IntRange();
    std::optional<int> bad = std::nullopt; // what a bad value gives; none: the missing value
};

struct BoolField
{
    bool COptions::*field;
    bool missing;
};

struct RectField
{
    QRect COptions::*field;
    QRect missing;
};

// Rule of the string lists: see readList.
struct ListField
{
    QStringList COptions::*field;
};

// The type held in the variant selects the reader in loadKeys. A new kind of setting needs a
// struct with a "field" member, a place in this variant and a branch in loadKeys; without the
// branch it would be saved but not loaded.
struct PlainKey
{
    const char* name;
    std::variant<StringField, IntField, BoolField, RectField, ListField> field;
    Write write = Write::Always;
};

// The names are the file format, so even the spelling ovverrideVD3Port has to stay or existing
// files lose the setting. The write conditions concern Save only: Host and Port are read in line
// adapter mode as well, and VD3_SN in TCP mode.
const PlainKey connectKeys[] = {
    {"TcpMode", BoolField{&COptions::TcpMode, true}},
    {"Host", StringField{&COptions::Host, "127.0.0.1"}, Write::IfTcp},
    {"AsTspSrv", BoolField{&COptions::AsTspSrv, false}, Write::IfTcp},
    {"Port", IntField{&COptions::Port, 5674, between(1, 65535)}, Write::IfTcp},
    {"TimeOut", IntField{&COptions::TimeOut, 30, from(0)}, Write::IfTcp},
    {"ovverrideVD3Port", StringField{&COptions::ovverrideVD3Port, nullptr}, Write::Never},
    {"VD3_SN", StringField{&COptions::VD3_SN, nullptr}, Write::IfLineAdapter},
    {"autodetectPortVD3", BoolField{&COptions::autodetectPortVD3, false}, Write::IfLineAdapter},
    {"tlgBaud", IntField{&COptions::tlgBaud, 50, oneOf("50,100,200")}, Write::IfLineAdapter},
    {"tlgSig", IntField{&COptions::tlgSig, 1, between(0, 2)}},
    {"usePrf", BoolField{&COptions::usePrf, false}},
    {"RN3_SN", StringField{&COptions::RN3_SN, nullptr}, Write::IfPrf},
    {"autodetectPortRN3", BoolField{&COptions::autodetectPortRN3, false}, Write::IfPrf},
    {"prfBaudIndex", IntField{&COptions::prfBaudIndex, 0, between(0, 2)}, Write::IfPrf},
};

// scanDirsTimeout has a separate bad value of 1, so an out-of-range entry gives the shortest
// permitted interval while a missing one gives 30.
const PlainKey pathKeys[] = {
    {"pathInp", StringField{&COptions::pathInp, "inp"}},
    {"pathOut", StringField{&COptions::pathOut, "out"}},
    {"pathPrt", StringField{&COptions::pathPrt, "prt"}},
    {"scanDirsTimeout", IntField{&COptions::scanDirsTimeout, 30, from(1), 1}},
    {"protocolFileNoClose", BoolField{&COptions::protocolFileNoClose, false}},
    {"protocolFileCacheTime", IntField{&COptions::protocolFileCacheTime, 0, from(0)}, Write::Never},
    {"appendFileIfExist", BoolField{&COptions::appendFileIfExist, true}},
    {"removeRegisterInInputFiles", BoolField{&COptions::removeRegisterInInputFiles, false}},
    {"keepFilesDays", IntField{&COptions::keepFilesDays, 240, from(1)}},
    {"lastOpenFilePath", StringField{&COptions::lastOpenFilePath, nullptr}},
    {"lastSaveFilePath", StringField{&COptions::lastSaveFilePath, nullptr}},
    {"markNewFilesInInp", BoolField{&COptions::markNewFilesInInp, true}},
    {"markNewFilesInOut", BoolField{&COptions::markNewFilesInOut, false}},
    {"markPrintedFiles", BoolField{&COptions::markPrintedFiles, false}},
    {"pathForSaveInInput", StringField{&COptions::pathForSaveInInput, nullptr}},
    {"pathForSaveLoadInEditop", StringField{&COptions::pathForSaveLoadInEditop, nullptr}},
};

// The name autoPrintMode occurs in the TAVR, KANR and Direct sections with a different field and
// range in each. What keeps them apart is the group open at the time, so a table must be used
// under its own section.
const PlainKey tavrKeys[] = {
    {"waitNote", IntField{&COptions::waitNote, 0}},
    {"waitNoteTimeOut", IntField{&COptions::waitNoteTimeOut, 10, from(0)}},
    {"autoConfirmRTimeOut", IntField{&COptions::autoConfirmRTimeOut, 0, from(0)}},
    {"autoPrintMode", IntField{&COptions::CKS_autoPrintMode, 0, between(0, 3)}},
    {"autoPrintServiceInfo", BoolField{&COptions::autoPrintServiceInfo, false}},
    {"redirectInputTlg", StringField{&COptions::redirectInputTlg, nullptr}},
    {"redirectInputTlgNoHeader", BoolField{&COptions::redirectInputTlgNoHeader, false}},
    {"key", StringField{&COptions::key, nullptr}},
};

// KANR before the timing keys.
const PlainKey kanrKeys[] = {
    {"AO", StringField{&COptions::AO, nullptr}},
    {"indexCKS", StringField{&COptions::indexCKS, nullptr}},
    {"CKS_Type", IntField{&COptions::CKS_Type, 4}},
    {"CKS_LongAOLengthCustom", BoolField{&COptions::CKS_LongAOLengthCustom, false}},
    {"CKS_LongAOLength", IntField{&COptions::CKS_LongAOLength, 50}, Write::ReadByRule},
    {"timeFormat", StringField{&COptions::timeFormat, "<> #hh.mm"}},
    {"autoPrintMode", IntField{&COptions::SKK_autoPrintMode, 0, between(0, 6)}},
    {"sendTrys", IntField{&COptions::sendTrys, 3, from(0)}},
    {"waitErrorReactionAfterConnect", IntField{&COptions::waitErrorReactionAfterConnect, 4, from(0)}},
    {"sendAskAOAfterTlgText", BoolField{&COptions::sendAskAOAfterTlgText, true}},
    {"afterConnectAskAO", BoolField{&COptions::afterConnectAskAO, true}},
    {"noCheckAOAbonent", BoolField{&COptions::noCheckAOAbonent, false}},
    {"noCheckAOText", BoolField{&COptions::noCheckAOText, false}},
    {"stationTimeAfterConnect", BoolField{&COptions::stationTimeAfterConnect, true}},
};

// KANR after the timing keys.
const PlainKey kanrTailKeys[] = {
    {"SKK_noSendCKSAOAfterSendFile", BoolField{&COptions::SKK_noSendCKSAOAfterSendFile, true}},
    {"lastCKSCallNumbers", ListField{&COptions::lastCKSCallNumbers}},
    {"lastSKKCallNumbers", ListField{&COptions::lastSKKCallNumbers}},
    {"lastManualCallNumbers", ListField{&COptions::lastManualCallNumbers}},
};

const PlainKey directKeys[] = {
    {"SendConfirmation", BoolField{&COptions::SendConfirmation, false}},
    {"autoPrintMode", IntField{&COptions::Direct_autoPrintMode, 0, between(0, 3)}},
};

// WINDOW before the fonts.
const PlainKey windowKeys[] = {
    {"mainTitle", StringField{&COptions::mainTitle, nullptr}},
    {"saveWindowPos", BoolField{&COptions::saveWindowPos, true}},
    {"geometryMainForm", RectField{&COptions::geometryMainForm, QRect(0, 0, 800, 600)}},
    {"geometryPerforatorOut", RectField{&COptions::geometryPerforatorOut, QRect()}},
    {"geometryPerforatorIn", RectField{&COptions::geometryPerforatorIn, QRect()}},
    {"geometryPrintTxt", RectField{&COptions::geometryPrintTxt, QRect()}},
    {"geometryOptions", RectField{&COptions::geometryOptions, QRect()}},
    {"geometrySendString", RectField{&COptions::geometrySendString, QRect()}},
    {"geometrySendTlg", RectField{&COptions::geometrySendTlg, QRect()}},
    {"geometryReSendTlg", RectField{&COptions::geometryReSendTlg, QRect()}},
    {"fontSizeCorrect", IntField{&COptions::fontSizeCorrect, 0}},
    {"LogColor_Foreground", StringField{&COptions::LogColor_Foreground, "#0000C0"}},
    {"LogColor_RX", StringField{&COptions::LogColor_RX, "#F0F0F0"}},
    {"LogColor_TX", StringField{&COptions::LogColor_TX, "#F0F000"}},
    {"LogColor_Info", StringField{&COptions::LogColor_Info, "#00F000"}},
};

// These values apply when the key is missing from the file and replace those of the constructor:
// startInManualMode is true in a fresh object but false after loading a file without the key.
const PlainKey startKeys[] = {
    {"startInManualMode", BoolField{&COptions::startInManualMode, false}},
    {"checkStopFile", BoolField{&COptions::checkStopFile, false}},
};

// PRINT before and after the printer font.
const PlainKey printKeys[] = {
    {"PrinterType", IntField{&COptions::PrinterType, 0, between(0, 1)}},
    {"PrinterName", StringField{&COptions::PrinterName, nullptr}},
};

// Kept apart from printKeys because PrinterFont, which is no plain key, is read and written
// between the two.
const PlainKey printTailKeys[] = {
    {"PrinterRaw", StringField{&COptions::PrinterRaw, nullptr}},
    {"PrinterCodePage", IntField{&COptions::PrinterCodePage, 0, between(0, 2)}},
    {"PrinterRawLFCount", IntField{&COptions::PrinterRawLFCount, 2, from(0)}},
};

// Each event has a type limited to 0..2 and a file name; the name is loaded and saved whatever the
// type is.
const PlainKey soundKeys[] = {
    {"soundRTlgType", IntField{&COptions::soundRTlgType, 2, between(0, 2)}},
    {"soundRTlgFile", StringField{&COptions::soundRTlgFile, "sound/raketa.wav"}},
    {"soundCTlgType", IntField{&COptions::soundCTlgType, 1, between(0, 2)}},
    {"soundCTlgFile", StringField{&COptions::soundCTlgFile, "sound/category.wav"}},
    {"soundOTlgType", IntField{&COptions::soundOTlgType, 0, between(0, 2)}},
    {"soundOTlgFile", StringField{&COptions::soundOTlgFile, "sound/input.wav"}},
    {"soundDisconnectType", IntField{&COptions::soundDisconnectType, 0, between(0, 2)}},
    {"soundDisconnectFile", StringField{&COptions::soundDisconnectFile, nullptr}},
    {"soundSKKInConnectType", IntField{&COptions::soundSKKInConnectType, 0, between(0, 2)}},
    {"soundSKKInConnectFile", StringField{&COptions::soundSKKInConnectFile, nullptr}},
    {"soundSKKInConnectMessageSaveType", IntField{&COptions::soundSKKInConnectMessageSaveType, 0, between(0, 2)}},
    {"soundSKKInConnectMessageSaveFile", StringField{&COptions::soundSKKInConnectMessageSaveFile, nullptr}},
};

const PlainKey operatorKeys[] = {
    {"useOperators", BoolField{&COptions::useOperators, false}},
    {"lastOperator", StringField{&COptions::lastOperator, nullptr}},
    {"listOperators", ListField{&COptions::listOperators}},
};

const PlainKey protocolKeys[] = {
    {"ShowRegisters", BoolField{&COptions::ShowRegisters, false}},
    {"ShowInfo", BoolField{&COptions::ShowInfo, true}},
    {"ShowCmd", BoolField{&COptions::ShowCmd, false}},
    {"noLockButtonInProtocol", BoolField{&COptions::noLockButtonInProtocol, false}},
};

// EDITOR before and after the forms string.
const PlainKey editorKeys[] = {
    {"CategoryList", StringField{&COptions::CategoryList, "П,С"}},
};

// The upper limit follows editorModesCount, so a stored editorInterfaceMode always names an
// element of editorModes, also after the number of modes is changed.
const PlainKey editorTailKeys[] = {
    {"editorInterfaceMode", IntField{&COptions::editorInterfaceMode, 0, between(0, editorModesCount - 1)}},
    {"editorFromString", StringField{&COptions::editorFromString, nullptr}},
    {"editorFKassaString", StringField{&COptions::editorFKassaString, nullptr}},
    {"editorFFromString", StringField{&COptions::editorFFromString, nullptr}},
    {"editorWordsCountShablon", StringField{&COptions::editorWordsCountShablon, nullptr}},
    {"editorPScriptString", StringField{&COptions::editorPScriptString, nullptr}},
    {"editorUseShablonFiles", BoolField{&COptions::editorUseShablonFiles, false}},
    {"editorEmptyToOnClear", BoolField{&COptions::editorEmptyToOnClear, false}},
    {"editorEmptyPScriptOnClear", BoolField{&COptions::editorEmptyPScriptOnClear, false}},
    {"editorAllowManualChangeWordsCountAndTime",
     BoolField{&COptions::editorAllowManualChangeWordsCountAndTime, false}},
    {"editorDisableSizeLimit", BoolField{&COptions::editorDisableSizeLimit, false}},
    {"editorEnableStringWidth", BoolField{&COptions::editorEnableStringWidth, false}},
    {"editorStringWidth", IntField{&COptions::editorStringWidth, 69, from(1)}},
    {"editorWordWrap", BoolField{&COptions::editorWordWrap, false}},
};

// For nationalLanguageUse the value 3 is refused, although it lies between permitted ones. The two
// access codes arrive here as they stand in the file, hashed or plain; checkAccessCode accepts
// both forms.
const PlainKey otherKeys[] = {
    {"TZ", IntField{&COptions::TZ, 0, between(-23, 23)}},
    {"accessCodeUser", StringField{&COptions::accessCodeUser, nullptr}},
    {"accessCodeAdmin", StringField{&COptions::accessCodeAdmin, nullptr}},
    {"enableAttachFiles", BoolField{&COptions::enableAttachFiles, false}},
    {"limitProtocolStringWidth", BoolField{&COptions::limitProtocolStringWidth, false}},
    {"protocolStringWidth", IntField{&COptions::protocolStringWidth, 69, from(1)}},
    {"debugMode", BoolField{&COptions::debugMode, false}, Write::Never},
    {"nationalLanguageUse", IntField{&COptions::nationalLanguageUse, 0, oneOf("0,1,2,4")}},
    {"enableProtectedSend", BoolField{&COptions::enableProtectedSend, false}},
};

// Every key is assigned, also when the file lacks it, so the table default overrides the
// constructor: TimeOut starts as 8 and becomes 30 after loading a file without that key. The write
// condition is ignored here except for ReadByRule, whose keys depend on other settings and are
// read by Load itself.
template <std::size_t N>
void loadKeys(QSettings& s, COptions& o, const PlainKey (&keys)[N])
{
    for (const PlainKey& k : keys) {
        if (k.write == Write::ReadByRule)
            continue;
        const QString name = QLatin1String(k.name);
        // The kinds are told apart one by one because each has its own reader and defaults.
        // fromUtf8 turns a null missing pointer into a null QString, so nullptr is a valid default
        // in the tables.
        if (const auto* f = std::get_if<StringField>(&k.field))
            o.*f->field = readString(s, name, QString::fromUtf8(f->missing));
        else if (const auto* f = std::get_if<IntField>(&k.field))
            o.*f->field = readInt(s, name, f->missing, f->range, f->bad);
        else if (const auto* f = std::get_if<BoolField>(&k.field))
            o.*f->field = readBool(s, name, f->missing);
        else if (const auto* f = std::get_if<RectField>(&k.field))
            o.*f->field = readRect(s, name, f->missing);
        else if (const auto* f = std::get_if<ListField>(&k.field))
            o.*f->field = readList(s, name);
    }
}

// A key refused here is left alone, not deleted: QSettings keeps what the file already has. After
// a switch to TCP mode the old VD3_SN therefore stays in the file, and a key marked Never, such as
// debugMode, can be set by hand and survives each Save.
bool written(const COptions& o, Write w)
{
    switch (w) {
    case Write::Always:
    case Write::ReadByRule:
        return true;
    case Write::Never:
        return false;
    case Write::IfTcp:
        return o.TcpMode;
    case Write::IfLineAdapter:
        return !o.TcpMode;
    case Write::IfPrf:
        return o.usePrf;
    }
    // Reached only by a value that is none of the enumerators; inside the switch each of them
    // returns.
    return false;
}

template <std::size_t N>
void saveKeys(QSettings& s, const COptions& o, const PlainKey (&keys)[N])
{
    for (const PlainKey& k : keys) {
        if (!written(o, k.write))
            continue;
        const QString name = QLatin1String(k.name);
        // One generic lambda serves the five kinds because each has a member called "field" and
        // the field types convert to QVariant.
        std::visit([&](const auto& f) { s.setValue(name, o.*f.field); }, k.field);
    }
}

// Access-code hashes: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
const QString hashPrefix = QStringLiteral("pbkdf2-sha256$");
// Applies to new hashes only. The count is stored within each hash and checkAccessCode uses the
// stored one, so this number can be changed without making existing codes unusable.
constexpr int hashIterations = 100000;
// parseHash accepts a salt of any length but zero, so this size too can change while older hashes
// still work.
constexpr int hashSaltBytes = 16;
// Part of the stored format: parseHash rejects a key of any other length, so changing this makes
// every existing hash invalid.
constexpr int hashKeyBytes = 32;

// The decoded parts of a stored hash. They are meaningful only when parseHash returned true, since
// a failed parse can leave them partly filled.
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
    // The prefix ends in a dollar sign, so what remains is count, salt and key: three parts.
    // Base64 text contains no dollar sign, which makes the split unambiguous. A hash made here has
    // a count of 100000, 24 characters of salt for 16 bytes and 44 characters of key for 32 bytes.
    const QStringList parts = stored.mid(hashPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    out.iterations = parts[0].toInt(&ok);
    // The upper limit bounds the time that checking a code can take, because deriving the key
    // costs as much as the stored count demands.
    if (!ok || out.iterations < 1 || out.iterations > 10000000)
        return false;
    out.salt = QByteArray::fromBase64(parts[1].toLatin1());
    out.key = QByteArray::fromBase64(parts[2].toLatin1());
    // fromBase64 skips characters it does not know instead of failing, so damage shows only in the
    // decoded length.
    return !out.salt.isEmpty() && out.key.size() == hashKeyBytes;
}

// Used both for making a hash and for checking one. The UTF-8 conversion and the digest belong to
// the stored format, so a change to either would stop existing codes from matching.
QByteArray deriveKey(const QString& code, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt,
                                              iterations, hashKeyBytes);
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // The differences of all bytes are collected and judged once at the end, so the time taken
    // does not depend on where the first difference lies. Returning early from the loop would lose
    // that.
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
    // No separator is inserted, so appDir has to end with one. While appDir is empty the name is
    // relative to the current directory.
    return appDir + iniFileName;
}

int COptions::longAOLengthForType(int cksType)
{
    // Indexed by the CKS type 0..4: type 4, the default in kanrKeys, gives 60, and a type outside
    // the table gives 50.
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
    // Relative paths are resolved against the current directory, not against appDir. An empty path
    // is skipped, as it stands for no folder.
    for (const QString& path : {pathInp, pathOut, pathPrt}) {
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        // mkdir creates the last level only: for data/inp the folder data has to exist already.
        QDir().mkdir(path);
    }
}

// ---------------------------------------------------------------------------------------------
// Access codes

bool COptions::isAccessCodeHashed(const QString& stored)
{
    // Tests the whole structure and not just the prefix. Save relies on this to leave a code that
    // is already hashed as it is.
    ParsedHash h;
    return parseHash(stored, h);
}

QString COptions::hashAccessCode(const QString& plain)
{
    // An empty code stays empty and is not hashed, so that "no code set" remains recognisable in
    // the file and in checkAccessCode.
    if (plain.isEmpty())
        return QString();
    // The bytes are uninitialised until the loop has filled each with a number 0..255 from the
    // system generator. As the salt is new on each call, the same code gives a different text
    // every time; hashes can be compared only through checkAccessCode, never as strings.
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
    // When no code is stored nothing matches, not even an empty entry, so a caller that wants to
    // admit users without a code has to test for that itself.
    if (stored.isEmpty() || entered.isEmpty())
        return false;
    ParsedHash h;
    // The salt and the count come from the stored text, not from the constants above, so the
    // derived key can equal the stored one only for the same code.
    if (parseHash(stored, h))
        return equalConstantTime(deriveKey(entered, h.salt, h.iterations), h.key);
    // This test has to stand before the plain comparison: otherwise the damaged text itself would
    // count as a valid code.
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
    // A file that does not exist is not unreadable: the defaults are loaded and Save may create
    // it. The flag is set only for a file that exists but cannot be read to its end, and it then
    // blocks Save. A mere format error is logged below without setting the flag.
    m_fileUnreadable = QFileInfo::exists(path) && !fileReadsWhole(path);
    QSettings s(path, QSettings::IniFormat);
    if (m_fileUnreadable || (QFileInfo::exists(path) && s.status() != QSettings::NoError))
        logError(QStringLiteral("Не удалось прочитать файл настроек %1").arg(path));

    // Groups nest in QSettings, so each beginGroup needs its endGroup; a forgotten one would make
    // the next section be looked up inside this one.
    s.beginGroup(QStringLiteral("CONNECT"));
    {
        // A number outside 0..2, or no key, leaves the choice to the legacy CKSMode; a text
        // that is no number reads as 0. A value that names no procedure is told (here, and by
        // start-up to the operator) before the procedure taken instead runs.
        const QString key = QStringLiteral("processMode");
        // A null string means that nothing was wrong, so it is cleared for a repeated Load.
        m_unknownProcessMode.clear();
        int mode = -1;
        if (s.contains(key)) {
            const QString text = settingsValueText(s.value(key));
            bool ok = false;
            // Examples: "5" is a number out of range, so mode becomes -1 and CKSMode decides
            // below. "abc" is no number and gives ProcessModeCKS directly. Both texts are
            // remembered for the report. Without the key, mode stays -1 and nothing is reported.
            mode = text.trimmed().toInt(&ok);
            if (!ok || mode < ProcessModeCKS || mode > ProcessModeDirect) {
                // A null text is replaced by one that is empty but not null, since null is the
                // sign for "no bad value" and the report would otherwise be left out.
                m_unknownProcessMode = text.isNull() ? QStringLiteral("") : text;
                mode = ok ? -1 : ProcessModeCKS;
            }
        }
        if (mode < 0)
            mode = readBool(s, QStringLiteral("CKSMode"), false) ? ProcessModeCKS : ProcessModeSKK;
        // Comes after the choice is complete, because the error line also names the mode that is
        // used instead.
        if (!m_unknownProcessMode.isNull())
            reportBadValue(s, key, settingsFile, m_unknownProcessMode,
                           expectedNumber(between(ProcessModeCKS, ProcessModeDirect)),
                           QString::number(mode));
        processMode = mode;
        // Save writes this field and not processMode, so a mode changed only for the current run
        // does not get into the file.
        configuredProcessMode = mode;
    }
    loadKeys(s, *this, connectKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("PATH"));
    loadKeys(s, *this, pathKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("TAVR"));
    loadKeys(s, *this, tavrKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("KANR"));
    // Has to come before the CKS_LongAOLength rule, which depends on CKS_Type and
    // CKS_LongAOLengthCustom from this table.
    loadKeys(s, *this, kanrKeys);
    if (CKS_LongAOLengthCustom)
        CKS_LongAOLength = readInt(s, QStringLiteral("CKS_LongAOLength"), 50, from(1));
    else
        CKS_LongAOLength = longAOLengthForType(CKS_Type);
    // The set number becomes the key suffix: Pause_Before_Send_File_1 goes to callTimingSets[1] in
    // the slot SlotPause_Before_Send_File, with 3 when the key is missing. Negative times are
    // refused by from(0).
    for (int set = 0; set < callTimingSetsCount; ++set) {
        const QString suffix = QStringLiteral("_") + QString::number(set);
        for (const TimingKey& t : timingKeys)
            callTimingSets[set][t.slot] = readInt(s, QLatin1String(t.name) + suffix, t.missing, from(0));
    }
    loadKeys(s, *this, kanrTailKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("Direct"));
    loadKeys(s, *this, directKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("WINDOW"));
    loadKeys(s, *this, windowKeys);
    readFont(s, QStringLiteral("protocolFont"), protocolFont);
    readFont(s, QStringLiteral("tlgFont"), tlgFont);
    s.endGroup();

    s.beginGroup(QStringLiteral("START"));
    loadKeys(s, *this, startKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("PRINT"));
    loadKeys(s, *this, printKeys);
    readFont(s, QStringLiteral("PrinterFont"), PrinterFont);
    loadKeys(s, *this, printTailKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("SOUND"));
    loadKeys(s, *this, soundKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("OPERATOR"));
    loadKeys(s, *this, operatorKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("PROTOCOL"));
    loadKeys(s, *this, protocolKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("EDITOR"));
    loadKeys(s, *this, editorKeys);
    {
        // One character per mode, in the order of editorModes: "11010" enables modes 0, 1 and 3.
        // Any character but 1 disables its mode. A text that is too short leaves the remaining
        // modes as they were, so a missing key keeps the current flags, and surplus characters are
        // ignored.
        const QString modes = readString(s, QStringLiteral("editorInterfaceModes"), QString());
        const int n = qMin(modes.size(), editorModesCount);
        for (int i = 0; i < n; ++i)
            editorModes[i].enabled = modes[i] == QLatin1Char('1');
    }
    loadKeys(s, *this, editorTailKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("OTHER"));
    loadKeys(s, *this, otherKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTS"));
    loadAbonents(s);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTLISTS"));
    loadAbonentLists(s);
    s.endGroup();

    initMTK2Table();
    // Needs the three paths read above, so it cannot be moved ahead of the PATH section.
    CheckAndMakeFolders();
}

// The entries of a list section run from index 0 to the entry "end" (or, without one, to the
// highest index in the section), each of "|"-separated parts. Only the indexes present are
// walked, in numeric order: a run of missing indexes gets one error line naming it, a damaged
// entry one, and the entries behind either are kept.
static QList<QStringList> readEntries(QSettings& s, const QString& prefix, int parts, const QString& what)
{
    QVector<int> present;
    for (const QString& k : s.childKeys()) {
        if (!k.startsWith(prefix))
            continue;
        bool ok = false;
        const int i = k.mid(prefix.size()).toInt(&ok);
        // Comparing with the rebuilt name admits only the plain spelling of an index: A_7 is
        // taken, A_07 and A_+7 are not. Each index can therefore occur just once.
        if (ok && i >= 0 && k == prefix + QString::number(i))
            present.append(i);
    }
    // childKeys does not give numeric order; sorted as text, A_10 would stand before A_2 and look
    // like a gap.
    std::sort(present.begin(), present.end());
    QList<QStringList> entries;
    // The index that should come next. It is 64 bits wide so that adding one to the largest int
    // index does not overflow.
    qint64 expected = 0;
    for (const int i : present) {
        // With the indexes 0, 1 and 4 present, expected is 2 when 4 is reached, so one line
        // reports 2 to 3 as missing and reading goes on at 4. This comes before the "end" test, so
        // a gap just ahead of "end" is reported too.
        const QString k = prefix + QString::number(i);
        if (i == expected + 1)
            logError(QStringLiteral("Файл настроек: нет записи %1%2 %3").arg(prefix).arg(expected).arg(what));
        else if (i > expected)
            logError(QStringLiteral("Файл настроек: нет записей с %1%2 по %1%3 %4")
                         .arg(prefix).arg(expected).arg(i - 1).arg(what));
        // Advanced before the entry is examined, so a damaged entry that is skipped is not
        // reported a second time as missing.
        expected = qint64(i) + 1;
        const QString text = readString(s, k, QString());
        // Keys with higher indexes can be left over from a longer list saved earlier; stopping
        // here keeps them from coming back.
        if (text == QLatin1String("end"))
            break;
        const QStringList p = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        // More parts than required are accepted. The callers index the parts without a check of
        // their own and depend on this minimum.
        if (p.size() < parts) {
            logError(QStringLiteral("Файл настроек: повреждена запись %1 %2, запись пропущена").arg(k, what));
            continue;
        }
        entries.append(p);
    }
    return entries;
}

// Writes the entries and the closing "end"; an empty list empties the section.
static void writeEntries(QSettings& s, const QString& prefix, const QList<QStringList>& entries)
{
    if (entries.isEmpty()) {
        // Without this the old entries would stay in the file and return at the next Load. An
        // empty key stands for the whole current group, so this must be called inside the
        // section's group.
        s.remove(QString());
        return;
    }
    int i = 0;
    for (const QStringList& parts : entries)
        s.setValue(prefix + QString::number(i++), parts.join(QLatin1Char('|')));
    // Marks the new end of the list, as old keys behind it are not deleted. When a list shrinks
    // from five entries to two, A_2 becomes "end" and readEntries never gets to the leftover A_3
    // to A_5.
    s.setValue(prefix + QString::number(i), QStringLiteral("end"));
}

void COptions::loadAbonents(QSettings& s)
{
    // Cleared first, so that a repeated Load replaces the address book and does not add to it.
    abonents.clear();
    const auto entries = readEntries(s, QStringLiteral("A_"), 4, QStringLiteral("адресной книги"));
    // The four indexes are valid because readEntries was asked for at least four parts. Their
    // order must match the one in saveAbonents.
    for (const QStringList& p : entries)
        abonents.append(CAbonent{p[0], p[1], p[2], p[3]});
}

void COptions::loadAbonentLists(QSettings& s)
{
    abonentLists.clear();
    const auto entries = readEntries(s, QStringLiteral("AL_"), 3, QStringLiteral("списков абонентов"));
    // The numbers are a comma-separated list inside the second part. Empty items are kept, so
    // "12,,34" gives three numbers, the middle one empty, and the positions survive a save and
    // load.
    for (const QStringList& p : entries)
        abonentLists.append(CAbonentList{p[0], p[1].split(QLatin1Char(','), Qt::KeepEmptyParts), p[2]});
}

// ---------------------------------------------------------------------------------------------
// Save

void COptions::saveAbonents(QSettings& s) const
{
    // The order of the parts is the file format that loadAbonents takes apart by index.
    QList<QStringList> entries;
    for (const CAbonent& a : abonents)
        entries.append({a.name, a.number, a.category, a.note});
    writeEntries(s, QStringLiteral("A_"), entries);
}

void COptions::saveAbonentLists(QSettings& s) const
{
    // Numbers are joined by commas within an entry whose parts are joined by bars, the reverse of
    // loadAbonentLists.
    QList<QStringList> entries;
    for (const CAbonentList& l : abonentLists)
        entries.append({l.name, l.numbers.join(QLatin1Char(',')), l.note});
    writeEntries(s, QStringLiteral("AL_"), entries);
}

bool COptions::Save()
{
    const QString path = iniFilePath();
    // Gives every failure the same log line and the result false, so the caller only has to look
    // at the return value.
    const auto refuse = [&path] {
        logError(QStringLiteral("Не удалось записать файл настроек %1").arg(path));
        return false;
    };
    // What could not be read is not replaced by what this run happens to hold.
    if (m_fileUnreadable)
        return refuse();

    // The file holds the channel key: create it for the owner only before anything goes in.
    if (!QFileInfo::exists(path)) {
        // Created empty and closed first, then restricted, so that the settings are never written
        // into a file with wider rights. If the creation fails there is still no file; the next
        // block is then skipped and the status after sync decides.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (QFileInfo::exists(path)) {
        // Narrowed to the owner in any case; a file its owner made read-only is not written.
        if (!narrowToOwner(path) || !(QFile::permissions(path) & QFileDevice::WriteOwner))
            return refuse();
    }

    // Access codes go to the file hashed only.
    if (!accessCodeUser.isEmpty() && !isAccessCodeHashed(accessCodeUser))
        accessCodeUser = hashAccessCode(accessCodeUser);
    // The test for an existing hash matters on every later Save: hashing the hash again would make
    // the operator's code stop matching. The field itself is replaced, so after Save the object
    // holds the hash and no longer the plain code.
    if (!accessCodeAdmin.isEmpty() && !isAccessCodeHashed(accessCodeAdmin))
        accessCodeAdmin = hashAccessCode(accessCodeAdmin);

    // Starts from the present content of the file, and setValue replaces single keys. Keys that
    // this class does not write in the current mode, or does not know, are therefore preserved.
    QSettings s(path, QSettings::IniFormat);

    s.beginGroup(QStringLiteral("CONNECT"));
    // Written apart from the table because reading it involves the older CKSMode key and a report.
    // CKSMode itself is not written; once this key exists, CKSMode is asked only when the number
    // here is out of range.
    s.setValue(QStringLiteral("processMode"), configuredProcessMode);
    saveKeys(s, *this, connectKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("PATH"));
    saveKeys(s, *this, pathKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("TAVR"));
    saveKeys(s, *this, tavrKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("KANR"));
    // Includes CKS_LongAOLength even when it was derived from the type; Load then ignores the
    // stored number unless CKS_LongAOLengthCustom is set.
    saveKeys(s, *this, kanrKeys);
    for (int set = 0; set < callTimingSetsCount; ++set) {
        const QString suffix = QStringLiteral("_") + QString::number(set);
        for (const TimingKey& t : timingKeys)
            s.setValue(QLatin1String(t.name) + suffix, callTimingSets[set][t.slot]);
    }
    saveKeys(s, *this, kanrTailKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("Direct"));
    saveKeys(s, *this, directKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("WINDOW"));
    saveKeys(s, *this, windowKeys);
    // toString is the form that readFont parses with fromString.
    s.setValue(QStringLiteral("protocolFont"), protocolFont.toString());
    s.setValue(QStringLiteral("tlgFont"), tlgFont.toString());
    s.endGroup();

    s.beginGroup(QStringLiteral("START"));
    saveKeys(s, *this, startKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("PRINT"));
    saveKeys(s, *this, printKeys);
    s.setValue(QStringLiteral("PrinterFont"), PrinterFont.toString());
    saveKeys(s, *this, printTailKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("SOUND"));
    saveKeys(s, *this, soundKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("OPERATOR"));
    saveKeys(s, *this, operatorKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("PROTOCOL"));
    saveKeys(s, *this, protocolKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("EDITOR"));
    saveKeys(s, *this, editorKeys);
    {
        // Builds the text that Load reads by position, one character for each mode, so reordering
        // editorModes would change the meaning of existing files.
        QString modes;
        for (const EditorMode& m : editorModes)
            modes += m.enabled ? QLatin1Char('1') : QLatin1Char('0');
        s.setValue(QStringLiteral("editorInterfaceModes"), modes);
    }
    saveKeys(s, *this, editorTailKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("OTHER"));
    saveKeys(s, *this, otherKeys);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTS"));
    saveAbonents(s);
    s.endGroup();

    s.beginGroup(QStringLiteral("ABONENTLISTS"));
    saveAbonentLists(s);
    s.endGroup();

    initMTK2Table();

    // setValue changes only the copy in memory. The explicit sync writes it out now, so that the
    // status below tells how the write went and not just how the reading did.
    s.sync();
    // A format error found while reading the old file outlasts the write; the file was then
    // written when it now reads back without one.
    bool ok = s.status() == QSettings::NoError
        || (s.status() == QSettings::FormatError
            && QSettings(path, QSettings::IniFormat).status() == QSettings::NoError);
    // The rights are checked again on the file as the write left it. If they cannot be narrowed,
    // Save reports failure although the settings have been written.
    if (QFileInfo::exists(path) && !narrowToOwner(path))
        ok = false;
    if (!ok)
        return refuse();
    return true;
}
