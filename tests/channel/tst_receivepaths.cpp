// The line thread's receive paths against straightforward references written here: the "@"
// sequences of the TCP link in SKK and direct mode, the protected-frame search and the echo
// bytes of the line adapter. Each input goes in as one read and in reads of random sizes;
// the text, counters and held state must come out the same.

#include <QRandomGenerator>
#include <QtTest>

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/codepage.h"
#include "core/mtk2.h"
#include "tests/channel/frame_fixture.h"
#include "tests/support/AdapterHandOver.h"

namespace {

// The returned QString is built before the locker is destroyed, so the text is read while its
// mutex is still held.
QString textOf(CMutexString &s)
{
    QMutexLocker lock(&s.mutex);
    return s.text;
}

// The input cut into reads of random sizes (1 to maxPiece bytes); seed 0: one read.
QList<QByteArray> pieces(const QByteArray &data, quint32 seed, int maxPiece = 40)
{
    // Empty input with seed 0 still gives one empty read; with any other seed the loop below never
    // runs and the list is empty.
    if (seed == 0)
        return {data};
    // A generator with a fixed seed repeats its numbers, so a failing split comes back in the next
    // run.
    QRandomGenerator r(seed);
    QList<QByteArray> out;
    for (int i = 0; i < data.size();) {
        // bounded(maxPiece) yields 0 to maxPiece - 1, so adding 1 rules out an empty piece that
        // would stall the loop; qMin trims the last piece to what is left.
        const int n = qMin(data.size() - i, 1 + int(r.bounded(maxPiece)));
        out << data.mid(i, n);
        i += n;
    }
    return out;
}

QByteArray tavr(const QString &text)
{
    QByteArray b;
    TAVRFromQString(text, b);
    return b;
}

// --- "@" sequences on the TCP link, as the program first did them: a search, a copy and a
// removal from the front for each sequence. An event is at most 64 bytes: a sequence that
// would be longer is none, and its "@" is text.
struct TcpRef
{
    // Between reads this is either empty or starts with "@", holds no zero byte and is at most 64
    // bytes long.
    QByteArray leftover;
    int freeSlots = 32;
    int reportedFreeSlots = -1;
    int sendAllowance = 6;
    QString received;

    void add(const QByteArray &bytes)
    {
        QString t;
        QStringFromTAVR(bytes, t);
        received += t;
    }

    void read(const QByteArray &bytes)
    {
        // The held bytes go in front of the new ones, so a sequence cut between two reads is
        // looked at again from its "@".
        QByteArray data = leftover + bytes;
        leftover.clear();
        while (!data.isEmpty()) {
            const int at = data.indexOf('@');
            if (at < 0) {
                add(data);
                return;
            }
            if (at > 0) {
                add(data.left(at));
                data.remove(0, at);
            }
            // A zero byte ends the part offered as a sequence. Later bytes cannot complete it
            // then, which is why the waiting case below asks for zero < 0.
            const int zero = data.indexOf('\0');
            QByteArray head = zero < 0 ? data : data.left(zero);
            // One byte replaces one byte, so a length found in head also counts bytes of data.
            head.replace('\x05', '*');
            const int n = CTlgThread::testCmdLength(QString::fromLatin1(head));
            // Only an unfinished sequence that can still grow within 64 bytes is held. With 65
            // bytes or more the "@" falls through to the text case.
            if (n == 0 && zero < 0 && data.size() <= 64) {
                leftover = data;
                return;
            }
            if (n == 0 || n > 64) {
                // Only the "@" itself becomes text. The bytes after it are searched again, so an
                // "@" further on can still start a sequence of its own.
                add(data.left(1));
                data.remove(0, 1);
                continue;
            }
            // Four bytes with a digit second report free slots and add nothing to the text: "@12"
            // and byte 5 give 10 * 1 + 2 = 12, and reportedFreeSlots takes the current
            // sendAllowance, 6 here.
            if (n == 4 && head.at(1) >= '0' && head.at(1) <= '9') {
                freeSlots = 10 * (head.at(1) - '0') + (head.at(2) - '0');
                reportedFreeSlots = sendAllowance;
            } else {
                // Any other sequence puts the free slots back to 32 and stays in the received
                // text, with byte 5 already turned into "*".
                freeSlots = 32;
                add(head.left(n));
            }
            data.remove(0, n);
        }
    }
};

// --- the protected-frame search as first written: each character or frame taken from the
// front of the pending text, each move counted.
struct FrameRef
{
    // When add returns, this is empty or starts with an "&" whose meaning is still open.
    QString pending;
    int frameRegister = 0;
    int lastRxSequence = 0;
    QString received;
    int moves = 0;

