// Firmware programming against a recording pseudo-terminal fake of the bootloader: the bytes
// of every step, the answers optiboot never gives, and the failure endings.

#include <QtTest>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QWindow>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "maintenance/CFWUpdateThread.h"
#include "maintenance/FWUpdateData.h"
#include "platform/CPortEnumerator.h"
#include "tests/maintenance/maintenance_fixture.h"

namespace {

// One STK500 bootloader on the master side of a pty: cuts what arrives into commands,
// records them and answers by a script.
class StkFake
{
public:
    struct Script
    {
        QByteArray noise;       // bytes sent before each answer
        int noiseGapMs = 0;     // pause before each noise byte
        int silentFrom = -1;    // from this command on nothing is answered
        int badAt = -1;         // this command is answered 0x14 0x11
        int babbleMs = 0;       // instead of answering, a byte 0x00 this often, for babbleFor ms
        int babbleFor = 0;
    };

    StkFake() : StkFake(Script()) {}
    explicit StkFake(const Script &script) : m_script(script)
    {
        int slave = -1;
        char name[256];
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios tio;
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
        m_slave = slave;
        m_path = QString::fromLocal8Bit(name);
        m_thread = std::thread([this] { run(); });
    }
    ~StkFake()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }

    QString path() const { return m_path; }
    QList<QByteArray> commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    int received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }
    // The program-page commands among the recorded ones.
    QList<QByteArray> pages()
    {
        QList<QByteArray> out;
        for (const QByteArray &c : commands())
            if (c.startsWith(char(0x64)))
                out.append(c);
        return out;
    }

private:
    // Length of the command at the head of buf, 0 while it is incomplete.
    static int commandLength(const QByteArray &buf)
    {
        if (buf.isEmpty())
            return 0;
        int n = 1;
        switch (static_cast<unsigned char>(buf.at(0))) {
        case 0x30: case 0x50: case 0x51: n = 2; break;
        case 0x55: n = 4; break;
        case 0x64:
            if (buf.size() < 3)
                return 0;
            n = 4 + ((static_cast<unsigned char>(buf.at(1)) << 8) | static_cast<unsigned char>(buf.at(2))) + 1;
            break;
        default: n = 1; break;
        }
        return buf.size() >= n ? n : 0;
    }

    void send(const QByteArray &bytes)
    {
        if (::write(m_master, bytes.constData(), size_t(bytes.size())) < 0)
            return;
    }

    void run()
    {
        if (m_script.babbleMs > 0) {
            // A port that keeps talking: an adapter not in its bootloader.
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
            QElapsedTimer t;
            t.start();
            while (!m_stop && t.elapsed() < m_script.babbleFor) {
                char chunk[4096];
                while (::read(m_master, chunk, sizeof chunk) > 0) {
                }
                send(QByteArray(1, char(0)));
                QThread::msleep(static_cast<unsigned long>(m_script.babbleMs));
            }
            return;
        }
        QByteArray buf;
        int index = 0;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char chunk[4096];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            buf.append(chunk, int(n));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_total += int(n);
            }
            while (int len = commandLength(buf)) {
                const QByteArray cmd = buf.left(len);
                buf.remove(0, len);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands.append(cmd);
                }
                const int i = index++;
                if (m_script.silentFrom >= 0 && i >= m_script.silentFrom)
                    continue;
                for (char b : m_script.noise) {
                    if (m_script.noiseGapMs > 0)
                        QThread::msleep(static_cast<unsigned long>(m_script.noiseGapMs));
                    send(QByteArray(1, b));
                }
                send(i == m_script.badAt ? QByteArray("\x14\x11") : QByteArray("\x14\x10"));
            }
        }
    }

    Script m_script;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QList<QByteArray> m_commands;
    int m_total = 0;
};

QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

const QString kFailed = QStringLiteral("4 Error update firmware");

// Programs a small image of three pages (version 1, 300 bytes) through the fake.
bool programSmallImage(StkFake &fake)
{
    const QByteArray image = pattern(300);
    const FIRMWARE_DATA d = {300, 0, 128, 1};
    CFWUpdateThread t(nullptr);
    return t.update(fake.path(), &d, reinterpret_cast<const unsigned char *>(image.constData()));
}

}  // namespace

class TestFWUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CFWUpdateThread::timeDivisor = 20; }

    void pages_data();
    void pages();
    void noiseBeforeAnswer();
    void failures_data();
    void failures();
    void babblingPortEndsWithinTheBound();
    void cancelTakesEffectAfterThePageAck();
    void serialNumberChoosesNothing();
    void inputDuringProgrammingIsDropped();
};

void TestFWUpdate::pages_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<bool>("blink");
    QTest::newRow("line adapter size") << 7244 << 128 << 76 << false;
    QTest::newRow("perforator size") << 5938 << 128 << 50 << false;
    QTest::newRow("network adapter size") << 56536 << 256 << 216 << false;
    QTest::newRow("test image") << 1070 << 128 << 46 << true;
}

