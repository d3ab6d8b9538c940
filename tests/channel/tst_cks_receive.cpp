// The centre procedure's receiving side: messages cut from the received text, numbered
// telegrams checked and filed, forward copies, printing and sound.
#include "cks_fixture.h"

#include "core/CFileAttr.h"
#include "core/CUtils.h"

#include <QProcess>

// Drives the receiving side through its global objects. A test sets State and Options, feeds text
// into the receive buffer and lets one-second checks run, then compares the files below inp and
// out, the counters, the service lines and the text left in the buffer. Paths are relative, so the
// tests work inside the fixture's working directory. State.PK_in must be set before the check that
// files a telegram, because the next number is judged against it. Failures are provoked by putting
// a plain file where a directory is needed.
class TestCksReceive : public QObject
{
    Q_OBJECT
    CksFixture f;

    // The path is relative and is also the exact text the service lines quote, so it must keep
    // forward slashes and the same "inp" prefix as the program's own setting.
    QString inpPath(const QString &name) const { return QStringLiteral("inp/") + f.day + QLatin1Char('/') + name; }
    // Builds the whole service line expected after a successful save. Tests compare complete lists
    // of lines, so an extra or reworded line fails them.
    QString saved(const QString &name) const { return QStringLiteral("Файл сохранен:") + inpPath(name); }

private slots:
    // Qt Test calls init and cleanup around each test function and also around each data row, so a
    // row does not start from the counters or files of the row before.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void receive_data();
    void receive();
    void twoInOnePiece();
    void backlog();
    void noteForms_data();
    void noteForms();
    void noteWaitEnds();
    void waitsEnd_data();
    void waitsEnd();
    void overLongMessage();
    void failedSave();
    void unsavedAtExit();
    void forwardCopy_data();
    void forwardCopy();
    void forwardCopyFails();
    void fileOptions();
    void renumbering();
    void soundOnlyWhenQuiet();
    void printing_data();
    void printing();
};

