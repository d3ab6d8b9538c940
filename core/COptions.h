#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

class QSettings;

// Timings of an automatic call of the channel-switching procedure, in seconds, in slot order.
// Slots 0, 1 and 8 have no key in the settings file.
struct CallTimings
{
    enum Slot {
        SlotWait_Call_Setup = 0,
        SlotWait_Time_After_Call_Established = 1,
        SlotPause_Before_Ask_Who = 2,
        SlotPause_Before_Ask_Who2 = 3,
        SlotWait_AA = 4,
        SlotPause_Before_Send_AA = 5,
        SlotPause_Before_Send_Answer_AA = 6,
        SlotPause_Before_Send_File = 7,
        SlotPause_Before_HangUp = 8,
        SlotIdle_Time_Before_HangUp = 9,
        SlotCount = 10
    };

    int Wait_Call_Setup = 60;
    int Wait_Time_After_Call_Established = 60;
    int Pause_Before_Ask_Who = 2;
    int Pause_Before_Ask_Who2 = 8;
    int Wait_AA = 20;
    int Pause_Before_Send_AA = 0;
    int Pause_Before_Send_Answer_AA = 3;
    int Pause_Before_Send_File = 5;
    int Pause_Before_HangUp = 5;
    int Idle_Time_Before_HangUp = 30;

    // Slot access by number (0..9); a number outside the range is a programming error.
    int& operator[](int slot);
    int operator[](int slot) const;

    bool operator==(const CallTimings& o) const;
    bool operator!=(const CallTimings& o) const { return !(*this == o); }
};

// One telegram form of the editor.
struct EditorMode
{
    QString name;
    bool enabled = false;
    int processModeMask = 0; // bit 0 CKS, bit 1 SKK, bit 2 direct
};

// A subscriber of the address book.
struct CAbonent
{
    QString name;
    QString number; // one call number, or several separated by ","
    QString category;
    QString note;

    bool operator==(const CAbonent& o) const
    {
        return name == o.name && number == o.number && category == o.category && note == o.note;
    }
};

// A subscriber list.
struct CAbonentList
{
    QString name;
    QStringList numbers;
    QString note;

    bool operator==(const CAbonentList& o) const
    {
        return name == o.name && numbers == o.numbers && note == o.note;
    }
};

// Exchange procedures (values of processMode).
constexpr int ProcessModeCKS = 0;
constexpr int ProcessModeSKK = 1;
constexpr int ProcessModeDirect = 2;

constexpr int callTimingSetsCount = 2; // set 0: calls to subscribers, set 1: calls to the centre
constexpr int editorModesCount = 5;

// Every setting of the program, as plain public fields named after their keys in "lorvi.ini".
class COptions : public QObject
{
    Q_OBJECT
public:
    COptions();

    // Reads the settings file appDir + iniFileName into the fields, re-selects the MTK-2 table
    // and creates missing working directories. A file that exists but cannot be read (access
    // rights, I/O error) is reported, and every later Save refuses to write over it until a
    // Load reads it again. A value that is no number or flag, or lies outside what its key
    // allows, gets one error line and the key's default.
    void Load();
    // Writes the fields to the settings file, then re-selects the MTK-2 table. A new file is
    // made for the owner only; an existing one loses its group and other access and is never
    // made writable (one its owner made read-only is not written). Returns false (after an
    // error line in the protocol) when the file was not written; it then stays as it was.
    bool Save();
    // Load found the settings file there but could not read it.
    bool fileUnreadable() const { return m_fileUnreadable; }
    // The processMode text of the file when it named no procedure (the legacy rule then chose
    // processMode); null when it was good or missing.
    QString unknownProcessMode() const { return m_unknownProcessMode; }
    // Creates pathInp, pathOut and pathPrt (one level only) when they are missing.
    void CheckAndMakeFolders();

    // Access codes. Save stores them as a salted hash; Load accepts a hash or a legacy plain
    // value. checkAccessCode tells whether an entered code matches a stored one (a hash, or a
    // plain value not yet saved); an empty stored code is "not set" and matches nothing.
    static bool checkAccessCode(const QString& entered, const QString& stored);
    static QString hashAccessCode(const QString& plain);
    static bool isAccessCodeHashed(const QString& stored);

