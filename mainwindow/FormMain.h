#pragma once

#include "mainwindow/CTableViewModel_IO.h"
#include "mainwindow/CTableViewModel_SearchResult.h"
#include "mainwindow/CTableViewModel_Send.h"
#include "mainwindow/CTableViewModel_SendBad.h"

#include <QDate>
#include <QElapsedTimer>
#include <QIcon>
#include <QItemSelection>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <array>

class CLabelClickable;
class CProtocolWidget;
class CSearchWorker;
class CTlgLineEdit;
class CTlgTextEdit;
class InfoRow;
class QAction;
class QActionGroup;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QContextMenuEvent;
class QDateEdit;
class QFrame;
class QItemSelectionModel;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QLineEditBlocked;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class RowsScroll;
namespace editor {
struct Fields;
}

// The program's main window: status panel above six tabs (protocol, send queue, input, output,
// search, editor), the tray icon, the menus, the once-a-second heartbeat and the handling of
// what the line and perforator threads report. Built once per run; what depends on the
// exchange procedure (Options.processMode) is fixed at construction.
//
// The slots of the tabs' work live in one source file per area: FormMain_protocol.cpp (line
// work in the protocol tab), FormMain_send.cpp (send queue and the output directory scan),
// FormMain_editor.cpp (telegram editor), FormMain_io.cpp (input, output and search tabs),
// FormMain_commands.cpp (counters, operators, address books, manual, About),
// FormMain_options.cpp (the settings command). Construction and menus are in FormMain.cpp,
// the heartbeat in FormMain_heartbeat.cpp, the channel events in FormMain_events.cpp.
class FormMain : public QWidget
{
    Q_OBJECT

public:
    explicit FormMain(QWidget *parent = nullptr);
    ~FormMain() override;

    static constexpr int iconCount = 14;

    // ---- members in the order the constructor sets them up ----
    bool interfaceCreated = false;
    QSystemTrayIcon trayIcon;
    QIcon icons[iconCount];
    CTableViewModel_Send sendModel{nullptr};
    CTableViewModel_SendBad sendBadModel{nullptr};
    CTableViewModel_IO inputModel{nullptr};
    CTableViewModel_IO outputModel{nullptr};
    CTableViewModel_SearchResult searchModel{nullptr};
    QPalette paletteWhite, paletteRed, paletteYellow, paletteGreen, paletteBlack;
    QString selectedSendFile, selectedSendBadFile, selectedInputFile, selectedOutputFile,
        selectedSearchFile;
    QString sendSelectedText, inputSelectedText, outputSelectedText, searchSelectedText;
    // The selected received file as stored, before its national letters are unmasked: the
    // attachments are read from it (the mask ":::" is also coded data).
    QString inputFileText;
    // Text read from tape that has not gone into the body (the dialog closed, or the body not
    // to be replaced): the next read dialog starts with it.
    QString tapeTextKept;

    // Status panel.
    QWidget *statusPanel = nullptr;
    QLabel *labelFreeSlots = nullptr;
    QLabel *labelLineIn = nullptr;
    QLabel *labelLineName = nullptr;
    QLabel *labelLineOut = nullptr;
    CLabelClickable *labelScanDirsTimeout = nullptr;
    QLabel *labelTxLamp = nullptr;
    QLabel *labelTime = nullptr;
    QLabel *labelRxLamp = nullptr;
    QLabel *labelFilesFound = nullptr;
    CLabelClickable *labelPKout = nullptr;
    CLabelClickable *labelPKin = nullptr;
    CLabelClickable *labelMode = nullptr;
    QLabel *labelTlgMode = nullptr;
    CLabelClickable *labelConnectString = nullptr;
    CLabelClickable *labelPrfConnectString = nullptr;
    QLabel *labelSendWaitCaption = nullptr; // a queue that stands, shown once reported:
    QLabel *labelSendWait = nullptr;        // how long, what for in its tip
    QLabel *labelDebug = nullptr; // only with Options.debugMode

