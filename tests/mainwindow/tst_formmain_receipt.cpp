// The centre's receipt request and category notice reach the real window while the operator
// types a telegram: the keys keep landing in the body, a stray Enter confirms nothing, and the
// line confirmed holds the number the centre named. Keys go where the keyboard would send
// them: to the window that has the focus.
#include "formmain_fixture.h"

#include "channel/CProcessCKS.h"
#include "core/CSound.h"
#include "dialogs/CCksDialogs.h"
#include "dialogs/CConfirmCategoryDialog.h"
#include "dialogs/CConfirmRDialog.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalScript.h"
#include "widgets/CTlgTextEdit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

namespace {

const QString kConfirmed50 = QStringLiteral("|ЗЦЗЦ КС Р050 ПРИН ИВАНОВ НННН  ");

// What the operator types, to whichever window has the keyboard.
void type(const QString &text)
{
    typeText(nullptr, text);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QGuiApplication::focusWindow(), key, modifiers);
}

void seconds(int n)
{
    for (int i = 0; i < n; ++i)
        emit Time.signal_1sec();
}

QString queued()
{
    return TlgThread.sendBuffer.text;
}

} // namespace

class TestFormMainReceipt : public QObject
{
    Q_OBJECT

    WindowEnv env;
    CCksDialogs dialogs;
    FakeSoundBackend *backend = nullptr;
    QScopedPointer<FormMain> w;

    // A service message of the centre, as the line thread hands it over; the window's next
    // second has the procedure read it.
    void fromCentre(const QString &message)
    {
        TlgThread.receiveBuffer.text = QStringLiteral("ЗЦЗЦ ") + message + QStringLiteral(" НННН  \r\n");
        w->slotOnTlgReceived();
        w->slot_on_1sec();
        QTest::qWait(20); // the window system's answer to a new window
    }

    QWindow *mainWindow() const { return w->windowHandle(); }

private slots:
    void init()
    {
        env.reset(0);
        Options.nationalLanguageUse = 0;
        Options.soundRTlgType = 2;
        Options.soundCTlgType = 1;
        Options.lastOperator = QStringLiteral("ИВАНОВ");
        backend = new FakeSoundBackend;
        sound.setBackend(backend);
        ProcessCKS.setDialogHooks(&dialogs);
        w.reset(new FormMain);
        w->firstStart = false; // no line thread
        w->resize(1000, 700);
        w->tabWidget->setCurrentIndex(5);
        w->show();
        QApplication::setActiveWindow(w.data());
        QVERIFY(QTest::qWaitForWindowActive(w.data()));
        w->editorText->setFocus();
        type(QStringLiteral("РАЗ "));
        QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ "));
    }
    void cleanup()
    {
        ProcessCKS.releaseDialogs();
        w.reset();
    }

    void typingGoesOn_data();
    void typingGoesOn();
    void operatorGoesToIt_data();
    void operatorGoesToIt();
    void overAModalDialog();
    void underAModalDialogOpenedLater_data();
    void underAModalDialogOpenedLater();
    void categoryNotice();
};

void TestFormMainReceipt::typingGoesOn_data()
{
    QTest::addColumn<int>("timeout");
    QTest::newRow("waits for the operator") << 0;
    QTest::newRow("confirms by itself") << 3;
}

