// The direct procedure on an unstarted line thread: messages filed, confirmed and printed;
// queued files sent as they stand, protected when marked, filed away; the hand-over by the
// send-after time of the file names.
#include "channel/CProcessDirect.h"
#include "channel/CSendWatch.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/telegramFiles.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/StateAtRest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WorkDir.h"

#include "core/CSound.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

const QString day = QStringLiteral("20261218");
const QString confirmation1405 = QStringLiteral("\r\nЗЦЗЦ СООБЩЕНИЕ ПРИНЯТО НННН  1405\r\n");

// Regular files below d, relative to it, sorted; hidden ones included.
QStringList filesBelow(const QString &d)
{
    QStringList r;
    QDirIterator it(d, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next().mid(d.size() + 1);
    r.sort();
    return r;
}

// Service lines since the start of the test, without type mark and clock time; errors with "!".
QStringList serviceLines()
{
    QStringList all = Log.lines;
    if (Log.cachedType != 0)
        all << QString(QChar(Log.cachedType)) + Log.cachedLine;
    QStringList r;
    for (const QString &l : all) {
        if (l.isEmpty())
            continue;
        if (l.at(0) == QChar(ProtocolInfo))
            r << l.mid(10);
        else if (l.at(0) == QChar(ProtocolError))
            r << QLatin1Char('!') + l.mid(10);
    }
    return r;
}

QString &sendBuffer()
{
    return TlgThread.sendBuffer.text;
}

// Received text; what goes on from the event loop (a loaded machine may split even a short
// backlog) is let finish.
void fromLine(const QString &text)
{
    ProcessDirect.processReceive(text);
    while (ProcessDirect.receiveBacklog())
        QCoreApplication::processEvents();
}

} // namespace

class TestDirect : public QObject
{
    Q_OBJECT

    WorkDir *dir = nullptr;
    QDateTime clock{QDate(2026, 12, 18), QTime(14, 5, 9)};

    void setClock(const QTime &t)
    {
        clock.setTime(t);
        const QDateTime fixed = clock;
        Time.setClockSource([fixed] { return fixed; });
        Time.update();
    }

    QString printerFile() const { return dir->filePath(QStringLiteral("printer.raw")); }

    // A queued file, written long enough ago to be taken.
    static void queue(const QString &name, const QByteArray &content)
    {
        QVERIFY(writeAgedFile(QStringLiteral("out/") + name, content, 60));
    }

    static CTableViewModelItem_Send row(const QString &name)
    {
        CTableViewModelItem_Send r;
        r.fileName = name;
        return r;
    }

    // The line thread takes the whole send buffer, hands it over and reports it, while the
    // line adapter has not yet reported it put on the line.
    static void handedOver()
    {
        QString text;
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            text = TlgThread.sendBuffer.text;
            TlgThread.sendBuffer.text.clear();
            TlgThread.allOnLine = false;
        }
        if (!TlgThread.protectedMode) {
            QMutexLocker lock(&TlgThread.sentText.mutex);
            TlgThread.sentText.text += text;
        }
        takeTransmittedText();
    }

    // The adapter reports everything handed over put on the line.
    static void onLine()
    {
        TlgThread.allOnLine = true;
        takeTransmittedText();
    }

    // The whole send buffer handed over and put on the line.
    static void transmitted()
    {
        handedOver();
        onLine();
    }

    // Over TCP, two files queued and the first on its way; the rows of both.
    static QList<CTableViewModelItem_Send> firstOfTwoOverTcp()
    {
        TlgThread.channelType = 1;
        queue(QStringLiteral("20261218u001.261218_140000"), "ЗЦЗЦ \r\nПЕРВОЕ\r\nНННН  ");
        queue(QStringLiteral("20261218u002.261218_140000"), "ЗЦЗЦ \r\nВТОРОЕ\r\nНННН  ");
        QList<CTableViewModelItem_Send> rows{row(QStringLiteral("20261218u001.261218_140000")),
                                             row(QStringLiteral("20261218u002.261218_140000"))};
        ProcessDirect.checkForSendNewTlg(rows[0]);
        return rows;
    }

