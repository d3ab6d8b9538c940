// The program itself on a direct channel at 100 baud with the keep-alive TimeOut 0, on simulated
// line adapters that put the codes on the line slower than the nominal 75 ms a code: 80 ms (two
// stop units) and 90 ms (a fifth slower), side by side. A message of some 1.7 thousand codes
// goes once, whole, is filed, and no hand-over is taken for overdue.
#include "direct_program.h"

#include <QtTest>

#include <vector>

using namespace directprogram;

class TestDirectSlowLine : public QObject
{
    Q_OBJECT

private slots:
    void longMessageOnce()
    {
        QString body;
        for (int i = 1; i <= 26; ++i)
            body += QStringLiteral("СТРОКА %1 ДЛИННОГО СООБЩЕНИЯ НА МЕДЛЕННОЙ ЛИНИИ 1234567890\r\n").arg(i, 2, 10, QLatin1Char('0'));
        const QString message = framed(body);
        QVERIFY(message.size() > 1500);
        std::vector<std::unique_ptr<AdapterRun>> runs;
        for (const char *cps : {"12.5", "11.111"}) {
            runs.push_back(std::make_unique<AdapterRun>());
            AdapterRun &r = *runs.back();
            QVERIFY(!queue(r.dir(), 1, message).isEmpty());
            const QString failed = r.start({QStringLiteral("--cps"), QLatin1String(cps), QStringLiteral("--procedure"),
                                            QStringLiteral("direct"), QStringLiteral("--speed"), QStringLiteral("100"),
                                            QStringLiteral("--time-limit"), QStringLiteral("260")},
                                           adapterSettings(100, 0));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        const QString name = queuedName(1);
        SimPeer &pump = *runs.front()->adapter;
        for (const auto &r : runs)
            QVERIFY2(pump.pumpUntil([&] { return QFile::exists(filedPath(r->dir(), name))
                                                 || r->protocol().contains(QStringLiteral("не подтверждена адаптером")); },
                                    230000),
                     qPrintable(r->protocol().right(2000)));
        pump.pump(1500);
        for (const auto &r : runs) {
            QVERIFY(r->lorvi->stop());
            QCOMPARE(r->lorvi->process().exitCode(), 0);
        }
        for (const auto &r : runs) {
            const QString protocol = r->protocol();
            const QString tail = protocol.right(2000);
            QVERIFY2(!protocol.contains(QStringLiteral("не подтверждена адаптером")), qPrintable(tail));
            QVERIFY2(protocol.count(QChar(4)) == 0, qPrintable(tail));
            QCOMPARE(protocol.count(QStringLiteral("Отправка файла: ") + name), 1);
            QCOMPARE(lineText(*r->adapter).count(QStringLiteral("ЗЦЗЦ")), 1);
            QCOMPARE(lineText(*r->adapter).count(onLine(message)), 1);
            QCOMPARE(readWholeFile(filedPath(r->dir(), name)), message.toUtf8());
            QCOMPARE(stateFileValue(r->dir(), QStringLiteral("STATE/PK_out")).toInt(), 1);
            QCOMPARE(protocol.count(QStringLiteral("Установлен РУЧНОЙ режим")), 0);
            r->adapter->stop();
        }
    }
};

QTEST_GUILESS_MAIN(TestDirectSlowLine)
#include "tst_direct_slowline.moc"
