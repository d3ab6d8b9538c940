/*
 * Builds the main window, with its tray icon, menu bar, status panel and six tabs, and ties the
 * widgets to the window's slots and to the clock, telegram, perforator and protocol services. The
 * constructor runs the builders in a set order, because palettes, models and widgets must exist
 * before the code that uses them. Options.processMode decides which buttons, actions and filters
 * are created at all, so members that belong to another procedure are not assigned. The services
 * are connected last, and changeEvent afterwards carries a new window font to the editor's
 * one-line fields.
 */
#include "mainwindow/FormMain.h"

#include "channel/CPrfThread.h"
#include "channel/CProcess.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTableViewModelItem_Send.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "mainwindow/CFileListView.h"
#include "mainwindow/CProtocolWidget.h"
#include "widgets/CLabelClickable.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/EditorBody.h"
#include "widgets/GiveWayLayout.h"
#include "widgets/InfoRow.h"
#include "widgets/ListText.h"
#include "widgets/ListTextSplitter.h"
#include "widgets/PageScroll.h"
#include "widgets/QFlowLayout1.h"
#include "widgets/QLineEditBlocked.h"
#include "widgets/StatusPanel.h"
#include "widgets/WrapCheckBox.h"
#include "widgets/layouts.h"
#include "widgets/textSize.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

// Starts as null, and the constructor below does not assign it.
FormMain *mainWindow = nullptr;

