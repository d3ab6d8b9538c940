// Renders the program's windows offscreen to PNG files, for looking at them without a display:
//
//   screens OUTDIR [NAME-PREFIX] [--point-size N] [--font-correct N] [--live]
//           [--check [--in-view] [--whole-width] [--screen WxH]]
//
// Runs in a fresh temporary working directory with the built-in settings (as a first start).
// Each shot below builds its widget, shows it at its own size, and saves OUTDIR/<name>.png;
// with a prefix only the shots whose name begins with it (several: separated by ",").
// --point-size N draws with an application font of N points instead of the platform's (an X
// server's is 9). --font-correct N enlarges the application font by N points, as the setting
// fontSizeCorrect does at start;
// with --live the correction comes only once the main window (or a confirmation beside it) is
// shown, as when the settings are saved with a new correction. --check shrinks each
// window to an 800 x 600 screen (or the --screen size, for a platform whose screen is that
// large) where it is larger and lists every control out of reach or cut (reach.h) on standard
// error, each line beginning "reach: "; the exit code is then 1 when there is any. With
// --in-view it also lists, for the main window, what the operator must see without scrolling
// the page and every list item not shown whole (reach.h): for fonts the window can hold at
// 800 x 600. With --whole-width no page of any window may scroll sideways (as the main window's
// never may). A relative OUTDIR is taken from the directory screens was started in. To add a
// window or dialog, append a shot to the list in shots(): a name and a function that returns
// the widget (deleted after it is saved) — set Options first when the picture depends on them.
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/qtTranslation.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentListsListDialog.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "dialogs/CAboutDialog.h"
#include "dialogs/CAccessOptionDialog.h"
#include "dialogs/CConfirmCategoryDialog.h"
#include "dialogs/CConfirmRDialog.h"
#include "dialogs/CEditCounterDialog.h"
#include "dialogs/COperatorListDialog.h"
#include "dialogs/COptionsDialog.h"
#include "dialogs/CPerforatorInDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CPrintTxtDialog.h"
#include "dialogs/CReSendTlgDialog.h"
#include "dialogs/CSendTlgDialog.h"
#include "dialogs/CStringDialog.h"
#include "dialogs/CTextDialog.h"
#include "maintenance/CFWUpdateDialog.h"
#include "maintenance/CVDNConfigDialog.h"
#include "core/CFileAttr.h"
#include "core/CFileInfo.h"
#include "core/CSearchWorker.h"
#include "mainwindow/FormMain.h"
#include "widgets/CLabelClickable.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/fontCorrection.h"
#include "platform/CPortEnumerator.h"
#include "platform/fileDialog.h"
#include "reach.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QProgressBar>
#include <QSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Shot
{
    QString name;
    std::function<QWidget *()> make;
};

int fontCorrection = 0; // --font-correct
bool liveFont = false;  // --live

// A fresh settings store for one shot: built-in values, then the caller's changes.
void freshOptions(int processMode)
{
    Options.Load();
    Options.fontSizeCorrect = liveFont ? 0 : fontCorrection;
    Options.processMode = processMode;
    Options.usePrf = true;
    Options.enableAttachFiles = true;
}

// A few received and sent telegrams of today and yesterday in the working directory.
void sampleTelegrams()
{
    const QString texts[] = {
        QStringLiteral("ЗЦЗЦ 0117 КС МОСКВА 12 20 1410\r\nПРОВЕРКА СВЯЗИ\r\nНННН"),
        QStringLiteral("ЗЦЗЦ 0118 КС КАЗАНЬ 15 20 1425\r\nФАЙЛ ВО ВЛОЖЕНИИ\r\n-&FILE#-###612.747874#48690+###-&FILE#-\r\nНННН"),
        QStringLiteral("ЗЦЗЦ 0119 КС САМАРА 9 20 1502\r\nПРОШУ ПОДТВЕРДИТЬ ПРИЕМ\r\nНННН"),
    };
    // The names of the longest form among them: a repeat with the same number ("-2") and the
    // new mark, a printed one.
    const char *names[] = {"u117.117P", "u118.118", "u119.119-2_", "q999.119"};
    for (int day = 0; day < 2; ++day) {
        const QDate date = Time.date.addDays(-day);
        for (int side = 0; side < 2; ++side) {
            const QString dir = side == 0 ? State.pathInp_forDate(date) : State.pathOut_forDate(date);
            QDir().mkpath(dir);
            for (int i = 0; i < 4; ++i) {
                QFile f(dir + QLatin1Char('/') + date.toString(QStringLiteral("yyyyMMdd"))
                        + QLatin1String(names[i]));
                if (f.open(QIODevice::WriteOnly))
                    f.write(texts[i % 3].toUtf8());
            }
        }
    }
    CFileAttr::setNew(State.pathInp_forDate(Time.date) + QLatin1Char('/') + Time.strYYYYMMDD
                      + QStringLiteral("q999.119"));
}

