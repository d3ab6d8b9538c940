// The centre procedure's sending side on an unstarted line thread: the first queued telegram
// numbered and put into the send buffer, what holds it back, the counts asked for again when a
// telegram on its way gets no answer, and which counts settle, give back or fail it.
#include "cks_fixture.h"

#include "channel/channelEvents.h"
#include "core/CFileInfo.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"

#include <sys/stat.h>

namespace {

const QString fileName = QStringLiteral("20261218u001");

// A queued file, last written ageSeconds ago.
void queue(const QString &name, const QByteArray &content, int ageSeconds = 10)
{
    QVERIFY(writeAgedFile(QStringLiteral("out/") + name, content, ageSeconds));
}

CTableViewModelItem_Send rowFor(const QString &name)
{
    CTableViewModelItem_Send row;
    row.fileName = name;
    row.loadFromFile();
    return row;
}

void handOver(const QString &name = fileName)
{
    CTableViewModelItem_Send row = rowFor(name);
    ProcessCKS.checkForSendNewTlg(row);
}

QString savedState(const char *key)
{
    QSettings s(Options.stateFileName, QSettings::IniFormat);
    return s.value(QStringLiteral("STATE/") + QLatin1String(key)).toString();
}

QString counts(const QString &vash)
{
    return QStringLiteral("ВАШ ") + vash + QStringLiteral(" НАШ 000");
}

// Heartbeat seconds until the procedure sends КГ0 (at most max, the send buffer emptied as if
// transmitted); the seconds it took, -1 when none went.
int secondsUntilKG0(int max = 40)
{
    for (int i = 1; i <= max; ++i) {
        CksFixture::tick();
        if (CksFixture::sendBuffer().contains(QStringLiteral("|ЗЗ "))) {
            CksFixture::sendBuffer().clear();
            return i;
        }
    }
    return -1;
}

// Handed over, and the link lost after its first 9 characters went out.
void handedOverAndCut(const QString &name = fileName)
{
    handOver(name);
    {
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        TlgThread.sendBuffer.getDataAndClear(9);
    }
    TlgThread.connected = false;
    takeLineState();
    TlgThread.connected = true;
}

// Handed over, and its text all out as the line thread reports it.
void handedOverAndOut(const QString &name = fileName)
{
    handOver(name);
    CksFixture::sendBuffer().clear();
    ProcessCKS.sendBufferEmptied();
}

} // namespace

class TestCksSend : public QObject
{
    Q_OBJECT
    CksFixture f;

private slots:
    void init()
    {
        f.setUp();
        Options.PrinterType = 1;
        Options.PrinterCodePage = 2;
        Options.PrinterRawLFCount = 0;
        Options.PrinterRaw = QDir::currentPath() + QStringLiteral("/printer.out");
    }
    void cleanup() { f.tearDown(); }

