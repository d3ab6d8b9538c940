// The centre procedure's control groups, its tick, and the centre's service messages.
#include "cks_fixture.h"

#include "core/mtk2.h"

namespace {

// Feeds control groups, clock ticks and service messages to the global ProcessCKS and checks what
// they do to State, the send buffer, the files below out/, the service lines and the dialog calls.
// Table rows describe State as short "key=value" strings, which pairs() splits and setStateField()
// and stateField() apply and read back. The service message test prepares State, the awaiting
// file, any earlier counts and the names already taken, in that order, and only then processes the
// message under test. The fixture is set up anew for every row, since nearly everything checked is
// global.
struct IntField
{
    const char *key;
    // Points into the global State, so reading and writing through the table always meets the live
    // value.
    int *value;
};
// Kept apart from the integers because the value is written as 1 or 0 in the rows.
struct BoolField
{
    const char *key;
    bool *value;
};

// A counter has to be listed here before a row can use it; the key is free text and need not match
// the member's name, as with KG0 or scan.
const IntField intFields[] = {
    {"PK_in", &State.PK_in},         {"PK_out", &State.PK_out},         {"CKS_in", &State.CKS_in},
    {"CKS_out", &State.CKS_out},     {"prevPK_in", &State.prevPK_in},   {"prevPK_out", &State.prevPK_out},
    {"prevCKS_in", &State.prevCKS_in}, {"prevCKS_out", &State.prevCKS_out}, {"tlgMode", &State.tlgMode},
    {"KG0", &State.KG0Countdown},    {"KG1", &State.KG1Countdown},      {"scan", &State.scanDirsCountdown},
};
const BoolField boolFields[] = {
    {"manual", &State.manual},         {"send", &State.sendInProgress},     {"pending", &State.KG0AnswerPending},
    {"midnight", &State.midnightKG0Pending}, {"renum", &State.renumberingAnnounced},
};

// "key=value key=value": State fields by the short names above, plus channel= (channel name).
QString stateField(const QString &key)
{
    for (const IntField &f : intFields)
        if (key == QLatin1String(f.key))
            return QString::number(*f.value);
    for (const BoolField &f : boolFields)
        if (key == QLatin1String(f.key))
            return QString::number(*f.value ? 1 : 0);
    if (key == QLatin1String("channel"))
        return State.channelName;
    if (key == QLatin1String("record")) { // bad flag of the awaiting file's send record
        // The path repeats the name held in awaiting, which is declared further down; the two must
        // stay the same or the key reports "none".
        CFileInfo record;
        if (!record.Load(QStringLiteral("out/20261218u007")))
            return QStringLiteral("none");
        return record.bad ? QStringLiteral("B") : QStringLiteral("N");
    }
    // No row expects this text, so a misspelt key in an expectation fails with a readable message.
    return QStringLiteral("<unknown key>");
}

// Keys found in neither table are passed over silently. serviceMessage() depends on this, since
// confirm= and nofile= stand in the same string and are looked up there separately.
void setStateField(const QString &key, const QString &value)
{
    for (const IntField &f : intFields)
        if (key == QLatin1String(f.key))
            *f.value = value.toInt();
    // Only "1" sets the flag; any other value clears it.
    for (const BoolField &f : boolFields)
        if (key == QLatin1String(f.key))
            *f.value = value == QLatin1String("1");
}

// An empty list gives no pairs, so a row with an empty expectation checks no State field. Values
// cannot hold a space, because the space separates the items.
QList<QPair<QString, QString>> pairs(const QString &list)
{
    QList<QPair<QString, QString>> r;
    for (const QString &item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Splits at the first equals sign; "channel=" gives an empty value, which is how a row
        // demands that no channel name was stored.
        const int eq = item.indexOf(QLatin1Char('='));
        r << qMakePair(item.left(eq), item.mid(eq + 1));
    }
    return r;
}

// The date part matches the day directory the rows expect, out/20261218/, so the fixture's day has
// to be this one too.
const QString awaiting = QStringLiteral("20261218u007");

} // namespace

class TestCksService : public QObject
{
    Q_OBJECT
    CksFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void sendKG_data();
    void sendKG();
    void clearOut();
    void tickCountdowns();
    void midnightFlag();
    void serviceMessage_data();
    void serviceMessage();
    void receiptRequestOpensDialog();
    void receiptLine_data();
    void receiptLine();
    void releaseOnce();
};

