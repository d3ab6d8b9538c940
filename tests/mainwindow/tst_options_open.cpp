// The settings command of the main window: the access check, the settings dialog run modally,
// the thread calls by the change flags, the refreshes, the save and the restart after a change
// of the connection type. The modal dialogs are driven through their real buttons.
#include "core/CProtocol.h"
#include "core/CState.h"
#include "dialogs/CAccessOptionDialog.h"
#include "dialogs/COptionsDialog.h"
#include "mainwindow/COptionsThreadCalls.h"
#include "mainwindow/FormMain.h"
#include "tests/dialogs/optionsDialogFixture.h"
#include "widgets/CTlgTextEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

// Turns each setter, start, stop and restart call into one line of text, so a test can compare the
// whole list and so pins the order of the calls too. A query such as prfIsRunning leaves no line.
class ThreadRecorder : public COptionsThreadCalls
{
public:
    QStringList calls;
    // The answer prfIsRunning gives. The test sets it before the dialog opens; prfStart and
    // prfStop do not change it here.
    bool running = false;

    void tlgSetTcp(const QString &host, int port, bool server) override
    {
        calls << QStringLiteral("setTcp %1 %2 %3").arg(host).arg(port).arg(server);
    }
    void tlgSetVD3(const QString &sn, int baud, bool autodetect) override
    {
        calls << QStringLiteral("setVD3 %1 %2 %3").arg(sn).arg(baud).arg(autodetect);
    }
    void tlgRestart() override { calls << QStringLiteral("tlgRestart"); }
    void tlgSetChannelKey(const QString &key) override { calls << QStringLiteral("key ") + key; }
    void prfSetRN3(const QString &sn, int speedIndex, bool autodetect) override
    {
        calls << QStringLiteral("setRN3 %1 %2 %3").arg(sn).arg(speedIndex).arg(autodetect);
    }
    bool prfIsRunning() override { return running; }
    void prfRestart() override { calls << QStringLiteral("prfRestart"); }
    void prfStart() override { calls << QStringLiteral("prfStart"); }
    void prfStop() override { calls << QStringLiteral("prfStop"); }
};

// Owns the pending looks for modal dialogs of one test; deleting it cancels them.
QObject *pollContext = nullptr;

// Acts on the next modal dialog of class T once it is up; never blocks the dialog before it.
template <class T>
void whenModal(std::function<void(T &)> act, int triesLeft = 500)
{
    // The modal dialog runs its own event loop inside openOptions, and this timer fires there.
    // That is why a look has to be scheduled before the call that opens the dialog.
    QTimer::singleShot(10, pollContext, [act, triesLeft] {
        // qobject_cast gives null both when no modal dialog is up and when it is of another class,
        // so either case just leads to another look 10 ms later.
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            act(*d);
            return;
        }
        // Counting from 500 down to 0 gives about five seconds of looks before the search ends.
        if (triesLeft > 0) {
            whenModal<T>(act, triesLeft - 1);
        } else if (QWidget *w = QApplication::activeModalWidget()) {
            // Closing the stray dialog lets its event loop end, so the test goes on to its own
            // checks instead of hanging. With no dialog up the search ends silently.
            qWarning("an unexpected modal dialog: %s", w->metaObject()->className());
            w->close();
        }
    });
}

// Enters the code in the access prompt and applies it; then acts on the settings dialog.
void enterCode(const QString &code, std::function<void(COptionsDialog &)> then = nullptr)
{
    whenModal<CAccessOptionDialog>([code, then](CAccessOptionDialog &a) {
        // The look for the settings dialog is scheduled before Apply is pressed. While the prompt
        // is still up it does not match the class and simply repeats.
        if (then)
            whenModal<COptionsDialog>(then);
        QTest::keyClicks(a.lineEdit_Code, code);
        press(a.pushButton_Apply);
    });
}

// A fresh line may still be in the cache and not yet among the written lines, so both places are
// searched.
bool logged(const QString &text)
{
    return Log.lines.join(QString()).contains(text) || Log.cachedLine.contains(text);
}

// Reads the raw bytes, so that comparing the file before and after a command shows a change of
// order or format as well as of values.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

const QString refusedLine = QStringLiteral("Введен неверный код доступа к настройкам");

using Prepare = std::function<void()>;
using Edit = std::function<void(COptionsDialog &)>;

} // namespace

// The test data table stores its cells as QVariant, which needs std::function types declared as
// metatypes. The macro specialises a global Qt template, so it stands outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(Edit)

class TestOptionsOpen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void access_data();
    void access();
    void promptCancelled();
    void threadCalls_data();
    void threadCalls();
    void refreshes();
    void cryptogramKeepsItsLines();
    void connectionTypeRestart();
    void failedSaveNoRestart();