// Each row is one buffer content with its complete outcome. Most rows start from PK_in 16, so 017
// is the next number due, and from a clock of 15:30, against which the time group after the end
// signal is compared.
void TestCksReceive::receive_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("pkIn");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<QString>("file");      // in the day's input directory; empty: none
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("pkAfter");
    QTest::addColumn<QStringList>("lines"); // service lines, in order
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("rest");      // receivedText afterwards

    const QTime t1530(15, 30);
    // The end signal is НННН with its two spaces. The file also takes the rest of that line
    // (1530), but only the text through the two spaces leaves the buffer, so "1530\r\n" remains as
    // the rest.
    const QString tlg = QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  1530\r\n");
    const QString timeLine = QStringLiteral("Расхождение времени c ЦКС более 1 мин");
    const QString f017 = QStringLiteral("20261218u000.017");
    const QString s017 = saved(f017);

    QTest::newRow("017 in one piece") << tlg << 16 << 1 << t1530 << f017
                                      << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  1530") << 17
                                      << QStringList{s017} << QString() << QStringLiteral("1530\r\n");
    // After four quiet ticks the telegram is still held, since its time group might be incomplete.
    // The buffer must be untouched and the count still 16.
    QTest::newRow("no line end: held") << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  1530") << 16 << 4 << t1530
                                       << QString() << QString() << 16 << QStringList{} << QString()
                                       << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  1530");
    // The fifth quiet tick gives up waiting for the line end. The unfinished group stays out of
    // the file and is not compared either: 1532 against 15:30 would otherwise give the time line.
    QTest::newRow("no line end: end signal alone") << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  1532") << 16 << 5
                                                   << t1530 << f017 << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  ")
                                                   << 17 << QStringList{s017} << QString() << QStringLiteral("1532");
    // The message is cut from the last start signal before the number, so the repeated one does
    // not reach the file.
    QTest::newRow("start signal twice") << QStringLiteral("ЗЦЗЦ ЗЦЗЦ 017 ТЕКСТ\r\nНННН  \r\n") << 16 << 1 << t1530
                                        << f017 << QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  ") << 17
                                        << QStringList{s017} << QString() << QStringLiteral("\r\n");
    QTest::newRow("latin signals") << QStringLiteral("ZCZC 017 TEXT\r\nNNNN  \r\n") << 16 << 1 << t1530 << f017
                                   << QStringLiteral("ZCZC 017 TEXT\r\nNNNN  ") << 17 << QStringList{s017}
                                   << QString() << QStringLiteral("\r\n");
    QTest::newRow("figures mark before the number") << QStringLiteral("ЗЦЗЦ #017 ТЕКСТ\r\nНННН  \r\n") << 16 << 1
                                                    << t1530 << f017
                                                    << QStringLiteral("ЗЦЗЦ #017 ТЕКСТ\r\nНННН  ") << 17
                                                    << QStringList{s017} << QString() << QStringLiteral("\r\n");
    // A number has to be exactly three digits. With two, or with four as in the next row, the
    // message is taken from the buffer but is neither filed nor counted, and no line reports it.
    QTest::newRow("two digits: service message") << QStringLiteral("ЗЦЗЦ 17 ТЕКСТ\r\nНННН  \r\n") << 16 << 1 << t1530
                                                 << QString() << QString() << 16 << QStringList{} << QString()
                                                 << QStringLiteral("\r\n");
    QTest::newRow("four digits: service message") << QStringLiteral("ЗЦЗЦ 0170 ТЕКСТ\r\nНННН  \r\n") << 16 << 1
                                                  << t1530 << QString() << QString() << 16 << QStringList{}
                                                  << QString() << QStringLiteral("\r\n");
    // 1532 against 15:30 is two minutes apart, more than the one allowed, so a line is given. It
    // comes ahead of the save line, and the telegram is filed and counted all the same.
    QTest::newRow("time two minutes late") << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1532\r\n") << 16 << 1 << t1530
                                           << f017 << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1532") << 17
                                           << QStringList{timeLine, s017} << QString() << QStringLiteral("1532\r\n");
    // A difference of exactly one minute is still accepted: 1531 against 15:30 gives no time line.
    QTest::newRow("time one minute late") << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1531\r\n") << 16 << 1 << t1530
                                          << f017 << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1531") << 17
                                          << QStringList{s017} << QString() << QStringLiteral("1531\r\n");
    // The difference counts in both directions: 1528 is two minutes early. The figures mark before
    // the group is skipped when it is read but stays in the file, as does the space after it.
    QTest::newRow("time with figures mark, early") << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  #1528 \r\n") << 16 << 1
                                                   << t1530 << f017 << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  #1528 ")
                                                   << 17 << QStringList{timeLine, s017} << QString()
                                                   << QStringLiteral("#1528 \r\n");
    // At 00:03 a group of 2359 is four minutes old, yet a plain subtraction within one day would
    // give 1436 minutes. No time line is expected here.
    QTest::newRow("time near midnight not compared") << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  2359\r\n") << 16 << 1
                                                     << QTime(0, 3) << f017
                                                     << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  2359") << 17
                                                     << QStringList{s017} << QString() << QStringLiteral("2359\r\n");
    // 1500 would be thirty minutes off, but the letter directly after it means it is not read as a
    // time group, so no time line appears. The text still goes into the file as part of the tail.
    QTest::newRow("letter after the time: no group") << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1500Х\r\n") << 16 << 1
                                                     << t1530 << f017
                                                     << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1500Х") << 17
                                                     << QStringList{s017} << QString() << QStringLiteral("1500Х\r\n");
    // After 16 the number due is 17, so 018 reveals a gap. The telegram is not filed, the count
    // stays at 16, the mismatch is reported and a stop message is put into the send buffer.
    QTest::newRow("18 while 16") << QStringLiteral("ЗЦЗЦ 018 ТЕКСТ\r\nНННН  \r\n") << 16 << 1 << t1530 << QString()
                                 << QString() << 16 << QStringList{QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ")}
                                 << QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ") << QStringLiteral("\r\n");
    // Numbers run modulo 1000: after 999 the next one due is 000, and the counter itself becomes
    // 0.
    QTest::newRow("000 after 999") << QStringLiteral("ЗЦЗЦ 000 Т\r\nНННН  \r\n") << 999 << 1 << t1530
                                   << QStringLiteral("20261218u000.000") << QStringLiteral("ЗЦЗЦ 000 Т\r\nНННН  ") << 0
                                   << QStringList{saved(QStringLiteral("20261218u000.000"))} << QString()
                                   << QStringLiteral("\r\n");

    // Header forms give the name's letter and suffix.
    struct Header { const char *row; const char *text; const char *name; };
    // A recognised header supplies a letter and the last three digits of a group: 345678 gives
    // u678, and 456 in form 2 gives q456. An unrecognised header falls back to u000, and the
    // telegram is still filed. The two numbers around the equals sign in form 3 must agree, so
    // 123=124 counts as unrecognised. The extension is the telegram number.
    const Header headers[] = {
        {"form 1", "КС12 345678 5", "20261218u678.017"},
        {"form 1 with register marks", "|КС#12 345678 5", "20261218u678.017"},
        {"form 2, latin C", "CA123 456 7", "20261218q456.017"},
        {"form 3", "ЦКС123=123 12 345678", "20261218u678.017"},
        {"form 3, counts differ", "ЦКС123=124 12 345678", "20261218u000.017"},
        {"form 3 with the trailing number", "ЦКС123=123 12 345678 9", "20261218u000.017"},
        {"form 1, short group", "КС12 3456 5", "20261218u000.017"},
    };
    // The header affects the name alone. Each expected content repeats the body unchanged, with
    // its register marks, since mark removal is not switched on here.
    for (const Header &h : headers) {
        const QString body = QString::fromUtf8(h.text) + QStringLiteral("\r\nТЕКСТ\r\n");
        const QString name = QString::fromUtf8(h.name);
        QTest::newRow(h.row) << QStringLiteral("ЗЦЗЦ 017 ") + body + QStringLiteral("НННН  \r\n") << 16 << 1 << t1530
                             << name << QStringLiteral("ЗЦЗЦ 017 ") + body + QStringLiteral("НННН  ") << 17
                             << QStringList{saved(name)} << QString() << QStringLiteral("\r\n");
    }

    // A start signal also closes the tail, so 017 is filed at the first tick without a line end.
    // The leftover 1530 before the new start signal is then dropped, and the buffer begins at 018.
    QTest::newRow("tail ends before the next start")
        << QStringLiteral("ЗЦЗЦ 017 А\r\nНННН  1530ЗЦЗЦ 018 Б\r\n") << 16 << 1 << t1530 << f017
        << QStringLiteral("ЗЦЗЦ 017 А\r\nНННН  1530") << 17 << QStringList{s017} << QString()
        << QStringLiteral("ЗЦЗЦ 018 Б\r\n");
    // Text with no start signal in it cannot become a message; its last 200 characters are kept,
    // enough for a signal that is still arriving in parts.
    QTest::newRow("300 without start cut to 200") << QString(300, QChar(0x0425)) << 16 << 1 << t1530 << QString()
                                                  << QString() << 16 << QStringList{} << QString()
                                                  << QString(200, QChar(0x0425));
    // An end signal without a start files nothing, yet its time group is still compared with the
    // clock: 1532 against 15:30 gives the line. The stray text is removed through the end signal.
    QTest::newRow("end signal without start") << QStringLiteral("МУСОР НННН  1532\r\n") << 16 << 1 << t1530
                                              << QString() << QString() << 16 << QStringList{timeLine} << QString()
                                              << QStringLiteral("1532\r\n");
    // The same case with an unfinished group: with no line end yet, one tick leaves the buffer as
    // it was.
    QTest::newRow("end signal without start, short") << QStringLiteral("МУСОР НННН  15") << 16 << 1 << t1530
                                                     << QString() << QString() << 16 << QStringList{} << QString()
                                                     << QStringLiteral("МУСОР НННН  15");
}

