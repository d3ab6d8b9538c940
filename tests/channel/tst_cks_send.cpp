// The centre procedure's sending side on an unstarted line thread: the first queued telegram
// numbered and put into the send buffer, what holds it back, and the counts asked for again
// when a telegram on its way gets no answer.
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

} // namespace

class TestCksSend : public QObject
{
    Q_OBJECT
    CksFixture f;

private slots:
    void init()
    {
        f.setUp();
        State.KG0Unanswered = 0;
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

    // Counts asked for before a telegram would answer for the ones before it: while a КГ0 is
    // unanswered nothing is handed over, and such an answer settles nothing.
    void freshCountsOnly()
    {
        State.PK_out = State.CKS_in = 4;
        queue(fileName, "ТЕКСТ");
        ProcessCKS.SendKG(0);
        QCOMPARE(State.KG0Unanswered, 1);
        CksFixture::sendBuffer().clear();
        handOver();
        QVERIFY(!State.sendInProgress);
        QVERIFY(CksFixture::sendBuffer().isEmpty());
        QCOMPARE(State.PK_out, 4);

        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 004 НАШ 000"));
        QCOMPARE(State.KG0Unanswered, 0);
        QVERIFY(!State.manual);
        QVERIFY(QFile::exists(QStringLiteral("out/") + fileName));
        handOver();
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.PK_out, 5);

        // Its own counts file it.
        ProcessCKS.SendKG(0);
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 005 НАШ 000"));
        QVERIFY(!State.sendInProgress);
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".005")));
        QCOMPARE(savedState("sendFileName"), QString());
        QCOMPARE(State.KG0Unanswered, 0);
        // An answer more than asked for does not count below nothing.
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 005 НАШ 000"));
        QCOMPARE(State.KG0Unanswered, 0);
    }

    // A КГ0 left unanswered for 20 s no longer holds the next telegram back, but its late
    // answer still settles nothing: neither failed nor given back, only the telegram's own
    // counts file it.
    void lateAnswerSettlesNothing()
    {
        State.PK_out = State.CKS_in = 4;
        queue(fileName, "ТЕКСТ");
        State.secondsSinceRx = 0;
        ProcessCKS.SendKG(0);
        ProcessCKS.SendKG(0);
        CksFixture::tick(20);
        QCOMPARE(State.KG0Unanswered, 0);
        CksFixture::sendBuffer().clear();
        handOver();
        QVERIFY(State.sendInProgress);
        QCOMPARE(State.PK_out, 5);
        ProcessCKS.SendKG(0); // the telegram's own

        for (int late = 0; late < 2; ++late) {
            ProcessCKS.ProcessKG(QStringLiteral("ВАШ 004 НАШ 000"));
            QVERIFY(State.sendInProgress);
            QVERIFY(!State.manual);
            QCOMPARE(State.PK_out, 5);
            QVERIFY(QFile::exists(QStringLiteral("out/") + fileName));
        }
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 005 НАШ 000"));
        QVERIFY(!State.sendInProgress);
        QVERIFY(!State.manual);
        QVERIFY(QFile::exists(QStringLiteral("out/20261218/") + fileName + QStringLiteral(".005")));
        QCOMPARE(CksFixture::errorLinesJoined(), QString());
    }

    // Counts that came over a link now gone answer nothing asked over the next one.
    void answerOfEarlierLink()
    {
        State.PK_out = State.CKS_in = 4;
        queue(fileName, "ТЕКСТ");
        handOver();
        CksFixture::sendBuffer().clear();
        ProcessCKS.SendKG(0);
        CksFixture::sendBuffer().clear();
        CksFixture::tick();
        // The answer is in, the link goes before the tick has cut it out.
        CksFixture::feed(QStringLiteral("ЗЦЗЦ ВАШ 004 НАШ 000\r\nНННН  "));
        TlgThread.connected = false;
        CksFixture::tick();
        TlgThread.connected = true;
        CksFixture::tick(5);
        QVERIFY(State.sendInProgress);
        QVERIFY(!State.manual);
        QCOMPARE(State.PK_out, 5);
    }

    // The number was taken and saved, the text never reached the centre (killed, or the link
    // went): the centre's count is one short, so the number is given back with one line and
    // the same file goes again under it; the next one follows.
    void numberGivenBack()
    {
        State.PK_out = State.CKS_in = 6;
        queue(fileName, "ТЕКСТ");
        queue(QStringLiteral("20261218u002"), "ВТОРАЯ");
        handOver();
        QCOMPARE(savedState("PK_out").toInt(), 7);

        // Started again: the first counts say 006.
        State.sendInProgress = false;
        State.sendFileName.clear();
        State.Load();
        ProcessCKS.clearWorkingState();
        QVERIFY(State.sendInProgress);
        CksFixture::sendBuffer().clear();
        ProcessCKS.SendKG(0);
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 006 НАШ 000"));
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
        ProcessCKS.SendKG(0);
        ProcessCKS.ProcessKG(QStringLiteral("ВАШ 007 НАШ 000"));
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
        ProcessCKS.SendKG(0);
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

    // An unanswered КГ0 is forgotten after 20 s and with the line.
    void unansweredForgotten()
    {
        State.secondsSinceRx = 0;
        ProcessCKS.SendKG(0);
        ProcessCKS.SendKG(0);
        QCOMPARE(State.KG0Unanswered, 2);
        CksFixture::tick(19);
        QCOMPARE(State.KG0Unanswered, 2);
        CksFixture::tick();
        QCOMPARE(State.KG0Unanswered, 0);

        ProcessCKS.SendKG(0);
        TlgThread.connected = false;
        CksFixture::tick();
        QCOMPARE(State.KG0Unanswered, 0);
        TlgThread.connected = true;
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