private slots:
    void init()
    {
        dir = new WorkDir;
        QVERIFY(dir->isValid());
        Options.processMode = 2;
        Options.protocolFileNoClose = false;
        Options.nationalLanguageUse = 0;
        Options.SendConfirmation = true;
        Options.Direct_autoPrintMode = 0;
        Options.enableProtectedSend = false;
        Options.removeRegisterInInputFiles = false;
        Options.markNewFilesInInp = false;
        Options.markNewFilesInOut = false;
        Options.newFileMark = QStringLiteral("_");
        Options.scanDirsTimeout = 10;
        Options.PrinterType = 1;
        Options.PrinterRaw = printerFile();
        Options.PrinterCodePage = 2;
        Options.PrinterRawLFCount = 0;
        Options.TZ = 0;
        sound.setBackend(new FakeSoundBackend);
        setClock(QTime(14, 5, 9));

        Log.lines.clear();
        Log.cachedType = 0;
        Log.Load();
        Log.add(QStringLiteral("\n"), ProtocolRX); // service lines go out at once from here
        Log.lines.clear();

        putStateAtRest();
        State.scanDirsCountdown = 5;
        State.YYYYMMDD = day;
        ProcessDirect.receivedText.clear();
        TlgThread.connected = true;
        TlgThread.lineStatus = 0;
        TlgThread.transmitDone = true;
        TlgThread.channelType = 0;
        TlgThread.allOnLine = true;
        Options.TimeOut = 8;
        TlgThread.stopProtectedMode();
        sendBuffer().clear();
        TlgThread.sentText.text.clear();
    }

    void cleanup()
    {
        TlgThread.stopProtectedMode();
        Time.setClockSource({});
        Log.Save();
        Log.lines.clear();
        delete dir;
        dir = nullptr;
    }

    void receive_data();
    void receive();
    void newMarkAndRegisters();
    void failedSave();
    void noConfirmation();
    void overLong();
    void printing_data();
    void printing();
    void send_data();
    void send();
    void fileAway_data();
    void fileAway();
    void unfiledIsAWait();
    void notTaken();
    void unreadable();
    void handOverTiming();
    void linkLost_data();
    void linkLost();
    void linkLostAllHanded_data();
    void linkLostAllHanded();
    void lostSoonAfterFiling_data();
    void lostSoonAfterFiling();
    void lateConfirmation();
    void confirmationOverdue_data();
    void confirmationOverdue();
};

void TestDirect::receive_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("files");    // in inp/<day>/, in order of saving
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<QString>("rest");         // receivedText afterwards

    const QString msg = QStringLiteral("ЗЦЗЦ ТЕСТ\r\nНННН  ");
    const QString f1 = day + QStringLiteral("_140509");
    const QString f2 = day + QStringLiteral("_140509-2");

    QTest::newRow("one message") << QStringList{msg} << QStringList{f1} << QStringList{msg} << QString();
    QTest::newRow("latin signals") << QStringList{QStringLiteral("ZCZC TEST\r\nNNNN  ")} << QStringList{f1}
                                   << QStringList{QStringLiteral("ZCZC TEST\r\nNNNN  ")} << QString();
    QTest::newRow("no line break") << QStringList{QStringLiteral("ЗЦЗЦ ТЕСТ НННН  ")} << QStringList{}
                                   << QStringList{} << QString();
    QTest::newRow("confirmation coming back") << QStringList{confirmation1405} << QStringList{} << QStringList{}
                                              << QStringLiteral("1405\r\n");
    QTest::newRow("from the last start signal")
        << QStringList{QStringLiteral("ЗЦЗЦ АБВ ЗЦЗЦ ТЕКСТ\r\nНННН  ")} << QStringList{f1}
        << QStringList{QStringLiteral("ЗЦЗЦ ТЕКСТ\r\nНННН  ")} << QString();
    QTest::newRow("text before the start dropped")
        << QStringList{QStringLiteral("ШУМ\r\nЗЦЗЦ А\r\nНННН  ХВОСТ")} << QStringList{f1}
        << QStringList{QStringLiteral("ЗЦЗЦ А\r\nНННН  ")} << QStringLiteral("ХВОСТ");
    QTest::newRow("two in one piece, same second")
        << QStringList{QStringLiteral("ЗЦЗЦ А\r\nНННН  ЗЦЗЦ Б\r\nНННН  ")} << QStringList{f1, f2}
        << QStringList{QStringLiteral("ЗЦЗЦ А\r\nНННН  "), QStringLiteral("ЗЦЗЦ Б\r\nНННН  ")} << QString();
    QTest::newRow("signals split over calls")
        << QStringList{QStringLiteral("ЗЦ"), QStringLiteral("ЗЦ ТЕ"), QStringLiteral("КСТ\r\nННН"), QStringLiteral("Н "),
                       QStringLiteral(" ЗЦЗЦ")}
        << QStringList{f1} << QStringList{QStringLiteral("ЗЦЗЦ ТЕКСТ\r\nНННН  ")} << QStringLiteral("ЗЦЗЦ");
    QTest::newRow("no start signal: bounded") << QStringList{QString(300, QLatin1Char('X'))} << QStringList{}
                                              << QStringList{} << QString(200, QLatin1Char('X'));
    QTest::newRow("a start signal holds the text")
        << QStringList{QStringLiteral("ЗЦЗЦ ") + QString(300, QLatin1Char('X'))} << QStringList{} << QStringList{}
        << QStringLiteral("ЗЦЗЦ ") + QString(300, QLatin1Char('X'));
}