namespace {

// A widget member gets its member name as object name.
#define NAMED(member, expr)                                                                    \
    do {                                                                                       \
        (member) = (expr);                                                                     \
        (member)->setObjectName(QStringLiteral(#member));                                      \
    } while (0)

// An action member, named as by NAMED, whose triggered() calls the window's slot.
#define NAMED_ACTION(member, expr, slot)                                                       \
    do {                                                                                       \
        NAMED(member, expr);                                                                   \
        connect(member, SIGNAL(triggered()), this, SLOT(slot));                                \
    } while (0)

// The frame has no parent yet. It gets one, and with it an owner, when the caller adds it to a
// layout.
QFrame *panelFrame()
{
    auto *frame = new QFrame;
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
}

// Takes spare width. In height the size hint is the least, so a row of fields or buttons is not
// squeezed below it.
void expanding(QWidget *w)
{
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Meant for the splitters and the sent text, which take spare height as well as spare width, in
// contrast to expanding.
void fullyExpanding(QWidget *w)
{
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A button frame of a list tab: panel frame, expanding, disabled until a file is selected.
// Its row of buttons wraps when the window is narrower than the row.
QFrame *buttonFrame()
{
    QFrame *frame = panelFrame();
    expanding(frame);
    // A disabled parent disables the buttons that are added to it later, so enabling the frame
    // alone makes the whole row usable.
    frame->setEnabled(false);
    frame->setLayout(new QFlowLayout1);
    return frame;
}

// The cast is not checked: buttonRow has to be a QFlowLayout1, such as buttonFrame installs. Any
// other layout would be used as a type it does not have.
void addStretch(QLayout *buttonRow)
{
    static_cast<QFlowLayout1 *>(buttonRow)->addStretch();
}

// Returns the button so that NAMED can store it in its member. The layout has to sit on a widget
// already, since that is how the button gets its parent.
QPushButton *addButton(QLayout *layout, const QString &caption)
{
    auto *button = new QPushButton(caption);
    layout->addWidget(button);
    return button;
}

QPlainTextEdit *textView()
{
    auto *view = new ListText;
    // The telegram font is set once, here. applyFontSizes deals with the editor's one-line fields
    // and leaves these views alone.
    view->setFont(Options.tlgFont);
    return view;
}

QTableView *listView(bool singleSelection)
{
    auto *view = new QTableView;
    // The width allowed for the columns leaves no room for row numbers.
    setUpListView(view, singleSelection);
    return view;
}

QDateEdit *dateField(bool withMinimum)
{
    auto *edit = new QDateEdit;
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The limits come before setDate because QDateEdit forces a date into its range. The field
    // then starts at the upper limit, Time.date as it stood when the field was built. withMinimum
    // lets the choice go back five years from there; without it no lower limit is set.
    edit->setMaximumDate(Time.date);
    if (withMinimum)
        edit->setMinimumDate(Time.date.addYears(-5));
    edit->setCalendarPopup(true);
    edit->setDate(Time.date);
    return edit;
}

// A null palette, a width of 0 and centred = false each leave that property as it was. The label
// is handed back so that the call fits into NAMED.
QLabel *statusLabel(QLabel *label, const QPalette *palette, int widthChars, bool centred)
{
    if (palette)
        label->setPalette(*palette);
    if (widthChars > 0)
        setFixedWidthInChars(label, widthChars);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

QGroupBox *statusGroup()
{
    auto *box = new QGroupBox(QString());
    // Without this a child widget shows its parent's background, and the dark Window colour set
    // below would not be painted behind the white and coloured labels.
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, QColor(64, 64, 64));
    box->setPalette(pal);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    // Callers get this grid back through layout() and cast it to QGridLayout, so another kind of
    // layout here would break buildStatusPanel.
    box->setLayout(grid);
    return box;
}

// A queue: each column (w + 1) characters wide (in the window's font, which the list has), room
// for two more beside them, the rows as high as the font; it gives way down to its header and
// one row above a sideways scroll bar. Set anew after a change of the font, then changed() is
// called.
void setListColumns(QTableView *view, const int *widths, int columns, std::function<void()> changed)
{
    // The lambda keeps the pointer to the widths, not a copy, so the array has to live as long as
    // the view. With columns = 0 the pointer is not read and may be null. For widths of 10, 4 and
    // 6 the columns take 11, 5 and 7 characters, and with the two spare ones the list may be as
    // wide as 25.
    keepSize(view, "columns", [widths, columns, changed = std::move(changed)](QWidget *w) {
        auto *view = static_cast<QTableView *>(w);
        int maxWidth = txtGUIWidth(view, 2);
        for (int c = 0; c < columns; ++c) {
            const int width = txtGUIWidth(view, widths[c] + 1);
            view->setColumnWidth(c, width);
            maxWidth += width;
        }
        view->setMaximumWidth(maxWidth);
        rowHeightsForFont(view);
        // The sum of the header, one row, the frame above and below, and the height of a
        // horizontal scroll bar.
        view->setMinimumHeight(view->horizontalHeader()->sizeHint().height()
                               + view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth()
                               + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view));
        // Comes last because the callback leads to namesWidth, which reads the column widths set
        // above.
        changed();
    });
}

// The width that shows a queue's file names (its first column) whole: the frame, the vertical
// scroll bar and the columns up to the name, and the columns after it where they all show
// nothing (the list does not scroll sideways for them).
int namesWidth(const QTableView *view)
{
    // A view without a model counts as one without columns, and the result is then the frame and
    // the scroll bar alone. With two columns the second shows nothing, so both widths are added
    // up. With three or more there is text after the name, and just column 0 is counted, since the
    // rest can be reached by scrolling.
    const int columns = view->model() ? view->model()->columnCount() : 0;
    bool textAfterName = false;
    for (int c = 1; c < columns; ++c)
        textAfterName = textAfterName || CTableViewModel_Send::showsText(c);
    int width = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (int c = 0; c < (textAfterName ? 1 : columns); ++c)
        width += view->columnWidth(c);
    return width;
}

// A file list (and the side of the splitter that holds it) may grow past the width of its
// columns in characters (and two more) as far as its longest name needs.
void fileListMaximumWidth(CFileListView *view, QWidget *side, QWidget *window)
{
    // The limit is the greater of two widths: the three columns with one character more each and
    // two spare ones, or what the longest name asks for. The side gets the same limit, so the
    // splitter cannot open an empty strip beside the list. apply runs once now and again whenever
    // the wanted width changes; with the view as context the connection ends together with it.
    const auto apply = [view, side, window] {
        int width = txtGUIWidth(window, 2);
        for (int c = 0; c < 3; ++c)
            width += txtGUIWidth(window, CTableViewModelItem_IO::columnWidth[c] + 1);
        view->setMaximumWidth(qMax(width, view->wantedWidth()));
        side->setMaximumWidth(view->maximumWidth());
    };
    apply();
    QObject::connect(view, &CFileListView::wantedWidthChanged, view, apply);
}

// A field with its caption (and what follows it) as one piece of a row that wraps; an
// expanding piece takes the room the row has over.
QLayout *captioned(QLayout *row, bool expandingPiece)
{
    // Caption and field share one widget, so a wrapping row moves them to the next line together.
    // The caller fills the layout that is returned, with the caption first.
    auto *piece = new QWidget;
    if (expandingPiece)
        expanding(piece);
    else // its fixed-width field does not make it grow
        piece->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *l = new QHBoxLayout0;
    piece->setLayout(l);
    row->addWidget(piece);
    return l;
}

// The side of a list tab's splitter after the list: the text above its buttons (and, given, a
// check box above them at the right).
void addTextSide(QSplitter *split, QWidget *text, QWidget *buttons, QWidget *above = nullptr)
{
    // Has to be called after the list side was added. The stretch factor is given to index 1,
    // which is this side only when the list already holds index 0. The text then takes the width
    // gained when the window grows.
    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout0;
    side->setLayout(sideLayout);
    if (above) {
        auto *row = new QHBoxLayout1;
        row->addStretch();
        row->addWidget(above);
        sideLayout->addLayout(row);
    }
    sideLayout->addWidget(text);
    sideLayout->addWidget(buttons);
    split->addWidget(side);
    split->setStretchFactor(1, 1);
}

QPalette textPalette(const QColor &colour)
{
    // Just the WindowText role is set. The other roles stay unset in this palette, and a label
    // that gets it goes on inheriting them from its parent.
    QPalette palette;
    palette.setColor(QPalette::WindowText, colour);
    return palette;
}

} // namespace

FormMain::FormMain(QWidget *parent) : QWidget(parent)
{
    // Widgets under a style sheet (the window's, the clock's) take a new application font (a
    // font correction) only with the ordinary propagation.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    // The program ends by its own close only: a prompt closed while the window is in the tray
    // is no last window; the desktop session's end closes as "Выход" does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // From here on the window's eventFilter is given the events of the application's objects in
    // this thread, also while most widgets below do not exist yet.
    qApp->installEventFilter(this);

    // 1. Base, icons, models, palettes and strings (members).
    if (!QFile::exists(QStringLiteral(":/icons/x.ico")))
        Q_INIT_RESOURCE(icons);
    interfaceCreated = false;

    // 2. Geometry and the palettes' colours.
    if (Options.saveWindowPos) {
        const QRect g = Options.geometryMainForm;
        setGeometry(CUtils::makeGeometry(g.x(), g.y(), g.width(), g.height()));
    } else {
        resize(800, 600);
    }
    // The palettes have to be ready before buildStatusPanel, which hands them to its labels.
    paletteWhite = textPalette(Qt::white);
    paletteRed = textPalette(Qt::red);
    paletteYellow = textPalette(Qt::yellow);
    paletteGreen = textPalette(Qt::green);
    paletteBlack = textPalette(Qt::black);

    // 3. The protocol view and its filters.
    NAMED(protocolWidget, new CProtocolWidget(this, &Log));
    protocolWidget->showRegisters = Options.ShowRegisters;
    protocolWidget->showInfo = Options.ShowInfo;
    protocolWidget->showCmd = Options.ShowCmd;
    // The flags above are set in any case, but a box is touched only if the protocol widget has
    // one.
    if (protocolWidget->registersBox)
        protocolWidget->registersBox->setChecked(Options.ShowRegisters);
    if (protocolWidget->infoBox)
        protocolWidget->infoBox->setChecked(Options.ShowInfo);
    if (protocolWidget->cmdBox)
        protocolWidget->cmdBox->setChecked(Options.ShowCmd);
    ++protocolWidget->changesPending;
    protocolWidget->checkShowListAndCorrectScroll(true);

    // 4. Tray icon with its menu, the icon set, the titles.
    NAMED(trayMenu, new QMenu(this));
    // NAMED_ACTION connects through SIGNAL and SLOT strings, which Qt resolves at run time. A slot
    // that is misspelt or renamed still compiles; the connection then fails with a warning, and
    // the menu entry does nothing.
    NAMED_ACTION(actionTrayShow, trayMenu->addAction(QStringLiteral("Развернуть")), show());
    NAMED_ACTION(actionTrayExit, trayMenu->addAction(QStringLiteral("Выход")), closeApplication());
    // The position in this list is the index into icons. The entries 1 and 2 are null because the
    // style supplies those icons after the loop. If iconCount grew past the 14 entries here, the
    // additional ones would be null too and their icons would stay empty.
    const char *iconFiles[iconCount] = {
        ":icons/x.ico",      nullptr,             nullptr,             ":icons/tlg_ba.ico",
        ":icons/tlg_bd.ico", ":icons/tlg_rb.ico", ":icons/tlg_bv.ico", ":icons/tlg_nc.ico",
        ":icons/tlg1.ico",   ":icons/tlg2.ico",   ":icons/tlg3.ico",   ":icons/tlg4.ico",
        ":icons/tlg5.ico",   ":icons/tlge.ico"};
    for (int i = 0; i < iconCount; ++i) {
        if (iconFiles[i])
            icons[i] = QIcon(QString::fromLatin1(iconFiles[i]));
    }
    icons[1] = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    icons[2] = style()->standardIcon(QStyle::SP_ComputerIcon);
    setWindowIcon(icons[0]);
    trayIcon.setIcon(icons[0]);
    trayIcon.setContextMenu(trayMenu);
    connect(&trayIcon, &QSystemTrayIcon::activated, this, &FormMain::iconActivated);
    // Shown only after the icon is set, since a tray icon without one has nothing to display.
    trayIcon.setVisible(true);
    updateTitles();

    // 5. Main layout, menu bar, status panel.
    auto *mainLayout = new QVBoxLayout0;
    buildMenuBar();
    mainLayout->setMenuBar(menuBar);
    buildStatusPanel(mainLayout);

    // 6. Style sheet and the six tabs.
    setStyleSheet(QStringLiteral("QTabBar::tab { padding-left: 12px; padding-right: 12px; }"
                                 " QTabBar::tab:selected { font-weight: bold; }"));
    NAMED(tabWidget, new QTabWidget);
    QWidget *pages[6];
    const char *captions[6] = {"  Протокол  ", "  Передача  ", "  Входящие  ",
                               "  Исходящие  ", "  Поиск  ", "  Редактор  "};
    for (int i = 0; i < 6; ++i) {
        // The tab holds the scrolling wrapper while pages keeps the inner page, which is what the
        // builders fill. The order of the captions therefore has to match the builder calls below:
        // pages[0] is the protocol and pages[5] the editor.
        pages[i] = new TabPage;
        tabWidget->addTab(new PageScroll(pages[i]), QString::fromUtf8(captions[i]));
    }
    // Connected after the loop on purpose: adding the first tab makes it current and emits
    // currentChanged, which would run the slot while the pages are still empty.
    connect(tabWidget, &QTabWidget::currentChanged, this, &FormMain::changedTabWidget);

    // 7. Protocol tab; 8. the other tabs with their menus.
    buildProtocolTab(pages[0]);
    buildSendTab(pages[1]);
    buildInputTab(pages[2]);
    buildOutputTab(pages[3]);
    buildSearchTab(pages[4]);
    buildEditorTab(pages[5]);
    buildMenus();

    // 9. Tabs into the main layout; the layout onto the window.
    mainLayout->addWidget(tabWidget);
    setLayout(mainLayout);
    // Until now changeEvent ignored font changes apart from passing them to the base class; from
    // here on it applies them to the editor fields.
    interfaceCreated = true;

    // 10. Connections and the closing calls.
    connectServices();
    switch (Options.processMode) {
    case ProcessModeCKS:
    case ProcessModeSKK:
    case ProcessModeDirect:
        // There may be no active process, and then nothing is called. A processMode outside the
        // three cases skips this step as well.
        if (CProcess *process = CProcess::active())
            process->timeCheck1sec();
        break;
    default:
        break;
    }
    // The editor's form selector and the index rule of the first category.
    checkEditorInterfaceMode();
    // Called by hand because buildEditorTab fills the category list before it connects the signal,
    // so the slot has not yet run for the first category.
    editorCategoryChanged(editorCategory->currentText());
    editorCheckInterface();
    setThreadsParams();
    setEditorInterfaceMode();
    editorTextChanged();
    setPrfInterface();
    slotSetTlgModeInterface();
}

// The models are members, destroyed after this body but before QWidget deletes the children that
// remain. A view left to that point would outlive its model, so the tabs are deleted here, and the
// protocol widget on the first page goes with them.
FormMain::~FormMain()
{
    trayIcon.hide();
    // The views go before the models they show.
    delete tabWidget;
    tabWidget = nullptr;
}

void FormMain::buildMenuBar()
{
    menuBar = new QMenuBar;
    menuBar->setObjectName(QStringLiteral("menuBar"));
    auto *settings = new QMenu(QStringLiteral("Настройки"), this);
    settings->setObjectName(QStringLiteral("menuSettings"));
    NAMED_ACTION(actionOptions, settings->addAction(QStringLiteral("Параметры")), openOptions());
    // The two actions for this procedure are not created in the other modes, so code that uses
    // their members has to allow for that.
    if (Options.processMode == ProcessModeSKK) {
        settings->addSeparator();
        NAMED_ACTION(actionAbonents, settings->addAction(QStringLiteral("Абоненты")),
                     openAbonents());
        NAMED_ACTION(actionAbonentLists, settings->addAction(QStringLiteral("Списки абонентов")),
                     openAbonentLists());
    }
    settings->addSeparator();
    NAMED_ACTION(actionOperators, settings->addAction(QStringLiteral("Операторы")),
                 openOperators());
    // The action exists in any case and is merely hidden, so showing it later does not need a new
    // menu.
    actionOperators->setVisible(Options.useOperators);
    menuBar->addMenu(settings);

    NAMED_ACTION(actionExit, menuBar->addAction(QStringLiteral("Выход")), closeApplication());

    // The manual is looked for once, while the menu is built. If the file is there, "?" opens a
    // menu with the manual and the program information; otherwise "?" is itself the action for the
    // information, and actionUserManual is not created. actionAbout is set on both ways.
    if (QFile::exists(Options.appDir + QStringLiteral("/") + Options.manualFileName)) {
        auto *help = new QMenu(QStringLiteral("?"), this);
        help->setObjectName(QStringLiteral("menuHelp"));
        NAMED_ACTION(actionUserManual, help->addAction(QStringLiteral("Руководство пользователя")),
                     openUserManual());
        NAMED_ACTION(actionAbout, help->addAction(QStringLiteral("О программе")), openAbout());
        menuBar->addMenu(help);
    } else {
        NAMED_ACTION(actionAbout, menuBar->addAction(QStringLiteral("?")), openAbout());
    }
}

void FormMain::buildStatusPanel(QVBoxLayout *mainLayout)
{
    auto *panel = new StatusPanel;
    NAMED(statusPanel, panel);

    // Group box 1: counters, lamps, clock.
    QGroupBox *box1 = statusGroup();
    box1->setObjectName(QStringLiteral("statusBox1"));
    setFixedWidthInChars(box1, 24);
    auto *g1 = static_cast<QGridLayout *>(box1->layout());
    // A mode that is neither CKS nor SKK, an unknown one included, is named "ПК".
    const char *lineName = Options.processMode == ProcessModeCKS   ? "ЦКС"
                           : Options.processMode == ProcessModeSKK ? "СКК"
                                                                   : "ПК";
    NAMED(labelFreeSlots, statusLabel(new QLabel(QString()), nullptr, 4, false));
    NAMED(labelLineIn, statusLabel(new QLabel(QStringLiteral("---")), &paletteYellow, 4, true));
    NAMED(labelLineName, statusLabel(new QLabel(QString::fromUtf8(lineName)), &paletteRed, 0, false));
    NAMED(labelLineOut, statusLabel(new QLabel(QStringLiteral("---")), &paletteYellow, 4, true));
    NAMED(labelScanDirsTimeout, new CLabelClickable(QStringLiteral("000")));
    // Made in two steps, unlike the plain labels: NAMED needs the CLabelClickable pointer for the
    // member, while statusLabel returns a QLabel pointer, which cannot be assigned to it.
    statusLabel(labelScanDirsTimeout, &paletteWhite, 4, false);
    NAMED(labelTxLamp, statusLabel(new QLabel(QString(QChar(0x2191))), &paletteBlack, 4, true));
    NAMED(labelTime, statusLabel(new QLabel(QStringLiteral("00:00:00")), nullptr, 10, false));
    // The colour comes from a style sheet here, which is why no palette was passed for this label.
    labelTime->setStyleSheet(QStringLiteral("QLabel { color : silver; }"));
    NAMED(labelRxLamp, statusLabel(new QLabel(QString(QChar(0x2193))), &paletteBlack, 4, true));
    NAMED(labelFilesFound, statusLabel(new QLabel(QStringLiteral("000")), &paletteWhite, 4, false));
    NAMED(labelPKout, new CLabelClickable(QStringLiteral("---")));
    statusLabel(labelPKout, &paletteWhite, 4, true);
    auto *labelPK = statusLabel(new QLabel(QStringLiteral("ПК")), &paletteGreen, 0, false);
    NAMED(labelPKin, new CLabelClickable(QStringLiteral("---")));
    statusLabel(labelPKin, &paletteWhite, 4, true);
    // Three rows of four cells. The first has the free slots and the line, the second the scan
    // countdown, the lamps and the clock, the third the file count and the "ПК" counters. Mind the
    // sides: labelLineIn stands to the left of its name, but in the third row labelPKout does,
    // with labelPKin to the right.
    g1->addWidget(labelFreeSlots, 0, 0, Qt::AlignCenter);
    g1->addWidget(labelLineIn, 0, 1, Qt::AlignCenter);
    g1->addWidget(labelLineName, 0, 2, Qt::AlignCenter);
    g1->addWidget(labelLineOut, 0, 3, Qt::AlignCenter);
    g1->addWidget(labelScanDirsTimeout, 1, 0, Qt::AlignLeft);
    g1->addWidget(labelTxLamp, 1, 1, Qt::AlignCenter);
    g1->addWidget(labelTime, 1, 2, Qt::AlignCenter);
    g1->addWidget(labelRxLamp, 1, 3, Qt::AlignCenter);
    g1->addWidget(labelFilesFound, 2, 0, Qt::AlignLeft);
    g1->addWidget(labelPKout, 2, 1, Qt::AlignCenter);
    g1->addWidget(labelPK, 2, 2, Qt::AlignCenter);
    g1->addWidget(labelPKin, 2, 3, Qt::AlignCenter);
    connect(labelScanDirsTimeout, &CLabelClickable::clicked, this,
            &FormMain::clickedLabelScanDirsTimeout);
    connect(labelPKout, &CLabelClickable::clicked, this, &FormMain::clickedLabelPKout);
    connect(labelPKin, &CLabelClickable::clicked, this, &FormMain::clickedLabelPKin);

    // Group box 2: mode and channel state.
    QGroupBox *box2 = statusGroup();
    box2->setObjectName(QStringLiteral("statusBox2"));
    setFixedWidthInChars(box2, 24);
    auto *g2 = static_cast<QGridLayout *>(box2->layout());
    NAMED(labelMode, new CLabelClickable(QStringLiteral("---")));
    NAMED(labelTlgMode, new QLabel(QStringLiteral("---")));
    QLabel *modeCaption = new QLabel(QStringLiteral("Режим (Alt+A)"));
    QLabel *stateCaption = new QLabel(QStringLiteral("Состояние"));
    // A queue that waits: how long in the third row (the first box has three, so the panel
    // keeps its height), what for in its tip and in the protocol.
    NAMED(labelSendWaitCaption, new QLabel(QStringLiteral("Стоит")));
    NAMED(labelSendWait, new QLabel(QString()));
    // The cast gives the initialiser list one element type; without it the list would mix
    // CLabelClickable and QLabel pointers and not compile.
    for (QLabel *l : {modeCaption, static_cast<QLabel *>(labelMode), stateCaption, labelTlgMode,
                      labelSendWaitCaption})
        l->setPalette(paletteWhite);
    labelSendWait->setPalette(paletteRed);
    // Caption and value are hidden together, so the third row stays empty while nothing is
    // waiting.
    labelSendWaitCaption->hide();
    labelSendWait->hide();
    g2->addWidget(modeCaption, 0, 0, Qt::AlignLeft);
    g2->addWidget(labelMode, 0, 1, Qt::AlignLeft);
    g2->addWidget(stateCaption, 1, 0, Qt::AlignLeft);
    g2->addWidget(labelTlgMode, 1, 1, Qt::AlignLeft);
    g2->addWidget(labelSendWaitCaption, 2, 0, Qt::AlignLeft);
    g2->addWidget(labelSendWait, 2, 1, Qt::AlignLeft);
    connect(labelMode, &CLabelClickable::clicked, this, &FormMain::toggleAutomaticMode);

    // Group box 3: line and perforator states.
    QGroupBox *box3 = statusGroup();
    box3->setObjectName(QStringLiteral("statusBox3"));
    auto *g3 = static_cast<QGridLayout *>(box3->layout());
    NAMED(labelConnectString, new CLabelClickable(QString()));
    NAMED(labelPrfConnectString, new CLabelClickable(QString()));
    labelConnectString->setPalette(paletteWhite);
    labelPrfConnectString->setPalette(paletteWhite);
    g3->addWidget(labelConnectString, 0, 0, Qt::AlignLeft);
    g3->addWidget(labelPrfConnectString, 1, 0, Qt::AlignLeft);
    // labelDebug is created in debug mode alone, so code that writes to it has to make the same
    // test.
    if (Options.debugMode) {
        NAMED(labelDebug, new QLabel(QString()));
        labelDebug->setPalette(paletteWhite);
        g3->addWidget(labelDebug, 2, 0, Qt::AlignLeft);
    }
    connect(labelConnectString, &CLabelClickable::clicked, this,
            &FormMain::clickedLabelConnectString);
    connect(labelPrfConnectString, &CLabelClickable::clicked, this,
            &FormMain::clickedLabelPrfConnectString);

    // Has to come after the first two boxes, because it works on labels from both.
    fixTickingLabels();
    panel->setBoxes(box1, box2, box3);
    mainLayout->addWidget(new StatusScroll(panel), 32);
}

void FormMain::buildProtocolTab(QWidget *page)
{
    auto *layout = new QVBoxLayout0;
    page->setLayout(layout);
    layout->addWidget(protocolWidget);

    // One row of the table below describes one button. member points at the window's own pointer,
    // so the loop can fill it. name repeats the member's name as text, because NAMED cannot be
    // used in a loop, and the two have to be changed together.
    struct Button
    {
        QPushButton **member;
        const char *name;
        const char *caption;
        bool enabled;
        // pressed acts as soon as the mouse button goes down, clicked when it is let go over the
        // button. The CKS table uses clicked throughout, the SKK and direct ones pressed.
        bool clicked; // clicked, else pressed
        void (FormMain::*slot)();
    };
    QFrame **panelMember = nullptr;
    const char *panelName = nullptr;
    QVector<Button> buttons;
    // One case runs in the life of the window. That is why the SKK and the direct table can both
    // fill buttonSendFile and buttonSendString without overwriting each other.
    switch (Options.processMode) {
    case ProcessModeCKS:
        panelMember = &protocolPanelCKS;
        panelName = "protocolPanelCKS";
        buttons = {{&buttonKG0, "buttonKG0", "КГ0 ЗЗ", true, true, &FormMain::slotSendKG0},
                   {&buttonKG1, "buttonKG1", "КГ1 ВАШ", false, true, &FormMain::slotSendKG1},
                   {&buttonKG2, "buttonKG2", "КГ2 СТОП", false, true, &FormMain::slotSendKG2},
                   {&buttonKG4, "buttonKG4", "КГ4 P", false, true, &FormMain::slotSendKG4},
                   {&buttonKG5, "buttonKG5", "КГ5 ТЕКСТ", false, true, &FormMain::slotSendKG5}};
        break;
    case ProcessModeSKK:
        panelMember = &protocolPanelSKK;
        panelName = "protocolPanelSKK";
        buttons = {
            {&buttonAccept, "buttonAccept", "Вызов", true, false, &FormMain::protocolAccept},
            {&buttonCallNumber, "buttonCallNumber", "Набор", true, false,
             &FormMain::protocolCallNumber},
            {&buttonSendWho, "buttonSendWho", "КТО", false, false, &FormMain::protocolSendWho},
            {&buttonSendAO, "buttonSendAO", "АО", false, false, &FormMain::protocolSendAO},
            {&buttonSendFile, "buttonSendFile", "Отпр. файл", false, false,
             &FormMain::protocolSendFile},
            {&buttonSendString, "buttonSendString", "Отпр. строку", false, false,
             &FormMain::protocolSendString},
            {&buttonBell, "buttonBell", "Звонок", false, false, &FormMain::protocolBell},
            {&buttonHangup, "buttonHangup", "Отбой", true, false, &FormMain::protocolHangup}};
        break;
    case ProcessModeDirect:
        panelMember = &protocolPanelDirect;
        panelName = "protocolPanelDirect";
        buttons = {{&buttonSendFile, "buttonSendFile", "Отпр. файл", false, false,
                    &FormMain::protocolSendFile},
                   {&buttonSendString, "buttonSendString", "Отпр. строку", false, false,
                    &FormMain::protocolSendString},
                   {&buttonSendText, "buttonSendText", "Отпр. текст", false, false,
                    &FormMain::protocolSendText}};
        break;
    default:
        // An unknown mode leaves the tab with the protocol view alone. No panel is made, which
        // agrees with the null that protocolPanel returns for such a mode.
        return;
    }
    QFrame *panel = panelFrame();
    panel->setObjectName(QString::fromLatin1(panelName));
    expanding(panel);
    // Two levels of enabling work together. While the panel is disabled no button can be used;
    // once it is enabled, the buttons marked true in the table work at once, and those marked
    // false still need a setEnabled of their own.
    panel->setEnabled(false);
    auto *row = new QFlowLayout1;
    panel->setLayout(row);
    for (const Button &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption));
        button->setObjectName(QString::fromLatin1(b.name));
        button->setEnabled(b.enabled);
        if (b.clicked)
            connect(button, &QAbstractButton::clicked, this, b.slot);
        else
            connect(button, &QAbstractButton::pressed, this, b.slot);
        row->addWidget(button);
        *b.member = button;
    }
    row->addStretch();
    *panelMember = panel;
    layout->addWidget(panel);
}

void FormMain::buildSendTab(QWidget *page)
{
    auto *layout = new QVBoxLayout0;
    page->setLayout(layout);

    auto *top = new QWidget;
    expanding(top);
    auto *topRow = new QHBoxLayout0;
    top->setLayout(topRow);
    topRow->addStretch();
    NAMED(sendCheckBoxRegisters, new QCheckBox(QStringLiteral("Показать регистры")));
    topRow->addWidget(sendCheckBoxRegisters);
    connect(sendCheckBoxRegisters, &QCheckBox::stateChanged, this,
            &FormMain::sendCheckBoxRegistersChanged);
    layout->addWidget(top);

    NAMED(sendText, textView());
    auto *split = new ListTextSplitter(sendText);
    split->setObjectName(QStringLiteral("sendSplitter"));
    split->setChildrenCollapsible(false);
    fullyExpanding(split);
    auto *lists = new QSplitter(Qt::Vertical);
    lists->setChildrenCollapsible(false);
    NAMED(sendView, listView(true));
    NAMED(sendBadView, listView(true));
    const TABLE_DATA *table = CTableViewModel_Send::table();
    // The models are set before setListColumns, because a header without a model has no columns to
    // size.
    sendView->setModel(&sendModel);
    sendBadView->setModel(&sendBadModel);
    for (QTableView *view : {sendView, sendBadView}) {
        view->setMinimumWidth(200);
        // For an unknown mode there is no table. Zero columns are passed then, and the null widths
        // are not read.
        setListColumns(view, table ? table->columnWidth : nullptr, table ? table->columns : 0,
                       [split] { split->wantedWidthChanged(); });
        lists->addWidget(view);
    }
    // Fetched after setModel, which gives the view a new selection model. A pointer taken earlier
    // would belong to the old one, and its signals would report nothing.
    sendSelection = sendView->selectionModel();
    sendBadSelection = sendBadView->selectionModel();
    connect(sendSelection, &QItemSelectionModel::selectionChanged, this,
            &FormMain::sendFileSelectChanged);
    connect(sendBadSelection, &QItemSelectionModel::selectionChanged, this,
            &FormMain::sendBadFileSelectChanged);
    // With this policy the view emits customContextMenuRequested instead of handling the event
    // itself. The list of failed sends is not set up this way, so the queue's menu is not opened
    // from there.
    sendView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sendView, &QWidget::customContextMenuRequested, this,
            &FormMain::slotSendCustomMenuRequested);
    // The lists go in first, as addTextSide below gives the stretch to the second widget of the
    // splitter.
    split->addWidget(lists);
    // The names whole first.
    split->setListWidthWanted([this] { return qMax(namesWidth(sendView), namesWidth(sendBadView)); });

