// Channel-switching procedure: sent files filed away, calls cleared with their connection
// records, and the debug lines.
#include "skk_fixture.h"

using skk::Fixture;

class TestSkkComplete : public QObject
{
    Q_OBJECT

    Fixture fx;

    QString queued(const QString &name)
    {
        fx.queueFile(name, QStringLiteral("ТЕКСТ ") + name, QStringLiteral("123456"), 2);
        State.sendInProgress = true;
        State.sendFileName = name;
        State.sendFileInfo = Fixture::recordOf(name);
        State.sendFileText = QStringLiteral("ТЕКСТ ") + name;
        return Options.pathOut + QLatin1Char('/') + name;
    }

    QString sentDir() const { return Options.pathOut + QLatin1Char('/') + fx.today() + QLatin1Char('/'); }

    // An outgoing call that is up, with its connection text.
    void outgoingCall(const QString &text)
    {
        State.callActive = true;
        State.setCallDirection(2);
        State.connectionText = text;
    }

private slots:
    void initTestCase() { fx.initProgram(); }
    void init() { fx.reset(); }

    void sentFilesAreNumbered();
    void sentFileThatCannotMove();
    void completingWithoutFile();
    void connectionFiles_data();
    void connectionFiles();
    void networkAdapterLinesTrimmed();
    void connectionNameTaken();
    void clearingWithoutCall();
    void debugLines();
};

void TestSkkComplete::sentFilesAreNumbered()
{
    Options.markNewFilesInOut = true;
    // The first file of the day ends in .000, the next in .001; a taken name steps on.
    const QString a = queued(QStringLiteral("20260302с001"));
    ProcessSKK.compliteSKKFileSendedInAutoMode();
    QVERIFY(QFile::exists(sentDir() + QStringLiteral("20260302с001.000_")));
    QVERIFY(!QFile::exists(a));
    QVERIFY(!QFile::exists(a + QStringLiteral(".dat")));
    QCOMPARE(State.PK_out, 1);
    QCOMPARE(Fixture::savedCounter("PK_out"), 1);
    QCOMPARE(State.scanDirsCountdown, 0);
    QVERIFY(State.sendFileName.isEmpty());
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Файл 20260302с001 отправлен")));

    QFile taken(sentDir() + QStringLiteral("20260302с002.001"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    queued(QStringLiteral("20260302с002"));
    ProcessSKK.compliteSKKFileSendedInAutoMode();
    QFile moved(sentDir() + QStringLiteral("20260302с002.001-2_"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(moved.readAll()), QStringLiteral("ТЕКСТ 20260302с002"));
    QCOMPARE(taken.size(), 0);
    QCOMPARE(State.PK_out, 2);
}

void TestSkkComplete::sentFileThatCannotMove()
{
    const QString a = queued(QStringLiteral("20260302с001"));
    // Today's output directory cannot be made: a file holds its name.
    QFile blocker(Options.pathOut + QLatin1Char('/') + fx.today());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProcessSKK.compliteSKKFileSendedInAutoMode();
    QVERIFY(QFile::exists(a));
    const CFileInfo record = Fixture::recordOf(QStringLiteral("20260302с001"));
    QCOMPARE(record.tries, 0);
    QCOMPARE(record.info, QStringLiteral("Отправлен, не перемещен"));
    QVERIFY(State.manual);
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Ошибка переименования файла 20260302с001")));
    QCOMPARE(State.PK_out, 1);

    // The end of the attempt keeps that record.
    State.AutoModeState = 18;
    ProcessSKK.clearAutoMode();
    QCOMPARE(Fixture::recordOf(QStringLiteral("20260302с001")).info, QStringLiteral("Отправлен, не перемещен"));
}

void TestSkkComplete::completingWithoutFile()
{
    ProcessSKK.compliteSKKFileSendedInAutoMode();
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Попытка отметить отсутствующий файл отправленым")));
    QCOMPARE(State.PK_out, 0);
    QVERIFY(QDir(Options.pathOut).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestSkkComplete::connectionFiles_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saved");
    QTest::newRow("outgoing, 39") << 2 << 39 << false;
    QTest::newRow("outgoing, 40") << 2 << 40 << true;
    QTest::newRow("incoming, 39") << 1 << 39 << false;
    QTest::newRow("incoming, 40") << 1 << 40 << true;
}

void TestSkkComplete::connectionFiles()
{
    QFETCH(int, direction);
    QFETCH(int, length);
    QFETCH(bool, saved);
    const QString text = QStringLiteral("|ЗЦЗЦ <>") + QString(length - 8, QChar(0x0416));
    State.callActive = true;
    State.setCallDirection(direction);
    State.connectionText = text;
    const int skkOut = State.SKK_out;
    ProcessSKK.clearSKKConnection();
    const QString dir = (direction == 2 ? Options.pathOut : Options.pathInp) + QLatin1Char('/')
                        + fx.today() + QStringLiteral("/s100000");
    QFile f(dir);
    QCOMPARE(f.exists(), saved);
    if (saved) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), text);
        QVERIFY(Fixture::protocol().contains(QStringLiteral("Соединение сохранено в файл: ") + dir));
    }
    // An incoming connection counts when it is filed; an outgoing one counted when it was made.
    QCOMPARE(State.SKK_in, direction == 1 && saved ? 1 : 0);
    QCOMPARE(State.SKK_out, skkOut);
    QCOMPARE(State.callDirection, 0);
    QVERIFY(State.connectionText.isEmpty());
    QCOMPARE(State.scanDirsCountdown, 0);
}

void TestSkkComplete::networkAdapterLinesTrimmed()
{
    Options.TcpMode = true;
    const QString talk = QStringLiteral("ЗЦЗЦ 12 ТЕКСТ ТЕЛЕГРАММЫ ДЛЯ ПРОВЕРКИ ОБРЕЗКИ НННН  ");
    outgoingCall(QStringLiteral("=>НОМЕР ПРИНЯТ\r\n=>СОЕДИНЕНИЕ УСТАНОВЛЕНО\r") + talk
                 + QStringLiteral("\r\n!>ОТБОЙ\r\n"));
    ProcessSKK.clearSKKConnection();
    QFile f(Options.pathOut + QLatin1Char('/') + fx.today() + QStringLiteral("/s100000"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), talk + QStringLiteral("\r"));
}

void TestSkkComplete::connectionNameTaken()
{
    const QString text(45, QChar(0x0416));
    outgoingCall(text);
    ProcessSKK.clearSKKConnection();
    outgoingCall(text + QStringLiteral("2"));
    ProcessSKK.clearSKKConnection();
    QFile second(Options.pathOut + QLatin1Char('/') + fx.today() + QStringLiteral("/s100000-2"));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(second.readAll()), text + QStringLiteral("2"));
}

