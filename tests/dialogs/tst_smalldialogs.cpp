// The counter editor, the About box and the print preview, run modally and driven through
// their real buttons and keys.

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "dialogs/CAboutDialog.h"
#include "dialogs/CEditCounterDialog.h"
#include "dialogs/CPrintTxtDialog.h"
#include "tests/support/ModalScript.h"

namespace {

// Puts the stored lines and the cached line into one string, so a search finds a message whichever
// of the two holds it.
QString protocolText()
{
    QString all = Log.lines.join(QLatin1Char('\n')) + Log.cachedLine;
    // The characters U+0001 to U+0004 are taken out, since one sitting inside a message would make
    // contains() miss it.
    for (ushort mark = 1; mark <= 4; ++mark)
        all.remove(QChar(mark));
    return all;
}

// A file that can't be opened gives an empty array, just like an empty file, so a comparison with
// non-empty expected bytes fails in both cases.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The tests share the global Options and Log. A test that prints therefore sets the printer
// options it depends on first, and a changed saveWindowPos is put back before the test ends. Files
// go into m_dir, which is removed with the object.
class TestSmallDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before the other slots. The version set here is the one about() expects to read,
    // and saveWindowPos must be on for the place checks in failedPrintKeepsDialog().
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("LORVI"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2026.10.20"));
        Options.saveWindowPos = true;
    }

