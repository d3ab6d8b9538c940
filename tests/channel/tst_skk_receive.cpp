// Channel-switching procedure: what it recognises in received text.
#include "skk_fixture.h"

#include "core/CUtils.h"

using skk::Fixture;

namespace {
const QString subscriberAO = QStringLiteral("\r\n#123456 АБОНЕНТ1\r\n");
// The centre's answerback of 20 characters, and the long one (above 80) it gives after a file.
const QString centreAO = QStringLiteral("\r\n#777 ЦКС МОСКВА 12");
QString centreLongAO()
{
    return QStringLiteral("\r\n#777 ЦКС МОСКВА ВАШ 001 НАШ 002 ПРИНЯТО 02.03 10.00 ")
           + QString(40, QLatin1Char('-'));
}
} // namespace

class TestSkkReceive : public QObject
{
    Q_OBJECT

    Fixture fx;
    QString name = QStringLiteral("20260302с001");

    // A call of an automatic attempt that has reached state with the answerback kind awaited.
    void callInState(int state, int waitAA, bool centre = false)
    {
        CTableViewModelItem_Send row =
            fx.queueFile(name, QStringLiteral("ТЕКСТ"), QStringLiteral("123456"), 3, centre);
        ProcessSKK.checkForSendNewTlg(row);
        QVERIFY(State.sendInProgress);
        Fixture::take();
        State.callActive = true;
        State.setCallDirection(2);
        State.callPhase = 0;
        State.waitTimeAfterCallEstablished = 0;
        State.AutoModeState = state;
        State.AutoModeWaitAA = waitAA;
        State.AutoModeWaitTimer = 10;
    }

    QString sentPath() const
    {
        return Options.pathOut + QLatin1Char('/') + fx.today() + QLatin1Char('/') + name
               + QStringLiteral(".000");
    }

private slots:
    void initTestCase() { fx.initProgram(); }
    void init() { fx.reset(); }

    void subscriberAnswerback_data();
    void subscriberAnswerback();
    void centreAnswerback_data();
    void centreAnswerback();
    void stationTime_data();
    void stationTime();
    void answerbackRequest_data();
    void answerbackRequest();
    void answerbackInCall_data();
    void answerbackInCall();
    void longSubscriberAnswerback();
    void centreAfterFile_data();
    void centreAfterFile();
    void hangUpAfterCentreConfirmed_data();
    void hangUpAfterCentreConfirmed();
    void noAnswerbackAsked();
    void incomingCallWithTelegrams();
    void refusals_data();
    void refusals();
    void encipheredTraffic();
    void networkAdapterLines();
    void adapterEvents();
    void idleTextIsCutBack();
};

void TestSkkReceive::subscriberAnswerback_data()
{
    QTest::addColumn<QString>("ao");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("noCheckText");
    QTest::addColumn<bool>("noCheckAbonent");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("number") << subscriberAO << "123456" << false << false << true;
    QTest::newRow("figures first") << "#\r\n123456 АБОНЕНТ1\r\n" << "123456" << false << false << true;
    QTest::newRow("other number") << "\r\n#999999 АБОНЕНТ1\r\n" << "123456" << false << false << false;
    QTest::newRow("other number, no subscriber check")
        << "\r\n#999999 АБОНЕНТ1\r\n" << "123456" << false << true << true;
    QTest::newRow("long number, six from its third") << subscriberAO << "84123456789" << false << false << true;
    QTest::newRow("no line start") << "123456 АБОНЕНТ1 ЛОРВ" << "123456" << false << true << false;
    QTest::newRow("no line start, no text check") << "123456 АБОНЕНТ1 ЛОРВ" << "123456" << true << false << true;
}

void TestSkkReceive::subscriberAnswerback()
{
    QFETCH(QString, ao);
    QFETCH(QString, number);
    QFETCH(bool, noCheckText);
    QFETCH(bool, noCheckAbonent);
    QFETCH(bool, accepted);
    Options.noCheckAOText = noCheckText;
    Options.noCheckAOAbonent = noCheckAbonent;
    QCOMPARE(CProcessSKK::testAbonentAO(ao, number), accepted);
}

