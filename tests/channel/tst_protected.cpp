/*
 * Feeds decoded text to CTlgThread::addToReceive and checks how frames are picked out of it,
 * without starting the thread. With protected mode on, a good frame in sequence leaves its
 * register mark and payload, a repeat of the last one vanishes, and a bad frame passes as plain
 * text. Text that cannot be judged yet stays in protectedPending until more arrives or the mode
 * stops. lastRxSequence keeps the number of the last accepted frame and decides what counts as
 * next or repeated.
 */
#include <QtTest>

#include "channel/CTlgThread.h"
#include "core/mtk2.h"
#include "tests/channel/frame_fixture.h"

class TestProtected : public QObject
{
    Q_OBJECT

private slots:
    // Runs once ahead of the tests, which need the code table for turning codes into text.
    void initTestCase() { initMTK2Table(); }

    void checkValue()
    {
        // "&#*3&A": sequence 1, check 1 over the codes 1 (length), 31, 3 ("A").
        QCOMPARE(CTlgThread::protectedCheckValue(QByteArray("\x01\x1f\x03", 3)), 1);
        // Ties the frameText helper to a literal frame, since later rows build their frames with
        // it.
        QCOMPARE(frameText(1, 31, QByteArray(1, 3)), QStringLiteral("&#*3&A"));
        // Bits 3 and 4 of the codes do not count.
        QCOMPARE(CTlgThread::protectedCheckValue(QByteArray("\x19\x1f\x03", 3)),
                 CTlgThread::protectedCheckValue(QByteArray("\x01\x1f\x03", 3)));
    }

