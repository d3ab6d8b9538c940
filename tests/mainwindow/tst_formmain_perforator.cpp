// The perforator as the program runs it: the window hands the adapter to the perforator
// thread and starts it on its first tick; the punch and read dialogs opened from the window
// work through it against the RN-3 adapter peer (tools/sim/rn3).
#include "formmain_fixture.h"

#include "channel/CPrfThread.h"
#include "dialogs/CPerforatorInDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "core/mtk2.h"
#include "mainwindow/editorRules.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalScript.h"
#include "tests/support/Rn3Peer.h"
#include "tests/support/ShiftMarks.h"
#include "widgets/CLabelClickable.h"
#include "widgets/CTlgTextEdit.h"

#include <QProgressBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTextEdit>

namespace {

const QString kSN = QStringLiteral("20000001");

// «|ПРИВЕТ #123 » and a run of blanks.
QString tape()
{
    QStringList codes = {"0", "22", "10", "6", "19", "1", "16", "4", "27", "23", "19", "1", "4"};
    for (int i = 0; i < 30; ++i)
        codes << "4";
    return codes.join(QLatin1Char(','));
}

} // namespace

class TestFormMainPerforator : public QObject
{
    Q_OBJECT

    WindowEnv env;
    Rn3Rig rig{kSN};
    CFixedPortEnumerator none{{}};

    // The window on the editor tab, its first tick run: the perforator thread works.
    void showOnEditor(FormMain &w)
    {
        w.tabWidget->setCurrentIndex(5);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.slot_on_1sec();
        QVERIFY(PrfThread.isRunning());
    }

    // In the read dialog: the next few codes of the tape read, then the reader stopped.
    void readFurther(CPerforatorInDialog *d)
    {
        QTRY_VERIFY_WITH_TIMEOUT(d->buttonStart->isEnabled(), 8000);
        const int before = rig.peer->codes("tape").size();
        const int stops = rig.peer->count(QStringLiteral("read-stop"));
        QTest::mouseClick(d->buttonStart, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.peer->codes("tape").size() >= before + 4, 3000);
        QTest::mouseClick(d->buttonStop, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.peer->count(QStringLiteral("read-stop")), stops + 1, 3000);
    }

private slots:
    void cleanupTestCase()
    {
        State.running = false;
        PrfThread.stopThread();
        TlgThread.stopThread();
        QVERIFY(PrfThread.wait(5000));
        QVERIFY(TlgThread.wait(5000));
        rig.stop(&none);
        CPortEnumerator::setCurrent(nullptr);
    }