void TestSkkReceive::centreAnswerback_data()
{
    QTest::addColumn<QString>("ao");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("noCheckText");
    QTest::addColumn<bool>("noCheckAbonent");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("01 and index, centre") << "\r\n#01 777 ЦКС МОСКВА" << "777001" << false << false << true;
    QTest::newRow("01, other index") << "\r\n#01 778 ЦКС МОСКВА" << "777001" << false << false << false;
    QTest::newRow("01, no centre word") << "\r\n#01 777 МОСКВА 1234" << "777001" << false << false << false;
    QTest::newRow("figures first, 01 and index") << "#\r\n01 777 МОСКВА 1234" << "777001" << false << false << true;
    QTest::newRow("index, then centre") << "\r\n#777 ЦКС МОСКВА 1234" << "777001" << false << false << true;
    QTest::newRow("centre, then index") << "\r\n#ЦКС 777 МОСКВА 1234" << "777001" << false << false << false;
    QTest::newRow("index twice") << "\r\n#МОСКВА 777777 12345" << "777001" << false << false << true;
    QTest::newRow("whole index") << "\r\n#МОСКВА 777001 12345" << "777001" << false << false << true;
    QTest::newRow("index first, no centre word") << "\r\n#777 МОСКВА 12345678" << "777001" << false << false << false;
    QTest::newRow("figures first, index first") << "#\r\n777 МОСКВА 12345678" << "777001" << false << false << true;
    QTest::newRow("other beginning") << "777 ЦКС МОСКВА 123456" << "777001" << false << true << false;
    QTest::newRow("19 characters") << "\r\n#777 ЦКС МОСКВА 1" << "777001" << true << true << false;
    QTest::newRow("no index") << "\r\n#01 777 ЦКС МОСКВА" << "" << false << false << false;
    QTest::newRow("no index, figures first") << "#\r\n777 ЦКС МОСКВА 1234" << "" << false << false << false;
    QTest::newRow("no index, no subscriber check") << "\r\n#01 777 ЦКС МОСКВА" << "" << false << true << true;
    QTest::newRow("no index, no text check") << "777 ЦКС МОСКВА 123456" << "" << true << false << true;
}

void TestSkkReceive::centreAnswerback()
{
    QFETCH(QString, ao);
    QFETCH(QString, index);
    QFETCH(bool, noCheckText);
    QFETCH(bool, noCheckAbonent);
    QFETCH(bool, accepted);
    Options.indexCKS = index;
    Options.noCheckAOText = noCheckText;
    Options.noCheckAOAbonent = noCheckAbonent;
    QCOMPARE(CProcessSKK::testCKSAO(ao), accepted);
    if (accepted) {
        // The long form of the same answerback needs 40 characters at least.
        const QString padded39 = ao + QString(39 - ao.size(), QLatin1Char(' '));
        QVERIFY(!CProcessSKK::testCKSLongAO(padded39));
        QVERIFY(CProcessSKK::testCKSLongAO(padded39 + QLatin1Char(' ')));
    }
}

void TestSkkReceive::stationTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("byFormat");
    const QString f = QStringLiteral("<> #hh.mm");
    QTest::newRow("time") << f << "\r\n #15.30\r\n" << true << true;
    QTest::newRow("text before it") << f << "ЫЫ\r\n\r\n #15.30\r\n" << true << true;
    QTest::newRow("letter for a digit") << f << "\r\n #1Б.30\r\n" << false << false;
    QTest::newRow("no blank") << f << "\r\n#15.30\r\n" << false << false;
    QTest::newRow("DF") << f << "\r\n&DF" << true << false;
    QTest::newRow("national letters alike") << "<>ВРЕМЯ hh.mm" << "\r\nЖЖЖЖЖ 15.30\r\n" << true << true;
    QTest::newRow("no format, figures") << "" << "\r\n#15" << true << false;
    QTest::newRow("no format, first figures not a time") << "" << "\r\n#1Ы #15" << false << false;
    QTest::newRow("no format, DF") << "" << "&DF" << true << false;
    QTest::newRow("the far side asks") << f << "ЖЖ#*" << true << false;
}