void TestCksService::sendKG_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<QString>("after"); // State fields afterwards
    // Only the countdown of the group that was sent is cleared: КГ0 drops from 3 to 0 while КГ1
    // keeps its 4. The pending flag is set because this group asks for an answer.
    QTest::newRow("0 cancels the countdown") << 0 << QStringLiteral("|ЗЗ ") << QStringLiteral("KG0=0 pending=1 KG1=4");
    QTest::newRow("1 with the in-count") << 1 << QStringLiteral("|ЗЦЗЦ КС ВАШ 007=007 НННН  ")
                                         << QStringLiteral("KG0=3 KG1=0 pending=0");
    QTest::newRow("2 stop") << 2 << QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ") << QStringLiteral("KG0=3 KG1=4");
    QTest::newRow("5 text") << 5 << QStringLiteral("|ЗЦЗЦ КС ТЕКСТ НННН  ") << QStringLiteral("KG0=3 KG1=4");
    // Numbers without a group must leave the buffer empty and both countdowns running.
    for (int n : {3, 4, -1})
        QTest::newRow(qPrintable(QStringLiteral("%1 nothing").arg(n)))
            << n << QString() << QStringLiteral("KG0=3 KG1=4 pending=0");
}

void TestCksService::sendKG()
{
    QFETCH(int, group);
    QFETCH(QString, queued);
    QFETCH(QString, after);
    // The 7 shows up padded, as 007=007, in group 1. The countdowns differ from each other and
    // from zero, so a row can tell a cleared one from an untouched one and from a mix-up of the
    // two.
    State.PK_in = 7;
    State.KG0Countdown = 3;
    State.KG1Countdown = 4;
    ProcessCKS.SendKG(group);
    QCOMPARE(CksFixture::sendBuffer(), queued);
    for (const auto &p : pairs(after))
        QCOMPARE(stateField(p.first), p.second);
}

void TestCksService::clearOut()
{
    // sendBuffer() gives a reference, so the test writes straight into the procedure's buffer.
    CksFixture::sendBuffer() = QStringLiteral("|ЗЦЗЦ 005 ТЕКСТ");
    ProcessCKS.clearOut();
    QCOMPARE(CksFixture::sendBuffer(), QString());
    // Clearing an empty buffer must be harmless too.
    ProcessCKS.clearOut();
    QCOMPARE(CksFixture::sendBuffer(), QString());
}

// КГ0 and КГ1 go out after their countdowns, only after more than two quiet seconds, on a
// working line, and not while the program closes.
void TestCksService::tickCountdowns()
{
    const QString kg0 = QStringLiteral("|ЗЗ ");
    const QString kg1 = QStringLiteral("|ЗЦЗЦ КС ВАШ 000=000 НННН  ");
    // The quiet time starts at zero, so the first two ticks reach only 2 and neither countdown may
    // move. The third makes it 3 and takes КГ0 from 2 to 1, the fourth sends it, and the fifth
    // lets КГ1 go from 1 to 0.
    State.secondsSinceRx = 0;
    State.KG0Countdown = 2;
    State.KG1Countdown = 1;
    CksFixture::tick(2); // quiet 1, 2
    QCOMPARE(State.KG0Countdown, 2);
    CksFixture::tick(); // quiet 3
    QCOMPARE(State.KG0Countdown, 1);
    QCOMPARE(State.KG1Countdown, 1); // waits while КГ0 counts on a working line
    CksFixture::tick();
    QCOMPARE(CksFixture::sendBuffer(), kg0);
    // Sending by countdown marks the answer as awaited just as a direct SendKG(0) does.
    QVERIFY(State.KG0AnswerPending);
    CksFixture::tick();
    // КГ1 is appended behind КГ0; the group still in the buffer is not replaced.
    QCOMPARE(CksFixture::sendBuffer(), kg0 + kg1);
    QCOMPARE(State.KG1Countdown, 0);

    // Line down: КГ0 holds, КГ1 counts but is not sent.
    CksFixture::sendBuffer().clear();
    // More than two quiet seconds have passed by now, so it is the line alone that holds КГ0 back.
    TlgThread.connected = false;
    State.KG0Countdown = 2;
    State.KG1Countdown = 2;
    CksFixture::tick(2);
    QCOMPARE(State.KG0Countdown, 2);
    // КГ1 runs from 2 to 0 in two ticks and is dropped, not kept for the line's return.
    QCOMPARE(State.KG1Countdown, 0);
    QCOMPARE(CksFixture::sendBuffer(), QString());

    // Line not normal: the same.
    TlgThread.connected = true;
    // The connection is up again here, which leaves the line status as the only reason for КГ0 to
    // stay at 2.
    TlgThread.lineStatus = 1;
    CksFixture::tick();
    QCOMPARE(State.KG0Countdown, 2);
    // Back to a working line, so that the next case is decided by the closing alone.
    TlgThread.lineStatus = 0;

    // Closing: the countdown runs out without a group.
    State.stopCountdown = 3;
    CksFixture::tick(2);
    QCOMPARE(State.KG0Countdown, 0);
    QCOMPARE(CksFixture::sendBuffer(), QString());
}

void TestCksService::midnightFlag()
{
    // The two clock values sit one second apart on either side of 23:56:00, which itself already
    // counts.
    f.setClock(QTime(23, 55, 59));
    CksFixture::tick();
    QVERIFY(!State.midnightKG0Pending);
    f.setClock(QTime(23, 56, 0));
    CksFixture::tick();
    QVERIFY(State.midnightKG0Pending);
}