    fullyExpanding(sendText);
    NAMED(sendButtons, buttonFrame());
    QLayout *buttons = sendButtons->layout();
    NAMED(buttonSendToEditor, addButton(buttons, QStringLiteral("В редактор")));
    NAMED(buttonSendDelete, addButton(buttons, QStringLiteral("Удалить")));
    NAMED(buttonSendReSend, addButton(buttons, QStringLiteral("Повторить передачу")));
    // Hidden from the start; the same slot is also reached through the queue's context menu, which
    // offers it in the SKK mode.
    buttonSendReSend->hide();
    addStretch(buttons);
    connect(buttonSendToEditor, &QAbstractButton::clicked, this, &FormMain::sendToEditor);
    connect(buttonSendDelete, &QAbstractButton::clicked, this, &FormMain::sendDeleteFile);
    connect(buttonSendReSend, &QAbstractButton::clicked, this, &FormMain::sendReSendFile);
    addTextSide(split, sendText, sendButtons);
    layout->addWidget(split);
}

namespace {

// The widgets of a day-list tab (input, output) that its builder fills in, and the window's
// slots it wires them to.
struct DayTab
{
    // The members are references to the window's own pointers, so an assignment in buildDayTab
    // sets the window's member directly. The struct is a temporary of the call: a lambda that runs
    // later must capture the widget pointer, as those in buildDayTab capture view, and not the
    // struct.
    QDateEdit *&date;
    QCheckBox *&onlyTlg;
    QCheckBox *&registers;
    QTableView *&view;
    QItemSelectionModel *&selection;
    QPlainTextEdit *&text;
    QFrame *&buttons;
    void (FormMain::*dateChanged)(const QDate &);
    void (FormMain::*onlyTlgChanged)(int);
    void (FormMain::*registersChanged)(int);
    void (FormMain::*selectChanged)(const QItemSelection &, const QItemSelection &);
};

// A day-list tab: a splitter of the file list with the date and "Только телеграммы" (SKK) above
// it, and the selected file's text with "Показать регистры" above it and its (empty) button
// frame below. Each side is as high as its own parts: at a large font the buttons below the
// text keep the room the list does not need. Object names are "date" + Tab, "checkBox" + Tab,
// tab + "CheckBoxRegisters", tab + "View", tab + "Text", tab + "Buttons".
void buildDayTab(QWidget *page, const QString &tab, QAbstractItemModel *model,
                 FormMain *window, const DayTab &w)
{
    // "input" becomes "Input", which gives the object names "dateInput", "checkBoxInput" and
    // "inputView". They equal the names of the window's members, as NAMED would have made them.
    const QString Tab = tab.left(1).toUpper() + tab.mid(1);
    auto *layout = new QVBoxLayout0;
    page->setLayout(layout);

    w.text = textView();
    auto *split = new ListTextSplitter(w.text);
    split->setChildrenCollapsible(false);
    fullyExpanding(split);
    auto *listSide = new QWidget;
    auto *listLayout = new QVBoxLayout0;
    listSide->setLayout(listLayout);
    auto *filters = new QFlowLayout1; // "Только телеграммы" goes under the date where the list is narrow
    w.date = dateField(true);
    w.date->setObjectName(QStringLiteral("date") + Tab);
    filters->addWidget(w.date);
    // In the other modes the filter is not created and the window's pointer stays as it was. The
    // test before the connection below therefore relies on that pointer having started as null.
    if (Options.processMode == ProcessModeSKK) {
        w.onlyTlg = new WrapCheckBox(QStringLiteral("Только телеграммы"));
        w.onlyTlg->setObjectName(QStringLiteral("checkBox") + Tab);
        filters->addWidget(w.onlyTlg);
    }
    filters->addStretch();
    listLayout->addLayout(filters);
    auto *view = new CFileListView(true);
    w.view = view;
    w.view->setObjectName(tab + QStringLiteral("View"));
    w.view->setMinimumSize(200, 200);
    w.view->setModel(model);
    QVector<int> chars;
    for (int c = 0; c < 3; ++c)
        chars << CTableViewModelItem_IO::columnWidth[c] + 1;
    // Column 1 is "Файл" in these models; the search tab passes 3 for the column with the same
    // caption. The widths carry one character more than the table gives, just as
    // fileListMaximumWidth counts them.
    view->setColumns(chars, 1);
    fileListMaximumWidth(view, listSide, window);
    listLayout->addWidget(w.view);
    split->addWidget(listSide);
    // The longest name listed sets the room the list has before the text.
    split->setListWidthWanted([view] { return view->wantedWidth(); });
    QObject::connect(view, &CFileListView::wantedWidthChanged, split, &ListTextSplitter::wantedWidthChanged);
    w.text->setObjectName(tab + QStringLiteral("Text"));
    w.registers = new WrapCheckBox(QStringLiteral("Показать регистры")); // in two lines where the text is narrow
    w.registers->setObjectName(tab + QStringLiteral("CheckBoxRegisters"));
    w.buttons = buttonFrame();
    w.buttons->setObjectName(tab + QStringLiteral("Buttons"));
    // Comes after the list side is in the splitter, so that the text side is its second widget and
    // gets the stretch.
    addTextSide(split, w.text, w.buttons, w.registers);
    layout->addWidget(split);

    // Connected after dateField has set the date, so building the tab does not run the slot.
    QObject::connect(w.date, &QDateEdit::dateChanged, window, w.dateChanged);
    if (w.onlyTlg)
        QObject::connect(w.onlyTlg, &QCheckBox::stateChanged, window, w.onlyTlgChanged);
    QObject::connect(w.registers, &QCheckBox::stateChanged, window, w.registersChanged);
    // Taken after setModel for the same reason as in buildSendTab: the view got its present
    // selection model there.
    w.selection = w.view->selectionModel();
    QObject::connect(w.selection, &QItemSelectionModel::selectionChanged, window,
                     w.selectChanged);
}

// The search tab beside its results: "Показать регистры" above the text and the buttons below
// it, as long as the results beside them show their longest name whole. Where the page is
// narrower than that (a large font on a small screen), the box goes to the row of "Прием" and
// "Передача" and the buttons beside "Поиск", and the text alone gives way to the names.
class SearchArrangement : public QObject
{
public:
    // Plain pointers that own nothing. The widgets and layouts belong to the page, which is also
    // the parent of the SearchArrangement, so both sides end together.
    struct Parts
    {
        QWidget *page;
        QFrame *panel;          // the search panel, with the results
        CFileListView *results;
        QBoxLayout *boxesRow;   // "Прием", "Передача", a stretch
        QBoxLayout *searchRow;  // "Поиск", the word on the search
        QWidget *side;          // the column beside the panel
        QBoxLayout *sideLayout; // the box, the text, the buttons
        QCheckBox *registers;
        QPlainTextEdit *text;
        QFrame *buttons;
        // Tab's order beside the panel: the panel's fields up to "Поиск", then the results; the
        // box, the text and the buttons follow.
        QList<QWidget *> fields;
        QWidget *toEditor;
        QWidget *print;
    };

