#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QComboBoxKeySignal;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class QWidget;

// The settings dialog: every setting of Options on tab pages. The constructor fills the
// controls and writes nothing; "Сохранить" (slotApply) writes them back and accepts, "Отмена"
// and the window's close button leave Options as it was (only the geometry is stored).
class COptionsDialog : public QDialog
{
    Q_OBJECT

public:
    COptionsDialog(bool fullAccess, QWidget *parent);
    ~COptionsDialog() override;

    // One sound event's controls; all null when the group is not built.
    struct SoundGroup
    {
        QGroupBox *group = nullptr;
        QComboBox *type = nullptr;
        QLineEdit *file = nullptr;
        QPushButton *browse = nullptr;
        QPushButton *play = nullptr;
    };

    // The adapter maintenance dialogs the hotkeys open (tests put recorders in their place).
    struct MaintenanceOpeners
    {
        std::function<void(QWidget *parent)> firmwareUpdate;
        std::function<void(QWidget *parent, const QString &serialNumber)> networkAdapter;
    };
    static MaintenanceOpeners &maintenance();

    // The address field: "S:" and a host (longer than the prefix) means server mode.
    static void splitAddress(const QString &text, QString &host, bool &server);
    // What an access-code field holds while the stored code is left as it is.
    static const QString codePlaceholder;

    // Rows of the grid "Тайминги": key name (without "_0"/"_1"), caption, timing slot, range.
    struct TimingRow
    {
        const char *key;
        const char *label;
        int slot;
        int min;
        int max;
    };
    static const std::array<TimingRow, 7> timingRows;

    // The three time formats of the station offered by the preset combo.
    static const std::array<QString, 3> SKK_timeFormats;

    bool tlgParamsChanged = false;
    bool prfParamsChanged = false;
    bool exitAfterApply = false;
    bool fullAccess;
    QTabWidget *tabWidget = nullptr;   // each tab a scroll area around its page
    // The page shown by the tab at index (inside its scroll area), null for none.
    QWidget *pageAt(int index) const;
    QWidget *pageCKS = nullptr;
    QWidget *pageSKK = nullptr;
    QWidget *pageDirect = nullptr;
    int modeTabIndex = 0;

    // Connection page
    QComboBox *comboBox_ConnectType = nullptr;
    QGroupBox *groupBox_Tcp = nullptr;
    QLineEdit *lineEdit_Host = nullptr;
    QLineEdit *lineEdit_Port = nullptr;
    QSpinBox *spinBox_TimeOut = nullptr;
    QGroupBox *groupBox_COM = nullptr;
    QLabel *label_VD3Type = nullptr;
    QComboBoxKeySignal *comboBox_VD3SN = nullptr;
    QCheckBox *checkBox_autodetectPortVD3 = nullptr;
    QLabel *label_tlgBaud = nullptr;
    QComboBox *comboBox_tlgBaud = nullptr;
    QLabel *label_tlgBaudUnit = nullptr;
    QLabel *label_tlgSig = nullptr;
    QComboBox *comboBox_tlgSig = nullptr;
    QPushButton *pushButton_VDNConfig = nullptr;
    QGroupBox *groupBox_Prf = nullptr;
    QComboBox *comboBox_RN3SN = nullptr;
    QCheckBox *checkBox_autodetectPortRN3 = nullptr;
    QComboBox *comboBox_prfBaud = nullptr;

    // CKS page
    QSpinBox *spinBox_autoConfirmRTimeOut = nullptr;
    QComboBox *comboBox_waitNote = nullptr;
    QSpinBox *spinBox_waitNoteTimeOut = nullptr;
    QComboBox *comboBox_CKSautoPrintMode = nullptr;
    QLineEdit *lineEdit_redirectInputTlg = nullptr;
    QCheckBox *checkBox_redirectInputTlgNoHeader = nullptr;
    QCheckBox *checkBox_useKey = nullptr;
    QLineEdit *lineEdit_key = nullptr;

    // SKK page
    QLabel *label_AO = nullptr;
    QLineEdit *lineEdit_AOPrefix = nullptr;
    QLineEdit *lineEdit_AO = nullptr;
    QCheckBox *checkBox_stationTimeAfterConnect = nullptr;
    QComboBox *comboBox_SKKtimeFormat = nullptr;
    QLineEdit *lineEdit_timeFormat = nullptr;
    QWidget *widget_waitErrorReaction = nullptr;
    QSpinBox *spinBox_waitErrorReactionAfterConnect = nullptr;
    QCheckBox *checkBox_afterConnectAskAO = nullptr;
    QLineEdit *lineEdit_indexCKS = nullptr;
    QCheckBox *checkBox_sendAskAOAfterTlgText = nullptr;
    QCheckBox *checkBox_sendCKSAOAfterSendFile = nullptr;
    QCheckBox *checkBox_noCheckAOAbonent = nullptr;
    QCheckBox *checkBox_noCheckAOText = nullptr;
    QComboBox *comboBox_SKKautoPrintMode = nullptr;
    QSpinBox *spinBox_sendTrys = nullptr;
    // Rows of the grid "Тайминги"; column 0 timing set 0 ("АТ"), column 1 set 1 ("ЦКС").
    std::array<std::array<QSpinBox *, 2>, 7> spinBox_timings{};

