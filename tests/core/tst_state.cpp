/*
 * Tests CState: the telegraph mode, the day's counters, the automatic or manual switch and the
 * telegram that awaits the centre's counts, along with the ini file that carries them over a
 * restart. The tests share the globals State, Options, Time and Log, which init() sets to a known
 * start in a fresh WorkDir; some use a local CState instead, to keep the loaded object apart from
 * the saved one. A typical file test writes lorvi_state.ini, calls Load(), then compares the
 * fields and the lines that serviceTexts() finds in the log. Load() also looks at the files below
 * out/, so these have to be in place before it is called.
 */
#include "core/CFileInfo.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "tests/support/StateAtRest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WorkDir.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

class TestState : public QObject
{
    Q_OBJECT

    WorkDir *dir = nullptr;

    // Picks the log lines whose first character is code 3 or 4, the line's type mark, and leaves
    // other traffic out. The isEmpty() test has to come first, as an empty line has no character
    // 0.
    static QStringList serviceTexts()
    {
        QStringList r;
        for (const QString &l : Log.lines)
            if (!l.isEmpty() && (l.at(0) == QChar(3) || l.at(0) == QChar(4)))
                r << l;
        return r;
    }

private slots:
    void init()
    {
        dir = new WorkDir;
        QVERIFY(dir->isValid());
        Options.processMode = 0;
        Options.protocolFileNoClose = false;
        // The day as text and the day as a date are separate fields and have to agree. The fixed
        // time appears in the expected service lines.
        Time.strYYYYMMDD = QStringLiteral("20261218");
        Time.strHH_MM_SS = QStringLiteral("12:00:00");
        Time.date = QDate(2026, 12, 18);
        Log.lines.clear();
        Log.cachedType = 0;
        Log.Load();
        Log.add(QStringLiteral("\n"), ProtocolRX); // service lines go out at once from here
        putStateAtRest();
        // Cleared after putStateAtRest(), so that a test starts without a day unless it sets or
        // loads one.
        State.YYYYMMDD.clear();
    }

    void cleanup()
    {
        // Saved while the work directory still exists; the lines are then dropped so that none
        // reach the next test.
        Log.Save();
        Log.lines.clear();
        delete dir;
        dir = nullptr;
    }

    void tlgModeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("mode");
        QTest::newRow("БА") << QStringLiteral("БА") << 2;
        QTest::newRow("ОТКРОЙТЕ") << QStringLiteral("ОТКРОЙТЕ") << 2;
        QTest::newRow("ОТКРЫТИЯ") << QStringLiteral("ОТКРЫТИЯ") << 2;
        QTest::newRow("РБ") << QStringLiteral("РБ") << 3;
        QTest::newRow("ОТКРЫТА") << QStringLiteral("ОТКРЫТА") << 3;
        // Case counts: the same word in capitals gives 3, here it is an unknown word and gives 0.
        QTest::newRow("lower case") << QStringLiteral("открыта") << 0;
        QTest::newRow("БД") << QStringLiteral("БД") << 1;
        QTest::newRow("ЗАКРЫТА") << QStringLiteral("ЗАКРЫТА") << 1;
        QTest::newRow("БВ") << QStringLiteral("БВ") << 4;
        QTest::newRow("БР") << QStringLiteral("БР") << 5;
        // The leading blank is enough to make the word unknown, so neither trimming nor a search
        // within the text takes place.
        QTest::newRow("not whole text") << QStringLiteral(" РБ") << 0;
        // These letters look like the Cyrillic РБ but have other code points.
        QTest::newRow("Latin look-alike") << QStringLiteral("PB") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void tlgModeWords()
    {
        QFETCH(QString, word);
        QFETCH(int, mode);
        // Values that no row expects, so a mode or a seconds count left untouched would show.
        State.tlgMode = 9;
        State.tlgModeSeconds = 77;
        int seenMode = -1;
        // The direct connection runs the lambda inside the emit, so it sees the mode as the
        // display would. A signal spy would only tell that the signal came.
        auto c = connect(&State, &CState::signalSetTlgModeInterface, this,
                         [&] { seenMode = State.tlgMode; }, Qt::DirectConnection);
        State.setTlgMode(word);
        // State outlives this function and the lambda holds a reference to the local seenMode, so
        // the connection must not remain.
        disconnect(c);
        QCOMPARE(State.tlgMode, mode);
        QCOMPARE(seenMode, mode); // the display is refreshed after the mode is set
        QCOMPARE(State.tlgModeSeconds, 0);

        State.tlgModeSeconds = 5;
        QSignalSpy spy(&State, &CState::signalSetTlgModeInterface);
        // The overload that takes the mode as a number resets the seconds and signals in the same
        // way, once.
        State.setTlgMode(4);
        QCOMPARE(State.tlgMode, 4);
        QCOMPARE(State.tlgModeSeconds, 0);
        QCOMPARE(spy.count(), 1);
    }