    void move(const QString &s)
    {
        // An empty text is not counted as a move; a repeated frame, which decodes to nothing,
        // relies on this.
        if (s.isEmpty())
            return;
        received += s;
        ++moves;
    }

    // The frame at the head of text: characters taken, 0 incomplete, -1 bad.
    int check(const QString &text, QString &decoded)
    {
        decoded.clear();
        QByteArray codes;
        // Holds, for each code, how many characters of the text are used up once that code is
        // complete. A character that encodes to several codes repeats its count, so a frame length
        // in codes can be turned back into characters.
        QVector<int> charsUpTo;
        // The trial encoding works on a copy of the register, since the frame may prove incomplete
        // or bad and must then leave frameRegister as it was.
        int reg = frameRegister;
        const QString head = text.left(30);
        for (int i = 0; i < head.size(); ++i) {
            QByteArray one;
            MTK2FromQString(head.mid(i, 1), one, reg);
            codes += one;
            for (int k = 0; k < one.size(); ++k)
                charsUpTo.append(i + 1);
        }
        // At most 30 characters are examined. If more are already there, further text cannot
        // change the outcome, so too few codes means a bad frame; up to 30 characters it means
        // waiting.
        const int incomplete = text.size() > 30 ? -1 : 0;
        if (codes.size() < 4)
            return incomplete;
        const int length = static_cast<unsigned char>(codes.at(3));
        if (length == 0 || length > 25)
            return -1;
        // A frame takes length + 5 codes: two at the front, the sequence and check code, the
        // length, and length + 1 codes of text. With length 3 that is 8 codes, the last at index
        // 7.
        if (codes.size() < length + 5)
            return incomplete;
        // One code carries both numbers: 21 is sequence 21 / 8 = 2 with check value 21 % 8 = 5.
        // The check value covers the length and all text codes, for length 3 the codes 3 to 7.
        const int sequence = static_cast<unsigned char>(codes.at(2)) / 8;
        if (CTlgThread::protectedCheckValue(codes.mid(3, length + 2)) != static_cast<unsigned char>(codes.at(2)) % 8)
            return -1;
        const int taken = charsUpTo.at(length + 4);
        // A repeat of the last frame is taken from the text but decoded stays empty, so its
        // content is not received twice.
        if (sequence == lastRxSequence)
            return taken;
        // Sequence numbers wrap at 4: after 3 comes 0. With lastRxSequence 1, a 1 is a repeat, 2
        // is new, and 3 or 0 is bad.
        if (sequence == (lastRxSequence + 1) % 4) {
            // Only an accepted new frame advances frameRegister and lastRxSequence; every other
            // outcome leaves both untouched.
            QStringFromMTK2(codes.mid(4, length + 1), decoded, frameRegister);
            lastRxSequence = sequence;
            return taken;
        }
        return -1;
    }