// Every page: its word address low byte first, its length (short at the end), "F" and the
// image bytes; then leaving programming mode, the closing DTR pulse and the final line.
void TestFWUpdate::pages()
{
    QFETCH(int, size);
    QFETCH(int, pageSize);
    QFETCH(int, lastPage);
    QFETCH(bool, blink);

    StkFake fake;
    QVERIFY(!fake.path().isEmpty());
    RecordingResetHook hook;
    const int from = logMark();
    const QByteArray image = blink ? QByteArray(reinterpret_cast<const char *>(FW_BLINK_DATA), 1070)
                                   : pattern(size);
    const FIRMWARE_DATA d = {size, 0, pageSize, 260601};
    CFWUpdateThread t(nullptr);
    const bool ok = blink ? t.testUpdate(fake.path())
                          : t.update(fake.path(), &d, reinterpret_cast<const unsigned char *>(image.constData()));
    QVERIFY(ok);
    QCOMPARE(hook.calls, (QStringList{"off", "on", "off", "on"}));

    const QList<QByteArray> cmds = fake.commands();
    const int pageCount = (size + pageSize - 1) / pageSize;
    QCOMPARE(cmds.size(), 4 + 2 * pageCount + 1);
    QCOMPARE(cmds.at(0), QByteArray("\x30\x20"));
    QCOMPARE(cmds.at(1), QByteArray("\x30\x20"));
    QCOMPARE(cmds.at(2), QByteArray("\x30\x20"));
    QCOMPARE(cmds.at(3), QByteArray("\x50\x20"));
    QByteArray written;
    for (int p = 0; p < pageCount; ++p) {
        const int offset = p * pageSize;
        const int word = offset / 2;
        const QByteArray load = cmds.at(4 + 2 * p);
        const char loadBytes[] = {char(0x55), char(word & 0xFF), char(word >> 8), char(0x20)};
        QCOMPARE(load, QByteArray(loadBytes, 4));
        const QByteArray page = cmds.at(5 + 2 * p);
        const int n = p == pageCount - 1 ? lastPage : pageSize;
        const char head[] = {char(0x64), char(n >> 8), char(n & 0xFF), 'F'};
        QCOMPARE(page.left(4), QByteArray(head, 4));
        QCOMPARE(page.size(), 4 + n + 1);
        QCOMPARE(page.at(page.size() - 1), char(0x20));
        written += page.mid(4, n);
    }
    QCOMPARE(written, image);
    QCOMPARE(cmds.constLast(), QByteArray("\x51\x20"));
    if (size == 56536) {
        QCOMPARE(cmds.at(4 + 2 * 1), QByteArray("\x55\x80\x00\x20", 4));     // offset 256
        QCOMPARE(cmds.at(4 + 2 * 220), QByteArray("\x55\x00\x6e\x20", 4));   // offset 56320
    }
    const QString version = QString::number(blink ? 0 : 260601);
    QCOMPARE(serviceLines(from),
             (QStringList{"3 Подготовка к записи firmware ver: " + version + " size: " + QString::number(size),
                          "3 Программирование завершено"}));
}

void TestFWUpdate::noiseBeforeAnswer()
{
    StkFake::Script s;
    s.noise = QByteArray("\x00\xff\x13\x10", 4);
    s.noiseGapMs = 30;
    StkFake fake(s);
    RecordingResetHook hook;
    QVERIFY(programSmallImage(fake));
    QCOMPARE(fake.pages().size(), 3);
}

void TestFWUpdate::failures_data()
{
    QTest::addColumn<int>("silentFrom");
    QTest::addColumn<int>("badAt");
    QTest::addColumn<int>("noiseGapMs");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pagesSent");
    // commands: 0, 1 warm-ups, 2 sync, 3 programming mode, then per page load address and
    // page (page k: 4 + 2k, 5 + 2k), then leaving programming mode (10 with three pages)
    QTest::newRow("silent") << 0 << -1 << 0 << "Программатор не обнаружен" << 0;
    QTest::newRow("sync answered 14 11") << -1 << 2 << 0 << "Программатор не обнаружен" << 0;
    QTest::newRow("noise slower than 100 ms") << -1 << -1 << 150 << "Программатор не обнаружен" << 0;
    QTest::newRow("programming mode refused") << -1 << 3 << 0
                                              << "Сбой при переходе в режим программирования" << 0;
    QTest::newRow("address of page 2") << 8 << -1 << 0
                                       << "Ошибка передачи адреса для записи блока данных 100" << 2;
    QTest::newRow("page 1") << -1 << 7 << 0 << "Ошибка передачи блока данных 80" << 2;
    QTest::newRow("leaving") << -1 << 10 << 0 << "Нет ответа об успешном завершении" << 3;
}

