// Received text cut into adapter events and telegraph text and routed to the running
// procedure; the short line test's reception; transmitted text; a file's text found again in
// the send buffer.
#include "channel/CProcessCKS.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "tests/support/RecordingProcess.h"

#include <QtTest>

namespace {

void setReceived(const QString &text)
{
    QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
    TlgThread.receiveBuffer.text = text;
}

QString received()
{
    QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
    return TlgThread.receiveBuffer.text;
}

// Protocol text of one kind (the type marks dropped).
QString logged(ProtocolTypes type)
{
    QString all = Log.lines.join(QString());
    QString out;
    int kind = 0;
    for (const QChar c : all) {
        if (c.unicode() >= 1 && c.unicode() <= 4)
            kind = c.unicode();
        else if (kind == type)
            out += c;
    }
    return out;
}

} // namespace

class TestChannelEvents : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Log.lines.clear();
        Log.cachedLine.clear();
        Log.cachedType = 0;
        Options.processMode = 1;
        State.shortTest = false;
        State.connectionText.clear();
        State.sendInProgress = false;
        State.awaiting = CAwaitingTelegram();
        TlgThread.sendBuffer.text.clear();
        TlgThread.sentText.text.clear();
    }

    void eventTable_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("rest");
        const auto L = [](std::initializer_list<const char *> l) {
            QStringList r;
            for (const char *s : l)
                r << QString::fromUtf8(s);
            return r;
        };
        QTest::newRow("text, two events, text") << QStringLiteral("АБВ@C@HГД")
            << L({"text:АБВ", "cmd:@C", "cmd:@H", "text:ГД"}) << QString();
        QTest::newRow("@E") << QStringLiteral("@E") << L({"cmd:@E"}) << QString();
        QTest::newRow("N plus at") << QStringLiteral("@N12+@") << L({"cmd:@N12+@"}) << QString();
        QTest::newRow("N plus other") << QStringLiteral("@N12+X") << L({"cmd:@N12+", "text:X"}) << QString();
        QTest::newRow("N plus at end") << QStringLiteral("@N12+") << L({}) << QStringLiteral("@N12+");
        QTest::newRow("N digits at end") << QStringLiteral("АА@N12") << L({"text:АА"}) << QStringLiteral("@N12");
        QTest::newRow("N alone") << QStringLiteral("@N") << L({}) << QStringLiteral("@N");
        QTest::newRow("N at") << QStringLiteral("@N7@X") << L({"cmd:@N7@", "text:X"}) << QString();
        QTest::newRow("n other char") << QStringLiteral("@n5Z") << L({"cmd:@n5", "text:Z"}) << QString();
        QTest::newRow("N no digits") << QStringLiteral("@N+AB") << L({"cmd:@N+", "text:AB"}) << QString();
        QTest::newRow("digit waits") << QStringLiteral("@1") << L({}) << QStringLiteral("@1");
        QTest::newRow("digit x waits") << QStringLiteral("@1x") << L({}) << QStringLiteral("@1x");
        QTest::newRow("digit x more") << QStringLiteral("@1x?") << L({"cmd:@", "text:1x?"}) << QString();
        QTest::newRow("two digits star") << QStringLiteral("@12*AB") << L({"cmd:@12*", "text:AB"}) << QString();
        QTest::newRow("two digits other") << QStringLiteral("@12x") << L({"cmd:@", "text:12x"}) << QString();
        QTest::newRow("lone at") << QStringLiteral("@") << L({}) << QStringLiteral("@");
        QTest::newRow("text then lone at") << QStringLiteral("АБ@") << L({"text:АБ"}) << QStringLiteral("@");
        QTest::newRow("at L is no event") << QStringLiteral("@LX") << L({"cmd:@", "text:LX"}) << QString();
        QTest::newRow("at at") << QStringLiteral("@@") << L({"cmd:@"}) << QStringLiteral("@");
        QTest::newRow("incomplete holds text behind") << QStringLiteral("@N1")
            << L({}) << QStringLiteral("@N1");
    }
    void eventTable()
    {
        QFETCH(QString, buffer);
        QFETCH(QStringList, calls);
        QFETCH(QString, rest);
        RecordingProcess process;
        setReceived(buffer);
        takeReceivedText();
        QCOMPARE(process.calls, calls);
        QCOMPARE(received(), rest);
        // Everything cut is logged as received text, in order.
        QCOMPARE(logged(ProtocolRX), buffer.left(buffer.size() - rest.size()));
    }

    // Events reach the procedure in SKK mode only; text goes to the running procedure, in SKK
    // also into the connection text; other modes get nothing.
    void routingByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("connection");
        QTest::newRow("CKS") << 0 << QStringList{"text:АБ", "text:ВГ"} << QString();
        QTest::newRow("SKK") << 1 << QStringList{"text:АБ", "cmd:@C", "text:ВГ"} << QStringLiteral("АБВГ");
        QTest::newRow("direct") << 2 << QStringList{"text:АБ", "text:ВГ"} << QString();
        QTest::newRow("other") << 3 << QStringList{} << QString();
    }
    void routingByMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, calls);
        QFETCH(QString, connection);
        Options.processMode = mode;
        RecordingProcess process;
        setReceived(QStringLiteral("АБ@CВГ"));
        State.secondsSinceRx = 9;
        State.idleSeconds = 9;
        takeReceivedText();
        QCOMPARE(process.calls, calls);
        QCOMPARE(State.connectionText, connection);
        QCOMPARE(received(), QString());
        QCOMPARE(State.secondsSinceRx, 0);
        QCOMPARE(State.idleSeconds, 0);
        QCOMPARE(logged(ProtocolRX), QStringLiteral("АБ@CВГ"));
    }

    // Successive signals of one short test; after each: frames, errors, text kept.
    void shortTest_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<int>("rx");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("kept");
        const QString f0 = QStringLiteral("|РЫ&AO#00<>");
        const QString f1 = QStringLiteral("|РЫ&AO#01  ");
        QTest::newRow("anything before the first frame") << QStringList{QStringLiteral("XYZ") + f0} << 1 << 0 << QString();
        QTest::newRow("frame in two pieces") << QStringList{QStringLiteral("|РЫ&AO"), QStringLiteral("#00<>")} << 1 << 0 << QString();
        QTest::newRow("frame short of its end waits") << QStringList{f0.left(10)} << 0 << 0 << f0.left(10);
        QTest::newRow("text before a later frame") << QStringList{f0, QStringLiteral("Q") + f1} << 2 << 1 << QString();
        QTest::newRow("15 without a frame") << QStringList{f0, QStringLiteral("ABCDEFGHIJKLMNO")} << 1 << 1 << QStringLiteral("HIJKLMNO");
        QTest::newRow("14 without a frame") << QStringList{f0, QStringLiteral("ABCDEFGHIJKLMN")} << 1 << 0 << QStringLiteral("ABCDEFGHIJKLMN");
        QTest::newRow("one frame per signal") << QStringList{f0 + f1} << 1 << 0 << f1;
        QTest::newRow("before the first frame only 6 kept") << QStringList{QString(40, QLatin1Char('A')) + QStringLiteral("|РЫ")}
            << 0 << 0 << QStringLiteral("AAA|РЫ");
        QTest::newRow("first frame after long noise") << QStringList{QString(40, QLatin1Char('A')) + QStringLiteral("|РЫ"), QStringLiteral("&AO#00  ")}
            << 1 << 0 << QString();
    }
    void shortTest()
    {
        QFETCH(QStringList, chunks);
        QFETCH(int, rx);
        QFETCH(int, errors);
        QFETCH(QString, kept);
        RecordingProcess process;
        State.shortTest = true;
        State.shortTestRx = 0;
        State.shortTestErrors = 0;
        State.shortTestReceived.clear();
        for (const QString &chunk : chunks) {
            setReceived(chunk);
            takeReceivedText();
        }
        QCOMPARE(State.shortTestRx, rx);
        QCOMPARE(State.shortTestErrors, errors);
        QCOMPARE(State.shortTestReceived, kept);
        QVERIFY(process.calls.isEmpty());
        QCOMPARE(Log.lines.join(QString()).count(QStringLiteral("TEST ERROR")), errors);
        State.shortTest = false;
    }

    // During the short test an event at the head is not taken: the text behind it waits.
    void shortTestLeavesEvent()
    {
        State.shortTest = true;
        State.shortTestRx = 0;
        State.shortTestReceived.clear();
        setReceived(QStringLiteral("@C|РЫ&AO#00<>"));
        takeReceivedText();
        QCOMPARE(received(), QStringLiteral("@C|РЫ&AO#00<>"));
        QCOMPARE(State.shortTestRx, 0);
        State.shortTest = false;
    }

    // Transmitted text is logged; the end of a file send finishes it by procedure, on the line
    // adapter only once the adapter has reported it all on the line.
    void transmitted_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<bool>("onLine"); // the line adapter has reported it on the line
        QTest::addColumn<int>("kg0");
        QTest::addColumn<int>("scan");
        QTest::addColumn<QString>("connection");
        QTest::newRow("CKS file sent") << 0 << true << QString() << true << 2 << 7 << QString();
        QTest::newRow("CKS handed over, not on the line") << 0 << true << QString() << false << 0 << 7 << QString();
        QTest::newRow("CKS more waiting") << 0 << true << QStringLiteral("X") << true << 0 << 7 << QString();
        QTest::newRow("CKS no file") << 0 << false << QString() << true << 0 << 7 << QString();
        QTest::newRow("direct file sent") << 2 << true << QString() << true << 0 << 0 << QString();
        QTest::newRow("direct handed over, not on the line") << 2 << true << QString() << false << 0 << 7 << QString();
        QTest::newRow("direct more waiting") << 2 << true << QStringLiteral("X") << true << 0 << 7 << QString();
        QTest::newRow("SKK") << 1 << true << QString() << true << 0 << 7 << QStringLiteral("ПРИВЕТ");
    }
    void transmitted()
    {
        QFETCH(int, mode);
        QFETCH(bool, sending);
        QFETCH(QString, waiting);
        QFETCH(bool, onLine);
        QFETCH(int, kg0);
        QFETCH(int, scan);
        QFETCH(QString, connection);
        TlgThread.allOnLine = onLine;
        Options.processMode = mode;
        State.sendInProgress = sending;
        State.awaiting.phase = sending ? CAwaitingTelegram::Phase::GoingOut : CAwaitingTelegram::Phase::None;
        State.KG0Countdown = 0;
        State.scanDirsCountdown = 7;
        State.secondsSinceTx = 5;
        State.idleSeconds = 5;
        TlgThread.sendBuffer.text = waiting;
        TlgThread.sentText.text = QStringLiteral("ПРИВЕТ");
        takeTransmittedText();
        QCOMPARE(TlgThread.sentText.text, QString());
        QCOMPARE(logged(ProtocolTX), QStringLiteral("ПРИВЕТ"));
        QCOMPARE(State.KG0Countdown, kg0);
        QCOMPARE(State.scanDirsCountdown, scan);
        QCOMPARE(State.connectionText, connection);
        QCOMPARE(State.secondsSinceTx, 0);
        QCOMPARE(State.idleSeconds, 0);
        // Once per telegram: the control group the centre procedure sends next asks nothing.
        if (mode == 0 && waiting.isEmpty()) {
            State.KG0Countdown = 0;
            TlgThread.sentText.text = QStringLiteral("|ЗЗ ");
            takeTransmittedText();
            QCOMPARE(State.KG0Countdown, 0);
        }
        TlgThread.allOnLine = true;
    }

    // A telegram handed over whole that the adapter never reported on the line when the link
    // went: the centre may have it, so its counts are asked for as for one transmitted.
    void cksHandedWholeLinkLost()
    {
        Options.processMode = 0;
        State.sendInProgress = true;
        State.awaiting.phase = CAwaitingTelegram::Phase::GoingOut;
        State.KG0Countdown = 0;
        TlgThread.allOnLine = false;
        TlgThread.connected = true;
        TlgThread.sentText.text = QStringLiteral(" НННН  ");
        takeTransmittedText();
        QCOMPARE(State.KG0Countdown, 0);
        TlgThread.connected = false;
        takeLineState();
        QCOMPARE(State.KG0Countdown, 2);
        QVERIFY(State.awaiting.phase == CAwaitingTelegram::Phase::Out);
        TlgThread.allOnLine = true;
        State.awaiting = CAwaitingTelegram();
        State.sendInProgress = false;
    }

    // The line adapter's report overdue while a centre telegram waits for it: handed over
    // whole, one error line names it and its counts are asked for as after a link loss; with
    // text of it still queued, or reported on the line meanwhile, nothing.
    void cksConfirmationOverdue_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<bool>("onLine");
        QTest::addColumn<int>("kg0");
        QTest::newRow("handed over whole") << QString() << false << 2;
        QTest::newRow("part still queued") << QStringLiteral("НННН  ") << false << 0;
        QTest::newRow("reported meanwhile") << QString() << true << 2;
    }
    void cksConfirmationOverdue()
    {
        QFETCH(QString, waiting);
        QFETCH(bool, onLine);
        QFETCH(int, kg0);
        Options.processMode = 0;
        State.sendInProgress = true;
        State.awaiting.phase = CAwaitingTelegram::Phase::GoingOut;
        State.awaiting.fileName = QStringLiteral("20261218u001");
        State.KG0Countdown = 0;
        TlgThread.allOnLine = onLine;
        TlgThread.sendBuffer.text = waiting;
        TlgThread.confirmOverdue = true;
        takeTransmittedText();
        QVERIFY(!TlgThread.confirmOverdue);
        QCOMPARE(State.KG0Countdown, kg0);
        const QString line = QStringLiteral("Передача в линию не подтверждена адаптером, телеграмма ждет счетчиков "
                                            "ЦКС: 20261218u001");
        QCOMPARE((Log.lines.join('\n') + Log.cachedLine).contains(line), kg0 != 0 && !onLine);
        // Awaiting its counts once the report is overdue, and only then.
        QVERIFY(State.awaiting.phase == (kg0 != 0 ? CAwaitingTelegram::Phase::Out : CAwaitingTelegram::Phase::GoingOut));
        TlgThread.allOnLine = true;
        State.sendInProgress = false;
        State.awaiting = CAwaitingTelegram();
    }

    // The operator's text to the line: line marks, upper case, nothing filtered.
    void queueForLineConverts()
    {
        TlgThread.sendBuffer.text = QStringLiteral("A");
        queueForLine(QString());
        queueForLine(QStringLiteral("вашъ<>@h"));
        QCOMPARE(TlgThread.sendBuffer.text, QStringLiteral("AВАШЪ\r\n@H"));
    }

    void fileText_data()
    {
        QTest::addColumn<QString>("ahead");  // queued before the file
        QTest::addColumn<int>("taken");      // then cut from the front by the line thread
        QTest::addColumn<bool>("putBack");   // ... and put back (the write failed)
        QTest::addColumn<bool>("cleared");   // then the buffer emptied (hang-up)
        QTest::addColumn<QString>("escKeeps");
        QTest::addColumn<QString>("dropLeaves");
        // The file is "FILE", "TT" is appended behind it last.
        QTest::newRow("text ahead, some of it gone") << "AA" << 1 << false << false << "FILE" << "ATT";
        QTest::newRow("head of the file gone") << "" << 2 << false << false << "LE" << "TT";
        QTest::newRow("taken and put back") << "" << 3 << true << false << "FILE" << "TT";
        QTest::newRow("all of the file gone") << "A" << 5 << false << false << "" << "TT";
        QTest::newRow("emptied, then more") << "AA" << 0 << false << true << "" << "TT";
    }

    // Esc keeps only what is left of a file's text; a dropped file leaves what was queued around
    // it; whatever the line thread cut or put back, and after the buffer was emptied.
    void fileText()
    {
        QFETCH(QString, ahead);
        QFETCH(int, taken);
        QFETCH(bool, putBack);
        QFETCH(bool, cleared);
        QFETCH(QString, escKeeps);
        QFETCH(QString, dropLeaves);
        CTlgString &buffer = TlgThread.sendBuffer;
        const auto setUp = [&] {
            QMutexLocker lock(&buffer.mutex);
            buffer.text.clear();
            buffer.append(ahead);
            lock.unlock();
            const qint64 from = sendBufferAppended();
            queueForLine(QStringLiteral("FILE"));
            markFileText(from);
            lock.relock();
            const QString head = buffer.getDataAndClear(taken);
            if (putBack)
                buffer.text.prepend(head);
            if (cleared)
                buffer.text.clear();
            buffer.append(QStringLiteral("TT"));
        };
        setUp();
        dropTypedText();
        QCOMPARE(buffer.text, escKeeps);
        QCOMPARE(fileTextQueued(), escKeeps.size());
        queueForLine(QStringLiteral("X")); // typed after Esc goes with the next one
        dropTypedText();
        QCOMPARE(buffer.text, escKeeps);

        setUp();
        QCOMPARE(dropFileText(), escKeeps.size());
        QCOMPARE(buffer.text, dropLeaves);
        QCOMPARE(fileTextQueued(), 0);
        dropTypedText();
        QCOMPARE(buffer.text, QString());
    }
};

QTEST_GUILESS_MAIN(TestChannelEvents)
#include "tst_channelevents.moc"
