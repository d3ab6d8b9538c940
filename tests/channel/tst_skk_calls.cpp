// Channel-switching procedure: dialling, the set-up watch, the automatic attempt and its end
// with the retry by station result.
#include "skk_fixture.h"

#include "channel/heartbeatSteps.h"

using skk::Fixture;

namespace {
// Information lines "hh:mm:ss text" in the protocol, the held one included.
int infoLines(const QString &text)
{
    // Log keeps the newest line apart from its list, so a count over Log.lines alone could miss
    // the line just written.
    QStringList lines = Log.lines;
    if (Log.cachedType != 0)
        lines << Log.cachedLine;
    // The text is escaped so that its punctuation is matched literally, and the end anchor rejects
    // lines that go on after it. The start is left open, so whatever the protocol puts before the
    // time does not matter.
    const QRegularExpression line(QStringLiteral("\\d\\d:\\d\\d:\\d\\d ") + QRegularExpression::escape(text)
                                  + QLatin1Char('$'));
    int n = 0;
    for (const QString &l : qAsConst(lines))
        n += line.match(l).hasMatch() ? 1 : 0;
    return n;
}
} // namespace

// Drives the channel-switching procedure through the shared fixture: a file is queued, ProcessSKK
// dials, station text is fed in with rx(), time passes with tick(), and the queued line text,
// State, the file's record and the protocol are compared. Tests often force State fields directly
// to reach a late step without playing the whole call.
class TestSkkCalls : public QObject
{
    Q_OBJECT

    Fixture fx;

    // Starts an attempt for the row and checks it dialled number by code.
    void startAttempt(CTableViewModelItem_Send &row)
    {
        // The try is started from the queue row and the dial text is taken out of the send buffer
        // here, so later takes in a test show just what followed the dialling. A failed QCOMPARE
        // returns from this helper only; the calling test goes on.
        ProcessSKK.checkForSendNewTlg(row);
        QCOMPARE(Fixture::take(), QStringLiteral("@C@N") + row.fileInfo.abonent + QStringLiteral("@"));
        QCOMPARE(State.AutoModeState, 1);
        // The attempt's timer and the set-up countdown both start at 60. Which of them ends a
        // silent call decides whether the file's start time moves, see silenceEndsTheCall().
        QCOMPARE(State.AutoModeWaitTimer, 60);
        QCOMPARE(State.waitTimeAfterCallEstablished, 60);
    }

private slots:
    // Qt Test runs initTestCase() once, but init() before each test function and again before each
    // data row, so a row starts from the reset fixture and not from the state its neighbour left.
    void initTestCase() { fx.initProgram(); }
    void init() { fx.reset(); }

    void stationResults_data();
    void stationResults();
    void signalWordAfterLineEndDoesNotCount();
    void silenceEndsTheCall_data();
    void silenceEndsTheCall();
    void unansweredNumberUsesItsTries();
    void subscriberRoad();
    void dialling_data();
    void dialling();
    void withoutStationTime();
    void notDue_data();
    void notDue();
    void clearAutoModeTexts_data();
    void clearAutoModeTexts();
    void staleResultDoesNotStopANewFile();
    void unreadableFileEndsTheAttempt();
    void undialableNumber_data();
    void undialableNumber();
    void uncountedTryIsNotMade();
    void machineEndPausesTheHandOver();
    void checkAO_data();
    void checkAO();
    void smallOperations();
};