    explicit SearchArrangement(const Parts &parts) : QObject(parts.page), p(parts)
    {
        // The filter sits on the page alone, so eventFilter sees no events of other widgets. A
        // longer name in the results does not resize the page, which is why that signal is
        // connected as well.
        p.page->installEventFilter(this);
        connect(p.results, &CFileListView::wantedWidthChanged, this, &SearchArrangement::schedule);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange)
            schedule();
        // The event was only noticed; returning true would keep it from the page.
        return false;
    }

    // The box and the buttons beside the panel where the names keep their room.
    bool beside() const
    {
        // Compares what both columns need with the width of the page. If the names take 300, the
        // panel's margins 4 and 4 and its frame twice 1, the left needs 310. If the least widths
        // of text, box and buttons are 80, 120 and 150, the right needs 150, with no margins 460
        // together. A page of 460 keeps them beside the panel, one of 459 does not.
        const QMargins panel = p.panel->layout()->contentsMargins();
        const QMargins side = p.sideLayout->contentsMargins();
        const int names = p.results->namesWholeWidth() + panel.left() + panel.right() + 2 * p.panel->frameWidth();
        int column = p.text->minimumSizeHint().width();
        for (const QWidget *w : std::initializer_list<const QWidget *>{p.registers, p.buttons})
            column = qMax(column, w->minimumSizeHint().width());
        return names + column + side.left() + side.right() <= p.page->width();
    }