private:
    ThreadRecorder threads;
};

// Runs before each data row, not once per function. Log and State are global, so lines and flags
// left by the previous row would otherwise decide the next one.
void TestOptionsOpen::init()
{
    Log.lines.clear();
    Log.cachedLine.clear();
    State.closing = false;
    State.restartRequested = false;
    // Assigning a new value clears both the calls and the running flag, while the object keeps the
    // address that is registered on the next line.
    threads = ThreadRecorder();
    COptionsThreadCalls::setCurrent(&threads);
    pollContext = new QObject;
}

// Runs after a failed row too, so a look still pending there cannot press buttons in the next
// row's dialogs.
void TestOptionsOpen::cleanup()
{
    delete pollContext;
    pollContext = nullptr;
    COptionsThreadCalls::setCurrent(nullptr);
}

// The rows fix the rule for missing codes. With no admin code the user code opens everything; with
// no user code an empty entry opens the restricted dialog, but an empty entry does not pass where
// only a user code is set.
void TestOptionsOpen::access_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("opened"); // -1 none, 0 restricted, 1 full
    QTest::newRow("no codes") << "" << "" << "" << false << 1;
    QTest::newRow("admin code") << "u1" << "a2" << "a2" << true << 1;
    QTest::newRow("user code") << "u1" << "a2" << "u1" << true << 0;
    QTest::newRow("wrong code") << "u1" << "a2" << "x9" << true << -1;
    QTest::newRow("only admin, empty entry") << "" << "a2" << "" << true << 0;
    QTest::newRow("only user, user code") << "u1" << "" << "u1" << true << 1;
    QTest::newRow("only user, empty entry") << "u1" << "" << "" << true << -1;
}

void TestOptionsOpen::access()
{
    QFETCH(QString, user);
    QFETCH(QString, admin);
    QFETCH(QString, entry);
    QFETCH(bool, prompt);
    QFETCH(int, opened);

    OptionsDialogFixture fx;
    fx.loadDefaults();
    Options.accessCodeUser = user;
    Options.accessCodeAdmin = admin;
    FormMain w;
    // Stays -1 if the settings dialog does not come up, which is the value the table uses for a
    // refused entry.
    int seen = -1;
    auto onDialog = [&seen, &w](COptionsDialog &d) {
        seen = d.fullAccess ? 1 : 0;
        QCOMPARE(d.tabWidget->count(), d.fullAccess ? 9 : 5);
        QCOMPARE(d.parentWidget(), &w);
        press(d.pushButton_Cancel);
    };
    // Without codes no prompt appears, so the look goes straight for the settings dialog.
    if (prompt)
        enterCode(entry, onDialog);
    else
        whenModal<COptionsDialog>(onDialog);
    w.openOptions();
    QTest::qWait(50); // a dialog that was not expected would still be caught
    QCOMPARE(seen, opened);
    // The refusal line has to appear exactly in the rows where no settings dialog opened.
    QCOMPARE(logged(refusedLine), opened < 0);
    // The code typed must not reach the protocol. An empty entry is skipped because every string
    // contains the empty string.
    if (!entry.isEmpty())
        QVERIFY(!logged(entry));
    QCOMPARE(threads.calls, QStringList());
}

void TestOptionsOpen::promptCancelled()
{
    OptionsDialogFixture fx;
    fx.loadFixture();
    FormMain w;
    const QString title = w.windowTitle();
    // Changed after the window took its title, so a title that stays the same proves the cancelled
    // prompt ended the command before the titles were refreshed.
    Options.mainTitle = QStringLiteral("Другой узел");
    whenModal<CAccessOptionDialog>([](CAccessOptionDialog &a) { press(a.pushButton_Cancel); });
    w.openOptions();
    QCOMPARE(w.windowTitle(), title);
    QVERIFY(!logged(refusedLine));

    // The settings dialog cancelled: the titles only; no thread call and no save.
    const QByteArray file = fileBytes(fx.iniPath());
    enterCode(QStringLiteral("2222"), [](COptionsDialog &d) {
        d.lineEdit_Host->setText(QStringLiteral("9.9.9.9"));
        press(d.pushButton_Cancel);
    });
    w.openOptions();
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Другой узел")));
    QCOMPARE(threads.calls, QStringList());
    QCOMPARE(fileBytes(fx.iniPath()), file);
}

