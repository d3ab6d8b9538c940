// The protocol tab's line work end to end: the window and its line thread on the simulated line
// adapter (tools/sim/vd3, which reports the bytes it gets and the line text it decodes with its
// own MTK-2 table). Typed text, Ctrl commands, buttons, a file, the clipboard and the short
// line test reach the peer as the expected codes; a file or the clipboard never sends an
// adapter command.
#include "formmain_fixture.h"

#include "mainwindow/CProtocolWidget.h"
#include "widgets/CLabelClickable.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/ShiftMarks.h"
#include "tests/support/SimPeer.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// 10:31, an odd minute: the short test sends its frames.
const QDateTime oddMinute(QDate(2026, 12, 18), QTime(10, 31, 0));

} // namespace

class TestProtocolLine : public QObject
{
    Q_OBJECT

    WindowEnv env;
    std::unique_ptr<SimPeer> peer;
    std::unique_ptr<CFixedPortEnumerator> ports;
    std::unique_ptr<FormMain> w;
    QTimer heartbeat;
    int mark = 0; // first peer line of the current step

    // The window in manual mode for processMode on a fresh peer, with the line up.
    bool up(int processMode, const QStringList &peerArgs = {})
    {
        Time.setClockSource([] { return oddMinute; });
        env.reset(processMode);
        mark = 0;
        Options.TcpMode = false;
        Options.VD3_SN = QStringLiteral("10000001");
        Options.tlgBaud = 50;
        Options.startInManualMode = true;
        Options.nationalLanguageUse = 0;
        peer.reset(new SimPeer(QStringLiteral(LORVI_SIM_DIR "/vd3"),
                               peerArgs + QStringList{QStringLiteral("--time-limit"), QStringLiteral("60")}));
        if (!peer->start()) {
            qWarning("%s", qPrintable(peer->errorText()));
            return false;
        }
        ports.reset(new CFixedPortEnumerator({{peer->endpoint(), Options.VD3_SN}}));
        CPortEnumerator::setCurrent(ports.get());
        State.running = true;
        TlgThread.timeDivisor = 20;
        w.reset(new FormMain);
        w->show();
        heartbeat.start(100); // ticks of the clock, faster than by the second
        if (!QTest::qWaitFor([] { return TlgThread.connected && TlgThread.lineStatus == 0 && State.manual; }, 10000))
            return false;
        // past the connection's settling pause: the version request has been answered
        return !peer->waitLine(QStringLiteral("rx 5b"), 5000).isEmpty();
    }

    void step() { mark = peer->lines().size(); }

    // The line text the peer decoded since the step began, register marks left out.
    QString lineText()
    {
        QString text;
        const QStringList lines = peer->lines();
        for (int i = mark; i < lines.size(); ++i)
            if (lines.at(i).startsWith(QLatin1String("text ")))
                text += lines.at(i).mid(5);
        return withoutShifts(text);
    }

    bool arrives(const QString &text, int ms = 10000)
    {
        return QTest::qWaitFor([&] {
            peer->pump(20);
            return lineText().contains(text);
        }, ms);
    }

    // The command bytes (above the code range) the peer got since the step began.
    QStringList commandBytes()
    {
        QStringList bytes;
        const QStringList lines = peer->lines();
        for (int i = mark; i < lines.size(); ++i) {
            const QString &l = lines.at(i);
            if (l.startsWith(QLatin1String("rx ")) && l.mid(3).toInt(nullptr, 16) > 0x1F)
                bytes << l.mid(3);
        }
        // the mode byte after each status is not a command
        bytes.removeAll(Options.processMode == ProcessModeSKK ? QStringLiteral("69") : QStringLiteral("65"));
        return bytes;
    }

    bool gets(const QString &hex)
    {
        return QTest::qWaitFor([&] {
            peer->pump(20);
            return commandBytes().contains(hex);
        }, 5000);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = env.dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        connect(&heartbeat, &QTimer::timeout, &Time, &CTime::slotOn_1sec);
    }

    void cleanup()
    {
        heartbeat.stop();
        TlgThread.stopThread();
        TlgThread.wait(10000);
        w.reset();
        if (peer)
            peer->stop();
        CPortEnumerator::setCurrent(nullptr);
        Time.setClockSource(nullptr);
        State.running = false;
        State.shortTest = false;
        QApplication::clipboard()->clear();
    }