    void arrange()
    {
        // Cleared first, so that a change caused by the moves below can queue another run.
        scheduled = false;
        const bool wanted = beside();
        // Most resizes do not cross the limit. Without this return they would take the widgets out
        // and put them back for nothing, tab order included.
        if (wanted == besideNow)
            return;
        besideNow = wanted;
        // Both possible places are cleared without asking which one holds the widget, as
        // removeWidget does nothing for a widget the layout does not contain.
        p.boxesRow->removeWidget(p.registers);
        p.sideLayout->removeWidget(p.registers);
        p.searchRow->removeWidget(p.buttons);
        p.sideLayout->removeWidget(p.buttons);
        if (besideNow) {
            // Position 0 puts the box above the text, which stays in this layout throughout; the
            // buttons are appended and so come below it.
            p.sideLayout->insertWidget(0, p.registers, 0, Qt::AlignRight);
            p.sideLayout->addWidget(p.buttons);
        } else {
            // Appended behind the stretch, so the box stands at the right end of the row.
            p.boxesRow->addWidget(p.registers);
            // Position 1 lies between "Поиск" and the label with the word on the search.
            p.searchRow->insertWidget(1, p.buttons);
        }
        // The move gives the widgets another parent, and Qt hides a widget when its parent
        // changes.
        p.registers->show();
        p.buttons->show();
        // Tab goes as the eye does: in the panel the box after "Передача" and the buttons
        // after "Поиск".
        QList<QWidget *> order = p.fields;
        if (besideNow) {
            order << p.results << p.registers << p.text << p.toEditor << p.print;
        } else {
            // Position 2 follows "Прием" and "Передача", so fields has to begin with these two
            // boxes. The full order is then both boxes, the registers box, the dates, the search
            // string, "Поиск", the two buttons, the results and the text.
            order.insert(2, p.registers);
            order << p.toEditor << p.print << p.results << p.text;
        }
        // setTabOrder links one pair at a time, so the pairs are set from front to back to form
        // one chain.
        for (int i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }

private:
    void schedule()
    {
        // A resize can bring many events in a row; they lead to one queued run. Running it later
        // also means that the widgets are not moved in the middle of the event that asked for it.
        if (scheduled)
            return;
        scheduled = true;
        QMetaObject::invokeMethod(this, [this] { arrange(); }, Qt::QueuedConnection);
    }

    Parts p;
    // Has to agree with buildSearchTab, which puts the box and the buttons beside the panel. Were
    // it false, a narrow first page would count as arranged already and nothing would be moved.
    bool besideNow = true;
    bool scheduled = false;
};

} // namespace

void FormMain::buildInputTab(QWidget *page)
{
    buildDayTab(page, QStringLiteral("input"), &inputModel, this,
                {dateInput, checkBoxInput, inputCheckBoxRegisters, inputView, inputSelection,
                 inputText, inputButtons, &FormMain::dateInputChanged,
                 &FormMain::checkBoxInputChanged, &FormMain::inputCheckBoxRegistersChanged,
                 &FormMain::inputFileSelectChanged});

    // buildDayTab has just set inputButtons and given it an empty row, so this cannot come before
    // that call.
    QLayout *buttons = inputButtons->layout();
    NAMED(buttonInputToEditor, addButton(buttons, QStringLiteral("В редактор")));
    NAMED(buttonInputPrint, addButton(buttons, QStringLiteral("На печать")));
    NAMED(buttonInputSave, addButton(buttons, QStringLiteral("Сохранить")));
    NAMED(buttonInputToPerforator, addButton(buttons, QStringLiteral("Вывести на перфоратор")));
    NAMED(buttonInputSaveAttach, addButton(buttons, QStringLiteral("Сохранить вложение")));
    // The button is created whatever the option says, so its member can be used without a test.
    buttonInputSaveAttach->setVisible(Options.enableAttachFiles);
    addStretch(buttons);
    NAMED(buttonInputForward, addButton(buttons, QStringLiteral("Переслать")));
    connect(buttonInputToEditor, &QAbstractButton::clicked, this, &FormMain::inputToEditor);
    connect(buttonInputPrint, &QAbstractButton::pressed, this, &FormMain::inputPrintText);
    connect(buttonInputSave, &QAbstractButton::pressed, this, &FormMain::inputSaveText);
    connect(buttonInputToPerforator, &QAbstractButton::clicked, this,
            &FormMain::inputToPerforator);
    connect(buttonInputSaveAttach, &QAbstractButton::clicked, this, &FormMain::inputSaveAttach);
    connect(buttonInputForward, &QAbstractButton::clicked, this, &FormMain::inputForward);
}

void FormMain::buildOutputTab(QWidget *page)
{
    // The braces follow the order of DayTab's members. The two check boxes have the same type, and
    // so have their slots, so swapping them would compile and connect each filter to the other's
    // slot.
    buildDayTab(page, QStringLiteral("output"), &outputModel, this,
                {dateOutput, checkBoxOutput, outputCheckBoxRegisters, outputView, outputSelection,
                 outputText, outputButtons, &FormMain::dateOutputChanged,
                 &FormMain::checkBoxOutputChanged, &FormMain::outputCheckBoxRegistersChanged,
                 &FormMain::outputFileSelectChanged});

    QLayout *buttons = outputButtons->layout();
    NAMED(buttonOutputToEditor, addButton(buttons, QStringLiteral("В редактор")));
    NAMED(buttonOutputPrint, addButton(buttons, QStringLiteral("На печать")));
    addStretch(buttons);
    connect(buttonOutputToEditor, &QAbstractButton::pressed, this, &FormMain::outputToEditor);
    connect(buttonOutputPrint, &QAbstractButton::pressed, this, &FormMain::outputPrintText);
}

