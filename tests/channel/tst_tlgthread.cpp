/*
 * Exercises CTlgThread without starting its thread: the tests call its parsing, byte handling and
 * timing methods directly and read the outcome from its fields. Adapter bytes enter through
 * handleAdapterBytes() together with a CVD3Session, which carries the firmware version, the shift
 * register and the clock. Text handed over waits in sendingText until echoes or a status release
 * it, and lineWatch() then decides whether it is on the line or overdue. Time is the value a test
 * writes to s.now, so nothing has to be waited for. Options, State, Time and the current port
 * enumerator are globals that one test could leave changed for the next.
 */
#include <QtTest>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/mtk2.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/AdapterHandOver.h"

// The line thread without a line: command rules, adapter bytes, buffers, control fields.

static QString hex(const QByteArray &b)
{
    // Lower-case pairs separated by spaces, the form of the expected strings in
    // commandBytes_data(); no bytes give an empty string.
    return QString::fromLatin1(b.toHex(' '));
}

// Reads and empties the text under one lock, so a second call returns an empty string.
static QString take(CMutexString &s)
{
    QMutexLocker lock(&s.mutex);
    const QString t = s.text;
    s.text.clear();
    return t;
}

static void put(CMutexString &s, const QString &text)
{
    QMutexLocker lock(&s.mutex);
    s.text = text;
}

class TestTlgThread : public QObject
{
    Q_OBJECT

private slots:
    // The code table has to be filled before any test turns text into line codes or back.
    void initTestCase() { initMTK2Table(); }
    // Runs after every test and data row, also after a failed one. The enumerator must be reset
    // because setVD3() registers objects from its own stack, which are gone once it returns.
    void cleanup()
    {
        Options.processMode = ProcessModeCKS;
        CPortEnumerator::setCurrent(nullptr);
    }

