/*
 * Assembles the settings tabs, swaps the mode page when the connection type changes and opens the
 * maintenance dialogs by hotkey. The constructor creates all the pages, adds as tabs those that
 * the access level and mode allow, and then runs the build methods for every page, shown or not.
 * Each page lives in a scroll area, so tabOf() and pageAt() translate between page and tab.
 * modeTabIndex and shownModePage describe the one mode page in the tab widget and must change
 * along with it.
 */
#include "dialogs/COptionsDialog.h"

#include "core/COptions.h"
#include "core/CSound.h"
#include "maintenance/CFWUpdateDialog.h"
#include "maintenance/CVDNConfigDialog.h"
#include "widgets/FitScrollArea.h"
#include "widgets/QComboBoxKeySignal.h"
#include "widgets/screenRoom.h"
#include "widgets/layouts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

const QString COptionsDialog::codePlaceholder = QStringLiteral("********");

const std::array<QString, 3> COptionsDialog::SKK_timeFormats = {
    QString(), QStringLiteral("<> #hh.mm"), QStringLiteral("<>#dd hh mm")};

namespace {
// Indexed by process mode, so the order must follow the mode values. Use an entry only after
// modePage() has returned a page for that mode.
const char *const modeCaptions[] = {" ЦКС ", " СКК ", " ПС "};

// A page scrolls inside its tab where the screen is too small for it (a large font); the area
// stays hidden until its page is added as a tab.
QScrollArea *scrolledPage(QWidget *page, QWidget *parent)
{
    auto *area = new FitScrollArea;
    // Given a parent at once, so an area that never becomes a tab is still deleted with the tab
    // widget.
    area->setParent(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(page);
    area->hide();
    return area;
}
} // namespace

COptionsDialog::MaintenanceOpeners &COptionsDialog::maintenance()
{
    // One static object returned by reference: an opener replaced by a caller stays replaced for
    // the rest of the run.
    static MaintenanceOpeners openers{[](QWidget *parent) {
                                          CFWUpdateDialog d(parent);
                                          d.exec();
                                      },
                                      [](QWidget *parent, const QString &serialNumber) {
                                          CVDNConfigDialog d(parent, serialNumber);
                                          d.exec();
                                      }};
    return openers;
}

void COptionsDialog::splitAddress(const QString &text, QString &host, bool &server)
{
    // "S:host" gives server mode and the host "host"; "S:" alone has only two characters, so it is
    // taken as a plain host.
    server = text.size() > 2 && text.startsWith(QLatin1String("S:"));
    host = server ? text.mid(2) : text;
}

COptionsDialog::COptionsDialog(bool fullAccess_, QWidget *parent)
    : QDialog(parent), fullAccess(fullAccess_)
{
    setWindowTitle(QStringLiteral("Параметры"));
    auto *outer = new QVBoxLayout0;

    tabWidget = new QTabWidget;
    // The tab bar scrolls when the dialog is narrower than its tabs; no caption is cut.
    tabWidget->setUsesScrollButtons(true);
    tabWidget->setElideMode(Qt::ElideNone);
    auto makePage = [this](bool plainLayout) {
        auto *page = new QWidget;
        if (plainLayout)
            page->setLayout(new QVBoxLayout);
        else
            page->setLayout(newVBoxLayout());
        scrolledPage(page, tabWidget);
        return page;
    };
    pageConnect = makePage(false);
    pageCKS = makePage(false);
    pageSKK = makePage(false);
    pageDirect = makePage(false);
    pagePaths = makePage(false);
    pagePrint = makePage(true);
    pageStart = makePage(false);
    pageWindow = makePage(false);
    pageSound = makePage(false);
    pageEditor = makePage(false);
    pageOther = makePage(false);

    const int mode = Options.processMode;
    if (fullAccess) {
        tabWidget->addTab(tabOf(pageConnect), QStringLiteral("  Подключение  "));
        if (QWidget *page = modePage(mode)) {
            modeTabIndex = tabWidget->addTab(tabOf(page), QString::fromUtf8(modeCaptions[mode]));
            shownModePage = page;
        } else {
            modeTabIndex = 1; // where a mode page goes once one is chosen
        }
    }
    tabWidget->addTab(tabOf(pagePaths), QStringLiteral(" Файлы "));
    tabWidget->addTab(tabOf(pagePrint), QStringLiteral(" Печать "));
    if (fullAccess)
        tabWidget->addTab(tabOf(pageStart), QStringLiteral("  Запуск  "));
    tabWidget->addTab(tabOf(pageWindow), QStringLiteral("  Оформление  "));
    tabWidget->addTab(tabOf(pageSound), QStringLiteral(" Звуки "));
    tabWidget->addTab(tabOf(pageEditor), QStringLiteral("  Редактор  "));
    if (fullAccess)
        tabWidget->addTab(tabOf(pageOther), QStringLiteral(" Разное "));

    buildConnectPage();
    buildPathsPage();
    buildCKSPage();
    buildSKKPage();
    buildDirectPage();
    buildPrintPage();
    buildWindowPage();
    buildStartPage();
    buildSoundPage();
    buildEditorPage();
    buildOtherPage();
    // Uses the connection page's controls without null checks, so it has to follow
    // buildConnectPage(), with restricted access too.
    showModeRows(mode);

    auto *bar = new QWidget;
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *barLayout = new QHBoxLayout1;
    pushButton_Save = new QPushButton(QStringLiteral("Сохранить"));
    pushButton_Cancel = new QPushButton(QStringLiteral("Отмена"));
    barLayout->addWidget(pushButton_Save);
    barLayout->addWidget(pushButton_Cancel);
    barLayout->addStretch();
    bar->setLayout(barLayout);
    connect(pushButton_Save, &QPushButton::pressed, this, &COptionsDialog::slotApply);
    connect(pushButton_Cancel, &QPushButton::pressed, this, &QWidget::close);

    // Connected only now, so adding the tabs above does not call currentTabChanged() on a
    // half-built dialog.
    connect(tabWidget, &QTabWidget::currentChanged, this, &COptionsDialog::currentTabChanged);

    outer->addWidget(tabWidget);
    outer->addWidget(bar);
    setLayout(outer);

    // 680 x 400, or as large as the pages need where that is more, within the screen; a stored
    // geometry is kept, never smaller than that, and moved where it grows off its screen.
    const QSize room = screenRoom(this);
    // expandedTo takes the larger value for width and height separately: a hint of 900 x 300 gives
    // 900 x 400.
    QSize wanted = QSize(680, 400).expandedTo(sizeHint());
    // the height the pages take at the width they get (captions that wrap)
    wanted.setHeight(qMax(wanted.height(), outer->totalHeightForWidth(qMin(wanted.width(), room.width()))));
    wanted = fittedToRoom(wanted, room, this);
    // A stored width of 0 counts as no stored geometry.
    if (Options.saveWindowPos && Options.geometryOptions.width() != 0) {
        const QRect stored = Options.geometryOptions;
        // The stored corner is kept while the size may grow: 600 x 500 with a wanted size of 680 x
        // 400 becomes 680 x 500.
        setGeometry(placedOnScreen(QRect(stored.topLeft(), stored.size().expandedTo(wanted)), this));
    } else {
        resize(wanted);
    }
}

COptionsDialog::~COptionsDialog()
{
    sound.stop();
}

QWidget *COptionsDialog::tabOf(QWidget *page)
{
    // Holds only for pages wrapped by scrolledPage(). Adding or removing the tab moves the whole
    // area, so the chain from page to viewport to area stays the same.
    return page->parentWidget()->parentWidget(); // the scroll area around the page's viewport
}

QWidget *COptionsDialog::pageAt(int index) const
{
    // For an index out of range widget() returns null and the cast passes it on.
    auto *area = qobject_cast<QScrollArea *>(tabWidget->widget(index));
    return area ? area->widget() : nullptr;
}

QWidget *COptionsDialog::modePage(int type) const
{
    switch (type) {
    case ProcessModeCKS:
        return pageCKS;
    case ProcessModeSKK:
        return pageSKK;
    case ProcessModeDirect:
        return pageDirect;
    default:
        return nullptr;
    }
}

void COptionsDialog::showModeRows(int type)
{
    // Speed and signalling exclude each other; a mode that is none of the three hides both rows.
    const bool speed = type == ProcessModeCKS || type == ProcessModeDirect;
    const bool signalling = type == ProcessModeSKK;
    label_tlgBaud->setVisible(speed);
    comboBox_tlgBaud->setVisible(speed);
    label_tlgBaudUnit->setVisible(speed);
    label_tlgSig->setVisible(signalling);
    comboBox_tlgSig->setVisible(signalling);
}

void COptionsDialog::slotComboBox_ConnectTypeIndexChanged(int type)
{
    if (fullAccess) {
        // Only a mode page ever leaves the tab widget here; with none shown yet the new one
        // goes after the connection page.
        const int current = tabWidget->currentIndex();
        // removeTab() does not delete the page, so its controls keep their contents and it can be
        // inserted again later. modeTabIndex is left unchanged, which puts the next mode page in
        // the same place.
        if (shownModePage) {
            tabWidget->removeTab(modeTabIndex);
            tabOf(shownModePage)->hide();
            shownModePage = nullptr;
        }
        if (QWidget *page = modePage(type)) {
            tabWidget->insertTab(modeTabIndex, tabOf(page), QString::fromUtf8(modeCaptions[type]));
            shownModePage = page;
        }
        // Taking out a tab can change the selection, so the old index is restored if it still
        // exists. With nine tabs and the last one, 8, selected, losing the mode page leaves eight,
        // and the tab widget's own choice stands.
        if (current >= 0 && current < tabWidget->count())
            tabWidget->setCurrentIndex(current);
    }
    showModeRows(type);
}

void COptionsDialog::closeEvent(QCloseEvent *event)
{
    // Stored even when saveWindowPos is off; the constructor checks that option before using the
    // geometry.
    Options.geometryOptions = geometry();
    sound.stop();
    QDialog::closeEvent(event);
}

bool COptionsDialog::handleHotkey(QKeyEvent *e)
{
    // The modifiers must match exactly, so Ctrl+Shift with Alt added is not a hotkey.
    if (!fullAccess || e->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    if (e->key() == Qt::Key_F) {
        // With no adapter in the list the key is left unhandled.
        if (comboBox_VD3SN->count() == 0)
            return false;
        e->accept();
        maintenance().firmwareUpdate(this);
        return true;
    }
    if (e->key() == Qt::Key_C) {
        const QString sn = comboBox_VD3SN->currentText();
        // Opens only while the COM group is checked and the selected serial number begins with 3;
        // that number is passed to the opener.
        if (!groupBox_COM->isChecked() || !sn.startsWith(QLatin1Char('3')))
            return false;
        e->accept();
        maintenance().networkAdapter(this, sn);
        return true;
    }
    return false;
}

// Takes keys delivered through a signal; unlike keyPressEvent(), it does not pass them on to
// QDialog.
void COptionsDialog::keyPress(QKeyEvent *e)
{
    handleHotkey(e);
}

void COptionsDialog::keyPressEvent(QKeyEvent *e)
{
    handleHotkey(e);
    // The base class gets every key, which keeps Escape and Enter working as in other dialogs.
    QDialog::keyPressEvent(e);
}