void TestFWUpdate::failures()
{
    QFETCH(int, silentFrom);
    QFETCH(int, badAt);
    QFETCH(int, noiseGapMs);
    QFETCH(QString, line);
    QFETCH(int, pagesSent);

    StkFake::Script s;
    s.silentFrom = silentFrom;
    s.badAt = badAt;
    if (noiseGapMs) {
        s.noise = QByteArray(1, char(0));
        s.noiseGapMs = noiseGapMs;
    }
    StkFake fake(s);
    RecordingResetHook hook;
    const int from = logMark();
    QVERIFY(!programSmallImage(fake));
    QStringList lines = serviceLines(from);
    lines.removeAll(QStringLiteral("3 Подготовка к записи firmware ver: 1 size: 300"));
    QCOMPARE(lines, (QStringList{"3 " + line, kFailed}));
    QCOMPARE(fake.pages().size(), pagesSent);
    // the port is let go: it opens again at once
    QSerialPort again(fake.path());
    QVERIFY(again.open(QIODevice::ReadWrite));
}

// A byte every 5 ms and never the answer: the exchange gives up after its bound instead of
// holding the window as long as the bytes come.
void TestFWUpdate::babblingPortEndsWithinTheBound()
{
    StkFake::Script s;
    s.babbleMs = 5;
    s.babbleFor = 8000;
    StkFake fake(s);
    RecordingResetHook hook;
    const int from = logMark();
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!programSmallImage(fake));
    // the reset pulse (1.2 s / 20), the warm-up (at most 0.4 s) and one bounded exchange
    QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
    const QStringList lines = serviceLines(from);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("3 Нет ответа загрузчика за 1 с, пропущено ")), qPrintable(lines.at(0)));
    QCOMPARE(lines.mid(1), (QStringList{"3 Программатор не обнаружен", kFailed}));
}

// Closing the progress window during the first page stops after that page's answer.
void TestFWUpdate::cancelTakesEffectAfterThePageAck()
{
    StkFake fake;
    RecordingResetHook hook;
    const int from = logMark();
    bool closed = false;
    hook.onReset = [&] {
        if (closed)
            return;
        // the first events processed after the reset close the window
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w)) {
                    p->close();
                    closed = true;
                }
        });
    };
    const QByteArray image = pattern(600);
    const FIRMWARE_DATA d = {600, 0, 128, 1};
    CFWUpdateThread t(nullptr);
    QVERIFY(!t.update(fake.path(), &d, reinterpret_cast<const unsigned char *>(image.constData())));
    QVERIFY(closed);
    QCOMPARE(fake.pages().size(), 1);
    QVERIFY(!fake.commands().contains(QByteArray("\x51\x20")));
    QCOMPARE(serviceLines(from).mid(1), (QStringList{"3 Прервано пользователем", kFailed}));
}

void TestFWUpdate::serialNumberChoosesNothing()
{
    StkFake fake;
    CFixedPortEnumerator ports({{fake.path(), "40000001"}, {fake.path(), "10000001"},
                                {fake.path(), "20000001"}, {fake.path(), "30000001"}});
    CPortEnumerator::setCurrent(&ports);
    RecordingResetHook hook;
    const int from = logMark();
    CFWUpdateThread t(nullptr);
    QVERIFY(!t.update(QStringLiteral("40000001")));
    QVERIFY(!t.update(QString()));
    QCOMPARE(serviceLines(from), QStringList());

    // An adapter image the build does not carry: one line, nothing opened.
    const struct { const char *sn; const unsigned char *image; } adapters[] = {
        {"10000001", FW_VD3_DATA}, {"20000001", FW_RN3_DATA}, {"30000001", FW_VD3E_DATA}};
    for (const auto &a : adapters) {
        if (a.image)
            continue;
        const int before = logMark();
        QVERIFY(!t.update(QString::fromLatin1(a.sn)));
        QCOMPARE(serviceLines(before),
                 QStringList("4 Нет образа прошивки для адаптера " + QString::fromLatin1(a.sn)));
    }
    QTest::qWait(50);
    QCOMPARE(fake.received(), 0);
    QVERIFY(hook.calls.isEmpty());

    // A port that does not open ends with the error line alone.
    const int before = logMark();
    QVERIFY(!t.testUpdate(QStringLiteral("/nonexistent/port")));
    QCOMPARE(serviceLines(before), QStringList(kFailed));
    CPortEnumerator::setCurrent(nullptr);
}

// A key typed while the program blocks is dropped, not delivered once the call returns.
void TestFWUpdate::inputDuringProgrammingIsDropped()
{
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QWindow *window = edit.windowHandle();
    QVERIFY(window);

    StkFake fake;
    RecordingResetHook hook;
    hook.onReset = [&] { QTest::keyClick(window, Qt::Key_X); };
    const QByteArray image = pattern(256);
    const FIRMWARE_DATA d = {256, 0, 128, 1};
    CFWUpdateThread t(nullptr);
    QVERIFY(t.update(fake.path(), &d, reinterpret_cast<const unsigned char *>(image.constData())));
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QCOMPARE(edit.text(), QString());

    // outside a blocking call the same key arrives
    QTest::keyClick(window, Qt::Key_X);
    QTRY_COMPARE(edit.text(), QStringLiteral("x"));
}

QTEST_MAIN(TestFWUpdate)
#include "tst_fwupdate.moc"
