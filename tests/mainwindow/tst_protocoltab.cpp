// The protocol tab as the operator works it, offscreen: typing to the line, Ctrl commands and
// navigation keys on the protocol view, the window keys, the procedure buttons, the line
// prompts, the protocol menu, the clipboard and a file to the line.
#include "formmain_fixture.h"

#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/channelEvents.h"
#include "core/CSound.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "dialogs/CStringDialog.h"
#include "dialogs/CTextDialog.h"
#include "mainwindow/CProtocolWidget.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>

#include <memory>

namespace {

// The buffer is shared with the line thread, so it is read under its mutex and returned as a copy
// that can be compared after the lock is gone.
QString queued()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return TlgThread.sendBuffer.text;
}

// Replaces the waiting text directly, past the filtering that typed text goes through. Tests use
// it to see whether a key appends to the queue, replaces it or leaves it alone.
void setQueued(const QString &text)
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    TlgThread.sendBuffer.text = text;
}

// Takes the key code and the text apart, so that a test can send Cyrillic letters, control
// characters, or a key such as Home that has no text.
void key(QWidget *w, int code, const QString &text = QString(),
         Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key(code), text, mods);
}

// Works for the letter keys A to Z: Ctrl+E gives 5 and Ctrl+L gives 12.
void ctrl(QWidget *w, int code)
{
    // a keyboard gives the control character as the text of a Ctrl+letter
    key(w, code, QString(QChar(code - Qt::Key_A + 1)), Qt::ControlModifier);
}

// Goes through real mouse events, which a disabled button ignores. Tests therefore enable a button
// first where the channel state may have disabled it.
void press(QPushButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Closes the menu the next context-menu request opens.
void closeNextMenu()
{
    // Has to be armed before the request: a menu that runs its own event loop would hold up the
    // test until it is closed. If no popup is up when the timer fires, nothing happens.
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
}

QString fixture(const QString &name)
{
    return QStringLiteral(LORVI_FIXTURES_DIR "/codepage/") + name;
}

} // namespace

class TestProtocolTab : public QObject
{
    Q_OBJECT

    WindowEnv env;
    std::unique_ptr<FormMain> w;

    // A shown window in manual mode for processMode, with n protocol lines to scroll over.
    CProtocolWidget *open(int processMode, int lines = 0)
    {
        // The reset comes first so that the values set after it stand, and the protocol lines are
        // added before the window is built over them.
        env.reset(processMode);
        State.manual = true;
        TlgThread.protectedMode = false;
        for (int i = 0; i < lines; ++i)
            Log.addCacheServiceString(QStringLiteral("СТРОКА %1").arg(i), ProtocolInfo, false);
        w.reset(new FormMain);
        w->resize(1000, 640);
        w->show();
        // A window that is not exposed in time gives null, which is why each caller checks the
        // result before using the view.
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        // as with the line up: the buttons follow the channel state only
        for (QFrame *panel : {w->protocolPanelCKS, w->protocolPanelSKK, w->protocolPanelDirect})
            if (panel)
                panel->setEnabled(true);
        // Takes the lines added above into the view and puts it at the end, so each test starts
        // from the same scroll position.
        w->protocolWidget->checkShowListAndCorrectScroll(true);
        w->protocolWidget->reset();
        return w->protocolWidget;
    }

    // Searches the text whatever its line type. Where the type matters, the tests use loggedAs.
    bool logged(const QString &text) const { return protocolText().contains(text); }
    // A service line of the type holding the text (written, or cached to be written).
    static bool loggedAs(const QString &text, ProtocolTypes type)
    {
        // A written line carries its type as its first character. The cached line does not, so its
        // type is compared separately through cachedType.
        for (const QString &line : qAsConst(Log.lines))
            if (line.startsWith(QChar(type)) && line.contains(text))
                return true;
        return Log.cachedType == type && Log.cachedLine.contains(text);
    }

private slots:
    // The window goes after each row, before the next open() resets the environment. The clipboard
    // belongs to the whole application and would change what the protocol menu shows in a later
    // test.
    void cleanup()
    {
        w.reset();
        QApplication::clipboard()->clear();
    }

    void typing_data();
    void typing();
    void typingBlocked_data();
    void typingBlocked();
    void escape();
    void escapeDuringFileSend_data();
    void escapeDuringFileSend();
    void ctrlCommands_data();
    void ctrlCommands();
    void protectedMode_data();
    void protectedMode();
    void shortTest_data();
    void shortTest();
    void windowKeys();
    void fontSize();
    void fontStepsKeepTheEnd();
    void buttons_data();
    void buttons();
    void dial();
    void linePrompts();
    void clipboard_data();
    void clipboard();
    void menuVisibility();
    void punchSelection();
    void fileCancelled();
    void fileCodePages();
    void fileCommands();
    void fileUnreadable();
    void fileDirectory();
};