// Runs one row. The clock and the counter are set before the text is fed, because the check inside
// tick uses both.
void TestCksReceive::receive()
{
    QFETCH(QString, input);
    QFETCH(int, pkIn);
    QFETCH(int, ticks);
    QFETCH(QTime, clock);
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(int, pkAfter);
    QFETCH(QStringList, lines);
    QFETCH(QString, sent);
    QFETCH(QString, rest);

    f.setClock(clock);
    State.PK_in = pkIn;
    CksFixture::feed(input);
    CksFixture::tick(ticks);

    const QStringList files = CksFixture::filesBelow(QStringLiteral("inp"));
    if (file.isEmpty()) {
        QCOMPARE(files, QStringList());
    } else {
        // The whole directory listing is compared, so a second file under another name fails the
        // row even when the expected file is right.
        QCOMPARE(files, QStringList{inpPath(file)});
        QCOMPARE(readWholeFile(inpPath(file)), content.toUtf8());
    }
    QCOMPARE(State.PK_in, pkAfter);
    QCOMPARE(CksFixture::serviceLines(), lines);
    QCOMPARE(CksFixture::sendBuffer(), sent);
    QCOMPARE(ProcessCKS.receivedText, rest);
}

// Every complete message of the buffer at one check, in order; what is not complete waits.
void TestCksReceive::twoInOnePiece()
{
    State.PK_in = 16;
    // Four messages arrive in one piece: telegram 017, a service message without a number, 018,
    // and 019 without its line end. The service message must neither stop the pass nor change the
    // count.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 А\r\nНННН  1530\r\nЗЦЗЦ ССС\r\nНННН  \r\nЗЦЗЦ 018 Б\r\nНННН  1530\r\n"
                                    "ЗЦЗЦ 019 В\r\nНННН  1530"));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 18);
    QCOMPARE(readWholeFile(inpPath(QStringLiteral("20261218u000.018"))), QByteArray("ЗЦЗЦ 018 Б\r\nНННН  1530"));
    QCOMPARE(CksFixture::serviceLines(),
             (QStringList{saved(QStringLiteral("20261218u000.017")), saved(QStringLiteral("20261218u000.018"))}));
    QCOMPARE(ProcessCKS.receivedText, QStringLiteral("ЗЦЗЦ 019 В\r\nНННН  1530"));
    // Completing the line is enough to release 019 at the next tick; its earlier text did not have
    // to be sent again.
    CksFixture::feed(QStringLiteral("\r\n"));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 19);
}

// A backlog longer than one check can take goes on at once from the event loop, in order and
// without waiting for the next tick; a stop files what is left in one go.
void TestCksReceive::backlog()
{
    State.PK_in = 0;
    QString burst;
    // Each round adds a numbered telegram and a service message, so 1000 messages are waiting, of
    // which 500 are to become files.
    for (int n = 1; n <= 500; ++n)
        burst += QStringLiteral("ЗЦЗЦ ") + CUtils::StringNNN(n) + QStringLiteral(" ТЕКСТ ") + QString::number(n)
                 + QStringLiteral("\r\nНННН  1530\r\nЗЦЗЦ ССС ЗАНЯТО\r\nНННН  \r\n");
    CksFixture::feed(burst);
    // One check is made by hand, with the quiet counter stepped first, so that the state between
    // the first share of work and its continuation can be examined.
    ++State.secondsSinceRx;
    ProcessCKS.timeCheck1sec();
    // Together with the next check this proves a partial pass: some telegrams were filed, but not
    // the whole backlog. If the share per call grew to cover 500 telegrams, this burst would have
    // to grow too.
    QVERIFY2(State.PK_in < 500, "a 500-telegram backlog in one call");
    QVERIFY(State.PK_in > 0);
    QVERIFY(ProcessCKS.checkContinues());
    // QTRY_COMPARE runs the event loop while it waits, and no further tick is given here, so
    // progress must come from the continuation the program has scheduled itself.
    QTRY_COMPARE_WITH_TIMEOUT(State.PK_in, 500, 60000);
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")).size(), 500);
    QCOMPARE(readWholeFile(inpPath(QStringLiteral("20261218u000.377"))), QByteArray("ЗЦЗЦ 377 ТЕКСТ 377\r\nНННН  1530"));
    QCOMPARE(protocolLines({ProtocolError}), QStringList());

    // At the end of the run nothing waits for the event loop, the line end or the note.
    Options.waitNote = 1;
    burst.clear();
    for (int n = 501; n <= 700; ++n)
        burst += QStringLiteral("ЗЦЗЦ ") + CUtils::StringNNN(n % 1000) + QStringLiteral(" Т\r\nНННН  1530\r\n");
    State.PK_in = 500;
    // Telegram 701 has its end signal but only half a time group. Filing before exit does not wait
    // for the rest: the file ends after the two spaces and "15" stays in the buffer.
    CksFixture::feed(burst + QStringLiteral("ЗЦЗЦ 701 ПОСЛЕДНЯЯ\r\nНННН  15"));
    // The result is checked directly after this call without running the event loop, so the 201
    // telegrams must be filed before it returns, although waitNote is on and no note has come.
    ProcessCKS.fileBeforeExit();
    QCOMPARE(State.PK_in, 701);
    QCOMPARE(readWholeFile(inpPath(QStringLiteral("20261218u000.701"))), QByteArray("ЗЦЗЦ 701 ПОСЛЕДНЯЯ\r\nНННН  "));
    QCOMPARE(ProcessCKS.receivedText, QStringLiteral("15"));
}