    // Direct mode: typed text, Ctrl commands, a file and the clipboard.
    void direct()
    {
        QVERIFY(up(ProcessModeDirect));
        CProtocolWidget *view = w->protocolWidget;

        step();
        typeText(view, QStringLiteral("привет\r"));
        QVERIFY2(arrives(QStringLiteral("ПРИВЕТ<>")), qPrintable(lineText()));
        QVERIFY(commandBytes().isEmpty());

        step();
        QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(gets(QStringLiteral("5a")));
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(gets(QStringLiteral("5c")));

        // a file that spells adapter commands
        step();
        env.prompt.fileNames << writeFile(QStringLiteral("commands.txt"), QStringLiteral("файл @L @H @V конец\r\n").toUtf8());
        w->protocolSendFile();
        QVERIFY2(arrives(QStringLiteral("ФАЙЛ (A)L (A)H (A)V КОНЕЦ<>")), qPrintable(lineText()));
        peer->pump(300);
        QCOMPARE(commandBytes(), QStringList());

        // the clipboard: "@" is dropped, the letters go as text
        step();
        QApplication::clipboard()->setText(QStringLiteral("буфер @L @V конец\r\n"));
        w->slotProtocolSendClipboard();
        QVERIFY2(arrives(QStringLiteral("БУФЕР L V КОНЕЦ<>")), qPrintable(lineText()));
        peer->pump(300);
        QCOMPARE(commandBytes(), QStringList());
    }

    // The short line test over a line that loops the codes back: frames counted, no errors.
    void shortTest()
    {
        QVERIFY(up(ProcessModeDirect, {QStringLiteral("--loopback")}));
        QTest::keyClick(w.get(), Qt::Key_T, Qt::AltModifier);
        QVERIFY(State.shortTest);
        QVERIFY(QTest::qWaitFor([] { return State.shortTestRx >= 5; }, 20000));
        const int errors = State.shortTestErrors;
        const int rx = State.shortTestRx;
        const int tx = State.shortTestTx;
        QVERIFY(w->labelPrfConnectString->text().startsWith(QStringLiteral("SHORT TEST.")));
        QTest::keyClick(w.get(), Qt::Key_T, Qt::AltModifier);
        QVERIFY(!State.shortTest);
        // no perforator: the status leaves the panel at the next second
        QVERIFY(QTest::qWaitFor([this] { return w->labelPrfConnectString->text().isEmpty(); }, 3000));
        QCOMPARE(errors, 0);
        QVERIFY(tx >= rx);
        const QString counts = QStringLiteral("Err=0 TX=%1 RX=%2").arg(tx).arg(rx);
        QVERIFY2(protocolText().contains(counts), qPrintable(protocolText().right(500)));
        peer->pump(200);
    QVERIFY2(lineText().contains(QStringLiteral("РЫAO00<>РЫAO01  РЫAO02  ")), qPrintable(lineText().left(200)));
    }

    // Centre mode: Ctrl+L and Ctrl+V are adapter commands too.
    void cks()
    {
        QVERIFY(up(ProcessModeCKS));
        step();
        QTest::keyClick(w->protocolWidget, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(gets(QStringLiteral("5a")));
        QTest::keyClick(w->protocolWidget, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(gets(QStringLiteral("5c")));
    }

    // Channel-switching mode: "Вызов" accepts a call; "@" typed, then "H", hangs up.
    void skk()
    {
        QVERIFY(up(ProcessModeSKK));
        step();
        w->buttonAccept->setEnabled(true);
        QTest::mouseClick(w->buttonAccept, Qt::LeftButton);
        QVERIFY(gets(QStringLiteral("44")));
        step();
        typeText(w->protocolWidget, QStringLiteral("@"));
        peer->pump(200);
        QVERIFY(commandBytes().isEmpty());
        typeText(w->protocolWidget, QStringLiteral("h"));
        QVERIFY(gets(QStringLiteral("41")));
        QCOMPARE(lineText(), QString());
    }
};

QTEST_MAIN(TestProtocolLine)
#include "tst_protocolline.moc"