// Each message with a line break is filed under its arrival time, counted and confirmed, in
// the order of arrival; anything else leaves no trace.
void TestDirect::receive()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, files);
    QFETCH(QStringList, contents);
    QFETCH(QString, rest);

    for (const QString &p : pieces)
        fromLine(p);

    QStringList expected;
    QStringList lines;
    for (const QString &f : files) {
        expected << day + QLatin1Char('/') + f;
        lines << QStringLiteral("Файл сохранен:inp/") + day + QLatin1Char('/') + f;
    }
    QCOMPARE(filesBelow(QStringLiteral("inp")), expected);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(QString::fromUtf8(readWholeFile(QStringLiteral("inp/") + expected.at(i))), contents.at(i));
    QCOMPARE(State.PK_in, files.size());
    QCOMPARE(sendBuffer(), confirmation1405.repeated(files.size()));
    QCOMPARE(serviceLines(), lines);
    QCOMPARE(ProcessDirect.receivedText, rest);
    QVERIFY(!QFile::exists(printerFile()));
}

// The new mark is the name ending only, after "-2"; registers go with the setting.
void TestDirect::newMarkAndRegisters()
{
    Options.markNewFilesInInp = true;
    Options.removeRegisterInInputFiles = true;
    fromLine(QStringLiteral("ЗЦЗЦ |ТЕСТ #12\r\nНННН  ЗЦЗЦ ДВА\r\nНННН  "));
    const QString d = QStringLiteral("inp/") + day + QLatin1Char('/');
    QCOMPARE(filesBelow(QStringLiteral("inp")),
             (QStringList{day + QStringLiteral("/20261218_140509-2_"), day + QStringLiteral("/20261218_140509_")}));
    QCOMPARE(QString::fromUtf8(readWholeFile(d + QStringLiteral("20261218_140509_"))),
             QStringLiteral("ЗЦЗЦ ТЕСТ 12\r\nНННН  "));
    QVERIFY(!CFileAttr::checkNew(d + QStringLiteral("20261218_140509_")));
    QVERIFY(!CFileAttr::checkNew(d + QStringLiteral("20261218_140509-2_")));
    QCOMPARE(State.PK_in, 2);
}

// A message that cannot be filed is not counted and not confirmed, but still printed.
void TestDirect::failedSave()
{
    Options.Direct_autoPrintMode = 1;
    {
        QFile blocker(QStringLiteral("inp/") + day);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    fromLine(QStringLiteral("ЗЦЗЦ ТЕСТ\r\nНННН  "));
    QCOMPARE(serviceLines(), (QStringList{QStringLiteral("!Не получилось сохранить файл:inp/20261218/20261218_140509"),
                                          QStringLiteral("Печать файла")}));
    QCOMPARE(State.PK_in, 0);
    QCOMPARE(sendBuffer(), QString());
    QVERIFY(QString::fromUtf8(readWholeFile(printerFile())).contains(QStringLiteral("ТЕСТ")));
    QCOMPARE(filesBelow(QStringLiteral("inp")), QStringList{day});
}

void TestDirect::noConfirmation()
{
    Options.SendConfirmation = false;
    fromLine(QStringLiteral("ЗЦЗЦ ТЕСТ\r\nНННН  "));
    QCOMPARE(State.PK_in, 1);
    QCOMPARE(sendBuffer(), QString());
}

// A start signal whose end never comes is dropped past the limit; what follows still lands.
void TestDirect::overLong()
{
    const QString line = QStringLiteral("!Слишком длинное сообщение отброшено");
    fromLine(QStringLiteral("ЗЦЗЦ ") + QString(CProcess::maxMessageLength, QLatin1Char('A')));
    QCOMPARE(serviceLines(), QStringList{});
    fromLine(QStringLiteral("A"));
    QCOMPARE(serviceLines(), QStringList{line});
    QCOMPARE(ProcessDirect.receivedText, QString(200, QLatin1Char('A')));
    fromLine(QStringLiteral("ЗЦЗЦ Б\r\nНННН  "));
    QCOMPARE(State.PK_in, 1);

    // A later start signal inside the over-long text is kept, and its message handled at once.
    fromLine(QStringLiteral("ЗЦЗЦ ") + QString(CProcess::maxMessageLength, QLatin1Char('A'))
                                 + QStringLiteral("ЗЦЗЦ В\r\n"));
    fromLine(QStringLiteral("НННН  "));
    QCOMPARE(State.PK_in, 2);
    QCOMPARE(QString::fromUtf8(readWholeFile(QStringLiteral("inp/20261218/20261218_140509-2"))),
             QStringLiteral("ЗЦЗЦ В\r\nНННН  "));
}

void TestDirect::printing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("sent");
    QTest::newRow("0") << 0 << false << false;
    QTest::newRow("1 received") << 1 << true << false;
    QTest::newRow("2 sent") << 2 << false << true;
    QTest::newRow("3 both") << 3 << true << true;
}

