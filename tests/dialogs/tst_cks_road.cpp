// Telegrams from the simulated centre over a real TCP link, through the real line thread, the
// window-free heartbeat and the real receipt dialog, with the link cut at random.
#include "core/CSound.h"
#include "dialogs/CCksDialogs.h"
#include "dialogs/CConfirmRDialog.h"
#include "tests/channel/cks_sendroad_fixture.h"
#include "tests/support/FakeSoundBackend.h"

#include <QHash>

using namespace sendroad;

namespace {

// One TLG-SENT line of the centre, split at spaces: tag, number, name, length, hash, time group.
// The number becomes the key of the hash in road(), so it has no field here.
struct SentTelegram
{
    QString name;     // category letter and suffix, e.g. "u037"
    int length = 0;   // characters from the start signal through the end signal
    // Kept as the hex text the centre prints, because road() compares it with the output of
    // toHex() without decoding it.
    QByteArray sha;   // of their UTF-8 bytes
    // What may follow the end signal in the stored file, whole or cut short.
    QString timeGroup;
};

} // namespace

class TestCksRoad : public QObject
{
    Q_OBJECT

    CksSendRoadFixture f;
    CCksDialogs dialogs;

    // Compared as a whole list, so an unexpected extra error line fails a test just as a missing
    // one does.
    static QStringList errorLines() { return protocolLines({ProtocolError}); }

private slots:
    void init()
    {
        f.setUp();
        sound.setBackend(new FakeSoundBackend);
        Options.waitNote = 0;
        Options.markNewFilesInInp = false;
        Options.removeRegisterInInputFiles = false;
        Options.redirectInputTlg.clear();
        Options.soundOTlgType = 1;
        Options.soundRTlgType = 2;
        // Three one-second signals without an operator are enough for a receipt to go out by
        // itself.
        Options.autoConfirmRTimeOut = 3;
        // The automatic confirmation needs a name longer than three letters, and road() looks for
        // this same name at the end of the RECEIPT-CONFIRMED lines.
        Options.lastOperator = QStringLiteral("ИВАНОВ");
        ProcessCKS.setDialogHooks(&dialogs);
    }
    void cleanup()
    {
        ProcessCKS.releaseDialogs();
        f.tearDown();
    }

    void road_data();
    void road();
    void badInput();
};

void TestCksRoad::road_data()
{
    // Both columns are text because they go straight into the argument list of the simulated
    // centre.
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("drop");
    QTest::newRow("seed 1") << QStringLiteral("1") << QStringLiteral("0.006");
    QTest::newRow("seed 2") << QStringLiteral("2") << QStringLiteral("0.006");
    QTest::newRow("seed 3") << QStringLiteral("3") << QStringLiteral("0.006");
}

// 200 telegrams land once each and whole, the counters agree, and the receipt requests are
// confirmed by the dialog by itself.
void TestCksRoad::road()
{
    QFETCH(QString, seed);
    QFETCH(QString, drop);
    const int total = 200;
    // Held by a scoped pointer because a failing QVERIFY returns at once and skips the stop() at
    // the end.
    QScopedPointer<SimPeer> centre(f.startCentre({QStringLiteral("--telegrams"), QString::number(total),
                                                  QStringLiteral("--size"), QStringLiteral("150"),
                                                  QStringLiteral("--gap"), QStringLiteral("1"),
                                                  QStringLiteral("--receipt-every"), QStringLiteral("50"),
                                                  QStringLiteral("--drop"), drop, QStringLiteral("--seed"), seed}));
    QVERIFY(centre);
    ProcedureRig rig;
    // The one-second signal comes from this hook, so the receipt countdown of 3 takes three calls
    // of it, not three real seconds. Set before start() so that the first ticks have it too.
    rig.afterTick = [] {
        Time.update();
        emit Time.signal_1sec();
    };
    rig.start(1000 / K);

    const bool landed = centre->pumpUntil([&] { return State.PK_in == total; }, 120000);
    // Dumped before the check, since QVERIFY2 leaves the function when it fails.
    if (!landed)
        CksSendRoadFixture::dump(*centre);
    QVERIFY2(landed, qPrintable(QStringLiteral("PK_in %1").arg(State.PK_in)));
    // Asked while the rig is still running; CKS_out is compared with the total only after this
    // exchange.
    QVERIFY(CksSendRoadFixture::askCounts(*centre));
    rig.stop();
    centre->pump(50);

    QCOMPARE(State.CKS_out, total);
    QCOMPARE(State.PK_in, total);
    QVERIFY(!State.manual);
    QCOMPARE(errorLines(), QStringList());
    // Read back through a separate QSettings, so the counter must have reached the state file and
    // not just memory.
    QSettings saved(Options.stateFileName, QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("STATE/PK_in")).toInt(), total);

    // The last version the centre sent of each number.
    QHash<int, SentTelegram> sent;
    // Both are counted to prove further down that the run really met cut links and receipt
    // requests.
    int drops = 0, receipts = 0;
    for (const QString &line : centre->lines()) {
        const QStringList w = line.split(QLatin1Char(' '));
        // split() returns at least one item even for an empty line, so first() has something to
        // return. A number sent again after a cut overwrites its earlier entry.
        if (w.first() == QLatin1String("TLG-SENT") && w.size() == 6)
            sent[w.at(1).toInt()] = {w.at(2), w.at(3).toInt(), w.at(4).toLatin1(), w.at(5)};
        else if (line == QLatin1String("DROP"))
            ++drops;
        else if (line.startsWith(QLatin1String("RECEIPT-CONFIRMED")) && line.endsWith(QStringLiteral(" ИВАНОВ")))
            ++receipts;
    }
    qInfo("%d drops, %d receipts confirmed, %d ticks", drops, receipts, rig.ticks);
    // Without a drop the run would pass and say nothing about recovery, so a seed that cuts
    // nothing counts as a failure.
    QVERIFY(drops > 0);
    QVERIFY(receipts > 0);
    QCOMPARE(sent.size(), total);

    const QString day = QStringLiteral("inp/") + Time.strYYYYMMDD;
    // Hidden and system entries are listed too, so a leftover of a partly received telegram would
    // raise the count above the total.
    const QStringList files = QDir(day).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QCOMPARE(files.size(), total);
    for (int n = 1; n <= total; ++n) {
        // A number the centre did not report gives a default record with an empty name and length
        // 0.
        const SentTelegram &t = sent.value(n);
        // The date, the centre's name and the number padded to three digits: for number 37 and
        // name u037 the file ends in u037.037.
        const QString name = Time.strYYYYMMDD + t.name + QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0'));
        QVERIFY2(files.contains(name), qPrintable(name));
        QFile file(day + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // The length counts characters, so the text is decoded, cut and encoded again. Cyrillic
        // letters take two bytes in UTF-8: ЗЦЗЦ is 4 characters but 8 bytes.
        const QByteArray whole = content.left(t.length).toUtf8();
        QVERIFY2(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex() == t.sha, qPrintable(name));
        // The tail may be empty or stop anywhere inside the time group, since startsWith() accepts
        // an empty string. Any other text after the end signal fails.
        QVERIFY2(t.timeGroup.startsWith(content.mid(t.length)), qPrintable(name + QStringLiteral(": tail ")
                                                                         + content.mid(t.length)));
    }
    centre->stop();
}