// Today's sent files of the direct procedure: the name with its earliest send time, the
// longest a list shows, once with a repeat's "-2" and the new mark.
void sampleDirectSent()
{
    const QString dir = State.pathOut_forDate(Time.date);
    QDir().mkpath(dir);
    const QString stamp = Time.now.toString(QStringLiteral("yyMMdd_hhmmss"));
    for (const QString &tail : {QStringLiteral("u001."), QStringLiteral("u002.")}) {
        QFile f(dir + QLatin1Char('/') + Time.strYYYYMMDD + tail + stamp
                + (tail.startsWith(QStringLiteral("u002")) ? QStringLiteral("-2_") : QString()));
        if (f.open(QIODevice::WriteOnly))
            f.write("ЗЦЗЦ\r\nПРОВЕРКА СВЯЗИ\r\nНННН");
    }
}

// A morning's traffic in today's protocol: the start, the link, a telegram received and one
// sent, and the centre's counts.
void sampleProtocol()
{
    Log.addCacheServiceString(QStringLiteral("Запуск ------------ ЦКС ------------ V:2026.10.20 B:Oct 20 2026"),
                              ProtocolInfo, false);
    Log.addCacheServiceString(QStringLiteral("TCP (127.0.0.1:5674): Соединено "), ProtocolInfo, false);
    Log.add(QStringLiteral("ЗЦЗЦ 0117 КС МОСКВА 12 20 1410\r\nПРОВЕРКА СВЯЗИ\r\nНННН\r\n"), ProtocolRX);
    Log.addCacheServiceString(QStringLiteral("Принята телеграмма 20261020u117"), ProtocolInfo, false);
    Log.add(QStringLiteral("ЗЦЗЦ 0042 КС КАЗАНЬ 15 20 1425\r\nПРОШУ ПОДТВЕРДИТЬ ПРИЕМ\r\nНННН\r\n"), ProtocolTX);
    Log.add(QStringLiteral("ВХ 117 ИСХ 042\r\n"), ProtocolRX);
}

// The status panel as with the link up and a perforator not found.
void sampleStatus(FormMain *w)
{
    w->labelConnectString->setText(QStringLiteral("TCP (127.0.0.1:5674): Соединено "));
    w->labelConnectString->setPalette(w->paletteGreen);
    w->labelPrfConnectString->setText(QStringLiteral("РН-3 (20000001):  Нет устройства"));
    w->labelPrfConnectString->setPalette(w->paletteRed);
}

// The queue that waits, as the status panel shows it (a wait of hours).
void sampleWait(FormMain *w)
{
    w->labelSendWait->setText(QStringLiteral("130 мин"));
    w->labelSendWait->setToolTip(QStringLiteral("Стоит 130 мин: нет разрешения на передачу"));
    w->labelSendWaitCaption->show();
    w->labelSendWait->show();
}

// The main window at 800 x 600 on the editor's tab, the index and the place of origin filled in.
FormMain *editorWindow(const QString &index)
{
    auto *w = new FormMain;
    w->resize(800, 600);
    w->tabWidget->setCurrentIndex(5);
    w->editorIndex->setText(index);
    w->editorFrom->setText(QStringLiteral("МОСКВА 12"));
    return w;
}

// A Yes/No question as the prompt asks it.
QWidget *question(const QString &text, const QString &title = QStringLiteral("ЛОРВИ"))
{
    return new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
}