void TestCksService::serviceMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("setup");  // State fields; send=1 puts a file awaiting its receipt
    // Names are relative to out/ and may include a subdirectory, which the test then creates.
    QTest::addColumn<QStringList>("taken"); // files already in the output directory
    QTest::addColumn<QString>("expect"); // State fields afterwards
    // The complete list, so a leftover or an unexpected extra file fails the row as well as a
    // missing one.
    QTest::addColumn<QStringList>("files"); // everything below out/ afterwards
    QTest::addColumn<QStringList>("lines");
    // The whole send buffer, which most rows expect to stay empty.
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QStringList>("hooks");

    const QString a = QStringLiteral("out/") + awaiting;
    const QString day = QStringLiteral("out/20261218/") + awaiting;
    // Captures the path by copy and builds the line a successful rename reports; rows list it in
    // the order the lines are written.
    auto renamed = [a](const QString &to) { return QStringLiteral("Файл ") + a + QStringLiteral(" переименован в ") + to; };
    const QString manualLine = QStringLiteral("Установлен РУЧНОЙ режим");
    const QString renameError = QStringLiteral("Ошибка переименования");
    // Here the centre's НАШ 012 stands against our PK_in of 0, and in the next text its ВАШ 005
    // against our PK_out of 7.
    const QString counters = QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: НАШ 012, ПК вх 000");
    const QString outCounters = QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: ВАШ 005, ПК исх 007");
    const QString kg2 = QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ");
    const QStringList none;
    // The order matters: the notice has to be closed before the receipt dialog opens with the
    // number and the operator.
    const QStringList receipt = {QStringLiteral("close-notice"), QStringLiteral("receipt 12 ИВАНОВ")};

    // The request sets the КГ0 countdown to 1, so the question goes out with the next tick that
    // may count it down.
    QTest::newRow("1 receipt asked") << QStringLiteral("ЗАПРОСИТЕ КВИТАНЦИЮ") << QString() << none
                                     << QStringLiteral("KG0=1 renum=0") << none << none << QString() << none;
    QTest::newRow("1 with renumbering") << QStringLiteral("ЗАПРОСИТЕ КВИТАНЦИЮ СМЕНА НУМЕРАЦИИ В 00") << QString()
                                        << none << QStringLiteral("KG0=1 renum=1") << none << none << QString() << none;

    // ВАШ is compared with PK_out (5 with 5) and НАШ with PK_in (7 with 7). Agreement proves the
    // awaiting telegram arrived: it is filed in the day's directory as .005, and the КГ0 countdown
    // and the pending flag are cleared.
    QTest::newRow("2 counts agree") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=5 PK_in=7 send=1 KG0=3 pending=1")
                                    << none << QStringLiteral("CKS_in=5 CKS_out=7 KG0=0 pending=0 send=0 scan=0 manual=0")
                                    << QStringList{day + QStringLiteral(".005")}
                                    << QStringList{renamed(day + QStringLiteral(".005"))} << QString() << none;
    // One short: the centre never got the awaiting telegram; it goes again under its number.
    // Counts that disagree are taken only from a certain answer (confirm=1: they came for every
    // КГ0 before, and one whose answer is certain has gone).
    QTest::newRow("2 one short, unconfirmed") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=6 CKS_in=5 PK_in=7 send=1")
                                          << none << QStringLiteral("PK_out=6 CKS_in=5 manual=0 send=1")
                                          << QStringList{a} << none << QString() << none;
    // Telegram 006 is awaiting and the centre counts 5, exactly one less, so PK_out returns from 6
    // to 5. The file keeps its plain name and so remains in the queue, without manual mode.
    QTest::newRow("2 awaiting not taken") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=6 PK_in=7 send=1 confirm=1")
                                          << none << QStringLiteral("PK_out=5 CKS_in=5 manual=0 send=0 scan=0")
                                          << QStringList{a}
                                          << QStringList{QStringLiteral("Телеграмма 006 не получена ЦКС, номер возвращен, файл ")
                                                         + awaiting + QStringLiteral(" будет отправлен повторно")}
                                          << QString() << none;
    // A difference of two is not acted on either while the answer is uncertain: the file, the mode
    // and even CKS_in stay as they were.
    QTest::newRow("2 out-count differs, unconfirmed") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=7 CKS_in=6 PK_in=7 send=1")
                                                     << none << QStringLiteral("manual=0 send=1 CKS_in=6") << QStringList{a} << none
                                                     << QString() << none;
    // 7 against 5 is two short, which one awaiting telegram cannot explain. No number is given
    // back; the file is set aside as .b007, after its own number, and an operator has to take
    // over.
    QTest::newRow("2 out-count differs") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=7 PK_in=7 send=1 confirm=1")
                                         << none << QStringLiteral("manual=1 send=0 scan=0")
                                         << QStringList{a + QStringLiteral(".b007")}
                                         << QStringList{manualLine, outCounters, renamed(a + QStringLiteral(".b007"))} << QString() << none;
    // The taken .b007 gives one error line, and the next candidate .b007_0 is used; the existing
    // file is never overwritten.
    QTest::newRow("2 failure name taken") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=7 PK_in=7 send=1 confirm=1")
                                          << QStringList{awaiting + QStringLiteral(".b007")} << QStringLiteral("manual=1 send=0")
                                          << QStringList{a + QStringLiteral(".b007"), a + QStringLiteral(".b007_0")}
                                          << QStringList{manualLine, outCounters, renameError, renamed(a + QStringLiteral(".b007_0"))}
                                          << QString() << none;
    // Fills every name that is tried: .b007 and then .b007_0 to .b007_9, eleven in all.
    QStringList allTaken{awaiting + QStringLiteral(".b007")};
    for (int i = 0; i < 10; ++i)
        allTaken << awaiting + QStringLiteral(".b007_") + QString::number(i);
    // With the telegram itself and the .dat beside it, thirteen files are expected below out/.
    QStringList allTakenFiles{a, a + QStringLiteral(".dat")};
    for (const QString &t : allTaken)
        allTakenFiles << QStringLiteral("out/") + t;
    allTakenFiles.sort();
    // Left under its name, its record keeps it from going out again.
    QTest::newRow("2 all eleven names taken") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=7 PK_in=7 send=1 confirm=1")
                                              << allTaken << QStringLiteral("manual=1 send=0 record=B") << allTakenFiles
                                              << QStringList{manualLine, outCounters, renameError,
                                                             QStringLiteral("Файл ") + a + QStringLiteral(" не переименован, отмечен как неудачный")}
                                              << QString() << none;
    // The counts agree and CKS_in takes the 5, but there is nothing to file, so the send ends in
    // manual mode instead of passing as delivered.
    QTest::newRow("2 awaiting file gone") << QStringLiteral("ВАШ 005 НАШ 007") << QStringLiteral("PK_out=5 PK_in=7 send=1 nofile=1")
                                          << none << QStringLiteral("CKS_in=5 manual=1 send=0 scan=0") << none
                                          << QStringList{QStringLiteral("Файл не найден: ") + a, manualLine} << QString() << none;
    // Until 00:06 the old day's counts are neither taken nor doubted.
    QTest::newRow("2 grace until 00:06") << QStringLiteral("ВАШ 000 НАШ 012") << QStringLiteral("clock=0004 PK_out=0 PK_in=0")
                                         << none << QStringLiteral("manual=0 CKS_in=0 CKS_out=0") << none << none << QString() << none;
    // One minute past the limit the difference counts, but a single uncertain answer still changes
    // nothing.
    QTest::newRow("2 in-count differs, unconfirmed") << QStringLiteral("ВАШ 000 НАШ 012") << QStringLiteral("clock=0007")
                                                     << none << QStringLiteral("manual=0 CKS_out=0") << none << none << QString() << none;
    // Confirmed, 12 against our 0 means telegrams we did not get: manual mode is set and the
    // centre is told to stop by group 2.
    QTest::newRow("2 in-count differs after 00:06") << QStringLiteral("ВАШ 000 НАШ 012") << QStringLiteral("clock=0007 confirm=1")
                                                    << none << QStringLiteral("manual=1") << none
                                                    << QStringList{manualLine, counters} << kg2 << none;
    // The same difference with mode 2 instead of the 3 that stands for an open channel here:
    // manual mode follows, but no stop group is queued.
    QTest::newRow("2 in-count differs, channel not open") << QStringLiteral("ВАШ 000 НАШ 012")
                                                          << QStringLiteral("tlgMode=2 confirm=1") << none << QStringLiteral("manual=1")
                                                          << none << QStringList{manualLine, counters} << QString() << none;
    // The words after ПОСЛЕДНИЕ are handled like a message of their own: mode 2, the channel name
    // stored, and КГ1 due in 3 as the reply.
    QTest::newRow("2 open with channel name") << QStringLiteral("ВАШ 003 НАШ 004 ПОСЛЕДНИЕ ОТКРОЙТЕ СВЯЗЬ 123456/12")
                                              << QStringLiteral("PK_out=3 PK_in=4") << none
                                              << QStringLiteral("tlgMode=2 channel=123456/12 KG1=3") << none << none
                                              << QString() << none;
    // In manual mode the channel mode still follows the centre, but no automatic reply is
    // scheduled.
    QTest::newRow("2 open in manual mode") << QStringLiteral("ВАШ 003 НАШ 004 ПОСЛЕДНИЕ ОТКРОЙТЕ СВЯЗЬ")
                                           << QStringLiteral("PK_out=3 PK_in=4 manual=1") << none
                                           << QStringLiteral("tlgMode=2 KG1=0") << none << none << QString() << none;
    // ВАШ 12 has two digits, so no count is taken and CKS_in keeps its 9. The message still counts
    // as an answer and clears the pending flag.
    QTest::newRow("2 three digits required") << QStringLiteral("ВАШ 12 НАШ 034") << QStringLiteral("pending=1 KG0=2 CKS_in=9")
                                             << none << QStringLiteral("pending=0 KG0=2 CKS_in=9 CKS_out=0 manual=0")
                                             << none << none << QString() << none;
    QTest::newRow("2 channel word") << QStringLiteral("ВАШ 001 НАШ 002 ПОСЛЕДНИЕ СВЯЗЬ ОТКРЫТА")
                                    << QStringLiteral("PK_out=1 PK_in=2 tlgMode=2") << none << QStringLiteral("tlgMode=3")
                                    << none << none << QString() << none;
    // The last word of the message ends up in the channel name, whatever it says.
    QTest::newRow("2 closed") << QStringLiteral("ВАШ 001 НАШ 002 ПОСЛЕДНИЕ ЗАКРЫТО ПО ВРЕМЕНИ")
                              << QStringLiteral("PK_out=1 PK_in=2") << none << QStringLiteral("tlgMode=4 channel=ВРЕМЕНИ")
                              << none << none << QString() << none;
    // Р carries no number here, yet the dialog gets 12, the НАШ count of the same message. The
    // counts therefore have to be stored before the trailing words are handled.
    QTest::newRow("2 confirm receipt") << QStringLiteral("ВАШ 001 НАШ 012 ПОСЛЕДНИЕ ПОДТВЕРДИТЕ ПРИЕМ Р")
                                       << QStringLiteral("PK_out=1 PK_in=12") << none << QStringLiteral("tlgMode=5")
                                       << none << none << QString() << receipt;
    // Register marks between and before the words must not keep the counts from being recognised.
    QTest::newRow("2 with register marks") << QStringLiteral("|ВАШ #005 НАШ #007") << QStringLiteral("PK_out=5 PK_in=7")
                                           << none << QStringLiteral("CKS_in=5 CKS_out=7 manual=0") << none << none
                                           << QString() << none;

    QTest::newRow("3 open") << QStringLiteral("ОТКРОЙТЕ СВЯЗЬ 123456/12") << QStringLiteral("tlgMode=0") << none
                            << QStringLiteral("tlgMode=2 channel=123456/12 KG1=3") << none << none << QString() << none;
    // The name is stored only on the change into mode 2; the reply countdown is set regardless.
    QTest::newRow("3 already open: no name") << QStringLiteral("ОТКРОЙТЕ СВЯЗЬ 123456/12") << QStringLiteral("tlgMode=2")
                                             << none << QStringLiteral("tlgMode=2 channel= KG1=3") << none << none
                                             << QString() << none;
    QTest::newRow("3 manual") << QStringLiteral("ОТКРОЙТЕ СВЯЗЬ 12345") << QStringLiteral("tlgMode=0 manual=1") << none
                              << QStringLiteral("tlgMode=2 channel= KG1=0") << none << none << QString() << none;
    QTest::newRow("4 mode word") << QStringLiteral("СВЯЗЬ ОТКРЫТА") << QStringLiteral("tlgMode=2") << none
                                 << QStringLiteral("tlgMode=3") << none << none << QString() << none;
    // The centre waits for the channel to be opened, so КГ0 is scheduled in 2. In manual mode, as
    // the next row shows, only the mode changes.
    QTest::newRow("5 waiting") << QStringLiteral("ЖДУ ОТКРЫТИЯ СВЯЗИ") << QStringLiteral("tlgMode=3") << none
                               << QStringLiteral("tlgMode=2 KG0=2") << none << none << QString() << none;
    QTest::newRow("5 waiting, manual") << QStringLiteral("ЖДУ ОТКРЫТИЯ СВЯЗИ") << QStringLiteral("tlgMode=3 manual=1")
                                       << none << QStringLiteral("tlgMode=2 KG0=0") << none << none << QString() << none;
    // The first word alone is not enough to change the mode.
    QTest::newRow("5 one word") << QStringLiteral("ЖДУ ОТВЕТА") << QStringLiteral("tlgMode=3") << none
                                << QStringLiteral("tlgMode=3 KG0=0") << none << none << QString() << none;

    // ПРИН is held against the previous day's PK_out (12 and 12) and ПЕР against its PK_in (34 and
    // 30). Four short on the receiving side is tolerated, and the reply carries our own 030. The
    // current counters restart from 0 and the midnight flag is dropped.
    QTest::newRow("6 new numbering, agree")
        << QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН 0012 ПЕР 0034 ОТКРОЙТЕ СВЯЗЬ")
        << QStringLiteral("prevPK_out=12 prevPK_in=30 PK_in=5 PK_out=6 midnight=1") << none
        << QStringLiteral("PK_in=0 PK_out=0 midnight=0 manual=0") << none << QStringList{QStringLiteral("Счетчики сброшены")}
        << QStringLiteral("\r\n|ЗЦЗЦ КС ВАШ 030=030 НННН  ") << none;
    // 34 against 24 is ten short and no longer tolerated: manual mode and no reply. The line
    // reports the stored prevCKS values 11 and 33, not the 12 and 34 of the message. The counters
    // are reset all the same.
    QTest::newRow("6 new numbering, ten short")
        << QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН 0012 ПЕР 0034 ОТКРОЙТЕ СВЯЗЬ")
        << QStringLiteral("prevPK_out=12 prevPK_in=24 prevCKS_in=11 prevCKS_out=33 PK_in=5") << none
        << QStringLiteral("PK_in=0 manual=1")
        << none
        << QStringList{QStringLiteral("Расхождение за предыдущие сутки: ПРИН 0011 ПЕР 0033"), manualLine,
                       QStringLiteral("Счетчики сброшены")}
        << QString() << none;

    // The range has to begin right after our count: 7 + 1 = 8, so PK_in jumps to the range's end,
    // 11. With 6, as in the next row, 7 would be missing and nothing is changed.
    QTest::newRow("7 correction") << QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА ТЛГ 008-011") << QStringLiteral("PK_in=7") << none
                                  << QStringLiteral("PK_in=11") << none
                                  << QStringList{QStringLiteral("КОРРЕКТИРОВКА СЧЕТЧИКОВ ПРИЕМ ")} << QString() << none;
    QTest::newRow("7 not the next") << QStringLiteral("ОБРАЩАЙТЕСЬ В КСС ЗА ТЛГ 008-011") << QStringLiteral("PK_in=6")
                                    << none << QStringLiteral("PK_in=6") << none << none << QString() << none;
    // Recognised but without effect: the countdown, the mode and the awaiting file all stay.
    QTest::newRow("8 repeat over") << QStringLiteral("ПОВТОР ОКОНЧЕН") << QStringLiteral("send=1 KG0=2") << none
                                   << QStringLiteral("send=1 KG0=2 manual=0 tlgMode=3") << QStringList{a} << none
                                   << QString() << none;

    // The reported number becomes a two-digit suffix, 7 to .b07, unlike the three digits used when
    // counts differ. The scan countdown goes from 4 to 0.
    QTest::newRow("9 distortion") << QStringLiteral("ИСКАЖЕНИЯ 7") << QStringLiteral("send=1 scan=4") << none
                                  << QStringLiteral("tlgMode=2 manual=1 send=0 scan=0") << QStringList{a + QStringLiteral(".b07")}
                                  << QStringList{manualLine, renamed(a + QStringLiteral(".b07"))} << QString() << none;
    // Without a number there is nothing to build the suffix from, so .brk is used.
    QTest::newRow("9 without number") << QStringLiteral("ИСКАЖЕНИЕ") << QStringLiteral("send=1") << none
                                      << QStringLiteral("send=0") << QStringList{a + QStringLiteral(".brk")}
                                      << QStringList{manualLine, renamed(a + QStringLiteral(".brk"))} << QString() << none;
    // The 3 next to the word gives the suffix and the 9 after ВАШ goes into CKS_in; here one digit
    // is enough, unlike in a count message.
    QTest::newRow("9 with count") << QStringLiteral("ИСКАЖЕНИЕ 3 ВАШ 9") << QStringLiteral("send=1") << none
                                  << QStringLiteral("CKS_in=9 send=0") << QStringList{a + QStringLiteral(".b03")}
                                  << QStringList{manualLine, renamed(a + QStringLiteral(".b03"))} << QString() << none;
    QTest::newRow("9 target taken: no replace") << QStringLiteral("ИСКАЖЕНИЯ 7") << QStringLiteral("send=1") << QStringList{awaiting + QStringLiteral(".b07")}
                                                << QStringLiteral("send=0 manual=1") << QStringList{a + QStringLiteral(".b07"), a + QStringLiteral(".b07_0")}
                                                << QStringList{manualLine, renameError, renamed(a + QStringLiteral(".b07_0"))} << QString() << none;
    // With no file to set aside, the mode and manual mode change just the same.
    QTest::newRow("9 nothing awaiting") << QStringLiteral("ИСКАЖЕНИЯ 7") << QString() << none
                                        << QStringLiteral("tlgMode=2 manual=1") << none << QStringList{manualLine}
                                        << QString() << none;
    // Outside mode 3 the message is ignored completely, and the file goes on awaiting.
    QTest::newRow("9 channel not open") << QStringLiteral("ИСКАЖЕНИЯ 7") << QStringLiteral("send=1 tlgMode=2") << none
                                        << QStringLiteral("send=1 manual=0") << QStringList{a} << none << QString() << none;

    // Only the notice to the operator is expected; the empty expectation leaves State unchecked.
    QTest::newRow("10 category") << QStringLiteral("ПЕРЕДАЕТСЯ КАТЕГОРИЙНАЯ ТЛГ") << QString() << none << QString()
                                 << none << none << QString() << QStringList{QStringLiteral("notice")};
    // The receipt says 5 but the file becomes .006: the suffix comes from the number the telegram
    // was sent under, not from the receipt.
    QTest::newRow("11 receipt takes PK_out") << QStringLiteral("Р 5 ПРИНЯТА") << QStringLiteral("PK_out=6 send=1") << none
                                             << QStringLiteral("send=0 scan=0 manual=0") << QStringList{day + QStringLiteral(".006")}
                                             << QStringList{renamed(day + QStringLiteral(".006"))} << QString() << none;
    // Р with a number is sufficient, whatever word follows. The next row shows the reverse: the
    // word without a number files nothing.
    QTest::newRow("11 number alone") << QStringLiteral("Р 5 ДРУГОЕ") << QStringLiteral("PK_out=6 send=1") << none
                                     << QStringLiteral("send=0") << QStringList{day + QStringLiteral(".006")}
                                     << QStringList{renamed(day + QStringLiteral(".006"))} << QString() << none;
    QTest::newRow("11 no number") << QStringLiteral("Р ПРИНЯТА") << QStringLiteral("send=1 scan=4") << none
                                  << QStringLiteral("send=1 scan=4") << QStringList{a} << none << QString() << none;
    // A delivered telegram whose name is taken gets -2 and causes no manual mode, since nothing
    // went wrong in the sending.
    QTest::newRow("11 target taken: next name") << QStringLiteral("Р 5 ПРИНЯТА") << QStringLiteral("PK_out=6 send=1")
                                   << QStringList{QStringLiteral("20261218/") + awaiting + QStringLiteral(".006")}
                                   << QStringLiteral("send=0 manual=0") << QStringList{day + QStringLiteral(".006"), day + QStringLiteral(".006-2")}
                                   << QStringList{renamed(day + QStringLiteral(".006-2"))} << QString() << none;
    // No dated directory can be made (a plain file has its name): out of the queue all the same.
    QTest::newRow("11 move fails") << QStringLiteral("Р 5 ПРИНЯТА") << QStringLiteral("PK_out=6 send=1")
                                   << QStringList{QStringLiteral("20261218")}
                                   << QStringLiteral("send=0 manual=1") << QStringList{a + QStringLiteral(".006"), QStringLiteral("out/20261218")}
                                   << QStringList{manualLine, QStringLiteral("Ошибка перемещения файла ") + a + QStringLiteral(" в out/20261218, файл переименован в ") + a + QStringLiteral(".006")}
                                   << QString() << none;

    QTest::newRow("12 confirm") << QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 12") << QString() << none
                                << QStringLiteral("tlgMode=5") << none << none << QString() << receipt;
    // An unreadable number is replaced by CKS_out, the last count the centre gave for its own
    // telegrams.
    QTest::newRow("12 without number") << QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р ?") << QStringLiteral("CKS_out=12") << none
                                       << QStringLiteral("tlgMode=5") << none << none << QString() << receipt;
    // A refusal without an awaiting file still ends in manual mode, with the channel back in mode
    // 2.
    QTest::newRow("13 refused") << QStringLiteral("ТЕЛЕГРАММА НЕ ПРИНЯТА") << QString() << none
                                << QStringLiteral("tlgMode=2 manual=1") << none << QStringList{manualLine} << QString() << none;
    QTest::newRow("14 ССС") << QStringLiteral("ССС ДЕМОНСТРАЦИОННЫЙ ЦКС") << QStringLiteral("send=1") << none
                            << QStringLiteral("send=1 tlgMode=3 manual=0") << QStringList{a} << none << QString() << none;
    // Unknown text must change nothing, even when it contains a three-digit number.
    QTest::newRow("other words") << QStringLiteral("ЧТО-ТО ЕЩЕ 005") << QStringLiteral("send=1") << none
                                 << QStringLiteral("send=1 tlgMode=3 manual=0") << QStringList{a} << none << QString() << none;
}