void FormMain::buildSearchTab(QWidget *page)
{
    auto *grid = new QGridLayout0;
    page->setLayout(grid);

    QFrame *left = panelFrame();
    left->setObjectName(QStringLiteral("searchPanel"));
    auto *leftLayout = new QVBoxLayoutLeast; // its list gives way to the buttons beside it
    left->setLayout(leftLayout);
    auto *boxes = new QHBoxLayout1;
    NAMED(searchCheckBoxInput, new QCheckBox(QStringLiteral("Прием")));
    NAMED(searchCheckBoxOutput, new QCheckBox(QStringLiteral("Передача")));
    boxes->addWidget(searchCheckBoxInput);
    boxes->addWidget(searchCheckBoxOutput);
    boxes->addStretch();
    leftLayout->addLayout(boxes);
    auto *dates = new QFlowLayout1; // the second date wraps where the panel is narrow
    dates->addWidget(new QLabel(QStringLiteral("Дата")));
    NAMED(dateSearchFrom, dateField(false));
    NAMED(dateSearchTo, dateField(false));
    // Connected after both fields have their dates, so neither slot runs while the other field
    // does not exist yet.
    connect(dateSearchFrom, &QDateEdit::dateChanged, this, &FormMain::dateSearchFromChanged);
    connect(dateSearchTo, &QDateEdit::dateChanged, this, &FormMain::dateSearchToChanged);
    dates->addWidget(dateSearchFrom);
    dates->addWidget(dateSearchTo);
    dates->addStretch();
    leftLayout->addLayout(dates);
    auto *contains = new QHBoxLayout1;
    contains->addWidget(new QLabel(QStringLiteral("Содержит")));
    NAMED(searchString, new QLineEdit);
    expanding(searchString);
    contains->addWidget(searchString);
    leftLayout->addLayout(contains);
    auto *searchRow = new QHBoxLayout1;
    NAMED(buttonSearch, new QPushButton(QStringLiteral("Поиск")));
    connect(buttonSearch, &QAbstractButton::pressed, this, &FormMain::searchSearch);
    searchRow->addWidget(buttonSearch);
    NAMED(searchInfo, new QLabel(QString()));
    // A long message takes more lines instead of widening the panel at the cost of the text beside
    // it.
    searchInfo->setWordWrap(true);
    searchRow->addWidget(searchInfo, 1);
    leftLayout->addLayout(searchRow);
    auto *results = new CFileListView(false);
    NAMED(searchView, results);
    searchView->setModel(&searchModel);
    QVector<int> chars;
    // The widths are used as they are, 10, 8, 6 and 16 characters, without the additional one that
    // the day tabs add to each column.
    for (int c = 0; c < 4; ++c)
        chars << CTableViewModel_SearchResult::columnWidth(c);
    // Within its panel, without a frame of its own nor bold captions: the names have that room.
    results->setFrameShape(QFrame::NoFrame);
    results->horizontalHeader()->setHighlightSections(false);
    results->setColumns(chars, 3);
    // Fetched after setModel, which replaces the view's selection model.
    searchSelection = searchView->selectionModel();
    connect(searchSelection, &QItemSelectionModel::selectionChanged, this,
            &FormMain::searchFileSelectChanged);
    leftLayout->addWidget(searchView);
    grid->addWidget(left, 0, 0);

    // The column beside the results asks for no more than its least width: the results show
    // their names whole first, and it takes what room is over.
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayoutLeast(true);
    right->setLayout(rightLayout);
    grid->addWidget(right, 0, 1);
    // in two lines where the results take the room for their names
    NAMED(searchCheckBoxRegisters, new WrapCheckBox(QStringLiteral("Показать регистры")));
    connect(searchCheckBoxRegisters, &QCheckBox::stateChanged, this,
            &FormMain::searchCheckBoxRegistersChanged);
    rightLayout->addWidget(searchCheckBoxRegisters, 0, Qt::AlignRight);
    NAMED(searchText, textView());
    rightLayout->addWidget(searchText);
    NAMED(searchButtons, buttonFrame());
    QLayout *buttons = searchButtons->layout();
    NAMED(buttonSearchToEditor, addButton(buttons, QStringLiteral("В редактор")));
    NAMED(buttonSearchPrint, addButton(buttons, QStringLiteral("На печать")));
    addStretch(buttons);
    connect(buttonSearchToEditor, &QAbstractButton::pressed, this, &FormMain::searchToEditor);
    connect(buttonSearchPrint, &QAbstractButton::pressed, this, &FormMain::searchPrintText);
    rightLayout->addWidget(searchButtons);
    // Column 0 has no stretch, so width left over goes to the text side.
    grid->setColumnStretch(1, 1);
    // No pointer is kept, as the object makes itself a child of the page. It counts on the order
    // built above: "Поиск" first in its row, the text between box and buttons in the right column,
    // and the two check boxes at the head of the field list.
    new SearchArrangement({page, left, results, boxes, searchRow, right, rightLayout, searchCheckBoxRegisters,
                           searchText, searchButtons,
                           {searchCheckBoxInput, searchCheckBoxOutput, dateSearchFrom, dateSearchTo, searchString,
                            buttonSearch},
                           buttonSearchToEditor, buttonSearchPrint});
}

