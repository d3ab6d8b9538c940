// The network adapter's configuration exchange against the simulated adapter (tools/sim/vdn3),
// and the change set of a write with its checks.

#include <QtTest>

#include <QSerialPort>

#include "maintenance/CVDNConfig.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/SimPeer.h"

namespace {

const QString kSN = QStringLiteral("30000001");

// The peer with the adapter's serial number in the port list, and a port through the class.
struct Adapter
{
    SimPeer peer;
    // Owned here and null until start() has a running peer, so the destructor may delete it in
    // either case.
    CFixedPortEnumerator *ports = nullptr;
    // Must be declared before cfg, which is constructed on it; members are built in declaration
    // order and destroyed in reverse.
    QSerialPort port;
    CVDNConfig cfg{port};
    QString portName;

    explicit Adapter(const QStringList &args) : peer(QStringLiteral(LORVI_SIM_DIR "/vdn3"), args) {}
    // The enumerator is taken out of use before it is deleted, or CPortEnumerator would keep a
    // pointer to freed memory.
    ~Adapter()
    {
        port.close();
        CPortEnumerator::setCurrent(nullptr);
        delete ports;
    }
    bool start()
    {
        if (!peer.start())
            return false;
        // The listed number is 30000001A1 while the port is asked for as 30000001, so each start
        // also checks that the extra characters do not hinder the lookup. The endpoint is read
        // only after the peer has started.
        ports = new CFixedPortEnumerator({{peer.endpoint(), kSN + QStringLiteral("A1")}});
        CPortEnumerator::setCurrent(ports);
        return cfg.takePort(kSN, &portName, 1) == CVDNConfig::PortReady;
    }
};

// cfgDataStr is global and outlives a test. init() calls this before every data row, so no row can
// pass on values that an earlier one read.
void clearTable()
{
    for (QString &s : cfgDataStr)
        s.clear();
}

}  // namespace

// There are two kinds of test here. Those with an Adapter run the exchange over a port against the
// simulated peer and count what the peer reports. The others call the parsing, framing and change
// set functions directly and need no peer. Both go through the global cfgDataStr table, which
// init() empties first.
class TestVDNConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CVDNConfig::timeDivisor = 10; }
    void init() { clearTable(); }

    void readReplies_data();
    void readReplies();
    void lateAnswerIsNotGlued();
    void lookupRules_data();
    void lookupRules();
    void portLookup();
    void frames();
    void writeUpdatesEntriesOnlyWhenSent();
    void closingByte();
    void changeSet_data();
    void changeSet();
    void macRule_data();
    void macRule();
};

void TestVDNConfig::readReplies_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("requests");
    QTest::newRow("whole") << QStringList() << true << 1;
    // each piece within 500 ms of the last: one request, however long it takes
    QTest::newRow("pieces") << QStringList{"--mode", "pieces", "--pieces", "4", "--piece-ms", "350"} << true << 1;
    QTest::newRow("third request answered") << QStringList{"--answer-from", "3"} << true << 3;
    // Silence is met with three requests before the read gives up.
    QTest::newRow("silent") << QStringList{"--mode", "silent"} << false << 3;
    // Bytes that keep coming prevent a repeated request, so there is just one, and the read has to
    // end by its overall time limit.
    QTest::newRow("endless") << QStringList{"--mode", "endless"} << false << 1;
}

void TestVDNConfig::readReplies()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(int, requests);
    Adapter a(args);
    QVERIFY2(a.start(), qPrintable(a.peer.errorText()));
    QList<int> seen;
    QByteArray reply;
    QElapsedTimer t;
    t.start();
    // The callback runs once for each request sent, so its count must agree with the number of
    // requests the peer saw.
    QCOMPARE(a.cfg.read(&reply, [&](int n) { seen.append(n); }), ok);
    // The limit for a whole reply plus 2 s of slack. It matters most for the endless row, where
    // the data itself never ends the read.
    QVERIFY(t.elapsed() < CVDNConfig::maxReplyMs + 2000);
    // Lets the peer's last report lines arrive before they are counted.
    a.peer.pump(100);
    QCOMPARE(a.peer.linesFrom(QStringLiteral("request")).size(), requests);
    QCOMPARE(seen.size(), requests);
    if (!ok) {
        // A failed read hands back nothing, not even the part received so far.
        QVERIFY(reply.isEmpty());
        return;
    }
    QVERIFY(CVDNConfig::fill(reply));
    QCOMPARE(cfgDataStr[CVDNConfig::V], QStringLiteral("1"));
    QCOMPARE(cfgDataStr[CVDNConfig::Ver], QStringLiteral("250101"));
    QCOMPARE(cfgDataStr[CVDNConfig::EthSpd], QStringLiteral("7"));
    QCOMPARE(cfgDataStr[CVDNConfig::HttpAccess], QStringLiteral("192.168.0.0/24"));
    QCOMPARE(cfgDataStr[CVDNConfig::Sn], QStringLiteral("30000001"));
    // the port stays open for the next exchange
    QVERIFY(a.port.isOpen());
}

