// The send tab over a real output directory: the scan into the queue and the failed list, the
// selected file's text, the buttons and the send menu, driven as the operator drives them.
#include "formmain_fixture.h"

#include "core/CFileInfo.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "dialogs/CAbonentNumberDialog.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

QString outPath(const QString &name)
{
    return State.pathOut() + QLatin1Char('/') + name;
}

void writeFile(const QString &name, const QByteArray &text)
{
    QVERIFY(QDir().mkpath(State.pathOut()));
    QFile f(outPath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(text), qint64(text.size()));
}

void writeRecord(const QString &name, const QString &abonent, int tries)
{
    CFileInfo record;
    record.abonent = abonent;
    record.tries = tries;
    record.centre = false;
    // Due an hour from now, so a file resent now goes before it whatever the wall clock says.
    record.startTime = Time.now.addSecs(3600);
    QVERIFY(record.Save(outPath(name)));
}

QStringList names(const CTableViewModel_Send &model)
{
    QStringList n;
    for (const auto &r : model.rows())
        n << r.fileName;
    return n;
}

// A click on the row holding the file, as the operator selects it.
void clickRow(QTableView *view, const QString &name)
{
    QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 0).data(Qt::UserRole).toString() == name) {
            const QRect rect = view->visualRect(m->index(r, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row ") + name));
}

} // namespace

class TestSendTab : public QObject
{
    Q_OBJECT

    WindowEnv env;

    // The window on its send tab, both lists watched by the model tester.
    struct Window
    {
        FormMain w;
        QAbstractItemModelTester queueTester{&w.sendModel, QAbstractItemModelTester::FailureReportingMode::QtTest};
        QAbstractItemModelTester failedTester{&w.sendBadModel, QAbstractItemModelTester::FailureReportingMode::QtTest};
        Window()
        {
            w.tabWidget->setCurrentIndex(1);
            w.show();
        }
    };

private slots:
    void init()
    {
        env.reset(0);
        QDir(State.pathOut()).removeRecursively();
        QVERIFY(QDir().mkpath(State.pathOut()));
    }

    // A telegram and its failed send: one in each list, the failed list shown only while it
    // has rows; deleting both in manual mode empties the lists and hides it again.
    void cksQueueAndFailed()
    {
        State.manual = true;
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20261219u001"), "ЗЦЗЦ ПЕРВАЯ");
        writeFile(QStringLiteral("20261219u002"), "ВТОРАЯ");
        writeFile(QStringLiteral("20261219u002.b07"), "ВТОРАЯ");
        w.scanDir();
        QCOMPARE(names(w.sendModel), (QStringList{"20261219u001", "20261219u002"}));
        QCOMPARE(names(w.sendBadModel), QStringList{"20261219u002.b07"});
        QVERIFY(w.sendBadModel.rows().at(0).fileInfo.bad);
        QVERIFY(w.sendBadView->isVisible());
        QCOMPARE(State.scanDirsFound, 3);
        QCOMPARE(w.sendModel.rows().at(1).index, QStringLiteral("001"));

        clickRow(w.sendBadView, QStringLiteral("20261219u002.b07"));
        QCOMPARE(w.selectedSendBadFile, outPath(QStringLiteral("20261219u002.b07")));
        QVERIFY(w.buttonSendDelete->isEnabled());
        QTest::mouseClick(w.buttonSendDelete, Qt::LeftButton);
        QVERIFY(!QFile::exists(outPath(QStringLiteral("20261219u002.b07"))));
        QVERIFY(!w.sendBadView->isVisible());
        QVERIFY(w.selectedSendBadFile.isEmpty());
        QVERIFY(!w.sendButtons->isEnabled());

        for (const QString &name : {QStringLiteral("20261219u002"), QStringLiteral("20261219u001")}) {
            clickRow(w.sendView, name);
            QVERIFY(w.buttonSendDelete->isEnabled());
            QTest::mouseClick(w.buttonSendDelete, Qt::LeftButton);
        }
        QCOMPARE(w.sendModel.rowCount(), 0);
        QCOMPARE(State.scanDirsFound, 0);
    }

    // A scan keeps rows by name: changed records replace the row, gone files leave, new ones
    // come at the end before the sort.
    void rescanFollowsDirectory()
    {
        Window win;
        FormMain &w = win.w;
        Options.processMode = 0;
        for (const char *n : {"20261219u001", "20261219u002", "20261219u003", "20261219u004"})
            writeFile(QString::fromLatin1(n), "Т");
        w.scanDir();
        const QPersistentModelIndex third = w.sendModel.index(2, 0);
        QFile::remove(outPath(QStringLiteral("20261219u001")));
        QFile::remove(outPath(QStringLiteral("20261219u002")));
        writeFile(QStringLiteral("20261219с009"), "Т");
        writeRecord(QStringLiteral("20261219u004"), QStringLiteral("123"), 3);
        QSignalSpy removed(&w.sendModel, &QAbstractItemModel::rowsRemoved);
        w.scanDir();
        QCOMPARE(names(w.sendModel), (QStringList{"20261219с009", "20261219u003", "20261219u004"}));
        QCOMPARE(removed.count(), 1); // the two adjacent rows at once
        QVERIFY(third.isValid());
        QCOMPARE(third.data(Qt::UserRole).toString(), QStringLiteral("20261219u003"));
        QCOMPARE(w.sendModel.rows().at(2).fileInfo.abonent, QStringLiteral("123"));
    }

    // SKK: a file without tries left is failed; resending it gives it the tries of the settings
    // and the start time now, and it is queued again. Stopping a queued one sends it back.
    void skkResendAndPause()
    {
        env.reset(1);
        Options.sendTrys = 4;
        State.manual = false;
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20261219u001"), "ТЕКСТ");
        writeRecord(QStringLiteral("20261219u001"), QStringLiteral("654321"), 0);
        writeFile(QStringLiteral("20261219u002"), "ТЕКСТ");
        writeRecord(QStringLiteral("20261219u002"), QStringLiteral("654322"), 2);
        w.scanDir();
        QCOMPARE(names(w.sendBadModel), QStringList{"20261219u001"});
        QCOMPARE(names(w.sendModel), QStringList{"20261219u002"});

        clickRow(w.sendView, QStringLiteral("20261219u002"));
        QVERIFY(!w.buttonSendReSend->isVisible());
        QVERIFY(!w.buttonSendDelete->isEnabled()); // automatic mode, tries left
        QVERIFY(!w.actionSendReSend->isEnabled());

        clickRow(w.sendBadView, QStringLiteral("20261219u001"));
        QVERIFY(!w.sendSelection->hasSelection());
        QVERIFY(w.selectedSendFile.isEmpty());
        QVERIFY(w.buttonSendReSend->isVisible());
        QVERIFY(w.buttonSendReSend->isEnabled());
        QVERIFY(w.buttonSendDelete->isEnabled());
        const QDateTime before = Time.now;
        QTest::mouseClick(w.buttonSendReSend, Qt::LeftButton);
        CFileInfo record;
        QVERIFY(record.Load(outPath(QStringLiteral("20261219u001"))));
        QCOMPARE(record.tries, 4);
        QCOMPARE(record.abonent, QStringLiteral("654321"));
        QVERIFY(qAbs(record.startTime.secsTo(before)) < 120);
        QCOMPARE(names(w.sendModel), (QStringList{"20261219u001", "20261219u002"}));
        QCOMPARE(w.sendBadModel.rowCount(), 0);

        clickRow(w.sendView, QStringLiteral("20261219u002"));
        w.actionSendPause->trigger();
        QVERIFY(record.Load(outPath(QStringLiteral("20261219u002"))));
        QCOMPARE(record.tries, 0);
        QCOMPARE(names(w.sendBadModel), QStringList{"20261219u002"});

        // The start time of a queued file set to now.
        clickRow(w.sendView, QStringLiteral("20261219u001"));
        CFileInfo old;
        old.Load(outPath(QStringLiteral("20261219u001")));
        old.startTime = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        QVERIFY(old.Save(outPath(QStringLiteral("20261219u001"))));
        State.tlgMode = 3; // not while a connection works
        w.actionSendResetSendTime->trigger();
        QVERIFY(record.Load(outPath(QStringLiteral("20261219u001"))));
        QCOMPARE(record.startTime.date(), QDate(2026, 1, 1));
        State.tlgMode = 0;
        w.actionSendResetSendTime->trigger();
        QVERIFY(record.Load(outPath(QStringLiteral("20261219u001"))));
        QVERIFY(qAbs(record.startTime.secsTo(Time.now)) < 120);
    }

    // SKK: the subscriber number of a queued file through the dial dialog; cancelled, nothing
    // is saved.
    void skkChangeNumber()
    {
        env.reset(1);
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20261219u001"), "ТЕКСТ");
        writeRecord(QStringLiteral("20261219u001"), QStringLiteral("654321"), 2);
        w.scanDir();
        clickRow(w.sendView, QStringLiteral("20261219u001"));
        {
            ModalDriver driver({[](QWidget *d) {
                auto *dialog = qobject_cast<CAbonentNumberDialog *>(d);
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Номер абонента"));
                QCOMPARE(dialog->comboBox_Number->currentText(), QStringLiteral("654321"));
                dialog->comboBox_Number->lineEdit()->selectAll();
                QTest::keyClicks(dialog->comboBox_Number->lineEdit(), QStringLiteral("7770001"));
                QTest::mouseClick(dialog->buttonApply, Qt::LeftButton);
            }});
            w.actionSendChangeAbonentNumber->trigger();
            QVERIFY(driver.done());
        }
        CFileInfo record;
        QVERIFY(record.Load(outPath(QStringLiteral("20261219u001"))));
        QCOMPARE(record.abonent, QStringLiteral("7770001"));
        QCOMPARE(w.sendModel.index(0, 2).data().toString(), QStringLiteral("7770001"));
        {
            ModalDriver driver({[](QWidget *d) {
                auto *dialog = qobject_cast<CAbonentNumberDialog *>(d);
                QVERIFY(dialog);
                dialog->comboBox_Number->lineEdit()->selectAll();
                QTest::keyClicks(dialog->comboBox_Number->lineEdit(), QStringLiteral("1112223"));
                QTest::mouseClick(dialog->buttonCancel, Qt::LeftButton);
            }});
            w.actionSendChangeAbonentNumber->trigger();
            QVERIFY(driver.done());
        }
        QVERIFY(record.Load(outPath(QStringLiteral("20261219u001"))));
        QCOMPARE(record.abonent, QStringLiteral("7770001"));
    }

    // Direct: the start time comes from the name (this century), no record is read.
    void directStartFromName()
    {
        env.reset(2);
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20251231u001.260101_120000"), "ЗЦЗЦ \r\nТЕКСТ\r\nНННН  ");
        writeRecord(QStringLiteral("20251231u001.260101_120000"), QStringLiteral("777"), 5);
        w.scanDir();
        QCOMPARE(w.sendModel.rowCount(), 1);
        const CFileInfo &info = w.sendModel.rows().at(0).fileInfo;
        QCOMPARE(info.startTime, QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0)));
        QVERIFY(info.abonent.isEmpty());
        QCOMPARE(info.tries, 0);
        clickRow(w.sendView, QStringLiteral("20251231u001.260101_120000"));
        QVERIFY(!w.buttonSendReSend->isVisible());
        QTest::mouseClick(w.buttonSendReSend, Qt::LeftButton); // hidden and disabled: nothing
        w.sendReSendFile();
        QVERIFY(QFile::exists(outPath(QStringLiteral("20251231u001.260101_120000"))));
    }

    // The text view: the file's UTF-8 text, national letters unmasked, register marks only on
    // request, service marks never.
    void selectedText()
    {
        Options.nationalLanguageUse = 1;
        QString masked = QStringLiteral("|ЗЦЗЦ #123 ТЕКСТ ӘҮ");
        maskNationalLanguage(masked);
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20261219u001"), masked.toUtf8());
        w.scanDir();
        clickRow(w.sendView, QStringLiteral("20261219u001"));
        const QString plain = QStringLiteral("|ЗЦЗЦ #123 ТЕКСТ ӘҮ");
        QVERIFY(masked != plain);
        QCOMPARE(w.sendSelectedText, plain);
        QCOMPARE(w.sendText->toPlainText(), CUtils::removeService(CUtils::removeRegisters(plain)));
        QVERIFY(!w.sendText->toPlainText().contains(QLatin1Char('#')));
        QTest::mouseClick(w.sendCheckBoxRegisters, Qt::LeftButton);
        QVERIFY(w.sendCheckBoxRegisters->isChecked());
        QCOMPARE(w.sendText->toPlainText(), CUtils::removeService(plain));
        QVERIFY(w.sendText->toPlainText().contains(QLatin1Char('#')));

        // A file that cannot be read counts as no selection.
        writeFile(QStringLiteral("20261219u002"), "ВТОРОЙ");
        w.scanDir();
        QFile::remove(outPath(QStringLiteral("20261219u002")));
        QVERIFY(QDir().mkdir(outPath(QStringLiteral("20261219u002"))));
        clickRow(w.sendView, QStringLiteral("20261219u002"));
        QVERIFY(w.selectedSendFile.isEmpty());
        QVERIFY(w.sendSelectedText.isEmpty());
        QVERIFY(w.sendText->toPlainText().isEmpty());
        QVERIFY(!w.sendButtons->isEnabled());
        Options.nationalLanguageUse = 0;
    }

    // CKS: a queued file cannot be deleted in automatic mode; a failed one can, and sending it
    // again takes the suffix off, looked for in the file name only.
    void cksDeleteAndResend()
    {
        QVERIFY(QDir().mkpath(QStringLiteral("x.b1/out")));
        Options.pathOut = QStringLiteral("x.b1/out");
        State.manual = false;
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20261219u001"), "Т");
        writeFile(QStringLiteral("20261219u002.b006_3"), "Т");
        w.scanDir();
        clickRow(w.sendView, QStringLiteral("20261219u001"));
        QVERIFY(w.sendButtons->isEnabled());
        QVERIFY(!w.buttonSendDelete->isEnabled());
        QVERIFY(!w.buttonSendReSend->isVisible());
        w.toggleAutomaticMode();
        clickRow(w.sendView, QStringLiteral("20261219u001"));
        QVERIFY(w.buttonSendDelete->isEnabled());

        clickRow(w.sendBadView, QStringLiteral("20261219u002.b006_3"));
        QVERIFY(w.buttonSendReSend->isVisible());
        QTest::mouseClick(w.buttonSendReSend, Qt::LeftButton);
        QCOMPARE(names(w.sendModel), (QStringList{"20261219u001", "20261219u002"}));
        QCOMPARE(w.sendBadModel.rowCount(), 0);
        QVERIFY(QFile::exists(QStringLiteral("x.b1/out/20261219u002")));
    }

    // The menu opens only over a selected row and not while a connection works; while it is
    // open a scan leaves the rows alone.
    void sendMenu()
    {
        Window win;
        FormMain &w = win.w;
        writeFile(QStringLiteral("20261219u001"), "Т");
        w.scanDir();
        const QPoint at = w.sendView->visualRect(w.sendModel.index(0, 0)).center();
        w.slotSendCustomMenuRequested(at);
        QVERIFY(!w.sendMenu->isVisible());
        clickRow(w.sendView, QStringLiteral("20261219u001"));
        State.tlgMode = 3;
        w.slotSendCustomMenuRequested(at);
        QVERIFY(!w.sendMenu->isVisible());
        State.tlgMode = 2;
        w.slotSendCustomMenuRequested(at);
        QTRY_VERIFY(w.sendMenu->isVisible());

        writeFile(QStringLiteral("20261219u002"), "Т");
        QFile::remove(outPath(QStringLiteral("20261219u001")));
        // Today's input and output lists are reloaded all the same.
        for (const QString &day : {State.pathInp_forDate(Time.date), State.pathOut_forDate(Time.date)}) {
            QVERIFY(QDir().mkpath(day));
            QFile f(day + QStringLiteral("/20261219u005.005"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        w.scanDir();
        QCOMPARE(names(w.sendModel), QStringList{"20261219u001"});
        QCOMPARE(w.inputModel.rowCount(), 1);
        QCOMPARE(w.outputModel.rowCount(), 1);
        w.sendMenu->close();
        w.scanDir();
        QCOMPARE(names(w.sendModel), QStringList{"20261219u002"});
        // The selected row went with its file; the view's selection and the file shown agree.
        QCOMPARE(w.selectedSendFile, w.sendSelection->hasSelection() ? outPath(QStringLiteral("20261219u002")) : QString());
    }
};

QTEST_MAIN(TestSendTab)
#include "tst_sendtab.moc"