void TestSkkReceive::stationTime()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(bool, confirmed);
    QFETCH(bool, byFormat);
    Options.timeFormat = format;
    Options.writeDebugToProtocol = true;
    State.callPhase = 5;
    State.waitTimeAfterCallEstablished = 60;
    Fixture::rx(text);
    QCOMPARE(State.callPhase, confirmed ? 6 : 5);
    QCOMPARE(Fixture::protocol().contains(QStringLiteral("Время распознано")), byFormat);
    // A request is answered with the own answerback.
    QCOMPARE(Fixture::take(), text.contains(QStringLiteral("#*")) ? QStringLiteral("#\r\n654321 ЛОРВИ") : QString());
    if (confirmed) {
        fx.tick();
        QCOMPARE(State.callDirection, 2);
        QCOMPARE(State.callResult, 1);
    }
}

void TestSkkReceive::answerbackRequest_data()
{
    QTest::addColumn<int>("pause");
    QTest::addColumn<bool>("stopping");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<QString>("atOnce");
    QTest::addColumn<QString>("twoSecondsLater");
    const QString ao = QStringLiteral("#\r\n654321 ЛОРВИ");
    QTest::newRow("at once") << 0 << false << false << ao << "";
    QTest::newRow("at once while stopping") << 0 << true << false << ao << "";
    QTest::newRow("delayed") << 2 << false << false << "" << ao;
    QTest::newRow("delayed while stopping") << 2 << true << false << "" << "";
    QTest::newRow("ignored") << 0 << false << true << "" << "";
}

void TestSkkReceive::answerbackRequest()
{
    QFETCH(int, pause);
    QFETCH(bool, stopping);
    QFETCH(bool, ignore);
    QFETCH(QString, atOnce);
    QFETCH(QString, twoSecondsLater);
    Options.callTimingSets[0].Pause_Before_Send_AA = pause;
    State.stopCountdown = stopping ? 5 : 0;
    State.ignoreAO = ignore;
    Fixture::rx(QStringLiteral("#*"));
    QCOMPARE(Fixture::take(), atOnce);
    fx.tick();
    QCOMPARE(Fixture::take(), QString());
    fx.tick();
    QCOMPARE(Fixture::take(), twoSecondsLater);
    // An unanswered request stays in the text only while answerbacks are suppressed.
    QCOMPARE(ProcessSKK.Receive.contains(QStringLiteral("#*")), ignore);
}

void TestSkkReceive::answerbackInCall_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("waitAA");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("timerAfter");
    QTest::addColumn<QString>("line");
    QTest::newRow("subscriber") << 5 << 7 << false << subscriberAO << 6 << 4 << "";
    QTest::newRow("subscriber, beginning only") << 4 << 7 << false << "\r\n#12" << 5 << 13 << "";
    QTest::newRow("subscriber, asked once") << 3 << 7 << false << "\r\n#12" << 5 << 9 << "";
    QTest::newRow("wrong subscriber") << 5 << 7 << false << "\r\n#999999 АБОНЕНТ1\r\n" << 0 << 0
                                      << "Неправильный АО";
    QTest::newRow("centre") << 5 << 9 << true << centreAO << 6 << 4 << "";
    QTest::newRow("wrong centre") << 5 << 9 << true << "\r\n#555 ЦКС МОСКВА 12" << 0 << 0
                                  << "Неправильный АО ЦКС";
    QTest::newRow("request while the own answerback is due") << 6 << 0 << false << "#*" << 6 << 1 << "";
}

void TestSkkReceive::answerbackInCall()
{
    QFETCH(int, state);
    QFETCH(int, waitAA);
    QFETCH(bool, centre);
    QFETCH(QString, text);
    QFETCH(int, stateAfter);
    QFETCH(int, timerAfter);
    QFETCH(QString, line);
    callInState(state, waitAA, centre);
    Fixture::rx(text);
    QCOMPARE(State.AutoModeState, stateAfter);
    QCOMPARE(State.AutoModeWaitTimer, timerAfter);
    if (stateAfter == 6 && waitAA != 0) {
        QCOMPARE(State.AutoModeWaitAA, 0);
        QCOMPARE(ProcessSKK.Receive, QString());
    }
    if (!line.isEmpty()) {
        QVERIFY(Fixture::protocol().contains(line));
        QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    }
    // The own answerback is never sent in reply to a request here.
    QVERIFY(!Fixture::take().contains(QStringLiteral("654321")));
}

