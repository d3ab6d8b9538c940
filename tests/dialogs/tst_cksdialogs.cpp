// The receipt confirmation and the category notice, driven as the centre procedure and the
// operator drive them.
#include "channel/CProcessCKS.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CSound.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "dialogs/CCksDialogs.h"
#include "dialogs/CConfirmCategoryDialog.h"
#include "dialogs/CConfirmRDialog.h"
#include "tests/support/FakeSoundBackend.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

// Each test starts a dialog through ProcessKG, lets time pass by emitting the one-second signal by
// hand, and then reads the queued line and the list of players. No test waits for real seconds,
// and no line thread is started.
class TestCksDialogs : public QObject
{
    Q_OBJECT
    CCksDialogs dialogs;
    // Replaced in init(), so the player indexes start from 0 in every test.
    FakeSoundBackend *backend = nullptr;

    // The text waiting to be sent to the centre. It is emptied in init(), so an empty result means
    // that the test has queued nothing.
    static QString queued() { return TlgThread.sendBuffer.text; }
    // The slots have run by the time this returns, so a test can check captions and the queue
    // right after it.
    static void second(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            emit Time.signal_1sec();
    }
    // The receipt request as the centre makes it.
    static void request(int n) { ProcessCKS.ProcessKG(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р %1").arg(n)); }

private slots:
    void init()
    {
        Options.soundRTlgFile = QStringLiteral("sound/raketa.wav");
        // Type 2 repeats the sound until it is stopped, which confirmByHand() checks through the
        // loop flag; the category sound below has type 1 and plays once.
        Options.soundRTlgType = 2;
        Options.soundCTlgFile = QStringLiteral("sound/category.wav");
        Options.soundCTlgType = 1;
        // Zero switches the countdown off. Tests that need one set their own value before the
        // first request, because the dialog takes it when it is shown.
        Options.autoConfirmRTimeOut = 0;
        Options.lastOperator = QStringLiteral("ИВАНОВ");
        Options.nationalLanguageUse = 0;
        TlgThread.sendBuffer.text.clear();
        backend = new FakeSoundBackend;
        sound.setBackend(backend);
        ProcessCKS.setDialogHooks(&dialogs);
        // Any value but the 5 that layoutAndTexts() expects after a request, so the change can be
        // seen.
        State.tlgMode = 3;
    }
    void cleanup()
    {
        ProcessCKS.releaseDialogs();
        // Both pointers must be null after the release, also in tests that opened only one of the
        // windows or had already closed them.
        QVERIFY(!ConfirmRDialog);
        QVERIFY(!ConfirmCategoryDialog);
    }

    void layoutAndTexts();
    void confirmByHand_data();
    void confirmByHand();
    void countdown();
    void countdownWaitsForName();
    void noCountdownAtZero();
    void numberField();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
    void secondRequestWhileUp();
    void categoryNotice();
    void categoryNoticeUnderALaterModal();
    void releaseWhileShown();
};

void TestCksDialogs::layoutAndTexts()
{
    request(7);
    QVERIFY(ConfirmRDialog && ConfirmRDialog->isVisible());
    // With no parent, nothing but releaseDialogs() takes care of deleting the window.
    QVERIFY(!ConfirmRDialog->parent());
    QCOMPARE(ConfirmRDialog->windowTitle(), QStringLiteral("Подтверждение приема Р"));
    QCOMPARE(ConfirmRDialog->buttonConfirm->text(), QStringLiteral("Подтвердить"));
    QCOMPARE(ConfirmRDialog->buttonCancel->text(), QStringLiteral("Отказаться"));
    QCOMPARE(ConfirmRDialog->lineEditNumber->text(), QStringLiteral("7"));
    QCOMPARE(ConfirmRDialog->lineEditOperator->text(), QStringLiteral("ИВАНОВ"));
    QCOMPARE(State.tlgMode, 5);
    // isModal() is also true for a window-modal dialog, so the second half lets that through and
    // rejects only one that blocks the whole application.
    QVERIFY(!ConfirmRDialog->isModal() || ConfirmRDialog->windowModality() != Qt::ApplicationModal);

    ProcessCKS.ProcessKG(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ"));
    QVERIFY(ConfirmCategoryDialog && ConfirmCategoryDialog->isVisible());
    QCOMPARE(ConfirmCategoryDialog->windowTitle(), QStringLiteral("Подтверждение приема категорийной телеграммы"));
    auto *text = ConfirmCategoryDialog->findChild<QTextEdit *>();
    QVERIFY(text && !text->isEnabled());
    // toPlainText() is compared exactly, with the closing line break.
    QCOMPARE(text->toPlainText(), QStringLiteral("Принята категорийная телеграммам\n"));
    QCOMPARE(ConfirmCategoryDialog->buttonClose->text(), QStringLiteral("Закрыть"));
}

void TestCksDialogs::confirmByHand_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("typed"); // typed into the operator field after clearing it
    QTest::addColumn<QString>("line");
    // Numbers are padded to three digits, so 7 goes out as Р007, while 1234 keeps all four. An
    // empty typed column leaves the name from lastOperator.
    QTest::newRow("7") << 7 << QString() << QStringLiteral("|ЗЦЗЦ КС Р007 ПРИН ИВАНОВ НННН  ");
    QTest::newRow("1234") << 1234 << QString() << QStringLiteral("|ЗЦЗЦ КС Р1234 ПРИН ИВАНОВ НННН  ");
    // Letters typed in lower case go out in capitals: petrov becomes PETROV.
    QTest::newRow("lower case") << 12 << QStringLiteral("petrov") << QStringLiteral("|ЗЦЗЦ КС Р012 ПРИН PETROV НННН  ");
}

// The confirm button acts when pressed, once, and the dialog goes away with its sound.
void TestCksDialogs::confirmByHand()
{
    QFETCH(int, number);
    QFETCH(QString, typed);
    QFETCH(QString, line);
    request(number);
    QCOMPARE(backend->players.size(), 1);
    QVERIFY(backend->players.at(0)->loop);
    // Typed as key events rather than with setText(), so the field handles the letters as it does
    // for an operator.
    if (!typed.isEmpty()) {
        ConfirmRDialog->lineEditOperator->clear();
        QTest::keyClicks(ConfirmRDialog->lineEditOperator, typed);
    }
    // Press and release are sent separately: the line must be queued and the window gone before
    // the button is let go.
    QTest::mousePress(ConfirmRDialog->buttonConfirm, Qt::LeftButton);
    QCOMPARE(queued(), line);
    QVERIFY(!ConfirmRDialog->isVisible());
    QVERIFY(backend->players.at(0)->stopped);
    // The release reaches a button that is already hidden and must not queue anything more.
    QTest::mouseRelease(ConfirmRDialog->buttonConfirm, Qt::LeftButton);
    second(10);
    QCOMPARE(queued(), line);
}

void TestCksDialogs::countdown()
{
    Options.autoConfirmRTimeOut = 5;
    request(7);
    // With a timeout of 5 the first signal already shows 4, so four signals give 4, 3, 2, 1 and
    // the fifth shows 0 and sends.
    QStringList captions;
    for (int i = 0; i < 4; ++i) {
        second();
        captions << ConfirmRDialog->buttonConfirm->text();
    }
    QCOMPARE(captions, (QStringList{QStringLiteral("Подтвердить (4 сек)"), QStringLiteral("Подтвердить (3 сек)"),
                                    QStringLiteral("Подтвердить (2 сек)"), QStringLiteral("Подтвердить (1 сек)")}));
    QCOMPARE(queued(), QString());
    second();
    // The dialog is hidden, not deleted, so its last caption can still be read.
    QCOMPARE(ConfirmRDialog->buttonConfirm->text(), QStringLiteral("Подтвердить (0 сек)"));
    QCOMPARE(queued(), QStringLiteral("|ЗЦЗЦ КС Р007 ПРИН ИВАНОВ НННН  "));
    QVERIFY(!ConfirmRDialog->isVisible());
    QVERIFY(backend->players.at(0)->stopped);
    // One second more than a full countdown: a counter still running behind the hidden window
    // would show here.
    second(6);
    QCOMPARE(queued(), QStringLiteral("|ЗЦЗЦ КС Р007 ПРИН ИВАНОВ НННН  "));
}

void TestCksDialogs::countdownWaitsForName()
{
    Options.autoConfirmRTimeOut = 3;
    // Three letters are too few, so the countdown stands at its full value and the caption stays
    // without seconds.
    Options.lastOperator = QStringLiteral("ИВА");
    request(7);
    second(5);
    QCOMPARE(ConfirmRDialog->countdown, 3);
    QCOMPARE(ConfirmRDialog->buttonConfirm->text(), QStringLiteral("Подтвердить"));
    // The fourth letter releases the countdown, which then needs its whole 3 seconds: nothing
    // after two, the line after the third.
    QTest::keyClicks(ConfirmRDialog->lineEditOperator, QStringLiteral("N"));
    second(2);
    QCOMPARE(queued(), QString());
    second();
    QCOMPARE(queued(), QStringLiteral("|ЗЦЗЦ КС Р007 ПРИН ИВАN НННН  "));
}

void TestCksDialogs::noCountdownAtZero()
{
    request(7);
    // With the timeout at 0 from init(), the request stays up until the operator acts.
    second(30);
    QVERIFY(ConfirmRDialog->isVisible());
    QCOMPARE(ConfirmRDialog->buttonConfirm->text(), QStringLiteral("Подтвердить"));
    QCOMPARE(queued(), QString());
}

// The number field takes digits only, and with it empty nothing goes: the button is off and
// the countdown waits until there is a number again. No button is the default one.
void TestCksDialogs::numberField()
{
    Options.autoConfirmRTimeOut = 2;
    request(7);
    // Buttons in a QDialog are autoDefault unless told otherwise, and Enter in a field would then
    // press one. Both properties must be off on both buttons.
    QVERIFY(!ConfirmRDialog->buttonConfirm->isDefault() && !ConfirmRDialog->buttonConfirm->autoDefault());
    QVERIFY(!ConfirmRDialog->buttonCancel->isDefault() && !ConfirmRDialog->buttonCancel->autoDefault());
    ConfirmRDialog->lineEditNumber->clear();
    QVERIFY(!ConfirmRDialog->buttonConfirm->isEnabled());
    QTest::mousePress(ConfirmRDialog->buttonConfirm, Qt::LeftButton);
    // Well past the timeout of 2, so only the empty field can be holding the line back.
    second(5);
    QCOMPARE(queued(), QString());
    QVERIFY(ConfirmRDialog->isVisible());
    // The letters, the signs and the space are refused one by one, which leaves 1 and 2.
    QTest::keyClicks(ConfirmRDialog->lineEditNumber, QStringLiteral("a1-b 2+"));
    QCOMPARE(ConfirmRDialog->lineEditNumber->text(), QStringLiteral("12"));
    QVERIFY(ConfirmRDialog->buttonConfirm->isEnabled());
    // Two signals are enough once there is a number again, and the line carries the new 12 instead
    // of the requested 7.
    second(2);
    QCOMPARE(queued(), QStringLiteral("|ЗЦЗЦ КС Р012 ПРИН ИВАНОВ НННН  "));
}

void TestCksDialogs::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("refuse") << QStringLiteral("refuse");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("escape") << QStringLiteral("escape");
}

// Refused, closed or left with Escape while the countdown runs: no line now or later, and the
// sound stops in every case.
void TestCksDialogs::leavingSendsNothing()
{
    QFETCH(QString, how);
    Options.autoConfirmRTimeOut = 3;
    request(7);
    // One second is used up, leaving 2, so the window is left in the middle of a countdown.
    second();
    QVERIFY(ConfirmRDialog->isVisible());
    // The three ways reach the dialog differently: through the button, the close event and the key
    // event. The sound and the countdown must end in all of them.
    if (how == QLatin1String("refuse"))
        QTest::mousePress(ConfirmRDialog->buttonCancel, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        ConfirmRDialog->close();
    else
        QTest::keyClick(ConfirmRDialog, Qt::Key_Escape);
    QVERIFY(!ConfirmRDialog->isVisible());
    QVERIFY(backend->players.at(0)->stopped);
    // More than the 2 seconds that were left, so a countdown that had survived the closing would
    // send now.
    second(5);
    QCOMPARE(queued(), QString());

    // Shown again: sound and countdown start afresh.
    request(8);
    QCOMPARE(backend->players.size(), 2);
    // The full 3 again, not the 2 left over from the first showing.
    QCOMPARE(ConfirmRDialog->countdown, 3);
}

void TestCksDialogs::secondRequestWhileUp()
{
    Options.autoConfirmRTimeOut = 5;
    request(7);
    // Kept to show that the second request reuses the open window instead of making another.
    CConfirmRDialog *first = ConfirmRDialog;
    second(2);
    ConfirmRDialog->lineEditOperator->setText(QStringLiteral("ДРУГОЙ"));
    // The new request replaces the number and puts the stored operator back over the typed name,
    // but restarts neither the countdown nor the sound: 5 less 2 seconds is still 3.
    request(9);
    QCOMPARE(ConfirmRDialog, first);
    QCOMPARE(ConfirmRDialog->lineEditNumber->text(), QStringLiteral("9"));
    QCOMPARE(ConfirmRDialog->lineEditOperator->text(), QStringLiteral("ИВАНОВ"));
    QCOMPARE(ConfirmRDialog->countdown, 3);
    QCOMPARE(backend->players.size(), 1);
    QVERIFY(!backend->players.at(0)->stopped);
    // The remaining 3 seconds confirm number 9; nothing goes out for number 7, which was
    // overwritten.
    second(3);
    QCOMPARE(queued(), QStringLiteral("|ЗЦЗЦ КС Р009 ПРИН ИВАНОВ НННН  "));
}

void TestCksDialogs::categoryNotice()
{
    // Silent at type 0; a sound already playing is left alone.
    Options.soundCTlgType = 0;
    // This becomes player 0. A silent notice must neither add a player nor stop this one.
    sound.play(QStringLiteral("sound/input.wav"), 2);
    ProcessCKS.ProcessKG(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ"));
    QVERIFY(ConfirmCategoryDialog->isVisible());
    QCOMPARE(backend->players.size(), 1);
    QVERIFY(!backend->players.at(0)->stopped);
    QTest::mousePress(ConfirmCategoryDialog->buttonClose, Qt::LeftButton);
    QVERIFY(!ConfirmCategoryDialog->isVisible());

    // With a sound: played once per showing; a second announcement while up changes nothing.
    Options.soundCTlgType = 1;
    // The closed notice is kept and shown again, so the pointer must stay the same.
    CConfirmCategoryDialog *notice = ConfirmCategoryDialog;
    ProcessCKS.ProcessKG(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ"));
    QCOMPARE(ConfirmCategoryDialog, notice);
    // Player 0 is the input sound from above and player 1 the category sound.
    QCOMPARE(backend->players.size(), 2);
    QVERIFY(backend->players.at(1)->fileName.endsWith(QStringLiteral("sound/category.wav")));
    ProcessCKS.ProcessKG(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ"));
    QCOMPARE(backend->players.size(), 2);
    QVERIFY(!backend->players.at(1)->stopped);

    // A receipt request closes it and stops its sound; the receipt sound follows.
    request(3);
    QVERIFY(!ConfirmCategoryDialog->isVisible());
    QVERIFY(backend->players.at(1)->stopped);
    QVERIFY(ConfirmRDialog->isVisible());
    // The third player is the receipt sound, started after the notice's own sound was stopped.
    QCOMPARE(backend->players.size(), 3);
    QVERIFY(backend->players.at(2)->fileName.endsWith(QStringLiteral("sound/raketa.wav")));
    QVERIFY(!backend->players.at(2)->stopped);
    // Neither closing the notice by hand nor having it closed by a request sends anything to the
    // centre.
    QCOMPARE(queued(), QString());
}

// A modal dialog opened while the notice is up does not block it: its sound plays on, and a
// click on its window closes it.
void TestCksDialogs::categoryNoticeUnderALaterModal()
{
    ProcessCKS.ProcessKG(QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ"));
    QVERIFY(ConfirmCategoryDialog->isVisible());
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Qt puts the dialog shown last on top of the modal ones, so the notice has to return there by
    // itself. That takes some event processing, hence a check that retries.
    QTRY_COMPARE(QApplication::activeModalWidget(), ConfirmCategoryDialog);
    QVERIFY(ConfirmCategoryDialog->isVisible());
    QCOMPARE(backend->players.size(), 1);
    QVERIFY(!backend->players.at(0)->stopped);

    QPushButton *close = ConfirmCategoryDialog->buttonClose;
    // The click goes to the window, where Qt discards input blocked by a modal dialog; sent
    // straight to the button it would skip that check. The button's centre is therefore mapped to
    // the coordinates of the dialog.
    QTest::mouseClick(ConfirmCategoryDialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      close->mapTo(ConfirmCategoryDialog, close->rect().center()));
    QVERIFY(!ConfirmCategoryDialog->isVisible());
    QVERIFY(backend->players.at(0)->stopped);
    // The notice closes alone and leaves the later dialog open.
    QVERIFY(modal.isVisible());
}

// The program releases the windows at its end, maybe while one is up: its sound stops too.
void TestCksDialogs::releaseWhileShown()
{
    request(7);
    QVERIFY(ConfirmRDialog->isVisible());
    // cleanup() calls this again, so a second release with no windows left must do no harm.
    ProcessCKS.releaseDialogs();
    QVERIFY(!ConfirmRDialog);
    QVERIFY(backend->players.at(0)->stopped);
}

QTEST_MAIN(TestCksDialogs)
#include "tst_cksdialogs.moc"