    void missingFileDefaults()
    {
        CState st;
        // Set away from the defaults first, so that Load() has to reset the fields rather than
        // leave them alone.
        st.PK_in = 5;
        st.manual = false;
        st.Load();
        QCOMPARE(st.YYYYMMDD, QStringLiteral("00000000"));
        QCOMPARE(st.manual, true);
        QCOMPARE(st.PK_in, 0);
        QCOMPARE(st.PK_out + st.CKS_in + st.CKS_out + st.SKK_in + st.SKK_out + st.EditorN, 0);
    }

    void fileRoundTrip()
    {
        CState a;
        // Each counter gets a different value, so two keys mixed up in Save() or Load() would
        // show.
        a.YYYYMMDD = QStringLiteral("20261217");
        a.manual = false;
        a.CKS_in = 11;
        a.CKS_out = 12;
        a.SKK_in = 13;
        a.SKK_out = 14;
        a.PK_in = 15;
        a.PK_out = 1016; // stored as it is, without range checks
        a.EditorN = 17;
        a.prevPK_in = 99; // not stored
        QVERIFY(a.Save());
        {
            QSettings s(QStringLiteral("lorvi_state.ini"), QSettings::IniFormat);
            // The file holds the opposite of the field: manual = false is stored as automatic =
            // true.
            QCOMPARE(s.value(QStringLiteral("STATE/automatic")).toString(), QStringLiteral("true"));
            QCOMPARE(s.value(QStringLiteral("STATE/PK_out")).toInt(), 1016);
        }
        CState b;
        b.Load();
        QCOMPARE(b.YYYYMMDD, a.YYYYMMDD);
        QCOMPARE(b.manual, false);
        QCOMPARE(b.CKS_in, 11);
        QCOMPARE(b.CKS_out, 12);
        QCOMPARE(b.SKK_in, 13);
        QCOMPARE(b.SKK_out, 14);
        QCOMPARE(b.PK_in, 15);
        QCOMPARE(b.PK_out, 1016);
        QCOMPARE(b.EditorN, 17);
        // The 99 set above does not come back, since yesterday's counters are not in the file.
        QCOMPARE(b.prevPK_in, 0);
    }

