// Printing for real: raw bytes to a file, a device and a loopback TCP printer in each code page;
// the system printer through a private CUPS server with the cups-pdf printer, read back with
// pdftotext (skipped where those packages are missing).
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "tests/support/TestFiles.h"

#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds cachedLine to the finished lines, so a message is found whichever of the two holds it.
QString protocolText()
{
    return Log.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + Log.cachedLine;
}

// Takes int values because a constant such as 0x8F does not fit a signed char and could not stand
// in a braced list of char; the cast keeps the bit pattern.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The private CUPS server of scripts/services/cups.sh, when it runs.
struct CupsSetup
{
    QString server, printer, pdfDir;
    // All three values are needed: the tests pass the server to the CUPS tools, print to the
    // printer and look for the result in the directory.
    bool ok() const { return !server.isEmpty() && !printer.isEmpty() && !pdfDir.isEmpty(); }
};
// Filled once by setUpCups() before the tests start and only read afterwards. While it is
// incomplete, the tests that need the server skip.
CupsSetup g_cups;

QString cupsDir()
{
    const QByteArray d = qgetenv("LORVI_CUPS_DIR");
    return d.isEmpty() ? QStringLiteral("/tmp/lorvi-cups") : QString::fromLocal8Bit(d);
}

// Starts the server through the script, then takes the settings from the env file in cupsDir().
// The script's exit code is not looked at: what counts is whether the file gives all three values.
void setUpCups()
{
    const QString script = QStringLiteral(LORVI_SOURCE_DIR "/scripts/services/cups.sh");
    if (QFile::exists(script)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), {script});
        // After 90 seconds the script is killed, so a hanging server start cannot hold up the
        // other tests.
        if (!p.waitForFinished(90000))
            p.kill();
    }
    const QList<QByteArray> lines = readWholeFile(cupsDir() + QStringLiteral("/env")).split('\n');
    for (const QByteArray& l : lines) {
        // Splits at the first equals sign, so a value may contain more of them: A=b=c gives key A
        // and value b=c. Lines without the sign or with an empty key are passed over.
        const int eq = l.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromLatin1(l.left(eq));
        const QString value = QString::fromLocal8Bit(l.mid(eq + 1));
        if (key == QLatin1String("CUPS_SERVER"))
            g_cups.server = value;
        else if (key == QLatin1String("LORVI_CUPS_PRINTER"))
            g_cups.printer = value;
        else if (key == QLatin1String("LORVI_CUPS_PDF_DIR"))
            g_cups.pdfDir = value;
    }
    // With incomplete settings the environment stays as it was.
    if (g_cups.ok())
        qputenv("CUPS_SERVER", g_cups.server.toLocal8Bit());
}

// Returns true only for a normal exit with code 0 within 30 seconds. A program that cannot be
// started also ends in false, because waitForFinished() fails for it.
bool runTool(const QString& tool, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // The output is handed over even when the exit code is not 0, so callers must check the result
    // before using it.
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void networkTarget_data();
    void networkTarget();
    void rawBytes_data();
    void rawBytes();
    void rawToFile_data();
    void rawToFile();
    void rawToTcp_data();
    void rawToTcp();
    void rawFailures();
    void rawDeviceNeverBlocks();
    void clearText();
    void systemPrinter();
    void systemPrinterErrors();

private:
    // Waits for one more PDF in the cups-pdf output directory and returns its text.
    QString waitForPdf(const QStringList& before);
    // One directory for the whole run, not emptied by init(), so files printed by earlier tests
    // and rows are still there.
    QTemporaryDir tmp;
};

// Sets the raw printer (type 1) with UTF-8 (code page 2) and one line feed as the starting point;
// the system printer tests switch to type 0. PrinterRaw is not reset here, so each test that
// prints raw must set its own target.
void TestPrint::init()
{
    QVERIFY(tmp.isValid());
    Log.lines.clear();
    Log.cachedLine.clear();
    Log.cachedType = 0;
    Options.PrinterType = 1;
    Options.PrinterCodePage = 2;
    Options.PrinterRawLFCount = 1;
    Options.PrinterName.clear();
    Options.nationalLanguageUse = 0;
}

// The prefix is accepted in either case but must stand at the start of the target. A missing,
// non-numeric, zero or too large port falls back to 9100: 70000 is over 65535 and would become
// 4464 if it were simply cut to 16 bits.
void TestPrint::networkTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("small prefix, default port") << "ip:10.0.0.7" << true << "10.0.0.7" << 9100;
    QTest::newRow("port") << "IP:10.0.0.7:515" << true << "10.0.0.7" << 515;
    QTest::newRow("no number") << "IP:10.0.0.7:x" << true << "10.0.0.7" << 9100;
    QTest::newRow("port 0") << "IP:10.0.0.7:0" << true << "10.0.0.7" << 9100;
    QTest::newRow("port too large") << "IP:10.0.0.7:70000" << true << "10.0.0.7" << 9100;
    QTest::newRow("device") << "/dev/usb/lp0" << false << "" << 0;
    QTest::newRow("file with IP inside") << "/tmp/IP:1" << false << "" << 0;
}