// The rows fix what a key becomes: letters go out in upper case, Enter as CR LF, and a character
// outside the alphabet is dropped. The result column is the whole queue after one key.
void TestProtocolTab::typing_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("national");
    QTest::addColumn<QString>("result");
    QTest::newRow("latin lower") << int(Qt::Key_A) << "a" << 0 << 0 << "A";
    // Qt gives letter keys the Unicode value of the capital: 0x041F is П, while the text is the
    // small letter actually typed.
    QTest::newRow("cyrillic lower") << 0x041F << QStringLiteral("п") << 0 << 0 << QStringLiteral("П");
    QTest::newRow("shifted") << int(Qt::Key_B) << "B" << int(Qt::ShiftModifier) << 0 << "B";
    QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << 0 << 0 << "\r\n";
    QTest::newRow("at alone") << int(Qt::Key_At) << "@" << 0 << 0 << "@";
    QTest::newRow("outside the alphabet") << int(Qt::Key_AsciiTilde) << "~" << 0 << 0 << "";
    QTest::newRow("main digit") << int(Qt::Key_5) << "5" << 0 << 0 << "5";
    // The same key code as the row above. Only the keypad modifier differs, and it keeps the digit
    // out of the queue.
    QTest::newRow("keypad digit") << int(Qt::Key_5) << "5" << int(Qt::KeypadModifier) << 0 << "";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "\r" << int(Qt::KeypadModifier) << 0 << "";
    // With the national language on, the letter is replaced by three question marks; with it off,
    // it is dropped like any other foreign character.
    QTest::newRow("tatar masked") << 0x04D8 << QStringLiteral("ә") << 0 << 1 << "???";
    QTest::newRow("tatar without the language") << 0x04D8 << QStringLiteral("ә") << 0 << 0 << "";
}

// A key typed in the protocol view in manual mode, one at a time.
void TestProtocolTab::typing()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, mods);
    QFETCH(int, national);
    QFETCH(QString, result);
    CProtocolWidget *view = open(ProcessModeDirect);
    QVERIFY(view);
    // Set after open(), which resets the environment, and before the key is sent.
    Options.nationalLanguageUse = national;
    key(view, code, text, Qt::KeyboardModifiers(mods));
    QCOMPARE(queued(), result);
}

// Two separate reasons to block typing: the first row is out of manual mode, the second is in it
// but with the short test running.
void TestProtocolTab::typingBlocked_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("shortTest");
    QTest::newRow("automatic") << false << false;
    QTest::newRow("short test") << true << true;
}

// Automatic mode and the short test queue nothing typed and take no Ctrl command, but the
// view still moves.
void TestProtocolTab::typingBlocked()
{
    QFETCH(bool, manual);
    QFETCH(bool, shortTest);
    // 200 lines are more than the view can show, so there is something to scroll.
    CProtocolWidget *view = open(ProcessModeDirect, 200);
    QVERIFY(view);
    State.manual = manual;
    State.shortTest = shortTest;
    typeText(view, QStringLiteral("abc\r"));
    ctrl(view, Qt::Key_L);
    QCOMPARE(queued(), QString());
    const int end = view->scrollBar->maximum();
    // With no scroll range the checks on Home and Up would pass without proving anything.
    QVERIFY(end > 0);
    key(view, Qt::Key_Home);
    QCOMPARE(view->scrollBar->value(), 0);
    key(view, Qt::Key_Down);
    QCOMPARE(view->scrollBar->value(), 1);
    key(view, Qt::Key_PageDown);
    // The scroll bar counts lines: Down moved it from 0 to 1, and a page adds the number of
    // visible rows.
    QCOMPARE(view->scrollBar->value(), 1 + view->visibleRows);
    // PageUp takes the page back and Up the single line, so the value returns to 0.
    key(view, Qt::Key_PageUp);
    key(view, Qt::Key_Up);
    QCOMPARE(view->scrollBar->value(), 0);
    key(view, Qt::Key_End);
    QCOMPARE(view->scrollBar->value(), end);
    QCOMPARE(queued(), QString());
}

// Esc scrolled back returns to today's end and leaves the queue; at the end it drops the queue
// in manual mode only. Its control character falls through the typing to this handling.
void TestProtocolTab::escape()
{
    CProtocolWidget *view = open(ProcessModeDirect, 200);
    QVERIFY(view);
    // Waiting text that the first Esc has to spare, since the view is scrolled back at that
    // moment.
    setQueued(QStringLiteral("НЕ УШЛО"));
    key(view, Qt::Key_Home);
    QVERIFY(!view->isLastString());
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    QVERIFY(view->isLastString());
    QCOMPARE(queued(), QStringLiteral("НЕ УШЛО"));
    // The view is now at the end, so the same key drops the queue. From a scrolled-back view this
    // takes two presses.
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    QCOMPARE(queued(), QString());

    // The view is still at the end here, so the mode alone decides that the text stays.
    State.manual = false;
    setQueued(QStringLiteral("АВТОМАТ"));
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    QCOMPARE(queued(), QStringLiteral("АВТОМАТ"));
}

void TestProtocolTab::escapeDuringFileSend_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("direct") << int(ProcessModeDirect);
    QTest::newRow("CKS") << int(ProcessModeCKS);
}