// An answer that comes after the request was repeated is taken alone, not glued to the next.
void TestVDNConfig::lateAnswerIsNotGlued()
{
    // 650 ms is longer than the 500 ms allowed between pieces, so the request is repeated before
    // the first answer arrives, and two answers come in for one read.
    Adapter a({"--delay-ms", "650"});
    QVERIFY2(a.start(), qPrintable(a.peer.errorText()));
    QByteArray reply;
    QVERIFY(a.cfg.read(&reply));
    // One opening brace means one object; two answers glued together would give two.
    QCOMPARE(reply.count('{'), 1);
    QVERIFY(CVDNConfig::fill(reply));
    QCOMPARE(cfgDataStr[CVDNConfig::Sn], QStringLiteral("30000001"));
    // the second answer, still on its way, is discarded by the next read
    QVERIFY(a.cfg.read(&reply));
    QCOMPARE(reply.count('{'), 1);
}

void TestVDNConfig::lookupRules_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("expect");  // v, ver, eth_spd, local_port
    QTest::newRow("plain") << QByteArray("{v:\"1\",ver:\"260601\",eth_spd:7,local_port:5000}") << true
                           << QStringList{"1", "260601", "7", "5000"};
    // Order matters for v: when ver stands first, v comes out empty although the reply carries it,
    // while ver and eth_spd are still read.
    QTest::newRow("ver before v") << QByteArray("{ver:\"260601\",v:\"1\",eth_spd:7}") << true
                                  << QStringList{"", "260601", "7", ""};
    QTest::newRow("blanks") << QByteArray("{ v : \"1\" , ver : \"2\" , eth_spd : 3 , local_port : 4 }") << true
                            << QStringList{"1", "2", "3", "4"};
    // A negative number is read as empty, while a number in quotes is accepted, so local_port
    // gives 80.
    QTest::newRow("negative and string number") << QByteArray("{v:\"1\",eth_spd:-1,local_port:\"80\"}") << true
                                                << QStringList{"1", "", "", "80"};
    // Keys are recognised only without quotes, so strict JSON fills nothing.
    QTest::newRow("quoted keys") << QByteArray("{\"v\":\"1\",\"ver\":\"2\"}") << false << QStringList();
    QTest::newRow("no brace") << QByteArray("v:\"1\",ver:\"2\"}") << false << QStringList();
    QTest::newRow("no key") << QByteArray("{foo:1}") << false << QStringList();
}

// A reply that fills nothing leaves the whole table as it was.
void TestVDNConfig::lookupRules()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, filled);
    QFETCH(QStringList, expect);
    // A filler that no reply contains tells an entry left alone from one that was emptied.
    for (QString &s : cfgDataStr)
        s = QStringLiteral("old");
    QCOMPARE(CVDNConfig::fill(reply), filled);
    if (!filled) {
        for (const QString &s : cfgDataStr)
            QCOMPARE(s, QStringLiteral("old"));
        return;
    }
    QCOMPARE((QStringList{cfgDataStr[CVDNConfig::V], cfgDataStr[CVDNConfig::Ver],
                          cfgDataStr[CVDNConfig::EthSpd], cfgDataStr[CVDNConfig::LocalPort]}),
             expect);
    QCOMPARE(cfgDataStr[CVDNConfig::Mac], QString());  // a key the reply lacks is emptied
}

void TestVDNConfig::portLookup()
{
    QSerialPort port;
    CVDNConfig cfg(port);
    QString name;
    CFixedPortEnumerator none({});
    CPortEnumerator::setCurrent(&none);
    // An empty port list is reported as no device, not as a failure to open.
    QCOMPARE(cfg.takePort(kSN, &name, 5), CVDNConfig::PortNoDevice);
    CFixedPortEnumerator bad({{"/nonexistent/tty", kSN}});
    CPortEnumerator::setCurrent(&bad);
    // The adapter is listed but its port cannot be opened. The name is still filled in, so the
    // caller can say which port it was.
    QCOMPARE(cfg.takePort(kSN, &name, 5), CVDNConfig::PortOpenFailed);
    QCOMPARE(name, QStringLiteral("/nonexistent/tty"));
    // Both enumerators are locals, so the pointer has to be reset before they go out of scope.
    CPortEnumerator::setCurrent(nullptr);
}