// Received messages print in modes 1 and 3, sent files (read again) in 2 and 3.
void TestDirect::printing()
{
    QFETCH(int, mode);
    QFETCH(bool, received);
    QFETCH(bool, sent);
    Options.Direct_autoPrintMode = mode;
    fromLine(QStringLiteral("ЗЦЗЦ |ПРИШЛО\r\nНННН  "));
    QCOMPARE(readWholeFile(printerFile()), received ? QByteArray("ЗЦЗЦ ПРИШЛО\r\nНННН  ") : QByteArray("<missing>"));
    QFile::remove(printerFile());
    queue(QStringLiteral("20261218u001.261218_140000"), "ЗЦЗЦ \r\nУШЛО\r\nНННН  ");
    CTableViewModelItem_Send r = row(QStringLiteral("20261218u001.261218_140000"));
    ProcessDirect.checkForSendNewTlg(r);
    transmitted();
    QCOMPARE(readWholeFile(printerFile()), sent ? QByteArray("ЗЦЗЦ \r\nУШЛО\r\nНННН  ") : QByteArray("<missing>"));
    QCOMPARE(serviceLines().count(QStringLiteral("Печать файла")), int(received) + int(sent));
}

void TestDirect::send_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<bool>("protectedDuring");

    const QString u = QStringLiteral("20261218u001.261218_140000");
    const QString g = QStringLiteral("20261218g001.261218_140000");
    const QByteArray text = QStringLiteral("ЗЦЗЦ \r\nтекст <1> abc\r\nНННН  ").toUtf8();
    const QString upper = QStringLiteral("ЗЦЗЦ \r\nТЕКСТ <1> ABC\r\nНННН  ");
    QTest::newRow("u") << u << text << false << upper << false;
    QTest::newRow("u, protected sending on") << u << text << true << upper << false;
    QTest::newRow("g, protected sending on") << g << text << true << upper << true;
    QTest::newRow("g, protected sending off") << g << text << false << upper << false;
    QTest::newRow("adapter command") << u << QByteArray("ЗЦЗЦ \r\n@H @C\r\nНННН  ") << false
                                     << QStringLiteral("ЗЦЗЦ \r\n(A)H (A)C\r\nНННН  ") << false;
    QTest::newRow("up to NUL") << u << QByteArray("ЗЦЗЦ \r\nАБ\0ВГ", 18) << false << QStringLiteral("ЗЦЗЦ \r\nАБ")
                               << false;
}

// A queued file goes out as it stands, protected while a "g" file is sent with the setting on,
// and is filed into the day's output directory once transmitted.
void TestDirect::send()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, enable);
    QFETCH(QString, queued);
    QFETCH(bool, protectedDuring);
    Options.enableProtectedSend = enable;
    queue(name, content);
    CTableViewModelItem_Send r = row(name);
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(sendBuffer(), queued);
    QCOMPARE(bool(TlgThread.protectedMode), protectedDuring);
    QVERIFY(State.sendInProgress);
    QCOMPARE(State.sendFileName, name);
    QCOMPARE(State.PK_out, 0); // counted once it has gone out

    // Handed over again meanwhile: nothing more.
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(sendBuffer(), queued);

    // Protected mode ends with the file even when the setting went off meanwhile.
    Options.enableProtectedSend = false;
    transmitted();
    QVERIFY(!TlgThread.protectedMode);
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.sendFileName, QString());
    QCOMPARE(State.scanDirsCountdown, 0);
    QCOMPARE(State.PK_out, 1);
    QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{day + QLatin1Char('/') + name});
    QCOMPARE(readWholeFile(QStringLiteral("out/") + day + QLatin1Char('/') + name), content);
    QCOMPARE(serviceLines(), (QStringList{QStringLiteral("Отправка файла: ") + name,
                                          QStringLiteral("Файл out/") + name + QStringLiteral(" переименован в out/")
                                              + day + QLatin1Char('/') + name}));
    QVERIFY(!State.manual);
}

// A file "old" below out/ that stands in the way of a filing.
static void writeBlocker(const QString &below)
{
    const QString path = QStringLiteral("out/") + below;
    QDir().mkpath(QFileInfo(path).path());
    QFile b(path);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("old");
}

void TestDirect::fileAway_data()
{
    QTest::addColumn<QString>("blocker"); // what stands in the way, below out/
    QTest::addColumn<bool>("markNew");
    QTest::addColumn<QString>("filed");   // below out/
    QTest::addColumn<bool>("manual");

    const QString n = QStringLiteral("20261218u001.261218_140000");
    QTest::newRow("plain") << QString() << false << day + QLatin1Char('/') + n << false;
    QTest::newRow("new mark") << QString() << true << day + QLatin1Char('/') + n + QLatin1Char('_') << false;
    QTest::newRow("target taken") << day + QLatin1Char('/') + n << false << day + QLatin1Char('/') + n + QStringLiteral("-2")
                                  << false;
    QTest::newRow("target taken, new mark") << day + QLatin1Char('/') + n << true
                                            << day + QLatin1Char('/') + n + QStringLiteral("-2_") << false;
    QTest::newRow("dated directory is a file") << day << false << n + QStringLiteral(".001") << true;
}

