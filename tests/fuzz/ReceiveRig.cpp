#include "tests/fuzz/ReceiveRig.h"

#include "channel/CProcessCKS.h"
#include "channel/CProcessDirect.h"
#include "channel/CProcessSKK.h"
#include "channel/CReceiveBacklog.h"
#include "channel/CTlgThread.h"
#include "channel/channelEvents.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/codepage.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/StateAtRest.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>

#include <sys/stat.h>

namespace {

QDateTime clockNow;

struct Filed
{
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QString text; // read when first seen
    bool sameFile(const Filed &o) const { return inode == o.inode && size == o.size && mtimeNs == o.mtimeNs; }
};

// The message of a telegram file: its text up to the end signal.
QString messageOf(const QString &text)
{
    const int e = CUtils::indexOfNNNN(text);
    return e < 0 ? QString() : text.left(e);
}

struct Rig
{
    QString parent; // holds the working directory and nothing else
    QString work;
    QHash<QString, Filed> filed; // every file seen in the input directory
    ProcedureRig *heartbeat = nullptr;
    int steps = 0;
    int generatedItems = 0; // messages and noise of the generated traffic

    void begin(int processMode, FuzzInput &in);
    void deliver(QString &pending);
    void tick();
    void check(const char *after);
};

Rig rig;

void Rig::begin(int processMode, FuzzInput &in)
{
    if (!heartbeat) {
        parent = fuzzScratch() + QStringLiteral("/rig");
        work = parent + QStringLiteral("/work");
        heartbeat = new ProcedureRig;
        Time.setClockSource([] { return clockNow; });
    }
    fuzzEmptyDir(parent);
    for (const char *d : {"inp", "out", "prt"})
        QDir().mkpath(work + QLatin1Char('/') + QLatin1String(d));
    filed.clear();
    steps = 0;

    const uint8_t a = in.u8(), b = in.u8(), c = in.u8(), d = in.u8();
    Options.processMode = processMode;
    Options.configuredProcessMode = processMode;
    Options.pathInp = work + QStringLiteral("/inp");
    Options.pathOut = work + QStringLiteral("/out");
    Options.pathPrt = work + QStringLiteral("/prt");
    Options.stateFileName = work + QStringLiteral("/lorvi_state.ini");
    Options.markNewFilesInInp = a & 1;
    Options.markNewFilesInOut = a & 2;
    Options.removeRegisterInInputFiles = a & 4;
    Options.waitNote = (a >> 3) % 3;
    Options.waitNoteTimeOut = 10;
    Options.redirectInputTlg = (a & 32) ? QStringLiteral("123456") : QString();
    Options.redirectInputTlgNoHeader = a & 64;
    Options.SendConfirmation = a & 128;
    Options.TcpMode = b & 1;
    Options.nationalLanguageUse = (b & 2) ? 1 : 0;
    Options.enableProtectedSend = b & 4;
    Options.noCheckAOText = b & 8;
    Options.noCheckAOAbonent = b & 16;
    Options.stationTimeAfterConnect = b & 32;
    Options.timeFormat = (b & 64) ? QString() : QStringLiteral("<> #hh.mm");
    Options.indexCKS = (b & 128) ? QStringLiteral("123456") : QString();
    Options.AO = QStringLiteral("123456 ЛОРВИ RU");
    Options.CKS_autoPrintMode = 0;
    Options.SKK_autoPrintMode = 0;
    Options.Direct_autoPrintMode = 0;
    Options.soundOTlgType = 0;
    Options.soundCTlgType = 0;
    Options.soundRTlgType = 0;
    Options.soundSKKInConnectType = 0;
    Options.soundSKKInConnectMessageSaveType = 0;
    Options.soundDisconnectType = 0;
    Options.scanDirsTimeout = 30;
    initMTK2Table();

    // The clock: a day at noon, or the minutes around midnight.
    clockNow = QDateTime(QDate(2026, 10, 20), (c & 1) ? QTime(23, 54, 0) : QTime(12, 0, 0));
    Time.update();
    Log.setFileDate(Time.date);

    putStateAtRest();
    State.YYYYMMDD = Time.strYYYYMMDD;
    State.manual = c & 2;
    State.PK_in = (c >> 2) % 4;
    State.PK_out = (c >> 4) % 4;
    State.tlgMode = (c & 64) ? 3 : 0;

    // The shortest slices, so that every backlog goes on from the event loop; a short wait for
    // the line end or the note.
    CProcessCKS::sliceNs = (d & 8) ? 0 : 5 * 1000 * 1000;
    CReceiveBacklog::sliceNs = (d & 8) ? 0 : 8 * 1000 * 1000;
    CProcessCKS::waitLimit = (d & 16) ? 8 * (1 + (d >> 5)) : CProcess::maxMessageLength;
    generatedItems = d & 7;

    ProcessCKS.clearWorkingState();
    ProcessDirect.receivedText.clear();
    ProcessSKK.Receive.clear();
    ProcessSKK.secondsSinceEvent = 0;
    ProcessSKK.timings = &Options.callTimingSets[0];

    TlgThread.stopProtectedMode();
    for (CTlgString *buffer : {&TlgThread.receiveBuffer, &TlgThread.sendBuffer}) {
        QMutexLocker lock(&buffer->mutex);
        buffer->text.clear();
    }
    for (CMutexString *text : {&TlgThread.sentText, &TlgThread.sendingText}) {
        QMutexLocker lock(&text->mutex);
        text->text.clear();
    }
    TlgThread.connected = (c & 128) == 0;
    TlgThread.lineStatus = 0;
    TlgThread.transmitDone = true;
    heartbeat->queue.clear();
    heartbeat->failed.clear();
    fuzzResetLog();
}

// A long backlog is worked through in slices continued from the event loop: run it out, as the
// program's event loop would before the next read or tick.
void settle()
{
    for (int turn = 0; ProcessSKK.receiveBacklog() || ProcessDirect.receiveBacklog() || ProcessCKS.checkContinues();
         ++turn) {
        FUZZ_CHECK(turn < 1000000, QStringLiteral("the received text is never worked through"));
        QCoreApplication::processEvents();
    }
}

void Rig::deliver(QString &pending)
{
    if (pending.isEmpty())
        return;
    TlgThread.addToReceive(pending);
    pending.clear();
    takeReceivedText();
    settle();
}

void Rig::tick()
{
    clockNow = clockNow.addSecs(1);
    Time.update();
    heartbeat->tick();
    settle();
    // The line takes what was queued for it, and reports it transmitted.
    QString out;
    {
        QMutexLocker lock(&TlgThread.sendBuffer.mutex);
        out = TlgThread.sendBuffer.text;
        TlgThread.sendBuffer.text.clear();
    }
    if (!out.isEmpty() && TlgThread.connected) {
        {
            QMutexLocker lock(&TlgThread.sentText.mutex);
            TlgThread.sentText.text += out;
        }
        takeTransmittedText();
    }
    // The protocol of a long run is not what is looked at here.
    if (Log.lines.size() > 4096)
        fuzzResetLog();
}

void Rig::check(const char *after)
{
    ++steps;
    const QStringList left = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    FUZZ_CHECK(left == QStringList{QStringLiteral("work")},
               QStringLiteral("after %1: written outside the working directory: ").arg(QLatin1String(after))
                   + left.join(QLatin1Char(' ')));

    QHash<QString, Filed> now;
    QDirIterator it(Options.pathInp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        Filed f;
        f.inode = quint64(st.st_ino);
        f.size = qint64(st.st_size);
        f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        const auto before = filed.constFind(path);
        if (before != filed.cend() && before->sameFile(f))
            f.text = before->text;
        else
            readTelegramText(path, f.text);
        now.insert(path, f);
    }
    for (auto i = filed.cbegin(); i != filed.cend(); ++i) {
        const auto found = now.constFind(i.key());
        FUZZ_CHECK(found != now.cend(), QStringLiteral("after %1: a filed telegram is gone: ").arg(QLatin1String(after)) + i.key());
        if (found->sameFile(i.value()))
            continue;
        // The centre sends a telegram again under its number when it had no counts for it (a
        // restart): that copy, maybe with another time group, takes the place of the first.
        const bool sentAgain = Options.processMode == 0 && !messageOf(i->text).isEmpty()
                               && messageOf(i->text) == messageOf(found->text);
        FUZZ_CHECK(sentAgain, QStringLiteral("after %1: a filed telegram was written over: ").arg(QLatin1String(after))
                                  + i.key() + QStringLiteral("\n  was ") + fuzzShow(i->text) + QStringLiteral("\n  now ")
                                  + fuzzShow(found->text));
    }
    filed = now;
}

// --- generated traffic ---
//
// Well-formed messages of the procedure, made from the input: for each item a kind byte, a
// flags byte and up to 48 bytes of body. The whole arrives with adapter events spliced in, in
// reads of any size, with ticks between them. Each telegram is then filed exactly once, body
// unchanged, under its number, and PK_in counts it; the rest is filed nowhere.

// What a body or noise is made of: none of these characters can begin a start or end signal, a
// note, an adapter event, nor (SKK) a request, a hang-up, a refusal or the enciphered marks.
const QString bodyChars = QStringLiteral("АБВГДЕЖИЙКЛМОПРСТУФХЦЧШЩЪЫЭЯABCDEFGHIJKLMOPQRSTUVWXY0123456789 \r\n.,?:/()+='\"|#&");

QString mapped(const QByteArray &bytes, bool star)
{
    QString out;
    for (const char b : bytes) {
        const int k = uint8_t(b);
        out += star && k % 61 == 60 ? QChar(QLatin1Char('*')) : bodyChars.at(k % bodyChars.size());
    }
    return out;
}

QString digits(FuzzInput &in, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += QChar(QLatin1Char('0' + in.u8() % 10));
    return out;
}

// xorshift32, for the splices and the ticks.
struct Dice
{
    uint32_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// An adapter event the line brings, taken out whole before the text reaches the procedure. In
// SKK the procedure reads events as text: there only those a call ignores, each ending in a
// letter that joins no neighbour into a hang-up.
QString adapterEvent(Dice &dice, bool skk)
{
    const uint32_t r = dice.next();
    if (!skk)
        return fuzzAdapterEvent(r);
    static const char *const inCall[] = {"@C", "@E", "@I"};
    return QLatin1String(inCall[r % 3]);
}

struct Expected
{
    QString number;       // the name ends with it (SKK and CKS)
    QStringList contents; // what the file may hold (before the register marks are taken out)
};

struct Traffic
{
    QString text;                 // the messages and noise, events left out
    QStringList pieces;           // text pieces, each with the events to go after it
    QList<QStringList> events;
    QVector<Expected> filed;
};

Traffic makeTraffic(int processMode, int items, FuzzInput &in, Dice &dice)
{
    Traffic t;
    const int eventRate = in.u8() % 16; // of 64, at each place an event may go
    int number = (State.PK_in + 1) % 1000;
    const bool cks = processMode == 0, skk = processMode == 1;
    QStringList parts;
    bool openTail = false; // the last message went without its line end
    for (int item = 0; item < items; ++item) {
        const uint8_t kind = in.u8() % 8, flags = in.u8();
        const bool latin = (flags & 1) && !skk;
        const QString start = latin ? QStringLiteral("ZCZC ") : QStringLiteral("ЗЦЗЦ ");
        const QString end = latin ? QStringLiteral("NNNN  ") : QStringLiteral("НННН  ");
        QString body = mapped(in.chunk(48), !skk);
        const bool lineEnd = !(flags & 8);
        if (kind >= 6) {
            // Noise; it brings the line end that the message before it went without.
            parts << (openTail ? QStringLiteral("\r\n") : QString()) + body;
            openTail = false;
            continue;
        }
        openTail = !lineEnd && kind != 5;
        if (cks && kind == 5) {
            static const char *const services[] = {"ССС ", "ПОВТОР ОКОНЧЕН ", "12 ПРОВЕРКА ", "КС ТЕКСТ "};
            parts << start + QString::fromUtf8(services[flags % 4]) + end + QStringLiteral("\r\n");
            continue;
        }
        if (!cks && kind == 5) {
            // Direct: a confirmation coming back, no line break in it; SKK: noise.
            parts << (skk ? body : CProcessDirect::confirmation());
            continue;
        }
        if (cks) {
            const bool wrong = kind == 4;
            const int n = wrong ? (number + 1 + flags % 7) % 1000 : number;
            if (flags & 128) { // a header that names the file: letters, two digits, a group, a number
                static const QString letters = QStringLiteral("МСКCQAБ");
                QString l;
                for (int k = 1 + in.u8() % 3; k > 0; --k)
                    l += letters.at(in.u8() % letters.size());
                body = l + digits(in, 2) + QLatin1Char(' ') + digits(in, 6) + QLatin1Char(' ') + digits(in, 1)
                       + QStringLiteral("\r\n") + body;
            }
            const QString head = start + ((flags & 2) ? QStringLiteral("#") : QString()) + CUtils::StringNNN(n)
                                 + QLatin1Char(' ');
            const QString group = (flags & 4) ? digits(in, 4) : QString();
            static const char *const notes[] = {"....МИН....05 ----\r\n", "....|МИН#....07\r\n",
                                                "....|МИН#.\r\n\n\n\n", "....МИН.\r\n\n\n\n"};
            const int note = lineEnd ? ((flags >> 4) & 7) % 5 : 0;
            QString after = group + (lineEnd ? QStringLiteral("\r\n") : QString());
            if (note > 0)
                after += QString::fromUtf8(notes[note - 1]);
            parts << head + body + end + after;
            if (wrong)
                continue;
            Expected e;
            e.number = CUtils::StringNNN(n);
            const QString message = head + body;
            // As after the quiet, up to the line end, or through the note.
            e.contents << message + end << message + end + group;
            if (note > 0 && Options.waitNote != 0) {
                const QString through = QString::fromUtf8(notes[note - 1]);
                e.contents << message + end + group + QStringLiteral("\r\n") + (note == 3 ? through.left(13) : through);
            }
            t.filed << e;
            number = (number + 1) % 1000;
            continue;
        }
        // Direct: a message is filed when it holds a line break; SKK: every one in the call.
        const bool breakless = !skk && kind == 4;
        if (breakless)
            body.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        else if (!skk && !body.contains(QLatin1Char('\r')) && !body.contains(QLatin1Char('\n')))
            body += QStringLiteral("\r\n");
        const QString message = start + body + end;
        parts << message + (lineEnd ? QStringLiteral("\r\n") : QString());
        if (breakless)
            continue;
        Expected e;
        e.number = skk ? CUtils::StringNNN((State.PK_in + t.filed.size()) % 1000) : QString();
        e.contents << message;
        t.filed << e;
    }

    // Events anywhere between characters; in SKK, where the procedure reads them as text, only
    // between messages.
    QString piece;
    const auto place = [&] {
        if (eventRate == 0 || int(dice.next() % 64) >= eventRate)
            return;
        t.pieces << piece;
        t.events << QStringList{adapterEvent(dice, skk)};
        piece.clear();
    };
    if (skk) {
        t.pieces << QString();
        t.events << QStringList{QStringLiteral("@C")}; // the call comes in
    }
    for (const QString &part : parts) {
        t.text += part;
        if (skk) {
            piece += part;
            place();
            continue;
        }
        for (const QChar ch : part) {
            piece += ch;
            place();
        }
    }
    t.pieces << piece;
    t.events << QStringList();
    return t;
}

QString filedList(const QStringList &paths, const QStringList &contents)
{
    QString out;
    for (int i = 0; i < paths.size(); ++i)
        out += QStringLiteral("\n  ") + QFileInfo(paths[i]).fileName() + QStringLiteral(": ") + fuzzShow(contents[i]);
    return out;
}

void checkTraffic(const Traffic &t, int pkBefore)
{
    QStringList paths, contents;
    QDirIterator it(Options.pathInp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        paths << it.next();
        QString text;
        readTelegramText(paths.last(), text);
        contents << text;
    }
    const QString shown = QStringLiteral("traffic ") + fuzzShow(t.text) + QStringLiteral("\nfiled:") + filedList(paths, contents);
    FUZZ_CHECK(paths.size() == t.filed.size(),
               QStringLiteral("%1 files for %2 telegrams; ").arg(paths.size()).arg(t.filed.size()) + shown);
    const auto clean = [](const QString &text) {
        return Options.removeRegisterInInputFiles ? CUtils::removeRegistersAndCheck4(text) : text;
    };
    for (const Expected &e : t.filed) {
        int match = -1;
        for (int i = 0; i < paths.size() && match < 0; ++i) {
            QString name = QFileInfo(paths[i]).fileName();
            if (name.endsWith(Options.newFileMark))
                name.chop(Options.newFileMark.size());
            if (!e.number.isEmpty() && !name.endsWith(e.number))
                continue;
            for (const QString &c : e.contents)
                if (clean(c) == contents[i])
                    match = i;
        }
        FUZZ_CHECK(match >= 0, QStringLiteral("not filed as sent: ") + fuzzShow(e.contents.first())
                                   + (e.number.isEmpty() ? QString() : QStringLiteral(" under ") + e.number) + QLatin1Char('\n') + shown);
        paths.removeAt(match);
        contents.removeAt(match);
    }
    FUZZ_CHECK(State.PK_in == (pkBefore + t.filed.size()) % 1000,
               QStringLiteral("PK_in %1 after %2 telegrams from %3; ").arg(State.PK_in).arg(t.filed.size()).arg(pkBefore) + shown);
}

} // namespace

void runReceive(int processMode, const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    rig.begin(processMode, in);
    // The program runs in its working directory: what it writes by relative path lands there.
    const QString before = QDir::currentPath();
    QDir::setCurrent(rig.work);
    if (rig.generatedItems > 0) {
        Dice dice{in.u32() | 1};
        FuzzSplitter split(in.u32(), 1 + in.u8() % 48);
        const int pkBefore = State.PK_in;
        const Traffic t = makeTraffic(processMode, rig.generatedItems, in, dice);
        // The line's stream, cut into reads.
        QString stream;
        for (int i = 0; i < t.pieces.size(); ++i)
            stream += t.pieces[i] + t.events[i].join(QString());
        for (int off = 0; off < stream.size();) {
            QString read = stream.mid(off, split.next());
            off += read.size();
            rig.deliver(read);
            const uint32_t r = dice.next() % 16;
            for (uint32_t n = r < 8 ? 0 : r < 12 ? 1 : r - 10; n > 0; --n)
                rig.tick();
        }
        // Quiet long enough for every wait to end.
        for (int n = 0; n <= Options.waitNoteTimeOut + 1; ++n)
            rig.tick();
        checkTraffic(t, pkBefore);
        rig.check("the generated traffic");
    }

    QString pending;
    QByteArray text;
    const auto flushText = [&] {
        if (!text.isEmpty()) {
            QString piece;
            QStringFromTAVR(text, piece);
            pending += piece;
            text.clear();
        }
    };
    while (!in.atEnd()) {
        const uint8_t b = in.u8();
        if (b < 0xB0 || b > 0xDF) {
            text.append(char(b));
            continue;
        }
        flushText();
        switch (b) {
        case 0xB0:
            rig.deliver(pending);
            rig.check("a read");
            break;
        case 0xB1:
            rig.tick();
            rig.check("a tick");
            break;
        case 0xB2:
            for (int n = in.u8() % 32; n > 0; --n)
                rig.tick();
            rig.check("ticks");
            break;
        case 0xB3:
            TlgThread.connected = !TlgThread.connected;
            break;
        case 0xB4:
            clockNow = clockNow.addSecs(3600);
            break;
        default:
            break;
        }
    }
    flushText();
    rig.deliver(pending);
    for (int n = 0; n < 6; ++n)
        rig.tick();
    rig.check("the end");
    QDir::setCurrent(before);
}

namespace {

// Letters that never end a message, in pieces of piece bytes, each followed by a read and a tick.
void fillPieces(QByteArray &b, int size, int piece, const QByteArray &unit)
{
    int inPiece = 0;
    for (int k = 0; b.size() < size; ++k) {
        b.append(unit.at(k % unit.size()));
        if (++inPiece == piece) {
            b.append(char(0xB0)).append(char(0xB1));
            inPiece = 0;
        }
    }
    b.truncate(size);
}

} // namespace

QByteArray worstReceive(int size, int piece, const QByteArray &first)
{
    QByteArray b(4, '\0');
    b.append(first);
    // "ЗЦЗЦ " in the centre's code page, then letters that never end the message.
    b.append("\x87\x96\x87\x96 ");
    fillPieces(b, size, piece, "\x80\x81\x82\x83\x84\x85\x86");
    return b;
}

QByteArray worstWaiting(int size, int piece, bool note)
{
    // Waiting for the note (setting byte: waitNote 1), else for the line end; telegram 001.
    QByteArray b(4, '\0');
    if (note)
        b[0] = char(8);
    // "ЗЦЗЦ 001 Т" CR LF "НННН  " in the centre's code page, for the note with a time group
    // and its line end; then lines (for the note) or letters without a line end.
    b.append("\x87\x96\x87\x96 001 \x92\r\n\x8d\x8d\x8d\x8d  ");
    if (note)
        b.append("1200\r\n");
    fillPieces(b, size, piece, note ? QByteArray("\x80\x81\x82\x83\x84\x85\x86\r\n") : QByteArray("\x80\x81\x82 \x83\x84\x85\x86"));
    return b;
}