void FormMain::buildEditorTab(QWidget *page)
{
    // Top down: the rows above the body, the body, the rows below it, the buttons. Where the
    // page is too low for all (a large font), the rows above and then those below scroll in
    // their own areas, so that a row above, four lines of the body and the buttons stay in view.
    auto *layout = new GiveWayLayout;
    page->setLayout(layout);
    const QFont tlgFont = editorFieldFont(); // the one-line fields; the body has Options.tlgFont

    // Rows 1 to 8, above the body; 10 and 11 below it.
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout0;
    rows->setLayout(rowsLayout);
    auto *rowsBelow = new QWidget;
    auto *rowsBelowLayout = new QVBoxLayout0;
    rowsBelow->setLayout(rowsBelowLayout);

    // 1. Form and cryptogram mode.
    NAMED(editorFormRow, new QWidget);
    auto *row1 = new QFlowLayout1; // the box wraps under the selector where the row is narrow
    editorFormRow->setLayout(row1);
    NAMED(editorComboBoxInterfaceMode, new QComboBox);
    connect(editorComboBoxInterfaceMode, &QComboBox::currentTextChanged, this,
            &FormMain::editorComboBoxInterfaceModeChanged);
    row1->addWidget(editorComboBoxInterfaceMode);
    row1->addStretch();
    NAMED(editorCheckBoxCrypto, new QCheckBox(QStringLiteral("Режим криптограммы")));
    // When registers are removed from input files, the box can be seen but not used.
    editorCheckBoxCrypto->setEnabled(!Options.removeRegisterInInputFiles);
    connect(editorCheckBoxCrypto, &QAbstractButton::clicked, this, &FormMain::setEditorCryptoMode);
    row1->addWidget(editorCheckBoxCrypto);
    rowsLayout->addWidget(editorFormRow);

    // Gives a frame its row layout and places it above or below the body. The comparison with
    // editorPScriptRow works because NAMED assigns the member before row is called; the signature
    // row goes below, the other frames passed here go above.
    auto row = [&](QWidget *frame) {
        auto *l = new QHBoxLayout1;
        frame->setLayout(l);
        (frame == editorPScriptRow ? rowsBelowLayout : rowsLayout)->addWidget(frame);
        return l;
    };
    auto label = [](QLayout *l, const QString &text) { l->addWidget(new QLabel(text)); };

    // 2. Category and index.
    NAMED(editorCategoryRow, panelFrame());
    QHBoxLayout *r = row(editorCategoryRow);
    label(r, QStringLiteral("Категория"));
    NAMED(editorCategory, new QComboBox);
    editorCategory->addItems(Options.CategoryList.split(QLatin1Char(',')));
    editorCategory->setCurrentIndex(0);
    connect(editorCategory, &QComboBox::currentTextChanged, this, &FormMain::editorCategoryChanged);
    r->addWidget(editorCategory);
    label(r, QStringLiteral("Индекс"));
    NAMED(editorIndexPrefix, new QComboBox);
    editorIndexPrefix->addItems({QStringLiteral("01"), QStringLiteral("02")});
    editorIndexPrefix->setCurrentIndex(0);
    r->addWidget(editorIndexPrefix);
    NAMED(editorIndex, new QLineEdit);
    editorIndex->setMaxLength(6);
    editorIndex->setFont(tlgFont);
    editorIndex->setPlaceholderText(QStringLiteral("000000"));
    // The fixed fields are wider than their longest text: 8 characters for the 6 of the index, 7
    // for the 4 of the word count, 12 for the 10 of the time.
    setFixedWidthInChars(editorIndex, 8);
    connect(editorIndex, &QLineEdit::textChanged, this, &FormMain::editorIndexChanged);
    r->addWidget(editorIndex);
    r->addStretch();

    // 3. Header, words, time.
    NAMED(editorFromRow, panelFrame());
    // The words and the time go on under the header where the row is narrow, each field with
    // its caption.
    auto *fromRow = new QFlowLayout1;
    editorFromRow->setLayout(fromRow);
    rowsLayout->addWidget(editorFromRow);
    QLayout *header = captioned(fromRow, true);
    label(header, QStringLiteral("Заголовок"));
    NAMED(editorFrom, new CTlgLineEdit(nullptr));
    expanding(editorFrom);
    editorFrom->setFont(tlgFont);
    editorFrom->setText(Options.editorFromString);
    // Only the end of editing is connected here. Typing in the header does not call
    // editorTextChanged, in contrast to the marks, the address and the signature, which have both
    // connections.
    connect(editorFrom, &QLineEdit::editingFinished, this, &FormMain::editorFromEditingFinished);
    header->addWidget(editorFrom);
    QLayout *words = captioned(fromRow, false);
    label(words, QStringLiteral(" Слов"));
    NAMED(editorWords, new QLineEditBlocked);
    editorWords->setMaxLength(4);
    editorWords->setFont(tlgFont);
    // An empty template gives "0". The length limit was set before, and QLineEdit cuts a text to
    // it, so a template of five characters would lose its last one.
    editorWords->setText(Options.editorWordsCountShablon.isEmpty()
                             ? QStringLiteral("0")
                             : Options.editorWordsCountShablon);
    setFixedWidthInChars(editorWords, 7);
    connect(editorWords, &QLineEditBlocked::blocked, this, &FormMain::editorTextChanged);
    editorWords->setBlocked();
    words->addWidget(editorWords);
    QLayout *time = captioned(fromRow, false);
    label(time, QStringLiteral(" Время"));
    NAMED(editorTime, new QLineEditBlocked);
    editorTime->setFont(tlgFont);
    editorTime->setMaxLength(10);
    // Exactly the ten characters that the limit above allows.
    editorTime->setText(QStringLiteral("DD/MM HHMM"));
    setFixedWidthInChars(editorTime, 12);
    connect(editorTime, &QLineEditBlocked::blocked, this, &FormMain::editorTextChanged);
    editorTime->setBlocked();
    time->addWidget(editorTime);
    label(time, QStringLiteral("="));

    // 4. Service marks.
    NAMED(editorServiceMarksRow, panelFrame());
    r = row(editorServiceMarksRow);
    // Padded with spaces to nine characters, the length of "Заголовок", as the caption of the
    // address row is. The fields line up by this only where the characters are equally wide.
    label(r, QStringLiteral("Отметки  "));
    NAMED(editorServiceMarks, new CTlgLineEdit(nullptr));
    expanding(editorServiceMarks);
    editorServiceMarks->setFont(tlgFont);
    // Replaces the standard menu of a line edit; what opens instead is up to the connected slot.
    editorServiceMarks->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editorServiceMarks, &QLineEdit::editingFinished, this,
            &FormMain::editorServiceMarksEditingFinished);
    // textChanged follows each change of the text, while editingFinished comes with Enter or when
    // the field loses the focus.
    connect(editorServiceMarks, &QLineEdit::textChanged, this, &FormMain::editorTextChanged);
    connect(editorServiceMarks, &QWidget::customContextMenuRequested, this,
            &FormMain::slotEditorSMarksCustomMenuRequested);
    r->addWidget(editorServiceMarks);

    // 5. Address.
    NAMED(editorToRow, panelFrame());
    r = row(editorToRow);
    label(r, QStringLiteral("Адрес    "));
    NAMED(editorTo, new CTlgLineEdit(nullptr));
    expanding(editorTo);
    editorTo->setFont(tlgFont);
    connect(editorTo, &QLineEdit::editingFinished, this, &FormMain::editorToEditingFinished);
    connect(editorTo, &QLineEdit::textChanged, this, &FormMain::editorTextChanged);
    r->addWidget(editorTo);
    label(r, QStringLiteral("="));

    // 6. Cash desk.
    NAMED(editorFKassaRow, new QWidget);
    r = row(editorFKassaRow);
    label(r, QStringLiteral(" Кассовый "));
    NAMED(editorFKassa, new QLineEdit);
    setFixedWidthInChars(editorFKassa, 20);
    editorFKassa->setText(Options.editorFKassaString);
    r->addWidget(editorFKassa);
    r->addStretch();

    // 7. To.
    NAMED(editorFToRow, new QWidget);
    r = row(editorFToRow);
    label(r, QStringLiteral(" Куда "));
    NAMED(editorFTo, new CTlgLineEdit(nullptr));
    expanding(editorFTo);
    connect(editorFTo, &QLineEdit::textChanged, this, &FormMain::editorTextChanged);
    r->addWidget(editorFTo);

    // 8. From, words, time of the designed form.
    NAMED(editorFFromRow, new QWidget);
    auto *fFromRow = new QFlowLayout1; // as the header's row
    editorFFromRow->setLayout(fFromRow);
    rowsLayout->addWidget(editorFFromRow);
    QLayout *from = captioned(fFromRow, true);
    label(from, QStringLiteral(" Откуда "));
    NAMED(editorFFrom, new CTlgLineEdit(nullptr));
    expanding(editorFFrom);
    editorFFrom->setText(Options.editorFFromString);
    // Connected after setText, because setText emits textChanged and editorTextChanged would then
    // run before the body and the signature exist. The signature field below keeps the same order.
    connect(editorFFrom, &QLineEdit::textChanged, this, &FormMain::editorTextChanged);
    from->addWidget(editorFFrom);
    QLayout *fWords = captioned(fFromRow, false);
    label(fWords, QStringLiteral(" Слов"));
    NAMED(editorFWords, new QLineEditBlocked);
    editorFWords->setBlocked();
    setFixedWidthInChars(editorFWords, 9);
    fWords->addWidget(editorFWords);
    QLayout *fTime = captioned(fFromRow, false);
    label(fTime, QStringLiteral(" Время"));
    NAMED(editorFTime, new QLineEditBlocked);
    editorFTime->setBlocked();
    setFixedWidthInChars(editorFTime, 9);
    fTime->addWidget(editorFTime);

    // 9. The body: four lines of the telegram whatever the font.
    NAMED(editorText, new EditorBody);
    // Tab moves on to the next field, so the key cannot put a tab character into the telegram.
    editorText->setTabChangesFocus(true);
    // A long line is not broken for display, so the lines on the screen are the lines of the text.
    editorText->setLineWrapMode(QPlainTextEdit::NoWrap);
    editorText->setFont(Options.tlgFont);
    setEditorLineLimits(true);
    editorText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editorText, &QPlainTextEdit::textChanged, this, &FormMain::editorTextChanged);
    connect(editorText, &QPlainTextEdit::cursorPositionChanged, this,
            &FormMain::editorCheckInterface);
    connect(editorText, &QWidget::customContextMenuRequested, this,
            &FormMain::slotEditorCustomMenuRequested);
    // Keeps the rows together at the top when their area is higher than they need.
    rowsLayout->addStretch();
    NAMED(editorRowsAbove, new RowsScroll(rows));
    editorRowsAbove->setRowToFit(editorCategoryRow);
    layout->addGivingWay(editorRowsAbove, 2);
    layout->addFiller(editorText);

    // 10. Signature.
    NAMED(editorPScriptRow, panelFrame());
    r = row(editorPScriptRow);
    label(r, QStringLiteral("Подпись"));
    NAMED(editorPScript, new CTlgLineEdit(nullptr));
    editorPScript->setText(Options.editorPScriptString);
    expanding(editorPScript);
    editorPScript->setFont(tlgFont);
    connect(editorPScript, &QLineEdit::editingFinished, this,
            &FormMain::editorPScriptEditingFinished);
    connect(editorPScript, &QLineEdit::textChanged, this, &FormMain::editorTextChanged);
    r->addWidget(editorPScript);
    label(r, QStringLiteral("-"));

    // 11. Cursor position and warnings.
    NAMED(editorInfo, new QLabel(QString()));
    NAMED(editorIndexWarning, new QLabel(QString()));
    NAMED(editorSizeWarning, new QLabel(QString()));
    for (QLabel *warning : {editorIndexWarning, editorSizeWarning})
        warning->setPalette(paletteRed);
    NAMED(editorInfoRow, new InfoRow(editorInfo, editorIndexWarning, editorSizeWarning));
    rowsBelowLayout->addWidget(editorInfoRow);
    rowsBelowLayout->addStretch();
    NAMED(editorRowsBelow, new RowsScroll(rowsBelow));
    layout->addGivingWay(editorRowsBelow, 1);

    // 12. Buttons.
    NAMED(editorButtons, panelFrame());
    expanding(editorButtons);
    auto *b = new QFlowLayout1;
    editorButtons->setLayout(b);
    NAMED(buttonEditorClear, addButton(b, QStringLiteral("Очистить")));
    NAMED(buttonEditorLoad, addButton(b, QStringLiteral("Загрузить")));
    NAMED(buttonEditorAttach, addButton(b, QStringLiteral("Добавить вложение")));
    buttonEditorAttach->setVisible(Options.enableAttachFiles);
    NAMED(buttonEditorSave, addButton(b, QStringLiteral("Сохранить")));
    b->addStretch();
    NAMED(buttonEditorToPrf, addButton(b, QStringLiteral("Вывести на ПЛ")));
    NAMED(buttonEditorFromPrf, addButton(b, QStringLiteral("Ввести с ПЛ")));
    b->addStretch();
    NAMED(buttonEditorSend, addButton(b, QStringLiteral("Отправить")));
    b->addStretch();
    NAMED(buttonEditorPrint, addButton(b, QStringLiteral("Распечатать")));
    b->addStretch();
    NAMED(editorOperatorList, new QComboBox);
    setFixedWidthInChars(editorOperatorList, 16);
    editorOperatorList->addItem(QStringLiteral("-"));
    editorOperatorList->addItems(Options.listOperators);
    // The list is not editable, so setCurrentText selects just an entry that exists. If the last
    // operator is no longer in the list, the first entry "-" stays selected.
    editorOperatorList->setCurrentText(Options.lastOperator);
    editorOperatorList->setVisible(Options.useOperators && !Options.listOperators.isEmpty());
    // Comes after the selection was restored, so doing that does not count as a choice by the
    // user.
    connect(editorOperatorList, &QComboBox::currentTextChanged, this,
            &FormMain::editorOperatorListChanged);
    b->addWidget(editorOperatorList);
    connect(buttonEditorClear, &QAbstractButton::pressed, this, &FormMain::editorClear);
    connect(buttonEditorLoad, &QAbstractButton::pressed, this, &FormMain::editorLoadText);
    connect(buttonEditorAttach, &QAbstractButton::pressed, this, &FormMain::editorAttach);
    connect(buttonEditorSave, &QAbstractButton::pressed, this, &FormMain::editorSaveText);
    connect(buttonEditorToPrf, &QAbstractButton::pressed, this, &FormMain::editorToPrf);
    connect(buttonEditorFromPrf, &QAbstractButton::pressed, this, &FormMain::editorFromPrf);
    connect(buttonEditorSend, &QAbstractButton::pressed, this, &FormMain::editorSendEditorText);
    connect(buttonEditorPrint, &QAbstractButton::pressed, this, &FormMain::editorPrintText);
    layout->addKeeping(editorButtons);
}