// Each row gives what arrives after a complete telegram and the tail the file must then have. Once
// a note is found, the line end after 1530 lies inside the tail and is therefore kept.
void TestCksReceive::noteForms_data()
{
    QTest::addColumn<QString>("note"); // arrives after the telegram
    QTest::addColumn<QString>("tail"); // the file's tail
    const QString end = QStringLiteral("НННН  1530\r\n");
    // The long form runs through its line end, with or without the dashes. ХВОСТ on the following
    // line is not part of the note.
    QTest::newRow("minutes, dashes") << QStringLiteral("....МИН....05 ----\r\nХВОСТ")
                                     << end + QStringLiteral("....МИН....05 ----\r\n");
    QTest::newRow("minutes with marks, line end") << QStringLiteral("....|МИН#....05\r\nХВОСТ")
                                                  << end + QStringLiteral("....|МИН#....05\r\n");
    // The short form takes a fixed length of 13 characters, and register marks count towards it.
    // Here "....|МИН#." is 10 characters, leaving room for \r\n\n; in the row below "....МИН." is
    // 8, leaving room for \r\n\n\n\n.
    QTest::newRow("short form with marks") << QStringLiteral("....|МИН#.\r\n\n\n\n")
                                           << end + QStringLiteral("....|МИН#.\r\n\n");
    QTest::newRow("short form") << QStringLiteral("....МИН.\r\n\n\n\nX")
                                << end + QStringLiteral("....МИН.\r\n\n\n\n");
}

// With waitNote on, a telegram waits for the centre's note, which becomes part of its tail.
void TestCksReceive::noteForms()
{
    QFETCH(QString, note);
    QFETCH(QString, tail);
    Options.waitNote = 1;
    State.PK_in = 16;
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1530\r\n"));
    // The line end has already arrived, so without waitNote the telegram would be filed by now.
    // The unchanged count shows that it is the note being waited for.
    CksFixture::tick(2);
    QCOMPARE(State.PK_in, 16);
    CksFixture::feed(note);
    CksFixture::tick();
    QCOMPARE(State.PK_in, 17);
    QCOMPARE(QString::fromUtf8(readWholeFile(inpPath(QStringLiteral("20261218u000.017")))),
             QStringLiteral("ЗЦЗЦ 017 Т\r\n") + tail);
}

// The wait for the note ends with the next start signal or with waitNoteTimeOut seconds of
// quiet; the tail is then the end signal up to the line end.
void TestCksReceive::noteWaitEnds()
{
    Options.waitNote = 2;
    Options.waitNoteTimeOut = 10;
    State.PK_in = 16;
    const QString file017 = inpPath(QStringLiteral("20261218u000.017"));
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1530\r\n"));
    CksFixture::tick();
    // The next start signal is enough; 018 need not be complete. 017 is then filed without a note,
    // and its tail stops before the line end.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 018 "));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 17);
    QCOMPARE(readWholeFile(file017), QByteArray("ЗЦЗЦ 017 Т\r\nНННН  1530"));

    // This completes 018 and begins a new quiet period. Nine ticks are still inside the limit of
    // ten seconds, and the tenth ends the wait.
    CksFixture::feed(QStringLiteral("Т\r\nНННН  1530\r\n"));
    CksFixture::tick(9);
    QCOMPARE(State.PK_in, 17); // checks at 1 and 5 seconds of quiet still wait
    CksFixture::tick();
    QCOMPARE(State.PK_in, 18);
    QCOMPARE(CksFixture::serviceLines().count(QStringLiteral("Расхождение времени c ЦКС более 1 мин")), 0);
}

void TestCksReceive::waitsEnd_data()
{
    QTest::addColumn<int>("waitNote");
    QTest::addColumn<QString>("telegram");
    QTest::addColumn<QString>("after"); // goes on arriving, never the awaited line end or note
    QTest::addColumn<QString>("tail");
    // With waitNote off, the awaited thing is the line end, which the added text does not contain.
    // In the next row the line ends do come but the note does not, so its tail includes the time
    // group.
    QTest::newRow("line end") << 0 << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  ") << QStringLiteral("ТЕКСТ БЕЗ КОНЦА ")
                              << QStringLiteral("НННН  ");
    QTest::newRow("note") << 1 << QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  1530\r\n") << QStringLiteral("СТРОКА\r\n")
                          << QStringLiteral("НННН  1530");
}