// A sent file is filed once, never replacing; where it cannot go it leaves the queue in place.
void TestDirect::fileAway()
{
    QFETCH(QString, blocker);
    QFETCH(bool, markNew);
    QFETCH(QString, filed);
    QFETCH(bool, manual);
    Options.markNewFilesInOut = markNew;
    const QString name = QStringLiteral("20261218u001.261218_140000");
    if (!blocker.isEmpty())
        writeBlocker(blocker);
    queue(name, "ЗЦЗЦ \r\nА\r\nНННН  ");
    CTableViewModelItem_Send r = row(name);
    ProcessDirect.checkForSendNewTlg(r);
    transmitted();

    QCOMPARE(readWholeFile(QStringLiteral("out/") + filed), QByteArray("ЗЦЗЦ \r\nА\r\nНННН  "));
    QVERIFY(!QFile::exists(QStringLiteral("out/") + name));
    if (!blocker.isEmpty())
        QCOMPARE(readWholeFile(QStringLiteral("out/") + blocker), QByteArray("old"));
    QCOMPARE(CFileAttr::checkNew(QStringLiteral("out/") + filed), markNew);
    QCOMPARE(State.manual, manual);
    QCOMPARE(serviceLines().contains(QStringLiteral("!Ошибка переименования")), manual);
    QVERIFY(!State.sendInProgress);
    // Nothing of it is listed again.
    QCOMPARE(listOutputDir(2).queue.size(), 0);
}

// A sent file that can go neither to its day's directory nor to a name in place stays first in
// the queue: it is not sent again, and the queue says what it stands for.
void TestDirect::unfiledIsAWait()
{
    // a name of its own: the procedure keeps it as unfiled for the rest of the run
    const QString name = QStringLiteral("20261218u077.261218_140000");
    for (const QString &blocker : {day, name + QStringLiteral(".001")})
        writeBlocker(blocker);
    queue(name, "ЗЦЗЦ \r\nА\r\nНННН  ");
    CTableViewModelItem_Send r = row(name);
    ProcessDirect.checkForSendNewTlg(r);
    transmitted();
    QVERIFY(State.manual);
    QVERIFY(QFile::exists(QStringLiteral("out/") + name));
    QCOMPARE(ProcessDirect.sendWait(&r), SendWait::Unfiled);
    QCOMPARE(sendWaitText(SendWait::Unfiled), QStringLiteral("отправленный файл не удалось убрать из очереди"));
    State.setAutomatic(true);
    sendBuffer().clear();
    ProcessDirect.checkForSendNewTlg(r);
    QVERIFY(!State.sendInProgress);
    QCOMPARE(sendBuffer(), QString());
    QCOMPARE(State.PK_out, 1);
}

// A file still being written is not taken; one that vanished gets one error line; an empty one
// is done at once.
void TestDirect::notTaken()
{
    const QString fresh = QStringLiteral("20261218u001.261218_140000");
    QFile f(QStringLiteral("out/") + fresh);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ЗЦЗЦ");
    f.close();
    CTableViewModelItem_Send r = row(fresh);
    ProcessDirect.checkForSendNewTlg(r);
    QVERIFY(!State.sendInProgress);
    QCOMPARE(sendBuffer(), QString());
    QCOMPARE(serviceLines(), QStringList{});
    QCOMPARE(State.PK_out, 0);

    CTableViewModelItem_Send gone = row(QStringLiteral("20261218u002.261218_140000"));
    ProcessDirect.checkForSendNewTlg(gone);
    QVERIFY(!State.sendInProgress);
    QCOMPARE(serviceLines(), (QStringList{QStringLiteral("Отправка файла: 20261218u002.261218_140000"),
                                          QStringLiteral("!Невозможно прочитать файл")}));
    QCOMPARE(State.PK_out, 0);

    const QString empty = QStringLiteral("20261218u003.261218_140000");
    queue(empty, QByteArray());
    CTableViewModelItem_Send e = row(empty);
    ProcessDirect.checkForSendNewTlg(e);
    QVERIFY(!State.sendInProgress);
    QVERIFY(QFile::exists(QStringLiteral("out/") + day + QLatin1Char('/') + empty));
}