// prepare runs before the window is built and edit runs inside the settings dialog. The expected
// list begins with the key in every row, because a save hands over the key even when nothing was
// changed, and the setter comes before the restart or start that follows it.
void TestOptionsOpen::threadCalls_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<bool>("running");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("calls");

    const QString key = QStringLiteral("key 0A1B2C3D4E5F");
    const Prepare nothing = [] {};
    QTest::newRow("unchanged") << true << nothing << false << Edit([](COptionsDialog &) {}) << QStringList{key};
    QTest::newRow("key only") << true << nothing << false
                              << Edit([](COptionsDialog &d) { d.lineEdit_key->setText(QStringLiteral("77")); })
                              << QStringList{QStringLiteral("key 77")};
    QTest::newRow("host") << true << nothing << false
                          << Edit([](COptionsDialog &d) { d.lineEdit_Host->setText(QStringLiteral("10.0.0.1")); })
                          << QStringList{key, QStringLiteral("setTcp 10.0.0.1 6001 0"), QStringLiteral("tlgRestart")};
    // The options start on TCP, so clicking the COM group moves the line to the adapter: serial
    // number, speed 100 and autodetection off, then the restart.
    QTest::newRow("to the adapter") << true << nothing << false
                                    << Edit([](COptionsDialog &d) { clickGroup(d.groupBox_COM); })
                                    << QStringList{key, QStringLiteral("setVD3 10234567 100 0"),
                                                   QStringLiteral("tlgRestart")};
    QTest::newRow("perforator off") << true << nothing << true
                                    << Edit([](COptionsDialog &d) { clickGroup(d.groupBox_Prf); })
                                    << QStringList{key, QStringLiteral("prfStop")};
    // The option is cleared first, so the click on the group switches the perforator on. Its
    // thread is not running, hence prfStart and not prfRestart.
    QTest::newRow("perforator newly on")
        << true << Prepare([] { Options.usePrf = false; }) << false
        << Edit([](COptionsDialog &d) { clickGroup(d.groupBox_Prf); })
        << QStringList{key, QStringLiteral("setRN3 20000042 2 1"), QStringLiteral("prfStart")};
    // The speed travels as the index of the combo box: 2 in the row above, 0 after this edit. The
    // thread is already running, so it is restarted.
    QTest::newRow("perforator speed while running")
        << true << nothing << true << Edit([](COptionsDialog &d) { d.comboBox_prfBaud->setCurrentIndex(0); })
        << QStringList{key, QStringLiteral("setRN3 20000042 0 1"), QStringLiteral("prfRestart")};
}

void TestOptionsOpen::threadCalls()
{
    QFETCH(bool, tcp);
    QFETCH(Prepare, prepare);
    QFETCH(bool, running);
    QFETCH(Edit, edit);
    QFETCH(QStringList, calls);

    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS, tcp);
    // Has to follow loadFixture, which fills Options and would overwrite the change, and to
    // precede the window, which is built from them.
    prepare();
    threads.running = running;
    FormMain w;
    w.show();
    enterCode(QStringLiteral("2222"), [edit](COptionsDialog &d) {
        edit(d);
        press(d.pushButton_Save);
    });
    w.openOptions();
    QCOMPARE(threads.calls, calls);
    // None of these changes touches the connection type, so the window stays open and no restart
    // is asked for.
    QVERIFY(w.isVisible());
    QVERIFY(!State.closing);
    // Saved: the file holds the dialog's values.
    QSettings s(fx.iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("CONNECT/TcpMode")).toBool(), Options.TcpMode);
    QCOMPARE(s.value(QStringLiteral("CONNECT/usePrf")).toBool(), Options.usePrf);
    QCOMPARE(s.value(QStringLiteral("TAVR/key")).toString(), Options.key);
}

void TestOptionsOpen::refreshes()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeSKK);
    // With both codes empty the prompt is left out and the settings dialog is the first to appear.
    Options.accessCodeUser.clear();
    Options.accessCodeAdmin.clear();
    FormMain w;
    w.show();
    whenModal<COptionsDialog>([](COptionsDialog &d) {
        d.lineEdit_CategoryList->setText(QStringLiteral("A,,B"));
        d.checkBox_enableAttachFiles->setChecked(false);
        d.spinBox_protocolStringWidth->setValue(50);
        d.spinBox_editorStringWidth->setValue(45);
        d.lineEdit_AO->setText(QStringLiteral("654321 UZEL RF"));
        press(d.pushButton_Save);
    });
    w.openOptions();
    // "A,,B" gives three entries: the empty one between the commas is kept as a choice.
    QCOMPARE(w.editorCategory->count(), 3);
    QCOMPARE(w.editorCategory->itemText(1), QString());
    QCOMPARE(w.editorCategory->itemText(2), QStringLiteral("B"));
    // isHidden tells whether the button itself was hidden. isVisible would also be false for a
    // button on a tab that is not shown.
    QVERIFY(w.buttonEditorAttach->isHidden());
    QVERIFY(w.buttonInputSaveAttach->isHidden());
    QCOMPARE(Log.lineWidthLimit, 50);
    QVERIFY(!w.editorCheckBoxCrypto->isEnabled()); // registers are removed from input files
    QCOMPARE(w.editorText->maxLineLength, 45);
    QVERIFY(w.editorText->wordWrap);
    // The channel name is the first word of the AO field: "654321 UZEL RF" gives "654321".
    QCOMPARE(State.channelName, QStringLiteral("654321"));
    QVERIFY(!w.buttonEditorToPrf->isHidden());
}

