// The punch and tape-reader dialogs on the program's perforator thread against the RN-3
// adapter peer (tools/sim/rn3) on a pseudo-terminal, run modally as the operator runs them.

#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "channel/CPrfThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/mtk2.h"
#include "dialogs/CPerforatorInDialog.h"
#include "dialogs/CPerforatorOutDialog.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/ModalScript.h"
#include "tests/support/Rn3Peer.h"
#include "tests/support/ShiftMarks.h"

namespace {

const QString kSN = QStringLiteral("20000001");

QString sentText()
{
    QMutexLocker lock(&PrfThread.sendMutex);
    return PrfThread.sentText;
}

QString sendBuffer()
{
    QMutexLocker lock(&PrfThread.sendMutex);
    return PrfThread.sendBuffer;
}

void press(QPushButton *b)
{
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

bool punchButtonsEnabled(CPerforatorOutDialog *d)
{
    return d->buttonStart->isEnabled() && d->buttonStop->isEnabled() && d->buttonSkip->isEnabled()
        && d->buttonSkip10->isEnabled();
}

bool punchButtonsDisabled(CPerforatorOutDialog *d)
{
    return !d->buttonStart->isEnabled() && !d->buttonStop->isEnabled() && !d->buttonSkip->isEnabled()
        && !d->buttonSkip10->isEnabled();
}

// Enabled buttons of the read dialog, as "Старт,Стоп,Очистить,Принять" in that order.
QString enabledIn(CPerforatorInDialog *d)
{
    QStringList out;
    for (QPushButton *b : {d->buttonStart, d->buttonStop, d->buttonClear, d->buttonApply})
        if (b->isEnabled())
            out << b->text();
    return out.join(QLatin1Char(','));
}

// Ends a dialog as the operator can.
void endDialog(QDialog *d, const QString &how, QPushButton *closeButton)
{
    if (how == QStringLiteral("Закрыть"))
        QTest::mouseClick(closeButton, Qt::LeftButton);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(d, Qt::Key_Escape);
    else
        d->close();  // the window's close button
}

// Tape codes of «|ПРИВЕТ #123 », then «|ЛЕНТА», each followed by a run of blanks.
QString tape()
{
    QStringList codes = {"0", "22", "10", "6", "19", "1", "16", "4", "27", "23", "19", "1", "4"};
    for (int i = 0; i < 40; ++i)
        codes << "4";
    codes << QStringList{"0", "18", "1", "12", "16", "3"};
    for (int i = 0; i < 200; ++i)
        codes << "4";
    return codes.join(QLatin1Char(','));
}

}  // namespace

class TestPerforatorDialogs : public QObject
{
    Q_OBJECT

    Rn3Rig m_rig{kSN};
    Rn3Peer *m_peer = nullptr;
    CFixedPortEnumerator m_none{{}};

    bool startPeer(const QStringList &args)
    {
        const bool ok = m_rig.start(args);
        m_peer = m_rig.peer.get();
        return ok;
    }

private slots:
    void initTestCase()
    {
        Options.nationalLanguageUse = 0;
        Options.saveWindowPos = true;
        initMTK2Table();
        State.running = true;
        // As the main window leaves it after its first tick: started, adapter known, paused.
        CPortEnumerator::setCurrent(&m_none);
        PrfThread.setRN3(kSN, 0, false);
        PrfThread.start();
        PrfThread.Deactivate();
    }

    void init()
    {
        Options.geometryPerforatorOut = QRect();
        Options.geometryPerforatorIn = QRect();
    }

    void cleanup()
    {
        PrfThread.clearSend();
        PrfThread.Deactivate();
        QTRY_VERIFY_WITH_TIMEOUT(!PrfThread.connected, 3000);
        // The port leaves the list before its pty is freed.
        m_rig.stop(&m_none);
        m_peer = nullptr;
    }

    void cleanupTestCase()
    {
        PrfThread.stopThread();
        QVERIFY(PrfThread.wait(5000));
    }