// Esc while a file goes out (the operator took over in manual mode) drops what was typed, never
// the rest of the file: it goes out whole, and the direct procedure files it once all has gone.
void TestProtocolTab::escapeDuringFileSend()
{
    QFETCH(int, mode);
    CProtocolWidget *view = open(mode);
    QVERIFY(view);
    const QString name = Time.strYYYYMMDD + QStringLiteral("u001.000101_000000");
    QVERIFY(QDir().mkpath(State.pathOut()));
    QVERIFY(writeAgedFile(State.pathOut() + QLatin1Char('/') + name, "ЗЦЗЦ \r\nТЕКСТ ФАЙЛА\r\nНННН  ", 60));
    CTableViewModelItem_Send row;
    row.fileName = name;
    // Either procedure puts the file in the send buffer and marks a transfer as running; the test
    // then plays the part of the line thread.
    if (mode == ProcessModeDirect)
        ProcessDirect.checkForSendNewTlg(row);
    else
        ProcessCKS.checkForSendNewTlg(row);
    QVERIFY(State.sendInProgress);
    // The line thread has taken the head of the file.
    QString rest;
    {
        // The remaining text is read straight from the buffer inside this block, because queued()
        // takes the same mutex. The lock is released at the end of the block, before queued() is
        // called.
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        TlgThread.sendBuffer.getDataAndClear(6);
        rest = TlgThread.sendBuffer.text;
    }
    QVERIFY(rest.contains(QStringLiteral("НННН  ")));

    typeText(view, QStringLiteral("ab"));
    // Typed letters are queued behind the rest of the file, so the end of that rest is the point
    // back to which Esc may cut.
    QCOMPARE(queued(), rest + QStringLiteral("AB"));
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    QCOMPARE(queued(), rest);
    // Esc with nothing typed must not eat into the file, and the cut must still be right when more
    // is typed after it.
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    typeText(view, QStringLiteral("c"));
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    QCOMPARE(queued(), rest);
    QVERIFY(State.sendInProgress);

    // The rest goes out; once it has, Esc empties the buffer again.
    {
        // Plays the line thread to the end: the rest leaves the send buffer and is added to the
        // sent text. Both locks are held together, the send buffer's first, so that the text is
        // not missing from both places in between.
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        TlgThread.sendBuffer.getDataAndClear(rest.size());
        QMutexLocker sent(&TlgThread.sentText.mutex);
        TlgThread.sentText.text += rest;
    }
    // The thread is shown as connected while the sent text is taken over. It is global, so the
    // flag is put back below for the next row.
    TlgThread.connected = true;
    takeTransmittedText();
    // With the file gone there is nothing left to protect, and Esc clears the whole queue again.
    typeText(view, QStringLiteral("d"));
    key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
    QCOMPARE(queued(), QString());
    // The direct procedure ends the transfer as soon as all text has been sent: the file is in the
    // folder of the current date and the outgoing count is 1. For the other mode the test makes no
    // claim here.
    if (mode == ProcessModeDirect) {
        QVERIFY(!State.sendInProgress);
        QVERIFY(QFile::exists(State.pathOut_currentDate() + QLatin1Char('/') + name));
        QCOMPARE(State.PK_out, 1);
    }
    TlgThread.connected = false;
    // Clears the file away where the procedure has not moved it, so that it does not wait in the
    // outgoing folder for a later test.
    QFile::remove(State.pathOut() + QLatin1Char('/') + name);
}

// Each result tells three outcomes apart. "ОСТАТОК@E" means the command was appended, "@H" that it
// replaced the waiting text, and "ОСТАТОК" that the key was ignored.
void TestProtocolTab::ctrlCommands_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("result"); // queued after "ОСТАТОК" was waiting
    const QString rest = QStringLiteral("ОСТАТОК");
    QTest::newRow("E in SKK") << ProcessModeSKK << int(Qt::Key_E) << rest + "@E";
    QTest::newRow("E in CKS") << ProcessModeCKS << int(Qt::Key_E) << rest;
    QTest::newRow("E in direct") << ProcessModeDirect << int(Qt::Key_E) << rest;
    // Hanging up drops what was still waiting, so the command stands alone in the queue. The other
    // commands wait behind the text.
    QTest::newRow("H in SKK") << ProcessModeSKK << int(Qt::Key_H) << "@H";
    QTest::newRow("H in CKS") << ProcessModeCKS << int(Qt::Key_H) << rest;
    QTest::newRow("H in direct") << ProcessModeDirect << int(Qt::Key_H) << rest;
    // L and V work in every mode. The mode number in the row name keeps the names distinct.
    for (int mode : {ProcessModeCKS, ProcessModeSKK, ProcessModeDirect}) {
        QTest::addRow("L in %d", mode) << mode << int(Qt::Key_L) << rest + "@L";
        QTest::addRow("V in %d", mode) << mode << int(Qt::Key_V) << rest + "@V";
    }
    QTest::newRow("other letter") << ProcessModeDirect << int(Qt::Key_K) << rest;
}

void TestProtocolTab::ctrlCommands()
{
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(QString, result);
    CProtocolWidget *view = open(mode);
    QVERIFY(view);
    setQueued(QStringLiteral("ОСТАТОК"));
    // Without text in the queue an appended command and a replacing one would look the same.
    ctrl(view, code);
    QCOMPARE(queued(), result);
}

void TestProtocolTab::protectedMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("toggles");
    for (int mode : {ProcessModeCKS, ProcessModeSKK, ProcessModeDirect}) {
        // Three modes with the option off and on make six rows. The switch is expected to work in
        // two of them: SKK and direct, with the option on.
        for (bool enabled : {false, true})
            QTest::addRow("mode %d, %s", mode, enabled ? "enabled" : "disabled")
                << mode << enabled << (enabled && mode != ProcessModeCKS);
    }
}

