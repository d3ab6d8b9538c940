// One run of tools/screens: every tab of the main window in every procedure as a picture.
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
            QVERIFY2(image.width() >= 800 && image.height() >= 600, qPrintable(f));
        }
    }
};

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_screens.moc"