void TestSkkReceive::longSubscriberAnswerback()
{
    callInState(5, 7);
    Fixture::rx(QStringLiteral("\r\n#123456 CXEMA RU&1"));
    QCOMPARE(State.AutoModeWaitAA, 8);
    QCOMPARE(State.AutoModeWaitTimer, 12 + 60);
    QCOMPARE(State.AutoModeState, 5);
    Fixture::rx(QStringLiteral("23 ЗАВОД ЛОРВИ CXEMA RU&>"));
    QCOMPARE(State.AutoModeState, 6);
    QCOMPARE(State.AutoModeWaitAA, 0);
    QCOMPARE(State.receivedAO, QStringLiteral("\r\n#123456 CXEMA RU&123 ЗАВОД ЛОРВИ CXEMA RU&"));
    QCOMPARE(ProcessSKK.Receive, QStringLiteral(">"));
}

void TestSkkReceive::centreAfterFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noSendAO");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("line");
    QTest::newRow("long answerback") << centreLongAO() << false << true << 16 << 2 << "Получен АО от ЦКС ";
    QTest::newRow("long answerback, no own") << centreLongAO() << true << true << 17 << 2 << "Получен АО от ЦКС ";
    QTest::newRow("message in its place")
        << "\r\n#" + QString(80, QLatin1Char('-')) + "ЗЦЗЦ СЛУЖЕБНАЯ НННН  " << false << false << 15 << 2 << "";
    QTest::newRow("wrong long answerback")
        << "\r\n#555 " + QString(80, QLatin1Char('-')) << false << false << 0 << 0
        << "Неправильный длинный АО ЦКС";
    QTest::newRow("short, then a request") << centreAO + "#*" << false << true << 16 << 2
                                           << "Зафиксирован АО от ЦКС (Запрос АО)";
}

void TestSkkReceive::centreAfterFile()
{
    QFETCH(QString, text);
    QFETCH(bool, noSendAO);
    QFETCH(bool, completed);
    QFETCH(int, stateAfter);
    QFETCH(int, tries);
    QFETCH(QString, line);
    Options.SKK_noSendCKSAOAfterSendFile = noSendAO;
    callInState(15, 10, true);
    Fixture::rx(text);
    QCOMPARE(QFile::exists(sentPath()), completed);
    QCOMPARE(State.AutoModeState, stateAfter);
    if (!line.isEmpty())
        QVERIFY2(Fixture::protocol().contains(line), qPrintable(Fixture::protocol()));
    if (!completed)
        QCOMPARE(Fixture::recordOf(name).tries, tries);
    else
        QVERIFY(!QFile::exists(Options.pathOut + QLatin1Char('/') + name + QStringLiteral(".dat")));
}

void TestSkkReceive::hangUpAfterCentreConfirmed_data()
{
    QTest::addColumn<bool>("lineLost");
    QTest::addColumn<bool>("quietCheck");
    QTest::newRow("quiet line for two seconds") << false << true;
    QTest::newRow("hang-up at once") << false << false;
    QTest::newRow("line lost at once") << true << false;
}

void TestSkkReceive::hangUpAfterCentreConfirmed()
{
    QFETCH(bool, lineLost);
    QFETCH(bool, quietCheck);
    callInState(15, 10, true);
    Fixture::rx(centreAO + QStringLiteral("\r\n"));
    QVERIFY(!QFile::exists(sentPath())); // the short form waits for a quiet line
    if (quietCheck) {
        fx.tick(2);
        QVERIFY(!QFile::exists(sentPath()));
        fx.tick();
        QVERIFY(QFile::exists(sentPath()));
        QCOMPARE(State.AutoModeState, 16);
        QVERIFY(Fixture::protocol().contains(QStringLiteral("Зафиксирован АО от ЦКС (2сек)")));
        return;
    }
    if (lineLost)
        ProcessSKK.clearSKKConnection();
    else
        Fixture::rx(QStringLiteral("@H"));
    // Confirmed before the call ended: filed away, never sent again.
    QVERIFY(QFile::exists(sentPath()));
    QVERIFY(!QFile::exists(Options.pathOut + QLatin1Char('/') + name + QStringLiteral(".dat")));
    QCOMPARE(State.AutoModeState, 0);
    QCOMPARE(State.PK_out, 1);
}