// Ctrl+P switches protected transmission on and, pressed again, off.
void TestProtocolTab::protectedMode()
{
    QFETCH(int, mode);
    QFETCH(bool, enabled);
    QFETCH(bool, toggles);
    CProtocolWidget *view = open(mode);
    QVERIFY(view);
    Options.enableProtectedSend = enabled;
    ctrl(view, Qt::Key_P);
    // QCOMPARE wants the same type on both sides, hence the conversion to bool.
    QCOMPARE(bool(TlgThread.protectedMode), toggles);
    ctrl(view, Qt::Key_P);
    // Holds in the rows where the mode was not switched on as well, so a second press cannot turn
    // it on there.
    QVERIFY(!TlgThread.protectedMode);
    QCOMPARE(queued(), QString());
}

// The test runs only when both conditions hold: the direct mode and manual operation. Each of the
// other rows breaks one of them.
void TestProtocolTab::shortTest_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("runs");
    QTest::newRow("direct manual") << ProcessModeDirect << true << true;
    QTest::newRow("direct automatic") << ProcessModeDirect << false << false;
    QTest::newRow("CKS manual") << ProcessModeCKS << true << false;
    QTest::newRow("SKK manual") << ProcessModeSKK << true << false;
}

// Alt+T starts the short test with zero counts and stops it with their line, zeroed again.
void TestProtocolTab::shortTest()
{
    QFETCH(int, mode);
    QFETCH(bool, manual);
    QFETCH(bool, runs);
    QVERIFY(open(mode));
    State.manual = manual;
    // Leftovers from an earlier run. A start has to clear them, and a refused start has to leave
    // them, as the check for 7 below shows.
    State.shortTestTx = 7;
    State.shortTestReceived = QStringLiteral("ОСТАТОК");
    key(w.get(), Qt::Key_T, QStringLiteral("t"), Qt::AltModifier);
    QCOMPARE(State.shortTest, runs);
    QCOMPARE(logged(QStringLiteral("START SHORT TEST")), runs);
    if (!runs) {
        QCOMPARE(State.shortTestTx, 7);
        return;
    }
    QCOMPARE(State.shortTestTx, 0);
    QVERIFY(State.shortTestReceived.isEmpty());
    key(w.get(), Qt::Key_T, QStringLiteral("t"), Qt::AltModifier);
    QVERIFY(!State.shortTest);
    QVERIFY(logged(QStringLiteral("CANCEL SHORT TEST")));
    QVERIFY(logged(QStringLiteral("Err=0 TX=0 RX=0")));

    key(w.get(), Qt::Key_T, QStringLiteral("t"), Qt::AltModifier);
    // Values as if frames had been exchanged. Stopping has to write them to the protocol before
    // clearing them, so a wrong order would show up as zeros in the line.
    State.shortTestErrors = 1;
    State.shortTestTx = 12;
    State.shortTestRx = 11;
    State.shortTestReceived = QStringLiteral("|РЫ");
    key(w.get(), Qt::Key_T, QStringLiteral("t"), Qt::AltModifier);
    QVERIFY(logged(QStringLiteral("Err=1 TX=12 RX=11")));
    QCOMPARE(State.shortTestErrors + State.shortTestTx + State.shortTestRx, 0);
    QVERIFY(State.shortTestReceived.isEmpty());
    // The text alone is not enough: these lines have to be of the information type.
    for (const char *line : {"START SHORT TEST", "CANCEL SHORT TEST", "Err=1 TX=12 RX=11"})
        QVERIFY(loggedAs(QLatin1String(line), ProtocolInfo));
}