void TestSkkComplete::clearingWithoutCall()
{
    {
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        TlgThread.sendBuffer.text = QStringLiteral("ОСТАТОК ФАЙЛА");
    }
    State.callPhase = 5;
    State.waitTimeAfterCallEstablished = 30;
    State.callActive = true;
    State.sendInProgress = true;
    State.sendFileName = QStringLiteral("20260302с001");
    State.AutoModeState = 12;
    State.AutoModeWaitTimer = 7;
    State.receivedAO = QStringLiteral("АО");
    int updates = 0;
    QMetaObject::Connection c = QObject::connect(&ProcessSKK, &CProcessSKK::updateTlgModeInterface,
                                                 [&updates] { ++updates; });
    ProcessSKK.clearSKKConnection();
    QObject::disconnect(c);
    // The rest of a cut file never goes out later.
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    QCOMPARE(State.callPhase, 0);
    QCOMPARE(State.waitTimeAfterCallEstablished, 0);
    QVERIFY(!State.callActive);
    QVERIFY(!State.sendInProgress);
    QVERIFY(State.sendFileName.isEmpty());
    QVERIFY(State.receivedAO.isEmpty());
    QCOMPARE(State.AutoModeState, 0);
    QCOMPARE(State.AutoModeWaitTimer, 7);
    QCOMPARE(State.autoPause, 5);
    QCOMPARE(State.scanDirsCountdown, 10); // no call was up: nothing more
    QCOMPARE(updates, 1);
}

void TestSkkComplete::debugLines()
{
    ProcessSKK.Receive = QStringLiteral("ЫЫ");
    State.AutoModeWaitTimer = 3;
    State.AutoModeState = 15;
    State.AutoModeWaitAA = 10;
    State.callNumberResult = 2;
    State.waitTimeAfterCallEstablished = 0;
    ProcessSKK.debugInfoToLog();
    QStringList texts;
    for (const QString &line : qAsConst(Log.lines)) {
        if (!line.isEmpty())
            texts << line.mid(10); // type mark, "hh:mm:ss", blank
    }
    QCOMPARE(texts, QStringList({QStringLiteral("Receive=ЫЫ"), QStringLiteral("AutoModeWaitTimer=3"),
                                 QStringLiteral("AutoModeState=15"), QStringLiteral("AutoModeWaitAA=10"),
                                 QStringLiteral("callNumberResult=2"),
                                 QStringLiteral("waitTimeAfterCallEstablished=0")}));
}

QTEST_GUILESS_MAIN(TestSkkComplete)
#include "tst_skk_complete.moc"