    void telegram_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("pkOut");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("number");
        QTest::newRow("next number") << QByteArray("ТЕКСТ") << 4 << QStringLiteral("|ЗЦЗЦ 005 ТЕКСТ НННН  ") << 5;
        QTest::newRow("999 is followed by 000") << QByteArray("ТЕКСТ") << 999 << QStringLiteral("|ЗЦЗЦ 000 ТЕКСТ НННН  ") << 0;
        QTest::newRow("up to a zero byte") << QByteArray("ТЕК\0СТ", 9) << 1 << QStringLiteral("|ЗЦЗЦ 002 ТЕК НННН  ") << 2;
        QTest::newRow("line marks, lower case") << QByteArray("строка<>два") << 1
                                                << QStringLiteral("|ЗЦЗЦ 002 СТРОКА\r\nДВА НННН  ") << 2;
        // An "@" would reach the adapter as a command.
        QTest::newRow("no adapter command") << QByteArray("@L ТЕКСТ @") << 1 << QStringLiteral("|ЗЦЗЦ 002 (A)L ТЕКСТ (A) НННН  ")
                                            << 2;
    }
    void telegram()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, pkOut);
        QFETCH(QString, sent);
        QFETCH(int, number);
        State.PK_out = State.CKS_in = pkOut;
        queue(fileName, content);
        handOver();
        QCOMPARE(CksFixture::sendBuffer(), sent);
        QCOMPARE(State.PK_out, number);
        QCOMPARE(State.sendFileName, fileName);
        QVERIFY(State.sendInProgress);
        QCOMPARE(CksFixture::serviceLines(), QStringList{QStringLiteral("Отправка файла: ") + fileName});
        // The number and the file it went to are in the state file together.
        QCOMPARE(savedState("PK_out").toInt(), number);
        QCOMPARE(savedState("sendFileName"), fileName);
        QVERIFY(QFile::exists(QStringLiteral("out/") + fileName)); // untouched until settled
    }

    // The centre has not confirmed everything sent: nothing goes, the counts are asked for,
    // manual mode.
    void countsDiffer()
    {
        State.PK_out = 5;
        State.CKS_in = 4;
        queue(fileName, "ТЕКСТ");
        handOver();
        QVERIFY(CksFixture::sendBuffer().isEmpty());
        QCOMPARE(State.PK_out, 5);
        QCOMPARE(State.KG0Countdown, 2);
        QVERIFY(State.manual);
        QVERIFY(!State.sendInProgress);
        QCOMPARE(CksFixture::serviceLines(),
                 (QStringList{QStringLiteral("Расхождение счетчиков, отправка  ") + fileName + QStringLiteral(" отменена"),
                              QStringLiteral("Установлен РУЧНОЙ режим")}));
    }

    void printing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("printed");
        QTest::newRow("1: received only") << 1 << false;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("3") << 3 << true;
    }
    void printing()
    {
        QFETCH(int, mode);
        QFETCH(bool, printed);
        Options.CKS_autoPrintMode = mode;
        queue(fileName, "ТЕКСТ\r\nДВА");
        handOver();
        QCOMPARE(QFile::exists(Options.PrinterRaw), printed);
        QStringList lines{QStringLiteral("Отправка файла: ") + fileName};
        if (printed) {
            lines << QStringLiteral("Автоматическая печать файла");
            QCOMPARE(readWholeFile(Options.PrinterRaw), QStringLiteral("ЗЦЗЦ 001 ТЕКСТ\r\nДВА НННН  ").toUtf8());
        }
        QCOMPARE(CksFixture::serviceLines(), lines);
    }

    // Rows that are not taken: a failed record (silently), a file still being written (silently,
    // until it is old enough), one gone meanwhile (a rescan at once, nothing counted).
    void notTaken()
    {
        queue(fileName, "ТЕКСТ");
        CFileInfo record;
        record.Load(QStringLiteral("out/") + fileName);
        record.bad = true;
        QVERIFY(record.Save(QStringLiteral("out/") + fileName));
        handOver();
        QVERIFY(!State.sendInProgress);

        const QString fresh = QStringLiteral("20261218u002");
        queue(fresh, "ТЕКСТ", 0);
        handOver(fresh);
        QVERIFY(!State.sendInProgress);
        queue(fresh, "ТЕКСТ", 3);
        handOver(fresh);
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.PK_out, 1);
        State.sendInProgress = false;
        State.CKS_in = 1;

        CTableViewModelItem_Send gone = rowFor(QStringLiteral("20261218u003"));
        ProcessCKS.checkForSendNewTlg(gone);
        QCOMPARE(State.scanDirsCountdown, 0);
        QVERIFY(!State.sendInProgress);
        QCOMPARE(State.PK_out, 1);
        QCOMPARE(CksFixture::errorLinesJoined(), QString());
        QCOMPARE(CksFixture::serviceLines(), QStringList{QStringLiteral("Отправка файла: ") + fresh});
    }

    // A file that cannot be read: one error line however often it is offered, the failed list
    // holds it (nothing is written beside it), the next file goes; readable again, it is queued.
    void unreadable()
    {
        const QString blocked = QStringLiteral("20261218u001");
        QVERIFY(QDir().mkdir(QStringLiteral("out/") + blocked)); // a directory reads as nothing
        QVERIFY(ageFile(QStringLiteral("out/") + blocked, 10));
        for (int i = 0; i < 10; ++i) {
            CTableViewModelItem_Send row;
            row.fileName = blocked;
            ProcessCKS.checkForSendNewTlg(row);
        }
        QCOMPARE(CksFixture::serviceLines(),
                 (QStringList{QStringLiteral("Отправка файла: ") + blocked, QStringLiteral("Невозможно прочитать файл")}));
        QCOMPARE(State.scanDirsCountdown, 0);
        QCOMPARE(State.PK_out, 0);
        QVERIFY(!State.sendInProgress);
        QVERIFY(isMarkedUnreadable(blocked));

        QVERIFY(QDir().rmdir(QStringLiteral("out/") + blocked));
        clearUnreadable(blocked);
    }

    // A file without read access: failed in the listing (nothing written beside it) while the
    // next one goes; readable again, it is queued again.
    void unreadableFileStaysFailed()
    {
        LORVI_AS_UNPRIVILEGED();
        const QString blocked = QStringLiteral("20261218u001");
        queue(blocked, "ТЕКСТ");
        QVERIFY(QFile::setPermissions(QStringLiteral("out/") + blocked, QFileDevice::WriteOwner));
        queue(QStringLiteral("20261218u002"), "ВТОРОЙ");
        handOver(blocked);
        QCOMPARE(CksFixture::errorLinesJoined(), QStringLiteral("Невозможно прочитать файл"));
        OutputListing listing = listOutputDir(0);
        QCOMPARE(listing.failed.size(), 1);
        QCOMPARE(listing.queue.size(), 1);
        ProcessCKS.checkForSendNewTlg(listing.queue.first());
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.sendFileName, QStringLiteral("20261218u002"));
        QVERIFY(!QFile::exists(QStringLiteral("out/") + blocked + QStringLiteral(".dat")));
        QVERIFY(QFile::setPermissions(QStringLiteral("out/") + blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        listing = listOutputDir(0);
        QCOMPARE(listing.failed.size(), 0);
        QCOMPARE(listing.queue.size(), 2);
    }

    // An unanswered КГ0 holds nothing back: the queued file goes at once.
    void noHoldAfterUnansweredRequest()
    {
        queue(fileName, "ТЕКСТ");
        ProcessCKS.SendKG(0);
        CksFixture::sendBuffer().clear();
        handOver();
        QVERIFY(State.sendInProgress);
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 001 ТЕКСТ НННН  "));
    }

    // The state file cannot be saved (a full disk): nothing is handed over, the number and the
    // file stay as they were, one error line for the whole time; once it saves, the file goes.
    void handOverWithoutSave()
    {
        State.PK_out = State.CKS_in = 4;
        queue(fileName, "ТЕКСТ");
        const QString stateFile = Options.stateFileName;
        QVERIFY(writeWholeFile(QStringLiteral("full"), QByteArray())); // a file where the directory would be
        Options.stateFileName = QStringLiteral("full/lorvi_state.ini");
        for (int i = 0; i < 3; ++i)
            handOver();
        State.Save(); // a later save does not say it again
        QVERIFY(CksFixture::sendBuffer().isEmpty());
        QCOMPARE(State.PK_out, 4);
        QVERIFY(!State.sendInProgress);
        QVERIFY(State.sendFileName.isEmpty());
        QVERIFY(!State.manual);
        QCOMPARE(CksFixture::serviceLines(),
                 QStringList{QStringLiteral("Ошибка записи файла состояния full/lorvi_state.ini, отправка файла ") + fileName
                             + QStringLiteral(" отложена")});
        QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), QStringList{QStringLiteral("out/") + fileName});

        Options.stateFileName = stateFile;
        handOver();
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 005 ТЕКСТ НННН  "));
        QCOMPARE(savedState("PK_out").toInt(), 5);
        QCOMPARE(savedState("sendFileName"), fileName);
    }

    void countsDecide_data()
    {
        QTest::addColumn<bool>("before");    // a КГ0 was sent before the hand-over
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("outcome"); // settled, awaiting, back, failed
        QTest::addColumn<int>("pkOut");
        QTest::addColumn<int>("returns"); // lines saying its number went back
        // Steps: kg0 the procedure asks (seconds until it does), op the operator's КГ0, =NNN the
        // centre's counts, tN N seconds, thread=NNN counts the line thread holds, drop the link
        // gone for a second, take the window takes the thread's text, again the file handed
        // over and out once more, againcut handed over and cut by the link (cut first: so
        // at the start).
        QTest::newRow("asked counts with it") << false << QStringLiteral("kg0 =007") << QStringLiteral("settled") << 7 << 0;
        QTest::newRow("asked counts one short ask again") << false << QStringLiteral("kg0 =006") << QStringLiteral("awaiting") << 7 << 0;
        QTest::newRow("counted late") << false << QStringLiteral("kg0 =006 kg0 =007") << QStringLiteral("settled") << 7 << 0;
        QTest::newRow("confirmed one short: number back") << false << QStringLiteral("kg0 =006 kg0 =006") << QStringLiteral("back") << 6 << 1;
        // The repeat comes before the request that confirms.
        QTest::newRow("a repeated answer") << false << QStringLiteral("kg0 =006 t9 =006 kg0 =007") << QStringLiteral("settled") << 7 << 0;
        QTest::newRow("the late answer to an earlier request")
            << false << QStringLiteral("kg0 op =006 kg0 =006 =007") << QStringLiteral("settled") << 7 << 0;
        QTest::newRow("other counts, unconfirmed") << false << QStringLiteral("kg0 =004") << QStringLiteral("awaiting") << 7 << 0;
        QTest::newRow("other counts, confirmed: failed") << false << QStringLiteral("kg0 =004 kg0 =004") << QStringLiteral("failed") << 7 << 0;
        // So that the operator decides; the counters agree with the centre's.
        QTest::newRow("short again after the number went back: failed")
            << false << QStringLiteral("kg0 =006 kg0 =006 again kg0 =006 kg0 =006") << QStringLiteral("failed") << 6 << 1;
        // Counts that have the telegram settle it however stale they are.
        QTest::newRow("with it, answering a request from before the hand-over") << true << QStringLiteral("=007") << QStringLiteral("settled") << 7 << 0;
        QTest::newRow("with it, over a link now gone") << false << QStringLiteral("thread=007 drop take t1") << QStringLiteral("settled") << 7 << 0;
        QTest::newRow("confirming answer over a link now gone") << false << QStringLiteral("kg0 =006 kg0 thread=006 drop take t1")
                                                                << QStringLiteral("awaiting") << 7 << 0;
        QTest::newRow("link loss keeps the request from before the hand-over")
            << true << QStringLiteral("drop kg0 =006 kg0 =007") << QStringLiteral("settled") << 7 << 0;
        // A text the link cut never reached the centre: it goes again, three times at most.
        const QString confirmedShort = QStringLiteral(" kg0 =006 kg0 =006");
        QTest::newRow("cut twice") << false << QStringLiteral("cut") + confirmedShort + QStringLiteral(" againcut") + confirmedShort
                                   << QStringLiteral("back") << 6 << 2;
        QTest::newRow("cut, then short after it went whole") << false << QStringLiteral("cut") + confirmedShort + QStringLiteral(" again") + confirmedShort
                                   << QStringLiteral("back") << 6 << 2;
        QTest::newRow("cut four times")
            << false
            << QStringLiteral("cut") + confirmedShort + QStringLiteral(" againcut") + confirmedShort + QStringLiteral(" againcut")
                   + confirmedShort + QStringLiteral(" againcut") + confirmedShort
            << QStringLiteral("failed") << 6 << 3;
    }

    // What the centre's counts do to the awaiting telegram 007: counts with it settle it; one
    // short is believed only when a КГ0 sent well after the first such count and after the
    // text went out gets it again, and then the number goes back once; other counts fail it
    // once confirmed.
    void countsDecide()
    {
        QFETCH(bool, before);
        QFETCH(QString, steps);
        QFETCH(QString, outcome);
        QFETCH(int, pkOut);
        QFETCH(int, returns);
        State.PK_out = State.CKS_in = 6;
        State.secondsSinceRx = 10;
        queue(fileName, "ТЕКСТ");
        if (before) {
            ProcessCKS.SendKG(0);
            CksFixture::sendBuffer().clear();
        }
        QStringList stepList = steps.split(QLatin1Char(' '));
        if (stepList.first() == QLatin1String("cut")) {
            stepList.removeFirst();
            handedOverAndCut();
        } else {
            handedOverAndOut();
        }
        for (const QString &step : stepList) {
            if (step == QLatin1String("kg0")) {
                QVERIFY2(secondsUntilKG0() > 0, qPrintable(step));
            } else if (step == QLatin1String("op")) {
                ProcessCKS.SendKG(0);
                CksFixture::sendBuffer().clear();
            } else if (step.startsWith(QLatin1Char('='))) {
                ProcessCKS.ProcessKG(counts(step.mid(1)));
            } else if (step.startsWith(QLatin1String("thread="))) {
                QMutexLocker lock(&TlgThread.receiveBuffer.mutex);
                TlgThread.receiveBuffer.text += QStringLiteral("ЗЦЗЦ ") + counts(step.mid(7)) + QStringLiteral("\r\nНННН  \r\n");
            } else if (step == QLatin1String("drop")) {
                TlgThread.connected = false;
                CksFixture::tick();
                TlgThread.connected = true;
            } else if (step == QLatin1String("take")) {
                takeReceivedText();
            } else if (step.startsWith(QLatin1Char('t'))) {
                CksFixture::tick(step.mid(1).toInt());
            } else if (step == QLatin1String("again") || step == QLatin1String("againcut")) {
                QVERIFY(!State.sendInProgress);
                CksFixture::sendBuffer().clear();
                if (step == QLatin1String("again"))
                    handedOverAndOut();
                else
                    handedOverAndCut();
                QVERIFY(State.sendInProgress);
            }
        }
        const QString queued = QStringLiteral("out/") + fileName;
        QCOMPARE(State.PK_out, pkOut);
        const QString returned = QStringLiteral("Телеграмма 007 не получена ЦКС, номер возвращен, файл ") + fileName
                                 + QStringLiteral(" будет отправлен повторно");
        const QStringList lines = CksFixture::serviceLines();
        if (outcome == QLatin1String("settled")) {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")),
                     QStringList{QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")});
            QCOMPARE(State.CKS_in, 7);
        } else if (outcome == QLatin1String("awaiting")) {
            QVERIFY(State.sendInProgress);
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), QStringList{queued});
            QCOMPARE(State.CKS_in, 6); // what disagrees is not taken before it is confirmed
        } else if (outcome == QLatin1String("back")) {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), QStringList{queued});
            QCOMPARE(lines.last(), returned);
            QCOMPARE(savedState("PK_out").toInt(), 6);
        } else {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), QStringList{queued + QStringLiteral(".b007")});
            QCOMPARE(lines.last(), QStringLiteral("Файл ") + queued + QStringLiteral(" переименован в ") + queued
                                       + QStringLiteral(".b007"));
            QCOMPARE(savedState("PK_out").toInt(), pkOut);
        }
        QCOMPARE(State.manual, outcome == QLatin1String("failed"));
        QCOMPARE(State.sendInProgress, outcome == QLatin1String("awaiting"));
        QCOMPARE(lines.count(returned), returns);
        const QStringList errors = protocolLines({ProtocolError}).filter(QRegularExpression(QStringLiteral("^(?!Связь потеряна)")));
        QCOMPARE(errors, pkOut == 6 && outcome == QLatin1String("failed")
                             ? QStringList{QStringLiteral("Телеграмма 007 не получена ЦКС и после повторной отправки, файл ")
                                           + fileName + QStringLiteral(" не отправлен")}
                             : QStringList());
    }

    void laterDay_data()
    {
        QTest::addColumn<bool>("overMidnight"); // ran into the new day with it, then killed
        QTest::addColumn<QString>("clock");     // the new day's hhmm at the start
        QTest::addColumn<QString>("messages");  // the centre's, "|" between them
        QTest::addColumn<QString>("outcome");   // settled, awaiting, back, failed
        const QString renumbering = QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН %1 ПЕР 0000");
        const QString newDay = QStringLiteral("ВАШ 000 НАШ 000");
        QTest::newRow("the new day's counts") << false << QStringLiteral("1000") << newDay << QStringLiteral("back");
        QTest::newRow("renumbering has it") << false << QStringLiteral("1000") << renumbering.arg(QStringLiteral("0041"))
                                            << QStringLiteral("settled");
        QTest::newRow("renumbering one short") << false << QStringLiteral("1000")
                                               << renumbering.arg(QStringLiteral("0040")) << QStringLiteral("back");
        QTest::newRow("renumbering otherwise") << false << QStringLiteral("1000")
                                               << renumbering.arg(QStringLiteral("0030")) << QStringLiteral("failed");
        QTest::newRow("the new day's counts before 00:06") << false << QStringLiteral("0003") << newDay
                                                           << QStringLiteral("awaiting");
        QTest::newRow("then renumbering") << false << QStringLiteral("0003")
                                          << newDay + QLatin1Char('|') + renumbering.arg(QStringLiteral("0041"))
                                          << QStringLiteral("settled");
        QTest::newRow("over midnight, the new day's counts") << true << QStringLiteral("1000") << newDay
                                                             << QStringLiteral("back");
    }
    // Telegram 041 of 17 December awaits its counts when the program stops in the evening (or,
    // running on past midnight, is killed) and starts on the 18th: only the renumbering's count
    // of the old day settles it; the new day's counts send it back to the queue with a line.
    void laterDay()
    {
        QFETCH(bool, overMidnight);
        QFETCH(QString, clock);
        QFETCH(QString, messages);
        QFETCH(QString, outcome);
        const QString name = QStringLiteral("20261217u001");
        f.clock.setDate(QDate(2026, 12, 17));
        f.setClock(QTime(21, 0));
        State.YYYYMMDD = QStringLiteral("20261217");
        State.PK_out = State.CKS_in = 40;
        queue(name, "ТЕКСТ");
        handOver(name);
        QCOMPARE(State.PK_out, 41);
        CksFixture::sendBuffer().clear();
        f.clock.setDate(QDate(2026, 12, 18));
        if (overMidnight) {
            f.setClock(QTime(0, 0, 1));
            State.newDay();
        }

        // Started again.
        State.sendInProgress = false;
        State.sendFileName.clear();
        State.prevPK_in = State.prevPK_out = State.prevCKS_in = State.prevCKS_out = 0;
        State.Load();
        ProcessCKS.clearWorkingState();
        f.setClock(QTime::fromString(clock, QStringLiteral("hhmm")));
        if (State.YYYYMMDD != Time.strYYYYMMDD)
            State.newDay();
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.PK_out, 0);
        Log.lines.clear();
        for (const QString &m : messages.split(QLatin1Char('|')))
            ProcessCKS.ProcessKG(m);

        const QString queued = QStringLiteral("out/") + name;
        QCOMPARE(State.sendInProgress, outcome == QLatin1String("awaiting"));
        QCOMPARE(State.manual, outcome == QLatin1String("failed"));
        QStringList files{queued};
        if (outcome == QLatin1String("settled"))
            files = QStringList{QStringLiteral("out/20261217/") + name + QStringLiteral(".041")};
        else if (outcome == QLatin1String("failed"))
            files = QStringList{queued + QStringLiteral(".b041")};
        QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), files);
        QCOMPARE(CksFixture::errorLinesJoined().isEmpty(), outcome != QLatin1String("failed"));
        if (outcome == QLatin1String("back")) {
            const QStringList said = CksFixture::serviceLines().filter(QStringLiteral("Телеграмма 041 за 20261217 "));
            QCOMPARE(said.size(), 1);
            QVERIFY(said.first().endsWith(QStringLiteral(", файл ") + name + QStringLiteral(" будет отправлен повторно")));
            State.CKS_in = State.PK_out;
            handOver(name);
            QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 001 ТЕКСТ НННН  "));
        }
    }

    // The КГ0 that confirms a short count goes no sooner than 12 s after that count came and
    // 12 s after the telegram's text went out: a centre repeating its answers or counting late
    // has answered by then.
    void confirmationSpacing()
    {
        queue(fileName, "ТЕКСТ");
        State.secondsSinceRx = 10;
        handedOverAndOut();
        QCOMPARE(secondsUntilKG0(), 2);
        ProcessCKS.ProcessKG(counts(QStringLiteral("000")));
        const int wait = secondsUntilKG0();
        QVERIFY2(wait >= CProcessCKS::confirmAfterCountsSeconds && wait <= CProcessCKS::confirmAfterCountsSeconds + 2,
                 qPrintable(QString::number(wait)));
        ProcessCKS.ProcessKG(counts(QStringLiteral("001")));
        QVERIFY(!State.sendInProgress);

        // The short count came while the text was still going out: counted from the text's end.
        const QString second = QStringLiteral("20261218u002");
        queue(second, "ВТОРАЯ");
        handOver(second);
        ProcessCKS.ProcessKG(counts(QStringLiteral("001")));
        CksFixture::tick(5);
        CksFixture::sendBuffer().clear();
        ProcessCKS.sendBufferEmptied();
        const int first = secondsUntilKG0();
        QCOMPARE(first, 2);
        const int confirming = first + secondsUntilKG0();
        QVERIFY2(confirming >= CProcessCKS::confirmAfterTextSeconds
                     && confirming <= CProcessCKS::confirmAfterTextSeconds + 3,
                 qPrintable(QString::number(confirming)));
    }

    // Counts nobody asked for that come once the text is out leave the КГ0 it asked for: it goes
    // 2 s later, not after 20 s without counts.
    void unaskedCountsKeepTheRequest()
    {
        State.PK_out = State.CKS_in = 6;
        State.secondsSinceRx = 10;
        queue(fileName, "ТЕКСТ");
        handedOverAndOut();
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QCOMPARE(secondsUntilKG0(), 2);
        ProcessCKS.ProcessKG(counts(QStringLiteral("007")));
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")));
    }

    // The number was taken and saved, the text never reached the centre (killed before it went):
    // started again, the centre's count one short, confirmed, gives the number back with one
    // line, the same file goes again under it, and the next one follows.
    void numberGivenBack()
    {
        State.PK_out = State.CKS_in = 6;
        queue(fileName, "ТЕКСТ");
        queue(QStringLiteral("20261218u002"), "ВТОРАЯ");
        handOver();
        QCOMPARE(savedState("PK_out").toInt(), 7);

        // Started again: the first counts say 006, and again when asked to confirm.
        State.sendInProgress = false;
        State.sendFileName.clear();
        State.Load();
        ProcessCKS.clearWorkingState();
        QVERIFY(State.sendInProgress);
        CksFixture::sendBuffer().clear();
        State.secondsSinceRx = 10;
        QVERIFY(secondsUntilKG0() > 0); // the line seen up: the counts asked for
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QVERIFY(State.sendInProgress);
        QVERIFY(secondsUntilKG0() <= CProcessCKS::confirmAfterCountsSeconds + 2);
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QVERIFY(!State.sendInProgress);
        QVERIFY(!State.manual);
        QCOMPARE(State.PK_out, 6);
        QCOMPARE(savedState("PK_out").toInt(), 6);
        QCOMPARE(savedState("sendFileName"), QString());
        QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")),
                 (QStringList{QStringLiteral("out/") + fileName, QStringLiteral("out/20261218u002")}));
        QCOMPARE(CksFixture::serviceLines().last(),
                 QStringLiteral("Телеграмма 007 не получена ЦКС, номер возвращен, файл ") + fileName
                     + QStringLiteral(" будет отправлен повторно"));

        CksFixture::sendBuffer().clear();
        handOver();
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 007 ТЕКСТ НННН  "));
        ProcessCKS.ProcessKG(counts(QStringLiteral("007")));
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")));
        CksFixture::sendBuffer().clear();
        handOver(QStringLiteral("20261218u002"));
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 008 ВТОРАЯ НННН  "));
        QCOMPARE(CksFixture::errorLinesJoined(), QString());
    }

    void cutByLink_data()
    {
        QTest::addColumn<int>("gone");    // characters of "|ЗЦЗЦ 007 ТЕКСТ НННН  " out when the link went
        QTest::addColumn<bool>("behind"); // a КГ1 queued behind it
        QTest::addColumn<bool>("cut");
        QTest::newRow("inside its text, КГ1 behind") << 9 << true << true;
        QTest::newRow("nothing out yet") << 0 << false << true;
        QTest::newRow("only the blanks after the end signal left") << 20 << true << false;
        QTest::newRow("all out") << 22 << false << false;
    }
    // The link goes while a telegram is going out: at the line state report, before any tick,
    // the rest of its text leaves the send buffer (what was queued behind it stays) with one
    // error line, and it awaits the counts under its number; the counts one short give the
    // number back and it goes again whole. Once its end signal is out nothing changes.
    void cutByLink()
    {
        QFETCH(int, gone);
        QFETCH(bool, behind);
        QFETCH(bool, cut);
        State.PK_out = State.CKS_in = 6;
        queue(fileName, "ТЕКСТ");
        handOver();
        const QString telegram = CksFixture::sendBuffer();
        QCOMPARE(telegram.size(), 22);
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            TlgThread.sendBuffer.getDataAndClear(gone);
        }
        if (behind)
            ProcessCKS.SendKG(1);
        const QString queued = CksFixture::sendBuffer();
        const QString kg1 = queued.mid(telegram.size() - gone);

        TlgThread.connected = false;
        takeLineState();
        TlgThread.connected = true;
        QCOMPARE(CksFixture::sendBuffer(), cut ? kg1 : queued);
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.sendFileName, fileName);
        QCOMPARE(State.PK_out, 7);
        QCOMPARE(CksFixture::errorLinesJoined(),
                 cut ? QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма 007 ждет счетчиков ЦКС: ")
                           + fileName
                     : QString());

        CksFixture::sendBuffer().clear();
        ProcessCKS.sendBufferEmptied();
        State.secondsSinceRx = 10;
        QVERIFY(secondsUntilKG0() > 0);
        ProcessCKS.ProcessKG(cut ? QStringLiteral("ВАШ 006 НАШ 000") : QStringLiteral("ВАШ 007 НАШ 000"));
        if (cut) {
            QVERIFY(State.sendInProgress);
            QVERIFY(secondsUntilKG0() > 0);
            ProcessCKS.ProcessKG(QStringLiteral("ВАШ 006 НАШ 000"));
        }
        QVERIFY(!State.sendInProgress);
        QVERIFY(!State.manual);
        if (cut) {
            CksFixture::sendBuffer().clear();
            handOver();
            QCOMPARE(CksFixture::sendBuffer(), telegram);
        } else {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")),
                     QStringList{QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")});
        }
    }

    // An unanswered КГ0 is given up after 20 s of working line; a link loss alone forgets none
    // (the centre may still answer it over the next link).
    void requestsGivenUp()
    {
        State.secondsSinceRx = 0;
        ProcessCKS.SendKG(0);
        ProcessCKS.SendKG(0);
        QCOMPARE(ProcessCKS.kg0Outstanding(), 2);
        CksFixture::tick(19);
        QCOMPARE(ProcessCKS.kg0Outstanding(), 2);
        CksFixture::tick();
        QCOMPARE(ProcessCKS.kg0Outstanding(), 0);

        ProcessCKS.SendKG(0);
        TlgThread.connected = false;
        CksFixture::tick(30);
        TlgThread.connected = true;
        CksFixture::tick(19);
        QCOMPARE(ProcessCKS.kg0Outstanding(), 1);
        CksFixture::tick();
        QCOMPARE(ProcessCKS.kg0Outstanding(), 0);
    }

    // A telegram on its way whose text may be lost with the link gets its counts asked for:
    // when the line is back, and after 20 s on a working line without counts.
    void countsAskedAgain()
    {
        queue(fileName, "ТЕКСТ");
        handOver();
        CksFixture::sendBuffer().clear(); // transmitted
        State.KG0Countdown = 0;
        State.secondsSinceRx = 0;
        TlgThread.connected = false;
        CksFixture::tick();
        QCOMPARE(State.KG0Countdown, 0);
        TlgThread.connected = true;
        ProcessCKS.watchAwaiting();
        QCOMPARE(State.KG0Countdown, 2);

        // Busy line: no КГ0 goes out, and after 20 quiet-less seconds the counts are asked for.
        State.KG0Countdown = 0;
        for (int i = 0; i < 19; ++i) {
            State.secondsSinceRx = 0;
            ProcessCKS.timeCheck1sec();
        }
        QCOMPARE(State.KG0Countdown, 0);
        State.secondsSinceRx = 0;
        ProcessCKS.timeCheck1sec();
        QCOMPARE(State.KG0Countdown, 2);

        // A text still going out is not waited for.
        State.KG0Countdown = 0;
        CksFixture::sendBuffer() = QStringLiteral("ЕЩЕ");
        for (int i = 0; i < 30; ++i) {
            State.secondsSinceRx = 0;
            ProcessCKS.timeCheck1sec();
        }
        QCOMPARE(State.KG0Countdown, 0);
    }

    // The number and the awaiting file are saved together; a start in CKS mode takes the file
    // up again while it is still queued, and the first counts settle it.
    void restartSettles()
    {
        State.PK_out = State.CKS_in = 6;
        queue(fileName, "ТЕКСТ");
        handOver();
        QCOMPARE(savedState("sendFileName"), fileName);

        State.sendInProgress = false;
        State.sendFileName.clear();
        State.PK_out = 0;
        State.Load();
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.sendFileName, fileName);
        QCOMPARE(State.PK_out, 7);
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 007 НАШ 000"));
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")));

        // Not when the file is gone, not in another procedure.
        State.sendFileName = fileName;
        State.Save();
        State.Load();
        QVERIFY(!State.sendInProgress);
        queue(fileName, "ТЕКСТ");
        State.sendFileName = fileName;
        State.Save();
        Options.processMode = 1;
        State.Load();
        QVERIFY(!State.sendInProgress);
        QVERIFY(State.sendFileName.isEmpty());
        Options.processMode = 0;
    }
};

QTEST_GUILESS_MAIN(TestCksSend)
#include "tst_cks_send.moc"