void TestVDNConfig::frames()
{
    const QVector<QPair<int, QString>> ip{{CVDNConfig::LocalIp, "10.0.0.5"}};
    // A frame opens with E1. The second argument picks the closing byte: E3 for true, E1 for
    // false. An empty change set still gives a complete frame around {}.
    QCOMPARE(CVDNConfig::frame(CVDNConfig::json(ip), true), QByteArray("\xE1{local_ip:\"10.0.0.5\"}\xE3"));
    QCOMPARE(CVDNConfig::frame(CVDNConfig::json({}), true), QByteArray("\xE1{}\xE3"));
    QCOMPARE(CVDNConfig::frame(CVDNConfig::json({}), false), QByteArray("\xE1{}\xE1"));
    const QVector<QPair<int, QString>> two{{CVDNConfig::Sn, "30000001"}, {CVDNConfig::EthSpd, "7"}};
    // sn is quoted although it is all digits, while eth_spd is written bare. json() keeps the
    // order of the list it is given, here sn first; key order is the work of
    // CVDNChangeSet::make().
    QCOMPARE(CVDNConfig::json(two), QStringLiteral("{sn:\"30000001\",eth_spd:7}"));
}

// The entries follow a frame once it is written, and a write that fails keeps them.
void TestVDNConfig::writeUpdatesEntriesOnlyWhenSent()
{
    Adapter a({});
    QVERIFY2(a.start(), qPrintable(a.peer.errorText()));
    // An old value that differs from the one sent, so the check after the write can see the entry
    // change.
    cfgDataStr[CVDNConfig::LocalIp] = QStringLiteral("192.168.0.100");
    const QVector<QPair<int, QString>> ip{{CVDNConfig::LocalIp, "10.0.0.5"}};
    const QByteArray f = CVDNConfig::frame(CVDNConfig::json(ip), true);
    QVERIFY(a.cfg.write(f, ip));
    QCOMPARE(a.peer.waitLine("frame"), QStringLiteral("frame E1 {local_ip:\"10.0.0.5\"} E3"));
    QCOMPARE(cfgDataStr[CVDNConfig::LocalIp], QStringLiteral("10.0.0.5"));

    // Closing the port behind the back of cfg is what makes the next write fail.
    a.port.close();
    const QVector<QPair<int, QString>> other{{CVDNConfig::LocalIp, "10.0.0.6"}};
    QVERIFY(!a.cfg.write(CVDNConfig::frame(CVDNConfig::json(other), true), other));
    QCOMPARE(cfgDataStr[CVDNConfig::LocalIp], QStringLiteral("10.0.0.5"));
}

void TestVDNConfig::closingByte()
{
    Adapter a({});
    QVERIFY2(a.start(), qPrintable(a.peer.errorText()));
    a.cfg.close();
    QVERIFY(!a.port.isOpen());
    QVERIFY(!a.peer.waitLine("close").isEmpty());
    a.cfg.close();  // closed already: nothing more
    a.peer.pump(300);
    // The report of the first close was already taken by waitLine(), so a count of zero means the
    // second close() sent nothing.
    QCOMPARE(a.peer.linesFrom("close").size(), 0);
}

namespace {

// Values as a fresh read of the peer's default configuration leaves them in the controls.
CVDNConfigValues readValues()
{
    const char *defaults[CVDNConfig::KeyCount] = {
        "1", "250101", "56:74:30:00:00:77", "7", "192.168.0.100", "192.168.0.1", "255.255.255.0",
        "5000", "100", "1", "0", "30", "1", "192.168.0.10", "5001", "192.168.0.11", "5002", "1",
        "80", "192.168.0.0/24", "30000001"};
    CVDNConfigValues v;
    for (int k = 0; k < CVDNConfig::KeyCount; ++k) {
        cfgDataStr[k] = QString::fromLatin1(defaults[k]);
        v.value[k] = cfgDataStr[k];
    }
    return v;
}

}  // namespace