// Each row gives the station's text, the tries the file starts with, and what the record and the
// protocol must hold afterwards. Besides -1, the delay column has the value -2: no result is
// expected, and the columns result, triesAfter, info and line are then not compared.
void TestSkkCalls::stationResults_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("delay"); // seconds after now; -1: start time unchanged
    QTest::addColumn<int>("triesAfter");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("line");

    const QString busy = QStringLiteral("Абонент занят");
    // One try of 3 is spent at dialling, so 2 remain. The fixture's clock stands at 10:00, and 300
    // seconds later gives the 10:05 in the line.
    QTest::newRow("OCC") << "\r\n&OCC" << false << 3 << 2 << 300 << 2 << busy
                         << "Занято. Повторная передача после: 10:05";
    // With the only try spent the record reaches 0. The start time still moves by 300 seconds, but
    // no retry is announced in the protocol.
    QTest::newRow("OCC, last try") << "\r\n&OCC" << false << 1 << 2 << 300 << 0 << busy << "";
    QTest::newRow("DER") << "\r\n&DER" << false << 3 << 3 << 3600 << 2
                         << "Повреждение абонента" << "Повреждение. Повторная передача после: 11:00";
    QTest::newRow("NC") << "\r\n&NC&" << false << 3 << 4 << 300 << 2 << "Нет цепи"
                        << "Нет свободных каналов. Повторная передача после: 10:05";
    // A wrong number costs more than the dialled try: 4 becomes 3 at dialling and the result
    // leaves 1. The 30 second delay stays within the minute, so the line still says 10:00.
    QTest::newRow("NP") << "\r\n&NP&" << false << 4 << 5 << 30 << 1 << "Неправильный набор"
                        << "Не распознан номер. Повторная передача после: 10:00";
    // The reduction to 1 must not give a try back: 1 becomes 0 at dialling and stays 0.
    QTest::newRow("NP, last try") << "\r\n&NP&" << false << 1 << 5 << 30 << 0
                                  << "Неправильный набор" << "";
    // The start time moves here too, yet no retry line is written; the empty last column demands
    // its absence.
    QTest::newRow("ABS") << "\r\n&ABS" << false << 3 << 6 << 300 << 2
                         << "Абонент временно не работает" << "";
    QTest::newRow("CI") << "\r\n&CI&" << false << 3 << 7 << 900 << 2 << "Повреждение на сети" << "";
    // A forbidden connection takes all remaining tries, so the file is no longer due although its
    // start time is unchanged.
    QTest::newRow("NA") << "\r\n&NA&" << false << 3 << 8 << -1 << 0
                        << "Связь с абонентом запрещена" << "";
    // No text is kept for this result or the next one, so the record's info must be empty while
    // the 300 second delay still applies.
    QTest::newRow("INF") << "\r\n&INF" << false << 3 << 9 << 300 << 2 << "" << "";
    QTest::newRow("NCH") << "\r\n&NCH" << false << 3 << 10 << 300 << 2 << "" << "";
    QTest::newRow("BK") << "\r\n&BK\r\n" << false << 3 << 11 << 300 << 2
                        << "Соединение не установлено" << "";
    // Over TCP the result comes as a word after a fixed prefix instead of the "&" form, and it
    // must lead to the same record and line as the first row.
    QTest::newRow("network adapter OCC") << "!>СИГНАЛ: OCC\n" << true << 3 << 2 << 300 << 2 << busy
                                         << "Занято. Повторная передача после: 10:05";
    QTest::newRow("network adapter NC, last try") << "!>СИГНАЛ: NC\n" << true << 1 << 4 << 300 << 0
                                                  << "Нет цепи" << "";
    // Code 2 is found although code 5 stands earlier in the text: the order of the codes decides,
    // not the order of arrival.
    QTest::newRow("two signals: the lower code wins") << "\r\n&NP&\r\n&OCC" << false << 3 << 2 << 300 << 2
                                                     << busy << "Занято. Повторная передача после: 10:05";
    QTest::newRow("result in pieces") << "\r\n&O|CC" << false << 3 << 0 << -2 << 2 << "" << "";
}