// An unreadable queued file is reported once and listed among the failed files.
void TestDirect::unreadable()
{
    LORVI_AS_UNPRIVILEGED();
    const QString name = QStringLiteral("20261218u001.261218_140000");
    queue(name, "ЗЦЗЦ \r\nА\r\nНННН  ");
    QVERIFY(QFile::setPermissions(QStringLiteral("out/") + name, QFileDevice::Permissions()));
    CTableViewModelItem_Send r = row(name);
    ProcessDirect.checkForSendNewTlg(r);
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(serviceLines(), (QStringList{QStringLiteral("Отправка файла: ") + name,
                                          QStringLiteral("!Невозможно прочитать файл")}));
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.PK_out, 0);
    const OutputListing listing = listOutputDir(2);
    QCOMPARE(listing.queue.size(), 0);
    QCOMPARE(listing.failed.size(), 1);
    QVERIFY(QFile::setPermissions(QStringLiteral("out/") + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    clearUnreadable(name);
}

// The heartbeat hands a file over once its send-after time has passed, earliest first.
void TestDirect::handOverTiming()
{
    ProcedureRig rig;
    const QString now = QStringLiteral("20261218u001.261218_140509");
    const QString later = QStringLiteral("20261218u002.261218_140300");
    const QString earlier = QStringLiteral("20261218u003.261218_140200");
    queue(now, "ЗЦЗЦ \r\nСЕЙЧАС\r\nНННН  ");
    State.scanDirsCountdown = 0;
    rig.tick();
    QVERIFY(!State.sendInProgress);
    QCOMPARE(sendBuffer(), QString());

    setClock(QTime(14, 5, 10));
    rig.tick();
    QCOMPARE(State.sendFileName, now);

    queue(later, "ЗЦЗЦ \r\nПОЗЖЕ\r\nНННН  ");
    queue(earlier, "ЗЦЗЦ \r\nРАНЬШЕ\r\nНННН  ");
    // Not while the buffer is still going out.
    transmitted();
    sendBuffer() = QStringLiteral("X");
    rig.tick();
    QVERIFY(!State.sendInProgress);
    sendBuffer().clear();
    rig.tick();
    QCOMPARE(State.sendFileName, earlier);
    transmitted();
    rig.tick();
    QCOMPARE(State.sendFileName, later);
    transmitted();
    QCOMPARE(filesBelow(QStringLiteral("out")),
             (QStringList{day + QLatin1Char('/') + now, day + QLatin1Char('/') + later,
                          day + QLatin1Char('/') + earlier}));
    QCOMPARE(State.PK_out, 3);
}

void TestDirect::linkLost_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("taken");  // characters the line thread had taken when the link went
    QTest::addColumn<bool>("behind"); // a confirmation queued behind the file

    const QString u = QStringLiteral("20261218u001.261218_140000");
    const QString g = QStringLiteral("20261218g001.261218_140000");
    QTest::newRow("part gone, confirmation behind") << u << false << 9 << true;
    QTest::newRow("g, protected, part gone") << g << true << 9 << false;
    QTest::newRow("nothing gone yet") << u << false << 0 << true;
}

// The link goes while a file is on its way: the rest of its text leaves the send buffer (what
// was queued behind it stays), protected mode ends, the file stays queued with one error line,
// and after the reconnection it goes whole from its start and counts once.
void TestDirect::linkLost()
{
    QFETCH(QString, name);
    QFETCH(bool, enable);
    QFETCH(int, taken);
    QFETCH(bool, behind);
    Options.enableProtectedSend = enable;
    const QByteArray content("ЗЦЗЦ \r\nДЛИННЫЙ ТЕКСТ СООБЩЕНИЯ\r\nНННН  ");
    queue(name, content);
    CTableViewModelItem_Send r = row(name);
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(State.PK_out, 0);
    QString gone;
    {
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        gone = TlgThread.sendBuffer.getDataAndClear(taken);
    }
    if (behind)
        CProcessDirect::sendDirectText(confirmation1405);

    TlgThread.connected = false;
    if (!gone.isEmpty()) {
        QMutexLocker lock(&TlgThread.sentText.mutex);
        TlgThread.sentText.text += gone;
    }
    takeTransmittedText();
    takeLineState();
    QCOMPARE(sendBuffer(), behind ? confirmation1405 : QString());
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.sendFileName, QString());
    QVERIFY(!TlgThread.protectedMode);
    QCOMPARE(State.PK_out, 0);
    QCOMPARE(State.scanDirsCountdown, 0);
    QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{name});
    const QString lost = QStringLiteral("!Связь потеряна, отправка файла прервана, файл остается в очереди: ") + name;
    QCOMPARE(serviceLines().count(lost), 1);

    TlgThread.connected = true;
    sendBuffer().clear();
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(sendBuffer(), QString::fromUtf8(content));
    QCOMPARE(bool(TlgThread.protectedMode), enable);
    transmitted();
    QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{day + QLatin1Char('/') + name});
    QCOMPARE(State.PK_out, 1);

    // A link lost with no file on its way: nothing more.
    TlgThread.connected = false;
    takeLineState();
    QCOMPARE(serviceLines().count(lost), 1);
    QCOMPARE(State.PK_out, 1);
}

void TestDirect::linkLostAllHanded_data()
{
    QTest::addColumn<int>("channel");   // 0 line adapter, 1 TCP client
    QTest::addColumn<bool>("reported"); // the adapter reports it on the line before the drop
    QTest::newRow("adapter, on the line before the drop") << 0 << true;
    QTest::newRow("adapter, never reported on the line") << 0 << false;
    QTest::newRow("TCP, written to the link") << 1 << false;
}