void TestPrint::networkTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, network);
    QString address;
    quint16 port = 0;
    QCOMPARE(CUtils::parseNetworkPrinter(target, address, port), network);
    // For a target that is no network printer the address and port are not compared, so the empty
    // string and 0 in those rows are mere fillers.
    if (network) {
        QTEST(address, "address");
        QTEST(int(port), "port");
    }
}

// The centre and cp1251 rows expect capital letters although the text is in mixed case, for
// example 0xCF for the first letter in cp1251; the UTF-8 row keeps the case. In the centre row the
// asterisk becomes 0x05. The line feeds follow the text, as many as lf says, and 0 adds none.
void TestPrint::rawBytes_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("lf");
    QTest::addColumn<QByteArray>("expected");
    // "Привет, мир * 12" in each code page.
    QTest::newRow("centre")
        << 0 << 2
        << bytes({0x8F, 0x90, 0x88, 0x82, 0x85, 0x92, ',', ' ', 0x8C, 0x88, 0x90, ' ', 0x05, ' ', '1', '2', '\n', '\n'});
    QTest::newRow("cp1251")
        << 1 << 1
        << bytes({0xCF, 0xD0, 0xC8, 0xC2, 0xC5, 0xD2, ',', ' ', 0xCC, 0xC8, 0xD0, ' ', '*', ' ', '1', '2', '\n'});
    QTest::newRow("utf-8") << 2 << 0 << QStringLiteral("Привет, мир * 12").toUtf8();
    // The text is dropped for a code page outside 0 to 2, but the three line feeds still go out.
    QTest::newRow("unknown code page: line feeds only") << 3 << 3 << QByteArray("\n\n\n");
}

void TestPrint::rawBytes()
{
    QFETCH(int, codePage);
    QFETCH(int, lf);
    QFETCH(QByteArray, expected);
    QCOMPARE(CUtils::rawPrinterBytes(QStringLiteral("Привет, мир * 12"), codePage, lf), expected);
}

// Uses the rows of rawBytes, so the whole path through printText() must give the same bytes as the
// conversion alone.
void TestPrint::rawToFile_data()
{
    rawBytes_data();
}

void TestPrint::rawToFile()
{
    QFETCH(int, codePage);
    QFETCH(int, lf);
    QFETCH(QByteArray, expected);
    Options.PrinterCodePage = codePage;
    Options.PrinterRawLFCount = lf;
    Options.PrinterRaw = tmp.filePath(QStringLiteral("printer.out"));
    QVERIFY(CUtils::printText(QStringLiteral("Привет, мир * 12")));
    // All rows print to the same file in tmp, so equality also requires each print to replace the
    // earlier content, not append to it.
    QCOMPARE(readWholeFile(Options.PrinterRaw), expected);
}

void TestPrint::rawToTcp_data()
{
    rawBytes_data();
}

void TestPrint::rawToTcp()
{
    QFETCH(int, codePage);
    QFETCH(int, lf);
    QFETCH(QByteArray, expected);
    QTcpServer server;
    // Without a port number the system picks a free one, which is then put into the target; a
    // fixed port could be in use.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Options.PrinterCodePage = codePage;
    Options.PrinterRawLFCount = lf;
    Options.PrinterRaw = QStringLiteral("IP:127.0.0.1:") + QString::number(server.serverPort());
    // The print can succeed before the test accepts the connection, because the system completes
    // connections to a listening socket by itself. That lets printer and client share one thread.
    QVERIFY(CUtils::printText(QStringLiteral("Привет, мир * 12")));
    QVERIFY(server.waitForNewConnection(3000));
    QTcpSocket* s = server.nextPendingConnection();
    QVERIFY(s);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Collects data until the printing side closes the connection, since one read may bring just a
    // part. The 5 second bound ends the loop if it is not closed.
    while (s->state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
        s->waitForReadyRead(100);
        got += s->readAll();
    }
    // Takes what was still buffered when the state changed and the loop ended.
    got += s->readAll();
    QCOMPARE(got, expected);
}