void TestVDNConfig::changeSet_data()
{
    // "key=value", "!key" (combo without item), "?key" (not reported), "~key" (reported but
    // not held by its control: cut, clamped, not among the items), "+key" (set by the operator)
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("json");        // empty: stopped
    QTest::addColumn<QStringList>("log");
    auto k = [](CVDNConfig::Key key) { return QString::fromLatin1(CVDNConfig::cfg_name[key]); };
    QTest::newRow("nothing changed") << QStringList() << "{}" << QStringList();
    // The edits are given in reverse to show that the result follows key order and not the order
    // of the edits.
    QTest::newRow("key order") << QStringList{k(CVDNConfig::HttpPort) + "=81", k(CVDNConfig::Gw) + "=10.0.0.1",
                                              k(CVDNConfig::EthSpd) + "=2"}
                               << "{eth_spd:2,gw:\"10.0.0.1\",http_port:81}" << QStringList();
    QTest::newRow("bad IP") << QStringList{"local_ip=10.0.0.300"} << "" << QStringList{"Некорректный IP"};
    QTest::newRow("bad mask") << QStringList{"netmask=255.255.255.256"} << "" << QStringList{"Некорректная MASK"};
    QTest::newRow("bad gateway") << QStringList{"gw=gw"} << "" << QStringList{"Некорректный GW"};
    QTest::newRow("bad remote") << QStringList{"remote_ip="} << "" << QStringList{"Некорректный IP"};
    // local_port is neither reported nor set by the operator, so it would not be sent, yet a 0 in
    // it stops the whole set, including the valid eth_spd change.
    QTest::newRow("port 0 even unchanged") << QStringList{"?local_port", "local_port=0", "eth_spd=1"} << ""
                                           << QStringList{"Некорректный PORT"};
    // Checking ends at the first fault: the address is tested before the port and only its message
    // is logged.
    QTest::newRow("bad IP before port 0") << QStringList{"local_ip=x", "local_port=0"} << ""
                                          << QStringList{"Некорректный IP"};
    // An empty second remote address is dropped silently, unlike an empty remote_ip, which stops
    // the set. Its port still goes out.
    QTest::newRow("second remote left out") << QStringList{"remote2_ip=", "remote2_port=7"}
                                            << "{remote2_port:7}" << QStringList();
    QTest::newRow("access with prefix") << QStringList{"http_access=10.1.0.0/16"}
                                        << "{http_access:\"10.1.0.0/16\"}" << QStringList();
    // An access value without an address before the slash is left out with no message, and the set
    // is not stopped.
    QTest::newRow("access from a slash") << QStringList{"http_access=/16"} << "{}" << QStringList();
    QTest::newRow("access bad address") << QStringList{"http_access=10.1.0/x/16"} << "{}" << QStringList();
    QTest::newRow("combo without item") << QStringList{"!http_mode", "!sys_mode"} << "{}" << QStringList();
    QTest::newRow("number not reported, untouched") << QStringList{"?tcp_timeout", "tcp_timeout=0"} << "{}"
                                                    << QStringList();
    // With the same 0 as in the row before, the operator's own edit is what gets the number sent.
    // Zero is refused for local_port but not for tcp_timeout.
    QTest::newRow("number not reported, set") << QStringList{"?tcp_timeout", "tcp_timeout=0", "+tcp_timeout"}
                                              << "{tcp_timeout:0}" << QStringList();
    // A control that could not hold the reported value shows something else, and that difference
    // must not be sent as a change. The empty mac is not even put through the MAC rule, since the
    // log stays empty.
    QTest::newRow("not held, untouched")
        << QStringList{"~http_access", "http_access=192.168.100.100/255", "~local_port", "local_port=65535",
                       "~mac", "mac=", "~eth_spd", "eth_spd=7", "~tlg_baud", "tlg_baud=50"}
        << "{}" << QStringList();
    // The operator's edit counts key by key: local_port is sent, while the untouched mac stays
    // out.
    QTest::newRow("not held, set") << QStringList{"~local_port", "local_port=8080", "+local_port", "~mac", "mac="}
                                   << "{local_port:8080}" << QStringList();
    // A quote would end the string early inside the frame, so the set stops, even though the mac
    // change before it is valid. The message names the key.
    QTest::newRow("quote in a value") << QStringList{"mac=56:74:30:00:00:01", "sn=3000\"001"} << ""
                                      << QStringList{"Недопустимый символ в значении sn"};
    // A replaced MAC is logged but does not stop the set; the new value is sent along with the
    // other changes.
    QTest::newRow("MAC rule then order") << QStringList{"mac=", "local_ip=10.0.0.5"}
                                         << "{mac:\"56:74:30:00:00:01\",local_ip:\"10.0.0.5\"}"
                                         << QStringList{"Некорректный MAC, подставляем серийник"};
}