    void add(const QString &text)
    {
        pending += text;
        while (!pending.isEmpty()) {
            const int amp = pending.indexOf(QLatin1Char('&'));
            if (amp < 0) {
                move(pending);
                pending.clear();
                return;
            }
            if (amp > 0) {
                move(pending.left(amp));
                pending.remove(0, amp);
            }
            // Three characters are awaited before deciding, even when the second is already known
            // not to be "#", so up to two characters can stay pending.
            if (pending.size() < 3)
                return;
            if (pending.at(1) == QLatin1Char('#')) {
                QString decoded;
                const int r = check(pending, decoded);
                if (r == 0)
                    return;
                if (r > 0) {
                    move(decoded);
                    pending.remove(0, r);
                    continue;
                }
            }
            // An "&" that starts no good frame goes out alone as one move, and the search resumes
            // right behind it. A run of 5000 "&" thus gives 4998 moves and leaves two pending.
            move(pending.left(1));
            pending.remove(0, 1);
        }
    }
};

// --- the echo bytes as first handled: one character taken from the front of the text
// waiting for its echo per echo byte.
struct EchoRef
{
    QString sending;
    // Runs in step with chars: one entry is dropped from each per matching echo, so both must
    // start with the same number of entries.
    QByteArray codes;   // handed over, not yet echoed
    QVector<int> chars; // characters of sending each completes
    bool astray = false;
    QString sent;
    int sentPending = 0;
    int echoRegister = 0;
    bool transmitDone = false;

    void read(const QByteArray &bytes)
    {
        for (const char ch : bytes) {
            const unsigned char b = static_cast<unsigned char>(ch);
            if (b >= 0x80 && b <= 0x9F) {
                QString e;
                // The echo is decoded whether or not it matches, because sent shows what was
                // echoed and echoRegister must follow every shift.
                QStringFromMTK2(QByteArray(1, char(b & 0x1F)), e, echoRegister);
                if (!astray && !codes.isEmpty() && codes.at(0) == char(b & 0x1F)) {
                    sending.remove(0, chars.takeFirst());
                    codes.remove(0, 1);
                } else {
                    // After one mismatch, or an echo with nothing outstanding, the waiting text is
                    // no longer shortened, even if later echoes would match. Only the status
                    // handled below ends this.
                    astray = true;
                }
                sent += e;
                ++sentPending;
            } else if (b >= 0x20 && b <= 0x3F && (b & 0x10)) {
                // Reached for 0x30 to 0x3F only: 0x25 lacks bit 0x10 and changes nothing, and a
                // received code such as 0x03 lies below both ranges. Whatever still waits for its
                // echo is dropped, while sent and echoRegister carry on.
                transmitDone = true;
                sending.clear();
                codes.clear();
                chars.clear();
                astray = false;
            }
        }
    }
};

} // namespace