    // The centre's long answerback length for a centre type (50 outside 0..4).
    static int longAOLengthForType(int cksType);

public slots:
    void newDay();

public:
    int processMode;
    int configuredProcessMode;
    bool TcpMode;
    QString ovverrideVD3Port;
    QString VD3_SN;
    bool autodetectPortVD3;
    int tlgBaud;
    int tlgSig;
    bool usePrf;
    bool autodetectPortRN3;
    QString RN3_SN;
    int prfBaudIndex;
    QString Host;
    int Port;
    int TimeOut;
    bool AsTspSrv;
    bool debugMode;
    bool startInManualMode;
    QString CategoryList;
    int TZ;
    QString pathInp;
    QString pathOut;
    QString pathPrt;
    int scanDirsTimeout;
    bool appendFileIfExist;
    bool removeRegisterInInputFiles;
    int keepFilesDays;
    bool protocolFileNoClose;
    int protocolFileCacheTime;
    bool markNewFilesInInp;
    bool markNewFilesInOut;
    bool markPrintedFiles;
    QString pathForSaveInInput;
    QString pathForSaveLoadInEditop;
    QString redirectInputTlg;
    bool redirectInputTlgNoHeader;
    int autoConfirmRTimeOut;
    int waitNote;
    int waitNoteTimeOut;
    int CKS_autoPrintMode;
    QString key; // channel key: never write it to the protocol or to standard error
    QString AO;
    QString indexCKS;
    int CKS_Type;
    bool CKS_LongAOLengthCustom;
    int CKS_LongAOLength;
    QString timeFormat;
    int sendTrys;
    int waitErrorReactionAfterConnect;
    bool afterConnectAskAO;
    bool sendAskAOAfterTlgText;
    bool noCheckAOText;
    bool noCheckAOAbonent;
    bool stationTimeAfterConnect;
    bool SKK_noSendCKSAOAfterSendFile;
    std::array<CallTimings, callTimingSetsCount> callTimingSets;
    int SKK_autoPrintMode;
    bool autoPrintServiceInfo;
    bool SendConfirmation;
    int Direct_autoPrintMode;
    QList<CAbonent> abonents;
    QList<CAbonentList> abonentLists;
    int PrinterType;
    QString PrinterName;
    QFont PrinterFont;
    QString PrinterRaw;
    int PrinterCodePage;
    int PrinterRawLFCount;
    QString mainTitle;
    bool saveWindowPos;
    int fontSizeCorrect;
    QRect geometryMainForm;
    QRect geometryPerforatorOut;
    QRect geometryPerforatorIn;
    QRect geometryPrintTxt;
    QRect geometryOptions;
    QRect geometrySendString;
    QRect geometrySendText;
    QRect geometrySendTlg;
    QRect geometryReSendTlg;
    QString LogColor_Foreground;
    QString LogColor_RX;
    QString LogColor_TX;
    QString LogColor_Info;
    QFont protocolFont;
    QFont tlgFont;
    int soundRTlgType;
    QString soundRTlgFile;
    int soundCTlgType;
    QString soundCTlgFile;
    int soundOTlgType;
    QString soundOTlgFile;
    int soundDisconnectType;
    QString soundDisconnectFile;
    int soundSKKInConnectType;
    QString soundSKKInConnectFile;
    int soundSKKInConnectMessageSaveType;
    QString soundSKKInConnectMessageSaveFile;
    bool ShowRegisters;
    bool ShowInfo;
    bool ShowCmd;
    bool limitProtocolStringWidth;
    int protocolStringWidth;
    bool noLockButtonInProtocol;
    bool writeDebugToProtocol;
    std::array<EditorMode, editorModesCount> editorModes;
    int editorInterfaceMode;
    QString editorFromString;
    QString editorWordsCountShablon;
    QString editorPScriptString;
    QString editorFKassaString;
    QString editorFFromString;
    bool editorUseShablonFiles;
    bool editorEmptyToOnClear;
    bool editorEmptyPScriptOnClear;
    bool editorAllowManualChangeWordsCountAndTime;
    bool editorDisableSizeLimit;
    bool editorEnableStringWidth;
    int editorStringWidth;
    bool editorWordWrap;
    QString specialMarks;
    bool useOperators;
    QStringList listOperators;
    QString lastOperator;
    QString accessCodeUser;  // a hash after Save, or a plain code set by the settings dialog
    QString accessCodeAdmin; // as accessCodeUser; empty: no code
    bool enableAttachFiles;
    bool enableProtectedSend;
    QStringList lastSKKCallNumbers;
    QStringList lastCKSCallNumbers;
    QStringList lastManualCallNumbers;
    QString pathShablons;
    QString manualFileName;
    bool checkStopFile;
    QString appDir;
    QString lastOpenFilePath;
    QString lastSaveFilePath;
    int nationalLanguageUse;
    QString newFileMark;
    QString printedFileMark;
    QString iniFileName;
    QString stateFileName;

    // Path of the settings file: appDir + iniFileName.
    QString iniFilePath() const;

private:
    void loadAbonents(QSettings& s);
    void loadAbonentLists(QSettings& s);
    void saveAbonents(QSettings& s) const;
    void saveAbonentLists(QSettings& s) const;

    bool m_fileUnreadable = false;
    QString m_unknownProcessMode;
};

extern COptions Options;
