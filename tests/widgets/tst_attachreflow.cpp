// An attachment block appended to the editor body survives the body's re-flow and the line:
// the body is wrapped at 69 characters (word wrap and hard wrap), sent through the MTK-2
// coding and decoded back, and the received block gives the file's bytes.
#include "core/CUtils.h"
#include "core/attachments.h"
#include "core/mtk2.h"
#include "tests/support/ShiftMarks.h"
#include "widgets/CTlgTextEdit.h"

#include <QtTest>

class TestAttachReflow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initMTK2Table(); }
    void reflowAndLine_data();
    void reflowAndLine();
};

void TestAttachReflow::reflowAndLine_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<int>("size");
    QTest::newRow("word wrap") << true << 500;
    QTest::newRow("hard wrap") << false << 500;
    QTest::newRow("word wrap, empty file") << true << 0;
    QTest::newRow("hard wrap, short file") << false << 3;
}

void TestAttachReflow::reflowAndLine()
{
    QFETCH(bool, wordWrap);
    QFETCH(int, size);
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 31 + 7);
    CTlgTextEdit body(nullptr);
    body.wordWrap = wordWrap;
    body.setMaxLineLength(69);
    // Body text of varying length before the block, so the markers fall at many columns.
    for (int lead = 0; lead < 80; lead += 7) {
        const QString text = QStringLiteral("ПРОВЕРКА ") + QString(lead, QChar(0x0416));
        body.setPlainText(text + attachmentBlock(QStringLiteral("файл.bin"), data));
        body.formatText();
        const QString shown = body.toPlainText();
        for (const QString &line : shown.split(QLatin1Char('\n')))
            QVERIFY2(CUtils::removeRegisters(line).size() <= 69, qPrintable(line));
        const QString received = throughTheLine(shown);
        QVERIFY(hasReceivedAttachment(received));
        const QList<ReceivedAttachment> found = receivedAttachments(received);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().name, QStringLiteral("файл.bin"));
        QVERIFY(found.first().intact);
        QCOMPARE(found.first().data, data);
    }
}

QTEST_MAIN(TestAttachReflow)
#include "tst_attachreflow.moc"
