// The main window's small commands: counter corrections from the status panel, the operator
// selector, the user manual and the About box.
#include "formmain_fixture.h"

#include "dialogs/CAboutDialog.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentListsListDialog.h"
#include "dialogs/CEditCounterDialog.h"
#include "dialogs/COperatorListDialog.h"
#include "tests/support/ModalScript.h"
#include "widgets/CLabelClickable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>

namespace {

// Stands in for the desktop's viewer of local files.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of arrival, so a test can compare both the number of openings and the last
    // address.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name as a string, so it has to stay a slot with this
    // exact name and a single QUrl argument.
    void openUrl(const QUrl &url) { urls << url; }
};

// Closes any modal dialog that comes up and counts it.
struct ModalGuard
{
    int seen = 0;
    // The zero timer fires on the next pass of an event loop, which may be the dialog's own loop
    // while the click that opened it is still blocked. One call covers one dialog, so arm again
    // before the next click. The guard must outlive the timer, because the lambda holds its
    // address.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                ++seen;
                w->close();
            }
        });
    }
};

QString manualPath(const WindowEnv &env)
{
    // No test here sets manualFileName, so this path has to match the one the settings hold after
    // env.reset(). Otherwise the window would not find the file and actionUserManual would stay
    // null.
    return env.dir.path() + QStringLiteral("/docs/LORVI. Руководство пользователя.pdf");
}

} // namespace

// The tests act as the operator: they click labels or trigger actions and then read State, Options
// and the protocol text. A modal dialog blocks the call that opens it, so its handler is
// registered with whenModal before the click and works inside the dialog's own event loop. Checks
// after the click therefore see the finished result.
class TestFormMainCommands : public QObject
{
    Q_OBJECT

