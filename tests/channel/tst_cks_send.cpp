// The centre procedure's sending side on an unstarted line thread: the first queued telegram
// numbered and put into the send buffer, what holds it back, the counts asked for again when a
// telegram on its way gets no answer, which counts settle, give back or fail it, and the phases
// of the awaiting telegram.
#include "cks_fixture.h"

#include "channel/channelEvents.h"
#include "channel/heartbeatSteps.h"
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

using Phase = CAwaitingTelegram::Phase;

// Steps of a sequence, blank-separated: kg0 the procedure asks for the counts (ticks until it
// does), certain ticks until it asks in a way whose answer is certain, op the operator's КГ0,
// =NNN or =NNN/WWW the centre's counts ВАШ NNN НАШ WWW (000), thread=NNN the same waiting in
// the line thread's buffer, take the window takes that text, drop the link gone for a second,
// tN N seconds (a КГ0 going out meanwhile is taken as transmitted), in a telegram of the centre
// arrives and is filed, handover / out / cut / lost the file handed over / its text out / the
// link cutting its text / the link gone after its whole text, again and againcut the file
// handed over and out (cut) once more, receipt "Р 7 ПРИНЯТА", distort "ИСКАЖЕНИЯ 7", newday the
// next day at 10:00 with its counts "ВАШ 000 НАШ 000", restart the program started again.
void runSteps(const QString &steps)
{
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("kg0")) {
            QVERIFY2(secondsUntilKG0() > 0, qPrintable(step));
        } else if (step == QLatin1String("certain")) {
            QVERIFY2(CksFixture::untilCertainRequest() > 0, qPrintable(step));
        } else if (step == QLatin1String("op")) {
            ProcessCKS.SendKG(0);
            CksFixture::sendBuffer().clear();
        } else if (step.startsWith(QLatin1Char('='))) {
            const QStringList vw = step.mid(1).split(QLatin1Char('/'));
            ProcessCKS.ProcessKG(QStringLiteral("ВАШ ") + vw.at(0) + QStringLiteral(" НАШ ")
                                 + (vw.size() > 1 ? vw.at(1) : QStringLiteral("000")));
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
            for (int i = step.mid(1).toInt(); i > 0; --i) {
                CksFixture::tick();
                CksFixture::sendBuffer().remove(QStringLiteral("|ЗЗ "));
            }
        } else if (step == QLatin1String("in")) {
            CksFixture::feed(QStringLiteral("ЗЦЗЦ ") + CUtils::StringNNN(State.PK_in + 1)
                             + QStringLiteral(" ТЕКСТ ЦЕНТРА\r\nНННН  \r\n"));
            const int before = State.PK_in;
            CksFixture::tick();
            QCOMPARE(State.PK_in, before + 1);
        } else if (step == QLatin1String("handover")) {
            handOver();
        } else if (step == QLatin1String("out")) {
            CksFixture::sendBuffer().clear();
            ProcessCKS.sendBufferEmptied();
        } else if (step == QLatin1String("quiet")) {
            CksFixture::sendBuffer().clear();
            State.secondsSinceTx = 3;
            CksFixture::tick();
        } else if (step == QLatin1String("cut") || step == QLatin1String("lost")) {
            {
                QMutexLocker lock(&TlgThread.sendBuffer.mutex);
                TlgThread.sendBuffer.getDataAndClear(step == QLatin1String("cut") ? 9 : TlgThread.sendBuffer.text.size());
            }
            TlgThread.connected = false;
            takeLineState();
            TlgThread.connected = true;
        } else if (step == QLatin1String("lostsoon") || step == QLatin1String("lostlate")) {
            // the link goes with the text out, at once or 10 s after
            State.secondsSinceTx = step == QLatin1String("lostsoon") ? 0 : 10;
            TlgThread.connected = false;
            takeLineState();
            TlgThread.connected = true;
        } else if (step == QLatin1String("again") || step == QLatin1String("againcut")) {
            QVERIFY(!State.sendInProgress);
            CksFixture::sendBuffer().clear();
            if (step == QLatin1String("again"))
                handedOverAndOut();
            else
                handedOverAndCut();
            QVERIFY(State.sendInProgress);
        } else if (step == QLatin1String("receipt")) {
            ProcessCKS.ProcessKG(QStringLiteral("Р 7 ПРИНЯТА"));
        } else if (step == QLatin1String("distort")) {
            ProcessCKS.ProcessKG(QStringLiteral("ИСКАЖЕНИЯ 7"));
        } else if (step == QLatin1String("newday")) {
            Time.setClockSource([] { return QDateTime(QDate(2026, 12, 19), QTime(10, 0)); });
            Time.update();
            State.newDay();
            ProcessCKS.ProcessKG(QStringLiteral("ВАШ 000 НАШ 000"));
        } else if (step == QLatin1String("restart")) {
            State.awaiting = CAwaitingTelegram();
            State.sendInProgress = false;
            State.Load();
            ProcessCKS.clearWorkingState();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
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
        QCOMPARE(State.awaiting.fileName, fileName);
        QCOMPARE(State.awaiting.number, number);
        QVERIFY(State.sendInProgress);
        QCOMPARE(CksFixture::serviceLines(), QStringList{QStringLiteral("Отправка файла: ") + fileName});
        // The number and the file it went to are in the state file together.
        QCOMPARE(savedState("PK_out").toInt(), number);
        QCOMPARE(savedState("sendFileName"), fileName);
        QVERIFY(QFile::exists(QStringLiteral("out/") + fileName)); // untouched until settled
    }

    // The counters disagree because no counts came since ours changed (a start, a receipt):
    // nothing goes and nothing is said while the counts are asked for; they agree and the file
    // goes. Counts that disagree for certain stop the queue with an error line naming them;
    // back in automatic mode, the hand-over refuses as it always did: a line, the counts asked
    // for again, manual mode, no number used up. Without any counts it waits at most
    // waitForCountsSeconds, then refuses.
    void countsDiffer()
    {
        State.PK_out = 5;
        State.CKS_in = 4;
        State.secondsSinceRx = 10;
        queue(fileName, "ТЕКСТ");
        handOver();
        QVERIFY(CksFixture::sendBuffer().isEmpty());
        QCOMPARE(State.KG0Countdown, 2);
        QVERIFY(!State.manual);
        QCOMPARE(CksFixture::serviceLines(), QStringList());
        ProcessCKS.ProcessKG(counts(QStringLiteral("005")));
        handOver();
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 006 ТЕКСТ НННН  "));
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));

        // The centre counts fewer, for certain.
        State.PK_out = 7;
        CksFixture::sendBuffer().clear();
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QVERIFY(!State.manual);
        QVERIFY(CksFixture::untilCertainRequest(counts(QStringLiteral("006"))) > 0);
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QVERIFY(State.manual);
        QCOMPARE(CksFixture::serviceLines().mid(2),
                 (QStringList{QStringLiteral("Установлен РУЧНОЙ режим"), QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: ВАШ 006, ПК исх 007")}));
        Log.lines.clear();
        State.setAutomatic(true);
        queue(QStringLiteral("20261218u002"), "ВТОРАЯ");
        handOver(QStringLiteral("20261218u002"));
        QVERIFY(CksFixture::sendBuffer().isEmpty());
        QCOMPARE(State.PK_out, 7);
        QCOMPARE(State.KG0Countdown, 2);
        QVERIFY(State.manual);
        QVERIFY(!State.sendInProgress);
        QCOMPARE(CksFixture::serviceLines(),
                 (QStringList{QStringLiteral("Установлен АВТОМАТИЧЕСКИЙ режим"),
                              QStringLiteral("Расхождение счетчиков, отправка  20261218u002 отменена"),
                              QStringLiteral("Установлен РУЧНОЙ режим")}));

        // No counts at all: the hand-over waits, then refuses.
        ProcessCKS.clearWorkingState();
        State.setAutomatic(true);
        Log.lines.clear();
        int offered = 0;
        while (!State.manual && offered < 200) {
            ++offered;
            handOver(QStringLiteral("20261218u002"));
            CksFixture::tick();
            CksFixture::sendBuffer().clear();
        }
        QCOMPARE(offered, CProcessCKS::waitForCountsSeconds + 1);
        QCOMPARE(CksFixture::serviceLines().filter(QStringLiteral("отменена")).size(), 1);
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
        State.awaiting = CAwaitingTelegram();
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
        QCOMPARE(State.awaiting.fileName, QStringLiteral("20261218u002"));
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
        QVERIFY(State.awaiting.fileName.isEmpty());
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
        QTest::addColumn<bool>("before");     // a КГ0 was sent before the hand-over
        QTest::addColumn<QString>("steps");   // runSteps, after the hand-over of 007 (cut: cut by the link)
        QTest::addColumn<QString>("outcome"); // settled, awaiting, back, failed
        QTest::addColumn<int>("pkOut");
        QTest::addColumn<int>("returns");     // lines saying its number went back
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QStringList>("errors"); // error lines, the link's cuts aside
        const QStringList none;
        const QString failedAgain = QStringLiteral("Телеграмма 007 не получена ЦКС и после повторной отправки, файл ")
                                    + fileName + QStringLiteral(" не отправлен");
        QTest::newRow("asked counts with it") << false << QStringLiteral("kg0 =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("one short, not yet certain") << false << QStringLiteral("kg0 =006") << QStringLiteral("awaiting") << 7 << 0 << false << none;
        // Asked again once it must have been counted.
        QTest::newRow("counted late") << false << QStringLiteral("kg0 =006 kg0 =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("one short for certain: number back")
            << false << QStringLiteral("kg0 =006 certain =006") << QStringLiteral("back") << 6 << 1 << false << none;
        // Counts 3 s late, the first answer repeated 13 s later: the repeat lands after the
        // answer that settled it, and neither fails nor holds anything.
        QTest::newRow("repeat after the answer that settles")
            << false << QStringLiteral("kg0 t1 =006 kg0 t1 =007 t1 =006") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("a repeat before the next request") << false << QStringLiteral("kg0 =006 t9 =006 kg0 =007")
                                                         << QStringLiteral("settled") << 7 << 0 << false << none;
        // The repeat of the short first answer comes just after the request that would settle
        // it, before that request's answer: it is no answer to it.
        QTest::newRow("a repeat just after the next request")
            << false << QStringLiteral("kg0 t1 =006 kg0 =006 t2 =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("the late answer to an earlier request")
            << false << QStringLiteral("kg0 op =006 kg0 =006 =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        // Answered 25 s late: the answer to the first request comes after the second went.
        QTest::newRow("answer later than a request is awaited")
            << false << QStringLiteral("kg0 t25 =006 t10 =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        // Repeats and late answers of the first requests come while the certain one is
        // awaited: only an answer after it counts.
        QTest::newRow("short answers while the certain one is awaited")
            << false << QStringLiteral("kg0 =006 kg0 =006 =006 t30 =006 certain =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("other counts, unproven") << false << QStringLiteral("kg0 =004") << QStringLiteral("awaiting") << 7 << 0 << false << none;
        QTest::newRow("other counts, certain: failed")
            << false << QStringLiteral("kg0 =004 certain =004") << QStringLiteral("failed") << 7 << 0 << true
            << QStringList{QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: ВАШ 004, ПК исх 007")};
        // One fault, one line: the centre repeating its answer, or answering a request sent
        // before, says nothing new.
        QTest::newRow("other counts, certain, then repeated")
            << false << QStringLiteral("kg0 =004 certain =004 t3 =004 op =004") << QStringLiteral("failed") << 7 << 0 << true
            << QStringList{QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: ВАШ 004, ПК исх 007")};
        // So that the operator decides; the counters agree with the centre's.
        QTest::newRow("short again after the number went back: failed")
            << false << QStringLiteral("kg0 =006 certain =006 again kg0 =006 certain =006") << QStringLiteral("failed") << 6 << 1
            << true << QStringList{failedAgain};
        // The bound holds across a restart: the returns are in the state file.
        QTest::newRow("short again after a restart: failed")
            << false << QStringLiteral("kg0 =006 certain =006 restart again kg0 =006 certain =006") << QStringLiteral("failed") << 6
            << 1 << true << QStringList{failedAgain};
        // Counts that have the telegram settle it however stale they are.
        QTest::newRow("with it, answering a request from before the hand-over")
            << true << QStringLiteral("=007") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("with it, over a link now gone") << false << QStringLiteral("thread=007 drop take t1") << QStringLiteral("settled") << 7
                                                       << 0 << false << none;
        // It came before the certain request went, though it is read after.
        QTest::newRow("short answer read after the certain request")
            << false << QStringLiteral("kg0 =006 thread=006 certain take t1") << QStringLiteral("awaiting") << 7 << 0 << false << none;
        QTest::newRow("link loss keeps the request from before the hand-over")
            << true << QStringLiteral("drop kg0 =006 kg0 =007") << QStringLiteral("settled") << 7 << 0 << false << none;
        // The centre's telegram came after the request the answer answers: its НАШ is one short
        // of ours, its ВАШ settles ours, and the next goes.
        QTest::newRow("settled by counts made before the centre's telegram")
            << false << QStringLiteral("kg0 in =007/000") << QStringLiteral("settled") << 7 << 0 << false << none;
        // Its ВАШ settles ours and sets CKS_in however НАШ is: the next goes before the doubt is
        // cleared.
        QTest::newRow("НАШ once one too high") << false << QStringLiteral("kg0 =007/001") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("НАШ once one too high, then right")
            << false << QStringLiteral("kg0 =007/001 certain =007/000") << QStringLiteral("settled") << 7 << 0 << false << none;
        QTest::newRow("НАШ too high for certain")
            << false << QStringLiteral("kg0 =007/001 certain =007/001") << QStringLiteral("settled") << 7 << 0 << true
            << QStringList{QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: НАШ 001, ПК вх 000")};
        QTest::newRow("НАШ too high for certain, then repeated")
            << false << QStringLiteral("kg0 =007/001 certain =007/001 t3 =007/001 op =007/001") << QStringLiteral("settled") << 7 << 0
            << true << QStringList{QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: НАШ 001, ПК вх 000")};
        QTest::newRow("НАШ short for certain")
            << false << QStringLiteral("in kg0 =007/000 t60 op =007/000") << QStringLiteral("settled") << 7 << 0 << true
            << QStringList{QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ: НАШ 000, ПК вх 001")};
        // A text the link cut never reached the centre whole: any count one short gives its
        // number back, and it goes three times at most, two of them whole.
        QTest::newRow("cut") << false << QStringLiteral("cut =006") << QStringLiteral("back") << 6 << 1 << false << none;
        QTest::newRow("cut twice") << false << QStringLiteral("cut =006 againcut =006") << QStringLiteral("back") << 6 << 2 << false << none;
        QTest::newRow("cut, then short after it went whole")
            << false << QStringLiteral("cut =006 again kg0 =006 certain =006") << QStringLiteral("back") << 6 << 2 << false << none;
        QTest::newRow("cut three times: failed") << false << QStringLiteral("cut =006 againcut =006 againcut =006")
                                                 << QStringLiteral("failed") << 6 << 2 << true << QStringList{failedAgain};
        // A TCP peer that drops the link as the text reaches it may not have read it: such a go
        // is not one of the two whole ones, and the bound of three goes holds.
        QTest::newRow("lost as it went, short twice: a third go")
            << false << QStringLiteral("lostsoon kg0 =006 certain =006 again lostsoon kg0 =006 certain =006") << QStringLiteral("back")
            << 6 << 2 << false << none;
        QTest::newRow("lost as it went each time: failed at the third")
            << false << QStringLiteral("lostsoon kg0 =006 certain =006 again lostsoon kg0 =006 certain =006 again lostsoon kg0 =006 certain =006")
            << QStringLiteral("failed") << 6 << 2 << true << QStringList{failedAgain};
        QTest::newRow("lost long after it went, short twice: failed")
            << false << QStringLiteral("lostlate kg0 =006 certain =006 again lostlate kg0 =006 certain =006") << QStringLiteral("failed")
            << 6 << 1 << true << QStringList{failedAgain};
        QTest::newRow("cut, counted all the same") << false << QStringLiteral("cut =007") << QStringLiteral("settled") << 7 << 0 << false << none;
    }

    // What the centre's counts do to the awaiting telegram 007: counts with it settle it; one
    // short gives the number back when the link cut its text or when a certain answer says so
    // (no late or repeated answer to an earlier request can still come); other counts fail it
    // from a certain answer. Whatever settles it, the next file goes at once.
    void countsDecide()
    {
        QFETCH(bool, before);
        QFETCH(QString, steps);
        QFETCH(QString, outcome);
        QFETCH(int, pkOut);
        QFETCH(int, returns);
        QFETCH(bool, manual);
        QFETCH(QStringList, errors);
        State.PK_out = State.CKS_in = 6;
        State.secondsSinceRx = 10;
        queue(fileName, "ТЕКСТ");
        queue(QStringLiteral("20261218u002"), "ВТОРАЯ");
        if (before) {
            ProcessCKS.SendKG(0);
            CksFixture::sendBuffer().clear();
        }
        QString rest = steps;
        if (rest.startsWith(QLatin1String("cut "))) {
            rest = rest.mid(4);
            handedOverAndCut();
        } else {
            handedOverAndOut();
        }
        runSteps(rest);
        const QString queued = QStringLiteral("out/") + fileName;
        const QString next = QStringLiteral("out/20261218u002");
        QCOMPARE(State.PK_out, pkOut);
        const QString returned = QStringLiteral("Телеграмма 007 не получена ЦКС, номер возвращен, файл ") + fileName
                                 + QStringLiteral(" будет отправлен повторно");
        const QStringList lines = CksFixture::serviceLines();
        if (outcome == QLatin1String("settled")) {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")),
                     (QStringList{QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007"), next}));
            QCOMPARE(State.CKS_in, 7);
        } else if (outcome == QLatin1String("awaiting")) {
            QVERIFY(State.sendInProgress);
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), (QStringList{queued, next}));
            QCOMPARE(State.CKS_in, 6); // what disagrees is not taken before it is certain
        } else if (outcome == QLatin1String("back")) {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), (QStringList{queued, next}));
            QCOMPARE(lines.last(), returned);
            QCOMPARE(savedState("PK_out").toInt(), 6);
            QCOMPARE(savedState("sendFileReturns").toInt(), returns);
        } else {
            QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), (QStringList{queued + QStringLiteral(".b007"), next}));
            QCOMPARE(lines.last(), QStringLiteral("Файл ") + queued + QStringLiteral(" переименован в ") + queued
                                       + QStringLiteral(".b007"));
            QCOMPARE(savedState("PK_out").toInt(), pkOut);
        }
        QCOMPARE(State.manual, manual);
        QCOMPARE(State.sendInProgress, outcome == QLatin1String("awaiting"));
        QCOMPARE(lines.count(returned), returns);
        QCOMPARE(protocolLines({ProtocolError}).filter(QRegularExpression(QStringLiteral("^(?!Связь потеряна)"))), errors);

        // The queue goes on at once: the next file, or the same one again under its number.
        if (manual || outcome == QLatin1String("awaiting"))
            return;
        CksFixture::sendBuffer().clear();
        if (outcome == QLatin1String("settled")) {
            handOver(QStringLiteral("20261218u002"));
            QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 008 ВТОРАЯ НННН  "));
        } else {
            handOver();
            QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 007 ТЕКСТ НННН  "));
        }
    }

    void transitions_data()
    {
        QTest::addColumn<QString>("steps"); // runSteps
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("file");  // where 20261218u001 is, below out/
        const QString queued = fileName;
        const QString filed = QStringLiteral("20261218/") + fileName + QStringLiteral(".007");
        QTest::newRow("handed over: going out") << QStringLiteral("handover") << int(Phase::GoingOut) << queued;
        QTest::newRow("text out: awaiting counts") << QStringLiteral("handover out") << int(Phase::Out) << queued;
        QTest::newRow("text out unreported") << QStringLiteral("handover quiet") << int(Phase::Out) << queued;
        QTest::newRow("link lost after the whole text") << QStringLiteral("handover lost") << int(Phase::Out) << queued;
        QTest::newRow("text cut by the link") << QStringLiteral("handover cut") << int(Phase::Cut) << queued;
        QTest::newRow("counts with it while going out") << QStringLiteral("handover =007") << int(Phase::None) << filed;
        QTest::newRow("counts with it") << QStringLiteral("handover out =007") << int(Phase::None) << filed;
        QTest::newRow("certain shortfall: back to the queue")
            << QStringLiteral("handover out kg0 =006 certain =006") << int(Phase::None) << queued;
        QTest::newRow("cut text one short: back to the queue") << QStringLiteral("handover cut =006") << int(Phase::None) << queued;
        QTest::newRow("receipt") << QStringLiteral("handover out receipt") << int(Phase::None) << filed;
        QTest::newRow("distortion: failed") << QStringLiteral("handover out distort") << int(Phase::None)
                                            << fileName + QStringLiteral(".b07");
        QTest::newRow("the next day's counts: failed") << QStringLiteral("handover out newday") << int(Phase::None)
                                                       << fileName + QStringLiteral(".b007");
        QTest::newRow("started again awaiting") << QStringLiteral("handover restart") << int(Phase::Out) << queued;
        QTest::newRow("started again after it was filed") << QStringLiteral("handover =007 restart") << int(Phase::None) << filed;
    }
    // Each change of the awaiting telegram's phase, and where its file is then; State's
    // sendInProgress follows the phase.
    void transitions()
    {
        QFETCH(QString, steps);
        QFETCH(int, phase);
        QFETCH(QString, file);
        State.PK_out = State.CKS_in = 6;
        State.secondsSinceRx = 10;
        queue(fileName, "ТЕКСТ");
        runSteps(steps);
        QCOMPARE(int(State.awaiting.phase), phase);
        QCOMPARE(State.sendInProgress, phase != int(Phase::None));
        QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), QStringList{QStringLiteral("out/") + file});
        QCOMPARE(savedState("sendFileNumber").toInt(), phase != int(Phase::None) ? 7 : 0);
    }

    void laterDay_data()
    {
        QTest::addColumn<QString>("run");      // stopped in the evening, killed after midnight, running, cut
        QTest::addColumn<QString>("clock");    // the new day's hhmm when the counts come
        QTest::addColumn<QString>("messages"); // the centre's, "|" between them; @hhmm moves the clock
        QTest::addColumn<QString>("outcome");  // settled, awaiting, back, failed
        QTest::addColumn<QString>("errors");   // error lines, "|" between them
        const QString renumbering = QStringLiteral("СМЕНА НУМЕРАЦИИ ПРИН %1 ПЕР 0000");
        const QString newDay = QStringLiteral("ВАШ 000 НАШ 000");
        // The old day's counts: its НАШ is no count of today's.
        const QString oldDay = QStringLiteral("ВАШ 041 НАШ 012");
        const QString stopped = QStringLiteral("stopped");
        const QString notConfirmed = QStringLiteral("Телеграмма 041 за 20261217 не подтверждена счетчиками ЦКС за те сутки, файл "
                                                    "20261217u001 не отправлен повторно, проверьте его получение в ЦКС");
        QTest::newRow("the new day's counts") << stopped << QStringLiteral("1000") << newDay << QStringLiteral("failed")
                                              << notConfirmed;
        QTest::newRow("the old day's counts with it") << stopped << QStringLiteral("1000") << oldDay << QStringLiteral("settled")
                                                      << QString();
        QTest::newRow("the old day's counts with it before 00:06") << stopped << QStringLiteral("0003") << oldDay
                                                                   << QStringLiteral("settled") << QString();
        QTest::newRow("the old day's without it before 00:06, then the new day's")
            << stopped << QStringLiteral("0003") << QStringLiteral("ВАШ 040 НАШ 012|@0007|") + newDay << QStringLiteral("failed")
            << notConfirmed;
        // one fault, one line: the old day's counts are not checked against today's counters
        QTest::newRow("the old day's without it after 00:06") << stopped << QStringLiteral("1000")
                                                              << QStringLiteral("ВАШ 040 НАШ 012") << QStringLiteral("failed")
                                                              << notConfirmed;
        QTest::newRow("renumbering has it") << stopped << QStringLiteral("1000") << renumbering.arg(QStringLiteral("0041"))
                                            << QStringLiteral("settled") << QString();
        QTest::newRow("renumbering one short") << stopped << QStringLiteral("1000") << renumbering.arg(QStringLiteral("0040"))
                                               << QStringLiteral("back") << QString();
        QTest::newRow("renumbering otherwise") << stopped << QStringLiteral("1000") << renumbering.arg(QStringLiteral("0030"))
                                               << QStringLiteral("failed")
                                               << QStringLiteral("Расхождение за предыдущие сутки: ПРИН 0040 ПЕР 0000");
        QTest::newRow("the new day's counts before 00:06") << stopped << QStringLiteral("0003") << newDay
                                                           << QStringLiteral("awaiting") << QString();
        QTest::newRow("then renumbering") << stopped << QStringLiteral("0003")
                                          << newDay + QLatin1Char('|') + renumbering.arg(QStringLiteral("0041"))
                                          << QStringLiteral("settled") << QString();
        QTest::newRow("killed after midnight, the new day's counts") << QStringLiteral("killed") << QStringLiteral("1000") << newDay
                                                                      << QStringLiteral("failed") << notConfirmed;
        QTest::newRow("killed after midnight, the old day's counts with it")
            << QStringLiteral("killed") << QStringLiteral("0001") << oldDay << QStringLiteral("settled") << QString();
        QTest::newRow("running over midnight, the new day's counts")
            << QStringLiteral("running") << QStringLiteral("0002") << newDay + QStringLiteral("|@0007|") + newDay
            << QStringLiteral("failed") << notConfirmed;
        QTest::newRow("running over midnight, the old day's counts late")
            << QStringLiteral("running") << QStringLiteral("0002") << oldDay << QStringLiteral("settled") << QString();
        QTest::newRow("running over midnight, renumbering") << QStringLiteral("running") << QStringLiteral("0000")
                                                            << renumbering.arg(QStringLiteral("0041")) << QStringLiteral("settled")
                                                            << QString();
        // Its text never reached the centre whole: it goes again.
        QTest::newRow("cut before midnight, the new day's counts")
            << QStringLiteral("cut") << QStringLiteral("0010") << newDay << QStringLiteral("back") << QString();
    }
    // Telegram 041 of 17 December awaits its counts when the program stops in the evening, is
    // killed after midnight, or runs on into the 18th: the old day's counts settle it, from the
    // renumbering (ПРИН) or from counts with its number (nothing of the new day has gone); counts
    // without it say nothing until 00:06, when the renumbering may still come, and then it
    // fails: the centre may have it. A text the link cut goes again.
    void laterDay()
    {
        QFETCH(QString, run);
        QFETCH(QString, clock);
        QFETCH(QString, messages);
        QFETCH(QString, outcome);
        QFETCH(QString, errors);
        const QString name = QStringLiteral("20261217u001");
        f.clock.setDate(QDate(2026, 12, 17));
        f.setClock(QTime(23, 50));
        State.YYYYMMDD = QStringLiteral("20261217");
        State.PK_out = State.CKS_in = 40;
        queue(name, "ТЕКСТ");
        if (run == QLatin1String("cut")) {
            handedOverAndCut(name);
        } else {
            handOver(name);
            CksFixture::sendBuffer().clear();
            ProcessCKS.sendBufferEmptied();
        }
        QCOMPARE(State.PK_out, 41);
        f.clock.setDate(QDate(2026, 12, 18));
        if (run != QLatin1String("stopped")) {
            f.setClock(QTime(0, 0, 1));
            State.newDay();
        }
        if (run == QLatin1String("stopped") || run == QLatin1String("killed")) {
            State.awaiting = CAwaitingTelegram();
            State.sendInProgress = false;
            State.prevPK_in = State.prevPK_out = State.prevCKS_in = State.prevCKS_out = 0;
            State.Load();
            ProcessCKS.clearWorkingState();
        }
        f.setClock(QTime::fromString(clock, QStringLiteral("hhmm")));
        if (State.YYYYMMDD != Time.strYYYYMMDD)
            State.newDay();
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.PK_out, 0);
        Log.lines.clear();
        for (const QString &m : messages.split(QLatin1Char('|'))) {
            if (m.startsWith(QLatin1Char('@')))
                f.setClock(QTime::fromString(m.mid(1), QStringLiteral("hhmm")));
            else
                ProcessCKS.ProcessKG(m);
        }

        const QString queued = QStringLiteral("out/") + name;
        QCOMPARE(State.sendInProgress, outcome == QLatin1String("awaiting"));
        QCOMPARE(State.manual, outcome == QLatin1String("failed"));
        QStringList files{queued};
        if (outcome == QLatin1String("settled"))
            files = QStringList{QStringLiteral("out/20261217/") + name + QStringLiteral(".041")};
        else if (outcome == QLatin1String("failed"))
            files = QStringList{queued + QStringLiteral(".b041")};
        QCOMPARE(CksFixture::filesBelow(QStringLiteral("out")), files);
        QCOMPARE(CksFixture::errorLinesJoined(), errors);
        if (outcome == QLatin1String("failed") || outcome == QLatin1String("awaiting"))
            return;
        if (outcome == QLatin1String("back")) {
            const QStringList said = CksFixture::serviceLines().filter(QStringLiteral("Телеграмма 041 за 20261217 "));
            QCOMPARE(said.size(), 1);
            QVERIFY(said.first().endsWith(QStringLiteral(", файл ") + name + QStringLiteral(" будет отправлен повторно")));
            State.CKS_in = State.PK_out;
        } else {
            // The old day's counts leave today's alone: the next goes as today's first.
            queue(QStringLiteral("20261218u001"), "ТЕКСТ");
        }
        CksFixture::sendBuffer().clear();
        handOver(outcome == QLatin1String("back") ? name : QStringLiteral("20261218u001"));
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 001 ТЕКСТ НННН  "));
    }

    // When the counts are asked for around one short answer: 2 s after the text is out, again
    // once the centre must have counted it (countLagSeconds after the text), and a request
    // whose answer is certain only once every earlier request is answerLife old. While the
    // text is going out nothing is asked.
    void certainAnswerTiming()
    {
        queue(fileName, "ТЕКСТ");
        State.secondsSinceRx = 10;
        handOver();
        CksFixture::tick(30);
        QVERIFY(!CksFixture::sendBuffer().contains(QStringLiteral("|ЗЗ ")));
        CksFixture::sendBuffer().clear();
        ProcessCKS.sendBufferEmptied();
        QCOMPARE(secondsUntilKG0(), 2);
        QVERIFY(!ProcessCKS.askedForCertain());
        ProcessCKS.ProcessKG(counts(QStringLiteral("000")));
        const int again = 2 + secondsUntilKG0();
        QVERIFY2(again >= CProcessCKS::countLagSeconds && again <= CProcessCKS::countLagSeconds + 2, qPrintable(QString::number(again)));
        QVERIFY(!ProcessCKS.askedForCertain());
        ProcessCKS.ProcessKG(counts(QStringLiteral("000")));
        const int certain = again + CksFixture::untilCertainRequest(counts(QStringLiteral("000")));
        // The clock stands while a request waits in the send buffer: a second for each.
        QVERIFY2(certain >= 2 + CCountRequests::answerLife && certain <= 2 + CCountRequests::answerLife + 6,
                 qPrintable(QString::number(certain)));
        ProcessCKS.ProcessKG(counts(QStringLiteral("000")));
        QVERIFY(!State.sendInProgress);
        QCOMPARE(State.PK_out, 0);
        QVERIFY(!State.manual);
    }

    // Which answer is certain: one that came after a request sent when no earlier request
    // (before the moment it is certain about) could still be answered; ages count only while
    // the line works and nothing waits to go out.
    void requestAges_data()
    {
        QTest::addColumn<QString>("steps"); // sN N working seconds, dN N seconds down, r a request, a an answer arrives
        QTest::addColumn<int>("since");
        QTest::addColumn<bool>("certain"); // of the last answer
        QTest::addColumn<bool>("now");     // certainNow(since) at the end
        const int life = CCountRequests::answerLife;
        QTest::newRow("nothing asked") << QStringLiteral("s100 a") << 0 << false << true;
        QTest::newRow("asked after since") << QStringLiteral("s100 r a") << 0 << true << true;
        QTest::newRow("an earlier request still young") << QStringLiteral("r s10 r a") << 5 << false << false;
        QTest::newRow("the earlier one answerLife old") << QStringLiteral("r s%1 r a").arg(life) << 5 << true << true;
        QTest::newRow("one second short") << QStringLiteral("r s%1 r a").arg(life - 1) << 5 << false << false;
        QTest::newRow("a link down ages nothing") << QStringLiteral("r d100 s10 r a") << 5 << false << false;
        QTest::newRow("came before the request went") << QStringLiteral("r s%1 a r").arg(life) << 5 << false << true;
        QTest::newRow("asked before since") << QStringLiteral("s3 r a") << 5 << false << false;
        // A start: an earlier run's answers may still come.
        QTest::newRow("at the start") << QStringLiteral("r a") << 0 << false << false;
        QTest::newRow("at the start, later") << QStringLiteral("s%1 r a").arg(life) << 0 << true << true;
    }
    void requestAges()
    {
        QFETCH(QString, steps);
        QFETCH(int, since);
        QFETCH(bool, certain);
        QFETCH(bool, now);
        CCountRequests r;
        qint64 position = 0;
        bool last = false;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const int n = step.mid(1).toInt();
            if (step.startsWith(QLatin1Char('s')))
                for (int i = 0; i < n; ++i)
                    r.tick(true);
            else if (step.startsWith(QLatin1Char('d')))
                for (int i = 0; i < n; ++i)
                    r.tick(false);
            else if (step == QLatin1String("r"))
                r.sent(position, 0);
            else
                last = r.read(position, since, 0).certain;
            position += 10;
        }
        QCOMPARE(last, certain);
        QCOMPARE(r.certainNow(since), now);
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
    // started again, the centre's count one short, for certain, gives the number back with one
    // line, the same file goes again under it, and the next one follows.
    void numberGivenBack()
    {
        State.PK_out = State.CKS_in = 6;
        queue(fileName, "ТЕКСТ");
        queue(QStringLiteral("20261218u002"), "ВТОРАЯ");
        handOver();
        QCOMPARE(savedState("PK_out").toInt(), 7);

        // Started again: the counts say 006 every time.
        runSteps(QStringLiteral("restart"));
        QVERIFY(State.sendInProgress);
        CksFixture::sendBuffer().clear();
        State.secondsSinceRx = 10;
        QVERIFY(secondsUntilKG0() > 0); // the line seen up: the counts asked for
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QVERIFY(State.sendInProgress);
        QVERIFY(CksFixture::untilCertainRequest(counts(QStringLiteral("006"))) > 0);
        ProcessCKS.ProcessKG(counts(QStringLiteral("006")));
        QVERIFY(!State.sendInProgress);
        QVERIFY(!State.manual);
        QCOMPARE(State.PK_out, 6);
        QCOMPARE(savedState("PK_out").toInt(), 6);
        // Back in the queue with its return.
        QCOMPARE(savedState("sendFileName"), fileName);
        QCOMPARE(savedState("sendFileQueued"), QStringLiteral("true"));
        QCOMPARE(savedState("sendFileReturns").toInt(), 1);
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
        QCOMPARE(savedState("sendFileName"), QString());
        QCOMPARE(savedState("sendFileReturns"), QString());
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
    // error line, and it awaits the counts under its number, asked for once the line is back;
    // the counts one short give the number back and it goes again whole. Once its end signal
    // is out nothing changes.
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
        QCOMPARE(State.awaiting.fileName, fileName);
        QCOMPARE(State.PK_out, 7);
        QCOMPARE(CksFixture::errorLinesJoined(),
                 cut ? QStringLiteral("Связь потеряна, отправка файла прервана, телеграмма 007 ждет счетчиков ЦКС: ")
                           + fileName
                     : QString());

        CksFixture::sendBuffer().clear();
        ProcessCKS.sendBufferEmptied();
        State.secondsSinceRx = 10;
        QVERIFY(secondsUntilKG0() > 0);
        // Cut, it never reached the centre whole: the first count one short gives its number back.
        ProcessCKS.ProcessKG(cut ? QStringLiteral("ВАШ 006 НАШ 000") : QStringLiteral("ВАШ 007 НАШ 000"));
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

        // Busy line: no КГ0 goes out. The counts are asked for once the telegram must have been
        // counted, and again after 20 quiet-less seconds.
        State.KG0Countdown = 0;
        int asked = 0;
        while (State.KG0Countdown == 0 && asked < 30) {
            ++asked;
            State.secondsSinceRx = 0;
            ProcessCKS.timeCheck1sec();
        }
        QCOMPARE(asked, CProcessCKS::countLagSeconds - 1);
        // It goes in a quiet second.
        State.secondsSinceRx = 10;
        ProcessCKS.timeCheck1sec();
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЗ "));
        CksFixture::sendBuffer().clear();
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

        State.PK_out = 0;
        runSteps(QStringLiteral("restart"));
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.awaiting.fileName, fileName);
        QCOMPARE(State.PK_out, 7);
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 007 НАШ 000"));
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")));

        // Not in another procedure.
        queue(fileName, "ТЕКСТ");
        State.awaiting.phase = Phase::Out;
        State.awaiting.fileName = fileName;
        State.Save();
        Options.processMode = 1;
        State.Load();
        QVERIFY(!State.sendInProgress);
        QVERIFY(State.awaiting.fileName.isEmpty());
        Options.processMode = 0;
    }

    // The state file cannot be written (a full disk) when the counts settle the awaiting
    // telegram: the file is filed all the same, one error line says the state file was not
    // written, and the save is tried each second until it works. Killed before that, the next
    // start finds the file where it went, takes the centre's count from it, and the next file
    // goes without a word about counters.
    void savedAfterFullDisk()
    {
        State.PK_out = State.CKS_in = 6;
        State.secondsSinceRx = 10;
        queue(fileName, "ТЕКСТ");
        queue(QStringLiteral("20261218u002"), "ВТОРАЯ");
        handedOverAndOut();
        const QByteArray before = readWholeFile(Options.stateFileName);
        QVERIFY(QFile::remove(Options.stateFileName));
        QVERIFY(QDir().mkdir(Options.stateFileName)); // no save can succeed
        runSteps(QStringLiteral("kg0 =007"));
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".007")));
        CksFixture::tick(5);
        QCOMPARE(CksFixture::errorLinesJoined(),
                 QStringLiteral("Ошибка записи файла состояния lorvi_state.ini (ПК вх 0, ПК исх 7)"));

        // Room again: written within a second, without another line.
        QVERIFY(QDir().rmdir(Options.stateFileName));
        CksFixture::tick();
        QCOMPARE(savedState("sendFileName"), QString());
        QCOMPARE(savedState("CKS_in").toInt(), 7);
        QVERIFY(!State.isSaveFailing());

        // Killed while it could not be written: the state file as it was.
        QVERIFY(writeWholeFile(Options.stateFileName, before));
        Log.lines.clear();
        runSteps(QStringLiteral("restart"));
        QVERIFY(!State.sendInProgress);
        QCOMPARE(State.CKS_in, 7);
        QCOMPARE(CksFixture::serviceLines(),
                 QStringList{QStringLiteral("Телеграмма 007 принята ЦКС, файл out/20261218/") + fileName + QStringLiteral(".007")});
        CksFixture::sendBuffer().clear();
        handOver(QStringLiteral("20261218u002"));
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЦЗЦ 008 ВТОРАЯ НННН  "));
    }

    // The КГ0 after midnight: the new day's first telegram waits for its answer (or the
    // renumbering), however late it comes, then goes as 001 at the next tick. A stale answer of
    // the old day, or none, holds it while the old day's counts may still come (to 00:06:59).
    void newDayWaitsForItsCounts_data()
    {
        QTest::addColumn<QString>("answers"); // "|" between them; tN N seconds
        QTest::addColumn<int>("waited");      // seconds after the КГ0 until 001 goes, -1 not before 00:07
        QTest::newRow("answered 10 s late") << QStringLiteral("t10|ВАШ 000 НАШ 000") << 11;
        QTest::newRow("renumbering") << QStringLiteral("t20|СМЕНА НУМЕРАЦИИ ПРИН 0041 ПЕР 0012") << 21;
        QTest::newRow("the old day's answer first") << QStringLiteral("t1|ВАШ 041 НАШ 012|t9|ВАШ 000 НАШ 000") << 11;
        QTest::newRow("no answer") << QString() << -1;
    }
    void newDayWaitsForItsCounts()
    {
        QFETCH(QString, answers);
        QFETCH(int, waited);
        State.PK_out = State.CKS_in = 41;
        State.PK_in = State.CKS_out = 12;
        State.secondsSinceRx = 10;
        f.setClock(QTime(23, 54, 0));
        CksFixture::tick(60);
        f.setClock(QTime(23, 57, 0));
        CksFixture::tick();
        QVERIFY(State.midnightKG0Pending);
        // The day changes; the heartbeat sends the КГ0 at 00:01.
        f.clock.setDate(QDate(2026, 12, 19));
        f.setClock(QTime(0, 1, 0));
        State.newDay();
        queue(QStringLiteral("20261219u001"), "ПЕРВАЯ НОВЫХ СУТОК");
        CTableViewModelItem_Send row = rowFor(QStringLiteral("20261219u001"));
        const auto heartbeat = [&row] {
            ++State.secondsSinceRx;
            ProcessCKS.timeCheck1sec();
            automaticSteps(&row);
        };
        heartbeat();
        QVERIFY(!State.midnightKG0Pending);
        QCOMPARE(CksFixture::sendBuffer(), QStringLiteral("|ЗЗ "));
        CksFixture::sendBuffer().clear();
        int second = 0;
        for (const QString &a : answers.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (a.startsWith(QLatin1Char('t'))) {
                for (int i = a.mid(1).toInt(); i > 0; --i, ++second) {
                    heartbeat();
                    QVERIFY2(!CksFixture::sendBuffer().contains(QStringLiteral("ЗЦЗЦ 001")), qPrintable(QString::number(second)));
                    CksFixture::sendBuffer().remove(QStringLiteral("|ЗЗ "));
                }
            } else {
                ProcessCKS.ProcessKG(a);
            }
        }
        for (; second < 400 && !CksFixture::sendBuffer().contains(QStringLiteral("ЗЦЗЦ 001")); ++second) {
            f.setClock(QTime(0, 1, 0).addSecs(second + 1));
            heartbeat();
            CksFixture::sendBuffer().remove(QStringLiteral("|ЗЗ "));
        }
        if (waited >= 0) {
            QCOMPARE(second, waited);
        } else {
            // Held until 00:07, then it goes as ever.
            QVERIFY2(second >= 359 && second <= 361, qPrintable(QString::number(second)));
        }
        QVERIFY(!State.manual);
    }
};

QTEST_GUILESS_MAIN(TestCksSend)
#include "tst_cks_send.moc"