    // Menus.
    QMenuBar *menuBar = nullptr;
    QAction *actionOptions = nullptr;
    QAction *actionAbonents = nullptr;     // SKK only
    QAction *actionAbonentLists = nullptr; // SKK only
    QAction *actionOperators = nullptr;
    QAction *actionExit = nullptr;
    QAction *actionUserManual = nullptr;   // only when the manual exists
    QAction *actionAbout = nullptr;
    QAction *actionTrayShow = nullptr;
    QAction *actionTrayExit = nullptr;
    QMenu *trayMenu = nullptr;

    QTabWidget *tabWidget = nullptr;

    // Protocol tab.
    CProtocolWidget *protocolWidget = nullptr;
    QFrame *protocolPanelCKS = nullptr;
    QFrame *protocolPanelSKK = nullptr;
    QFrame *protocolPanelDirect = nullptr;
    QPushButton *buttonKG0 = nullptr, *buttonKG1 = nullptr, *buttonKG2 = nullptr,
                *buttonKG4 = nullptr, *buttonKG5 = nullptr;
    QPushButton *buttonAccept = nullptr, *buttonCallNumber = nullptr, *buttonSendWho = nullptr,
                *buttonSendAO = nullptr, *buttonBell = nullptr, *buttonHangup = nullptr;
    QPushButton *buttonSendFile = nullptr, *buttonSendString = nullptr,
                *buttonSendText = nullptr;
    QMenu *protocolMenu = nullptr;
    QAction *actionProtocolCopy = nullptr;
    QAction *actionProtocolCopyRcv = nullptr;
    QAction *actionProtocolCopySnd = nullptr;
    QAction *actionProtocolRcvToPerforator = nullptr;
    QAction *actionProtocolSndToPerforator = nullptr;
    QAction *actionProtocolSendClipboard = nullptr;

    // Send tab.
    QCheckBox *sendCheckBoxRegisters = nullptr;
    QTableView *sendView = nullptr;
    QTableView *sendBadView = nullptr;
    QItemSelectionModel *sendSelection = nullptr;
    QItemSelectionModel *sendBadSelection = nullptr;
    QPlainTextEdit *sendText = nullptr;
    QFrame *sendButtons = nullptr;
    QPushButton *buttonSendToEditor = nullptr, *buttonSendDelete = nullptr,
                *buttonSendReSend = nullptr;
    QMenu *sendMenu = nullptr;
    QAction *actionSendChangeAbonentNumber = nullptr;
    QAction *actionSendResetSendTime = nullptr;
    QAction *actionSendReSend = nullptr;
    QAction *actionSendPause = nullptr;

    // Input tab.
    QDateEdit *dateInput = nullptr;
    QCheckBox *checkBoxInput = nullptr; // SKK only
    QCheckBox *inputCheckBoxRegisters = nullptr;
    QTableView *inputView = nullptr;
    QItemSelectionModel *inputSelection = nullptr;
    QPlainTextEdit *inputText = nullptr;
    QFrame *inputButtons = nullptr;
    QPushButton *buttonInputToEditor = nullptr, *buttonInputPrint = nullptr,
                *buttonInputSave = nullptr, *buttonInputToPerforator = nullptr,
                *buttonInputSaveAttach = nullptr, *buttonInputForward = nullptr;

    // Output tab.
    QDateEdit *dateOutput = nullptr;
    QCheckBox *checkBoxOutput = nullptr; // SKK only
    QCheckBox *outputCheckBoxRegisters = nullptr;
    QTableView *outputView = nullptr;
    QItemSelectionModel *outputSelection = nullptr;
    QPlainTextEdit *outputText = nullptr;
    QFrame *outputButtons = nullptr;
    QPushButton *buttonOutputToEditor = nullptr, *buttonOutputPrint = nullptr;

    // Search tab.
    QCheckBox *searchCheckBoxInput = nullptr;
    QCheckBox *searchCheckBoxOutput = nullptr;
    QDateEdit *dateSearchFrom = nullptr;
    QDateEdit *dateSearchTo = nullptr;
    QLineEdit *searchString = nullptr;
    QPushButton *buttonSearch = nullptr;
    QLabel *searchInfo = nullptr; // beside "Поиск": what the last search came to
    QTableView *searchView = nullptr;
    QItemSelectionModel *searchSelection = nullptr;
    QCheckBox *searchCheckBoxRegisters = nullptr;
    QPlainTextEdit *searchText = nullptr;
    QFrame *searchButtons = nullptr;
    QPushButton *buttonSearchToEditor = nullptr, *buttonSearchPrint = nullptr;