void TestSkkReceive::noAnswerbackAsked()
{
    Options.afterConnectAskAO = false;
    CTableViewModelItem_Send row =
        fx.queueFile(name, QStringLiteral("Т"), QStringLiteral("123456"), 3);
    ProcessSKK.checkForSendNewTlg(row);
    Fixture::take();
    Fixture::rx(QStringLiteral("@E\r\n #10.00\r\n"));
    QString sent;
    QVERIFY(fx.tickUntilState(5, 3, &sent));
    QCOMPARE(State.AutoModeWaitAA, 7);
    QVERIFY(fx.tickUntilState(0, 13, &sent));
    QCOMPARE(sent, QStringLiteral("@H"));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Автоответ не распознан")));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("АО не распознан")));
    QCOMPARE(Fixture::recordOf(name).info, QStringLiteral("Нет ответа"));
}

void TestSkkReceive::incomingCallWithTelegrams()
{
    Options.soundSKKInConnectType = 1;
    Options.soundSKKInConnectFile = QStringLiteral("ring.wav");
    Options.markNewFilesInInp = true;
    Fixture::rx(QStringLiteral("@C"));
    QCOMPARE(State.callDirection, 1);
    QVERIFY(State.callActive);
    QCOMPARE(State.tlgMode, 2);
    QCOMPARE(Fixture::take(), QStringLiteral("@E"));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Входящий вызов")));
    QCOMPARE(fx.soundBackend->players.size(), 1);
    QCOMPARE(fx.soundBackend->players.at(0)->fileName.section(QLatin1Char('/'), -1), QStringLiteral("ring.wav"));

    const QString dir = Options.pathInp + QLatin1Char('/') + fx.today() + QLatin1Char('/');
    // A file of that name is there already: the telegram takes the next free name.
    QDir().mkpath(dir);
    QFile taken(dir + fx.today() + QStringLiteral("_001"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();

    const QString first = QStringLiteral("ЗЦЗЦ 1 ПЕРВАЯ НННН  ");
    const QString second = QStringLiteral("ЗЦЗЦ 2 ВТОРАЯ НННН  ");
    Fixture::rx(QStringLiteral("ШУМ ") + first.left(10));
    QVERIFY(!QFile::exists(dir + fx.today() + QStringLiteral("_000")));
    Fixture::rx(first.mid(10) + second);
    QFile f1(dir + fx.today() + QStringLiteral("_000"));
    QVERIFY(f1.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f1.readAll()), first);
    QFile f2(dir + fx.today() + QStringLiteral("_001-2"));
    QVERIFY(f2.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f2.readAll()), second);
    QCOMPARE(State.PK_in, 2);
    QCOMPARE(Fixture::savedCounter("PK_in"), 2);
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Телеграмма сохранена в файл: ") + f1.fileName()));

    // The far side hangs up; the connection is filed in the input directory.
    Options.soundSKKInConnectMessageSaveType = 1;
    Options.soundSKKInConnectMessageSaveFile = QStringLiteral("saved.wav");
    fx.soundBackend->players.at(0)->finished = true;
    State.connectionText = first + second;
    Fixture::rx(QStringLiteral("@H"));
    QVERIFY(Fixture::protocol().contains(QStringLiteral("Входящий отбой")));
    QCOMPARE(State.callDirection, 0);
    QFile conn(dir + QStringLiteral("s100000_"));
    QVERIFY(conn.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(conn.readAll()), first + second);
    QCOMPARE(State.SKK_in, 1);
    QCOMPARE(Fixture::savedCounter("SKK_in"), 1);
    QCOMPARE(fx.soundBackend->players.size(), 2);
    QCOMPARE(fx.soundBackend->players.at(1)->fileName.section(QLatin1Char('/'), -1), QStringLiteral("saved.wav"));
}

void TestSkkReceive::refusals_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("info");
    QTest::newRow("centre") << true << "ЗЦЗЦ АБОНЕНТ НЕ ЗАРЕГИСТРИРОВАН НННН  "
                            << "Абонент не зарегистрирован на ЦКС";
    QTest::newRow("centre, one word") << true << "|ЗЦЗЦ АБОНЕНТ НЕЗАРЕГИСТРИРОВАН НННН  "
                                      << "Абонент не зарегистрирован на ЦКС";
    QTest::newRow("subscriber") << false << "ЗЦЗЦ ПРОВЕРЬТЕ СВОЙ АВТООТВЕТ НННН  " << "Файл не отправлен";
}