void TestPrint::rawFailures()
{
    // Nobody listens on the port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    // Listening and closing again yields a port number that was free a moment ago, so the
    // connection is refused.
    probe.close();
    Options.PrinterRaw = QStringLiteral("IP:127.0.0.1:") + QString::number(port);
    QVERIFY(!CUtils::printText(QStringLiteral("Х")));
    QVERIFY(protocolText().contains(QStringLiteral("Error connect to printer 127.0.0.1:") + QString::number(port)));

    // Not a numeric address.
    Options.PrinterRaw = QStringLiteral("IP:printer.example:9100");
    QVERIFY(!CUtils::printText(QStringLiteral("Х")));
    QVERIFY(protocolText().contains(QStringLiteral("Error connect to printer printer.example:9100")));

    // A path that cannot be opened.
    Options.PrinterRaw = tmp.filePath(QStringLiteral("no/such/dir/lp0"));
    QVERIFY(!CUtils::printText(QStringLiteral("Х")));
    QVERIFY(protocolText().contains(QStringLiteral("Error open printer ") + Options.PrinterRaw));
    // An empty target must also report failure, not pass as a print that went nowhere.
    Options.PrinterRaw.clear();
    QVERIFY(!CUtils::printText(QStringLiteral("Х")));

    // A device that takes nothing: the short write is a failure.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // The log is emptied so that the message found below comes from this print and not from
        // the earlier ones.
        Log.lines.clear();
        // On Linux this device opens normally and fails each write with "no space left", which
        // reaches the write error and not the open error tested above.
        Options.PrinterRaw = QStringLiteral("/dev/full");
        QVERIFY(!CUtils::printText(QStringLiteral("ПРИВЕТ")));
        QVERIFY(protocolText().contains(QStringLiteral("Error write to printer /dev/full")));
    }
}

// A FIFO without a reader, and one whose reader takes nothing: false within the deadline,
// never a window frozen on the device.
void TestPrint::rawDeviceNeverBlocks()
{
    const QString fifo = tmp.filePath(QStringLiteral("lp.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Ordinary opening of a FIFO for writing waits until a reader comes. The bound of 2 seconds
    // and the open error show that the print does not wait for one.
    Options.PrinterRaw = fifo;
    QElapsedTimer t;
    t.start();
    QVERIFY(!CUtils::printText(QStringLiteral("ПРИВЕТ")));
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(protocolText().contains(QStringLiteral("Error open printer ") + fifo));

    // A reader that never reads: the pipe fills up, the write gives up at its deadline.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    Log.lines.clear();
    t.restart();
    // 4 MiB is far more than a Linux pipe holds by default (64 KiB), so the write cannot finish
    // without a reader that reads.
    QVERIFY(!CUtils::writeRawDevice(fifo, QByteArray(4 * 1024 * 1024, 'A'), 300));
    // The lower bound shows that the write waited for about its 300 ms instead of giving up at the
    // first full pipe. The upper one is wide to allow for a slow machine.
    QVERIFY2(t.elapsed() >= 250 && t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(protocolText().contains(QStringLiteral("Error write to printer ") + fifo));
    // With the reader draining it, the same device takes a print.
    char buf[65536];
    // Empties the pipe of the bytes left by the failed write. The loop ends on 0, when there is no
    // writer and no data, or on an error.
    while (::read(reader, buf, sizeof buf) > 0) {
    }
    QVERIFY(CUtils::writeRawDevice(fifo, QByteArray("OK\n"), 300));
    // Exactly 3 bytes come back, the length of the new text, so nothing of the earlier flood was
    // left in front of it.
    QCOMPARE(::read(reader, buf, sizeof buf), ssize_t(3));
    ::close(reader);
}

void TestPrint::clearText()
{
    Options.PrinterRaw = tmp.filePath(QStringLiteral("clear.out"));
    // No line feeds at the end, so the file holds just the cleaned text.
    Options.PrinterRawLFCount = 0;
    QVERIFY(CUtils::printClearText(QStringLiteral("|ЗЦЗЦ #123 \"А\"<>@N12+3 КОНЕЦ@7")));
    // After remove() the expected text is one line, ЗЦЗЦ 123 АКОНЕЦ. The bar, the hash, the quotes
    // and the angle brackets are gone, and so are @N12+3 with the space after it and the final @7.
    QCOMPARE(QString::fromUtf8(readWholeFile(Options.PrinterRaw)), QStringLiteral("ЗЦЗЦ 123 А\r\nКОНЕЦ").remove(
                                                                  QStringLiteral("\r\n")));
}

// The caller must list the directory into before ahead of printing; a name not in that list counts
// as the new print. After 60 seconds the result is a null string, which makes the caller's
// contains() checks fail.
QString TestPrint::waitForPdf(const QStringList& before)
{
    QDir dir(g_cups.pdfDir);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        // Listed again in each round, newest first, since the print job finishes some time after
        // printText() has returned.
        const QStringList now = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        for (const QString& name : now) {
            if (before.contains(name))
                continue;
            const QString path = dir.filePath(name);
            // cups-pdf writes the file in place: wait until it is whole (its end-of-file
            // marker written; a PDF cut short may still give part of its text) and readable.
            QFile pdf(path);
            // The size check comes before the seek, which would otherwise go to a negative
            // position. Trimming the last 64 bytes allows for a line end after the marker.
            if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 64 || !pdf.seek(pdf.size() - 64)
                || !pdf.readAll().trimmed().endsWith("%%EOF"))
                continue;
            pdf.close();
            QByteArray text;
            // The final "-" sends the text to standard output, where runTool() collects it. A
            // failed run or an empty text is tried again in the next round.
            if (runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                      QStringLiteral("-")},
                        &text) &&
                !text.trimmed().isEmpty()) {
                // Removed so that a later print given the same file name is not in the next before
                // list and still counts as new.
                QFile::remove(path);
                return QString::fromUtf8(text);
            }
        }
        // Waits between rounds with the event loop running, instead of reading the directory
        // without a pause.
        QTest::qWait(200);
    }
    return QString();
}