    // The length is the number of characters the command takes up at the start of the text. 0
    // means that there is no command there or that it is still open: "@N12" may yet get more
    // digits. In "@N123X" the X ends the number but is not part of it, so the result is 5, while a
    // closing "@" is counted and gives 6.
    void commandLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("@ alone") << "@" << 0;
        QTest::newRow("no @ first") << "A@C" << 0;
        QTest::newRow("@C") << "@CTEXT" << 2;
        QTest::newRow("@E") << "@E" << 2;
        QTest::newRow("@H") << "@H" << 2;
        QTest::newRow("@L") << "@L" << 2;
        QTest::newRow("@V") << "@V" << 2;
        QTest::newRow("@N no digits yet") << "@N" << 0;
        QTest::newRow("@N12 open") << "@N12" << 0;
        QTest::newRow("@N123@") << "@N123@ZZ" << 6;
        QTest::newRow("@N123 then text") << "@N123X" << 5;
        QTest::newRow("@N12+ open") << "@N12+" << 0;
        QTest::newRow("@N12+@") << "@N12+@" << 6;
        QTest::newRow("@N12+ then text") << "@N12+X" << 5;
        QTest::newRow("@n7@") << "@n7@" << 4;
        QTest::newRow("@N without digits") << "@N@" << 3;
        // Digits outside ASCII are accepted as well: "@", "N", two digits and the closing "@" make
        // 5.
        QTest::newRow("@N other digits") << QString::fromUtf8("@N\u0661\u0662@") << 5;
        QTest::newRow("free slots") << "@12*" << 4;
        QTest::newRow("free slots open") << "@12" << 0;
        // Digits count as a free slots report only when "*" follows them directly. Here X breaks
        // the form, so just the "@" is taken, as with an unknown letter.
        QTest::newRow("digit not slots") << "@1X*" << 1;
        QTest::newRow("letter") << "@X" << 1;
        QTest::newRow("above 255") << QString::fromUtf8("@Ж") << 1;
    }
    void commandLength()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(CTlgThread::testCmdLength(text), length);
    }

    // A command that has no meaning in the given mode yields no bytes. Dialling gives 5d for "@N"
    // or 5e for "@n", then 42, one byte per digit and a closing 40, so "@N123@" becomes 5d 42 01
    // 02 03 40. The 40 is sent even if the command text has no closing "@".
    void commandBytes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("bytes");
        const int cks = ProcessModeCKS, skk = ProcessModeSKK, direct = ProcessModeDirect;
        QTest::newRow("code dialling") << "@N123@" << skk << "5d 42 01 02 03 40";
        // The "+" travels as 0b in the place of a digit.
        QTest::newRow("code dialling +") << "@N12+@" << skk << "5d 42 01 02 0b 40";
        QTest::newRow("code dialling ended by text") << "@N45" << skk << "5d 42 04 05 40";
        QTest::newRow("pulse dialling") << "@n7@" << skk << "5e 42 07 40";
        QTest::newRow("dialling outside SKK") << "@N123@" << cks << "";
        QTest::newRow("line test CKS") << "@L" << cks << "5a";
        QTest::newRow("line test direct") << "@L" << direct << "5a";
        QTest::newRow("line test SKK") << "@L" << skk << "";
        QTest::newRow("@V CKS") << "@V" << cks << "5c";
        QTest::newRow("@V SKK") << "@V" << skk << "5c";
        QTest::newRow("call SKK") << "@C" << skk << "43";
        QTest::newRow("call CKS") << "@C" << cks << "";
        QTest::newRow("@E SKK") << "@E" << skk << "44";
        QTest::newRow("hang-up SKK") << "@H" << skk << "41";
        QTest::newRow("@H direct") << "@H" << direct << "";
        // Empty because this command is nothing to send to the adapter, although
        // commandLength_data() shows that it is recognised with its full length.
        QTest::newRow("free slots") << "@12*" << skk << "";
        QTest::newRow("unknown") << "@X" << skk << "";
    }
    void commandBytes()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        QFETCH(QString, bytes);
        QCOMPARE(hex(CTlgThread::adapterCommandBytes(command, mode)), bytes);
    }

    // The mode is decided before the speed: SKK at 50 gives 'i', whereas the other modes at 50
    // give 'e'. A speed other than 50, 100 or 200 falls back to 'd'.
    void modeByte_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("speed");
        QTest::addColumn<char>("byte");
        QTest::newRow("SKK") << ProcessModeSKK << 50 << 'i';
        QTest::newRow("50") << ProcessModeCKS << 50 << 'e';
        QTest::newRow("100") << ProcessModeDirect << 100 << 'f';
        QTest::newRow("200") << ProcessModeCKS << 200 << 'g';
        QTest::newRow("other") << ProcessModeCKS << 0 << 'd';
    }
    void modeByte()
    {
        QFETCH(int, mode);
        QFETCH(int, speed);
        QFETCH(char, byte);
        QCOMPARE(CTlgThread::modeByteFor(mode, speed), byte);
    }

    // The three bytes are year, month and day, joined into a decimal number: 0x17, 0x0B, 0x0A are
    // 23, 11, 10 and give 20231110. The first two values are the two sides of the limit at which
    // the handling of status and echo bytes changes.
    void firmwareVersion()
    {
        QCOMPARE(CTlgThread::firmwareVersionFromReply(0x17, 0x0B, 0x0A), 20231110);
        QCOMPARE(CTlgThread::firmwareVersionFromReply(0x17, 0x0B, 0x0B), 20231111);
        QCOMPARE(CTlgThread::firmwareVersionFromReply(0, 0, 0), 20000000);
    }

    // The low four bits of a status byte are the free slots, so 0x35 means 5 and 0x3f means 15.
    // Bit 0x10 says that everything was transmitted; in these rows it sets transmitDone and
    // empties sendingText. Without that bit, old firmware still gets transmitDone as soon as slots
    // are free (0x23), but new firmware does not, and the text stays.
    void statusByte_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("free");
        QTest::addColumn<bool>("done");    // transmitDone starts false
        QTest::addColumn<int>("reported"); // reportedFreeSlots starts -1
        QTest::addColumn<QString>("sending"); // sendingText starts "ABC"
        QTest::newRow("0x35 all sent") << 0x35 << 0 << 5 << true << 5 << "";
        // With no free slot nothing is reported, so reportedFreeSlots keeps its -1.
        QTest::newRow("0x20 old firmware") << 0x20 << 0 << 0 << false << -1 << "ABC";
        QTest::newRow("0x23 old firmware") << 0x23 << 20231110 << 3 << true << 3 << "ABC";
        QTest::newRow("0x23 new firmware") << 0x23 << 20231111 << 3 << false << 3 << "ABC";
        QTest::newRow("0x3f new firmware") << 0x3f << 20231111 << 15 << true << 15 << "";
    }
    void statusByte()
    {
        QFETCH(int, byte);
        QFETCH(int, version);
        QFETCH(int, free);
        QFETCH(bool, done);
        QFETCH(int, reported);
        QFETCH(QString, sending);

        CTlgThread t;
        CVD3Session s;
        s.firmwareVersion = version;
        // Both flags are lowered first so that the checks below see what the status byte did.
        // pollPending must come up again in every row, even with no free slots.
        t.transmitDone = false;
        t.pollPending = false;
        put(t.sendingText, QStringLiteral("ABC"));
        // The return value is the text received from the line, and a status byte adds none to it.
        QCOMPARE(t.handleAdapterBytes(s, QByteArray(1, char(byte))), QString());
        QCOMPARE(int(t.freeSlots), free);
        QCOMPARE(bool(t.transmitDone), done);
        QCOMPARE(int(t.reportedFreeSlots), reported);
        QCOMPARE(take(t.sendingText), sending);
        QVERIFY(t.pollPending);
    }

    // Each echo confirms the code at its place in what was handed over (here from the Latin
    // register, so that no shift leads); one that is not the next code (doubled, lost, garbled)
    // confirms nothing from there on.
    void echoBytes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("protect");
        QTest::addColumn<QString>("sendingBefore");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sendingAfter");
        QTest::addColumn<QString>("sent");
        QTest::newRow("new firmware") << 20231111 << false << "AB" << QByteArray("\x83") << "B" << "A";
        QTest::newRow("old firmware ignores") << 20231110 << false << "AB" << QByteArray("\x83") << "AB" << "";
        QTest::newRow("no version ignores") << 0 << false << "AB" << QByteArray("\x83") << "AB" << "";
        // In protected mode the echo still confirms the text, but nothing of it is written to
        // sentText.
        QTest::newRow("protected mode") << 20231111 << true << "AB" << QByteArray("\x83") << "B" << "";
        // Figures shift added by the encoder: no character of the text goes with it.
        QTest::newRow("automatic shift") << 20231111 << false << "A1" << QByteArray("\x83\x9b\x97") << "" << "A#1";
        QTest::newRow("explicit shift") << 20231111 << false << "#1" << QByteArray("\x9b\x97") << "" << "#1";
        QTest::newRow("doubled") << 20231111 << false << "ABC" << QByteArray("\x83\x83\x99\x8e") << "BC" << "AABC";
        QTest::newRow("lost") << 20231111 << false << "ABC" << QByteArray("\x83\x8e") << "BC" << "AC";
        QTest::newRow("garbled") << 20231111 << false << "ABC" << QByteArray("\x83\x85\x8e") << "BC" << "ASC";
        QTest::newRow("more echoes than text") << 20231111 << false << "AB" << QByteArray("\x83\x99\x99") << "" << "ABB";
        // The status byte 0x3f drops the unconfirmed B from sendingText. The echo that follows has
        // nothing left to confirm, yet it is still recorded in sentText.
        QTest::newRow("status empties, later echoes astray") << 20231111 << false << "AB"
                                                             << QByteArray("\x83\x3f\x99") << "" << "AB";
    }
    void echoBytes()
    {
        QFETCH(int, version);
        QFETCH(bool, protect);
        QFETCH(QString, sendingBefore);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sendingAfter);
        QFETCH(QString, sent);
        CTlgThread t;
        CVD3Session s;
        s.firmwareVersion = version;
        s.txRegister = 0;
        if (protect)
            t.startProtectedMode();
        // Echoes are matched against the codes noted at the hand-over, so new firmware needs the
        // real handToAdapter(). For old or unknown versions the echoes are ignored and plain text
        // in sendingText is enough.
        if (version > 20231110)
            handToAdapter(t, s, sendingBefore);
        else
            put(t.sendingText, sendingBefore);
        t.handleAdapterBytes(s, bytes);
        QCOMPARE(take(t.sendingText), sendingAfter);
        QCOMPARE(take(t.sentText), sent);
        // Raised whenever echoes are taken into account, also in protected mode where sentText
        // stays empty.
        QCOMPARE(int(t.sentPending) > 0, version > 20231110);
    }

    // What counts as everything handed over being on the line: a status "everything
    // transmitted" that answers a poll written after the hand-over, or the echo of every code
    // with no further echo for the settling time; nothing else.
    void onLineReport_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("before"); // adapter bytes before the poll ("" no poll)
        QTest::addColumn<QByteArray>("after");  // ... after it
        QTest::addColumn<int>("settle");        // ms passed after the last bytes, in settling times
        QTest::addColumn<bool>("onLine");
        const QByteArray echoes("\x83\x99\x8e", 3); // "ABC" from the Latin register
        // Such a status may have been on its way before the text was handed over, so it proves
        // nothing about that text. It still sets transmitDone, which is why the two flags are
        // checked separately.
        QTest::newRow("status before the poll") << 20231111 << QByteArray("\x3f") << QByteArray() << 0 << false;
        QTest::newRow("status after the poll") << 20231111 << QByteArray() << QByteArray("\x3f") << 0 << true;
        QTest::newRow("old firmware, status after the poll") << 20231110 << QByteArray() << QByteArray("\x3f") << 0
                                                             << true;
        // Free slots alone set transmitDone for old firmware, but they do not show that the text
        // has reached the line.
        QTest::newRow("old firmware, free slots only") << 20231110 << QByteArray() << QByteArray("\x2f") << 1 << false;
        QTest::newRow("every echo, settled") << 20231111 << echoes << QByteArray() << 1 << true;
        QTest::newRow("every echo, not yet settled") << 20231111 << echoes << QByteArray() << 0 << false;
        // Four echoes for three codes: once the sequence does not fit, even the settling time does
        // not confirm the text.
        QTest::newRow("echo too many") << 20231111 << echoes + "\x8e" << QByteArray() << 1 << false;
        QTest::newRow("an equal code's echo doubled") << 20231111 << QByteArray("\x83\x99\x99\x8e\x8e") << QByteArray()
                                                      << 1 << false;
        // Echoes that went astray do not block the other way of confirming: the status that
        // answers the poll is enough.
        QTest::newRow("doubled, then a status after the poll") << 20231111 << QByteArray("\x83\x83\x99")
                                                               << QByteArray("\x3f") << 0 << true;
        QTest::newRow("echoes ignored by old firmware") << 20231110 << echoes << QByteArray() << 1 << false;
    }
    void onLineReport()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, settle);
        QFETCH(bool, onLine);
        CTlgThread t;
        t.lineSpeed = 50;
        CVD3Session s;
        s.firmwareVersion = version;
        s.txRegister = 0;
        handToAdapter(t, s, QStringLiteral("ABC"));
        QVERIFY(!t.allOnLine);
        s.now = 100;
        t.handleAdapterBytes(s, before);
        if (!after.isEmpty()) {
            // Marks the poll as written after the hand-over, so the status fed in next counts as
            // its answer.
            CTlgThread::notePoll(s);
            t.handleAdapterBytes(s, after);
        }
        // The first watch runs at the moment of the last bytes, the second after the settling time
        // has been added. With settle 0 both see the same time, so echoes alone must not be enough
        // yet.
        t.lineWatch(s);
        s.now += settle * t.echoSettleMs();
        t.lineWatch(s);
        QCOMPARE(bool(t.allOnLine), onLine);
        // The status bit itself says the adapter holds nothing, as ever; echoes settled say the same.
        QCOMPARE(bool(t.transmitDone),
                 onLine || (before + after).contains('\x3f') || (version <= 20231110 && after == "\x2f"));
        // The session stops waiting exactly when the text is confirmed to be on the line.
        QCOMPARE(s.awaitingLine, !onLine);
    }

    // Text neither reported on the line nor lost: reported overdue once, at the time its codes
    // take at the line speed and 5 s from the first hand-over (a quarter of that time and 2 s
    // for a long text), or TimeOut seconds from the last, whichever ends later; a further
    // hand-over is watched again.
    void overdueReport_data()
    {
        // At 50 baud one code takes 150 ms. The first row gives 40 * 150 + 5000 = 11000 ms, more
        // than the 8 s of TimeOut. In the fourth row the line time of 11 codes ends at 6650 ms,
        // but TimeOut counts from the second hand-over and ends at 4000 + 10000 = 14000 ms.
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("codes");   // handed over at 0
        QTest::addColumn<int>("lastAt");  // ms of a second hand-over of one code (0: none)
        QTest::addColumn<int>("boundMs"); // from the first hand-over
        QTest::newRow("line time longer") << 50 << 8 << 40 << 0 << 40 * 150 + 5000;
        QTest::newRow("keep-alive longer") << 200 << 30 << 40 << 0 << 30000;
        QTest::newRow("other speed as 50 baud") << 0 << 1 << 10 << 0 << 10 * 150 + 5000;
        QTest::newRow("keep-alive from the last hand-over") << 50 << 10 << 10 << 4000 << 14000;
        QTest::newRow("line time of both") << 50 << 1 << 10 << 4000 << 11 * 150 + 5000;
        // A line a fifth slower puts 400 codes out in 72 s.
        QTest::newRow("long text") << 50 << 0 << 400 << 0 << 400 * 150 * 5 / 4 + 2000;
    }
    void overdueReport()
    {
        QFETCH(int, speed);
        QFETCH(int, timeOut);
        QFETCH(int, codes);
        QFETCH(int, lastAt);
        QFETCH(int, boundMs);
        Options.TimeOut = timeOut;
        CTlgThread t;
        t.lineSpeed = speed;
        CVD3Session s;
        s.firmwareVersion = 20231110;
        s.txRegister = 0;
        // Starting at 1000 instead of 0 shows that the bound is measured from the first hand-over
        // and not from the zero of the clock.
        s.now = 1000;
        // The session starts in the Latin register and the text is all Latin letters, so no shift
        // codes are added and the number of characters equals the number of codes.
        handToAdapter(t, s, QString(codes, QLatin1Char('E')));
        if (lastAt > 0) {
            s.now = 1000 + lastAt;
            handToAdapter(t, s, QStringLiteral("E"));
        }
        QCOMPARE(t.lineConfirmBoundMs(s), qint64(boundMs));
        // One millisecond before the bound nothing may be reported; at the bound itself it must
        // be.
        s.now = 1000 + boundMs - 1;
        t.lineWatch(s);
        QVERIFY(!t.confirmOverdue);
        s.now = 1000 + boundMs;
        t.lineWatch(s);
        // Reading the flag also lowers it, so the check a minute later would notice a second
        // report for the same text.
        QVERIFY(t.confirmOverdue.exchange(false));
        QCOMPARE(int(t.sentPending), 1);
        s.now += 60000;
        t.lineWatch(s);
        QVERIFY(!t.confirmOverdue);
        // More text handed over long after: TimeOut seconds from it.
        handToAdapter(t, s, QStringLiteral("E"));
        // The earlier text was never confirmed and its bound has long passed, so only TimeOut from
        // this latest hand-over still counts. With a TimeOut of 0 the report is due at the very
        // moment of the hand-over.
        const qint64 handed = s.now;
        s.now = handed + timeOut * 1000 - 1;
        t.lineWatch(s);
        QVERIFY(!t.confirmOverdue);
        s.now = handed + timeOut * 1000;
        t.lineWatch(s);
        QVERIFY(t.confirmOverdue);
        // Put back by hand because cleanup() does not touch TimeOut.
        Options.TimeOut = 8;
    }

    // A lineStatus of 1 stands for a line break and 0 for a normal line. Repeated break bytes give
    // a single "^" until a code arrives, which returns the status to 0 and lets the next break be
    // shown again.
    void lineEvents_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("received");
        QTest::addColumn<int>("lineStatus");
        // The explicit length is needed because the bytes contain a zero, at which the literal
        // would otherwise end. Code 0x03 occurs twice: it reads as Latin A at the start and as the
        // Cyrillic letter after the shift "|".
        QTest::newRow("codes with shifts") << ProcessModeCKS << QByteArray("\x03\x1b\x17\x04\x00\x03", 6) << "A#1 |А" << 0;
        QTest::newRow("CR LF") << ProcessModeCKS << QByteArray("\x08\x02") << "\r\n" << 0;
        QTest::newRow("double line break once") << ProcessModeCKS << QByteArray("OO") << "^" << 1;
        QTest::newRow("break after a code again") << ProcessModeCKS << QByteArray("O\x03O") << "^A^" << 1;
        QTest::newRow("code clears break") << ProcessModeCKS << QByteArray("O\x03") << "^A" << 0;
        // The bytes C, A, D and E become "@C", "@H", "@E" and "@S" in this mode; the next row
        // shows the same bytes giving nothing in CKS.
        QTest::newRow("call events SKK") << ProcessModeSKK << QByteArray("CADE") << "@C@H@E@S" << 0;
        QTest::newRow("call events ignored CKS") << ProcessModeCKS << QByteArray("CADE") << "" << 0;
        QTest::newRow("other bytes ignored") << ProcessModeSKK << QByteArray("\x60\x7f\xa0") << "" << 0;
    }
    void lineEvents()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, received);
        QFETCH(int, lineStatus);
        Options.processMode = mode;
        CTlgThread t;
        CVD3Session s;
        QCOMPARE(t.handleAdapterBytes(s, bytes), received);
        QCOMPARE(int(t.lineStatus), lineStatus);
    }

    void noSignalState()
    {
        CTlgThread t;
        {
            // The serial number is guarded by configMutex; the block releases it before
            // connectionLabel() needs that number.
            QMutexLocker lock(&t.configMutex);
            t.adapterSN = QStringLiteral("10000001");
        }
        CVD3Session s;
        s.label = t.connectionLabel();
        int stateSignals = 0;
        // A direct connection runs the counter inside handleAdapterBytes(), so no event loop is
        // needed. Two equal bytes must raise one signal, since the second changes nothing.
        connect(&t, &CTlgThread::signalOnState, this, [&] { ++stateSignals; }, Qt::DirectConnection);
        t.handleAdapterBytes(s, QByteArray("^^"));
        QCOMPARE(int(t.lineStatus), 2);
        QCOMPARE(t.stateText.text, QStringLiteral("ВД-3 (10000001): Нет входного сигнала "));
        QCOMPARE(stateSignals, 1);
        // A status without free slots keeps it; one with free slots clears it.
        t.handleAdapterBytes(s, QByteArray("\x30"));
        QCOMPARE(int(t.lineStatus), 2);
        t.handleAdapterBytes(s, QByteArray("O\x32"));
        QCOMPARE(int(t.lineStatus), 0);
        QCOMPARE(t.stateText.text, QStringLiteral("ВД-3 (10000001): Адаптер подключен"));
    }

    void buffers()
    {
        CTlgString b;
        b.text = QStringLiteral("ABCDE");
        // Taking 0 characters returns nothing and leaves the buffer as it was; other counts remove
        // that many from the front.
        QCOMPARE(b.getDataAndClear(0), QString());
        QCOMPARE(b.getDataAndClear(2), QStringLiteral("AB"));
        QCOMPARE(b.text, QStringLiteral("CDE"));
        QCOMPARE(b.getDataAndClear(3), QStringLiteral("CDE"));
        QVERIFY(b.text.isEmpty());

        CMutexString m;
        const QString s = QStringLiteral("STATE");
        m.mSet(s);
        QCOMPARE(m.text, s);
        // QString shares its data when copied, which would make these pointers equal. mSet() must
        // therefore store characters of its own.
        QVERIFY(m.text.constData() != s.constData());
    }

    // The enumerators stand in for the real ports, so no hardware is needed. On failure the object
    // stays paused with a retry countdown of 2; on success it clears both and asks for a restart
    // and a version query.
    void setVD3()
    {
        CFixedPortEnumerator none(QList<CPortEntry>{{"/dev/ttyUSB8", "30000001"}});
        CPortEnumerator::setCurrent(&none);
        CTlgThread t;
        // The only adapter listed, 30000001, is not accepted as a substitute for 10000099. The new
        // speed is stored even though the call fails.
        QVERIFY(!t.setVD3(QStringLiteral("10000099"), 100, false));
        QVERIFY(t.paused);
        QVERIFY(!t.restartPending);
        QCOMPARE(int(t.retryCountdown), 2);
        QCOMPARE(int(t.lineSpeed), 100);
        QVERIFY(t.getPortName().isEmpty());

        // No exact match: the first line adapter listed, and its serial number is kept.
        CFixedPortEnumerator e({{"/dev/ttyUSB7", "10000042"}, {"/dev/ttyUSB8", "30000001"}});
        CPortEnumerator::setCurrent(&e);
        QVERIFY(t.setVD3(QString(), 75, false));
        QCOMPARE(t.getPortName(), QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(t.getAdapterSN(), QStringLiteral("10000042"));
        // 75 is not a supported speed and is stored as 0, for which modeByteFor() returns 'd'
        // outside SKK.
        QCOMPARE(int(t.lineSpeed), 0);
        QVERIFY(!t.paused);
        QVERIFY(t.restartPending);
        QVERIFY(t.queryVersion);
        QCOMPARE(int(t.retryCountdown), 0);
        QCOMPARE(t.connectionLabel(), QStringLiteral("ВД-3 (10000042)"));

        // An exact serial number wins over the order of the list, and the label prefix changes
        // with the adapter.
        QVERIFY(t.setVD3(QStringLiteral("30000001"), 200, false));
        QCOMPARE(t.getPortName(), QStringLiteral("/dev/ttyUSB8"));
        QCOMPARE(t.connectionLabel(), QStringLiteral("ВДN-3 (30000001)"));

        QVERIFY(t.setTcp(QStringLiteral("10.0.0.5"), 7001, false));
        QCOMPARE(t.connectionLabel(), QStringLiteral("TCP (10.0.0.5:7001)"));
        QVERIFY(t.setTcp(QStringLiteral("10.0.0.5"), 7002, true));
        QCOMPARE(t.connectionLabel(), QStringLiteral("TcpServer (port:7002)"));
        QCOMPARE(int(t.channelType), 2);
    }

    // Frames are 11 characters long and are added while sendBuffer and sendingText together hold
    // fewer than 30. From empty the total goes 11, 22, 33, which makes three frames; from 20 + 5 =
    // 25 one frame reaches 36; at 30 none is added. In an even minute nothing is sent.
    void shortTestFrames_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("queued");  // characters already in sendBuffer
        QTest::addColumn<int>("sending"); // characters in sendingText
        QTest::addColumn<QString>("added");
        QTest::newRow("even minute") << 10 << 0 << 0 << "";
        QTest::newRow("empty") << 11 << 0 << 0 << "|РЫ&AO#00<>|РЫ&AO#01  |РЫ&AO#02  ";
        QTest::newRow("25 queued") << 11 << 20 << 5 << "|РЫ&AO#00<>";
        QTest::newRow("30 queued") << 11 << 30 << 0 << "";
    }
    void shortTestFrames()
    {
        QFETCH(int, minute);
        QFETCH(int, queued);
        QFETCH(int, sending);
        QFETCH(QString, added);
        CTlgThread t;
        Time.time = QTime(12, minute, 30);
        State.shortTestTx = 0;
        t.sendBuffer.text = QString(queued, QLatin1Char('X'));
        put(t.sendingText, QString(sending, QLatin1Char('Y')));
        t.SendTestData();
        QCOMPARE(t.sendBuffer.text.mid(queued), added);
        // The counter advances by one per frame, so the added length divided by 11 must equal it.
        QCOMPARE(State.shortTestTx, added.size() / 11);
    }

    void shortTestNumbering()
    {
        CTlgThread t;
        Time.time = QTime(12, 1, 0);
        // The frame shows the last two digits of the counter, 104 giving "04", while the counter
        // itself runs on to 105. Numbers 00 and 05 end in "<>", whereas 01, 02 and 04 end in two
        // spaces.
        State.shortTestTx = 104;
        // These 20 characters leave room for one frame per call, as 20 + 11 already exceeds the
        // limit of 30.
        put(t.sendingText, QString(20, QLatin1Char('Y')));
        t.SendTestData();
        QCOMPARE(t.sendBuffer.text, QStringLiteral("|РЫ&AO#04  "));
        QCOMPARE(State.shortTestTx, 105);
        t.sendBuffer.text.clear();
        t.SendTestData();
        QCOMPARE(t.sendBuffer.text, QStringLiteral("|РЫ&AO#05<>"));
    }
};

QTEST_GUILESS_MAIN(TestTlgThread)
#include "tst_tlgthread.moc"