    // Frames as literal codes, their check values worked out by hand from the frame rules,
    // fed one call each in the order of the row, as the line decodes them.
    void knownFrames_data()
    {
        QTest::addColumn<QStringList>("frames"); // hexadecimal codes
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("lastSequence");
        // After the opening 1f 1b, the third code carries the sequence in its upper two bits and
        // the check in its lower three: 09 is 01 001, so sequence 1 and check 1. Then come the
        // length, the register and the payload.
        const QString a1 = QStringLiteral("1f1b09011f03");      // 1, Latin "A", check 1
        const QString n1 = QStringLiteral("1f1b0b030003190e");  // 1, national "АБЦ", check 3
        const QString f2 = QStringLiteral("1f1b17031b171301");  // 2, figures "123", check 7
        // The longest payload: length 19 hexadecimal is 25, which with the five leading codes
        // makes 30.
        const QString b3 = QStringLiteral("1f1b1d191f") + QStringLiteral("04").repeated(25); // 3, 25 blanks, check 5
        // Two bits hold the sequence, so 0 follows 3.
        const QString c0 = QStringLiteral("1f1b06021f0802");    // 0, Latin CR LF, check 6
        QTest::newRow("sequence 1") << QStringList{a1} << "&A" << "" << 1;
        QTest::newRow("national payload") << QStringList{n1} << "|АБЦ" << "" << 1;
        // The final sequence 0 is also the starting value, so here the received text is what
        // proves that all four frames were accepted.
        QTest::newRow("repeat dropped, then 2, 3 and 0")
            << QStringList{a1, a1, f2, b3, c0} << "&A#123&" + QString(25, QLatin1Char(' ')) + "&\r\n" << "" << 0;
        // Check 0 where 1 belongs: the frame is plain text ("&#", CR, "3"); the "&" that
        // follows waits for a third character.
        QTest::newRow("check one off is bad") << QStringList{QStringLiteral("1f1b08011f03")} << "&#\r3" << "&A" << 0;
    }
    void knownFrames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QString, received);
        QFETCH(QString, held);
        QFETCH(int, lastSequence);
        CTlgThread t;
        QVERIFY(t.startProtectedMode());
        int reg = 0;
        for (const QString &f : qAsConst(frames)) {
            QString text;
            QStringFromMTK2(QByteArray::fromHex(f.toLatin1()), text, reg);
            t.addToReceive(text);
        }
        QCOMPARE(takeReceived(t), received);
        QCOMPARE(t.protectedPending, held);
        QCOMPARE(t.lastRxSequence, lastSequence);
    }

    void search_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("lastSequence");

        const QString good1 = QStringLiteral("&#*3&A");
        // A new thread has last sequence 0 and expects 1, so 3 is out of turn even though its
        // check is right.
        const QString bad3 = frameText(3, 31, QByteArray(1, 3));
        QByteArray p25(25, char(3));
        const QString f25 = frameText(1, 31, p25);

        QTest::newRow("mode off passes everything") << false << QStringList{"AB&#C"} << "AB&#C" << "" << 0;
        QTest::newRow("plain & splits") << true << QStringList{"AB&CD"} << "AB&CD" << "" << 0;
        QTest::newRow("trailing & held") << true << QStringList{"XY&"} << "XY" << "&" << 0;
        QTest::newRow("trailing &# held") << true << QStringList{"XY&#"} << "XY" << "&#" << 0;
        // "&Z" is no frame head, yet it waits for a third character; in the next row the W
        // supplies it and everything passes.
        QTest::newRow("& and one more held") << true << QStringList{"XY&Z"} << "XY" << "&Z" << 0;
        QTest::newRow("held & completed") << true << QStringList{"XY&", "Z", "W"} << "XY&ZW" << "" << 0;
        QTest::newRow("good frame") << true << QStringList{good1} << "&A" << "" << 1;
        QTest::newRow("repeat dropped") << true << QStringList{good1, good1} << "&A" << "" << 1;
        QTest::newRow("frame in pieces") << true << QStringList{"&", "#*", "3&", "A"} << "&A" << "" << 1;
        QTest::newRow("out of sequence is bad, text passes") << true << QStringList{bad3 + "OK"} << bad3 + "OK" << "" << 0;
        // The last argument replaces the correct check value, 1, with 6.
        QTest::newRow("bad check passes") << true << QStringList{frameText(1, 31, QByteArray(1, 3), 6) + "OK"}
                                          << frameText(1, 31, QByteArray(1, 3), 6) + "OK" << "" << 0;
        QTest::newRow("length 0 bad") << true << QStringList{frameText(1, 31, QByteArray()) + "OK"}
                                      << frameText(1, 31, QByteArray()) + "OK" << "" << 0;
        // Five bits could hold a length of 26, but only 1 to 25 are accepted. A bad frame keeps
        // its head in the output.
        QTest::newRow("length 26 bad") << true << QStringList{frameText(1, 31, QByteArray(26, char(3)))}
                                       << frameText(1, 31, QByteArray(26, char(3))) << "" << 0;
        // One code short of 30, the whole frame is held and nothing of it is passed on early.
        QTest::newRow("length 25 waits for 30 codes") << true << QStringList{f25.left(29)} << "" << f25.left(29) << 0;
        QTest::newRow("length 25 complete") << true << QStringList{f25.left(29), f25.mid(29)}
                                            << "&" + QString(25, QLatin1Char('A')) << "" << 1;
        QTest::newRow("frame then text") << true << QStringList{good1 + "HELLO"} << "&AHELLO" << "" << 1;
        // The second frame has sequence 2 and register 27, and its codes 17 and 08 read as "1" and
        // carriage return. It must be found directly behind the first within the same call.
        QTest::newRow("two frames") << true << QStringList{good1 + frameText(2, 27, QByteArray("\x17\x08", 2))}
                                    << "&A#1\r" << "" << 2;
        QTest::newRow("acknowledgement prefix does not stall") << true << QStringList{"&|AB"} << "&|AB" << "" << 0;
        QTest::newRow("acknowledgement held, then passed") << true << QStringList{"X&|", "B"} << "X&|B" << "" << 0;
        // A line break inside a frame leaves it a code short: bad, not waiting for good.
        const QString broken = f25.left(10) + "^" + f25.mid(10) + "OK";
        // The first 30 characters include the "^", so they hold only 29 codes.
        QTest::newRow("line break inside a frame does not stall") << true << QStringList{broken} << broken << "" << 0;
    }

    void search()
    {
        QFETCH(bool, on);
        QFETCH(QStringList, chunks);
        QFETCH(QString, received);
        QFETCH(QString, held);
        QFETCH(int, lastSequence);

        CTlgThread t;
        if (on)
            QVERIFY(t.startProtectedMode());
        // Each chunk is a separate call, so text held back has to survive between calls.
        for (const QString &c : qAsConst(chunks))
            t.addToReceive(c);
        QCOMPARE(takeReceived(t), received);
        QCOMPARE(t.protectedPending, held);
        QCOMPARE(t.lastRxSequence, lastSequence);
    }

    void eachMoveCountsOnce()
    {
        CTlgThread t;
        t.startProtectedMode();
        t.addToReceive(QStringLiteral("AB&CD"));
        // Five characters raise the count by 3, so it follows the pieces moved to the received
        // text, not their length.
        QCOMPARE(int(t.receivedPending), 3);
        t.receivedPending = 0;
        t.addToReceive(QStringLiteral("&#*3&A&#*3&A")); // frame + dropped repeat
        // The accepted frame counts once and the dropped repeat adds nothing.
        QCOMPARE(int(t.receivedPending), 1);
    }

    void modeSwitch()
    {
        CTlgThread t;
        QVERIFY(!t.protectedMode);
        QVERIFY(t.startProtectedMode());
        // A second start is refused while the mode is on.
        QVERIFY(!t.startProtectedMode());
        t.addToReceive(QStringLiteral("XY&#*"));
        QCOMPARE(takeReceived(t), QStringLiteral("XY"));
        // Stopping hands over what was held for the frame search.
        t.stopProtectedMode();
        QVERIFY(!t.protectedMode);
        QCOMPARE(takeReceived(t), QStringLiteral("&#*"));
        QVERIFY(t.protectedPending.isEmpty());
        t.addToReceive(QStringLiteral("&#*3&A"));
        // With the mode off the frame is not decoded and its sequence is not recorded, so the same
        // frame still counts as new after the next start.
        QCOMPARE(takeReceived(t), QStringLiteral("&#*3&A"));
        // The sequence carries over a switch: sequence 1 again is a repeat.
        QVERIFY(t.startProtectedMode());
        t.addToReceive(QStringLiteral("&#*3&A"));
        QCOMPARE(takeReceived(t), QStringLiteral("&A"));
        t.stopProtectedMode();
        QVERIFY(t.startProtectedMode());
        t.addToReceive(QStringLiteral("&#*3&A"));
        QCOMPARE(takeReceived(t), QString());
    }

    void checkLooksAtOneFrameOnly()
    {
        // checkProtectedData is called directly, without starting the mode; the new object's last
        // sequence is 0, so sequence 1 is in turn.
        CTlgThread t;
        // A long text after an incomplete frame head: still 0 (waits), not bad.
        const QString f25 = frameText(1, 31, QByteArray(25, char(3)));
        QCOMPARE(t.checkProtectedData(f25.left(20)), 0);
        // The result is the length of the good frame, 5 + 25 = 30, however much text follows it.
        // The decoded text is left in decodedFrame.
        QCOMPARE(t.checkProtectedData(f25 + QString(500, QLatin1Char('B'))), 30);
        QCOMPARE(t.decodedFrame, "&" + QString(25, QLatin1Char('A')));
        QCOMPARE(t.checkProtectedData(QStringLiteral("&#")), 0);
    }
};

QTEST_GUILESS_MAIN(TestProtected)
#include "tst_protected.moc"