// Text that keeps arriving after the end signal without the line end or the note ends the wait
// once waitLimit characters have come: the telegram is filed as after the quiet, and the text
// after it is cut as text outside a message.
void TestCksReceive::waitsEnd()
{
    QFETCH(int, waitNote);
    QFETCH(QString, telegram);
    QFETCH(QString, after);
    QFETCH(QString, tail);
    Options.waitNote = waitNote;
    State.PK_in = 16;
    const int limit = CProcessCKS::waitLimit;
    // A piece is whole copies of the text, at most a quarter of the limit, so the loop below makes
    // several checks under the limit before one piece crosses it.
    const QString piece = after.repeated(limit / 4 / after.size());
    CksFixture::feed(telegram);
    // The limit counts characters after the end signal, whose length is the 6 taken off here. The
    // first row starts at 0, the second at 6 for "1530" and its line end.
    int fed = telegram.size() - telegram.indexOf(QStringLiteral("НННН  ")) - 6;
    // Feeds as long as the total stays within the limit and checks after each piece that the
    // telegram is still held. A tick follows every piece, so quiet does not build up and cannot be
    // what ends the wait.
    for (int n = 0; fed + piece.size() <= limit; ++n, fed += piece.size()) {
        CksFixture::feed(piece);
        CksFixture::tick();
        QVERIFY2(State.PK_in == 16, qPrintable(QString::number(n)));
    }
    // The piece that takes the total past waitLimit; the next check must file the telegram.
    CksFixture::feed(piece);
    CksFixture::tick();
    QCOMPARE(State.PK_in, 17);
    QCOMPARE(QString::fromUtf8(readWholeFile(inpPath(QStringLiteral("20261218u000.017")))),
             QStringLiteral("ЗЦЗЦ 017 Т\r\n") + tail);
    // The telegram has left the buffer, so the text after it is now outside a message and the
    // following tick cuts it to its last 200 characters.
    CksFixture::tick();
    QCOMPARE(ProcessCKS.receivedText.size(), 200);
    // Reception must recover after the flood: 018 is found behind the remaining 200 characters.
    // Where a note is awaited, more ticks are given for that wait to end.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 018 Т\r\nНННН  1530\r\nЗЦЗЦ "));
    CksFixture::tick(waitNote != 0 ? 10 : 1);
    QCOMPARE(State.PK_in, 18);
    QCOMPARE(CksFixture::serviceLines(),
             (QStringList{saved(QStringLiteral("20261218u000.017")), saved(QStringLiteral("20261218u000.018"))}));
}

void TestCksReceive::overLongMessage()
{
    const QString line = QStringLiteral("Слишком длинное сообщение отброшено");
    State.PK_in = 16;
    // Just at the limit it still waits.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ ") + QString(CProcessCKS::maxMessageLength, QLatin1Char('A')));
    CksFixture::tick();
    // The limit does not count the start signal and its space, the 5 characters added here.
    QCOMPARE(ProcessCKS.receivedText.size(), CProcessCKS::maxMessageLength + 5);
    QVERIFY(CksFixture::serviceLines().isEmpty());

    // One more character: dropped, the last 200 kept; the end that follows files nothing.
    CksFixture::feed(QStringLiteral("A"));
    CksFixture::tick();
    QCOMPARE(CksFixture::serviceLines(), QStringList{line});
    QCOMPARE(ProcessCKS.receivedText.size(), 200);
    // The start signal went with the dropped text, so this end signal closes nothing and no part
    // of the long message may become a file.
    CksFixture::feed(QStringLiteral("\r\nНННН  \r\n"));
    CksFixture::tick();
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")), QStringList());

    // With a later start signal: dropped up to it, and that message is filed.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 ") + QString(CProcessCKS::maxMessageLength, QLatin1Char('B'))
                     + QStringLiteral("ЗЦЗЦ 017 Т"));
    // The dropped telegram 017 was not counted. The second 017 is therefore still the number due
    // after 16 and is filed once its end arrives.
    CksFixture::tick();
    QCOMPARE(ProcessCKS.receivedText, QStringLiteral("ЗЦЗЦ 017 Т"));
    CksFixture::feed(QStringLiteral("\r\nНННН  \r\n"));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 17);
    QCOMPARE(CksFixture::serviceLines(), (QStringList{line, line, saved(QStringLiteral("20261218u000.017"))}));
}