void TestCksService::serviceMessage()
{
    QFETCH(QString, message);
    QFETCH(QString, setup);
    QFETCH(QStringList, taken);
    QFETCH(QString, expect);
    QFETCH(QStringList, files);
    QFETCH(QStringList, lines);
    QFETCH(QString, sent);
    QFETCH(QStringList, hooks);

    for (const auto &p : pairs(setup)) {
        // The clock is not a State field, so it is set through the fixture, with "0004" read as
        // 00:04.
        if (p.first == QLatin1String("clock"))
            f.setClock(QTime::fromString(p.second, QStringLiteral("hhmm")));
        else
            setStateField(p.first, p.second);
    }
    // Rebuilds the state after a telegram has gone out whole. It has to follow the loop above,
    // because send=1 sets the flag and the number is copied from the PK_out given in the row.
    if (State.sendInProgress) {
        State.awaiting.phase = CAwaitingTelegram::Phase::Out;
        State.awaiting.fileName = awaiting;
        State.awaiting.day = State.YYYYMMDD;
        State.awaiting.number = State.PK_out;
        if (!setup.contains(QLatin1String("nofile=1"))) {
            QFile file(QStringLiteral("out/") + awaiting);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ТЕКСТ");
        }
    }
    if (setup.contains(QLatin1String("confirm=1"))) {
        // The counts came once, and again for every КГ0 before the one whose answer is certain.
        ProcessCKS.ProcessKG(message);
        // More than the two quiet seconds the tick demands, so КГ0 can go out without further
        // waiting.
        State.secondsSinceRx = 10;
        QVERIFY(CksFixture::untilCertainRequest(message) > 0);
        // The repeated counts must not have caused any decision yet; otherwise the row would test
        // the preparation instead of the call below.
        QCOMPARE(CksFixture::serviceLines(), QStringList());
    }
    // Created only now, with known content, so that a replaced file can be told from an untouched
    // one.
    for (const QString &t : taken) {
        QVERIFY(QDir().mkpath(QFileInfo(QStringLiteral("out/") + t).path()));
        QFile file(QStringLiteral("out/") + t);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("taken");
    }

    ProcessCKS.ProcessKG(message);

    // Compared as text, with the key and both values in the failure message, since one row checks
    // several fields.
    for (const auto &p : pairs(expect))
        QVERIFY2(stateField(p.first) == p.second,
                 qPrintable(p.first + QStringLiteral(": ") + stateField(p.first) + QStringLiteral(" not ") + p.second));
    // The rows list files in the order easiest to read; the listing is compared in sorted order.
    files.sort();
    QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), files);
    // A file that was in the way must still hold its own content, whichever name the telegram got.
    for (const QString &t : taken)
        QCOMPARE(readWholeFile(QStringLiteral("out/") + t), QByteArray("taken"));
    QCOMPARE(CksFixture::serviceLines(), lines);
    QCOMPARE(CksFixture::sendBuffer(), sent);
    QCOMPARE(f.hooks.calls, hooks);
    // Holds after every row: the flag and the awaiting record have to begin and end together.
    QCOMPARE(State.awaiting.awaiting(), State.sendInProgress);
}

