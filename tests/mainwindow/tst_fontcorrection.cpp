// A font correction on the real window at 800 x 600, with an X server's window font (9 points):
// saved in the settings while the window is open, or in force at the start. Every label and
// field takes the new size (the status labels keep their colours), the editor's fields are no
// smaller than their captions, check boxes grow with the text, the line's state stays in view,
// and so do four lines of the editor's body and "Отправить"; a correction back to 0 brings the
// start's size back.
#include "formmain_fixture.h"

#include "widgets/CLabelClickable.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/QLineEditBlocked.h"
#include "widgets/fontCorrection.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>

namespace {

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// How much of w the window shows (clipped by every scroll area it lies in).
QSize shown(const QWidget *w)
{
    return w->visibleRegion().boundingRect().size();
}

} // namespace

class TestFontCorrection : public QObject
{
    Q_OBJECT

    WindowEnv env;
    QFont before;

private slots:
    void initTestCase()
    {
        before = QApplication::font();
        QFont x = before;
        x.setPointSize(9);
        QApplication::setFont(x);
        State.basePointSize = 9;
        QApplication::setStyle(createProgramStyle(9));
    }
    void cleanupTestCase() { QApplication::setFont(before); }

    void correction_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("saved while open") << true;
        QTest::newRow("at the start") << false;
    }
    void correction()
    {
        QFETCH(bool, live);
        env.reset(ProcessModeCKS);
        Options.saveWindowPos = false;
        Options.editorInterfaceMode = 2;
        Options.fontSizeCorrect = live ? 0 : 10;
        applyFontCorrection(State.basePointSize, Options.fontSizeCorrect);
        FormMain w;
        w.labelConnectString->setText(QStringLiteral("TCP (127.0.0.1:5674): Соединено "));
        w.labelConnectString->setPalette(w.paletteGreen);
        w.tabWidget->setCurrentIndex(5);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle();
        const int startTimeHeight = w.labelTime->height();
        const int startRowHeight = w.inputView->verticalHeader()->defaultSectionSize();
        if (live) {
            Options.fontSizeCorrect = 10;
            w.updateTitles();
            settle();
        }
        QCOMPARE(w.size(), QSize(800, 600));
        for (QWidget *label : std::initializer_list<QWidget *>{w.labelMode, w.labelConnectString, w.labelTime,
                                                               w.buttonEditorSend, w.editorCheckBoxCrypto})
            QCOMPARE(label->font().pointSize(), 19);
        QCOMPARE(w.labelConnectString->palette().color(QPalette::WindowText), QColor(Qt::green));
        for (QLabel *label : {w.labelTime, static_cast<QLabel *>(w.labelScanDirsTimeout), w.labelLineIn})
            QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->fontMetrics().height(),
                     qPrintable(label->objectName()));
        for (QLineEdit *field : std::initializer_list<QLineEdit *>{w.editorIndex, w.editorWords, w.editorTime, w.editorFrom})
            QVERIFY2(field->font().pointSize() >= 19, qPrintable(field->objectName()));
        const int textHeight = w.editorCheckBoxCrypto->fontMetrics().height();
        QVERIFY(w.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w.editorCheckBoxCrypto) * 2 >= textHeight);

        // In view: the line's state whole, four lines of the body, "Отправить" whole.
        QCOMPARE(shown(w.labelConnectString), w.labelConnectString->size());
        QVERIFY(w.labelConnectString->width() >= w.labelConnectString->sizeHint().width());
        QVERIFY2(shown(w.editorText).height() >= 4 * w.editorText->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(shown(w.editorText).height())));
        QCOMPARE(shown(w.buttonEditorSend), w.buttonEditorSend->size());

        Options.fontSizeCorrect = 0;
        w.updateTitles();
        settle();
        QCOMPARE(QApplication::font().pointSize(), 9);
        // the status labels and the list rows as high as at the start again
        if (live) {
            QCOMPARE(w.labelTime->height(), startTimeHeight);
            QCOMPARE(w.inputView->verticalHeader()->defaultSectionSize(), startRowHeight);
        } else {
            QVERIFY(w.labelTime->height() < startTimeHeight);
            QVERIFY(w.inputView->verticalHeader()->defaultSectionSize() < startRowHeight);
        }
        QCOMPARE(w.labelMode->font().pointSize(), 9);
        QCOMPARE(shown(w.labelConnectString), w.labelConnectString->size());
    }
};

QTEST_MAIN(TestFontCorrection)
#include "tst_fontcorrection.moc"