    // Direct page
    QCheckBox *checkBox_SendConfirmation = nullptr;
    QComboBox *comboBox_DirectAutoPrintMode = nullptr;

    // Paths page
    QLineEdit *lineEdit_pathInp = nullptr;
    QPushButton *pushButton_pathInp = nullptr;
    QLineEdit *lineEdit_pathOut = nullptr;
    QPushButton *pushButton_pathOut = nullptr;
    QLineEdit *lineEdit_pathPrt = nullptr;
    QPushButton *pushButton_pathPrt = nullptr;
    QSpinBox *spinBox_scanDirsTimeout = nullptr;
    QCheckBox *checkBox_protocolFileNoClose = nullptr;
    QCheckBox *checkBox_appendFileIfExist = nullptr;
    QCheckBox *checkBox_removeRegisterInInputFiles = nullptr;
    QSpinBox *spinBox_keepFilesDays = nullptr;
    QCheckBox *checkBox_markNewFilesInInp = nullptr;
    QCheckBox *checkBox_markNewFilesInOut = nullptr;
    QCheckBox *checkBox_markPrintedFiles = nullptr;
    QLineEdit *lineEdit_pathForSaveInInput = nullptr;
    QPushButton *pushButton_pathForSaveInInput = nullptr;
    QLineEdit *lineEdit_pathForSaveLoadInEditop = nullptr;
    QPushButton *pushButton_pathForSaveLoadInEditop = nullptr;

    // Print page
    QGroupBox *groupBox_PrinterOS = nullptr;
    QComboBox *comboBox_PrinterName = nullptr;
    QPushButton *pushButton_PrinterFont = nullptr;
    QLineEdit *lineEdit_PrinterFont = nullptr;
    QGroupBox *groupBox_PrinterRaw = nullptr;
    QLineEdit *lineEdit_PrinterRaw = nullptr;
    QComboBox *comboBox_PrinterCodePage = nullptr;
    QSpinBox *spinBox_PrinterRawLFCount = nullptr;

    // Start page
    QCheckBox *checkBox_startInAutoMode = nullptr;
    QCheckBox *checkBox_checkStopFile = nullptr;

    // Window page
    QLineEdit *lineEdit_mainTitle = nullptr;
    QCheckBox *checkBox_saveWindowPos = nullptr;
    QSpinBox *spinBox_fontSizeCorrect = nullptr;
    QPushButton *pushButton_tlgFont = nullptr;
    QLineEdit *lineEdit_tlgFont = nullptr;
    QPushButton *pushButton_protocolFont = nullptr;
    QLineEdit *lineEdit_protocolFont = nullptr;
    QLabel *label_LogRX = nullptr;
    QPushButton *pushButton_LogRX = nullptr;
    QLabel *label_LogTX = nullptr;
    QPushButton *pushButton_LogTX = nullptr;
    QLabel *label_LogInfo = nullptr;
    QPushButton *pushButton_LogInfo = nullptr;
    QLabel *label_LogForeground = nullptr;
    QPushButton *pushButton_LogForeground = nullptr;
    QPushButton *pushButton_LogRestore = nullptr;

    // Sound page
    SoundGroup soundRTlg;
    SoundGroup soundCTlg;
    SoundGroup soundOTlg;
    SoundGroup soundDisconnect;
    QLabel *label_SKKSounds = nullptr;
    SoundGroup soundSKKInConnect;
    SoundGroup soundSKKInConnectMessageSave;

    // Editor page
    QLineEdit *lineEdit_CategoryList = nullptr;
    std::array<QCheckBox *, 5> checkBox_editorModes{};
    QGroupBox *groupBox_editorEnableStringWidth = nullptr;
    QSpinBox *spinBox_editorStringWidth = nullptr;
    QCheckBox *checkBox_editorWordWrap = nullptr;
    QCheckBox *checkBox_editorAllowManualChangeWordsCountAndTime = nullptr;
    QCheckBox *checkBox_editorDisableSizeLimit = nullptr;
    QCheckBox *checkBox_editorEmptyToOnClear = nullptr;
    QCheckBox *checkBox_editorEmptyPScriptOnClear = nullptr;
    QCheckBox *checkBox_editorUseShablonFiles = nullptr;
    QCheckBox *checkBox_useOperators = nullptr;

    // Other page
    QSpinBox *spinBox_TZ = nullptr;
    QComboBox *comboBox_nationalLanguageUse = nullptr;
    QCheckBox *checkBox_limitProtocolStringWidth = nullptr;
    QSpinBox *spinBox_protocolStringWidth = nullptr;
    QLineEdit *lineEdit_accessCodeUser = nullptr;
    QLineEdit *lineEdit_accessCodeAdmin = nullptr;
    QCheckBox *checkBox_enableAttachFiles = nullptr;
    QCheckBox *checkBox_enableProtectedSend = nullptr;
    QCheckBox *checkBox_noLockButtonInProtocol = nullptr;
    QCheckBox *checkBox_writeDebugToProtocol = nullptr;
    QPushButton *pushButton_loadPresets = nullptr;