QList<Shot> shots()
{
    QList<Shot> list;
    const QString sample = QStringLiteral("ЗЦЗЦ 123 МОСКВА 45 12 1200\r\nПРОВЕРКА СВЯЗИ\r\nНННН");
    const char *modes[] = {"cks", "skk", "direct"};
    const char *tabs[] = {"protocol", "send", "input", "output", "search", "editor"};
    for (int mode = 0; mode < 3; ++mode) {
        for (int tab = 0; tab < 6; ++tab) {
            list << Shot{QStringLiteral("main_%1_%2").arg(QLatin1String(modes[mode]),
                                                          QLatin1String(tabs[tab])),
                         [mode, tab]() -> QWidget * {
                             freshOptions(mode);
                             State.manual = true;
                             auto *w = new FormMain;
                             w->resize(800, 600);
                             w->setAutomaticInterface();
                             w->tabWidget->setCurrentIndex(tab);
                             sampleStatus(w);
                             // The protocol tab, where the operator looks why the queue stands.
                             if (tab == 0)
                                 sampleWait(w);
                             return w;
                         }};
        }
    }
    // the input tab with today's telegrams, the one carrying a file selected
    list << Shot{QStringLiteral("io_input"), []() -> QWidget * {
        freshOptions(0);
        sampleTelegrams();
        auto *w = new FormMain;
        w->resize(800, 600);
        w->tabWidget->setCurrentIndex(2);
        w->reloadTableView_Input();
        w->inputSelection->select(w->inputModel.index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return w;
    }};
    // the output tab of the direct procedure with its long names, one selected
    list << Shot{QStringLiteral("io_output_direct"), []() -> QWidget * {
        freshOptions(2);
        sampleDirectSent();
        auto *w = new FormMain;
        w->resize(800, 600);
        w->tabWidget->setCurrentIndex(3);
        w->reloadTableView_Output();
        w->outputSelection->select(w->outputModel.index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return w;
    }};
    // the send tab with queued and failed telegrams, one selected (CKS: a failed one, which can
    // be sent again; SKK: subscribers, tries, start times and the last result)
    for (const int mode : {0, 1}) {
        list << Shot{QStringLiteral("sendtab_%1").arg(QLatin1String(modes[mode])), [mode]() -> QWidget * {
            freshOptions(mode);
            State.manual = true;
            QDir(State.pathOut()).removeRecursively();
            QDir().mkpath(State.pathOut());
            const QString day = Time.strYYYYMMDD;
            const char *queued[] = {"с001", "u002", "u003", "q004"};
            for (int i = 0; i < 4; ++i) {
                const QString name = day + QString::fromUtf8(queued[i]);
                QFile f(State.pathOut() + QLatin1Char('/') + name);
                if (f.open(QIODevice::WriteOnly))
                    f.write("|ЗЦЗЦ КС МОСКВА 12 20 1410\r\n#123 ПРОВЕРКА СВЯЗИ\r\nНННН  ");
                if (mode == 1) {
                    CFileInfo record;
                    record.abonent = QStringLiteral("12345%1").arg(i);
                    record.tries = i == 3 ? 0 : 3 - i;
                    record.centre = false;
                    record.startTime = Time.now.addSecs(60 * i);
                    record.info = i == 3 ? QStringLiteral("Абонент занят") : QString();
                    record.Save(State.pathOut() + QLatin1Char('/') + name);
                }
            }
            if (mode == 0) {
                QFile f(State.pathOut() + QLatin1Char('/') + day + QStringLiteral("u000.b007"));
                if (f.open(QIODevice::WriteOnly))
                    f.write("ЗЦЗЦ КС КАЗАНЬ 15 20 1425\r\nНЕ ПРИНЯТА ЦЕНТРОМ\r\nНННН  ");
            }
            auto *w = new FormMain;
            w->resize(800, 600);
            w->setAutomaticInterface();
            w->tabWidget->setCurrentIndex(1);
            w->scanDir();
            w->sendBadSelection->select(w->sendBadModel.index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            return w;
        }};
    }
    // the search tab after a search over two days with a result selected (its hits the longest
    // names, the repeat "-2" with the new mark among them), after "Поиск" with
    // no direction ticked, and after a search with no hits
    struct Search
    {
        const char *name;
        bool ticked;
        const char *text;
    };
    for (const Search &c : {Search{"io_search", true, "про"}, Search{"io_search_untick", false, "нет"},
                            Search{"io_search_none", true, "нет такого"}}) {
        list << Shot{QLatin1String(c.name), [c]() -> QWidget * {
            freshOptions(0);
            sampleTelegrams();
            auto *w = new FormMain;
            w->resize(800, 600);
            w->tabWidget->setCurrentIndex(4);
            w->searchCheckBoxInput->setChecked(c.ticked);
            w->searchCheckBoxOutput->setChecked(c.ticked);
            w->dateSearchFrom->setDate(Time.date.addDays(-1));
            w->searchString->setText(QString::fromUtf8(c.text));
            w->searchSearch();
            if (!QTest::qWaitFor([w] { return !w->searchWorker->isRunning(); }, 5000))
                std::fprintf(stderr, "search still running\n");
            QCoreApplication::processEvents(); // the word on no hits
            w->searchSelection->select(w->searchModel.index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
            return w;
        }};
    }
    // the forward dialog with recent indexes and numbers, and with none yet (the field alone
    // gives its width) holding its longest value
    struct Resend
    {
        const char *name;
        int mode;
        QStringList recent;
        QString typed;
    };
    const QList<Resend> resends{
        {"resend_cks", 0, {QStringLiteral("123456"), QStringLiteral("654321")}, {}},
        {"resend_cks_empty", 0, {}, QStringLiteral("6543210987")},
        {"resend_skk", 1, {QStringLiteral("2223322")}, {}},
        {"resend_skk_empty", 1, {}, QStringLiteral("+749512345678901")}};
    for (const Resend &r : resends) {
        list << Shot{QLatin1String(r.name), [sample, r]() -> QWidget * {
            freshOptions(r.mode);
            (r.mode == 1 ? Options.lastSKKCallNumbers : Options.lastCKSCallNumbers) = r.recent;
            auto *d = new CReSendTlgDialog(nullptr);
            d->textEdit->setPlainText(sample);
            d->textEdit->setReadOnly(true);
            if (!r.typed.isEmpty())
                d->comboBox_Number->setEditText(r.typed);
            return d;
        }};
    }
    list << Shot{QStringLiteral("vdnconfig"), []() -> QWidget * {
        freshOptions(0);
        return new CVDNConfigDialog(nullptr, QStringLiteral("30000001"));
    }};
    // after a read of an adapter in the IP-TLG mode (the widest values of each field), with
    // the log pane open
    list << Shot{QStringLiteral("vdnconfig_iptlg"), []() -> QWidget * {
        freshOptions(0);
        const char *values[] = {"1", "250101", "56:74:30:0D:DB:EE", "7", "192.168.100.100",
                                "192.168.100.254", "255.255.255.255", "65535", "100", "1", "2",
                                "30", "1", "192.168.100.200", "5001", "192.168.111.111", "5002",
                                "2", "8080", "192.168.100.100/255", "30000001"};
        for (int k = 0; k < CVDNConfig::KeyCount; ++k)
            cfgDataStr[k] = QString::fromLatin1(values[k]);
        auto *d = new CVDNConfigDialog(nullptr, QStringLiteral("30000001"));
        d->fillControls();
        d->textEdit_Log->show();
        d->log(QStringLiteral("*** Read"));
        d->log(QStringLiteral(" Open /dev/ttyUSB0"));
        d->log(QStringLiteral("Check"));
        d->pushButton_Write->setEnabled(true);
        return d;
    }};
    list << Shot{QStringLiteral("fwupdate"), []() -> QWidget * {
        freshOptions(0);
        static CFixedPortEnumerator ports({{"/dev/ttyUSB0", "10000001"}, {"/dev/ttyUSB1", "30000001"}});
        CPortEnumerator::setCurrent(&ports);
        auto *d = new CFWUpdateDialog(nullptr);
        CPortEnumerator::setCurrent(nullptr);
        return d;
    }};
    list << Shot{QStringLiteral("printtxt"), [sample]() -> QWidget * {
        freshOptions(0);
        auto *d = new CPrintTxtDialog(nullptr);
        d->setText(sample);
        return d;
    }};
    // "Распечатать" with no printer: the reason under the text
    list << Shot{QStringLiteral("printtxt_failed"), [sample]() -> QWidget * {
        freshOptions(0);
        Options.PrinterType = 0;
        Options.PrinterName = QStringLiteral("HP_LaserJet_1020");
        auto *d = new CPrintTxtDialog(nullptr);
        d->setText(sample);
        d->slotApply();
        return d;
    }};
    // connected, a third punched
    list << Shot{QStringLiteral("perforator_out"), [sample]() -> QWidget * {
        freshOptions(0);
        auto *d = new CPerforatorOutDialog(nullptr);
        d->text = sample;
        d->textEdit->setPlainText(sample);
        d->progressBar->setRange(0, sample.size());
        d->progressBar->setValue(sample.size() / 3);
        for (QPushButton *b : {d->buttonStart, d->buttonStop, d->buttonSkip, d->buttonSkip10})
            b->setEnabled(true);
        return d;
    }};
    // connected, a tape read and stopped
    list << Shot{QStringLiteral("perforator_in"), [sample]() -> QWidget * {
        freshOptions(0);
        auto *d = new CPerforatorInDialog(nullptr);
        d->textEdit->setPlainText(sample);
        for (QPushButton *b : {d->buttonStart, d->buttonClear, d->buttonApply})
            b->setEnabled(true);
        return d;
    }};
    list << Shot{QStringLiteral("editcounter"), []() -> QWidget * {
        freshOptions(0);
        auto *d = new CEditCounterDialog(nullptr);
        d->setWindowTitle(QStringLiteral("Принято телеграмм"));
        d->spinBox->setValue(12);
        return d;
    }};
    list << Shot{QStringLiteral("about"), []() -> QWidget * {
        freshOptions(0);
        return new CAboutDialog(nullptr);
    }};
    // a receipt request with the automatic confirmation counting down
    list << Shot{QStringLiteral("confirmr"), []() -> QWidget * {
        freshOptions(0);
        auto *d = new CConfirmRDialog(nullptr);
        d->setRNumberAndOperator(1234, QStringLiteral("ИВАНОВ"));
        d->buttonConfirm->setText(QStringLiteral("Подтвердить (12 сек)"));
        return d;
    }};
    list << Shot{QStringLiteral("confirmcategory"), []() -> QWidget * {
        freshOptions(0);
        return new CConfirmCategoryDialog(nullptr);
    }};
    // the settings dialog: every page with full access in CKS mode, the mode and sound pages of
    // the other modes, a restricted dialog, and the access-code prompt
    const char *optionPages[] = {"connect", "mode", "paths", "print", "start", "window", "sound", "editor", "other"};
    for (int mode = 0; mode < 3; ++mode) {
        for (int page = 0; page < 9; ++page) {
            if (mode != 0 && page != 1 && page != 6)
                continue;
            list << Shot{QStringLiteral("options_%1_%2").arg(QLatin1String(modes[mode]), QLatin1String(optionPages[page])),
                         [mode, page]() -> QWidget * {
                             freshOptions(mode);
                             auto *d = new COptionsDialog(true, nullptr);
                             d->tabWidget->setCurrentIndex(page);
                             return d;
                         }};
        }
    }
    list << Shot{QStringLiteral("options_restricted"), []() -> QWidget * {
        freshOptions(0);
        return new COptionsDialog(false, nullptr);
    }};
    list << Shot{QStringLiteral("options_access"), []() -> QWidget * {
        freshOptions(0);
        return new CAccessOptionDialog(nullptr);
    }};
    // the dial prompt with recent numbers and a subscriber book
    list << Shot{QStringLiteral("prompt_number"), []() -> QWidget * {
        freshOptions(1);
        Options.lastManualCallNumbers = QStringList{QStringLiteral("2345678"), QStringLiteral("+74951234567")};
        Options.abonents = {CAbonent{QStringLiteral("ИВАНОВ"), QStringLiteral("2345678"), {}, {}}};
        State.lastManualCallNumber = QStringLiteral("2345678");
        auto *d = new CAbonentNumberDialog(nullptr);
        d->setWindowTitle(QStringLiteral("Номер абонента"));
        return d;
    }};
    // the editor in each form, filled in (forms 3 and 4 enabled; 4 is offered in SKK only), with
    // the operator's choice, the perforator's buttons and "Добавить вложение"
    for (int form = 0; form < 5; ++form) {
        list << Shot{QStringLiteral("editor_form%1").arg(form), [form]() -> QWidget * {
            freshOptions(form == 0 || form == 4 ? 1 : 0);
            Options.editorModes[3].enabled = true;
            Options.editorModes[4].enabled = true;
            Options.editorInterfaceMode = form;
            Options.useOperators = true;
            Options.listOperators = QStringList{QStringLiteral("ИВАНОВ")};
            FormMain *w = editorWindow(QStringLiteral("123456"));
            w->editorServiceMarks->setText(QStringLiteral("ЛЮКС"));
            w->editorTo->setText(QStringLiteral("КАЗАНЬ ИВАНОВУ"));
            w->editorFTo->setText(QStringLiteral("KAZAN"));
            w->editorFFrom->setText(QStringLiteral("MOSKVA"));
            w->editorPScript->setText(QStringLiteral("ПЕТРОВ"));
            w->setEditorText(QStringLiteral("ПРИБЫВАЮ ЗАВТРА ПОЕЗДОМ 7 ВАГОН 3\nВСТРЕЧАЙТЕ"));
            sampleStatus(w);
            return w;
        }};
    }
    // the editor without the perforator and attachments, a line longer than the body is wide
    list << Shot{QStringLiteral("editor_plain"), []() -> QWidget * {
        freshOptions(0);
        Options.usePrf = false;
        Options.enableAttachFiles = false;
        Options.editorInterfaceMode = 2;
        FormMain *w = editorWindow(QStringLiteral("123456"));
        w->setEditorText(QStringLiteral("ПРИБЫВАЮ ЗАВТРА ПОЕЗДОМ 7 ВАГОН 3 ") + QString(12, QChar(0x0416))
                         + QStringLiteral(" ВСТРЕЧАЙТЕ НА ВОКЗАЛЕ С ЦВЕТАМИ И ОРКЕСТРОМ"));
        sampleStatus(w);
        return w;
    }};
    // the editor with both its warnings: no index, and a body past both size limits (an
    // attachment of 2500 bytes); with the perforator and without it
    for (const bool perforator : {true, false})
        list << Shot{perforator ? QStringLiteral("editor_warnings") : QStringLiteral("editor_warnings_plain"),
                     [perforator]() -> QWidget * {
            freshOptions(0);
            Options.usePrf = perforator;
            Options.editorInterfaceMode = 2;
            FormMain *w = editorWindow(QStringLiteral("12"));
            QString body;
            for (int i = 0; i < 310; ++i)
                body += QStringLiteral("СЛОВО ");
            body += QStringLiteral("\n-&FILE-###") + QString(5000, QLatin1Char('0')) + QStringLiteral("###-&FILE-");
            w->editorText->setPlainText(body);
            sampleStatus(w);
            return w;
        }};
    // the send dialog of each procedure: CKS in manual mode, SKK in a call with both books,
    // direct with guaranteed transmission
    list << Shot{QStringLiteral("send_cks"), [sample]() -> QWidget * {
        freshOptions(0);
        State.manual = true;
        auto *d = new CSendTlgDialog(nullptr);
        d->setText(sample);
        return d;
    }};
    list << Shot{QStringLiteral("send_skk"), [sample]() -> QWidget * {
        freshOptions(1);
        State.manual = true;
        State.callActive = true;
        Options.lastSKKCallNumbers = QStringList{QStringLiteral("2223322"), QStringLiteral("7654321")};
        Options.abonents = {CAbonent{QStringLiteral("ИВАНОВ"), QStringLiteral("2223322"), {}, {}}};
        Options.abonentLists = {CAbonentList{QStringLiteral("ВСЕ"), {QStringLiteral("2223322")}, {}}};
        auto *d = new CSendTlgDialog(nullptr);
        d->setText(QStringLiteral("ЗЦЗЦ ") + sample + QStringLiteral("НННН  "));
        d->comboBox_Number->setCurrentText(QStringLiteral("2223322,7654321"));
        d->checkBox_CKS->setChecked(true);
        return d;
    }};
    list << Shot{QStringLiteral("send_direct"), [sample]() -> QWidget * {
        freshOptions(2);
        Options.enableProtectedSend = true;
        auto *d = new CSendTlgDialog(nullptr);
        d->setText(QStringLiteral("ЗЦЗЦ \r\n") + sample + QStringLiteral("\r\nНННН  "));
        return d;
    }};
    // the books: the subscriber book picking with editing on, the lists, the operators
    list << Shot{QStringLiteral("book_abonents"), []() -> QWidget * {
        freshOptions(1);
        Options.abonents = {CAbonent{QStringLiteral("ИВАНОВ И.И."), QStringLiteral("2223322"), QStringLiteral("П"), QStringLiteral("бухгалтерия")},
                            CAbonent{QStringLiteral("ПЕТРОВ П.П."), QStringLiteral("7654321,+74951234567"), QStringLiteral("С"), QString()}};
        auto *d = new CAbonentListDialog(nullptr);
        d->selectMode = true;
        d->checkBoxEditing->setChecked(true);
        d->table->setCurrentCell(0, 0);
        return d;
    }};
    list << Shot{QStringLiteral("book_lists"), []() -> QWidget * {
        freshOptions(1);
        Options.abonentLists = {CAbonentList{QStringLiteral("ФИЛИАЛЫ"), {QStringLiteral("2223322"), QStringLiteral("7654321")}, QStringLiteral("все филиалы")}};
        auto *d = new CAbonentListsListDialog(nullptr);
        d->selectMode = true;
        return d;
    }};
    list << Shot{QStringLiteral("book_operators"), []() -> QWidget * {
        freshOptions(0);
        Options.listOperators = QStringList{QStringLiteral("ИВАНОВ И.И."), QStringLiteral("ПЕТРОВА А.С.")};
        return new COperatorListDialog(nullptr);
    }};
    list << Shot{QStringLiteral("prompt_string"), []() -> QWidget * {
        freshOptions(2);
        auto *d = new CStringDialog(nullptr);
        d->setWindowTitle(QStringLiteral("Строка для передачи"));
        d->lineEdit->setText(QStringLiteral("ПРОВЕРКА СВЯЗИ"));
        return d;
    }};
    list << Shot{QStringLiteral("prompt_text"), []() -> QWidget * {
        freshOptions(2);
        auto *d = new CTextDialog(nullptr);
        d->setWindowTitle(QStringLiteral("Тест для передачи"));
        d->textEdit->setPlainText(QStringLiteral("ЗЦЗЦ\nПРОВЕРКА СВЯЗИ\nНННН"));
        return d;
    }};
    // saving an attachment: a folder of saved files, sizes and dates in Russian
    list << Shot{QStringLiteral("filedialog_save"), []() -> QWidget * {
        freshOptions(0);
        const QString dir = QDir::current().filePath(QStringLiteral("Вложения"));
        QDir().mkpath(dir + QStringLiteral("/2026"));
        const QList<QPair<QString, int>> files{{QStringLiteral("акт.txt"), 122},
                                               {QStringLiteral("схема.png"), 1270},
                                               {QStringLiteral("отчет.pdf"), 2500000}};
        for (const auto &f : files) {
            QFile file(dir + QLatin1Char('/') + f.first);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(f.second, 'x'));
        }
        QFileDialog *d = newFileDialog(nullptr, QStringLiteral("Сохранение файла"),
                                       dir + QStringLiteral("/договор.doc"), QStringLiteral("Все (*.*)"),
                                       QFileDialog::AnyFile, QFileDialog::AcceptSave);
        d->setViewMode(QFileDialog::Detail);
        return d;
    }};
    // the questions before a typed body is replaced and before a forward without an address
    const QList<QStringList> asked{
        {"question_replace", "ЛОРВИ|Редактор", "Заменить текст в редакторе?"},
        {"question_resend_cks", "Пересылка телеграммы", "Не указан Индекс. Переслать телеграмму без индекса?"},
        {"question_resend_skk", "Пересылка телеграммы", "Не указан Номер. Переслать телеграмму без номера?"}};
    for (const QStringList &q : asked)
        list << Shot{q[0], [q]() { return question(q[2], q[1]); }};
    list << Shot{QStringLiteral("question_exit"),
                 []() { return question(QStringLiteral("Завершить приложение?")); }};
    list << Shot{QStringLiteral("question_instance"), []() {
                     return question(QStringLiteral("Приложение уже запущено. Остановить предыдущий экземпляр?"));
                 }};
    return list;
}

bool openBesideMainWindow(const QString &name)
{
    for (const char *open : {"main_", "io_", "sendtab_", "editor_", "confirm"})
        if (name.startsWith(QLatin1String(open)))
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installQtTranslation(app);
    QCoreApplication::setApplicationName(QStringLiteral("LORVI"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2026.10.20"));
    QStringList args = QCoreApplication::arguments();
    const bool check = args.removeAll(QStringLiteral("--check")) > 0;
    const bool inView = args.removeAll(QStringLiteral("--in-view")) > 0;
    const bool wholeWidth = args.removeAll(QStringLiteral("--whole-width")) > 0;
    liveFont = args.removeAll(QStringLiteral("--live")) > 0;
    const auto number = [&args](const QString &option, int &value) {
        const int at = args.indexOf(option);
        if (at > 0 && at + 1 < args.size()) {
            value = args.at(at + 1).toInt();
            args.erase(args.begin() + at, args.begin() + at + 2);
        }
    };
    int pointSize = 0;
    QSize screen(800, 600);
    const int screenAt = args.indexOf(QStringLiteral("--screen"));
    if (screenAt > 0 && screenAt + 1 < args.size()) {
        const QStringList wh = args.at(screenAt + 1).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh.at(0).toInt() > 0 && wh.at(1).toInt() > 0)
            screen = QSize(wh.at(0).toInt(), wh.at(1).toInt());
        args.erase(args.begin() + screenAt, args.begin() + screenAt + 2);
    }
    number(QStringLiteral("--font-correct"), fontCorrection);
    number(QStringLiteral("--point-size"), pointSize);
    if (pointSize > 0) {
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    State.basePointSize = QApplication::font().pointSize();
    QApplication::setStyle(createProgramStyle(State.basePointSize));
    if (!liveFont)
        applyFontCorrection(State.basePointSize, fontCorrection);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: screens OUTDIR [NAME-PREFIX] [--point-size N] [--font-correct N] [--live] [--check [--in-view] [--whole-width] [--screen WxH]]\n");
        return 2;
    }
    const QString out = QDir(args.at(1)).absolutePath();
    const QStringList prefixes = args.size() > 2 ? args.at(2).split(QLatin1Char(',')) : QStringList{QString()};
    QDir().mkpath(out);

    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    Options.appDir = work.path() + QLatin1Char('/');
    Time.update();
    Log.Load();
    sampleProtocol();

    int saved = 0;
    int problems = 0;
    for (const Shot &shot : shots()) {
        if (std::none_of(prefixes.begin(), prefixes.end(), [&shot](const QString &p) { return shot.name.startsWith(p); }))
            continue;
        // A live change finds open only the main window and the confirmations that stay open
        // beside it; every other window opens after it, at the new size.
        const bool open = openBesideMainWindow(shot.name);
        if (liveFont && !open)
            applyFontCorrection(State.basePointSize, fontCorrection);
        QWidget *w = shot.make();
        w->show();
        QTest::qWait(50);
        if (liveFont && open) {
            Options.fontSizeCorrect = fontCorrection;
            if (auto *window = qobject_cast<FormMain *>(w))
                window->updateTitles();
            else
                applyFontCorrection(State.basePointSize, fontCorrection);
            QTest::qWait(50);
        }
        if (check) {
            const bool mainWindow = qobject_cast<FormMain *>(w) != nullptr;
            const QStringList found = reachProblems(w, shot.name, screen, mainWindow, inView && mainWindow, wholeWidth);
            for (const QString &line : found)
                std::fprintf(stderr, "reach: %s\n", qPrintable(line));
            problems += found.size();
        }
        const QString file = out + QLatin1Char('/') + shot.name + QStringLiteral(".png");
        if (!w->grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        delete w;
        if (liveFont)
            applyFontCorrection(State.basePointSize, 0);
        ++saved;
    }
    return saved > 0 && problems == 0 ? 0 : 1;
}