// The request comes while the operator types: the next keys, Enters and an Escape land in
// the body, nothing is confirmed by them, and the keyboard stays with the window.
void TestFormMainReceipt::typingGoesOn()
{
    QFETCH(int, timeout);
    Options.autoConfirmRTimeOut = timeout;
    fromCentre(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 50"));
    QVERIFY(ConfirmRDialog && ConfirmRDialog->isVisible());
    QCOMPARE(ConfirmRDialog->lineEditNumber->text(), QStringLiteral("50"));

    type(QStringLiteral("234 ДВА\r"));
    seconds(1);
    press(Qt::Key_Escape);
    type(QStringLiteral("55\r"));
    QCOMPARE(queued(), QString());
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ 234 ДВА\n55\n"));
    QVERIFY(ConfirmRDialog->isVisible());
    QCOMPARE(ConfirmRDialog->lineEditNumber->text(), QStringLiteral("50"));

    seconds(1);
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    QCOMPARE(QApplication::focusWidget(), w->editorText);
    type(QStringLiteral("ТРИ\r"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ 234 ДВА\n55\nТРИ\n"));
    QCOMPARE(queued(), QString());
    seconds(1);
    if (timeout == 0) {
        seconds(30);
        QCOMPARE(queued(), QString());
        QVERIFY(ConfirmRDialog->isVisible());
        return;
    }
    QCOMPARE(queued(), kConfirmed50);
    QVERIFY(!ConfirmRDialog->isVisible());
    type(QStringLiteral("ЧЕТЫРЕ"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ 234 ДВА\n55\nТРИ\nЧЕТЫРЕ"));
}

void TestFormMainReceipt::operatorGoesToIt_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("number"); // typed into the number field; empty: left alone
    QTest::addColumn<QString>("line");
    QTest::newRow("shortcut, named number") << false << QString() << kConfirmed50;
    QTest::newRow("shortcut, number changed") << false << QStringLiteral("5Р1") << QStringLiteral("|ЗЦЗЦ КС Р051 ПРИН ИВАНОВ НННН  ");
    QTest::newRow("click, named number") << true << QString() << kConfirmed50;
}

// The operator goes to the prompt deliberately: by its shortcut (shown in it) or a click.
// Only then its keys are its own; the number field takes digits only, Enter still confirms
// nothing, and the keyboard returns to the body once it is confirmed.
void TestFormMainReceipt::operatorGoesToIt()
{
    QFETCH(bool, byClick);
    QFETCH(QString, number);
    QFETCH(QString, line);
    Options.autoConfirmRTimeOut = 0;
    fromCentre(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 50"));
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    const QString hint = QStringLiteral("Перейти в это окно: щелчок мышью или Ctrl+R");
    QVERIFY(ConfirmRDialog->findChildren<QLabel *>().size() == 3);
    QCOMPARE(ConfirmRDialog->findChildren<QLabel *>().last()->text(), hint);

    if (byClick) {
        QTest::mouseClick(ConfirmRDialog->lineEditNumber, Qt::LeftButton);
        QTRY_COMPARE(QGuiApplication::focusWindow(), ConfirmRDialog->windowHandle());
        QCOMPARE(QApplication::focusWidget(), ConfirmRDialog->lineEditNumber);
    } else {
        press(Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::focusWindow(), ConfirmRDialog->windowHandle());
        QCOMPARE(QApplication::focusWidget(), ConfirmRDialog->buttonConfirm);
    }
    QTest::qWait(300); // no activation goes back now
    QCOMPARE(QGuiApplication::focusWindow(), ConfirmRDialog->windowHandle());
    press(Qt::Key_Return);
    QCOMPARE(queued(), QString());
    QVERIFY(ConfirmRDialog->isVisible());
    if (!number.isEmpty()) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), ConfirmRDialog->lineEditNumber);
        type(number);
        press(Qt::Key_Return);
        QCOMPARE(queued(), QString());
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
    }
    if (byClick) {
        QTest::mousePress(ConfirmRDialog->buttonConfirm, Qt::LeftButton);
    } else {
        QCOMPARE(QApplication::focusWidget(), ConfirmRDialog->buttonConfirm);
        press(Qt::Key_Space);
    }
    QCOMPARE(queued(), line);
    QVERIFY(!ConfirmRDialog->isVisible());
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    type(QStringLiteral("ДВА"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ ДВА"));
}

// The operator types in a modal dialog of the program when the request comes: the keys stay
// there, and the prompt, not blocked by that dialog, is reached with its shortcut.
void TestFormMainReceipt::overAModalDialog()
{
    Options.autoConfirmRTimeOut = 0;
    QDialog modal(w.data());
    auto *field = new QLineEdit(&modal);
    whenModal<QDialog>([&](QDialog *d) {
        QTRY_COMPARE(QGuiApplication::focusWindow(), d->windowHandle());
        field->setFocus();
        type(QStringLiteral("АБ"));
        fromCentre(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 50"));
        QVERIFY(ConfirmRDialog->isVisible());
        type(QStringLiteral("ВГ"));
        QCOMPARE(field->text(), QStringLiteral("АБВГ"));
        QTRY_COMPARE(QGuiApplication::focusWindow(), d->windowHandle());

        press(Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::focusWindow(), ConfirmRDialog->windowHandle());
        press(Qt::Key_Space);
        QCOMPARE(queued(), kConfirmed50);
        QTRY_COMPARE(QGuiApplication::focusWindow(), d->windowHandle());
        type(QStringLiteral("Д"));
        QCOMPARE(field->text(), QStringLiteral("АБВГД"));
        d->accept();
    });
    modal.exec();
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ "));
}

void TestFormMainReceipt::underAModalDialogOpenedLater_data()
{
    QTest::addColumn<bool>("shortcutFirst");
    QTest::newRow("shortcut, then a click") << true;
    QTest::newRow("a click") << false;
}

// The prompt is up, counting down, when the operator opens a modal dialog and types in it:
// the keys stay there, and the prompt, not blocked by that dialog, still counts on and plays
// and is reached with its shortcut or a click on its window.
void TestFormMainReceipt::underAModalDialogOpenedLater()
{
    QFETCH(bool, shortcutFirst);
    Options.autoConfirmRTimeOut = 9;
    fromCentre(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 50"));
    QVERIFY(ConfirmRDialog->isVisible());
    seconds(2);
    QCOMPARE(ConfirmRDialog->buttonConfirm->text(), QStringLiteral("Подтвердить (7 сек)"));
    QCOMPARE(backend->players.size(), 1);

    QDialog modal(w.data());
    modal.setWindowModality(Qt::ApplicationModal);
    auto *field = new QLineEdit(&modal);
    modal.show();
    QTRY_COMPARE(QGuiApplication::focusWindow(), modal.windowHandle());
    field->setFocus();
    type(QStringLiteral("АБ"));
    QTRY_COMPARE(QApplication::activeModalWidget(), ConfirmRDialog);
    QVERIFY(ConfirmRDialog->isVisible());
    type(QStringLiteral("ВГ12"));
    QCOMPARE(field->text(), QStringLiteral("АБВГ12"));
    QTRY_COMPARE(QGuiApplication::focusWindow(), modal.windowHandle());
    QCOMPARE(ConfirmRDialog->lineEditNumber->text(), QStringLiteral("50"));
    seconds(1);
    QCOMPARE(ConfirmRDialog->buttonConfirm->text(), QStringLiteral("Подтвердить (6 сек)"));
    QCOMPARE(backend->players.size(), 1);
    QVERIFY(!backend->players.at(0)->stopped);

    if (shortcutFirst) {
        press(Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::focusWindow(), ConfirmRDialog->windowHandle());
        QCOMPARE(QApplication::focusWidget(), ConfirmRDialog->buttonConfirm);
    }
    QPushButton *confirm = ConfirmRDialog->buttonConfirm;
    QTest::mouseClick(ConfirmRDialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      confirm->mapTo(ConfirmRDialog, confirm->rect().center()));
    QCOMPARE(queued(), kConfirmed50);
    QVERIFY(!ConfirmRDialog->isVisible());
    QVERIFY(backend->players.at(0)->stopped);
    QTRY_COMPARE(QGuiApplication::focusWindow(), modal.windowHandle());
    type(QStringLiteral("Д"));
    QCOMPARE(field->text(), QStringLiteral("АБВГ12Д"));
    seconds(10);
    QCOMPARE(queued(), kConfirmed50);
    modal.close();
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ "));
}

// The category notice neither: keys and Enter go to the body and leave it up; the shortcut
// goes to it. A receipt request that follows closes it, and the shortcut then goes to the
// receipt prompt.
void TestFormMainReceipt::categoryNotice()
{
    Options.autoConfirmRTimeOut = 0;
    fromCentre(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ"));
    QVERIFY(ConfirmCategoryDialog && ConfirmCategoryDialog->isVisible());
    type(QStringLiteral("ДВА\r "));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ ДВА\n "));
    QVERIFY(ConfirmCategoryDialog->isVisible());
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    type(QStringLiteral("ТРИ\r"));
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ ДВА\n ТРИ\n"));

    press(Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::focusWindow(), ConfirmCategoryDialog->windowHandle());
    QCOMPARE(QApplication::focusWidget(), ConfirmCategoryDialog->buttonClose);
    press(Qt::Key_Return);
    QVERIFY(ConfirmCategoryDialog->isVisible());

    fromCentre(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 50"));
    QVERIFY(!ConfirmCategoryDialog->isVisible());
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    type(QStringLiteral("\r"));
    QCOMPARE(queued(), QString());
    press(Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::focusWindow(), ConfirmRDialog->windowHandle());
    press(Qt::Key_Space);
    QCOMPARE(queued(), kConfirmed50);
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow());
    QCOMPARE(w->editorText->toPlainText(), QStringLiteral("РАЗ ДВА\n ТРИ\n\n"));
}

QTEST_MAIN(TestFormMainReceipt)
#include "tst_formmain_receipt.moc"