// A telegram that cannot be saved is held at the head of the buffer with one error line and
// nothing counted; what came after it waits behind it (the centre's counts too, so they do
// not disagree). Once it can be written, it and the rest are filed at the next tick.
void TestCksReceive::failedSave()
{
    // A plain file takes the name of the day's directory, so the directory cannot be created and
    // each save below it fails until the file is removed.
    QFile blocker(QStringLiteral("inp/") + f.day);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    State.PK_in = 16;
    Options.markNewFilesInInp = true;
    // The message between the two telegrams gives the centre's counts, with 017 as its last number
    // sent. Handled while 017 is still unsaved and the count is 16, it would look like a
    // disagreement.
    const QString input = QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  \r\nЗЦЗЦ ВАШ 000 НАШ 017\r\nНННН  \r\n"
                                         "ЗЦЗЦ 018 ЕЩЕ\r\nНННН  \r\n");
    const QString failed = QStringLiteral("Не получилось сохранить файл:") + inpPath(QStringLiteral("20261218u000.017_"));
    CksFixture::feed(input);
    CksFixture::tick();
    QCOMPARE(State.PK_in, 16);
    QCOMPARE(CksFixture::serviceLines(), QStringList{failed});
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")), QStringList{QStringLiteral("inp/") + f.day});
    // The buffer must be identical to the input: neither the counts message nor 018 may be taken
    // out ahead of the telegram that could not be saved.
    QCOMPARE(ProcessCKS.receivedText, input);

    // Tried again at every tick, quiet or not, without another line.
    CksFixture::tick(12);
    QCOMPARE(State.PK_in, 16);
    QCOMPARE(CksFixture::serviceLines(), QStringList{failed});
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")), QStringList{QStringLiteral("inp/") + f.day});

    // With the blocker gone, one tick clears the queue: 017 is saved, then the counts are read,
    // then 018 is saved.
    QVERIFY(QFile::remove(QStringLiteral("inp/") + f.day));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 18);
    // The counts message was handled in its turn: 017 from it is now in CKS_out, and since PK_in
    // had reached 17 by then, the program did not go over to manual mode.
    QCOMPARE(State.CKS_out, 17);
    QVERIFY(!State.manual);
    QCOMPARE(CksFixture::serviceLines(),
             (QStringList{failed, saved(QStringLiteral("20261218u000.017_")), saved(QStringLiteral("20261218u000.018_"))}));
    QCOMPARE(ProcessCKS.receivedText, QStringLiteral("\r\n"));
}

// At the end of the run a held telegram is tried once more; still not saved, the protocol says
// how many complete telegrams are left unsaved, so that the operator has the centre send them
// again.
void TestCksReceive::unsavedAtExit()
{
    QFile blocker(QStringLiteral("inp/") + f.day);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    State.PK_in = 16;
    // Two complete telegrams, a counts message between them, and 019 without an end signal. The
    // report at exit should cover the two complete telegrams alone.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  \r\nЗЦЗЦ ВАШ 000 НАШ 017\r\nНННН  \r\n"
                                    "ЗЦЗЦ 018 ЕЩЕ\r\nНННН  \r\nЗЦЗЦ 019 НЕ ДО КОНЦА"));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 16);
    ProcessCKS.fileBeforeExit();
    QCOMPARE(State.PK_in, 16);
    // The second attempt at exit adds no second failure line. The total of 2 with the range
    // 017-018 leaves out both the counts message and the unfinished 019.
    QCOMPARE(protocolLines({ProtocolError}),
             (QStringList{QStringLiteral("Не получилось сохранить файл:") + inpPath(QStringLiteral("20261218u000.017")),
                          QStringLiteral("Не сохранено принятых телеграмм: 2 (номера 017-018), ЦКС должен передать их повторно")}));

    // Writable by then: filed at the last try, nothing more said.
    ProcessCKS.clearWorkingState();
    // Empties the recorded lines so that the last comparison sees just the second half. The tick
    // below fails once more and writes its line afresh, because the working state was cleared too.
    Log.lines.clear();
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 ТЕКСТ\r\nНННН  \r\n"));
    CksFixture::tick();
    QVERIFY(QFile::remove(QStringLiteral("inp/") + f.day));
    ProcessCKS.fileBeforeExit();
    QCOMPARE(State.PK_in, 17);
    QCOMPARE(protocolLines({ProtocolError}), QStringList{QStringLiteral("Не получилось сохранить файл:") + inpPath(QStringLiteral("20261218u000.017"))});
}

// Each row starts from EditorN 4, so number 5 is tried first. The body is what must follow the
// address line in the copy.
void TestCksReceive::forwardCopy_data()
{
    QTest::addColumn<QStringList>("taken");  // already in the output directory
    QTest::addColumn<bool>("noHeader");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("editorN");
    QTest::addColumn<QString>("body");
    const QString text = QStringLiteral("КС12 345678 5\r\nКОМУ)\r\n \tТЕКСТ ТЛГ \r\n|");
    QTest::newRow("u005") << QStringList{} << false << QStringLiteral("20261218u005") << 5 << text;
    // Without the header, the copy starts after the line ending in КОМУ), and the spaces, tab,
    // line ends and register mark around the text are trimmed as well.
    QTest::newRow("without header") << QStringList{} << true << QStringLiteral("20261218u005") << 5
                                    << QStringLiteral("ТЕКСТ ТЛГ");
    // A number is taken whatever follows it in the file name: plain 005, 006 with an extension and
    // 007 with the mark are each passed over. The counter moves to the number used, 8, rather than
    // by one.
    QTest::newRow("taken names skipped")
        << QStringList{QStringLiteral("20261218u005"), QStringLiteral("20261218u006.dat"),
                       QStringLiteral("20261218u007_")}
        << false << QStringLiteral("20261218u008") << 8 << text;
}

