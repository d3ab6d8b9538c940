// Runs of tools/screens: every tab of the main window in every procedure as a picture, and
// every window and dialog on an 800 x 600 screen, with the built-in font and with the largest
// font correction, each control inside the window or reachable by scrolling and none cut.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void savesEveryTab()
    {
        const QString program = QFileInfo(QStringLiteral(LORVI_BINARY)).dir().filePath(QStringLiteral("screens"));
        if (!QFileInfo::exists(program))
            QSKIP("screens is not built");
        QTemporaryDir out;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {out.path(), QStringLiteral("main_")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")});
        QCOMPARE(files.size(), 18);
        for (const QString &f : files) {
            const QImage image(out.filePath(f));
            QVERIFY2(image.size() == QSize(800, 600), qPrintable(f));
        }
    }

    void everyWindowWithinReach_data()
    {
        QTest::addColumn<int>("correction");
        QTest::newRow("built-in font") << 0;
        QTest::newRow("largest font correction") << 10; // the settings allow -2..10
    }
    void everyWindowWithinReach()
    {
        QFETCH(int, correction);
        const QString program = QFileInfo(QStringLiteral(LORVI_BINARY)).dir().filePath(QStringLiteral("screens"));
        if (!QFileInfo::exists(program))
            QSKIP("screens is not built");
        QTemporaryDir out;
        QProcess p;
        p.start(program, {out.path(), QStringLiteral("--font-correct"), QString::number(correction),
                          QStringLiteral("--check")});
        QVERIFY(p.waitForFinished(300000));
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        QStringList problems;
        for (const QString &line : errors.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("reach: ")))
                problems << line;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(p.exitCode(), 0);
        const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")});
        QVERIFY(files.size() > 50);
        for (const QString &f : files) {
            const QImage image(out.filePath(f));
            QVERIFY2(image.width() <= 800 && image.height() <= 600, qPrintable(f));
        }
    }
};

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_screens.moc"