// Garbage, an over-long message, a message without end, a four-digit number and malformed
// counts and receipts: the error lines, no partial file, and the next telegram still lands.
void TestCksRoad::badInput()
{
    QScopedPointer<SimPeer> centre(
        f.startCentre({QStringLiteral("--piece-max"), QStringLiteral("65536"), QStringLiteral("--time-limit"),
                       QStringLiteral("60")}));
    QVERIFY(centre);
    ProcedureRig rig;
    // No one-second signal here, unlike in road(), so this hook moves no dialog countdown.
    rig.afterTick = [] { Time.update(); };
    rig.start(1000 / K);
    QVERIFY(!centre->waitLine(QStringLiteral("OPENED"), 20000).isEmpty());

    // Over-long first and alone: with an end signal behind it, it would be dropped as the text
    // before a repeated start signal instead.
    centre->command(QStringLiteral("garbage 300"));
    centre->command(QStringLiteral("overlong 2097152"));
    // Waiting for the report before the next command keeps later signals away from the over-long
    // text.
    QVERIFY2(centre->pumpUntil([] {
                 return errorLines().contains(QStringLiteral("Слишком длинное сообщение отброшено"));
             }, 30000),
             "the over-long message is reported");
    // The counts have unequal digits, the receipt number does not fit 32 bits and the range lacks
    // its upper end. The literals are UTF-8, hence fromUtf8().
    for (const char *command : {"unended", "telegram 1000", "service ВАШ 1234 НАШ 5",
                                "service Р 99999999999 ПРИНЯТА", "service ОБРАЩАЙТЕСЬ В КСС ЗА ТЛГ 999-",
                                "garbage 50"})
        centre->command(QString::fromUtf8(command));
    centre->command(QStringLiteral("telegram"));
    QVERIFY2(centre->pumpUntil([] { return State.PK_in == 1; }, 20000), "the next telegram lands");
    QVERIFY(CksSendRoadFixture::askCounts(*centre));
    rig.stop();

    QCOMPARE(State.CKS_out, 1);
    QVERIFY(!State.manual);
    // Exactly one error line: the other bad inputs must pass without adding theirs.
    QCOMPARE(errorLines(), QStringList{QStringLiteral("Слишком длинное сообщение отброшено")});
    const QString day = QStringLiteral("inp/") + Time.strYYYYMMDD;
    const QStringList files = QDir(day).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(files.size(), 1);
    // The good telegram gets the first number, so the one numbered 1000 has not moved the counter.
    QVERIFY(files.first().endsWith(QStringLiteral(".001")));
    QFile file(day + QLatin1Char('/') + files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    QVERIFY(content.startsWith(QStringLiteral("ЗЦЗЦ 001 ")));
    QVERIFY(!content.contains(QStringLiteral("БЕЗ КОНЦА")));
    // None of the over-long text or garbage may have been joined to the stored telegram.
    QVERIFY(content.size() < 1000);
    // What stays in the receive buffer after all this input must be bounded, not grow with the
    // garbage.
    QVERIFY(ProcessCKS.receivedText.size() <= 256);
    centre->stop();
}

// The dialogs are widgets and need the QApplication this macro creates. The moc include below it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCksRoad)
#include "tst_cks_road.moc"