// A forward copy: a new outgoing file at the next free number, counted and saved at once.
void TestCksReceive::forwardCopy()
{
    QFETCH(QStringList, taken);
    QFETCH(bool, noHeader);
    QFETCH(QString, name);
    QFETCH(int, editorN);
    QFETCH(QString, body);
    // The files hold known content so that overwriting one would show below. Each QFile is closed
    // at the end of its pass, which puts the content on disk before the telegram arrives.
    for (const QString &t : taken) {
        QFile file(QStringLiteral("out/") + t);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    Options.redirectInputTlg = QStringLiteral("123456");
    Options.redirectInputTlgNoHeader = noHeader;
    State.EditorN = 4;
    State.PK_in = 16;
    const QString text = QStringLiteral("КС12 345678 5\r\nКОМУ)\r\n \tТЕКСТ ТЛГ \r\n|");
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 ") + text + QStringLiteral("НННН  \r\n"));
    CksFixture::tick();

    const QString out = QStringLiteral("out/") + name;
    // The copy opens with a line made of П and the configured address. The start signal, the
    // telegram number and the end signal are not carried over; with the header kept, the text
    // between them is unchanged.
    QCOMPARE(QString::fromUtf8(readWholeFile(out)), QStringLiteral("П123456\r\n") + body);
    QCOMPARE(State.EditorN, editorN);
    for (const QString &t : taken)
        QCOMPARE(readWholeFile(QStringLiteral("out/") + t), QByteArray("old"));
    // One line reports both files: the received one first, then the copy made from it.
    QCOMPARE(CksFixture::serviceLines(),
             QStringList{saved(QStringLiteral("20261218u678.017")) + QStringLiteral(", для пересылки ") + out});

    // The state file holds the new counts as another program reads the ini file.
    QProcess py;
    // Python inherits the working directory, so it finds the state file by its bare name. The test
    // has not saved the state itself, so the counts must have been written while the telegram was
    // being processed.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import configparser; c = configparser.ConfigParser(); c.read('lorvi_state.ini'); "
                             "print(c['STATE']['EditorN'], c['STATE']['PK_in'])")});
    // This also fails when python3 cannot be started, so the test needs it on the path.
    QVERIFY(py.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
             QStringLiteral("%1 17").arg(editorN));
}

void TestCksReceive::forwardCopyFails()
{
    QFile blocker(QStringLiteral("outfile"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The output path names a plain file, so a copy cannot be created below it.
    Options.pathOut = QStringLiteral("outfile");
    Options.redirectInputTlg = QStringLiteral("123456");
    State.EditorN = 4;
    State.PK_in = 16;
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  \r\n"));
    CksFixture::tick();
    // Receiving does not depend on the copy: the telegram is filed and counted, while EditorN
    // keeps 4 so that number 5 is not used up. The failure line comes first, and the save line
    // then names no copy.
    QCOMPARE(State.PK_in, 17);
    QCOMPARE(State.EditorN, 4);
    QCOMPARE(CksFixture::serviceLines(),
             (QStringList{QStringLiteral("Не получилось сохранить файл:outfile/20261218u005"),
                          saved(QStringLiteral("20261218u000.017"))}));
}

// New mark and register removal; a file of the same name is replaced only by the same
// telegram (a repeat), another one takes a name of its own with an information line.
void TestCksReceive::fileOptions()
{
    Options.markNewFilesInInp = true;
    Options.removeRegisterInInputFiles = true;
    State.PK_in = 16;
    const QString path = inpPath(QStringLiteral("20261218u000.017_"));
    QVERIFY(QDir().mkpath(QStringLiteral("inp/") + f.day));
    // Occupies the exact name the telegram would get, with a text that is longer, so that a
    // partial overwrite would leave a visible remainder.
    QVERIFY(writeWholeFile(path, "an older telegram of the same number, longer than the new one"));

    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 |ТЕКСТ #12 ДНЯ|\r\nНННН  \r\n"));
    CksFixture::tick();
    // The distinguishing number goes before the new mark: "-2" and then "_". The underscore has to
    // stay last in the name.
    const QString second = inpPath(QStringLiteral("20261218u000.017-2_"));
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")), (QStringList{second, path}));
    QCOMPARE(readWholeFile(path), QByteArray("an older telegram of the same number, longer than the new one"));
    QCOMPARE(QString::fromUtf8(readWholeFile(second)), QStringLiteral("ЗЦЗЦ 017 ТЕКСТ 12 ДНЯ\r\nНННН  "));
    QCOMPARE(State.PK_in, 17);
    // This line names the occupied file without its trailing underscore, whereas the save line
    // after it gives the full name with the mark.
    const QString taken = QStringLiteral("Файл inp/") + f.day
                          + QStringLiteral("/20261218u000.017 уже есть с другой телеграммой, эта сохранена под другим именем");
    QCOMPARE(CksFixture::serviceLines(), (QStringList{taken, QStringLiteral("Файл сохранен:") + second}));
    // Whether the mark can be read back depends on the file system. The checks before this line do
    // not need it; the repeat is tested just where the mark is kept.
    if (CFileAttr::checkNew(second)) {
        // The same telegram once more, with another time group: it replaces its own file.
        State.PK_in = 16;
        // The counter was put back to 16 so that 017 is due again. The two copies differ in the
        // time group, and the saved one has no register marks, yet they must be recognised as the
        // same telegram.
        CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 |ТЕКСТ #12 ДНЯ|\r\nНННН  1530\r\n"));
        CksFixture::tick();
        QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")), (QStringList{second, path}));
        QCOMPARE(QString::fromUtf8(readWholeFile(second)), QStringLiteral("ЗЦЗЦ 017 ТЕКСТ 12 ДНЯ\r\nНННН  1530"));
        QCOMPARE(State.PK_in, 17);
        // Replacing the content must not lose the new mark.
        QVERIFY(CFileAttr::checkNew(second));
    } else {
        QSKIP("the file system keeps no new mark");
    }
}

// Two different telegrams 001 of one day around a renumbering are both kept; the repeat of one
// after a restart is not.
void TestCksReceive::renumbering()
{
    // These must agree with the renumbering message below: ПЕР 0005 with the 5 received and ПРИН
    // 0000 with the 0 sent.
    State.prevPK_in = 5;
    State.prevPK_out = 0;
    const QString first = QStringLiteral("ЗЦЗЦ 001 КС12 100037 5\r\nПЕРВАЯ\r\nНННН  1530\r\n");
    const QString other = QStringLiteral("ЗЦЗЦ 001 КС12 100037 5\r\nДРУГАЯ\r\nНННН  1530\r\n");
    // The first 001 is filed, the renumbering message starts the count again, and the second 001
    // is then the number due. All three are handled in one tick, so the order in the buffer
    // decides the result.
    CksFixture::feed(first + QStringLiteral("ЗЦЗЦ СМЕНА НУМЕРАЦИИ ПРИН 0000 ПЕР 0005 ОТКРОЙТЕ СВЯЗЬ\r\nНННН  \r\n")
                     + other);
    CksFixture::tick();
    QCOMPARE(State.PK_in, 1);
    // Both headers have the group 100037, so both telegrams ask for the name u037.001 and differ
    // in their text alone.
    const QString name = inpPath(QStringLiteral("20261218u037.001"));
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")), (QStringList{name, name + QStringLiteral("-2")}));
    QVERIFY(readWholeFile(name).contains("ПЕРВАЯ"));
    QVERIFY(readWholeFile(name + QStringLiteral("-2")).contains("ДРУГАЯ"));

    // Each again as a repeat of itself: no third file.
    for (const QString &again : {first, other}) {
        // Makes 001 the number due again, so the repeat passes the number check and reaches the
        // comparison with the saved files. The repeat of the second telegram has to match the "-2"
        // file, not the one with the plain name.
        State.PK_in = 0;
        CksFixture::feed(again);
        CksFixture::tick();
        QCOMPARE(State.PK_in, 1);
    }
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("inp")).size(), 2);
}

