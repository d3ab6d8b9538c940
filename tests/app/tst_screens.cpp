// Runs of tools/screens: every tab of the main window in every procedure as a picture, and
// every window and dialog on an 800 x 600 screen, in the states that make their texts longest,
// with the built-in font and with the largest font correction (at the start and saved while
// the main window is open): each control inside the window or reachable by scrolling, none
// cut, no field narrower than its longest value, no name elided beside free room, no header
// cut, no page of the main window scrolling sideways. With an X server's font (9 points), at
// every correction the settings allow, the editor keeps in view what the operator must see:
// all its buttons ("Отправить" among them, with the perforator's), a whole row above the body
// (the index's when a warning names it), four lines of the body and the line's state; the lists
// show every name whole and the list tabs their buttons. The settings dialog on X servers of
// 800 x 600 and 1024 x 768 scrolls only where the screen has no room for its pages.
#include "tests/support/XServer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

QString screensProgram()
{
    return QFileInfo(QStringLiteral(LORVI_BINARY)).dir().filePath(QStringLiteral("screens"));
}

// The problems a finished run of screens --check listed on standard error.
QStringList reachLines(QProcess &p)
{
    QStringList found;
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("reach: ")))
            found << line;
    return found;
}

// A run of screens with these arguments to its end, and the problems it listed.
QStringList problemsOfRun(QProcess &p, const QStringList &args)
{
    p.start(screensProgram(), args);
    if (!p.waitForFinished(300000))
        return {QStringLiteral("screens did not finish")};
    return reachLines(p);
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void savesEveryTab()
    {
        const QString program = screensProgram();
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
        QTest::addColumn<bool>("inView"); // a font the window can hold at 800 x 600
        QTest::newRow("built-in font") << 0 << 0 << false << true;
        // 22 points: the editor's page scrolls there
        QTest::newRow("largest font correction") << 0 << 10 << false << false;
        QTest::newRow("largest correction saved while open") << 0 << 10 << true << false;
        QTest::newRow("X server font") << 9 << 0 << false << true;
        QTest::newRow("X server font, largest correction") << 9 << 10 << false << true;
        QTest::newRow("X server font, largest correction saved while open") << 9 << 10 << true << true;
    }
    void everyWindowWithinReach()
    {
        QFETCH(int, pointSize);
        QFETCH(int, correction);
        QFETCH(bool, live);
        QFETCH(bool, inView);
        const QString program = screensProgram();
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
        if (inView)
            args << QStringLiteral("--in-view");
        const QStringList problems = problemsOfRun(p, args);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(p.exitCode(), 0);
        const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")});
        QVERIFY(files.size() > 50);
        for (const QString &f : files) {
            const QImage image(out.filePath(f));
            QVERIFY2(image.width() <= 800 && image.height() <= 600, qPrintable(f));
        }
    }

    // The editor's shots (each form, its warnings with and without the perforator, a plain one) at
    // an X server's font with every correction from -2 to +10, at the start and saved while open,
    // run side by side.
    void editorInViewAtEveryCorrection() { inViewAtEveryCorrection(QStringLiteral("editor"), 8); }

    // The same for the lists: received and sent telegrams of two days (the longest names among
    // them), search hits, a queue with a failed file, in each procedure: every name whole, the
    // first column of a queue in view, and the buttons of every tab ("Переслать" and "На печать"
    // among them) in view without scrolling the page.
    void listsWholeAtEveryCorrection() { inViewAtEveryCorrection(QStringLiteral("io_,sendtab_"), 7); }

    // The settings dialog on an X server of 800 x 600 and of 1024 x 768, its font the server's:
    // at +0 no page scrolls sideways on either; at +10 on 1024 x 768 no page scrolls sideways,
    // and on 800 x 600 a page scrolls only where the screen has no room for it.
    void settingsDialogOnScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("correction");
        QTest::addColumn<bool>("wholeWidth");
        QTest::newRow("800 x 600, +0") << QSize(800, 600) << 0 << true;
        QTest::newRow("1024 x 768, +0") << QSize(1024, 768) << 0 << true;
        QTest::newRow("800 x 600, +10") << QSize(800, 600) << 10 << false;
        QTest::newRow("1024 x 768, +10") << QSize(1024, 768) << 10 << true;
    }
    void settingsDialogOnScreens()
    {
        QFETCH(QSize, screen);
        QFETCH(int, correction);
        QFETCH(bool, wholeWidth);
        const QString program = screensProgram();
        if (!QFileInfo::exists(program))
            QSKIP("screens is not built");
        if (!XServer::installed())
            QSKIP("no Xvfb");
        XServer x(screen);
        QVERIFY(!x.display().isEmpty());
        QTemporaryDir out;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.display());
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        QStringList args{out.path(), QStringLiteral("options_"), QStringLiteral("--font-correct"),
                         QString::number(correction), QStringLiteral("--check"), QStringLiteral("--screen"),
                         QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())};
        if (wholeWidth)
            args << QStringLiteral("--whole-width");
        const QStringList problems = problemsOfRun(p, args);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("options_*.png")}).size(), 15);
    }

    // A relative output folder is taken from where screens was started.
    void relativeOutputFolder()
    {
        const QString program = screensProgram();
        if (!QFileInfo::exists(program))
            QSKIP("screens is not built");
        QTemporaryDir start;
        QProcess p;
        p.setWorkingDirectory(start.path());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, {QStringLiteral("pictures/here"), QStringLiteral("about")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFileInfo::exists(start.filePath(QStringLiteral("pictures/here/about.png"))));
    }

private:
    // The shots of prefix at an X server's font with every correction from -2 to +10, at the
    // start and saved while open (-2, 2, 6, 10), four runs at a time, each with --check --in-view;
    // each run saves shots pictures.
    void inViewAtEveryCorrection(const QString &prefix, int shots)
    {
        const QString program = screensProgram();
        if (!QFileInfo::exists(program))
            QSKIP("screens is not built");
        struct Run
        {
            QString name;
            std::unique_ptr<QTemporaryDir> out;
            std::unique_ptr<QProcess> process;
        };
        std::vector<Run> runs;
        for (int correction = -2; correction <= 10; ++correction)
            for (const bool live : {false, true}) {
                if (live && correction % 4 != 2) // live: -2, 2, 6, 10
                    continue;
                Run r{QStringLiteral("%1%2").arg(correction).arg(live ? QStringLiteral(" live") : QString()),
                      std::make_unique<QTemporaryDir>(), std::make_unique<QProcess>()};
                QStringList args{r.out->path(), prefix, QStringLiteral("--point-size"),
                                 QStringLiteral("9"), QStringLiteral("--font-correct"), QString::number(correction),
                                 QStringLiteral("--check"), QStringLiteral("--in-view")};
                if (live)
                    args << QStringLiteral("--live");
                r.process->setStandardOutputFile(QProcess::nullDevice());
                runs.push_back(std::move(r));
                runs.back().process->start(program, args);
                if (runs.size() % 4 == 0) // four at a time
                    for (Run &running : runs)
                        running.process->waitForFinished(300000);
            }
        QStringList problems;
        for (Run &r : runs) {
            QVERIFY2(r.process->state() == QProcess::NotRunning || r.process->waitForFinished(300000),
                     qPrintable(r.name));
            QCOMPARE(r.process->exitStatus(), QProcess::NormalExit);
            for (const QString &line : reachLines(*r.process))
                problems << r.name + QStringLiteral(": ") + line;
            QVERIFY2(QDir(r.out->path()).entryList({QStringLiteral("*.png")}).size() == shots, qPrintable(r.name));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_screens.moc"