class TestReceivePaths : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the data functions, some of which already encode text.
    void initTestCase()
    {
        Options.nationalLanguageUse = 0;
        initMTK2Table();
    }

    void tcpSequences_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("ordinary text") << tavr(QStringLiteral("ЗЦЗЦ 123 ТЕКСТ ТЕЛЕГРАММЫ * 45<>").repeated(40));
        QTest::newRow("dense @H") << QByteArray("@H").repeated(2000);
        QTest::newRow("A@12*") << QByteArray("A@12\x05").repeated(800);
        // The length is given because the literal contains a zero byte, at which the plain
        // constructor would stop.
        QTest::newRow("@ and a zero byte") << QByteArray("@\0", 2).repeated(1000);
        QTest::newRow("@ cut at the end") << QByteArray("TEXT@N12");
        QTest::newRow("commands and text") << tavr(QStringLiteral("АБ@N123@ВГ@n7+@Д@N12+X@C@E@L@V@X@1X*@@@07"));
        QTest::newRow("unfinished past 64") << QByteArray("@N") + QByteArray(100, '1') + "@H";
        // Whole, "@N" and its digits would end at the "@" of the free slots.
        QTest::newRow("past 64, then free slots") << QByteArray("@N") + QByteArray(110, '0') + "@07\x05";
        // Counted with its closing "@" the sequence has 2 + 61 + 1 = 64 bytes, exactly the limit;
        // the next row has one digit more and so passes it.
        QTest::newRow("ends at 64, then free slots") << QByteArray("@N") + QByteArray(61, '0') + "@@07\x05";
        QTest::newRow("ends at 65, then free slots") << QByteArray("@N") + QByteArray(62, '0') + "@@07\x05";
        QTest::newRow("cut by a zero byte past 64") << QByteArray("@N") + QByteArray(80, '1') + QByteArray("\0@12\x05", 5);
        QByteArray mixed;
        QRandomGenerator r(17);
        // The array has no terminating zero, so sizeof is the number of choices. "@" is listed
        // twice to come up more often.
        const char alphabet[] = {'@', '@', 'H', 'N', 'n', '1', '2', '+', '*', '\x05', '\0', 'A', ' ', '\x80', 'C'};
        for (int i = 0; i < 6000; ++i)
            mixed.append(alphabet[r.bounded(int(sizeof alphabet))]);
        QTest::newRow("random @ bytes") << mixed;
    }
    void tcpSequences()
    {
        QFETCH(QByteArray, data);
        // What one read gives, and what is held after it: every split gives the same.
        QString whole;
        QByteArray wholeHeld;
        int wholeFree = 0;
        // Seed 0 has to come first: it fills whole, wholeHeld and wholeFree, which the other seeds
        // are compared with.
        for (quint32 seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
            TcpRef ref;
            CTlgThread t;
            t.sendAllowance = ref.sendAllowance;
            t.freeSlots = 32; // as a connection starts
            QByteArray leftover;
            for (const QByteArray &p : pieces(data, seed)) {
                ref.read(p);
                const QByteArray d = leftover + p;
                leftover.clear();
                t.tcpReceiveText(leftover, d);
                // Checked after every read, so a wrong hold shows at the piece that causes it and
                // not just in the final text.
                QCOMPARE(leftover, ref.leftover);
            }
            const QString received = takeReceived(t);
            QCOMPARE(received, ref.received);
            QCOMPARE(t.freeSlots.load(), ref.freeSlots);
            QCOMPARE(t.reportedFreeSlots.load(), ref.reportedFreeSlots);
            QVERIFY(leftover.size() <= CTlgThread::tcpEventLimit);
            if (seed == 0) {
                whole = received;
                wholeHeld = leftover;
                wholeFree = t.freeSlots;
            } else {
                QCOMPARE(received, whole);
                QCOMPARE(leftover, wholeHeld);
                QCOMPARE(t.freeSlots.load(), wholeFree);
            }
        }
    }

    void frameSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("long & run") << QString(5000, QLatin1Char('&'));
        QTest::newRow("&# and &| runs") << QStringLiteral("&#").repeated(1500) + QStringLiteral("&|").repeated(1500);
        QString frames;
        for (int i = 0; i < 200; ++i) {
            // Sequences start at 1, the successor of the initial 0, and go round modulo 4. The
            // byte arrays run through sizes 1 to 25, the range of lengths the reference accepts.
            frames += frameText((i + 1) % 4, 31, QByteArray(1 + i % 25, char(3 + i % 20)));
            frames += QStringLiteral("ТЕКСТ ") + QString(i % 7, QLatin1Char('&'));
            // The check value is computed over length 3, code 0 and three codes 5, then shifted by
            // one modulo 8 so that it cannot match. The sequence number is that of the frame just
            // before, so without the check the frame would pass as a repeat.
            if (i % 9 == 0)
                frames += frameText((i + 1) % 4, 0, QByteArray(3, char(5)),
                                (CTlgThread::protectedCheckValue(QByteArray("\x03\x00\x05\x05\x05", 5)) + 1) % 8);
            if (i % 11 == 0)
                frames += frameText(i % 4, 27, QByteArray(2, char(23))); // a repeat or out of order
        }
        QTest::newRow("good and bad frames amid text") << frames;
        QString mixed;
        QRandomGenerator r(5);
        const QString alphabet = QStringLiteral("&&&##|AБ1 ^<");
        for (int i = 0; i < 6000; ++i)
            mixed += alphabet.at(r.bounded(alphabet.size()));
        QTest::newRow("random marks") << mixed;
    }
    void frameSearch()
    {
        QFETCH(QString, text);
        for (quint32 seed : {0u, 1u, 2u, 3u}) {
            FrameRef ref;
            CTlgThread t;
            QVERIFY(t.startProtectedMode());
            QRandomGenerator r(seed);
            for (int i = 0; i < text.size();) {
                // The same cutting as in pieces(), done on characters because this input is a
                // QString.
                const int n = seed == 0 ? text.size() : qMin(text.size() - i, 1 + int(r.bounded(40)));
                const QString piece = text.mid(i, n);
                ref.add(piece);
                t.addToReceive(piece);
                i += n;
            }
            QCOMPARE(takeReceived(t), ref.received);
            QCOMPARE(t.protectedPending, ref.pending);
            QCOMPARE(t.lastRxSequence, ref.lastRxSequence);
            QCOMPARE(t.frameRegister, ref.frameRegister);
            // The number of moves depends on how the text was cut, since plain text moves once per
            // read. It is therefore compared with the reference fed the same pieces, not with the
            // single read.
            QCOMPARE(t.receivedPending.load(), ref.moves);
        }
    }

    void echoes_data()
    {
        QTest::addColumn<QString>("sending");
        QTest::addColumn<QByteArray>("bytes");
        // The text handed over, and the codes the adapter echoes, with the shifts the encoder
        // added by itself, status bytes and received codes between them.
        const QString text = QStringLiteral("ЗЦЗЦ 12 TEXT|АБВ#34&XY ").repeated(60);
        QByteArray codes;
        int reg = MTK2_UNKNOWN;
        MTK2FromQString(text, codes, reg);
        QByteArray echo;
        for (int i = 0; i < codes.size(); ++i) {
            // An echo is the five-bit code with the top bit set: code 3 comes back as 0x83.
            echo.append(char(0x80 | codes.at(i)));
            if (i % 17 == 5)
                echo.append(char(0x25)); // status without "everything sent"
            if (i % 23 == 7)
                echo.append(char(0x03)); // a code from the line
        }
        QTest::newRow("echoes with statuses") << text << echo;
        // There are more echoes here than codes handed over. The surplus must still reach the sent
        // text while the text waiting stays as it is.
        QTest::newRow("more echoes than text") << QStringLiteral("AB") << QByteArray("\x9f\x83\x99\x81\x82\x9b\x97\x97", 8);
        // A doubled echo byte, then one lost, then one garbled.
        QByteArray faulty = echo.left(40) + echo.mid(39, 1) + echo.mid(40, 60) + echo.mid(101, 40) + char(0x85)
                            + echo.mid(142);
        QTest::newRow("doubled, lost, garbled") << text << faulty;
        QTest::newRow("faulty, then emptied") << text << faulty.left(120) + char(0x3F) + echo.left(50);
        // Byte 0x3F empties the waiting text after 200 bytes, so the 100 bytes that follow meet an
        // empty queue.
        QByteArray emptied = echo.left(200) + char(0x3F) + echo.mid(200, 100);
        QTest::newRow("emptied halfway") << text << emptied;
    }
    void echoes()
    {
        QFETCH(QString, sending);
        QFETCH(QByteArray, bytes);
        for (quint32 seed : {0u, 1u, 2u, 3u}) {
            EchoRef ref;
            ref.sending = sending;
            CTlgThread t;
            CVD3Session s;
            s.firmwareVersion = 20231111;
            {
                // The register is copied before the hand over, so that the character counts are
                // worked out from the state in which the session starts sending.
                int reg = s.txRegister;
                CTlgThread::lineCodes(sending, sending.size(), reg, INT_MAX, nullptr, ref.chars);
            }
            ref.codes = handToAdapter(t, s, sending);
            for (const QByteArray &p : pieces(bytes, seed, 12)) {
                ref.read(p);
                t.handleAdapterBytes(s, p);
                // Comparing after each piece catches text removed too early or too late, which a
                // later status that empties everything would hide.
                QCOMPARE(textOf(t.sendingText), ref.sending);
            }
            QCOMPARE(textOf(t.sentText), ref.sent);
            QCOMPARE(t.sentPending.load(), ref.sentPending);
            QCOMPARE(bool(t.transmitDone), ref.transmitDone);
        }
    }
};

// Gives a main with QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReceivePaths)
#include "tst_receivepaths.moc"