// Alt+A toggles the mode; Esc takes the shown tab's date back to today and stops the sound;
// keys reach the window from the protocol view too.
void TestProtocolTab::windowKeys()
{
    CProtocolWidget *view = open(ProcessModeDirect, 200);
    QVERIFY(view);
    // Scrolls away from the end, so that the return to it after Alt+A can be seen.
    key(view, Qt::Key_Home);
    key(view, Qt::Key_A, QStringLiteral("a"), Qt::AltModifier);
    QVERIFY(!State.manual);
    QVERIFY(view->isLastString());
    // The key carried the text "a" and the mode was manual when it was pressed, yet the letter
    // must not be queued for the line.
    QCOMPARE(queued(), QString());
    key(w.get(), Qt::Key_A, QStringLiteral("a"), Qt::AltModifier);
    QVERIFY(State.manual);

    auto *backend = new FakeSoundBackend;
    sound.setBackend(backend);
    const QDate earlier = Time.date.addDays(-3);
    // Both dates are set back in each pass, but Esc may restore only the one on the tab shown. The
    // second pass swaps the roles.
    for (QDateEdit *date : {w->dateInput, w->dateOutput}) {
        w->dateInput->setDate(earlier);
        w->dateOutput->setDate(earlier);
        sound.play(QStringLiteral("sound/input.wav"), 2);
        // Finds the tab by the date field it contains, so the test does not depend on the order of
        // the tabs.
        for (int i = 0; i < w->tabWidget->count(); ++i)
            if (w->tabWidget->widget(i)->isAncestorOf(date))
                w->tabWidget->setCurrentIndex(i);
        key(w.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
        QCOMPARE(date->date(), Time.date);
        QDateEdit *other = date == w->dateInput ? w->dateOutput : w->dateInput;
        QCOMPARE(other->date(), earlier);
        // Each pass starts a sound of its own, so the last player is the one this Esc had to stop.
        QVERIFY(backend->players.last()->stopped);
    }
    sound.setBackend(new FakeSoundBackend);
}

// Ctrl with the keypad's minus and plus: the application and the view one point smaller or
// larger, the application within 6..24 points.
void TestProtocolTab::fontSize()
{
    CProtocolWidget *view = open(ProcessModeDirect);
    QVERIFY(view);
    const QFont saved = QApplication::font();
    QFont f = saved;
    f.setPointSize(7);
    QApplication::setFont(f);
    // The view gets an explicit size of its own, so it does not follow the application font and
    // the two can be checked apart.
    QFont own = view->font();
    own.setPointSize(12);
    view->setFont(own);
    const auto keypad = Qt::ControlModifier | Qt::KeypadModifier;
    key(view, Qt::Key_Minus, QStringLiteral("-"), keypad);
    QCOMPARE(QApplication::font().pointSize(), 6);
    QCOMPARE(view->font().pointSize(), 11);
    // The application is already at 6 points. The view stays at 11 as well: it moves only in a
    // step the application font takes too.
    key(view, Qt::Key_Minus, QStringLiteral("-"), keypad);
    QCOMPARE(QApplication::font().pointSize(), 6);
    QCOMPARE(view->font().pointSize(), 11);
    key(view, Qt::Key_Minus, QStringLiteral("-"), Qt::ControlModifier); // not the keypad
    QCOMPARE(QApplication::font().pointSize(), 6);

    // The upper end in the same way: 23 goes to 24 and the view from 11 to 12, then both stay.
    f.setPointSize(23);
    QApplication::setFont(f);
    key(view, Qt::Key_Plus, QStringLiteral("+"), keypad);
    QCOMPARE(QApplication::font().pointSize(), 24);
    QCOMPARE(view->font().pointSize(), 12);
    key(view, Qt::Key_Plus, QStringLiteral("+"), keypad);
    QCOMPARE(QApplication::font().pointSize(), 24);
    QCOMPARE(view->font().pointSize(), 12);
    QCOMPARE(queued(), QString());
    // The font is global to the application and would change the row heights in the tests that
    // follow.
    QApplication::setFont(saved);
}

// Four steps of Ctrl + keypad "+" on a long day: the scroll range follows the larger rows, so
// the last line, the waiting text and the cursor stay on the bottom row and End reaches them.
void TestProtocolTab::fontStepsKeepTheEnd()
{
    CProtocolWidget *view = open(ProcessModeDirect, 80);
    QVERIFY(view);
    const QFont saved = QApplication::font();
    const QFont savedOwn = view->font();
    // Keyboard focus needs an active window, which the offscreen platform does not provide by
    // itself. The focus is awaited below before the cursor is switched on.
    QApplication::setActiveWindow(w.get());
    view->setFocus();
    QVERIFY(QTest::qWaitFor([view] { return view->hasFocus(); }));
    view->setCursorEnable(true);
    setQueued(QStringLiteral("WAITING"));
    const auto keypad = Qt::ControlModifier | Qt::KeypadModifier;
    // grab() paints the view at once, so the cursor position belongs to the new font when it is
    // read. The range must be the list size less the visible rows: 90 lines with 20 rows visible
    // would give 70.
    auto lastLineOnBottomRow = [view] {
        view->grab();
        return view->cursorY > 0 && view->cursorY <= view->height()
               && view->scrollBar->maximum() == view->showList->size() - view->visibleRows;
    };
    QVERIFY(lastLineOnBottomRow());
    // The step number goes into the failure message, since a wrong range may show only at a larger
    // font.
    for (int step = 0; step < 4; ++step) {
        key(view, Qt::Key_Plus, QStringLiteral("+"), keypad);
        QVERIFY2(lastLineOnBottomRow(), qPrintable(QString::number(step)));
        QVERIFY(view->isLastString());
    }
    // Away from the end and back with End.
    key(view, Qt::Key_Home);
    // The view has to have left the end, or the following End key would prove nothing.
    QCOMPARE(view->scrollBar->value(), 0);
    key(view, Qt::Key_End);
    QVERIFY(lastLineOnBottomRow());
    // Smaller again: no empty rows under the last line.
    for (int step = 0; step < 4; ++step)
        key(view, Qt::Key_Minus, QStringLiteral("-"), keypad);
    QVERIFY(lastLineOnBottomRow());
    setQueued(QString());
    view->setFont(savedOwn);
    QApplication::setFont(saved);
}

// "Вызов" and "Отбой" queue the same commands as Ctrl+E and Ctrl+H in ctrlCommands_data. A result
// that begins with "|" belongs to the CKS procedure.
void TestProtocolTab::buttons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("result");
    QTest::newRow("Вызов") << ProcessModeSKK << "Вызов" << "@E";
    QTest::newRow("КТО") << ProcessModeSKK << "КТО" << "#*";
    // The name goes out on a new line and in upper case: "654321 лорви" from the options becomes
    // "654321 ЛОРВИ".
    QTest::newRow("АО") << ProcessModeSKK << "АО" << "#\r\n654321 ЛОРВИ";
    QTest::newRow("Звонок") << ProcessModeSKK << "Звонок" << QString(12, QChar(0x042E));
    QTest::newRow("Отбой") << ProcessModeSKK << "Отбой" << "@H";
    QTest::newRow("КГ0") << ProcessModeCKS << "КГ0 ЗЗ" << "|ЗЗ ";
    // The count of 7 received messages set by the test is padded to three digits and sent twice:
    // "007=007".
    QTest::newRow("КГ1") << ProcessModeCKS << "КГ1 ВАШ" << "|ЗЦЗЦ КС ВАШ 007=007 НННН  ";
    // This button puts nothing in the line queue, so an empty result is the expected one.
    QTest::newRow("КГ4") << ProcessModeCKS << "КГ4 P" << "";
    QTest::newRow("КГ5") << ProcessModeCKS << "КГ5 ТЕКСТ" << "|ЗЦЗЦ КС ТЕКСТ НННН  ";
}