    // Editor tab.
    QWidget *editorFormRow = nullptr; // the form selector and "Режим криптограммы"
    QComboBox *editorComboBoxInterfaceMode = nullptr;
    QCheckBox *editorCheckBoxCrypto = nullptr;
    QFrame *editorCategoryRow = nullptr;
    QComboBox *editorCategory = nullptr;
    QComboBox *editorIndexPrefix = nullptr;
    QLineEdit *editorIndex = nullptr;
    QFrame *editorFromRow = nullptr;
    CTlgLineEdit *editorFrom = nullptr;
    QLineEditBlocked *editorWords = nullptr;
    QLineEditBlocked *editorTime = nullptr;
    QFrame *editorServiceMarksRow = nullptr;
    CTlgLineEdit *editorServiceMarks = nullptr;
    QFrame *editorToRow = nullptr;
    CTlgLineEdit *editorTo = nullptr;
    QWidget *editorFKassaRow = nullptr;
    QLineEdit *editorFKassa = nullptr;
    QWidget *editorFToRow = nullptr;
    CTlgLineEdit *editorFTo = nullptr;
    QWidget *editorFFromRow = nullptr;
    CTlgLineEdit *editorFFrom = nullptr;
    QLineEditBlocked *editorFWords = nullptr;
    QLineEditBlocked *editorFTime = nullptr;
    CTlgTextEdit *editorText = nullptr;
    QFrame *editorPScriptRow = nullptr;
    CTlgLineEdit *editorPScript = nullptr;
    QLabel *editorInfo = nullptr;
    QLabel *editorIndexWarning = nullptr;
    QLabel *editorSizeWarning = nullptr;
    InfoRow *editorInfoRow = nullptr;
    // The rows above the body (1 to 8) and below it (signature, cursor position and warnings),
    // each scrolling on its own where the page is too low for them.
    RowsScroll *editorRowsAbove = nullptr;
    RowsScroll *editorRowsBelow = nullptr;
    QFrame *editorButtons = nullptr;
    QPushButton *buttonEditorClear = nullptr, *buttonEditorLoad = nullptr,
                *buttonEditorAttach = nullptr, *buttonEditorSave = nullptr,
                *buttonEditorToPrf = nullptr, *buttonEditorFromPrf = nullptr,
                *buttonEditorSend = nullptr, *buttonEditorPrint = nullptr;
    QComboBox *editorOperatorList = nullptr;
    QMenu *editorMarksMenu = nullptr;
    QActionGroup *editorMarksGroup = nullptr;
    QMenu *editorMenu = nullptr;
    QAction *actionEditorCut = nullptr;
    QAction *actionEditorCopy = nullptr;
    QAction *actionEditorPaste = nullptr;
    QAction *actionEditorTransliterate = nullptr;

    // ---- values the heartbeat keeps from one tick to the next ----
    bool firstStart = true;
    int stopCheckTick = 0;
    int flushTick = 0;
    bool shortTestShown = false; // the perforator label shows the short test's status
    int trayFrame = 0;
    int prevIconN = -1;

    // The search of the search tab, on its own thread (made by the first search).
    CSearchWorker *searchWorker = nullptr;

    // Text to the line: the protocol view back at today's end, "<" to CR, ">" to LF, upper
    // case, appended to the line thread's send buffer.
    void TlgSend(QString text);

    // Send tab: sendText shows sendSelectedText (register marks removed unless the box asks
    // for them, service marks always removed).
    void update_PlainTextEdit_Send();

    // Editor (FormMain_editor.cpp).
    QString getEditorTextForSend();
    QString getEditorText();
    void setEditorText(const QString &text);
    // The editor form's texts and the rows the form shows, whichever tab is in front.
    editor::Fields editorFields();
    // A warning that came up, and the row it names, scrolled into view.
    void showNewWarnings(const QString &indexBefore, const QString &sizeBefore);
    // Puts the texts of the rows shown back into the form's fields (not the body).
    void setEditorFields(const editor::Fields &fields);

public slots:
    // ---- heartbeat (FormMain_heartbeat.cpp) ----
    void slot_on_1sec();

