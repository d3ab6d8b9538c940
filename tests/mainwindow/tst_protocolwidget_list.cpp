// Display lines of the protocol view without a widget: the filtered and split forms from a
// fixture day and from lines fed through the real store, the incremental lists against a
// build over the joined day, and the text for copying.

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "mainwindow/CProtocolDisplayList.h"
#include "tests/support/ProtocolDisplayReference.h"
#include "tests/support/ProtocolMarks.h"
#include "tests/support/WorkDir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using Form = CProtocolDisplayList::Form;
using Feeds = std::vector<bool>;
Q_DECLARE_METATYPE(Feeds)

namespace {

QStringList fixtureDay()
{
    QFile f(QStringLiteral(LORVI_FIXTURES_DIR "/protocol/day.prt"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing fixture>")};
    return CProtocol::parseDayFile(f.readAll());
}

bool sameAsReference(const CProtocolDisplayList &d, const ProtocolDisplayReference &ref)
{
    if (d.filteredLines != ref.lines || d.filteredFeeds != ref.feeds)
        return false;
    return d.splitRxLines == ref.rxLines && d.splitRxFeeds == ref.rxFeeds;
}

// Readable form of a display line for failure messages.
QString shown(const QStringList &lines)
{
    QString r;
    for (QString l : lines) {
        for (int k = 1; k <= 5; ++k)
            l.replace(QChar(k), QStringLiteral("\\%1").arg(k));
        r += QLatin1Char('[') + l + QStringLiteral("] ");
    }
    return r;
}

} // namespace

class TestProtocolDisplayList : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkDir> dir;

private slots:
    void init()
    {
        dir.reset(); // the last one is left before the next is entered
        dir.reset(new WorkDir);
        QVERIFY(dir->isValid());
        Options.protocolFileNoClose = true;
        freshProtocolDay();
    }

    void cleanup()
    {
        Log.lines.clear();
        Log.cachedType = 0;
        Log.Load();
        Options.protocolFileNoClose = false;
    }

    void fixtureReadsTrimmedToTheNul()
    {
        const QStringList day = fixtureDay();
        QCOMPARE(day.size(), 9);
        QCOMPARE(day.at(3), QString());
        QCOMPARE(day.at(7), s({TX, "OTVET"}));
        QCOMPARE(day.at(8), s({RX, "КОНЕЦ"}));
    }

    // Display lines of the fixture day in both forms, by hand.
    void fixtureForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Feeds>("feeds");
        QTest::addColumn<QStringList>("rxLines");

        // Marks stay in filtered lines, information goes, an error line runs on into the
        // traffic after it, "<" stays and ">" ends a line.
        QTest::newRow("filtered")
            << int(Form::Filtered)
            << QStringList{s({RX, "ZCZC 123 KS<"}), s({RX, RX, "AB", TX, "C", RX, "<"}),
                           s({RX, RX, "|PRIVET #123<"}),
                           s({RX, ERR, "10:00:01 ERROR LINE", RX, "DALSHE<"}),
                           s({RX, TX, "OTVET", RX, "КОНЕЦ"})}
            << Feeds{true, true, true, true, false} << QStringList();
        // The first received and transmitted lines carry no mark; information and error text
        // appear nowhere; a mark is kept only where information ended.
        QTest::newRow("split")
            << int(Form::Split) << QStringList{s({"COTVET"})} << Feeds{false}
            << QStringList{s({"ZCZC 123 KS<"}), s({RX, "AB<"}), s({RX, RX, "|PRIVET #123<"}),
                           s({RX, "DALSHE<"}), s({RX, "КОНЕЦ"})};
    }
    void fixtureForms()
    {
        QFETCH(int, form);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rxLines);
        const QStringList day = fixtureDay();
        CProtocolDisplayList d;
        d.update(&day, 1, Form(form), 0);
        QVERIFY2(d.filteredLines == lines, qPrintable(shown(d.filteredLines)));
        QTEST(d.filteredFeeds, "feeds");
        QVERIFY2(d.splitRxLines == rxLines, qPrintable(shown(d.splitRxLines)));
        QVERIFY(sameAsReference(d, referenceBuild(day, Form(form) == Form::Split, 0)));
    }

    // Width cuts: register characters are not counted, the count restarts after ">", a cut line
    // is followed by one that starts with the kind's mark.
    void widthCut()
    {
        const QString c67(67, QLatin1Char('C'));
        const QStringList day{s({RX, "|AB", c67, "|DE>"}), s({RX, QString(69, 'F'), ">"})};
        CProtocolDisplayList d;
        d.update(&day, 1, Form::Filtered, 69);
        QCOMPARE(d.filteredLines, (QStringList{s({RX, "|AB", c67}), s({RX, "|DE"}),
                                               s({RX, RX, QString(69, 'F')}), s({RX}), s({RX})}));
        QCOMPARE(d.filteredFeeds, (Feeds{false, true, false, true, false}));

        d.update(&day, 1, Form::Split, 69);
        QCOMPARE(d.splitRxLines, (QStringList{s({"|AB", c67}), s({RX, "|DE"}),
                                              s({RX, QString(69, 'F')}), s({RX}), s({RX})}));
        QVERIFY(d.filteredLines.isEmpty());
    }

    // Through the real store with its own width of 69: a stream without line feeds breaks into
    // store lines of 70 visible characters, the view's width of 69 cuts each again.
    void storeStreamWithWidth()
    {
        Log.lineWidthLimit = 69;
        Log.add(QString(150, QLatin1Char('A')), ProtocolRX);
        QCOMPARE(Log.lines.size(), 3);
        CProtocolDisplayList d;
        d.update(&Log.lines, Log.generation(), Form::Filtered, 69);
        QCOMPARE(d.filteredLines, (QStringList{s({RX, QString(69, 'A')}), s({RX, "A", RX, QString(68, 'A')}),
                                               s({RX, "AA", RX, QString(10, 'A')})}));
        QVERIFY(sameAsReference(d, referenceBuild(Log.lines, false, 69)));
    }

    // After every step of random traffic and service lines the lists kept up to date equal a
    // build over the whole joined day, in both forms, with and without width; then after a
    // reload of the day and after the list was shortened from outside.
    void incrementalEqualsFullBuild_data()
    {
        QTest::addColumn<int>("storeWidth");
        QTest::newRow("store without width") << 0;
        QTest::newRow("store width 69") << 69;
    }
    void incrementalEqualsFullBuild()
    {
        QFETCH(int, storeWidth);
        Log.lineWidthLimit = storeWidth;
        struct Case
        {
            Form form;
            int width;
            CProtocolDisplayList list;
        };
        Case cases[] = {{Form::Filtered, 0, {}}, {Form::Filtered, 69, {}}, {Form::Filtered, 7, {}},
                        {Form::Split, 0, {}},    {Form::Split, 69, {}},    {Form::Split, 7, {}}};
        auto check = [&](const char *when, int step) {
            const quint64 gen = Log.generation();
            for (Case &c : cases) {
                c.list.update(&Log.lines, gen, c.form, c.width);
                if (!sameAsReference(c.list, referenceBuild(Log.lines, c.form == Form::Split, c.width)))
                    return QString::asprintf("%s, step %d, form %d, width %d: %s", when, step,
                                             int(c.form), c.width,
                                             qPrintable(shown(c.list.filteredLines)));
            }
            return QString();
        };

        QRandomGenerator rnd(4242u + uint(storeWidth));
        const QString alphabet = QStringLiteral("ABC ЖЫ|#&\"@1\r\n\n<>");
        for (int step = 0; step < 400; ++step) {
            const int what = rnd.bounded(10);
            if (what < 7) {
                QString text;
                const int len = 1 + rnd.bounded(what == 0 ? 40 : 6);
                for (int i = 0; i < len; ++i)
                    text += alphabet.at(rnd.bounded(alphabet.size()));
                Log.add(text, rnd.bounded(2) ? ProtocolRX : ProtocolTX);
            } else {
                Log.addCacheServiceString(QStringLiteral("СЛУЖЕБНАЯ %1").arg(step),
                                          rnd.bounded(2) ? ProtocolInfo : ProtocolError,
                                          rnd.bounded(2) == 0);
            }
            const QString fault = check("add", step);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }

        Log.Save();
        Log.Load();
        QString fault = check("reload", 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        const int before = Log.lines.size();
        Log.lines.removeLast();
        Log.lines.last().chop(1);
        fault = check("shortened", 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(Log.lines.size(), before - 1);
    }

    // The store's own growth keeps the generation; a reload or a change from outside is a new
    // one (else every refresh would start over, or miss a replaced day).
    void storeGeneration()
    {
        const quint64 g0 = Log.generation();
        Log.add(QStringLiteral("ZCZC\r\nTEXT"), ProtocolRX);
        Log.addCacheServiceString(QStringLiteral("Состояние"), ProtocolInfo, true);
        Log.add(QStringLiteral("\r\n"), ProtocolRX);
        QCOMPARE(Log.generation(), g0);
        Log.lines.append(QStringLiteral("X"));
        const quint64 g1 = Log.generation();
        QVERIFY(g1 != g0);
        QCOMPARE(Log.generation(), g1);
        Log.Save();
        Log.Load();
        QVERIFY(Log.generation() != g1);
    }

    // An update with nothing new changes nothing; another list or generation starts over.
    void restartOnOtherSource()
    {
        const QStringList day = fixtureDay();
        const QStringList other{s({RX, "X>"})};
        CProtocolDisplayList d;
        d.update(&day, 1, Form::Filtered, 0);
        const QStringList first = d.filteredLines;
        d.update(&day, 1, Form::Filtered, 0);
        QCOMPARE(d.filteredLines, first);
        d.update(&other, 1, Form::Filtered, 0);
        QCOMPARE(d.filteredLines, (QStringList{s({RX, "X"}), s({RX})}));
        QStringList grown = other;
        grown[0] = s({RX, "Y>"});
        d.update(&grown, 2, Form::Filtered, 0);
        QCOMPARE(d.filteredLines, (QStringList{s({RX, "Y"}), s({RX})}));
    }

    // Text for copying. Fixture lines in the full form (rows 0..8) and in the filtered form.
    void selectText_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("showRegs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selEndAfter");

        QTest::newRow("nothing selected keeps < and >")
            << false << -1 << -1 << 0 << true
            << QStringLiteral("ZCZC 123 KS<>\r\nABC<>\r\n10:00:00 INFO LINE\r\n\r\n|PRIVET #123<>\r\n"
                              "10:00:01 ERROR LINE\r\nDALSHE<>\r\nOTVET\r\nКОНЕЦ")
            << -1;
        QTest::newRow("nothing selected, registers hidden")
            << false << -1 << -1 << 0 << false
            << QStringLiteral("ZCZC 123 KS\r\nABC\r\n10:00:00 INFO LINE\r\n\r\nPRIVET 123\r\n"
                              "10:00:01 ERROR LINE\r\nDALSHE\r\nOTVET\r\nКОНЕЦ")
            << -1;
        QTest::newRow("selection: line ends, information framed")
            << false << 1 << 2 << 0 << true
            << QStringLiteral("ABC\r\n\r\n10:00:00 INFO LINE\r\n") << 2;
        QTest::newRow("selection past the end stops at the last line")
            << false << 7 << 40 << 0 << true << QStringLiteral("OTVETКОНЕЦ") << 8;
        QTest::newRow("upwards selection is empty") << false << 5 << 3 << 0 << true << QString() << 3;
        QTest::newRow("plain click is empty") << false << 4 << -1 << 0 << true << QString() << -1;
        QTest::newRow("received only") << false << 0 << 1 << 1 << true
                                       << QStringLiteral("ZCZC 123 KS\r\nAB\r\n") << 1;
        QTest::newRow("transmitted only") << false << 0 << 1 << 2 << true << QStringLiteral("C") << 1;
        QTest::newRow("received only of transmitted text")
            << false << 7 << 7 << 1 << true << QString() << 7;
        QTest::newRow("other mode") << false << 0 << 8 << 3 << true << QString() << 8;
        QTest::newRow("registers hidden keep the line feeds")
            << false << 4 << 4 << 0 << false << QStringLiteral("PRIVET 123\r\n") << 4;
        QTest::newRow("filtered lines keep their line feeds")
            << true << 0 << 4 << 0 << true
            << QStringLiteral("ZCZC 123 KS\r\nABC\r\n|PRIVET #123\r\n10:00:01 ERROR LINEDALSHE\r\n"
                              "OTVETКОНЕЦ")
            << 4;
        QTest::newRow("filtered received only")
            << true << 2 << 3 << 1 << true << QStringLiteral("|PRIVET #123\r\nDALSHE\r\n") << 3;
    }
    void selectText()
    {
        QFETCH(bool, filtered);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(int, mode);
        QFETCH(bool, showRegs);
        const QStringList day = fixtureDay();
        CProtocolDisplayList d;
        d.update(&day, 1, Form::Filtered, 0);
        const QString text =
            filtered ? CProtocolDisplayList::selectText(d.filteredLines, &d.filteredFeeds, selStart,
                                                        selEnd, mode, showRegs)
                     : CProtocolDisplayList::selectText(day, nullptr, selStart, selEnd, mode,
                                                        showRegs);
        QTEST(text, "text");
        QTEST(selEnd, "selEndAfter");
    }
};

QTEST_GUILESS_MAIN(TestProtocolDisplayList)
#include "tst_protocolwidget_list.moc"