// What each procedure button queues, pressed on the real button.
void TestProtocolTab::buttons()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, result);
    CProtocolWidget *view = open(mode, 200);
    QVERIFY(view);
    Options.AO = QStringLiteral("654321 лорви");
    State.PK_in = 7;
    setQueued(QString());
    QPushButton *button = nullptr;
    // Finds the button by its caption, so that the row checks the wiring of the real button and
    // not just the slot behind it.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == caption)
            button = b;
    QVERIFY2(button, qPrintable(caption));
    // A disabled parent disables its children too, so both are enabled or the click would be lost.
    button->parentWidget()->setEnabled(true);
    button->setEnabled(true);
    key(view, Qt::Key_Home);
    press(button);
    QCOMPARE(queued(), result);
    // The view was scrolled to the top before the click. The return to the end is checked for
    // these two buttons.
    if (caption == QLatin1String("КГ1 ВАШ") || caption == QLatin1String("Вызов"))
        QVERIFY(view->isLastString());
}

// "Набор": the dial prompt with the last number; a dialled number is called and kept, a
// cancelled prompt changes nothing.
void TestProtocolTab::dial()
{
    QVERIFY(open(ProcessModeSKK));
    Options.tlgSig = 1;
    // The prompt offers this number, and a cancelled prompt has to leave it as it was.
    State.lastManualCallNumber = QStringLiteral("123456");
    ModalDriver cancel({[&](QWidget *d) {
        auto *prompt = qobject_cast<CAbonentNumberDialog *>(d);
        QVERIFY(prompt);
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Номер абонента"));
        QCOMPARE(prompt->parentWidget(), w.get());
        QCOMPARE(prompt->comboBox_Number->currentText(), QStringLiteral("123456"));
        press(prompt->buttonCancel);
    }});
    w->protocolCallNumber();
    QVERIFY(cancel.done());
    QCOMPARE(queued(), QString());
    QCOMPARE(State.lastManualCallNumber, QStringLiteral("123456"));

    ModalDriver dialled({[&](QWidget *d) {
        auto *prompt = static_cast<CAbonentNumberDialog *>(d);
        // The field already holds 123456. Selecting it makes the typed digits replace the old
        // number instead of joining it.
        prompt->comboBox_Number->lineEdit()->selectAll();
        typeText(prompt->comboBox_Number->lineEdit(), QStringLiteral("7654321"));
        press(prompt->buttonApply);
    }});
    w->buttonCallNumber->setEnabled(true);
    press(w->buttonCallNumber);
    QVERIFY(dialled.done());
    // The number goes out between its command marks, and the same number is remembered as the next
    // offer.
    QCOMPARE(queued(), QStringLiteral("@C@N7654321@"));
    QCOMPARE(State.lastManualCallNumber, QStringLiteral("7654321"));
}

// "Отпр. строку" and "Отпр. текст": the prompts with their titles; what they accept is queued.
void TestProtocolTab::linePrompts()
{
    QVERIFY(open(ProcessModeDirect));
    // Two actions because one Apply is not enough here: the text holds characters the line does
    // not take, so Apply is pressed a second time. What is queued is "ПРОБА ", without the
    // brackets and the "@".
    ModalDriver line({[&](QWidget *d) {
                          auto *prompt = qobject_cast<CStringDialog *>(d);
                          QVERIFY(prompt);
                          QCOMPARE(prompt->windowTitle(), QStringLiteral("Строка для передачи"));
                          QVERIFY(prompt->lineEdit->text().isEmpty());
                          typeText(prompt->lineEdit, QStringLiteral("проба <@>"));
                          press(prompt->buttonApply);
                      },
                      [&](QWidget *d) { press(static_cast<CStringDialog *>(d)->buttonApply); }});
    press(w->buttonSendString);
    QVERIFY(line.done());
    QCOMPARE(queued(), QStringLiteral("ПРОБА "));

    setQueued(QString());
    ModalDriver text({[&](QWidget *d) {
        auto *prompt = qobject_cast<CTextDialog *>(d);
        QVERIFY(prompt);
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Тест для передачи"));
        typeText(prompt->textEdit, QStringLiteral("ПЕРВАЯ\nВТОРАЯ"));
        press(prompt->buttonApply);
    }});
    press(w->buttonSendText);
    QVERIFY(text.done());
    // The line break is queued as a bare LF, unlike the Enter key in the protocol view, which
    // gives CR LF.
    QCOMPARE(queued(), QStringLiteral("ПЕРВАЯ\nВТОРАЯ"));

    setQueued(QString());
    ModalDriver cancelled({[&](QWidget *d) {
        typeText(static_cast<CTextDialog *>(d)->textEdit, QStringLiteral("НЕТ"));
        press(static_cast<CTextDialog *>(d)->buttonCancel);
    }});
    press(w->buttonSendText);
    QVERIFY(cancelled.done());
    QCOMPARE(queued(), QString());
}

