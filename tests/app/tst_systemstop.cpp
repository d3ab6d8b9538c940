// A stop from the system (SIGTERM, SIGHUP, SIGINT) closes the program as "Выход" does, and what
// the operator saved in the books is in the settings file without waiting for an exit. The
// program itself against the simulated centre, and the books driven in the real window.
#include "cks_program.h"
#include "tests/mainwindow/formmain_fixture.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ModalScript.h"
#include "tests/support/RealProgram.h"

#include "dialogs/CAbonentListDialog.h"
#include "dialogs/COperatorListDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <csignal>
#include <memory>

using namespace cksprogram;

namespace {

bool sendSignal(RealProgram &lorvi, int signo)
{
    return ::kill(pid_t(lorvi.process().processId()), signo) == 0;
}

// The service lines of today's protocol file, type marks and times left out.
QStringList protocolLines(const QString &dir)
{
    QStringList lines;
    for (QString line : protocolFilesText(dir).split(QLatin1Char('\n'))) {
        for (ushort mark = 1; mark <= 4; ++mark)
            line.remove(QChar(mark));
        if (line.size() > 9 && line.at(2) == QLatin1Char(':') && line.at(8) == QLatin1Char(' '))
            line = line.mid(9);
        lines << line.trimmed();
    }
    return lines;
}

QVariant iniValue(const QString &dir, const QString &key)
{
    return iniFileValueOnDisk(dir + QStringLiteral("/lorvi.ini"), key);
}

// An operator's edit of one cell: F2 opens its editor, Enter hands the text to the cell.
void typeIntoCell(QTableWidget *table, int row, int column, const QString &text)
{
    table->setCurrentCell(row, column);
    QTest::keyClick(table, Qt::Key_F2);
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the edit from the event loop and deletes its editor later.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program in the centre procedure with the channel open, stopped by SIGTERM.
struct OpenChannelStopped
{
    CentreAndDir run{{QStringLiteral("--open-on-connect"), QStringLiteral("--time-limit"), QStringLiteral("90")}};
    std::unique_ptr<RealProgram> lorvi;

    // Up to the centre's receipt of "КС СТОП"; what went wrong, else empty.
    QString openAndSigterm(bool withSighup = false)
    {
        const QString failed = run.start();
        if (!failed.isEmpty())
            return failed;
        lorvi = std::make_unique<RealProgram>(run.dir());
        if (!lorvi->start())
            return QStringLiteral("the program did not start");
        if (run.centre.waitLine(QStringLiteral("OPENED"), 40000).isEmpty())
            return QStringLiteral("the channel did not open");
        // The program reads "СВЯЗЬ ОТКРЫТА" within its next heartbeat.
        run.centre.pump(2500);
        // The system's stop of a session: SIGHUP right after SIGTERM.
        if (!sendSignal(*lorvi, SIGTERM) || (withSighup && !sendSignal(*lorvi, SIGHUP)))
            return QStringLiteral("no signal sent");
        // The first tick of the countdown (5 with the channel open) sends it.
        if (run.centre.waitLine(QStringLiteral("KG2-RX"), 10000).isEmpty())
            return QStringLiteral("the centre did not get КС СТОП");
        return QString();
    }
};

} // namespace

class TestSystemStop : public QObject
{
    Q_OBJECT

private slots:
    // SIGTERM with the centre's channel open: the countdown of "Выход" sends "КС СТОП", and
    // the protocol file on disk ends with "Выход" as after the menu's exit; the state is saved.
    void sigtermInCentreProcedure_data()
    {
        QTest::addColumn<bool>("withSighup");
        QTest::newRow("SIGTERM") << false;
        QTest::newRow("SIGTERM and SIGHUP at once") << true;
    }
    void sigtermInCentreProcedure()
    {
        QFETCH(bool, withSighup);
        OpenChannelStopped channel;
        const QString failed = channel.openAndSigterm(withSighup);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        RealProgram &lorvi = *channel.lorvi;
        const QString dir = channel.run.dir();
        QVERIFY(lorvi.process().waitForFinished(15000));
        QCOMPARE(lorvi.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(lorvi.process().exitCode(), 0);

        const QStringList lines = protocolLines(dir);
        // One request (of a burst the one the system hands over first), the countdown to its end.
        const QStringList requests = lines.filter(QStringLiteral("остановку приложения"));
        QVERIFY2(requests.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
        const QString request0 = QStringLiteral("Запрос на остановку приложения: ");
        QVERIFY2(requests.first() == request0 + QStringLiteral("SIGTERM")
                     || (withSighup && requests.first() == request0 + QStringLiteral("SIGHUP")),
                 qPrintable(requests.first()));
        const int request = lines.indexOf(requests.first());
        QVERIFY2(lines.lastIndexOf(QStringLiteral("Выход")) > request, qPrintable(lines.join(QLatin1Char('\n'))));
        // The close went to manual mode before "КС СТОП"; the saved state says so.
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/automatic")).toString(), QStringLiteral("false"));
        channel.run.centre.stop();
    }

    // A second signal while the close counts down ends it at once, the state saved first.
    void secondSignalEndsAtOnce()
    {
        OpenChannelStopped channel;
        const QString failed = channel.openAndSigterm();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        RealProgram &lorvi = *channel.lorvi;
        const QString dir = channel.run.dir();
        channel.run.centre.pump(600); // no burst of the first
        QElapsedTimer clock;
        clock.start();
        QVERIFY(sendSignal(lorvi, SIGINT));
        QVERIFY(lorvi.process().waitForFinished(15000));
        const qint64 took = clock.elapsed();
        QCOMPARE(lorvi.process().exitStatus(), QProcess::NormalExit);
        // The rest of the countdown would have taken four more seconds.
        QVERIFY2(took < 3000, qPrintable(QStringLiteral("ended %1 ms after the second signal").arg(took)));

        const QStringList lines = protocolLines(dir);
        QVERIFY2(lines.contains(QStringLiteral("Повторный запрос на остановку приложения: SIGINT, выход без ожидания")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("Выход")));
        QCOMPARE(stateFileValue(dir, QStringLiteral("STATE/automatic")).toString(), QStringLiteral("false"));
        channel.run.centre.stop();
    }

    // A subscriber and an operator entered in the window's books and saved with "Да" are in
    // lorvi.ini at once; the program itself then stopped by SIGTERM and started again keeps
    // them there.
    void booksSavedThenSigterm()
    {
        WindowEnv env;
        const QString dir = env.dir.path();
        {
            QSettings ini(dir + QStringLiteral("/lorvi.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("CONNECT/processMode"), 1);
            ini.setValue(QStringLiteral("CONNECT/TcpMode"), false);
            ini.setValue(QStringLiteral("START/checkStopFile"), true);
            ini.setValue(QStringLiteral("OPERATOR/useOperators"), true);
            ini.setValue(QStringLiteral("OPERATOR/listOperators"), QStringList{QStringLiteral("ИВАНОВ")});
            ini.setValue(QStringLiteral("SOUND/soundOTlgType"), 0);
        }
        env.reset(1);
        Options.Load();
        QCOMPARE(Options.processMode, 1);
        {
            FormMain w;
            w.show();
            env.prompt.answers = {true, true};
            whenModal<CAbonentListDialog>([](CAbonentListDialog *d) {
                QTest::mouseClick(d->checkBoxEditing, Qt::LeftButton);
                QTest::keyClick(d->table, Qt::Key_Insert, Qt::ControlModifier);
                typeIntoCell(d->table, 0, CAbonentListDialog::ColumnName, QStringLiteral("ПОЧТАМТ"));
                const int row = d->table->findItems(QStringLiteral("ПОЧТАМТ"), Qt::MatchExactly).value(0)->row();
                typeIntoCell(d->table, row, CAbonentListDialog::ColumnNumber, QStringLiteral("100200"));
                QTest::mouseClick(d->buttonClose, Qt::LeftButton);
            });
            w.actionAbonents->trigger();
            whenModal<COperatorListDialog>([](COperatorListDialog *d) {
                QTest::mouseClick(d->checkBoxEditing, Qt::LeftButton);
                d->table->setCurrentCell(0, 0);
                QTest::keyClick(d->table, Qt::Key_Insert, Qt::ControlModifier);
                typeIntoCell(d->table, 1, 0, QStringLiteral("ПЕТРОВ"));
                QTest::mouseClick(d->buttonClose, Qt::LeftButton);
            });
            w.actionOperators->trigger();
            QCOMPARE(env.prompt.count(QStringLiteral("question")), 2);
            QCOMPARE(env.prompt.count(QStringLiteral("warning")), 0);
        }
        // On disk now, before any exit of the program.
        QCOMPARE(iniValue(dir, QStringLiteral("ABONENTS/A_0")).toString(), QStringLiteral("ПОЧТАМТ|100200||"));
        QCOMPARE(iniValue(dir, QStringLiteral("OPERATOR/listOperators")).toStringList(),
                 (QStringList{QStringLiteral("ПЕТРОВ"), QStringLiteral("ИВАНОВ")}));
        CPrompt::setCurrent(nullptr);

        {
            RealProgram lorvi(dir);
            QVERIFY(lorvi.start());
            QVERIFY(QTest::qWaitFor([&] { return protocolFilesText(dir).contains(QStringLiteral("Запуск")); }, 20000));
            QVERIFY(sendSignal(lorvi, SIGTERM));
            QVERIFY(lorvi.process().waitForFinished(15000));
            QCOMPARE(lorvi.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(lorvi.process().exitCode(), 0);
        }
        QVERIFY(protocolLines(dir).contains(QStringLiteral("Выход")));
        {
            RealProgram again(dir);
            QVERIFY(again.start());
            QVERIFY(QTest::qWaitFor([&] { return protocolFilesText(dir).count(QStringLiteral("Запуск")) == 2; }, 20000));
            QVERIFY(again.stop());
            QCOMPARE(again.process().exitCode(), 0);
        }
        QCOMPARE(iniValue(dir, QStringLiteral("ABONENTS/A_0")).toString(), QStringLiteral("ПОЧТАМТ|100200||"));
        QCOMPARE(iniValue(dir, QStringLiteral("ABONENTS/A_1")).toString(), QStringLiteral("end"));
        QCOMPARE(iniValue(dir, QStringLiteral("OPERATOR/listOperators")).toStringList(),
                 (QStringList{QStringLiteral("ПЕТРОВ"), QStringLiteral("ИВАНОВ")}));
    }
};

QTEST_MAIN(TestSystemStop)
#include "tst_systemstop.moc"