// The last of a file handed over while the link is up, then the link goes. On the line adapter
// the file counts as sent only once the adapter reports it on the line; before that it stays
// the one going out, and lost with the link it goes again whole and counts once. On TCP the
// write counts, and the drop names the file so that the operator checks it with the station.
void TestDirect::linkLostAllHanded()
{
    QFETCH(int, channel);
    QFETCH(bool, reported);
    TlgThread.channelType = channel;
    const bool tcp = channel != 0;
    const QString name = QStringLiteral("20261218u001.261218_140000");
    const QByteArray content("ЗЦЗЦ \r\nТЕКСТ\r\nНННН  ");
    queue(name, content);
    CTableViewModelItem_Send r = row(name);
    ProcessDirect.checkForSendNewTlg(r);
    handedOver();
    QCOMPARE(bool(State.sendInProgress), !tcp);
    QCOMPARE(State.PK_out, tcp ? 1 : 0);
    QCOMPARE(serviceLines().filter(QStringLiteral(" переименован в ")).size(), tcp ? 1 : 0);
    if (reported) {
        onLine();
        QVERIFY(!State.sendInProgress);
        QCOMPARE(State.PK_out, 1);
    }

    // The drop: the pending report of what was never confirmed, then the line state.
    TlgThread.connected = false;
    takeTransmittedText();
    takeLineState();
    const bool sent = tcp || reported;
    QVERIFY(!State.sendInProgress);
    QCOMPARE(State.PK_out, sent ? 1 : 0);
    QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{sent ? day + QLatin1Char('/') + name : name});
    const QString interrupted = QStringLiteral("!Связь потеряна, отправка файла прервана, файл остается в очереди: ") + name;
    const QString check = QStringLiteral("!Связь потеряна вскоре после отправки файла, проверьте его получение: ") + name;
    QCOMPARE(serviceLines().count(interrupted), sent ? 0 : 1);
    QCOMPARE(serviceLines().count(check), tcp ? 1 : 0);
    if (sent)
        return;

    TlgThread.connected = true;
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(sendBuffer(), QString::fromUtf8(content));
    handedOver();
    QCOMPARE(State.PK_out, 0);
    onLine();
    QCOMPARE(State.PK_out, 1);
    QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{day + QLatin1Char('/') + name});
    QCOMPARE(serviceLines().filter(QStringLiteral(" переименован в ")).size(), 1);
}

void TestDirect::lostSoonAfterFiling_data()
{
    QTest::addColumn<int>("after"); // seconds from filing the first file to the drop
    QTest::addColumn<QString>("confirmed"); // what the station sent back meanwhile
    QTest::addColumn<bool>("early");  // ... while text queued behind the file still waited
    QTest::addColumn<bool>("named");
    // The keep-alive watch (TimeOut 8) and 5 s.
    QTest::newRow("at once") << 0 << QString() << false << true;
    QTest::newRow("at the end of the watch and 5 s") << 13 << QString() << false << true;
    QTest::newRow("later") << 14 << QString() << false << false;
    QTest::newRow("confirmed by the station") << 0 << confirmation1405 << false << false;
    QTest::newRow("confirmed, in pieces, register marks")
        << 3 << QStringLiteral("\r\nЗЦЗЦ |СООБЩЕНИЕ |ПРИНЯТО |НННН  1405\r\n") << false << false;
    QTest::newRow("confirmed before the file counted as sent") << 0 << confirmation1405 << true << false;
    QTest::newRow("a message of the station is no confirmation")
        << 0 << QStringLiteral("ЗЦЗЦ СООБЩЕНИЕ НЕ ПРИНЯТО НННН  ") << false << true;
}

// Over TCP the next file is on its way when the link goes: its error line names it, and one
// more names the file filed shortly before, which may not have reached the station either,
// unless the station has confirmed it.
void TestDirect::lostSoonAfterFiling()
{
    QFETCH(int, after);
    QFETCH(QString, confirmed);
    QFETCH(bool, early);
    QFETCH(bool, named);
    QList<CTableViewModelItem_Send> rows = firstOfTwoOverTcp();
    const QString first = rows[0].fileName;
    const QString second = rows[1].fileName;
    if (early) {
        // Written whole, and our confirmation of a message queued behind it before the report.
        QString text;
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            text = TlgThread.sendBuffer.getDataAndClear(TlgThread.sendBuffer.text.size());
        }
        CProcessDirect::sendDirectText(confirmation1405);
        TlgThread.sentText.text = text;
        takeTransmittedText();
        QCOMPARE(State.PK_out, 0);
        for (int i = 0; i < confirmed.size(); i += 7)
            fromLine(confirmed.mid(i, 7));
        transmitted();
    } else {
        transmitted();
        for (int i = 0; i < confirmed.size(); i += 7)
            fromLine(confirmed.mid(i, 7));
    }
    QCOMPARE(State.PK_out, 1);
    setClock(QTime(14, 5, 9).addSecs(after));
    ProcessDirect.checkForSendNewTlg(rows[1]);
    QVERIFY(State.sendInProgress);

    TlgThread.connected = false;
    takeLineState();
    const QString check = QStringLiteral("!Связь потеряна вскоре после отправки файла, проверьте его получение: ");
    QCOMPARE(serviceLines().filter(check),
             named ? QStringList{check + first} : QStringList());
    QCOMPARE(serviceLines().count(QStringLiteral("!Связь потеряна, отправка файла прервана, файл остается в очереди: ")
                                  + second),
             1);
    QCOMPARE(filesBelow(QStringLiteral("out")), (QStringList{day + QLatin1Char('/') + first, second}));
    QCOMPARE(State.PK_out, 1);

    // Said once: the next drop names nothing filed before.
    takeLineState();
    QCOMPARE(serviceLines().filter(check).size(), named ? 1 : 0);
}

