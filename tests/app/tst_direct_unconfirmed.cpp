// The program itself on a direct channel as the TCP client of the simulated far station: files
// A and B filed a few seconds apart, then the link drops while C goes out. Where the station
// confirmed A only, the line "check its receipt" names B alone and C gets its interrupted line;
// where it confirmed both, nothing is named. Side by side; then C goes whole after the
// reconnection, and each file is filed once.
#include "direct_program.h"

#include <QtTest>

#include <vector>

using namespace directprogram;

class TestDirectUnconfirmed : public QObject
{
    Q_OBJECT

private slots:
    void namesOnlyTheUnconfirmed()
    {
        struct Side
        {
            bool confirmsB;
            std::unique_ptr<SimPeer> station;
            QTemporaryDir work;
            std::unique_ptr<RealProgram> lorvi;
            QString protocol() const { return protocolFilesText(work.path()); }
            bool filed(int n) const { return QFile::exists(filedPath(work.path(), queuedName(n))); }
        };
        const QString a = framed(QStringLiteral("ФАЙЛ А"));
        const QString b = framed(QStringLiteral("ФАЙЛ Б"));
        QString c;
        for (int i = 1; i <= 12; ++i)
            c += QStringLiteral("СТРОКА %1 ФАЙЛА В, КОТОРЫЙ ПРЕРВЕТ ОБРЫВ СВЯЗИ\r\n").arg(i);
        c = framed(c);
        std::vector<std::unique_ptr<Side>> sides;
        for (const bool confirmsB : {false, true}) {
            sides.push_back(std::make_unique<Side>());
            Side &side = *sides.back();
            side.confirmsB = confirmsB;
            side.station = std::make_unique<SimPeer>(
                QStringLiteral(LORVI_SIM_DIR "/centre"),
                QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--mode"),
                            QStringLiteral("direct"), QStringLiteral("--station"), QStringLiteral("--confirm"),
                            QStringLiteral("--allow"), QStringLiteral("30"), QStringLiteral("--syn"), QStringLiteral("3"),
                            QStringLiteral("--time-limit"), QStringLiteral("120")});
            QVERIFY2(side.station->start(), qPrintable(side.station->errorText()));
            QVERIFY(side.work.isValid()
                    && writeWholeFile(side.work.filePath(QStringLiteral("lorvi.ini")), stationSettings(side.station->port())));
            QVERIFY(!queue(side.work.path(), 1, a).isEmpty());
            side.lorvi = std::make_unique<RealProgram>(side.work.path());
            QVERIFY(side.lorvi->start());
        }
        SimPeer &pump = *sides.front()->station;
        // A goes and the station confirms it.
        for (const auto &side : sides)
            QVERIFY(pump.pumpUntil([&] { return side->filed(1) && !side->station->linesFrom(QStringLiteral("CONFIRM-SENT")).isEmpty()
                                                && side->protocol().contains(QStringLiteral("СООБЩЕНИЕ ПРИНЯТО")); },
                                   40000));
        // B a few seconds after it, confirmed on one side only.
        for (const auto &side : sides) {
            if (!side->confirmsB)
                side->station->command(QStringLiteral("confirm off"));
            QVERIFY(!queue(side->work.path(), 2, b).isEmpty());
        }
        for (const auto &side : sides)
            QVERIFY(pump.pumpUntil([&] { return side->filed(2)
                                                && side->station->linesFrom(QStringLiteral("CONFIRM-SENT")).size() == (side->confirmsB ? 2 : 1); },
                                   20000));
        pump.pump(1500);
        // C, and the link drops while it goes out.
        for (const auto &side : sides) {
            side->station->command(QStringLiteral("cut 200"));
            QVERIFY(!queue(side->work.path(), 3, c).isEmpty());
        }
        for (const auto &side : sides)
            QVERIFY2(pump.pumpUntil([&] { return side->filed(3); }, 60000), qPrintable(side->protocol().right(2000)));
        pump.pump(1500);
        for (const auto &side : sides) {
            QVERIFY(side->lorvi->stop());
            QCOMPARE(side->lorvi->process().exitCode(), 0);
        }

        const QString unconfirmed = QStringLiteral("Связь потеряна вскоре после отправки файла, проверьте его получение: ");
        for (const auto &side : sides) {
            const QString protocol = side->protocol();
            const QString tail = protocol.right(3000);
            QVERIFY2(!side->station->linesFrom(QStringLiteral("CUT ")).isEmpty(), qPrintable(tail));
            QVERIFY2(protocol.count(unconfirmed + queuedName(1)) == 0, qPrintable(tail));
            QVERIFY2(protocol.count(unconfirmed + queuedName(2)) == (side->confirmsB ? 0 : 1), qPrintable(tail));
            QVERIFY2(protocol.count(unconfirmed) == (side->confirmsB ? 0 : 1), qPrintable(tail));
            QCOMPARE(protocol.count(QStringLiteral("Связь потеряна, отправка файла прервана, файл остается в очереди: ")
                                    + queuedName(3)),
                     1);
            // A and B once, C twice (cut, then whole), and the station has each whole once.
            QCOMPARE(protocol.count(QStringLiteral("Отправка файла: ") + queuedName(3)), 2);
            QCOMPARE(side->station->linesFrom(QStringLiteral("MSG ")).size(), 3);
            QCOMPARE(stateFileValue(side->work.path(), QStringLiteral("STATE/PK_out")).toInt(), 3);
            side->station->stop();
        }
    }
};

QTEST_GUILESS_MAIN(TestDirectUnconfirmed)
#include "tst_direct_unconfirmed.moc"