void TestSkkCalls::stationResults()
{
    QFETCH(QString, signal);
    QFETCH(bool, tcp);
    QFETCH(int, tries);
    QFETCH(int, result);
    QFETCH(int, delay);
    QFETCH(int, triesAfter);
    QFETCH(QString, info);
    QFETCH(QString, line);
    Options.TcpMode = tcp;
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("ТЕКСТ"), QStringLiteral("123456"), tries);
    // Taken before the attempt, as the value to compare with when the result must leave the start
    // time alone.
    const QDateTime start = row.fileInfo.startTime;
    startAttempt(row);
    // The try is already counted in the stored record at dialling, before any result is known. A
    // call that is cut short therefore still costs one try.
    QCOMPARE(Fixture::recordOf(name).tries, tries - 1);

    // This moves the call to phase 5, where the station's signals are awaited; a result sent
    // earlier would test another road.
    Fixture::rx(QStringLiteral("@E"));
    QCOMPARE(State.callPhase, 5);
    Fixture::rx(signal);
    if (delay == -2) {
        // Not a signal of the table: the call still waits.
        QCOMPARE(State.AutoModeState, 1);
        QCOMPARE(Fixture::take(), QString());
        return;
    }
    // The result outlives the attempt, while the state, the phase and the call flag are cleared.
    // The pause of 5 seconds holds back the next attempt, and the hang-up is the one thing queued.
    QCOMPARE(State.callResult, result);
    QCOMPARE(State.AutoModeState, 0);
    QCOMPARE(State.callPhase, 0);
    QCOMPARE(State.autoPause, 5);
    QCOMPARE(State.scanDirsCountdown, 0);
    QVERIFY(!State.callActive);
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));

    const CFileInfo record = Fixture::recordOf(name);
    QCOMPARE(record.tries, triesAfter);
    QCOMPARE(record.info, info);
    // The comparison is made in a format without seconds, so it proves the start time to the
    // minute only.
    const QDateTime expected = delay < 0 ? start : fx.clock.addSecs(delay);
    QCOMPARE(record.startTime.toString(CTime::formatDD_MM_YYYY_HH_MM),
             expected.toString(CTime::formatDD_MM_YYYY_HH_MM));
    // The station's word for the result, also on the last try.
    if (!info.isEmpty())
        QCOMPARE(infoLines(info), 1);
    // An empty line is a check of its own: no retry may be announced at all. An empty info, by
    // contrast, skips the count of protocol lines above.
    if (line.isEmpty())
        QVERIFY(!Fixture::protocol().contains(QStringLiteral("Повторная передача")));
    else
        QVERIFY2(Fixture::protocol().contains(line), qPrintable(Fixture::protocol()));
}

void TestSkkCalls::signalWordAfterLineEndDoesNotCount()
{
    // The "СИГНАЛ" prefix belongs to the TCP form, so the mode must be set before the text is
    // received.
    Options.TcpMode = true;
    CTableViewModelItem_Send row =
        fx.queueFile(QStringLiteral("20260302с001"), QStringLiteral("Т"), QStringLiteral("123456"), 3);
    startAttempt(row);
    Fixture::rx(QStringLiteral("@E"));
    // The result word must stand on the line of the prefix. Here that line carries an unknown word
    // and OCC follows after the line end, so the call goes on waiting in phase 5.
    Fixture::rx(QStringLiteral("!>СИГНАЛ: XYZ\n OCC"));
    QCOMPARE(State.callNumberResult, 0);
    QCOMPARE(State.AutoModeState, 1);
    QCOMPARE(State.callPhase, 5);
    // The word alone, before its line end, already counts.
    ProcessSKK.Receive.clear();
    Fixture::rx(QStringLiteral("!>СИГНАЛ: OCC"));
    QCOMPARE(State.callNumberResult, 2);
    QCOMPARE(State.AutoModeState, 0);
}

void TestSkkCalls::silenceEndsTheCall_data()
{
    QTest::addColumn<int>("tlgSig");
    QTest::addColumn<int>("delay"); // seconds after now; -1: start time unchanged
    // The set-up countdown ends the call: the file is due again after the pause.
    QTest::newRow("set-up countdown") << 1 << -1;
    // A late go-ahead starts the countdown again, and the attempt's own timer ends it first.
    QTest::newRow("attempt timer") << 2 << 300;
}