// A station that confirms late: the confirmation of a file filed too long ago to be named is
// not taken for the file filed since, which a drop soon after still names.
void TestDirect::lateConfirmation()
{
    QList<CTableViewModelItem_Send> rows = firstOfTwoOverTcp();
    transmitted();
    setClock(QTime(14, 5, 30));
    ProcessDirect.checkForSendNewTlg(rows[1]);
    transmitted();
    QCOMPARE(State.PK_out, 2);
    fromLine(confirmation1405);

    TlgThread.connected = false;
    takeLineState();
    const QString check = QStringLiteral("!Связь потеряна вскоре после отправки файла, проверьте его получение: ");
    QCOMPARE(serviceLines().filter(check), QStringList{check + rows[1].fileName});
}

void TestDirect::confirmationOverdue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("left"); // characters of the file still in the send buffer when overdue
    const QString u = QStringLiteral("20261218u001.261218_140000");
    QTest::newRow("handed over whole") << u << false << 0;
    QTest::newRow("the adapter takes no more") << u << false << 5;
    QTest::newRow("g, protected") << QStringLiteral("20261218g001.261218_140000") << true << 0;
}

// On the line adapter a file whose report on the line is overdue is not sent: one error line,
// it goes again whole once the connection (ended for it) is back, and overdue a second time it
// stays queued and the program turns to manual mode. A later send of it starts afresh.
void TestDirect::confirmationOverdue()
{
    QFETCH(QString, name);
    QFETCH(bool, enable);
    QFETCH(int, left);
    Options.enableProtectedSend = enable;
    State.manual = false;
    const QString content = QStringLiteral("ЗЦЗЦ \r\nТЕКСТ\r\nНННН  ");
    queue(name, content.toUtf8());
    CTableViewModelItem_Send r = row(name);
    const auto sendAndOverdue = [&] {
        ProcessDirect.checkForSendNewTlg(r);
        QCOMPARE(sendBuffer(), content);
        QCOMPARE(bool(TlgThread.protectedMode), enable);
        QString rest;
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            rest = TlgThread.sendBuffer.text.right(left);
            TlgThread.sendBuffer.text.chop(left);
        }
        handedOver();
        {
            QMutexLocker lock(&TlgThread.sendBuffer.mutex);
            TlgThread.sendBuffer.text = rest;
        }
        QVERIFY(State.sendInProgress);
        TlgThread.confirmOverdue = true;
        takeTransmittedText();
        QVERIFY(!TlgThread.confirmOverdue);
        QVERIFY(!State.sendInProgress);
        QCOMPARE(State.sendFileName, QString());
        QCOMPARE(sendBuffer(), QString());
        QVERIFY(!TlgThread.protectedMode);
        QCOMPARE(State.PK_out, 0);
        QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{name});
    };
    const QString again = QStringLiteral("!Передача файла в линию не подтверждена адаптером, файл будет отправлен "
                                         "повторно после переподключения: ")
                          + name;
    const QString failed = QStringLiteral("!Передача файла в линию не подтверждена адаптером и после повторной "
                                          "отправки, файл остается в очереди: ")
                           + name;
    const QString lost = QStringLiteral("!Связь потеряна, отправка файла прервана, файл остается в очереди: ") + name;

    TlgThread.restartPending = false;
    sendAndOverdue();
    QCOMPARE(serviceLines().count(again), 1);
    QVERIFY(TlgThread.restartPending);
    QVERIFY(TlgThread.paused); // ending the connection does not start an unstarted thread
    // Not again on the connection that held it.
    ProcessDirect.checkForSendNewTlg(r);
    QCOMPARE(sendBuffer(), QString());
    QVERIFY(!State.sendInProgress);
    TlgThread.connected = false;
    takeLineState();
    QCOMPARE(serviceLines().count(lost), 0);
    TlgThread.connected = true;
    TlgThread.restartPending = false;

    sendAndOverdue();
    QCOMPARE(serviceLines().count(again), 1);
    QCOMPARE(serviceLines().count(failed), 1);
    QVERIFY(State.manual);
    QVERIFY(!TlgThread.restartPending);

    // Sent once more later (automatic mode back on): the first overdue again gives it another go,
    // a report on the line files it.
    State.manual = false;
    sendAndOverdue();
    QCOMPARE(serviceLines().count(again), 2);
    TlgThread.connected = false;
    takeLineState();
    TlgThread.connected = true;
    TlgThread.restartPending = false;
    ProcessDirect.checkForSendNewTlg(r);
    transmitted();
    QCOMPARE(State.PK_out, 1);
    QCOMPARE(filesBelow(QStringLiteral("out")), QStringList{day + QLatin1Char('/') + name});
    QCOMPARE(serviceLines().count(failed), 1);
    QCOMPARE(serviceLines().count(lost), 0);
}

QTEST_GUILESS_MAIN(TestDirect)
#include "tst_direct.moc"