void FormMain::buildMenus()
{
    // Protocol view: its context-menu event arrives as a signal.
    NAMED(protocolMenu, new QMenu(QStringLiteral("Протокол"), this));
    NAMED_ACTION(actionProtocolCopy, protocolMenu->addAction(QStringLiteral("Копировать")),
                 slotProtocolCopy());
    NAMED_ACTION(actionProtocolCopyRcv, protocolMenu->addAction(QStringLiteral("Копировать прием")),
                 slotProtocolCopyRcv());
    NAMED_ACTION(actionProtocolCopySnd,
                 protocolMenu->addAction(QStringLiteral("Копировать передачу")),
                 slotProtocolCopySnd());
    protocolMenu->addSeparator();
    NAMED_ACTION(actionProtocolRcvToPerforator,
                 protocolMenu->addAction(QStringLiteral("Прием на перфоратор")),
                 slotProtocolRcvToPerforator());
    NAMED_ACTION(actionProtocolSndToPerforator,
                 protocolMenu->addAction(QStringLiteral("Передачу на перфоратор")),
                 slotProtocolSndToPerforator());
    protocolMenu->addSeparator();
    NAMED_ACTION(actionProtocolSendClipboard,
                 protocolMenu->addAction(QStringLiteral("Буфер обмена выдать на передачу")),
                 slotProtocolSendClipboard());
    connect(protocolWidget, &CProtocolWidget::contextMenuEvent, this,
            &FormMain::slotProtocolContextMenuEvent);

    // Send queue.
    NAMED(sendMenu, new QMenu(QStringLiteral("Отправка"), this));
    NAMED_ACTION(actionSendChangeAbonentNumber,
                 new QAction(QStringLiteral("Изменить номер абонента"), this),
                 slotSendChangeAbonentNumber());
    NAMED_ACTION(actionSendResetSendTime,
                 new QAction(QStringLiteral("Изменить время отправки на сейчас"), this),
                 slotSendResetSendTime());
    NAMED_ACTION(actionSendReSend, new QAction(QStringLiteral("Повторить передачу"), this),
                 sendReSendFile());
    NAMED_ACTION(actionSendPause, new QAction(QStringLiteral("Остановить"), this), sendPauseFile());
    // The four actions were created with the window as parent, so their members are set in every
    // mode. Just the contents of the menu depend on the procedure, and outside SKK it holds the
    // pause action alone.
    if (Options.processMode == ProcessModeSKK) {
        sendMenu->addAction(actionSendChangeAbonentNumber);
        sendMenu->addAction(actionSendResetSendTime);
        sendMenu->addAction(actionSendReSend);
    }
    sendMenu->addAction(actionSendPause);

    // Special marks of the service-marks field.
    NAMED(editorMarksMenu, new QMenu(this));
    NAMED(editorMarksGroup, new QActionGroup(this));
    // "a|b" gives two entries. Splitting an empty string gives one empty part, so an empty setting
    // makes a menu with a single blank entry.
    for (const QString &mark : Options.specialMarks.split(QLatin1Char('|'))) {
        QAction *action = editorMarksMenu->addAction(mark);
        editorMarksGroup->addAction(action);
    }
    // The group reports a choice from any of the marks through one signal, and the action it
    // passes tells which one it was.
    connect(editorMarksGroup, SIGNAL(triggered(QAction *)), this,
            SLOT(slotEditorSMarksCustomMenuTriggered(QAction *)));

    // Editor body.
    NAMED(editorMenu, new QMenu(QStringLiteral("Редактор"), this));
    NAMED_ACTION(actionEditorCut, editorMenu->addAction(QStringLiteral("Вырезать")),
                 slotEditorCut());
    NAMED_ACTION(actionEditorCopy, editorMenu->addAction(QStringLiteral("Копировать")),
                 slotEditorCopy());
    NAMED_ACTION(actionEditorPaste, editorMenu->addAction(QStringLiteral("Вставить")),
                 slotEditorPaste());
    editorMenu->addSeparator();
    NAMED_ACTION(actionEditorTransliterate, editorMenu->addAction(QStringLiteral("Транслитерация")),
                 slotEditorTransliterate());
}

void FormMain::connectServices()
{
    // Two receivers share this signal. Qt calls them in the order of connection, so the window's
    // slot comes before the flush of the protocol in each second.
    connect(&Time, &CTime::signal_1sec, this, &FormMain::slot_on_1sec);
    connect(&Time, &CTime::signal_1sec, protocolWidget, &CProtocolWidget::slotFlush);
    // The default connection type matters here: if the signal is emitted in another thread, Qt
    // queues the call to the window's thread, the one place where widgets may be changed.
    connect(&TlgThread, &CTlgThread::signalOnReceived, this, &FormMain::slotOnTlgReceived);
    connect(&TlgThread, &CTlgThread::signalOnSended, this, &FormMain::slotOnTlgSended);
    connect(&TlgThread, &CTlgThread::signalOnState, this, &FormMain::slotOnTlgState);
    connect(&PrfThread, &CPrfThread::signalOnState, this, &FormMain::slotOnPrfState);
    connect(protocolWidget, &CProtocolWidget::KeyPressed, this, &FormMain::ProtocolKeyPressed);
    connect(&ProcessSKK, &CProcessSKK::updateTlgModeInterface, this,
            &FormMain::slotSetTlgModeInterface);
    // A direct connection runs the slot inside the emit, so the interface is up to date when the
    // emitter goes on. It also runs in the emitter's thread, so the three State signals connected
    // this way have to be emitted in the window's thread.
    connect(&State, &CState::signalSetTlgModeInterface, this, &FormMain::slotSetTlgModeInterface,
            Qt::DirectConnection);
    connect(&State, &CState::signalUpdateTitles, this, &FormMain::updateTitles,
            Qt::DirectConnection);
    connect(&State, &CState::signalSetAutomaticInterface, this,
            &FormMain::setAutomaticInterface, Qt::DirectConnection);
    // Queued: the line is added outside the save that failed.
    connect(&Log, &CProtocol::pathUnusable, this, &FormMain::reportProtocolNotWritten,
            Qt::QueuedConnection);
    // A failure from before the connection sent its signal to nobody here, so it is reported by
    // hand through the same slot. The call is queued too, and reads the file name when it runs.
    if (Log.pathFailing())
        QMetaObject::invokeMethod(this, [this] { reportProtocolNotWritten(Log.fileName); },
                                  Qt::QueuedConnection);
}

// Gives null for an unknown mode, for which buildProtocolTab makes no panel, so callers have to
// test the result.
QFrame *FormMain::protocolPanel() const
{
    switch (Options.processMode) {
    case ProcessModeCKS:
        return protocolPanelCKS;
    case ProcessModeSKK:
        return protocolPanelSKK;
    case ProcessModeDirect:
        return protocolPanelDirect;
    default:
        return nullptr;
    }
}

QFont FormMain::editorFieldFont() const
{
    QFont font = Options.tlgFont;
    // Takes the telegram font, but no smaller than the window's: 12 points under a window font of
    // 16 become 16, under one of 9 they stay 12. A font given in pixels reports a point size of -1
    // and is left unchanged.
    if (font.pointSize() > 0 && QWidget::font().pointSize() > font.pointSize())
        font.setPointSize(QWidget::font().pointSize());
    return font;
}

// The labels that change every second keep their size, so that a new text repaints them
// without laying out the panel again: a line of their font high.
void FormMain::fixTickingLabels()
{
    // The function is passed instead of a number, so the height can be worked out again from the
    // label's font. The first three labels got a fixed width when they were made; labelSendWait
    // has just its height held.
    for (QLabel *l : {labelTime, static_cast<QLabel *>(labelScanDirsTimeout), labelFreeSlots, labelSendWait})
        keepHeight(l, [](QWidget *w) { return w->fontMetrics().height(); });
}

void FormMain::applyFontSizes()
{
    const QFont field = editorFieldFont();
    // The same seven fields that buildEditorTab gives editorFieldFont. A field that gets this font
    // there has to be added here, or it keeps its old size after a font change. The null test lets
    // the function run before the fields exist.
    for (QWidget *w : std::initializer_list<QWidget *>{editorIndex, editorFrom, editorWords, editorTime,
                                                       editorServiceMarks, editorTo, editorPScript})
        if (w)
            w->setFont(field);
}

void FormMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // When FontChange arrives, the window's font() already has its new value, so editorFieldFont
    // compares with the right size. applyingFont stops a second round if setting the fields' fonts
    // leads to another such event for the window.
    if (event->type() != QEvent::FontChange || applyingFont || !interfaceCreated)
        return;
    applyingFont = true;
    applyFontSizes();
    applyingFont = false;
}
