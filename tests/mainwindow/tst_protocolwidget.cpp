#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "mainwindow/CProtocolWidget.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QDate today(2026, 12, 18);

} // namespace

class TestProtocolWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        QVERIFY(QDir().mkdir(QStringLiteral("prt")));
        Options.pathPrt = QStringLiteral("prt");
        Options.processMode = 0;
        Options.nationalLanguageUse = 0;
        Options.limitProtocolStringWidth = false;
        Time.date = today;
        Time.strHH_MM_SS = QStringLiteral("10:00:00");
        State.manual = false;
        Log.lineWidthLimit = 0;
        Log.Load();
    }

    void cleanup()
    {
        Log.lines.clear();
        Log.Load();
    }

    // The option boxes that exist follow the exchange procedure and the national language.
    void construction_data()
    {
        QTest::addColumn<int>("processMode");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("cmd");
        QTest::addColumn<bool>("lang");
        QTest::newRow("CKS") << 0 << 0 << false << false;
        QTest::newRow("SKK") << 1 << 0 << true << false;
        QTest::newRow("direct, Tatar") << 2 << 1 << false << true;
        QTest::newRow("SKK, Georgian") << 1 << 2 << true << false;
    }
    void construction()
    {
        QFETCH(int, processMode);
        QFETCH(int, language);
        Options.processMode = processMode;
        Options.nationalLanguageUse = language;
        CProtocolWidget w(nullptr, &Log);
        QTEST(w.cmdBox != nullptr, "cmd");
        QTEST(w.languageBox != nullptr, "lang");
        QCOMPARE(w.dateEdit->date(), today);
        QCOMPARE(w.dateEdit->maximumDate(), today);
        QCOMPARE(w.dateEdit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(w.searchEdit->placeholderText(), QStringLiteral("Найти"));
        QCOMPARE(w.searchEdit->maxLength(), 20);
        QVERIFY(w.optionsPanel->isHidden());
        QCOMPARE(w.moreButton->text(), QString(QChar(0x2193)));
        QCOMPARE(w.showList, &Log.lines);
        QCOMPARE(w.focusPolicy(), Qt::StrongFocus);

        w.show();
        QTest::mousePress(w.moreButton, Qt::LeftButton);
        QVERIFY(w.optionsPanel->isVisible());
        QCOMPARE(w.moreButton->text(), QString(QChar(0x2191)));
        QTest::mousePress(w.moreButton, Qt::LeftButton);
        QVERIFY(!w.optionsPanel->isVisible());
    }
};

QTEST_MAIN(TestProtocolWidget)
#include "tst_protocolwidget.moc"