void TestPrint::systemPrinter()
{
    if (!g_cups.ok())
        QSKIP("no CUPS server with the cups-pdf printer (packages cups, printer-driver-cups-pdf)");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext missing (package poppler-utils)");
    // Makes the printer accept jobs again in case an earlier run ended between the cupsreject and
    // cupsaccept of systemPrinterErrors. The result is not checked, as a printer that still
    // refuses shows up in the print below.
    runTool(QStringLiteral("cupsaccept"), {QStringLiteral("-h"), g_cups.server, g_cups.printer});

    Options.PrinterType = 0;
    Options.PrinterFont = QFont(QStringLiteral("DejaVu Sans Mono"), 12);
    QDir dir(g_cups.pdfDir);

    Options.PrinterName = g_cups.printer;
    // Taken before printing, because the PDF may already be there when printText() returns; a
    // later listing would count it as old.
    QStringList before = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QVERIFY2(CUtils::printText(QStringLiteral("ЗЦЗЦ 123 ПРИВЕТ LORVI\nВТОРАЯ СТРОКА НННН")), qPrintable(protocolText()));
    QString text = waitForPdf(before);
    // The PostScript step of CUPS keeps the text layer of the Cyrillic letters; a few Latin
    // letters and digits come back without it, so only whole Cyrillic words are compared.
    QVERIFY2(text.contains(QStringLiteral("ЗЦЗЦ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ПРИВЕТ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ВТОРАЯ СТРОКА")), qPrintable(text));

    // No printer chosen: the default printer of the system.
    Options.PrinterName.clear();
    // A fresh list for the second print, so that files which appeared meanwhile are not taken for
    // its result.
    before = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QVERIFY2(CUtils::printText(QStringLiteral("ПО УМОЛЧАНИЮ")), qPrintable(protocolText()));
    // Looks in the same directory as before, so this part passes only if the system's default
    // printer also writes its PDF there.
    text = waitForPdf(before);
    QVERIFY2(text.contains(QStringLiteral("ПО УМОЛЧАНИЮ")), qPrintable(text));
}

// The unknown printer is tested first because that needs no CUPS server; the skip below then
// leaves out only the part with a refusing printer.
void TestPrint::systemPrinterErrors()
{
    Options.PrinterType = 0;
    Options.PrinterName = QStringLiteral("NO_SUCH_PRINTER_LORVI");
    QVERIFY(!CUtils::printText(QStringLiteral("Х")));
    QVERIFY(protocolText().contains(QStringLiteral("NO_SUCH_PRINTER_LORVI")));

    if (!g_cups.ok())
        QSKIP("no CUPS server with the cups-pdf printer");
    // A printer that refuses jobs.
    QVERIFY(runTool(QStringLiteral("cupsreject"), {QStringLiteral("-h"), g_cups.server, g_cups.printer}));
    // Drops the messages about the unknown printer, so that the check below sees just this print.
    Log.lines.clear();
    Options.PrinterName = g_cups.printer;
    // The result is kept and checked after cupsaccept has run. A QVERIFY here would return on
    // failure and leave the printer refusing jobs for later runs.
    const bool printed = CUtils::printText(QStringLiteral("Х"));
    runTool(QStringLiteral("cupsaccept"), {QStringLiteral("-h"), g_cups.server, g_cups.printer});
    QVERIFY(!printed);
    QVERIFY2(protocolText().contains(QStringLiteral("Ошибка печати на принтере ") + g_cups.printer),
             qPrintable(protocolText()));
}

// Written by hand in place of QTEST_MAIN, which would create the application before setUpCups()
// could set the environment.
int main(int argc, char** argv)
{
    setUpCups();  // before the application: the print support reads CUPS_SERVER once
    // Fonts and printing need a QGuiApplication; a plain QCoreApplication would not do. It is
    // created before the test object and so outlives it.
    QGuiApplication app(argc, argv);
    TestPrint t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_print.moc"