    // A state file that cannot be written leaves an error line in the protocol.
    void saveFailureReported()
    {
        {
            // With a plain file of this name, nothing can be created below blocked/. Unlike
            // missing write permission, this stops a privileged user too.
            QFile blocker(QStringLiteral("blocked"));
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the directory would be
        }
        Options.stateFileName = QStringLiteral("blocked/lorvi_state.ini");
        State.PK_out = 42;
        QVERIFY(!State.Save());
        const QStringList lines = serviceTexts();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0), QChar(ProtocolError));
        QVERIFY(lines.at(0).contains(QStringLiteral("blocked/lorvi_state.ini")));
        // The line names the outgoing number as well, so it can be found in the protocol when the
        // file does not have it.
        QVERIFY(lines.at(0).contains(QStringLiteral("42")));
        // incOut() saves as well and fails again, yet the check after it still finds one line.
        QCOMPARE(State.incOut(), 43); // the counter still advances
        // Said once while it lasts, again after a save that worked.
        QCOMPARE(serviceTexts().size(), 1);
        Options.stateFileName = QStringLiteral("lorvi_state.ini");
        // The save that works ends the failing state, so the failure after it is reported anew and
        // makes the second line.
        QVERIFY(State.Save());
        Options.stateFileName = QStringLiteral("blocked/lorvi_state.ini");
        QVERIFY(!State.Save());
        QCOMPARE(serviceTexts().size(), 2);
        // Options is global, so the usual name is put back for whatever runs next.
        Options.stateFileName = QStringLiteral("lorvi_state.ini");
    }

    // The next outgoing number is taken only together with the file it goes to: saved in one
    // write with its day, number and returns, or, when the file cannot be written, nothing
    // changes and nothing is said (the caller says it). A start takes the record up again.
    void saveHandOver()
    {
        QDir().mkpath(QStringLiteral("out"));
        // The telegram itself has to exist, since Load() drops an awaiting record whose file it
        // cannot find.
        QVERIFY(writeWholeFile(QStringLiteral("out/20261218u001"), "ТЕКСТ"));
        State.YYYYMMDD = QStringLiteral("20261218");
        // The last number used; the hand-over below takes 42, the next one.
        State.PK_out = 41;
        CAwaitingTelegram next;
        next.phase = CAwaitingTelegram::Phase::GoingOut;
        next.fileName = QStringLiteral("20261218u001");
        next.day = QStringLiteral("20261218");
        next.number = 42;
        next.returns = 2;
        next.wholeReturns = 1;
        QVERIFY(State.saveHandOver(next));
        // Record and counter are wiped in memory, so what is compared below can only come from the
        // file.
        State.awaiting = CAwaitingTelegram();
        State.PK_out = 0;
        State.Load();
        QVERIFY(State.sendInProgress);
        const CAwaitingTelegram &a = State.awaiting;
        // Handed over as GoingOut, the telegram comes back as Out: after a restart it counts as
        // sent and awaiting the centre's counts.
        QVERIFY(a.phase == CAwaitingTelegram::Phase::Out);
        QCOMPARE(a.fileName, QStringLiteral("20261218u001"));
        QCOMPARE(a.day, QStringLiteral("20261218"));
        QCOMPARE(a.number, 42);
        QCOMPARE(a.returns, 2);
        QCOMPARE(a.wholeReturns, 1);
        QCOMPARE(State.PK_out, 42);

        QVERIFY(writeWholeFile(QStringLiteral("blocked"), QByteArray()));
        Options.stateFileName = QStringLiteral("blocked/lorvi_state.ini");
        next.fileName = QStringLiteral("20261218u002");
        next.number = 43;
        QVERIFY(!State.saveHandOver(next));
        // Still the values of the first hand-over: neither 43 nor u002 is taken over when the
        // write fails.
        QCOMPARE(State.PK_out, 42);
        QCOMPARE(State.awaiting.fileName, QStringLiteral("20261218u001"));
        QCOMPARE(State.awaiting.number, 42);
        QVERIFY(serviceTexts().isEmpty());
        // The failure is remembered although no line was written, which is why the plain Save()
        // after it stays silent too.
        QVERIFY(State.isSaveFailing());
        QVERIFY(!State.Save()); // already said by the caller
        QVERIFY(serviceTexts().isEmpty());
        Options.stateFileName = QStringLiteral("lorvi_state.ini");
        // The same record goes through once the file can be written, and that ends the failing
        // state.
        QVERIFY(State.saveHandOver(next));
        QVERIFY(!State.isSaveFailing());
    }

    // The awaiting telegram as a start finds it: its state file as this program writes it or
    // as earlier versions did, and its file queued, filed, failed or gone.
    void awaitingAtStart_data()
    {
        QTest::addColumn<QString>("keys");     // STATE keys besides the day and the counters
        QTest::addColumn<QStringList>("files"); // below out/
        // An empty file name or day leaves its blanks standing: "0   0 0/0" is phase 0, no file,
        // no day, number 0 and no returns. Phase 2 is a telegram awaiting counts; phase 0 with a
        // file name is one back in the queue.
        QTest::addColumn<QString>("record");   // phase file day number returns/whole
        QTest::addColumn<int>("cksIn");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("line");
        const QString name = QStringLiteral("20261218u001");
        // The test's state file has CKS_in=4 and PK_out=5, so telegram 5 is the last one sent and
        // the first the centre has not yet counted.
        const QString awaiting = QStringLiteral("sendFileName=%1\nsendFileDay=20261218\nsendFileNumber=5\n").arg(name);
        QTest::newRow("awaiting") << awaiting << QStringList{name} << QStringLiteral("2 20261218u001 20261218 5 0/0") << 4
                                  << false << QString();
        // Written before the day and the number were kept: the day's and its last number.
        QTest::newRow("name only") << QStringLiteral("sendFileName=%1\n").arg(name) << QStringList{name}
                                   << QStringLiteral("2 20261218u001 20261217 5 0/0") << 4 << false << QString();
        // Back in the queue it has no day or number, as it gets a new number when it goes out
        // again; only the returns are kept, 2 with 1 of them whole.
        QTest::newRow("back in the queue with its returns")
            << QStringLiteral("sendFileName=%1\nsendFileQueued=true\nsendFileReturns=2\nsendFileWholeReturns=1\n").arg(name)
            << QStringList{name} << QStringLiteral("0 20261218u001  0 2/1") << 4 << false << QString();
        // A queued telegram awaits no count, so its missing file drops the record without a line.
        QTest::newRow("back in the queue, gone") << QStringLiteral("sendFileName=%1\nsendFileQueued=true\nsendFileReturns=1\n").arg(name)
                                                 << QStringList{} << QStringLiteral("0   0 0/0") << 4 << false << QString();
        // Settled while the state file could not be written: found where it went.
        QTest::newRow("filed before the save") << awaiting << QStringList{QStringLiteral("20261218/") + name + QStringLiteral(".005")}
                                               << QStringLiteral("0   0 0/0") << 5 << false
                                               << QStringLiteral("Телеграмма 005 принята ЦКС, файл out/20261218/") + name + QStringLiteral(".005");
        // A step such as "-2" and a mark such as "_" after the number do not hide it: the file
        // still counts as 005, and CKS_in goes from 4 to 5.
        QTest::newRow("filed under a stepped marked name") << awaiting
                                                         << QStringList{QStringLiteral("20261218/") + name + QStringLiteral(".005-2_")}
                                                         << QStringLiteral("0   0 0/0") << 5 << false
                                                         << QStringLiteral("Телеграмма 005 принята ЦКС, файл out/20261218/") + name
                                                                + QStringLiteral(".005-2_");
        // The suffix has to carry the telegram's own number. With .004 in place of .005 the
        // telegram is not taken as accepted, and CKS_in stays at 4.
        QTest::newRow("another number filed") << awaiting << QStringList{QStringLiteral("20261218/") + name + QStringLiteral(".004")}
                                              << QStringLiteral("0   0 0/0") << 4 << false
                                              << QStringLiteral("Файл телеграммы 005, ожидавшей счетчиков ЦКС, не найден: out/") + name;
        // The "b" before the number marks the failed telegram. The centre's count stays at 4 and
        // the station goes to manual.
        QTest::newRow("failed before the save") << awaiting << QStringList{name + QStringLiteral(".b005")}
                                                << QStringLiteral("0   0 0/0") << 4 << true
                                                << QStringLiteral("Телеграмма 005 не отправлена, файл out/") + name + QStringLiteral(".b005");
        // Without any file the record is dropped with a line, but the mode stays automatic, in
        // contrast to a failed telegram.
        QTest::newRow("gone") << awaiting << QStringList{} << QStringLiteral("0   0 0/0") << 4 << false
                              << QStringLiteral("Файл телеграммы 005, ожидавшей счетчиков ЦКС, не найден: out/") + name;
        // A day containing a path is not used to look for the file, so the filed copy in
        // out/20261218 does not settle the telegram and CKS_in stays at 4.
        QTest::newRow("a day that is no day") << QStringLiteral("sendFileName=%1\nsendFileDay=../20261218\nsendFileNumber=5\n").arg(name)
                                               << QStringList{QStringLiteral("20261218/") + name + QStringLiteral(".005")}
                                               << QStringLiteral("0   0 0/0") << 4 << false
                                               << QStringLiteral("Файл телеграммы 005, ожидавшей счетчиков ЦКС, не найден: out/") + name;
        // Its day names a directory and its number goes into names: damaged, no count can
        // settle it, and the centre may have it.
        const QString damaged = QStringLiteral("Ошибка чтения файла состояния lorvi_state.ini: день или номер телеграммы, "
                                               "ожидавшей счетчиков ЦКС, поврежден, файл out/")
                                + name + QStringLiteral(" отмечен как неудачный");
        // Here the file still lies in out/, so dropping the record alone would let it go out
        // again. It is marked as failed instead, and the station goes to manual.
        QTest::newRow("a day that is no day, queued") << QStringLiteral("sendFileName=%1\nsendFileDay=../20261218\nsendFileNumber=5\n").arg(name)
                                                      << QStringList{name} << QStringLiteral("0   0 0/0") << 4 << true << damaged;
        // Numbers end at 999, so 5000 is as much damage as the text in the next row.
        QTest::newRow("a number that is none, queued") << QStringLiteral("sendFileName=%1\nsendFileDay=20261218\nsendFileNumber=5000\n").arg(name)
                                                       << QStringList{name} << QStringLiteral("0   0 0/0") << 4 << true << damaged;
        QTest::newRow("a number that is no number, queued") << QStringLiteral("sendFileName=%1\nsendFileDay=20261218\nsendFileNumber=abc\n").arg(name)
                                                            << QStringList{name} << QStringLiteral("0   0 0/0") << 4 << true << damaged;
    }
    void awaitingAtStart()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, files);
        QFETCH(QString, record);
        QFETCH(int, cksIn);
        QFETCH(bool, manual);
        QFETCH(QString, line);
        // Started on the same day, but for the file of an earlier version.
        const QString day = QTest::currentDataTag() == QLatin1String("name only") ? QStringLiteral("20261217")
                                                                                  : QStringLiteral("20261218");
        // The mode is stored as automatic, so a row that expects manual shows that Load() itself
        // switched it. The keys of the row follow in the same STATE group.
        QVERIFY(writeWholeFile(QStringLiteral("lorvi_state.ini"),
                               (QStringLiteral("[STATE]\nYYYYMMDD=%1\nautomatic=true\nCKS_in=4\nPK_out=5\n").arg(day) + keys)
                                   .toUtf8()));
        for (const QString &f : files) {
            // Makes the directory above the file: out itself for a queued file, out/20261218 for a
            // filed one.
            QVERIFY(QDir().mkpath(QFileInfo(QStringLiteral("out/") + f).path()));
            QVERIFY(writeWholeFile(QStringLiteral("out/") + f, "ТЕКСТ"));
        }
        State.Load();
        const CAwaitingTelegram &a = State.awaiting;
        // The file name and the day go in by a single arg() call, so a percent sign in the name
        // could not be taken for the place of the day.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5/%6").arg(int(a.phase)).arg(a.fileName, a.day).arg(a.number).arg(a.returns).arg(a.wholeReturns),
                 record);
        QCOMPARE(State.sendInProgress, a.awaiting());
        QCOMPARE(State.CKS_in, cksIn);
        QCOMPARE(State.manual, manual);
        QStringList said;
        // Cuts the type mark, the eight characters of the time and the blank: 1 + 8 + 1 = 10.
        for (const QString &l : serviceTexts())
            said << l.mid(10);
        QCOMPARE(said, line.isEmpty() ? QStringList() : QStringList{line});
        if (line.endsWith(QStringLiteral(" отмечен как неудачный"))) {
            CFileInfo record;
            // The mark belongs to the telegram's file, not to the state, so it is read back
            // through CFileInfo.
            QVERIFY(record.Load(QStringLiteral("out/") + files.first()));
            QVERIFY(record.bad);
        }

        // Written back as read.
        QVERIFY(State.Save());
        // A copy, not a reference, because the Load() below writes over State.awaiting. For a
        // telegram settled above, this is the empty record, and the second start must not bring
        // the old one back.
        const CAwaitingTelegram before = State.awaiting;
        State.Load();
        QCOMPARE(State.awaiting.fileName, before.fileName);
        QCOMPARE(State.awaiting.returns, before.returns);
        QVERIFY(State.awaiting.phase == before.phase);
    }

    void badValues_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("record"); // manual phase number returns/whole
        QTest::addColumn<QString>("line");
        const QString name = QStringLiteral("sendFileName=20261218u001\n");
        // The middle part shared by the messages: it closes the bracket with the expected values
        // and leads up to the default.
        const QString d = QStringLiteral("), взято значение по умолчанию ");
        // The default of automatic is false, so an unreadable flag starts the station in manual:
        // the leading 1.
        QTest::newRow("flag") << QStringLiteral("automatic=maybe\n") << QStringLiteral("1 0 0 0/0")
                              << "ключ STATE/automatic = «maybe» (ожидается true или false" + d + "false";
        // -2 becomes 0 while the telegram stays queued; the bad value costs the count of returns,
        // not the record.
        QTest::newRow("returns below 0") << name + QStringLiteral("sendFileQueued=true\nsendFileReturns=-2\n")
                                         << QStringLiteral("1 0 0 0/0")
                                         << "ключ STATE/sendFileReturns = «-2» (ожидается число не меньше 0" + d + "0";
        // With the flag taken as false, the day and the number count, and the telegram is
        // awaiting: phase 2, number 5.
        QTest::newRow("queued flag") << name + QStringLiteral("sendFileQueued=perhaps\nsendFileDay=20261218\nsendFileNumber=5\n")
                                     << QStringLiteral("1 2 5 0/0")
                                     << "ключ STATE/sendFileQueued = «perhaps» (ожидается true или false" + d + "false";
    }

    // A value of the state file that is no flag or number, or out of its range: one error line
    // naming it and the default taken.
    void badValues()
    {
        QFETCH(QString, keys);
        QFETCH(QString, record);
        QFETCH(QString, line);
        // There is no automatic key here unless the row adds one. A missing key takes its default
        // silently, which is why the rows about other keys still expect a single line.
        QVERIFY(writeWholeFile(QStringLiteral("lorvi_state.ini"),
                               (QStringLiteral("[STATE]\nYYYYMMDD=20261218\nPK_out=5\n") + keys).toUtf8()));
        QVERIFY(QDir().mkpath(QStringLiteral("out")));
        // Present for every row, so a missing telegram cannot add a line of its own.
        QVERIFY(writeWholeFile(QStringLiteral("out/20261218u001"), "ТЕКСТ"));
        State.Load();
        const CAwaitingTelegram &a = State.awaiting;
        QCOMPARE(QStringLiteral("%1 %2 %3 %4/%5").arg(int(State.manual)).arg(int(a.phase)).arg(a.number).arg(a.returns).arg(a.wholeReturns),
                 record);
        QStringList said;
        for (const QString &l : serviceTexts())
            said << l.mid(10);
        QCOMPARE(said, QStringList{QStringLiteral("Файл состояния: ") + line});
    }

    // Blank lines and CR LF line ends are no damage.
    void handWrittenFileLoads()
    {
        // Mixes what an editor may leave behind: a blank line at the start, blanks around the
        // equals sign and a line of blanks only.
        QVERIFY(writeWholeFile(QStringLiteral("lorvi_state.ini"),
                               "\r\n[STATE]\r\nYYYYMMDD=20261217\r\n\r\nPK_out = 41\r\n  \r\n"));
        CState st;
        st.Load();
        QVERIFY(serviceTexts().isEmpty());
        QCOMPARE(st.PK_out, 41);
        QCOMPARE(st.YYYYMMDD, QStringLiteral("20261217"));
    }

    // Writing over a damaged state file is no write failure: no error line.
    void damagedFileIsWritten()
    {
        {
            QFile f(QStringLiteral("lorvi_state.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The group line lacks its closing bracket, which the settings parser reports as a
            // format error.
            f.write("[STATE\nPK_in=5\nPK_out=6\n");
        }
        State.PK_out = 8;
        // Saved without a Load() before it, so nothing has moved the damaged file away: Save()
        // itself has to get past it.
        QVERIFY(State.Save());
        QVERIFY(serviceTexts().isEmpty());
        CState b;
        b.Load();
        // The 8 from memory, not the 6 of the damaged file, so the old content was replaced and
        // not merged.
        QCOMPARE(b.PK_out, 8);
        QCOMPARE(b.YYYYMMDD, State.YYYYMMDD);
    }

    // A state file that is there but cannot be read or is damaged: the error line comes first,
    // the file is kept aside (an earlier ".bad" copy stays), the counters start from zero, and
    // the next save writes a sound file.
    void unsoundFileKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("unreadable");
        // The content is in order here; only the missing read permission makes the file unsound.
        QTest::newRow("mode 000") << QByteArray("[STATE]\nYYYYMMDD=20261217\nPK_out=41\n") << true;
        QTest::newRow("format error") << QByteArray("[STATE\nYYYYMMDD=20261217\nPK_out=41\n") << false;
        // Without its day the file does not tell which day its counters belong to.
        QTest::newRow("no day") << QByteArray("[STATE]\nPK_out=41\n") << false;
        // A counter that is no number condemns the whole file, while a bad flag or count of
        // returns in badValues() only falls back to its default.
        QTest::newRow("counter no number") << QByteArray("[STATE]\nYYYYMMDD=20261217\nPK_out=4x1\n") << false;
        // Cut short by a crash: the rest of the file's blocks were never written.
        QTest::newRow("cut short, NUL bytes")
            << (QByteArray("[STATE]\nYYYYMMDD=20261217\nautomatic=true\nCKS_in=9\nCKS_out=9\nSK") + QByteArray(64, '\0'))
            << false;
        // The NUL is added as a QByteArray of its own, since one inside the literal would end the
        // text there.
        QTest::newRow("NUL in a value") << (QByteArray("[STATE]\nYYYYMMDD=20261217\nPK_out=4") + QByteArray(1, '\0') + "\n") << false;
        // "PK_i" has no equals sign, as when a line was only partly written.
        QTest::newRow("stray line") << QByteArray("[STATE]\nYYYYMMDD=20261217\nPK_out=41\nPK_i\n") << false;
        QTest::newRow("line without key") << QByteArray("[STATE]\nYYYYMMDD=20261217\n=41\n") << false;
        // The settings parser ends a line at a lone CR too: its save would write "=41".
        QTest::newRow("line without key after a CR") << QByteArray("[STATE]\nYYYYMMDD=20261217\nPK_out=41\r =41\n") << false;
    }
    void unsoundFileKeptAside()
    {
        // Has to come before the files are made: a privileged user can read a file of mode 000,
        // and that row would then find nothing wrong.
        LORVI_AS_UNPRIVILEGED();
        QFETCH(QByteArray, content);
        QFETCH(bool, unreadable);
        {
            // An earlier copy takes the name ".bad", so the new one has to become ".bad-2". Both
            // files are closed at the end of the block, which puts their content on disk before
            // Load().
            QFile earlier(QStringLiteral("lorvi_state.ini.bad"));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
            QFile f(QStringLiteral("lorvi_state.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Taken away only after the content is written.
        if (unreadable)
            QVERIFY(QFile::setPermissions(QStringLiteral("lorvi_state.ini"), QFileDevice::Permissions()));
        CState st;
        // Not zero, so that the 0 below shows a reset by Load().
        st.PK_out = 7;
        st.Load();
        const QStringList lines = serviceTexts();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0), QChar(ProtocolError));
        QVERIFY2(lines.at(0).endsWith(QStringLiteral("Ошибка чтения файла состояния lorvi_state.ini")),
                 qPrintable(lines.at(0)));
        QCOMPARE(st.PK_out, 0);
        QCOMPARE(st.YYYYMMDD, QStringLiteral("00000000"));
        // The file is moved, not copied: nothing unsound remains under the name the next save
        // uses.
        QVERIFY(!QFile::exists(QStringLiteral("lorvi_state.ini")));
        QFile kept(QStringLiteral("lorvi_state.ini.bad-2"));
        // The copy kept from the mode 000 row still has no permissions, so they are given back
        // before it can be compared.
        QVERIFY(QFile::setPermissions(kept.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QFile earlier(QStringLiteral("lorvi_state.ini.bad"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        st.PK_out = 1;
        QVERIFY(st.Save());
        CState again;
        again.Load();
        QCOMPARE(again.PK_out, 1);
        // Still the one line of the first Load(): the save and the second Load() found nothing to
        // report.
        QCOMPARE(serviceTexts().size(), 1);
    }

    void incWrapsAt999()
    {
        // The counters run from 0 to 999, so the number after 999 is 0 and not 1.
        State.PK_in = 999;
        QCOMPARE(State.incInp(), 0);
        State.PK_out = 998;
        QCOMPARE(State.incOut(), 999);
        QCOMPARE(State.incOut(), 0);
        QSettings s(QStringLiteral("lorvi_state.ini"), QSettings::IniFormat);
        // No test step calls Save(), so the values show that incInp() and incOut() write the file
        // themselves.
        QCOMPARE(s.value(QStringLiteral("STATE/PK_in")).toInt(), 0);
        QCOMPARE(s.value(QStringLiteral("STATE/PK_out")).toInt(), 0);
    }

    // A start on a later day: the stored counters become yesterday's, today's start at zero,
    // both dated directories exist and the file holds the new day.
    void newDayAfterStoredDay()
    {
        {
            // The block ends before Load(), because QSettings writes its values out at the latest
            // when it is destroyed.
            QSettings s(QStringLiteral("lorvi_state.ini"), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("STATE"));
            s.setValue(QStringLiteral("YYYYMMDD"), QStringLiteral("20261217"));
            s.setValue(QStringLiteral("automatic"), true);
            s.setValue(QStringLiteral("PK_in"), 5);
            s.setValue(QStringLiteral("PK_out"), 7);
            s.setValue(QStringLiteral("CKS_in"), 4);
            s.setValue(QStringLiteral("CKS_out"), 6);
            s.setValue(QStringLiteral("SKK_in"), 2);
            s.setValue(QStringLiteral("SKK_out"), 3);
            s.setValue(QStringLiteral("EditorN"), 9);
        }
        State.Load();
        QCOMPARE(State.manual, false);
        // The current day comes from Time, which init() set to 20261218, one day after the stored
        // one.
        State.newDay();
        QCOMPARE(State.YYYYMMDD, QStringLiteral("20261218"));
        // Each total moves to its prev field before it is zeroed; the other order would lose
        // yesterday's numbers.
        QCOMPARE(State.prevPK_in, 5);
        QCOMPARE(State.prevPK_out, 7);
        QCOMPARE(State.prevCKS_in, 4);
        QCOMPARE(State.prevCKS_out, 6);
        QCOMPARE(State.PK_in + State.PK_out + State.CKS_in + State.CKS_out + State.SKK_in
                     + State.SKK_out + State.EditorN,
                 0);
        QVERIFY(QFileInfo(QStringLiteral("inp/20261218")).isDir());
        QVERIFY(QFileInfo(QStringLiteral("out/20261218")).isDir());

        QSettings s(QStringLiteral("lorvi_state.ini"), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("STATE"));
        QCOMPARE(s.value(QStringLiteral("YYYYMMDD")).toString(), QStringLiteral("20261218"));
        QCOMPARE(s.value(QStringLiteral("PK_in")).toInt(), 0);
        QCOMPARE(s.value(QStringLiteral("EditorN")).toInt(), 0);
        // The new day clears counters only; the operating mode is kept.
        QCOMPARE(s.value(QStringLiteral("automatic")).toBool(), true);

        // same day again: counters zeroed, yesterday's kept
        State.PK_in = 3;
        State.EditorN = 2;
        State.newDay();
        QCOMPARE(State.PK_in, 0);
        QCOMPARE(State.EditorN, 0);
        // Still 5, not the 3 just zeroed: only a change of day moves counters to the prev fields.
        QCOMPARE(State.prevPK_in, 5);
    }

    void setAutomatic()
    {
        int shown = 0;
        bool manualWhenShown = false;
        int linesWhenShown = 0;
        // Notes the mode and the number of service lines at the moment of the signal, to check
        // that both are already in place when the display is told.
        auto c = connect(&State, &CState::signalSetAutomaticInterface, this, [&] {
            ++shown;
            manualWhenShown = State.manual;
            linesWhenShown = serviceTexts().size();
        }, Qt::DirectConnection);

        State.manual = true;
        State.tlgMode = 2;
        State.setAutomatic(true);
        QCOMPARE(State.manual, false);
        // Armed because processMode is 0 and tlgMode is 2; the cases below change one of these at
        // a time.
        QCOMPARE(State.KG0Countdown, 3);
        QCOMPARE(State.scanDirsCountdown, 3);
        // The literal is split after \x03 because a hex escape takes in all hex digits that follow
        // and would swallow the 12 of the time.
        QCOMPARE(serviceTexts(), QStringList{QStringLiteral("\x03" "12:00:00 Установлен АВТОМАТИЧЕСКИЙ режим")});
        QCOMPARE(shown, 1);
        QCOMPARE(manualWhenShown, false);
        QCOMPARE(linesWhenShown, 1);

        // already automatic: no new line, the countdown is armed again
        State.KG0Countdown = 0;
        State.setAutomatic(true);
        QCOMPARE(State.KG0Countdown, 3);
        QCOMPARE(serviceTexts().size(), 1);

        // channel open: no КГ0 countdown
        State.KG0Countdown = 0;
        State.tlgMode = 3;
        State.setAutomatic(true);
        QCOMPARE(State.KG0Countdown, 0);

        // other procedures: none either
        Options.processMode = 1;
        // Mode 2 again, which armed the countdown above, so processMode alone makes the
        // difference. The countdown still stands at the 0 set before.
        State.tlgMode = 2;
        State.setAutomatic(true);
        QCOMPARE(State.KG0Countdown, 0);

        State.scanDirsCountdown = 0;
        State.setAutomatic(false);
        QCOMPARE(State.manual, true);
        // The directory scan is armed when switching to manual too, unlike the КГ0 countdown.
        QCOMPARE(State.scanDirsCountdown, 3);
        QCOMPARE(serviceTexts().last(), QStringLiteral("\x03" "12:00:00 Установлен РУЧНОЙ режим"));
        State.setAutomatic(false);
        QCOMPARE(serviceTexts().size(), 2);
        // Six calls, six signals, but only the two real changes of mode wrote a line.
        QCOMPARE(shown, 6);
        disconnect(c);
    }

    void callDirection()
    {
        QSignalSpy spy(&State, &CState::signalSetTlgModeInterface);
        State.tlgModeSeconds = 40;
        State.connectionText = QStringLiteral("ABC");
        // A new direction 2 counts one outgoing call, sets mode 3 and clears the connection text.
        State.setCallDirection(2);
        QCOMPARE(State.SKK_out, 1);
        QCOMPARE(State.tlgMode, 3);
        QVERIFY(State.connectionText.isEmpty());

        State.connectionText = QStringLiteral("DEF");
        // Differs from the 3 that direction 2 sets, so a repeated call that set the mode again
        // would show.
        State.tlgMode = 5;
        State.setCallDirection(2); // same direction: only the text goes
        QCOMPARE(State.SKK_out, 1);
        QCOMPARE(State.tlgMode, 5);
        QVERIFY(State.connectionText.isEmpty());

        // Direction 1 sets mode 2 and leaves the count of outgoing calls alone.
        State.setCallDirection(1);
        QCOMPARE(State.tlgMode, 2);
        QCOMPARE(State.SKK_out, 1);
        // Direction 0 leaves the mode as it was.
        State.setCallDirection(0);
        QCOMPARE(State.tlgMode, 2);
        // The mode is changed here without the side effects of setTlgMode(): the seconds go on
        // from 40 and no interface signal is sent.
        QCOMPARE(State.tlgModeSeconds, 40);
        QCOMPARE(spy.count(), 0);
    }

    void channelName()
    {
        QSignalSpy spy(&State, &CState::signalUpdateTitles);
        State.setChannelName(QStringLiteral("К1"));
        // The same name again changes nothing, so the titles are refreshed once for the two calls.
        State.setChannelName(QStringLiteral("К1"));
        QCOMPARE(State.channelName, QStringLiteral("К1"));
        QCOMPARE(spy.count(), 1);
    }

    void paths()
    {
        Options.pathInp = QStringLiteral("/data/inp");
        // Month and day are padded to two digits, so 5 January gives 0105; the changed option
        // takes effect at once.
        QCOMPARE(State.pathInp_forDate(QDate(2026, 1, 5)), QStringLiteral("/data/inp/20260105"));
        QCOMPARE(State.pathOut_forDate(QDate(2026, 12, 31)), QStringLiteral("out/20261231"));
        // The current date is that of Time, set by init(), not the system clock.
        QCOMPARE(State.pathOut_currentDate(), QStringLiteral("out/20261218"));
        QCOMPARE(State.pathShablons(), Options.pathShablons);
    }
};

QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