    // A telegram of the input tab is punched as it is; a tape is read back whole.
    void punchAndRead()
    {
        env.reset(0);
        Options.nationalLanguageUse = 0;
        initMTK2Table();
        Options.usePrf = true;
        Options.RN3_SN = kSN;
        Options.prfBaudIndex = 2;
        Options.autodetectPortRN3 = false;
        QVERIFY(rig.start({"--tape-codes", tape(), "--tape-rate", "100"}));
        State.running = true;
        FormMain w;
        w.slot_on_1sec();
        QVERIFY(PrfThread.isRunning());
        QVERIFY(PrfThread.paused);

        const QString text = QStringLiteral("ЗЦЗЦ 123 МОСКВА 45\r\nПРОВЕРКА СВЯЗИ\r\nНННН");
        w.inputSelectedText = text;
        whenModal<CPerforatorOutDialog>([&](CPerforatorOutDialog *d) {
            QCOMPARE(d->parentWidget(), &w);
            QTRY_VERIFY_WITH_TIMEOUT(d->buttonStart->isEnabled(), 3000);
            QTest::mouseClick(d->buttonStart, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(d->progressBar->value(), text.size(), 5000);
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        w.inputToPerforator();
        QVERIFY(rig.peer->count(QStringLiteral("poll 63")) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(withoutShifts(Rn3Peer::decode(rig.peer->codes("punch"))), text, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(w.labelPrfConnectString->text(), QStringLiteral("РН-3 (20000001): Ожидание"), 3000);

        CPerforatorInDialog in(&w);
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QTRY_VERIFY_WITH_TIMEOUT(d->buttonStart->isEnabled(), 3000);
            QTest::mouseClick(d->buttonStart, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(rig.peer->count(QStringLiteral("tape-end")) == 1, 3000);
            QTest::mouseClick(d->buttonStop, Qt::LeftButton);
            QTest::qWait(100);
            QTest::mouseClick(d->buttonApply, Qt::LeftButton);
        });
        QCOMPARE(in.exec(), 1);
        QCOMPARE(in.getData(), Rn3Peer::decode(rig.peer->codes("tape")));
        QVERIFY(in.getData().startsWith(QStringLiteral("|ПРИВЕТ #123 ")));
        QTRY_COMPARE_WITH_TIMEOUT(w.labelPrfConnectString->text(), QStringLiteral("РН-3 (20000001): Ожидание"), 3000);
    }

    // "Ввести с ПЛ" into a typed body asks first: No keeps what was typed, Yes puts the tape
    // in its place. Each reading takes the next part of one slow tape.
    void readIntoTypedBody()
    {
        rig.stop(&none);
        QVERIFY(rig.start({"--tape-codes", tape(), "--tape-rate", "20"}));
        FormMain w;
        showOnEditor(w);

        auto readSome = [&](QString &shown) {
            whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
                readFurther(d);
                QTest::mouseClick(d->buttonApply, Qt::LeftButton);
                shown = d->getData(); // what the editor is handed
            });
            QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);
        };
        const QString replace = QStringLiteral("Заменить текст в редакторе?");

        typeText(w.editorText, QStringLiteral("МОЙ ТЕКСТ"));
        env.prompt.answers = {false};
        QString shown;
        readSome(shown);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(env.prompt.texts("question"), QStringList{replace});
        QCOMPARE(w.editorText->toPlainText(), QStringLiteral("МОЙ ТЕКСТ"));

        env.prompt.answers = {true};
        readSome(shown);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(env.prompt.texts("question"), QStringList({replace, replace}));
        QCOMPARE(w.editorText->toPlainText(), editor::bodyFromText(shown, false, 0));
    }

    // "Нет" to the replace question loses nothing read: the next "Ввести с ПЛ" opens with the
    // text, ready to hand over, and keeps it when closed with "Закрыть"; more read is added
    // behind it; once it is in the body, the dialog after starts empty. Read and closed, the
    // text is kept as well, until "Очистить".
    void refusedTextIsKept()
    {
        rig.stop(&none);
        QVERIFY(rig.start({"--tape-codes", tape(), "--tape-rate", "20"}));
        FormMain w;
        showOnEditor(w);
        typeText(w.editorText, QStringLiteral("МОЙ ТЕКСТ"));

        QString first, both;
        env.prompt.answers = {false};
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            readFurther(d);
            QTest::mouseClick(d->buttonApply, Qt::LeftButton);
            first = d->getData();
        });
        QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);
        QVERIFY(!first.isEmpty());
        QCOMPARE(w.editorText->toPlainText(), QStringLiteral("МОЙ ТЕКСТ"));

        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QCOMPARE(d->getData(), first);
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);

        env.prompt.answers = {true};
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QCOMPARE(d->getData(), first);
            QCOMPARE(d->textEdit->toPlainText(), first);
            QVERIFY(d->buttonApply->isEnabled() && d->buttonClear->isEnabled());
            readFurther(d);
            QTest::mouseClick(d->buttonApply, Qt::LeftButton);
            both = d->getData();
        });
        QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);
        QVERIFY2(both.startsWith(first) && both.size() > first.size(), qPrintable(both));
        QCOMPARE(w.editorText->toPlainText(), editor::bodyFromText(both, false, 0));

        QString third;
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QCOMPARE(d->getData(), QString());
            QVERIFY(!d->buttonApply->isEnabled());
            readFurther(d);
            third = d->getData();
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);
        QVERIFY(!third.isEmpty());

        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QCOMPARE(d->getData(), third);
            QTest::mouseClick(d->buttonClear, Qt::LeftButton);
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QCOMPARE(d->getData(), QString());
            QVERIFY(!d->buttonApply->isEnabled());
        });
        QTest::mouseClick(w.buttonEditorFromPrf, Qt::LeftButton);
        QCOMPARE(w.editorText->toPlainText(), editor::bodyFromText(both, false, 0));
    }
};

QTEST_MAIN(TestFormMainPerforator)
#include "tst_formmain_perforator.moc"
