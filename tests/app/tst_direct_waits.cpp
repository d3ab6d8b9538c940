// The program itself on a direct channel whose line adapter reports no free slots: from the
// start (the file handed over, its text held in the send buffer), and from the middle of a file
// (what the adapter took is on the line, the rest held), side by side. Within the watch's time
// (shortened to 40 s, repeated every 20 s) one error line says the adapter has no free slots,
// again while it lasts; given slots, the adapter takes the rest, the file goes once, whole, and
// is filed, and no further line comes.
#include "direct_program.h"

#include <QtTest>

#include <vector>

using namespace directprogram;

class TestDirectWaits : public QObject
{
    Q_OBJECT

private slots:
    void adapterWithoutFreeSlots()
    {
        QString body;
        for (int i = 1; i <= 6; ++i)
            body += QStringLiteral("СТРОКА %1 СООБЩЕНИЯ, КОТОРОЕ ЖДЕТ СВОБОДНЫХ МЕСТ\r\n").arg(i);
        const QString message = framed(body);
        const QString first = QStringLiteral("Передача стоит 40 сек: нет свободных мест в адаптере");
        const QString again = QStringLiteral("Передача стоит 1 мин: нет свободных мест в адаптере");
        const int midFile = 60; // codes on the line before the adapter has no more free slots
        std::vector<std::unique_ptr<AdapterRun>> runs;
        for (const int stallAt : {0, midFile}) {
            runs.push_back(std::make_unique<AdapterRun>());
            AdapterRun &r = *runs.back();
            QVERIFY(!queue(r.dir(), 1, message).isEmpty());
            const QString failed = r.start({QStringLiteral("--free"), QString::number(stallAt == 0 ? 0 : 15), QStringLiteral("--cps"),
                                            QStringLiteral("20"), QStringLiteral("--procedure"), QStringLiteral("direct"),
                                            QStringLiteral("--time-limit"), QStringLiteral("150")},
                                           adapterSettings(50, 3), {QStringLiteral("LORVI_SEND_WAIT=40,20")});
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        SimPeer &pump = *runs.front()->adapter;
        AdapterRun &stalling = *runs.back();
        QVERIFY(pump.pumpUntil([&] { return stalling.adapter->linesFrom(QStringLiteral("line ")).size() >= midFile; }, 40000));
        stalling.adapter->command(QStringLiteral("free 0"));
        for (const auto &r : runs)
            QVERIFY2(pump.pumpUntil([&] { return r->protocol().contains(again); }, 100000), qPrintable(r->protocol().right(2000)));
        for (const auto &r : runs) {
            QCOMPARE(r->protocol().count(first), 1);
            r->adapter->command(QStringLiteral("free 15"));
        }
        const QString name = queuedName(1);
        for (const auto &r : runs)
            QVERIFY2(pump.pumpUntil([&] { return QFile::exists(filedPath(r->dir(), name)); }, 40000),
                     qPrintable(r->protocol().right(2000)));
        pump.pump(3000);
        for (const auto &r : runs) {
            QVERIFY(r->lorvi->stop());
            QCOMPARE(r->lorvi->process().exitCode(), 0);
        }
        for (const auto &r : runs) {
            const QString protocol = r->protocol();
            QCOMPARE(lineText(*r->adapter).count(onLine(message)), 1);
            QCOMPARE(readWholeFile(filedPath(r->dir(), name)), message.toUtf8());
            QCOMPARE(protocol.count(QStringLiteral("Отправка файла: ") + name), 1);
            // The wait's lines and no other error line, none once the file went.
            const QList<int> waits = serviceLineSeconds(protocol, QStringLiteral("Передача стоит "));
            QVERIFY2(waits.size() >= 2 && waits.size() == protocol.count(QStringLiteral(": нет свободных мест в адаптере"))
                         && waits.size() == protocol.count(QChar(4)),
                     qPrintable(protocol.right(2000)));
            const QList<int> filed = serviceLineSeconds(protocol, QStringLiteral("Файл out/") + name + QStringLiteral(" переименован"));
            QVERIFY(filed.size() == 1 && waits.last() <= filed.first());
            QCOMPARE(stateFileValue(r->dir(), QStringLiteral("STATE/PK_out")).toInt(), 1);
            r->adapter->stop();
        }
    }
};

QTEST_GUILESS_MAIN(TestDirectWaits)
#include "tst_direct_waits.moc"