void TestOptionsOpen::cryptogramKeepsItsLines()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS);
    Options.accessCodeUser.clear();
    Options.accessCodeAdmin.clear();
    // With register removal on, the refresh disables the cryptogram box, as refreshes() checks, so
    // it is turned off here.
    Options.removeRegisterInInputFiles = false;
    Options.editorEnableStringWidth = false;
    FormMain w;
    w.editorCheckBoxCrypto->setEnabled(true);
    w.editorCheckBoxCrypto->setChecked(true);
    w.editorText->setMaxLineLength(0);
    // Ten groups of five digits and nine blanks make 59 characters, more than the width of 40 set
    // below, so an applied limit would show up as a line break.
    w.editorText->setPlainText(QStringLiteral("12345 67890 12345 67890 12345 67890 12345 67890 12345 67890"));
    whenModal<COptionsDialog>([](COptionsDialog &d) {
        d.groupBox_editorEnableStringWidth->setChecked(true);
        d.spinBox_editorStringWidth->setValue(40);
        press(d.pushButton_Save);
    });
    w.openOptions();
    QVERIFY(w.editorCheckBoxCrypto->isChecked());
    QCOMPARE(w.editorText->maxLineLength, 0);
    QCOMPARE(w.editorText->toPlainText().count(QLatin1Char('\n')), 0);

    // Out of the cryptogram mode the new width applies and the text is re-flowed.
    w.editorCheckBoxCrypto->setChecked(false);
    // Nothing is edited this time: the width of 40 is already in the options from the first save,
    // and saving again applies it.
    whenModal<COptionsDialog>([](COptionsDialog &d) { press(d.pushButton_Save); });
    w.openOptions();
    QCOMPARE(w.editorText->maxLineLength, 40);
    QVERIFY(w.editorText->toPlainText().count(QLatin1Char('\n')) >= 1);
}

void TestOptionsOpen::connectionTypeRestart()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS, false);
    FormMain w;
    w.show();
    // The answer to the question about the restart, queued before the save that asks it.
    fx.prompt.answers << true;
    enterCode(QStringLiteral("2222"), [](COptionsDialog &d) {
        d.comboBox_ConnectType->setCurrentIndex(ProcessModeSKK);
        press(d.pushButton_Save);
    });
    w.openOptions();
    QSettings s(fx.iniPath(), QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("CONNECT/processMode")).toInt(), 1);
    // The test changes only the connection type in the dialog; the speed of 50 is written along
    // with it.
    QCOMPARE(s.value(QStringLiteral("CONNECT/tlgBaud")).toInt(), 50);
    // The running program keeps the old type in memory. The new one is in the file alone and takes
    // effect after the restart.
    QCOMPARE(Options.processMode, 0);
    QVERIFY(State.closing);
    QVERIFY(State.restartRequested);
    QVERIFY(!w.isVisible());
}

void TestOptionsOpen::failedSaveNoRestart()
{
    OptionsDialogFixture fx;
    fx.loadFixture(ProcessModeCKS, false);
    // A directory under the same name makes the write fail for any user, while a file without
    // write permission would still be writable for root.
    QVERIFY(QFile::remove(fx.iniPath()));
    QVERIFY(QDir().mkdir(fx.iniPath())); // the settings file cannot be written
    FormMain w;
    w.show();
    fx.prompt.answers << true;
    enterCode(QStringLiteral("2222"), [](COptionsDialog &d) {
        d.comboBox_ConnectType->setCurrentIndex(ProcessModeSKK);
        press(d.pushButton_Save);
    });
    w.openOptions();
    // The operator was asked and said yes, yet no restart follows: the failed save outweighs the
    // answer.
    QCOMPARE(fx.prompt.count(QStringLiteral("question")), 1);
    QVERIFY(logged(QStringLiteral("Не удалось записать файл настроек")));
    QVERIFY(!State.closing);
    QVERIFY(!State.restartRequested);
    QVERIFY(w.isVisible());
}

QTEST_MAIN(TestOptionsOpen)
#include "tst_options_open.moc"
