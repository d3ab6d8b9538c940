// Renders the program's windows offscreen to PNG files, for looking at them without a display:
//
//   screens OUTDIR [NAME-PREFIX]
//
// Runs in a fresh temporary working directory with the built-in settings (as a first start).
// Each shot below builds its widget, shows it at its own size, and saves OUTDIR/<name>.png;
// with a prefix only the shots whose name begins with it. To add a window or dialog, append a
// shot to the list in shots(): a name and a function that returns the widget (deleted after
// it is saved) — set Options first when the picture depends on them.
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "dialogs/CAboutDialog.h"
#include "dialogs/CAccessOptionDialog.h"
#include "dialogs/CEditCounterDialog.h"
#include "dialogs/COptionsDialog.h"
#include "dialogs/CPerforatorInDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CPrintTxtDialog.h"
#include "maintenance/CFWUpdateDialog.h"
#include "maintenance/CVDNConfigDialog.h"
#include "mainwindow/FormMain.h"
#include "platform/CPortEnumerator.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QPushButton>
#include <QTextEdit>
#include <QDir>
#include <QLocale>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

// Qt's offscreen platform keeps a few objects to the end of the process; not ours to report.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

struct Shot
{
    QString name;
    std::function<QWidget *()> make;
};

// A fresh settings store for one shot: built-in values, then the caller's changes.
void freshOptions(int processMode)
{
    Options.Load();
    Options.processMode = processMode;
    Options.usePrf = true;
    Options.enableAttachFiles = true;
}

QList<Shot> shots()
{
    QList<Shot> list;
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
                             w->resize(1000, 640);
                             w->setAutomaticInterface();
                             w->tabWidget->setCurrentIndex(tab);
                             return w;
                         }};
        }
    }
    list << Shot{QStringLiteral("vdnconfig"), []() -> QWidget * {
        freshOptions(0);
        return new CVDNConfigDialog(nullptr, QStringLiteral("30000001"));
    }};
    // after a read of an adapter in the IP-TLG mode, with the log pane open
    list << Shot{QStringLiteral("vdnconfig_iptlg"), []() -> QWidget * {
        freshOptions(0);
        auto *d = new CVDNConfigDialog(nullptr, QStringLiteral("30000001"));
        d->comboBox_SysMode->setCurrentIndex(1);
        d->textEdit_Log->show();
        d->log(QStringLiteral("*** Read"));
        d->log(QStringLiteral(" Open /dev/ttyUSB0"));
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
    const QString sample = QStringLiteral("ЗЦЗЦ 123 МОСКВА 45 12 1200\r\nПРОВЕРКА СВЯЗИ\r\nНННН");
    list << Shot{QStringLiteral("printtxt"), [sample]() -> QWidget * {
        freshOptions(0);
        auto *d = new CPrintTxtDialog(nullptr);
        d->setText(sample);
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
    return list;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("windows")));
    QCoreApplication::setApplicationName(QStringLiteral("LORVI"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2026.10.20"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: screens OUTDIR [NAME-PREFIX]\n");
        return 2;
    }
    const QString out = QDir(args.at(1)).absolutePath();
    const QString prefix = args.size() > 2 ? args.at(2) : QString();
    QDir().mkpath(out);

    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    Options.appDir = work.path() + QLatin1Char('/');
    Time.update();
    Log.Load();

    int saved = 0;
    for (const Shot &shot : shots()) {
        if (!shot.name.startsWith(prefix))
            continue;
        QWidget *w = shot.make();
        w->show();
        QTest::qWait(50);
        const QString file = out + QLatin1Char('/') + shot.name + QStringLiteral(".png");
        if (!w->grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        delete w;
        ++saved;
    }
    return saved > 0 ? 0 : 1;
}