// The receipt request reaches the dialog through the hooks: the notice closes first, the channel
// mode is 5; without hooks only the mode changes.
void TestCksService::receiptRequestOpensDialog()
{
    // The name reaches the dialog as its suggested operator, which the recorded call shows.
    Options.lastOperator = QStringLiteral("ПЕТРОВ");
    ProcessCKS.confirmR(1234);
    QCOMPARE(f.hooks.calls, (QStringList{QStringLiteral("close-notice"), QStringLiteral("receipt 1234 ПЕТРОВ")}));
    QCOMPARE(State.tlgMode, 5);
    ProcessCKS.setDialogHooks(nullptr);
    // Put back to 3 so that the 5 below can only come from the second call.
    State.tlgMode = 3;
    ProcessCKS.confirmR(5);
    QCOMPARE(State.tlgMode, 5);
}

void TestCksService::receiptLine_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("line");
    // Short numbers are filled up to three digits, while longer ones, as in the next row, are kept
    // whole.
    QTest::newRow("7") << QStringLiteral("7") << QStringLiteral("ИВАНОВ") << QStringLiteral("|ЗЦЗЦ КС Р007 ПРИН ИВАНОВ НННН  ");
    QTest::newRow("1234 not cut") << QStringLiteral("1234") << QStringLiteral("ИВАНОВ")
                                  << QStringLiteral("|ЗЦЗЦ КС Р1234 ПРИН ИВАНОВ НННН  ");
    QTest::newRow("lower case") << QStringLiteral("12") << QStringLiteral("иванов")
                                << QStringLiteral("|ЗЦЗЦ КС Р012 ПРИН ИВАНОВ НННН  ");
    // The marks are removed before the number is filled up: 7@H becomes 7H and then 07H. Filling
    // up first would leave only two characters after the cleaning.
    QTest::newRow("adapter command and line marks cleaned") << QStringLiteral("7@H") << QStringLiteral("ИВ@HАН<>")
                                                            << QStringLiteral("|ЗЦЗЦ КС Р07H ПРИН ИВHАН НННН  ");
}

void TestCksService::receiptLine()
{
    QFETCH(QString, number);
    QFETCH(QString, op);
    QFETCH(QString, line);
    // Something already waiting in the buffer must stay in front of the new line.
    CksFixture::sendBuffer() = QStringLiteral("X");
    CProcessCKS::queueReceiptConfirmation(number, op);
    QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("X") + line);
    // Checks the whole buffer, since an @ that slipped through would be read as an adapter
    // command.
    QVERIFY(!CksFixture::sendBuffer().contains(QLatin1Char('@')));
}

// The second call must find nothing left to release, so the hook is called once.
void TestCksService::releaseOnce()
{
    ProcessCKS.releaseDialogs();
    ProcessCKS.releaseDialogs();
    QCOMPARE(f.hooks.calls, QStringList{QStringLiteral("release")});
}

// Runs on a core application without a GUI, which is possible because the dialogs are reached only
// through the recorded hooks.
QTEST_GUILESS_MAIN(TestCksService)
#include "tst_cks_service.moc"