void TestCksReceive::soundOnlyWhenQuiet()
{
    Options.soundOTlgType = 1;
    State.PK_in = 16;
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 Т\r\nНННН  \r\n"));
    CksFixture::tick();
    // The backend records each player that is created, so the size of the list tells how many
    // times a sound was started.
    QCOMPARE(f.soundBackend->players.size(), 1);
    QCOMPARE(f.soundBackend->players.at(0)->fileName.endsWith(QStringLiteral("sound/input.wav")), true);

    // Still playing: the next telegram leaves it alone.
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 018 Т\r\nНННН  \r\n"));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 18);
    // 018 was filed, but no second player was created and the first was not stopped: a sound in
    // progress is left to finish.
    QCOMPARE(f.soundBackend->players.size(), 1);
    QVERIFY(!f.soundBackend->players.at(0)->stopped);

    // Finished: the next one plays again; type 0 plays nothing.
    f.soundBackend->players.at(0)->finished = true;
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 019 Т\r\nНННН  \r\n"));
    CksFixture::tick();
    QCOMPARE(f.soundBackend->players.size(), 2);
    // The last player is marked finished before the type is set to 0, so the silence that follows
    // is due to the option and not to a sound still playing.
    f.soundBackend->players.at(1)->finished = true;
    Options.soundOTlgType = 0;
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 020 Т\r\nНННН  \r\n"));
    CksFixture::tick();
    QCOMPARE(State.PK_in, 20);
    QCOMPARE(f.soundBackend->players.size(), 2);
}

void TestCksReceive::printing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("printed");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("3") << 3 << true;
}

// Received telegrams print in modes 1 and 3, without register marks, also when the save failed.
void TestCksReceive::printing()
{
    QFETCH(int, mode);
    QFETCH(bool, printed);
    Options.CKS_autoPrintMode = mode;
    Options.PrinterType = 1;
    Options.PrinterRaw = f.dir->filePath(QStringLiteral("printer.raw"));
    // The printed output is read back as UTF-8 below, so the text checks depend on this code page
    // setting.
    Options.PrinterCodePage = 2;
    Options.PrinterRawLFCount = 0;
    State.PK_in = 16;
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 017 |ТЕКСТ\r\nНННН  1530\r\n"));
    CksFixture::tick();
    if (!printed) {
        // In modes 0 and 2 the output file must not even be created. The failed-save part below
        // applies to the printing modes alone, hence the return.
        QVERIFY(!QFile::exists(Options.PrinterRaw));
        return;
    }
    // The telegram carried a mark between the number and the text; finding "017 ТЕКСТ" proves that
    // it was taken out for printing.
    QVERIFY(QString::fromUtf8(readWholeFile(Options.PrinterRaw)).contains(QStringLiteral("017 ТЕКСТ")));
    QCOMPARE(CksFixture::serviceLines().last(),
             QStringLiteral("Автоматическая печать файла ") + inpPath(QStringLiteral("20261218u000.017")));

    // A failed save still prints.
    QFile::remove(Options.PrinterRaw);
    QFile blocker(QStringLiteral("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Options.pathInp = QStringLiteral("blocked");
    CksFixture::feed(QStringLiteral("ЗЦЗЦ 018 ЕЩЕ\r\nНННН  1530\r\n"));
    CksFixture::tick();
    // The unsaved 018 is not counted and the number stays at 17, although its text has been
    // printed.
    QCOMPARE(State.PK_in, 17);
    QVERIFY(QString::fromUtf8(readWholeFile(Options.PrinterRaw)).contains(QStringLiteral("018 ЕЩЕ")));
}

// The guiless main creates a QCoreApplication, which supplies the event loop the backlog test
// needs without a display. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestCksReceive)
#include "tst_cks_receive.moc"