    // Button bar
    QPushButton *pushButton_Save = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

    QString logColorForeground;
    QString logColorRX;
    QString logColorTX;
    QString logColorInfo;

    // The pages, in the order they are built.
    QWidget *pageConnect = nullptr;
    QWidget *pagePaths = nullptr;
    QWidget *pagePrint = nullptr;
    QWidget *pageStart = nullptr;
    QWidget *pageWindow = nullptr;
    QWidget *pageSound = nullptr;
    QWidget *pageEditor = nullptr;
    QWidget *pageOther = nullptr;

    void updateAdaptersInfo();
    void initLogColor();
    bool checkLineEditFileNameExists(QLineEdit *field, const QString &name);
    bool play(const QString &fileName);
    void clearPlayButtons();

public slots:
    void slotApply();
    void slotComboBox_ConnectTypeIndexChanged(int type);
    void slotConnectTypeChangedToTcp();
    void slotConnectTypeChangedToCOM();
    void slotSelectPrinterTypeOS();
    void slotSelectPrinterTypeRAW();
    void adapterVD3SNChanged(const QString &serialNumber);
    void keyPress(QKeyEvent *e);
    void useCKSKey(bool on);
    void slotCheckBox_stationTimeAfterConnect(bool);
    void slotAOChanged(const QString &text);
    void slotAOEditingFinished();
    void slotComboBox_SKKtimeFormatIndexChanged(int index);
    void slotSelectPathInp();
    void slotSelectPathOut();
    void slotSelectPathPrt();
    void slotSelectPathForSaveInInput();
    void slotSelectPathForSaveLoadInEditor();
    void slotSelectSoundRTlgFile();
    void slotSelectSoundCTlgFile();
    void slotSelectSoundOTlgFile();
    void slotSelectSoundDisconnectFile();
    void slotSelectSoundSKKInConnectFile();
    void slotSelectSoundSKKInConnectMessageSaveFile();
    void slotFileNameRTlgTextChanged(const QString &text);
    void slotFileNameCTlgTextChanged(const QString &text);
    void slotFileNameOTlgTextChanged(const QString &text);
    void slotFileNameDisconnectTextChanged(const QString &text);
    void slotFileNameSKKInConnectTextChanged(const QString &text);
    void slotFileNameSKKInConnectMessageSaveTextChanged(const QString &text);
    void slotPlaySoundRTlgFile();
    void slotPlaySoundCTlgFile();
    void slotPlaySoundOTlgFile();
    void slotPlaySoundDisconnectFile();
    void slotPlaySoundSKKInConnectFile();
    void slotPlaySoundSKKInConnectMessageSaveFile();
    void on_1sec();
    void slotSelectPrinterFont();
    void slotSelectTlgFont();
    void slotSelectProtocolFont();
    void slotSelectColorButton_LogForeground();
    void slotSelectColorButton_LogRX();
    void slotSelectColorButton_LogTX();
    void slotSelectColorButton_LogInfo();
    void slotSelectColorButton_LogRestore();
    void currentTabChanged(int index);
    void slotLoadPresets();

    void closeEvent(QCloseEvent *event) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildConnectPage();
    void buildCKSPage();
    void buildSKKPage();
    void buildDirectPage();
    void buildPathsPage();
    void buildPrintPage();
    void buildStartPage();
    void buildWindowPage();
    void buildSoundPage();
    void buildEditorPage();
    void buildOtherPage();
    void showModeRows(int type);
    void makeSoundGroup(SoundGroup &g, QVBoxLayout *page, const QString &caption, int type, const QString &file,
                        void (COptionsDialog::*textChanged)(const QString &), void (COptionsDialog::*browse)(),
                        void (COptionsDialog::*playSlot)());
    void selectSoundFile(const SoundGroup &g, const QString &caption);
    // A sound group's file field changed: red while the file is missing, play only when it exists.
    void soundFileChanged(const SoundGroup &g, const QString &text);
    void playSound(const SoundGroup &g);
    void selectDirectory(QLineEdit *field, const QString &caption, bool relative,
                         const QString &fallback);
    void selectFont(QLineEdit *field);
    void selectColour(QString &colour, const QString &title);
    bool handleHotkey(QKeyEvent *e);

    // The adapter serial numbers to store: the operator's pick, else the stored number.
    QString lineAdapterToStore() const;
    QString perforatorToStore() const;

    static QWidget *tabOf(QWidget *page); // the scroll area a page is shown in
    QWidget *modePage(int type) const;
    QWidget *shownModePage = nullptr; // the mode page now in the tab widget, if any
    QString pickedVD3SN;              // set when the operator picks a line adapter
    bool vd3Picked = false;
    QString pickedRN3SN;
    bool rn3Picked = false;
};