// Both rows end with result 12, one hang-up and one protocol line, but they differ in the timer
// that runs out first and so in the file's next start time.
void TestSkkCalls::silenceEndsTheCall()
{
    QFETCH(int, tlgSig);
    QFETCH(int, delay);
    Options.tlgSig = tlgSig;
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    const QDateTime start = row.fileInfo.startTime;
    ProcessSKK.checkForSendNewTlg(row);
    QCOMPARE(State.AutoModeState, 1);
    QString sent = Fixture::take();
    // The go-ahead comes after 5 seconds and sets the countdown back to 60, so it would end at
    // second 65. The attempt's timer was not restarted and ends the call at second 60.
    if (tlgSig == 2) {
        fx.tick(5);
        Fixture::rx(QStringLiteral("\r\n&GA #"));
    }
    // 70 ticks leave room for either timer. The text queued meanwhile is gathered in sent, so the
    // hang-up can be checked as the last thing queued.
    QVERIFY(fx.tickUntilState(0, 70, &sent));
    QCOMPARE(State.callResult, 12);
    QVERIFY(!State.sendInProgress);
    QVERIFY2(sent.endsWith(QStringLiteral("@H")), qPrintable(sent));
    QCOMPARE(State.waitTimeAfterCallEstablished, 0);
    // One line with the reason, and the reason in the record.
    QCOMPARE(infoLines(QStringLiteral("Таймаут")), 1);
    const CFileInfo record = Fixture::recordOf(name);
    QCOMPARE(record.tries, 2);
    QCOMPARE(record.info, QStringLiteral("Таймаут"));
    const QDateTime expected = delay < 0 ? start : fx.clock.addSecs(delay);
    QCOMPARE(record.startTime.toString(CTime::formatDD_MM_YYYY_HH_MM),
             expected.toString(CTime::formatDD_MM_YYYY_HH_MM));
    // Another 70 seconds are longer than either timer, so a countdown left running would show up
    // as a second line.
    fx.tick(70);
    QCOMPARE(infoLines(QStringLiteral("Таймаут")), 1);
}

// A number that never answers, as the heartbeat runs the procedure and hands over the queue's
// row as the rescan reads it: each try ends by the set-up countdown with its line and the
// record's reason, the next follows after the pause, and the tries run out.
void TestSkkCalls::unansweredNumberUsesItsTries()
{
    const QString name = QStringLiteral("20260302с001");
    fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    QList<int> dialled;
    QList<int> timeOuts;
    // Three tries of 60 seconds with a pause of 5 after each are over by second 195; the rest of
    // the 400 seconds shows that no fourth call is made.
    for (int second = 0; second < 400; ++second) {
        fx.clock = fx.clock.addSecs(1);
        Time.update();
        procedureTick();
        // Drops the text of this tick, such as the hang-up, so that the comparison below sees only
        // what automaticSteps() queued.
        Fixture::take();
        if (infoLines(QStringLiteral("Таймаут")) > timeOuts.size()) {
            timeOuts << second;
            const CFileInfo record = Fixture::recordOf(name);
            // The second was appended just before, so the size is the number of tries used: after
            // the first time-out 3 - 1 = 2 must remain.
            QCOMPARE(record.tries, 3 - timeOuts.size());
            QCOMPARE(record.info, QStringLiteral("Таймаут"));
        }
        // The row is read anew each second, because the procedure changes the tries and the start
        // time in the record. A row kept from the start would go on offering 3 tries.
        CTableViewModelItem_Send row;
        row.fileName = name;
        QVERIFY(row.loadFromFile());
        automaticSteps(&row);
        if (Fixture::take() == QStringLiteral("@C@N123456@"))
            dialled << second;
    }
    // The first call is dialled at 0 and times out at 60; the pause of 5 puts the next at 65, and
    // so on. After the time-out at 190 no tries are left, so there is no call at 195.
    QCOMPARE(dialled, (QList<int>{0, 65, 130}));
    QCOMPARE(timeOuts, (QList<int>{60, 125, 190}));
    QCOMPARE(infoLines(QStringLiteral("Набор номера 123456")), 3);
    const CFileInfo record = Fixture::recordOf(name);
    QCOMPARE(record.tries, 0);
    QCOMPARE(record.info, QStringLiteral("Таймаут"));
    // Running out of tries does not remove the file; it stays in the outgoing directory with its
    // reason in the record.
    QVERIFY(QFile::exists(Options.pathOut + QLatin1Char('/') + name));
}