    // ---- channel events (FormMain_events.cpp) ----
    void slotOnTlgReceived();
    void slotOnTlgSended();
    void slotOnTlgState();
    void slotOnPrfState();
    void slotSetTlgModeInterface();
    void updateTitles();
    void setAutomaticInterface();
    void setPrfInterface();
    void clickedLabelScanDirsTimeout();
    void clickedLabelConnectString();
    void clickedLabelPrfConnectString();
    void toggleAutomaticMode();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void slotNewDay();
    void closeApplication();
    // A stop from the system (a signal, the desktop session's end; reason names it in the
    // protocol): the close of "Выход" with its countdown, without the question. One more while
    // that close runs ends it at once, the state saved first.
    void systemStop(const QString &reason);
    void setThreadsParams();

    // ---- menus (FormMain.cpp) ----
    void changedTabWidget();
    void slotInputTabKeyPressed(QKeyEvent *event);
    void slotOutputTabKeyPressed(QKeyEvent *event);

    // ---- protocol tab (FormMain_protocol.cpp) ----
    void ProtocolKeyPressed(QKeyEvent *event);
    void FormKeyPressed(QKeyEvent *event);
    void slotSendKG0();
    void slotSendKG1();
    void slotSendKG2();
    void slotSendKG4();
    void slotSendKG5();
    void protocolAccept();
    void protocolCallNumber();
    void protocolSendWho();
    void protocolSendAO();
    void protocolSendFile();
    void protocolSendString();
    void protocolSendText();
    void protocolBell();
    void protocolHangup();
    void slotProtocolContextMenuEvent(QContextMenuEvent *event);
    void slotProtocolCopy();
    void slotProtocolCopyRcv();
    void slotProtocolCopySnd();
    void slotProtocolRcvToPerforator();
    void slotProtocolSndToPerforator();
    void slotProtocolSendClipboard();

    // ---- send tab (FormMain_send.cpp) ----
    void scanDir();
    void sendCheckBoxRegistersChanged(int state);
    void sendFileSelectChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void sendBadFileSelectChanged(const QItemSelection &selected,
                                  const QItemSelection &deselected);
    void sendDeleteFile();
    void sendReSendFile();
    void sendPauseFile();
    void slotSendCustomMenuRequested(const QPoint &pos);
    void slotSendChangeAbonentNumber();
    void slotSendResetSendTime();

    // ---- editor tab (FormMain_editor.cpp) ----
    void checkEditorInterfaceMode();
    void setEditorInterfaceMode();
    void setEditorCryptoMode();
    void editorCheckInterface();
    void editorTextChanged();
    void editorComboBoxInterfaceModeChanged(const QString &text);
    void editorCategoryChanged(const QString &text);
    void editorIndexChanged(const QString &text);
    void editorFromEditingFinished();
    void editorServiceMarksEditingFinished();
    void editorToEditingFinished();
    void editorPScriptEditingFinished();
    void editorOperatorListChanged(const QString &text);
    void editorClear();
    void editorLoadText();
    void editorAttach();
    void editorSaveText();
    void editorToPrf();
    void editorFromPrf();
    void editorSendEditorText();
    void editorPrintText();
    void sendToEditor();
    void inputToEditor();
    void outputToEditor();
    void searchToEditor();
    void slotEditorSMarksCustomMenuRequested(const QPoint &pos);
    void slotEditorSMarksCustomMenuTriggered(QAction *action);
    void slotEditorCustomMenuRequested(const QPoint &pos);
    void slotEditorCut();
    void slotEditorCopy();
    void slotEditorPaste();
    void slotEditorTransliterate();

