// Telegraph text queued by the exchange procedures, and the choice of the running procedure.
#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/mtk2.h"

#include <QtTest>

// Checks the text that CProcess::SendTlgText leaves in TlgThread.sendBuffer and the procedure
// object that CProcess::active() returns. The thread is not started here, so queued text stays in
// the buffer to be compared. Options, the buffer and the override are globals shared by the tests,
// so each test sets those it depends on before it calls the code.
class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    void sendTlgText_data();
    void sendTlgText();
    void appendsInOrder();
    void activeByMode();
};

void TestProcess::sendTlgText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("queued");
    QTest::newRow("empty") << 0 << QString() << QString();
    // The marks < and > become carriage return and line feed.
    QTest::newRow("line marks") << 0 << QStringLiteral("ВАШ<>") << QStringLiteral("ВАШ\r\n");
    QTest::newRow("upper case") << 0 << QStringLiteral("зцзц") << QStringLiteral("ЗЦЗЦ");
    // With language 0 the Tatar letter is only put in upper case; appendsInOrder covers the masked
    // case.
    QTest::newRow("no mask without language") << 0 << QStringLiteral("ә") << QStringLiteral("Ә");
}

void TestProcess::sendTlgText()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, queued);
    Options.nationalLanguageUse = language;
    // SendTlgText appends, so text left by the previous row would otherwise end up in the
    // comparison.
    TlgThread.sendBuffer.text.clear();
    CProcess::SendTlgText(text);
    QCOMPARE(TlgThread.sendBuffer.text, queued);
}

void TestProcess::appendsInOrder()
{
    Options.nationalLanguageUse = 0;
    // Text already waiting must survive in front of the new text.
    TlgThread.sendBuffer.text = QStringLiteral("X");
    CProcess::SendTlgText(QStringLiteral("А"));
    CProcess::SendTlgText(QStringLiteral("Б"));
    QCOMPARE(TlgThread.sendBuffer.text, QStringLiteral("XАБ"));

    // Tatar letters are masked before the upper-case conversion.
    Options.nationalLanguageUse = 1;
    initMTK2Table();
    QString masked = QStringLiteral("ә");
    maskNationalLanguage(masked);
    TlgThread.sendBuffer.text.clear();
    CProcess::SendTlgText(QStringLiteral("ә"));
    // The expected text comes from the same two helpers, so this checks the order of masking and
    // upper case, not which characters the mask yields.
    QCOMPARE(TlgThread.sendBuffer.text, tlgToUpper(masked));
    Options.nationalLanguageUse = 0;
}

void TestProcess::activeByMode()
{
    Options.processMode = 0;
    QCOMPARE(CProcess::active(), static_cast<CProcess *>(&ProcessCKS));
    Options.processMode = 1;
    QCOMPARE(CProcess::active(), static_cast<CProcess *>(&ProcessSKK));
    Options.processMode = 2;
    QCOMPARE(CProcess::active(), static_cast<CProcess *>(&ProcessDirect));
    Options.processMode = 3;
    // An unknown mode has no procedure, so callers must be ready for null.
    QVERIFY(!CProcess::active());
    CProcess::setActiveOverride(&ProcessSKK);
    // The mode is still 3, which by itself gives null, so the override comes before the mode.
    QCOMPARE(CProcess::active(), static_cast<CProcess *>(&ProcessSKK));
    CProcess::setActiveOverride(nullptr);
    Options.processMode = 0;
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