// Follows a successful call from end to end: dialling, connection, the subscriber's answerback,
// the file, a second answerback as confirmation, filing away and hang-up. Each step relies on the
// state the previous one left, so the order of the blocks matters.
void TestSkkCalls::subscriberRoad()
{
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row =
        fx.queueFile(name, QStringLiteral("ЗЦЗЦ ПРИВЕТ @H МИР НННН"), QStringLiteral("123456"), 3);
    startAttempt(row);
    Fixture::rx(QStringLiteral("@E"));
    // The station's time line confirms the connection, but only the phase changes at once. The
    // next tick marks the call active, sets the direction and counts the outgoing call.
    Fixture::rx(QStringLiteral("\r\n #10.00\r\n"));
    QCOMPARE(State.callPhase, 6);
    fx.tick();
    QVERIFY(State.callActive);
    QCOMPARE(State.callDirection, 2);
    QCOMPARE(State.tlgMode, 3);
    QCOMPARE(State.callResult, 1);
    QCOMPARE(Fixture::savedCounter("SKK_out"), 1);
    QCOMPARE(State.AutoModeState, 3);

    QString sent;
    // "#*" asks for the subscriber's answerback, and state 4 waits for it. The reply must be fed
    // in only after this state is reached.
    QVERIFY(fx.tickUntilState(4, 5, &sent));
    QCOMPARE(sent, QStringLiteral("#*"));
    const QString answerback = QStringLiteral("\r\n#123456 АБОНЕНТ1\r\n");
    QCOMPARE(answerback.size(), 20);
    Fixture::rx(answerback);
    QCOMPARE(State.AutoModeState, 6);
    QCOMPARE(State.receivedAO, answerback);

    sent.clear();
    QVERIFY(fx.tickUntilState(12, 12, &sent));
    // The own answerback, then the file: its "@" goes as text, never as a command.
    QCOMPARE(sent, QStringLiteral("#\r\n654321 ЛОРВИ\r\nЗЦЗЦ ПРИВЕТ (A)H МИР НННН"));
    // The replacement of "@" is made for the line alone; the text kept in State still equals the
    // file.
    QCOMPARE(State.sendFileText, QStringLiteral("ЗЦЗЦ ПРИВЕТ @H МИР НННН"));

    sent.clear();
    // The same request is made again after the file. The file is filed away only once this second
    // answerback has come, which is why the checks of the paths follow it.
    QVERIFY(fx.tickUntilState(15, 6, &sent));
    QCOMPARE(sent, QStringLiteral("#*"));
    Fixture::rx(answerback);
    QCOMPARE(State.AutoModeState, 16);

    // A sent file moves to a directory named for the day, with ".000" added to its name, and its
    // .dat record goes from the queue with it.
    const QString sentPath = Options.pathOut + QLatin1Char('/') + fx.today() + QLatin1Char('/') + name
                             + QStringLiteral(".000");
    QVERIFY(QFile::exists(sentPath));
    QVERIFY(!QFile::exists(Options.pathOut + QLatin1Char('/') + name));
    QVERIFY(!QFile::exists(Options.pathOut + QLatin1Char('/') + name + QStringLiteral(".dat")));
    QCOMPARE(State.PK_out, 1);
    QCOMPARE(Fixture::savedCounter("PK_out"), 1);

    sent.clear();
    QVERIFY(fx.tickUntilState(0, 12, &sent));
    QCOMPARE(sent, QStringLiteral("#\r\n654321 ЛОРВИ@H"));
    QVERIFY(!State.callActive);
    QCOMPARE(State.callDirection, 0);
    QCOMPARE(State.SKK_out, 1);
    // The finished attempt writes no record for the filed-away file.
    QVERIFY(QDir(Options.pathOut).entryList(QDir::Files).isEmpty());
}

// tlgSig chooses how the number reaches the station: 1 and 0 queue it at once in commands that
// differ in the letter's case, 2 first queues "@E" and waits for the go-ahead, and 3 queues
// nothing.
void TestSkkCalls::dialling_data()
{
    QTest::addColumn<int>("tlgSig");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<int>("phase");
    QTest::newRow("code") << 1 << "@C@N12+3@" << 1;
    QTest::newRow("pulse") << 0 << "@C@n12+3@" << 1;
    QTest::newRow("programmed") << 2 << "@E" << 2;
    QTest::newRow("other") << 3 << "" << 0;
}