void TestVDNConfig::changeSet()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, json);
    QFETCH(QStringList, log);
    CVDNConfigValues v = readValues();
    // Turns a name back into its index in cfg_name. The result is used directly as an array index,
    // so each name in an edit has to be a real key.
    auto key = [](const QString &name) {
        for (int k = 0; k < CVDNConfig::KeyCount; ++k)
            if (name == QLatin1String(CVDNConfig::cfg_name[k]))
                return k;
        return -1;
    };
    // Edits are applied in order. One without a prefix is split at its first equals sign, so
    // "mac=" sets an empty value. The ? edit touches the table and held but not the control, which
    // is why such rows also give the value, as in "?local_port" with "local_port=0".
    for (const QString &e : edits) {
        if (e.startsWith('!'))
            v.hasItem[key(e.mid(1))] = false;
        else if (e.startsWith('?')) {
            cfgDataStr[key(e.mid(1))].clear();
            v.held[key(e.mid(1))] = false;
        } else if (e.startsWith('~'))
            v.held[key(e.mid(1))] = false;
        else if (e.startsWith('+'))
            v.touched[key(e.mid(1))] = true;
        else
            v.value[key(e.section('=', 0, 0))] = e.section('=', 1);
    }
    // The second argument is the serial number for the MAC rule: seven characters of kSN and a 1
    // give 30000001, which becomes the tail 30:00:00:01.
    const CVDNChangeSet set = CVDNChangeSet::make(v, kSN.left(7) + QLatin1Char('1'));
    QCOMPARE(set.log, log);
    // An empty json column stands for a stopped set. "{}" is different: the checks passed and
    // there is nothing to send.
    QCOMPARE(set.stopped, json.isEmpty());
    if (!json.isEmpty())
        QCOMPARE(CVDNConfig::json(set.changes), json);
    else
        QVERIFY(set.changes.isEmpty());
}

void TestVDNConfig::macRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mac");  // empty: "Некорректный MAC"
    QTest::addColumn<QString>("line");
    // The substitute is 56:74 followed by the serial number in pairs, so 30000001 gives
    // 56:74:30:00:00:01.
    QTest::newRow("empty") << "" << "56:74:30:00:00:01" << "Некорректный MAC, подставляем серийник";
    QTest::newRow("five bytes") << "01:02:03:04:05" << "56:74:30:00:00:01" << "Некорректный MAC, подставляем серийник";
    // A lone sixth digit is enough to rule out the substitute. The text is refused with an empty
    // result instead, and no line is given.
    QTest::newRow("odd digit makes a sixth byte") << "01:02:03:04:05:6" << "" << "";
    // Four zero bytes at the end count as unset. The first two bytes, AA:BB, are kept and only the
    // tail comes from the serial number.
    QTest::newRow("unset tail") << "AA:BB:00:00:00:00" << "AA:BB:30:00:00:01" << "Незаданный MAC, подставляем серийник";
    // The zero tail is recognised and its line given, but the head is not two valid bytes, so the
    // result is still empty. A line alone does not mean that a MAC was made.
    QTest::newRow("unset tail, bad head") << "A1B2G:00:00:00:00" << "" << "Незаданный MAC, подставляем серийник";
    // The same MAC stands in the defaults of readValues(), where it is neither replaced nor
    // logged, so make() leaves an unchanged mac out of this rule.
    QTest::newRow("factory") << "56:74:30:00:00:77" << "56:74:30:00:00:01" << "Заводской MAC, подставляем серийник";
    QTest::newRow("typed") << "02:11:22:33:44:55" << "02:11:22:33:44:55" << "";
    // Twelve valid digits are not enough; the colons are required, and no substitute is offered.
    QTest::newRow("typed without colons") << "021122334455" << "" << "";
    QTest::newRow("sixteen characters") << "02:11:22:33:44:5" << "" << "";
}

void TestVDNConfig::macRule()
{
    QFETCH(QString, text);
    QFETCH(QString, mac);
    QFETCH(QString, line);
    // Stays empty for rows without a line. QString compares null and empty as equal, so it makes
    // no difference whether macRule() writes to it then.
    QString got;
    QCOMPARE(CVDNChangeSet::macRule(text, QStringLiteral("30000001"), &got), mac);
    QCOMPARE(got, line);
}

QTEST_MAIN(TestVDNConfig)
#include "tst_vdnconfig.moc"