    // Without an adapter only "Закрыть" works; nothing is queued.
    void noAdapter()
    {
        CPerforatorOutDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Вывод на перфоратор"));
        QCOMPARE(d.size(), QSize(600, 400));
        QVERIFY(punchButtonsDisabled(&d));
        whenModal<CPerforatorOutDialog>([](CPerforatorOutDialog *d) {
            QTRY_VERIFY_WITH_TIMEOUT(PrfThread.getStateText().endsWith(QStringLiteral(":  Нет устройства")), 3000);
            QTest::qWait(200);
            QVERIFY(punchButtonsDisabled(d));
            QVERIFY(d->buttonClose->isEnabled());
            press(d->buttonClose);
        });
        QCOMPARE(d.Print(QStringLiteral("ТЕКСТ")), 0);
        QVERIFY(PrfThread.paused);
        QVERIFY(sendBuffer().isEmpty());
    }

    // "Пуск" punches the whole text; the bar ends at its length; ">" and ">>>" feed tape.
    void punchAndFeed()
    {
        QVERIFY(startPeer({}));
        const QString text = QStringLiteral("ЗЦЗЦ 123 ПРОВЕРКА 45<>НННН");
        CPerforatorOutDialog d(nullptr);
        // Nothing before the thread has reported the connection.
        QVERIFY(punchButtonsDisabled(&d));
        whenModal<CPerforatorOutDialog>([&](CPerforatorOutDialog *d) {
            QCOMPARE(d->progressBar->maximum(), text.size());
            QCOMPARE(d->textEdit->toPlainText(), text);
            QTRY_VERIFY_WITH_TIMEOUT(punchButtonsEnabled(d), 3000);
            QVERIFY(PrfThread.connected);

            press(d->buttonStart);
            QTRY_COMPARE_WITH_TIMEOUT(d->progressBar->value(), text.size(), 5000);
            QCOMPARE(sentText(), text);
            QString expected = withoutShifts(text);
            expected.replace(QLatin1Char('<'), QLatin1Char('\r')).replace(QLatin1Char('>'), QLatin1Char('\n'));
            QTRY_COMPARE_WITH_TIMEOUT(withoutShifts(Rn3Peer::decode(m_peer->codes("punch"))), expected, 3000);

            const int before = m_peer->codes("punch").size();
            press(d->buttonSkip);
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->codes("punch").size(), before + 1, 3000);
            QCOMPARE(m_peer->codes("punch").mid(before), QByteArray(1, '\0'));
            press(d->buttonSkip10);
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->codes("punch").size(), before + 11, 3000);
            QCOMPARE(m_peer->codes("punch").mid(before), QByteArray(11, '\0'));
            // Feed frames count in the punched text beyond the bar's range; the bar stays.
            QTRY_COMPARE_WITH_TIMEOUT(sentText().size(), text.size() + 11, 2000);
            QCOMPARE(d->progressBar->value(), text.size());
            QCOMPARE(m_peer->codes("overflow"), QByteArray());
            press(d->buttonClose);
        });
        d.Print(text);
        QVERIFY(Options.geometryPerforatorOut.width() != 0);
    }

    // "Стоп" drops what is queued: fewer codes than the text, the queue empty.
    void stopDropsQueue()
    {
        QVERIFY(startPeer({"--slots", "8", "--punch-rate", "20"}));
        const QString text = QStringLiteral("ПРОВЕРКА ОСТАНОВА ПЕРФОРАТОРА НА СЕРЕДИНЕ ДЛИННОГО ТЕКСТА");
        CPerforatorOutDialog d(nullptr);
        whenModal<CPerforatorOutDialog>([&](CPerforatorOutDialog *d) {
            QTRY_VERIFY_WITH_TIMEOUT(punchButtonsEnabled(d), 3000);
            press(d->buttonStart);
            QTRY_VERIFY_WITH_TIMEOUT(d->progressBar->value() >= 8, 3000);
            press(d->buttonStop);
            QVERIFY(sendBuffer().isEmpty());
            QTest::qWait(800);
            const QByteArray punched = m_peer->codes("punch");
            QVERIFY(sentText().size() < text.size());
            QVERIFY(punched.size() < text.size());
            QTest::qWait(300);
            QCOMPARE(m_peer->codes("punch"), punched);
            press(d->buttonClose);
        });
        d.Print(text);
    }

    void closingPunchesQueue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("geometryStored");
        QTest::newRow("Закрыть") << "Закрыть" << true;
        QTest::newRow("window close") << "close" << true;
        QTest::newRow("Escape") << "Escape" << false;
    }

    // Every ending releases the adapter once the queue is punched to its end; the dialog is
    // gone while the thread still reports.
    void closingPunchesQueue()
    {
        QFETCH(QString, how);
        QFETCH(bool, geometryStored);
        QVERIFY(startPeer({"--slots", "8", "--punch-rate", "100"}));
        const QString text = QStringLiteral("ТЕКСТ ДОБИТ ПОСЛЕ ЗАКРЫТИЯ ОКНА");
        {
            CPerforatorOutDialog d(nullptr);
            whenModal<CPerforatorOutDialog>([&](CPerforatorOutDialog *d) {
                QTRY_VERIFY_WITH_TIMEOUT(punchButtonsEnabled(d), 3000);
                press(d->buttonStart);
                endDialog(d, how, d->buttonClose);
            });
            QCOMPARE(d.Print(text), 0);
            QVERIFY(PrfThread.paused);
            QCOMPARE(Options.geometryPerforatorOut.width() != 0, geometryStored);
        }
        QVERIFY(PrfThread.connected);
        QTRY_VERIFY_WITH_TIMEOUT(!PrfThread.connected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(PrfThread.getStateText(), QStringLiteral("РН-3 (20000001): Ожидание"), 2000);
        QCOMPARE(sentText(), text);
        QTRY_COMPARE_WITH_TIMEOUT(withoutShifts(Rn3Peer::decode(m_peer->codes("punch"))), text, 2000);
        QCOMPARE(m_peer->codes("overflow"), QByteArray());
        // Paused: no new connection.
        QTest::qWait(300);
        QVERIFY(!PrfThread.connected);
    }

    // Read, stop, read again, stop and accept: one text, both readings in order.
    void readTwiceAndAccept()
    {
        QVERIFY(startPeer({"--tape-codes", tape(), "--tape-rate", "100"}));
        {
            QMutexLocker lock(&PrfThread.sendMutex);
            PrfThread.sentText = QStringLiteral("ПРЕЖНЕЕ");
        }
        {
            QMutexLocker lock(&PrfThread.receiveMutex);
            PrfThread.receiveBuffer = QStringLiteral("ПРЕЖНЕЕ");
        }
        CPerforatorInDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QString::fromUtf8("Ввод c перфоратора"));
        QCOMPARE(d.size(), QSize(600, 400));
        // Opening empties the punched text and the text read before.
        QCOMPARE(sentText(), QString());
        QCOMPARE(enabledIn(&d), QString());
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QTRY_COMPARE_WITH_TIMEOUT(enabledIn(d), QStringLiteral("Старт"), 3000);
            press(d->buttonStart);
            QCOMPARE(enabledIn(d), QStringLiteral("Стоп"));
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-start")), 1, 2000);
            QTRY_VERIFY_WITH_TIMEOUT(d->textEdit->toPlainText().startsWith(QStringLiteral("|ПРИВЕТ #123 ")), 3000);
            press(d->buttonStop);
            QCOMPARE(enabledIn(d), QStringLiteral("Старт,Очистить,Принять"));
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-stop")), 1, 2000);
            QTest::qWait(200);
            QVERIFY(m_peer->codes("tape").size() < 60);

            press(d->buttonStart);
            QCOMPARE(enabledIn(d), QStringLiteral("Стоп"));
            QTRY_VERIFY_WITH_TIMEOUT(d->textEdit->toPlainText().contains(QStringLiteral("ЛЕНТА")), 3000);
            press(d->buttonStop);
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-stop")), 2, 2000);
            QTest::qWait(200);
            // The view follows the thread's whole text.
            QTRY_COMPARE_WITH_TIMEOUT(d->textEdit->toPlainText(), Rn3Peer::decode(m_peer->codes("tape")), 2000);
            press(d->buttonApply);
        });
        QCOMPARE(d.exec(), 1);
        QCOMPARE(d.getData(), Rn3Peer::decode(m_peer->codes("tape")));
        QVERIFY(d.getData().contains(QStringLiteral("|ЛЕНТА")));
        QVERIFY(PrfThread.paused);
        QTRY_VERIFY_WITH_TIMEOUT(!PrfThread.connected, 3000);
        // Not reading at the end: no further stop; accepting does not store the geometry.
        QCOMPARE(m_peer->count(QStringLiteral("read-stop")), 2);
        QCOMPARE(Options.geometryPerforatorIn.width(), 0);
    }

    void closingWhileReading_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("geometryStored");
        QTest::newRow("Закрыть") << "Закрыть" << true;
        QTest::newRow("window close") << "close" << true;
        QTest::newRow("Escape") << "Escape" << false;
    }

    // Every other ending stops the reader and releases the adapter; nothing is handed over.
    void closingWhileReading()
    {
        QFETCH(QString, how);
        QFETCH(bool, geometryStored);
        QVERIFY(startPeer({"--tape-codes", tape(), "--tape-rate", "100"}));
        CPerforatorInDialog d(nullptr);
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QTRY_COMPARE_WITH_TIMEOUT(enabledIn(d), QStringLiteral("Старт"), 3000);
            press(d->buttonStart);
            QTRY_VERIFY_WITH_TIMEOUT(!d->textEdit->toPlainText().isEmpty(), 3000);
            endDialog(d, how, d->buttonClose);
        });
        QCOMPARE(d.exec(), 0);
        QCOMPARE(Options.geometryPerforatorIn.width() != 0, geometryStored);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-stop")), 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!PrfThread.connected, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(PrfThread.getStateText(), QStringLiteral("РН-3 (20000001): Ожидание"), 2000);
    }

    // "Стоп" with nothing read leaves "Очистить" and "Принять" off; "Очистить" empties the
    // text and leaves an enabled "Принять" on, which then hands over an empty text.
    void clearAndEmptyReading()
    {
        QVERIFY(startPeer({"--tape-codes", tape(), "--tape-rate", "100"}));
        CPerforatorInDialog d(nullptr);
        whenModal<CPerforatorInDialog>([&](CPerforatorInDialog *d) {
            QTRY_COMPARE_WITH_TIMEOUT(enabledIn(d), QStringLiteral("Старт"), 3000);
            // Stopped before anything was shown: the text before this step was empty.
            press(d->buttonStart);
            press(d->buttonStop);
            QCOMPARE(enabledIn(d), QStringLiteral("Старт"));
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-stop")), 1, 2000);
            QTest::qWait(200);
            QCOMPARE(enabledIn(d), QStringLiteral("Старт"));

            press(d->buttonStart);
            QTRY_VERIFY_WITH_TIMEOUT(!d->textEdit->toPlainText().isEmpty(), 3000);
            press(d->buttonStop);
            QCOMPARE(enabledIn(d), QStringLiteral("Старт,Очистить,Принять"));
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->count(QStringLiteral("read-stop")), 2, 2000);
            QTest::qWait(200);
            press(d->buttonClear);
            QCOMPARE(enabledIn(d), QStringLiteral("Старт,Принять"));
            QCOMPARE(d->textEdit->toPlainText(), QString());
            QCOMPARE(d->getData(), QString());
            press(d->buttonApply);
        });
        QCOMPARE(d.exec(), 1);
        QCOMPARE(d.getData(), QString());
        // Not reading at the end: no further stop command.
        QTest::qWait(200);
        QCOMPARE(m_peer->count(QStringLiteral("read-stop")), 2);
    }
};

QTEST_MAIN(TestPerforatorDialogs)
#include "tst_perforatordialogs.moc"