// A ">" in the text stands for a line feed and a "<" for a carriage return. Text with such marks
// is converted without a question, even if it also holds a bare LF as in the first row.
void TestProtocolTab::clipboard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<QString>("result");
    QTest::newRow("line feed mark") << QStringLiteral("а>б\nв") << -1 << QStringLiteral("А\nБ\nВ");
    QTest::newRow("carriage return mark") << QStringLiteral("а<б") << -1 << QStringLiteral("А\rБ");
    // "@" and "~" are left out while the letter after the "@" stays, so the clipboard cannot form
    // an adapter command.
    QTest::newRow("one line") << QStringLiteral("слово @L ~") << -1 << QStringLiteral("СЛОВО L ");
    // A bare LF without marks brings up the question. Yes adds the CR, No sends the text as it is,
    // and Cancel queues nothing.
    QTest::newRow("LF, yes") << QStringLiteral("а\nб") << int(CPrompt::Yes) << QStringLiteral("А\r\nБ");
    QTest::newRow("LF, no") << QStringLiteral("а\nб") << int(CPrompt::No) << QStringLiteral("А\nБ");
    QTest::newRow("LF, cancel") << QStringLiteral("а\nб") << int(CPrompt::Cancel) << QString();
    // The line ends are already complete, so there is nothing to ask.
    QTest::newRow("CR LF") << QStringLiteral("а\r\nб@H") << -1 << QStringLiteral("А\r\nБH");
}

void TestProtocolTab::clipboard()
{
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(QString, result);
    QVERIFY(open(ProcessModeDirect));
    QApplication::clipboard()->setText(text);
    // An answer is queued only where a question is expected. The count below catches a question
    // too many as well as a missing one.
    if (answer >= 0)
        env.prompt.answers3 << CPrompt::Answer(answer);
    w->actionProtocolSendClipboard->trigger();
    QCOMPARE(env.prompt.count(QStringLiteral("question3")), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(env.prompt.texts(QStringLiteral("question3")).first(),
                 QStringLiteral("Выполнить преобразования (ПС -> ВК+ПС) во вставляемом тексте?"));
    QCOMPARE(queued(), result);
}

// The copies always; the punch entries with the perforator and a dragged selection; the
// clipboard entry with clipboard text in manual mode.
void TestProtocolTab::menuVisibility()
{
    CProtocolWidget *view = open(ProcessModeDirect, 50);
    QVERIFY(view);
    // Opens the menu through the view's signal, as a right click does, and returns the captions in
    // menu order. The actions keep their visibility after the menu has closed, so they can be read
    // afterwards.
    auto visible = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
        closeNextMenu();
        emit view->contextMenuEvent(&event);
        QStringList shown;
        for (QAction *a : w->protocolMenu->actions())
            if (a->isVisible() && !a->isSeparator())
                shown << a->text();
        return shown.join(QLatin1Char(','));
    };
    const QString copies = QStringLiteral("Копировать,Копировать прием,Копировать передачу");
    const QString punch = QStringLiteral(",Прием на перфоратор,Передачу на перфоратор");
    const QString paste = QStringLiteral(",Буфер обмена выдать на передачу");

    QCOMPARE(visible(), copies);
    Options.usePrf = true;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(visible(), copies); // a click selects no range
    // Pressing at one height and releasing 60 pixels lower selects a range of rows, which a plain
    // click does not.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 80));
    QCOMPARE(visible(), copies + punch);
    // The range is still selected, so it is the missing perforator alone that hides the entries.
    Options.usePrf = false;
    QCOMPARE(visible(), copies);

    QApplication::clipboard()->setText(QStringLiteral("ТЕКСТ"));
    QCOMPARE(visible(), copies + paste);
    // The clipboard still holds its text here; automatic mode alone is enough to remove the entry.
    State.manual = false;
    QCOMPARE(visible(), copies);
    State.manual = true;
    QApplication::clipboard()->clear();
    QCOMPARE(visible(), copies);

    w->actionProtocolCopy->trigger();
    QCOMPARE(QApplication::clipboard()->text(), view->getSelect(0));
    QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("СТРОКА")));
}