    WindowEnv env;

private slots:
    void initTestCase()
    {
        // Runs once before the tests; about() finds this name in the title of the box.
        QCoreApplication::setApplicationName(QStringLiteral("LORVI"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2026.10.20"));
    }

    void correctCounter_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        // The two log lines are worded and punctuated differently and are compared letter by
        // letter, so each row carries its own text.
        QTest::newRow("received") << true << "Принято телеграмм"
                                  << "Оператор изменил количество принятых телеграмм: 12 на 15";
        QTest::newRow("sent") << false << "Передано телеграмм"
                              << "Оператор изменил количество переданых телеграмм 12 на 15";
    }

    // CKS, manual mode: the operator types the new count; it is logged and in the state file
    // at once.
    void correctCounter()
    {
        QFETCH(bool, received);
        QFETCH(QString, title);
        QFETCH(QString, line);
        env.reset(0);
        State.manual = true;
        // The counter under test starts at 12, the other at 3 or 4. With different values a
        // correction that went to the wrong counter would show in the checks below.
        State.PK_in = received ? 12 : 3;
        State.PK_out = received ? 4 : 12;
        FormMain w;
        whenModal<CEditCounterDialog>([&](CEditCounterDialog *d) {
            QCOMPARE(d->windowTitle(), title);
            QCOMPARE(d->spinBox->value(), 12);
            // Without the selection the typed digits would be added to the 12 instead of replacing
            // it.
            d->spinBox->selectAll();
            QTest::keyClicks(d->spinBox, QStringLiteral("15"));
            QTest::mouseClick(d->buttonApply, Qt::LeftButton);
        });
        QTest::mouseClick(received ? w.labelPKin : w.labelPKout, Qt::LeftButton);
        QCOMPARE(received ? State.PK_in : State.PK_out, 15);
        QCOMPARE(received ? State.PK_out : State.PK_in, received ? 4 : 3);
        QVERIFY2(protocolText().contains(line), qPrintable(protocolText()));
        // A separate QSettings object reads the file while the window is still open, which shows
        // that the correction was written at once and not on closing.
        QSettings state(env.dir.filePath(QStringLiteral("lorvi_state.ini")), QSettings::IniFormat);
        QCOMPARE(state.value(QStringLiteral("STATE/PK_in")).toInt(), State.PK_in);
        QCOMPARE(state.value(QStringLiteral("STATE/PK_out")).toInt(), State.PK_out);
    }

    // A cancelled correction changes and writes nothing.
    void cancelledCorrection()
    {
        env.reset(0);
        State.manual = true;
        State.PK_in = 12;
        // Removed before the window is built, so its absence at the end shows that neither the
        // constructor nor the cancelled dialog wrote it.
        QFile::remove(env.dir.filePath(QStringLiteral("lorvi_state.ini")));
        FormMain w;
        whenModal<CEditCounterDialog>([](CEditCounterDialog *d) {
            d->spinBox->selectAll();
            QTest::keyClicks(d->spinBox, QStringLiteral("15"));
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w.labelPKin, Qt::LeftButton);
        QCOMPARE(State.PK_in, 12);
        QVERIFY(!protocolText().contains(QStringLiteral("Оператор изменил")));
        QVERIFY(!QFile::exists(env.dir.filePath(QStringLiteral("lorvi_state.ini"))));
    }

    // A correction needs mode 0 and manual operation together. The first row lacks manual
    // operation, the other two lack the mode.
    void noCorrectionOutsideCksManual_data()
    {
        QTest::addColumn<int>("processMode");
        QTest::addColumn<bool>("manual");
        QTest::newRow("CKS automatic") << 0 << false;
        QTest::newRow("SKK manual") << 1 << true;
        QTest::newRow("direct manual") << 2 << true;
    }

    void noCorrectionOutsideCksManual()
    {
        QFETCH(int, processMode);
        QFETCH(bool, manual);
        env.reset(processMode);
        State.manual = manual;
        State.PK_in = 12;
        State.PK_out = 12;
        FormMain w;
        ModalGuard guard;
        guard.arm();
        QTest::mouseClick(w.labelPKin, Qt::LeftButton);
        // The first timer is used up after one shot, so the second click needs its own.
        guard.arm();
        QTest::mouseClick(w.labelPKout, Qt::LeftButton);
        // Gives the armed timers an event loop to run in; when no dialog opens, the clicks alone
        // may not provide one, and the count would be 0 without anyone having looked.
        QTest::qWait(20);
        QCOMPARE(guard.seen, 0);
        QCOMPARE(State.PK_in, 12);
        QCOMPARE(State.PK_out, 12);
    }

    // The selector follows the settings; filling it emits nothing; a vanished last operator
    // is reported and reset.
    void operatorSelector()
    {
        env.reset(0);
        Options.useOperators = true;
        Options.listOperators.clear();
        Options.lastOperator = QStringLiteral("-");
        FormMain w;
        // Attached after construction, so the first filling is not counted but the refills below
        // are.
        QSignalSpy changed(w.editorOperatorList, &QComboBox::currentTextChanged);

        w.checkOperatorList();
        QVERIFY(w.actionOperators->isVisible());
        QVERIFY(w.editorOperatorList->isHidden());
        // An empty book still leaves the "-" entry, which stands for no operator.
        QCOMPARE(w.editorOperatorList->count(), 1);

        Options.listOperators = QStringList{QStringLiteral("ИВАНОВ"), QStringLiteral("ПЕТРОВ")};
        Options.lastOperator = QStringLiteral("ПЕТРОВ");
        w.checkOperatorList();
        QVERIFY(!w.editorOperatorList->isHidden());
        QCOMPARE(w.editorOperatorList->count(), 3);
        QCOMPARE(w.editorOperatorList->itemText(0), QStringLiteral("-"));
        QCOMPARE(w.editorOperatorList->currentText(), QStringLiteral("ПЕТРОВ"));
        QVERIFY(!protocolText().contains(QStringLiteral("Оператор не указан")));

        // The book now lacks the operator that lastOperator names. The next check falls back to
        // "-" and logs it, and the selector shrinks from three entries to two.
        Options.listOperators.removeOne(QStringLiteral("ПЕТРОВ"));
        w.checkOperatorList();
        QCOMPARE(Options.lastOperator, QStringLiteral("-"));
        QVERIFY(protocolText().contains(QStringLiteral("Оператор не указан ")));
        QCOMPARE(w.editorOperatorList->count(), 2);
        // Covers the three refills so far. The selected text changed from "-" to a name and back,
        // yet no signal may go out, or listeners would take it for the operator's own choice.
        QCOMPARE(changed.count(), 0);

        Options.useOperators = false;
        w.checkOperatorList();
        QVERIFY(!w.actionOperators->isVisible());
        QVERIFY(w.editorOperatorList->isHidden());
    }

    // The operator removes the current operator in the book and saves: the selector loses
    // him, and the last operator is reset with its line.
    void operatorBook()
    {
        env.reset(0);
        Options.useOperators = true;
        Options.listOperators = QStringList{QStringLiteral("ИВАНОВ"), QStringLiteral("ПЕТРОВ")};
        Options.lastOperator = QStringLiteral("ПЕТРОВ");
        FormMain w;
        QCOMPARE(w.editorOperatorList->currentText(), QStringLiteral("ПЕТРОВ"));
        // One prepared answer for the one question expected, which the size of prompt.calls
        // confirms afterwards.
        env.prompt.answers = {true};
        whenModal<COperatorListDialog>([&](COperatorListDialog *d) {
            QCOMPARE(d->parentWidget(), &w);
            // Editing is switched on first, as the operator would do it before removing a row.
            QTest::mouseClick(d->checkBoxEditing, Qt::LeftButton);
            const QList<QTableWidgetItem *> found = d->table->findItems(QStringLiteral("ПЕТРОВ"), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            d->table->setCurrentItem(found.first());
            QTest::mouseClick(d->buttonRemoveRow, Qt::LeftButton);
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        // Returns after the dialog has closed, so the checks below see the saved book and the
        // refilled selector.
        w.actionOperators->trigger();
        QCOMPARE(env.prompt.calls.size(), 1);
        QCOMPARE(Options.listOperators, QStringList{QStringLiteral("ИВАНОВ")});
        QCOMPARE(Options.lastOperator, QStringLiteral("-"));
        QVERIFY(protocolText().contains(QStringLiteral("Оператор не указан ")));
        QCOMPARE(w.editorOperatorList->count(), 2);
        QCOMPARE(w.editorOperatorList->currentText(), QStringLiteral("-"));
    }

    // The subscriber books open for editing, with the window as parent.
    void addressBooks()
    {
        // The two entries appear in the settings menu of mode 1, as perMode in
        // tst_formmain_build.cpp lists them.
        env.reset(1);
        FormMain w;
        // The checks inside the handlers run only if a dialog really opens; the count shows that
        // both did.
        int opened = 0;
        whenModal<CAbonentListDialog>([&](CAbonentListDialog *d) {
            ++opened;
            QCOMPARE(d->parentWidget(), &w);
            QVERIFY(!d->selectMode);
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        w.actionAbonents->trigger();
        whenModal<CAbonentListsListDialog>([&](CAbonentListsListDialog *d) {
            ++opened;
            QCOMPARE(d->parentWidget(), &w);
            QVERIFY(!d->selectMode);
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        w.actionAbonentLists->trigger();
        QCOMPARE(opened, 2);
    }

    // With the manual present the menu entry hands its local URL to the desktop; a manual
    // deleted since is reported with its path and nothing is opened.
    void userManual()
    {
        env.reset(0);
        QVERIFY(QDir(env.dir.path()).mkpath(QStringLiteral("docs")));
        // The file must be there before the window is built, since the constructor decides whether
        // the menu entry exists.
        QFile pdf(manualPath(env));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
        pdf.close();
        UrlRecorder viewer;
        // From here on file addresses go to the recorder instead of a real viewer. The handler is
        // taken off at the end because the recorder is a local object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "openUrl");
        FormMain w;
        QVERIFY(w.actionUserManual);
        w.actionUserManual->trigger();
        QCOMPARE(viewer.urls, QList<QUrl>{QUrl::fromLocalFile(manualPath(env))});

        // The menu entry outlives the file, so triggering it has to look for the manual again.
        QVERIFY(QFile::remove(manualPath(env)));
        w.actionUserManual->trigger();
        // Still the one address from the first opening.
        QCOMPARE(viewer.urls.size(), 1);
        QVERIFY2(protocolText().contains(manualPath(env)), qPrintable(protocolText()));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void about_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("menu entry") << true;
        QTest::newRow("bar's ? without a manual") << false;
    }

    void about()
    {
        QFETCH(bool, manual);
        env.reset(0);
        // Clears away a manual that an earlier test or row may have left, so that the second row
        // starts without one.
        QFile::remove(manualPath(env));
        if (manual) {
            QVERIFY(QDir(env.dir.path()).mkpath(QStringLiteral("docs")));
            QFile pdf(manualPath(env));
            // Opening for writing already creates the file; its content does not matter for the
            // menu.
            QVERIFY(pdf.open(QIODevice::WriteOnly));
        }
        FormMain w;
        QCOMPARE(w.actionUserManual != nullptr, manual);
        bool shown = false;
        whenModal<CAboutDialog>([&](CAboutDialog *d) {
            shown = true;
            QCOMPARE(d->parentWidget(), &w);
            QCOMPARE(d->windowTitle(), QStringLiteral("О программе LORVI"));
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        // The same action is used in both rows, whether it sits in the "?" menu or is the "?"
        // itself.
        w.actionAbout->trigger();
        QVERIFY(shown);
    }
};

QTEST_MAIN(TestFormMainCommands)
#include "tst_formmain_commands.moc"