    // ---- input, output and search tabs (FormMain_io.cpp) ----
    void reloadTableView_Input();
    void reloadTableView_Output();
    void dateInputChanged(const QDate &date);
    void checkBoxInputChanged(int state);
    void inputCheckBoxRegistersChanged(int state);
    void inputFileSelectChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void inputPrintText();
    void inputSaveText();
    void inputToPerforator();
    void inputSaveAttach();
    void inputForward();
    void dateOutputChanged(const QDate &date);
    void checkBoxOutputChanged(int state);
    void outputCheckBoxRegistersChanged(int state);
    void outputFileSelectChanged(const QItemSelection &selected,
                                 const QItemSelection &deselected);
    void outputPrintText();
    void outputToPerforator();
    void dateSearchFromChanged(const QDate &date);
    void dateSearchToChanged(const QDate &date);
    void searchSearch();
    void searchFileSelectChanged(const QItemSelection &selected,
                                 const QItemSelection &deselected);
    void searchCheckBoxRegistersChanged(int state);
    void searchPrintText();
    void printTextDialog(const QString &text);
    void update_PlainTextEdit_Input();
    void update_PlainTextEdit_Output();
    void update_PlainTextEdit_Search();

    // ---- window commands (FormMain_commands.cpp) ----
    void clickedLabelPKin();
    void clickedLabelPKout();
    void openAbonents();
    void openAbonentLists();
    void openOperators();
    void checkOperatorList();
    void openUserManual();
    void openAbout();

    // ---- settings (FormMain_options.cpp) ----
    void openOptions();

public:
    // The event loop until the window has closed itself. A loop ended from outside (the
    // desktop session's end) is followed by the close of "Выход" in a loop of its own.
    int runUntilClosed();
    // The close was ended at once by a second stop from the system.
    bool stoppedAtOnce() const { return systemStopsSeen > 1; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The application asked to quit from outside (the session manager's end of the session).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A new window font (a font correction): the editor's fields and the send lists' columns
    // follow it.
    void changeEvent(QEvent *event) override;

private:
    // The closing countdown of "Выход": longer while the channel is open.
    void startClosingCountdown();
    // The protocol's day file could not be written: an error line the operator sees.
    void reportProtocolNotWritten(const QString &fileName);
    int systemStopsSeen = 0;
    QElapsedTimer firstSystemStop; // a burst of stops (SIGTERM and SIGHUP together) is one

    // The one-line fields of the editor's rows: the telegram font, no smaller than the window's.
    QFont editorFieldFont() const;
    void fixTickingLabels();
    void applyFontSizes();
    bool applyingFont = false;

    void buildStatusPanel(QVBoxLayout *mainLayout);
    void buildMenuBar();
    void buildProtocolTab(QWidget *page);
    void buildSendTab(QWidget *page);
    void buildInputTab(QWidget *page);
    void buildOutputTab(QWidget *page);
    void buildSearchTab(QWidget *page);
    void buildEditorTab(QWidget *page);
    void buildMenus();
    void connectServices();
    // The running mode's protocol button panel (null for any other processMode).
    QFrame *protocolPanel() const;
    // Sets the tray icon when the index differs from the one set last.
    void setTrayIcon(int index);
    // Row 0 of the send queue; null while the queue is empty.
    const CTableViewModelItem_Send *sendQueueFirst() const;
    // Send tab: reads the selected file (name in the output directory) into sendSelectedText
    // and shows it; path gets its full path. An empty name or an unreadable file clears path,
    // the text and the view and disables the buttons (false).
    bool showSelectedSendFile(const QString &name, QString &path);
    // Send tab: the file selected in one list shown (the other list's selection cleared).
    void selectSendFile(QItemSelectionModel *selection, QItemSelectionModel *other, QString &path);
    // Send tab: "Повторить передачу" and "Удалить" for the selected file and the mode.
    void refreshSendCommands();
    // Editor: the rows of the form, in the order of the bits of editor::Row.
    std::array<QWidget *, 8> editorRows() const;
    // Editor: the body's line length and word wrap of the settings (limited), or none.
    void setEditorLineLimits(bool limited);
    // Editor: whether a new text may take the body's place; a body with text is asked about.
    bool editorBodyMayBeReplaced();
    // "В редактор": a tab's selected text into the body, register marks removed unless the
    // tab's box (when it has one) shows them, then the editor tab in front; a No to the
    // question leaves the body and the tab as they are.
    void selectedTextToEditor(const QString &text, const QCheckBox *registers);
    // Search tab: one end of the date range changed (today at the latest); the results go.
    void searchDateChanged(QDateEdit *edited, QDateEdit *other, const QDate &date);
};

// The one main window, set by main (null before it exists).
extern FormMain *mainWindow;