// The punch entries open the punch dialog on the received or transmitted selection.
void TestProtocolTab::punchSelection()
{
    CProtocolWidget *view = open(ProcessModeDirect);
    QVERIFY(view);
    // One line in each direction, so that a selection which mixes the two can be noticed.
    Log.add(QStringLiteral("ПРИНЯТО\r\n"), ProtocolRX);
    Log.add(QStringLiteral("ПЕРЕДАНО\r\n"), ProtocolTX);
    view->checkShowListAndCorrectScroll(true);
    for (QAction *action : {w->actionProtocolRcvToPerforator, w->actionProtocolSndToPerforator}) {
        // The same numbers getSelect takes: 1 for received text and 2 for transmitted. The copy
        // entry in menuVisibility uses 0.
        const int mode = action == w->actionProtocolRcvToPerforator ? 1 : 2;
        QString shown;
        ModalDriver driver({[&](QWidget *d) {
            auto *punch = qobject_cast<CPerforatorOutDialog *>(d);
            QVERIFY(punch);
            QCOMPARE(punch->parentWidget(), w.get());
            // Copied out while the dialog is open, because the checks run after it has closed.
            shown = punch->text;
            punch->buttonClose->click();
        }});
        action->trigger();
        QVERIFY(driver.done());
        QCOMPARE(shown, view->getSelect(mode));
        QVERIFY(shown.contains(QString::fromUtf8(mode == 1 ? "ПРИНЯТО" : "ПЕРЕДАНО")));
        QVERIFY(!shown.contains(QString::fromUtf8(mode == 1 ? "ПЕРЕДАНО" : "ПРИНЯТО")));
    }
}

void TestProtocolTab::fileCancelled()
{
    QVERIFY(open(ProcessModeDirect));
    // An empty name is what a cancelled file dialog returns. It has to stop the command before the
    // transfer line is written.
    env.prompt.fileNames << QString();
    press(w->buttonSendFile);
    QCOMPARE(env.prompt.count(QStringLiteral("open")), 1);
    const ScriptedPrompt::Call call = env.prompt.calls.last();
    QCOMPARE(call.title, QStringLiteral("Отправка файла"));
    QCOMPARE(call.filter, QStringLiteral("Все (*.*)"));
    QVERIFY(call.dir.isEmpty());
    QCOMPARE(queued(), QString());
    QVERIFY(!logged(QStringLiteral("Передача файла:")));
}

// The same text in three code pages reaches the queue as one text, in upper case.
void TestProtocolTab::fileCodePages()
{
    QVERIFY(open(ProcessModeDirect));
    QString first;
    for (const QString &name : {QStringLiteral("text_utf8.txt"), QStringLiteral("text.cp1251"),
                                QStringLiteral("text.cp866")}) {
        setQueued(QString());
        env.prompt.fileNames << fixture(name);
        w->protocolSendFile();
        QVERIFY(loggedAs(QStringLiteral("Передача файла:") + fixture(name), ProtocolInfo));
        // The first file sets the text that the others are compared with; its own comparison
        // cannot fail.
        if (first.isEmpty())
            first = queued();
        QCOMPARE(queued(), first);
    }
    // Three empty results would be equal too, so the length and the line ends are checked as well.
    QVERIFY(first.size() > 50);
    QCOMPARE(first, first.toUpper());
    QVERIFY(first.contains(QStringLiteral("\r\n")));
}

// Adapter commands in a file go out as text: every "@" becomes "(A)".
void TestProtocolTab::fileCommands()
{
    QVERIFY(open(ProcessModeDirect));
    const QString path = env.dir.filePath(QStringLiteral("commands.txt"));
    {
        // The block closes the file, and so flushes it, before the window reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("стоп @L @h<>конец").toUtf8());
    }
    env.prompt.fileNames << path;
    w->protocolSendFile();
    // The "<>" in the file becomes a CR LF, and the small "h" is raised like the rest of the text.
    QCOMPARE(queued(), QStringLiteral("СТОП (A)L (A)H\r\nКОНЕЦ"));
}

// A file that cannot be read: the transfer line and the error line, nothing queued.
void TestProtocolTab::fileUnreadable()
{
    // Root can read a file whatever its permissions, so the test needs an ordinary user.
    LORVI_AS_UNPRIVILEGED();
    QVERIFY(open(ProcessModeDirect));
    const QString path = env.dir.filePath(QStringLiteral("closed.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("TEXT");
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    env.prompt.fileNames << path;
    w->protocolSendFile();
    // The transfer line is written before the read is tried, so it appears even though the file
    // fails.
    QVERIFY(logged(QStringLiteral("Передача файла:") + path));
    QVERIFY(loggedAs(QStringLiteral("Невозможно прочитать файл:") + path, ProtocolError));
    QCOMPARE(queued(), QString());
}

void TestProtocolTab::fileDirectory()
{
    QVERIFY(open(ProcessModeDirect));
    // A directory has a valid path but no text to read, and this holds for any user, without
    // changing permissions.
    env.prompt.fileNames << env.dir.path();
    w->protocolSendFile();
    QVERIFY(logged(QStringLiteral("Передача файла:") + env.dir.path()));
    QVERIFY(loggedAs(QStringLiteral("Невозможно прочитать файл:") + env.dir.path(), ProtocolError));
    QCOMPARE(queued(), QString());
}

QTEST_MAIN(TestProtocolTab)
#include "tst_protocoltab.moc"