void TestSkkCalls::dialling()
{
    QFETCH(int, tlgSig);
    QFETCH(QString, queued);
    QFETCH(int, phase);
    Options.tlgSig = tlgSig;
    // Called directly, without a queued file, so no record takes part. The number also shows that
    // "+" is accepted beside digits.
    ProcessSKK.callNumber(QStringLiteral("12+3"));
    QCOMPARE(Fixture::take(), queued);
    QCOMPARE(State.callPhase, phase);
    QCOMPARE(State.waitTimeAfterCallEstablished, 60);
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Набор номера 12+3")));
    // The number may go out only after the go-ahead: receiving it moves phase 2 to 4, and the
    // following tick sends the number and moves to 5.
    if (tlgSig == 2) {
        // The station's go-ahead, then the number keyed in figures at the next tick.
        Fixture::rx(QStringLiteral("\r\n&GA #"));
        QCOMPARE(State.callPhase, 4);
        fx.tick();
        QCOMPARE(State.callPhase, 5);
        QCOMPARE(Fixture::take(), QStringLiteral("#12+3"));
    }
    // The countdown runs even where nothing was queued, so after 60 seconds the call still ends
    // with result 12 and a hang-up.
    if (tlgSig == 3) {
        fx.tick(60);
        QCOMPARE(State.callResult, 12);
        QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    }
}

void TestSkkCalls::withoutStationTime()
{
    // With this option off no time line is awaited: the call counts as connected once enough
    // seconds have passed without an error. Four ticks are not enough, the fifth is.
    Options.stationTimeAfterConnect = false;
    ProcessSKK.callNumber(QStringLiteral("123456"));
    Fixture::take();
    Fixture::rx(QStringLiteral("@E"));
    QCOMPARE(State.callPhase, 5);
    fx.tick(4);
    QCOMPARE(State.callDirection, 0);
    fx.tick(); // more than waitErrorReactionAfterConnect seconds since the event
    QCOMPARE(State.callDirection, 2);
    QCOMPARE(State.callResult, 1);
}

void TestSkkCalls::notDue_data()
{
    QTest::addColumn<int>("tries");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<int>("startOffset");
    QTest::newRow("no tries") << 0 << false << -60;
    QTest::newRow("tries below zero") << -1 << false << -60;
    QTest::newRow("bad") << 3 << true << -60;
    // The start time must lie before the present moment; one equal to it is not yet due.
    QTest::newRow("start now") << 3 << false << 0;
    QTest::newRow("start later") << 3 << false << 60;
}

void TestSkkCalls::notDue()
{
    QFETCH(int, tries);
    QFETCH(bool, bad);
    QFETCH(int, startOffset);
    CTableViewModelItem_Send row = fx.queueFile(QStringLiteral("20260302с001"), QStringLiteral("Т"),
                                                QStringLiteral("123456"), tries, false, startOffset);
    // Set in the row alone, after the file was queued, so the refusal must come from the row that
    // is handed over.
    row.fileInfo.bad = bad;
    ProcessSKK.checkForSendNewTlg(row);
    QCOMPARE(Fixture::take(), QString());
    QCOMPARE(State.AutoModeState, 0);
    QVERIFY(!State.sendInProgress);
    // A refused file costs no try; even the value below zero stays as it was.
    QCOMPARE(Fixture::recordOf(row.fileName).tries, tries);
}

void TestSkkCalls::clearAutoModeTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("line");
    // State 3 is the one row here that puts the file off by 300 seconds; the others leave its
    // start time alone.
    QTest::newRow("3") << 3 << 300 << "" << "АО не распознан";
    QTest::newRow("4") << 4 << -1 << "Нет ответа" << "АО не распознан";
    QTest::newRow("5") << 5 << -1 << "Нет ответа" << "АО не распознан";
    QTest::newRow("6") << 6 << -1 << "Файл не отправлен" << "Файл не отправлен";
    QTest::newRow("11") << 11 << -1 << "Файл не отправлен" << "Файл не отправлен";
    QTest::newRow("12") << 12 << -1 << "Файл не отправлен" << "Файл не отправлен";
    QTest::newRow("14") << 14 << -1 << "Файл не отправлен" << "Файл не отправлен";
    QTest::newRow("15") << 15 << -1 << "Нет ответа после отправки файла" << "Нет АО после отправки файла";
    QTest::newRow("17") << 17 << -1 << "" << "";
}