void TestSkkReceive::refusals()
{
    QFETCH(bool, centre);
    QFETCH(QString, text);
    QFETCH(QString, info);
    callInState(11, 0, centre);
    Fixture::rx(text);
    QCOMPARE(State.AutoModeState, 0);
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
    const CFileInfo record = Fixture::recordOf(name);
    QCOMPARE(record.tries, 0);
    QCOMPARE(record.info, info);
    QCOMPARE(Fixture::protocol().contains(QStringLiteral("Прием прерван ЦКС")), centre);
    // A refusal is no telegram.
    QCOMPARE(State.PK_in, 0);
}

void TestSkkReceive::encipheredTraffic()
{
    Fixture::rx(QStringLiteral("@C"));
    Fixture::take();
    Fixture::rx(QStringLiteral(" КРПТ КРПТ КРПТ ЮЮЮЮЮЮЮЮЮ"));
    QVERIFY(State.ignoreAO);
    QCOMPARE(Fixture::take(), QStringLiteral("\r\n|АО ВЫКЛ"));
    Fixture::rx(QStringLiteral("ХЖЭ#*ЪЫ"));
    QCOMPARE(Fixture::take(), QString());
    Fixture::rx(QStringLiteral("НННН  "));
    QVERIFY(!State.ignoreAO);
    QCOMPARE(Fixture::take(), QStringLiteral("\r\n|АО ВКЛ"));
}

void TestSkkReceive::networkAdapterLines()
{
    Options.TcpMode = true;
    Fixture::rx(QStringLiteral("ТОЧКА ДОСТУПА КАНАЛ: 12-345678 ГОТОВ"));
    QCOMPARE(State.channelName, QString()); // waits for its line end
    Fixture::rx(QStringLiteral("\n=>НОМЕР ПРИНЯТ\n"));
    QCOMPARE(State.channelName, QStringLiteral("12-345678"));
    QVERIFY(!ProcessSKK.Receive.contains(QStringLiteral("ПРИНЯТ")));

    Fixture::rx(QStringLiteral("!>ВЫЗОВ"));
    QCOMPARE(State.callDirection, 0);
    Fixture::rx(QStringLiteral("\n"));
    QCOMPARE(State.callDirection, 1);
    QVERIFY(State.callActive);
    QCOMPARE(Fixture::take(), QStringLiteral("@E"));

    // The network adapter's hang-up line ends the call.
    State.connectionText = QStringLiteral("КОРОТКО");
    Fixture::rx(QStringLiteral("!>ОТБОЙ"));
    QCOMPARE(State.callDirection, 1);
    Fixture::rx(QStringLiteral("\n"));
    QCOMPARE(State.callDirection, 0);
    QCOMPARE(Fixture::take(), QStringLiteral("@H"));
}

void TestSkkReceive::adapterEvents()
{
    Fixture::rx(QStringLiteral("@I"));
    QCOMPARE(ProcessSKK.Receive, QString());
    // "@S" starts the set-up watch when none runs...
    Fixture::rx(QStringLiteral("@S"));
    QCOMPARE(State.callPhase, 5);
    QCOMPARE(State.waitTimeAfterCallEstablished, 60);
    QCOMPARE(ProcessSKK.Receive, QString());
    // ... and is left for the set-up tests while one does.
    Fixture::rx(QStringLiteral("@S"));
    QCOMPARE(ProcessSKK.Receive, QStringLiteral("@S"));
    ProcessSKK.Receive.clear();

    State.callPhase = 1;
    Fixture::rx(QStringLiteral("@E"));
    QCOMPARE(State.callPhase, 5);
    QVERIFY(State.callActive);
}

void TestSkkReceive::idleTextIsCutBack()
{
    Fixture::rx(QString(250, QChar(0x0425)));
    QCOMPARE(ProcessSKK.Receive.size(), 250);
    Fixture::rx(QString(10, QChar(0x0416)));
    QCOMPARE(ProcessSKK.Receive.size(), 200);
    QVERIFY(ProcessSKK.Receive.endsWith(QString(10, QChar(0x0416))));
}

QTEST_GUILESS_MAIN(TestSkkReceive)
#include "tst_skk_receive.moc"