    void counter_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");  // replaces the box's text when not empty
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("value");
        // The start value is clamped as well as the typed one: 1000 becomes 999, and applying
        // without typing returns 999.
        QTest::newRow("1000 shown as 999, applied") << 1000 << "" << "Применить" << 1 << 999;
        QTest::newRow("typed 15, applied") << 12 << "15" << "Применить" << 1 << 15;
        QTest::newRow("Return in the box confirms") << 12 << "15" << "Return" << 1 << 15;
        // The typed 7 must be dropped: a cancelled run reports -1, neither the start value nor the
        // typed one.
        QTest::newRow("Отменить") << 5 << "7" << "Отменить" << 0 << -1;
        QTest::newRow("Escape") << 5 << "" << "Escape" << 0 << -1;
        QTest::newRow("window close") << 5 << "" << "close" << 0 << -1;
        QTest::newRow("below range shown as 0") << -3 << "" << "Применить" << 1 << 0;
    }

    // The box keeps the value in 0..999; only "Применить" (or Return) confirms.
    void counter()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(int, value);
        CEditCounterDialog d(nullptr);
        // A new dialog holds 0. The -1 checked inside the script is put there by exec(), so it
        // marks a run not confirmed yet.
        QCOMPARE(d.value, 0);
        // The script has to be set up before exec(), which doesn't return until the dialog ends.
        // Its parameter d hides the outer d, but both are the same kind of dialog.
        whenModal<CEditCounterDialog>([&](CEditCounterDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Принято телеграмм"));
            QCOMPARE(d->spinBox->value(), qBound(0, start, 999));
            QCOMPARE(d->value, -1);
            if (!typed.isEmpty()) {
                // Selecting first makes the digits replace the shown number; otherwise 15 would be
                // typed next to the 12 already in the box.
                d->spinBox->selectAll();
                QTest::keyClicks(d->spinBox, typed);
            }
            // Return and Escape go to the spin box rather than to the dialog, so those rows pass
            // only if keys pressed while editing still end the dialog.
            if (how == QStringLiteral("Применить"))
                QTest::mouseClick(d->buttonApply, Qt::LeftButton);
            else if (how == QStringLiteral("Отменить"))
                QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
            else if (how == QLatin1String("Return"))
                QTest::keyClick(d->spinBox, Qt::Key_Return);
            else if (how == QLatin1String("Escape"))
                QTest::keyClick(d->spinBox, Qt::Key_Escape);
            else
                d->close();
        });
        QCOMPARE(d.exec(start, QStringLiteral("Принято телеграмм")), result);
        QCOMPARE(d.value, value);
    }

    // A second run starts again unconfirmed.
    void counterSecondRun()
    {
        // One object is run twice. The first run leaves value at 7, so exec() must set it back to
        // -1; if it didn't, cancelling the second run would still report 7.
        CEditCounterDialog d(nullptr);
        whenModal<CEditCounterDialog>([](CEditCounterDialog *d) { QTest::mouseClick(d->buttonApply, Qt::LeftButton); });
        QCOMPARE(d.exec(7, QStringLiteral("Передано телеграмм")), 1);
        QCOMPARE(d.value, 7);
        whenModal<CEditCounterDialog>([](CEditCounterDialog *d) {
            QCOMPARE(d->value, -1);
            QCOMPARE(d->windowTitle(), QStringLiteral("Передано телеграмм"));
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        });
        QCOMPARE(d.exec(8, QStringLiteral("Передано телеграмм")), 0);
        QCOMPARE(d.value, -1);
    }

    void about()
    {
        CAboutDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("О программе LORVI"));
        // Equal minimum and maximum sizes keep the user from resizing the window.
        QCOMPARE(d.minimumSize(), QSize(600, 480));
        QCOMPARE(d.maximumSize(), QSize(600, 480));
        QVERIFY(!(d.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(d.textEdit->isReadOnly());
        // value(i) gives an empty string past the end, so a text that is too short fails a
        // comparison instead of stopping on a bad index.
        const QStringList lines = d.textEdit->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Клиентское программное обеспечение оконечной телеграфной установки."));
        QCOMPARE(lines.value(1), QString());
        QCOMPARE(lines.value(2), QStringLiteral("Версия 2026.10.20"));
        QCOMPARE(lines.value(3), QString());
        QCOMPARE(lines.value(4), QString::fromUtf8(CAboutDialog::makerName));
        QCOMPARE(lines.value(5), QString::fromUtf8(CAboutDialog::makerAddress));
        QCOMPARE(lines.value(6), QString());
        QCOMPARE(lines.value(7), QStringLiteral("Техподдержка: ") + QString::fromUtf8(CAboutDialog::supportAddress));
        QVERIFY(d.textEdit->toPlainText().endsWith(QLatin1Char('\n')));
        whenModal<CAboutDialog>([](CAboutDialog *d) {
            QCOMPARE(d->buttonClose->text(), QStringLiteral("Закрыть"));
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        QCOMPARE(d.exec(), 0);
    }

    // Markup-looking text is shown and printed as it is; a print ends the dialog with 1 and
    // leaves the place unremembered.
    void previewPrintsTextUnchanged()
    {
        const QString text = QStringLiteral("<B>ЗЦЗЦ</B>>\r\n123 МОСКВА\r\nНННН");
        const QString printer = m_dir.filePath(QStringLiteral("printer.raw"));
        // Type 1 prints to the path in PrinterRaw, here an ordinary file whose bytes can be read
        // back afterwards.
        Options.PrinterType = 1;
        Options.PrinterRaw = printer;
        Options.PrinterCodePage = 2;
        Options.PrinterRawLFCount = 2;
        // A null rectangle has width 0 and stands for no remembered place, so the dialog opens at
        // 600 x 400.
        Options.geometryPrintTxt = QRect();
        CPrintTxtDialog d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Печать текста"));
        QCOMPARE(d.size(), QSize(600, 400));
        d.setText(text);
        QVERIFY(d.textEdit->isReadOnly());
        // The text box turns CR LF into a single line feed, while the tags stay visible as typed
        // characters.
        QCOMPARE(d.textEdit->toPlainText(), QStringLiteral("<B>ЗЦЗЦ</B>>\n123 МОСКВА\nНННН"));
        whenModal<CPrintTxtDialog>([](CPrintTxtDialog *d) {
            d->move(40, 30);
            QTest::mouseClick(d->buttonPrint, Qt::LeftButton);
        });
        QCOMPARE(d.exec(), 1);
        // The expected bytes come from the string given to setText(), with its CR LF pairs, and
        // from the code page and line feed count set above, both 2.
        QCOMPARE(fileBytes(printer), CUtils::rawPrinterBytes(text, 2, 2));
        // The script moved the window before printing, so a remembered place would show here as a
        // width other than 0.
        QCOMPARE(Options.geometryPrintTxt.width(), 0);
    }

    // With no printer the error shows in the preview itself (the protocol tab is behind it).
    void failedPrintShowsWhy_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("why");
        QTest::newRow("system printer unknown") << 0 << "нет-такого-принтера"
                                                << "Ошибка печати: принтер нет-такого-принтера не найден";
        QTest::newRow("raw device missing") << 1 << "/nonexistent/lp0" << "Error open printer /nonexistent/lp0";
    }
    void failedPrintShowsWhy()
    {
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QString, why);
        Options.PrinterType = type;
        // Only the target of the chosen type is filled in, so the error must name that one.
        Options.PrinterName = type == 0 ? target : QString();
        Options.PrinterRaw = type == 1 ? target : QString();
        CPrintTxtDialog d(nullptr);
        d.setText(QStringLiteral("ТЕКСТ"));
        // The label is read while the dialog is open, because isVisible() is false once the window
        // has closed. If the label never shows, this stays empty and the comparison below fails.
        QString shown;
        bool hiddenBefore = false;
        whenModal<CPrintTxtDialog>([&](CPrintTxtDialog *d) {
            hiddenBefore = d->labelError->isHidden();
            QTest::mouseClick(d->buttonPrint, Qt::LeftButton);
            if (d->labelError->isVisible())
                shown = d->labelError->text();
            QVERIFY(d->isVisible());
        });
        QCOMPARE(d.exec(), 0);
        QVERIFY(hiddenBefore);
        QCOMPARE(shown, QStringLiteral("Печать не выполнена.\n") + why);
        QVERIFY(protocolText().contains(why));
    }

    // A print that fails leaves its error line and the dialog open; closing gives 0 and
    // remembers the place, which the next preview takes.
    void failedPrintKeepsDialog()
    {
        Options.PrinterType = 1;
        // The directory "missing" is never created, so opening the file for writing fails.
        Options.PrinterRaw = m_dir.filePath(QStringLiteral("missing/printer.raw"));
        Options.PrinterCodePage = 2;
        Options.geometryPrintTxt = QRect();
        // The protocol outlives each test, so it is emptied here; the error line found below can
        // then come only from this print.
        Log.lines.clear();
        Log.cachedLine.clear();
        CPrintTxtDialog d(nullptr);
        d.setText(QStringLiteral("ТЕКСТ"));
        QRect placed;
        whenModal<CPrintTxtDialog>([&](CPrintTxtDialog *d) {
            QTest::mouseClick(d->buttonPrint, Qt::LeftButton);
            QVERIFY(d->isVisible());
            QVERIFY(protocolText().contains(QStringLiteral("Error open printer ") + Options.PrinterRaw));
            d->setGeometry(70, 60, 500, 300);
            // The geometry is read back from the window, so the later checks compare with what it
            // really took.
            placed = d->geometry();
            QTest::mouseClick(d->buttonClose, Qt::LeftButton);
        });
        QCOMPARE(d.exec(), 0);
        QVERIFY(!QFile::exists(Options.PrinterRaw));
        QCOMPARE(Options.geometryPrintTxt, placed);

        // The remembered place is taken in the constructor, as the geometry is right before the
        // dialog is shown.
        CPrintTxtDialog next(nullptr);
        QCOMPARE(next.geometry(), placed);
        // With the option off the stored rectangle is still there but ignored, and the default
        // size returns.
        Options.saveWindowPos = false;
        CPrintTxtDialog unplaced(nullptr);
        QCOMPARE(unplaced.size(), QSize(600, 400));
        Options.saveWindowPos = true;
    }
};

// Makes the main function that runs the slots. The moc file is included below because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