void TestSkkCalls::clearAutoModeTexts()
{
    QFETCH(int, state);
    QFETCH(int, delay);
    QFETCH(QString, info);
    QFETCH(QString, line);
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    const QDateTime start = row.fileInfo.startTime;
    // A real attempt comes first, so that the record has a try counted and clearAutoMode() has a
    // file to write about. Only then is the state under test forced.
    startAttempt(row);
    State.callActive = true;
    State.setCallDirection(2);
    State.AutoModeState = state;
    // Values other than 0, so that the checks below can tell that both were cleared.
    State.AutoModeWaitAA = 7;
    State.AutoModeWaitTimer = 4;
    ProcessSKK.clearAutoMode();

    QCOMPARE(State.AutoModeState, 0);
    QCOMPARE(State.AutoModeWaitAA, 0);
    QCOMPARE(State.AutoModeWaitTimer, 0);
    QCOMPARE(State.autoPause, 5);
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.callDirection, 0);
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    const CFileInfo record = Fixture::recordOf(name);
    QCOMPARE(record.info, info);
    // Ending the attempt does not count a second time: 3 became 2 at dialling and remains 2 in
    // every state tested.
    QCOMPARE(record.tries, 2);
    const QDateTime expected = delay < 0 ? start : fx.clock.addSecs(delay);
    QCOMPARE(record.startTime.toString(CTime::formatDD_MM_YYYY_HH_MM),
             expected.toString(CTime::formatDD_MM_YYYY_HH_MM));
    if (!line.isEmpty())
        QVERIFY(Fixture::protocol().contains(line));

    // Nothing more to end.
    ProcessSKK.clearAutoMode();
    QCOMPARE(Fixture::take(), QString());
}

void TestSkkCalls::staleResultDoesNotStopANewFile()
{
    // The last attempt ended with "not allowed"; the next file's attempt is ended by the
    // operator before any result.
    State.callResult = 8;
    const QString name = QStringLiteral("20260302с002");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("222222"), 3);
    startAttempt(row);
    // The start of an attempt clears the old result. Were the 8 still there, ending this attempt
    // could take all the tries, as the NA row of stationResults shows, instead of leaving 2.
    QCOMPARE(State.callResult, 0);
    ProcessSKK.clearAutoMode();
    QCOMPARE(Fixture::recordOf(name).tries, 2);
}

void TestSkkCalls::unreadableFileEndsTheAttempt()
{
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    startAttempt(row);
    // The queued name is now something that cannot be read as a file.
    const QString path = Options.pathOut + QLatin1Char('/') + name;
    // A directory under the file's name makes the name exist while opening it as a file fails.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    QVERIFY(ageFile(path, 60));
    State.callActive = true;
    State.setCallDirection(2);
    // State 11 with one second left opens the file at the next tick, so the failure comes from the
    // procedure itself.
    State.AutoModeState = 11;
    State.AutoModeWaitTimer = 1;
    fx.tick();
    QCOMPARE(State.AutoModeState, 0);
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Ошибка открытия файла: ") + name));
    const CFileInfo record = Fixture::recordOf(name);
    // All tries are taken, unlike an ordinary end in state 11, which leaves 2. A file that cannot
    // be read is not dialled again.
    QCOMPARE(record.tries, 0);
    QCOMPARE(record.info, QStringLiteral("Файл не отправлен"));
}

// Rows with a character that may not be dialled. An "@" matters most, since it begins a command on
// the line.
void TestSkkCalls::undialableNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("letter") << "12A45";
    QTest::newRow("command inside") << "12@H";
    QTest::newRow("blank") << "12 34";
}

