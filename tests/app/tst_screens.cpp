// Runs of tools/screens: every tab of the main window in every procedure as a picture, and
// every window and dialog on an 800 x 600 screen, in the states that make their texts longest,
// with the built-in font and with the largest font correction (at the start and saved while
// the main window is open): each control inside the window or reachable by scrolling, none
// cut, no field narrower than its longest value, no name elided beside free room, and no page
// of the main window scrolling sideways.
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

    // The platform's font and an X server's (9 points), each built in and with the largest
    // correction (the settings allow -2..10), that also saved while the main window is open.
    void everyWindowWithinReach_data()
    {
        QTest::addColumn<int>("pointSize"); // 0: the platform's
        QTest::addColumn<int>("correction");
        QTest::addColumn<bool>("live");
        QTest::newRow("built-in font") << 0 << 0 << false;
        QTest::newRow("largest font correction") << 0 << 10 << false;
        QTest::newRow("largest correction saved while open") << 0 << 10 << true;
        QTest::newRow("X server font") << 9 << 0 << false;
        QTest::newRow("X server font, largest correction") << 9 << 10 << false;
        QTest::newRow("X server font, largest correction saved while open") << 9 << 10 << true;
    }
    void everyWindowWithinReach()
    {
        QFETCH(int, pointSize);
        QFETCH(int, correction);
        QFETCH(bool, live);
        const QString program = QFileInfo(QStringLiteral(LORVI_BINARY)).dir().filePath(QStringLiteral("screens"));
        if (!QFileInfo::exists(program))
            QSKIP("screens is not built");
        QTemporaryDir out;
        QProcess p;
        QStringList args{out.path(), QStringLiteral("--font-correct"), QString::number(correction),
                         QStringLiteral("--check")};
        if (pointSize > 0)
            args << QStringLiteral("--point-size") << QString::number(pointSize);
        if (live)
            args << QStringLiteral("--live");
        p.start(program, args);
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