void TestSkkCalls::undialableNumber()
{
    QFETCH(QString, number);
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), number, 3);
    ProcessSKK.checkForSendNewTlg(row);
    QCOMPARE(Fixture::take(), QString());
    QCOMPARE(State.AutoModeState, 0);
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.scanDirsCountdown, 0);
    const CFileInfo record = Fixture::recordOf(name);
    // The tries go to 0 although nothing was dialled, so the same bad number is not offered again.
    QCOMPARE(record.tries, 0);
    QCOMPARE(record.info, QStringLiteral("Неверный номер"));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Неверный номер абонента")));

    // The protocol tab's dial command refuses it the same way.
    ProcessSKK.callNumber(number);
    QCOMPARE(Fixture::take(), QString());
    QCOMPARE(State.waitTimeAfterCallEstablished, 0);
}

void TestSkkCalls::uncountedTryIsNotMade()
{
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    // The record can no longer be written.
    const QString record = Options.pathOut + QLatin1Char('/') + name + QStringLiteral(".dat");
    // A directory in place of the .dat file makes writing the record fail, whatever the rights of
    // the user running the test.
    QVERIFY(QFile::remove(record));
    QVERIFY(QDir().mkdir(record));
    ProcessSKK.checkForSendNewTlg(row);
    QCOMPARE(Fixture::take(), QString());
    QCOMPARE(State.AutoModeState, 0);
    QVERIFY(!State.sendInProgress);
    // A try that cannot be stored would leave the record at its old count, so nothing is dialled
    // and the program goes over to manual mode.
    QVERIFY(State.manual);
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Ошибка записи параметров отправки файла ") + name));
}

void TestSkkCalls::machineEndPausesTheHandOver()
{
    const QString name = QStringLiteral("20260302с001");
    CTableViewModelItem_Send row = fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    startAttempt(row);
    State.callActive = true;
    State.setCallDirection(2);
    State.AutoModeState = 5;
    State.AutoModeWaitAA = 7;
    // The timer runs out within the very step that also hands over the queue row, which is still
    // due by its own numbers.
    State.AutoModeWaitTimer = 1;
    // The heartbeat's step with the queue row as the last rescan listed it (3 tries).
    automaticSteps(&row);
    QCOMPARE(State.AutoModeState, 0);
    // Only the hang-up may be queued. A new call in the same step would add dial text here and
    // bring the record down to 1.
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    QCOMPARE(Fixture::recordOf(name).tries, 2);
    QCOMPARE(State.autoPause, 5);
}

// The channel name is taken from the answerback only when six digits are followed by more text;
// otherwise it stays empty.
void TestSkkCalls::checkAO_data()
{
    QTest::addColumn<QString>("ao");
    QTest::addColumn<QString>("channel");
    QTest::newRow("digits and more") << "123456 ЛОРВИ" << "123456";
    QTest::newRow("six digits only") << "123456" << "";
    QTest::newRow("letter among them") << "12345Б ЛОРВИ" << "";
}

void TestSkkCalls::checkAO()
{
    QFETCH(QString, ao);
    QFETCH(QString, channel);
    Options.AO = ao;
    ProcessSKK.checkAO();
    QCOMPARE(State.channelName, channel);
}

void TestSkkCalls::smallOperations()
{
    {
        // The lock lives in its own block, so the mutex is free again before the calls below work
        // with the buffer.
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        TlgThread.sendBuffer.text = QStringLiteral("ТЕКСТ ДЛЯ ЛИНИИ");
    }
    // The hang-up does not wait behind the queued text but replaces it: "@H" is all that is left.
    ProcessSKK.immediateHangUp();
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    ProcessSKK.setIgnoreAO(true);
    QVERIFY(State.ignoreAO);
    ProcessSKK.setIgnoreAO(false);
    QVERIFY(!State.ignoreAO);
    ProcessSKK.sendAO();
    // Nothing was taken since the hang-up, so the text holds three parts in order: the notices of
    // setIgnoreAO(true) and setIgnoreAO(false), then the own answerback from sendAO().
    QCOMPARE(Fixture::take(), QStringLiteral("\r\n|АО ВЫКЛ\r\n|АО ВКЛ#\r\n654321 ЛОРВИ"));
}

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSkkCalls)
#include "tst_skk_calls.moc"
