/*
 * Checks that COptions turns lorvi.ini into its fields and the fields back into the file. Most
 * tests write ini text into a temporary directory, call Load, compare the fields, then call Save
 * and read the file again with a separate QSettings or a second store. Three sets of values must
 * be kept apart: the built-in ones of a new object, the ones Load gives when a key is missing, and
 * the ones it gives for a bad value. The global Log collects error lines from the store, and tests
 * look there for what was reported, so it is emptied before each test.
 */
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Every field that has a key in the settings file, by name.
QMap<QString, QVariant> keyedFields(const COptions& o)
{
    // The snapshot gives values by field name, which lets whole stores be compared in a loop and a
    // difference be reported with the name of its field.
    QMap<QString, QVariant> m = optionsSnapshot(o);
    // Besides fields without a key, this takes out those that do not come back equal from a Save
    // and Load. Save writes the key processMode from configuredProcessMode, leaves
    // ovverrideVD3Port, debugMode and protocolFileCacheTime unwritten, and stores access codes as
    // hashes. Tests that need one of these read the field itself or call optionsSnapshot.
    for (const char* unkeyed : {"processMode", "ovverrideVD3Port", "debugMode", "protocolFileCacheTime",
                                "writeDebugToProtocol", "geometrySendText", "specialMarks", "accessCodeUser",
                                "accessCodeAdmin", "pathShablons", "manualFileName"})
        m.remove(QLatin1String(unkeyed));
    return m;
}

// Every keyed field set to a value that is neither its built-in nor its missing-key value.
void setAwayFromMissing(COptions& o)
{
    // The running and the configured procedure differ on purpose: after Save and Load the second
    // store must show 2, which proves that the key came from configuredProcessMode.
    o.processMode = 0;
    o.configuredProcessMode = 2;
    // TcpMode stays at true, its missing-key value, because Save writes Host, Port, TimeOut and
    // AsTspSrv only in TCP mode. With false these fields would not survive roundTrip.
    o.TcpMode = true; o.Host = "192.168.7.7"; o.Port = 7001; o.TimeOut = 17; o.AsTspSrv = true;
    // With usePrf on, Save writes the RN3 keys and prfBaudIndex as well, so their values here can
    // come back.
    o.tlgSig = 2; o.usePrf = true; o.RN3_SN = "20000077"; o.autodetectPortRN3 = true; o.prfBaudIndex = 2;
    o.startInManualMode = true; o.checkStopFile = true; o.CategoryList = "П,С,А,Б"; o.TZ = -3;
    // Paths with Cyrillic letters and inner spaces have to pass through the ini escaping
    // unchanged.
    o.pathInp = "входящие"; o.pathOut = "/tmp/исх ящик"; o.pathPrt = "p r t"; o.scanDirsTimeout = 5;
    o.appendFileIfExist = false; o.removeRegisterInInputFiles = true; o.keepFilesDays = 10;
    o.protocolFileNoClose = true; o.markNewFilesInInp = false; o.markNewFilesInOut = true;
    // The equals sign, semicolon and hash have a meaning in ini text, and the backslash starts an
    // escape; each must come back as a plain character.
    o.markPrintedFiles = true; o.pathForSaveInInput = "C:\\save"; o.pathForSaveLoadInEditop = "=;#x";
    o.redirectInputTlg = "100500"; o.redirectInputTlgNoHeader = true; o.autoConfirmRTimeOut = 15;
    o.waitNote = 2; o.waitNoteTimeOut = 33; o.CKS_autoPrintMode = 3; o.key = "00FFA5";
    o.AO = "123456 ЛОРВИ, РФ"; o.indexCKS = "099"; o.CKS_Type = 2; o.CKS_LongAOLengthCustom = true;
    // Spaces at both ends are part of the value; an ini reader drops them unless the writer has
    // put the text in quotes.
    o.CKS_LongAOLength = 44; o.timeFormat = " <>#hh:mm "; o.sendTrys = 9;
    o.waitErrorReactionAfterConnect = 7; o.afterConnectAskAO = false; o.sendAskAOAfterTlgText = false;
    o.noCheckAOText = true; o.noCheckAOAbonent = true; o.stationTimeAfterConnect = false;
    o.SKK_noSendCKSAOAfterSendFile = false; o.SKK_autoPrintMode = 6; o.autoPrintServiceInfo = true;
    o.SendConfirmation = true; o.Direct_autoPrintMode = 1;
    // Each set and slot gets its own number, so a mix-up of keys would show: set 0 slot 4 is 104,
    // set 1 slot 4 is 114. The slots left out have no key and could not be restored.
    for (int set = 0; set < callTimingSetsCount; ++set)
        for (int slot : {2, 3, 4, 5, 6, 7, 9})
            o.callTimingSets[set][slot] = 100 + 10 * set + slot;
    // An entry is stored as fields joined by a vertical bar, so no field here contains one. The
    // first entry tries commas and quotes, the second must survive with all its fields empty.
    o.abonents = {{"Минфин", "100200,100201", "П", "с запятой, и \"кавычками\""}, {"", "", "", ""}};
    // Numbers are joined by commas within their field; the empty one in the middle must keep its
    // place when the text is split again.
    o.abonentLists = {{"Все", {"1", "", "+7"}, "n"}, {"Один", {"5"}, ""}};
    o.PrinterType = 1; o.PrinterName = "HP (бух)"; o.PrinterRaw = "IP:10.0.0.5:9100";
    o.PrinterCodePage = 2; o.PrinterRawLFCount = 4;
    o.PrinterFont = QFont("Liberation Mono", 9);
    o.mainTitle = "Узел"; o.saveWindowPos = false; o.fontSizeCorrect = 2;
    // The negative x stands for a window partly off the screen, a position that has to be kept as
    // it is.
    o.geometryMainForm = QRect(-5, 3, 1000, 700); o.geometryPerforatorOut = QRect(1, 2, 3, 4);
    o.geometryPerforatorIn = QRect(5, 6, 7, 8); o.geometryPrintTxt = QRect(9, 10, 11, 12);
    o.geometryOptions = QRect(13, 14, 15, 16); o.geometrySendString = QRect(17, 18, 19, 20);
    o.geometrySendTlg = QRect(21, 22, 23, 24); o.geometryReSendTlg = QRect(25, 26, 27, 28);
    o.LogColor_Foreground = "#010203"; o.LogColor_RX = "#040506"; o.LogColor_TX = "#070809";
    o.LogColor_Info = "#0A0B0C";
    o.protocolFont = QFont("DejaVu Sans Mono", 14, QFont::Bold);
    o.tlgFont = QFont("Courier New", 11, QFont::Normal, true);
    o.soundRTlgType = 1; o.soundRTlgFile = "a.wav"; o.soundCTlgType = 2; o.soundCTlgFile = "b.wav";
    o.soundOTlgType = 1; o.soundOTlgFile = "c.wav"; o.soundDisconnectType = 2;
    o.soundDisconnectFile = "d.wav"; o.soundSKKInConnectType = 1; o.soundSKKInConnectFile = "e.wav";
    o.soundSKKInConnectMessageSaveType = 2; o.soundSKKInConnectMessageSaveFile = "звук.wav";
    o.ShowRegisters = true; o.ShowInfo = false; o.ShowCmd = true; o.limitProtocolStringWidth = true;
    o.protocolStringWidth = 50; o.noLockButtonInProtocol = true;
    // From the built-in flags 11100 this makes 01110. roundTrip expects that text from the file,
    // and missingKeyValues expects it to stay when the key is missing.
    o.editorModes[0].enabled = false; o.editorModes[3].enabled = true;
    o.editorInterfaceMode = 3; o.editorFromString = "ОТ"; o.editorWordsCountShablon = "СЛ";
    o.editorPScriptString = "ПОДП"; o.editorFKassaString = "КАССА"; o.editorFFromString = "ФОТ";
    o.editorUseShablonFiles = true; o.editorEmptyToOnClear = true; o.editorEmptyPScriptOnClear = true;
    o.editorAllowManualChangeWordsCountAndTime = true; o.editorDisableSizeLimit = true;
    o.editorEnableStringWidth = true; o.editorStringWidth = 40; o.editorWordWrap = true;
    // The last operator is stored under its own key, apart from the list.
    o.useOperators = true; o.listOperators = QStringList{"Иванов", "Петров"}; o.lastOperator = "Петров";
    o.enableAttachFiles = true; o.enableProtectedSend = true;
    o.lastSKKCallNumbers = QStringList{"1", "2"}; o.lastCKSCallNumbers = QStringList{"3"};
    // An empty list, which must not come back as the list with one empty string that a missing key
    // gives.
    o.lastManualCallNumbers = QStringList();
    o.lastOpenFilePath = "/home/op/открыть"; o.lastSaveFilePath = "/home/op/сохранить";
    // Equal to the missing-key value, so missingKeyValues sets this field to 2 before its Load.
    o.nationalLanguageUse = 0;
}

// The text form of the font that Load falls back on. QFont::toString includes the style hint, so
// without setStyleHint the text would differ from that of the loaded font even with the same
// family and size.
QString defaultFontText()
{
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(12);
    return f.toString();
}

// Picks the error lines out of the global Log by their first character, which holds the type of
// the line. Without errors the result is empty and compares equal to QString(), which is how tests
// ask for a silent Load or Save.
QString errorLines()
{
    QStringList r;
    for (const QString& l : Log.lines)
        if (l.startsWith(QChar(ProtocolError)))
            r << l;
    return r.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". init and cleanup run around every row, so no row sees the files or log lines of
// the one before. The helpers stand above "private slots" because they would otherwise be run as
// tests.
class TestOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir* dir = nullptr;
    // Must name the same file as the store does: prepare sets appDir with a slash at its end, and
    // the store's iniFileName is "lorvi.ini".
    QString ini;

    // A fresh store whose settings file lies in the temporary directory.
    void prepare(COptions& o) const { o.appDir = dir->path() + QLatin1Char('/'); }

    // Replaces the whole file, so keys of an earlier call in the same test are gone. The data is
    // on disk when f is destroyed at the return. A failed QVERIFY here leaves only this helper,
    // while the calling test runs on, already marked as failed.
    void writeIni(const QByteArray& text) const
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Raw bytes, for checks that must not go through the ini parser. A file that cannot be opened
    // gives an empty array, which no comparison with expected text would accept.
    QByteArray readIni() const
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Reads the key through a QSettings of its own, so the result shows what Save put into the
    // file and not what the store holds. A missing key gives an invalid QVariant; as toInt() turns
    // that into 0, tests for an unwritten key have to ask isValid().
    QVariant fileValue(const QString& key) const
    {
        QSettings s(ini, QSettings::IniFormat);
        return s.value(key);
    }

private slots:
    // Builds the surroundings of each test row: an empty directory, the path of the settings file
    // in it and an empty log.
    void init()
    {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        // Load makes the relative folders inp, out and prt, and they are expected inside this
        // directory. Without the change of directory they would be left wherever the test was
        // started.
        QVERIFY(QDir::setCurrent(dir->path()));
        ini = dir->path() + QStringLiteral("/lorvi.ini");
        // Log is global and outlives the test; lines left from an earlier row would be counted by
        // errorLines.
        Log.lines.clear();
        Log.cachedType = 0;
    }

    void cleanup()
    {
        // Leaves the temporary directory before it is deleted, otherwise the process would stand
        // in a directory that no longer exists. Deleting the QTemporaryDir removes its contents
        // too.
        QDir::setCurrent(QDir::tempPath());
        delete dir;
        dir = nullptr;
    }

    // Values of a new object before any Load. Several differ from what a missing key gives: TZ is
    // 7 here and 0 after Load without a file, TimeOut 8 and 30, sendTrys 5 and 3. Changing one set
    // must not change the other.
    void builtInValues()
    {
        COptions o;
        QCOMPARE(o.TZ, 7);
        QCOMPARE(o.TimeOut, 8);
        QCOMPARE(o.sendTrys, 5);
        QCOMPARE(o.startInManualMode, true);
        QCOMPARE(o.accessCodeAdmin, QString()); // no built-in code
        QCOMPARE(o.lastOperator, QStringLiteral("Фамилин"));
        QCOMPARE(o.CategoryList, QStringLiteral("П,С,А"));
        QCOMPARE(o.protocolFileCacheTime, 5);
        QCOMPARE(o.geometryMainForm, QRect(0, 0, 800, 600));
        // A null rectangle means that no geometry is set; only the main window starts with a size.
        QVERIFY(o.geometryOptions.isNull());
        QCOMPARE(o.iniFileName, QStringLiteral("lorvi.ini"));
        QCOMPARE(o.stateFileName, QStringLiteral("lorvi_state.ini"));
        QCOMPARE(o.pathShablons, QStringLiteral("Шаблоны"));
        // Counts the parts between vertical bars; an empty part would count too.
        QCOMPARE(o.specialMarks.split(QLatin1Char('|')).size(), 6);
        // Listed by slot number, and the same for both timing sets. Slot 4 is Wait_AA with 20,
        // slot 9 the idle time before hang-up with 30.
        const QList<int> want{60, 60, 2, 8, 20, 0, 3, 5, 5, 30};
        for (int i = 0; i < CallTimings::SlotCount; ++i) {
            QCOMPARE(o.callTimingSets[0][i], want[i]);
            QCOMPARE(o.callTimingSets[1][i], want[i]);
        }
        QCOMPARE(o.callTimingSets[0].Wait_AA, 20);
        // Comparing addresses shows that the index and the named member reach the same storage.
        // Code that fills the slots in a loop and code that reads them by name depend on this.
        QCOMPARE(&o.callTimingSets[0][CallTimings::SlotIdle_Time_Before_HangUp],
                 &o.callTimingSets[0].Idle_Time_Before_HangUp);
        const QStringList names{"Сообщение", "Телеграмма", "Телеграмма с оформлением",
                                "Международная телеграмма", "KAM250"};
        const QList<int> masks{6, 3, 3, 3, 2};
        // These flags read as 11100 in the text form of the snapshot, the value that editorForms
        // expects where the file has no character for a form.
        const QList<bool> enabled{true, true, true, false, false};
        for (int i = 0; i < editorModesCount; ++i) {
            QCOMPARE(o.editorModes[i].name, names[i]);
            QCOMPARE(o.editorModes[i].processModeMask, masks[i]);
            QCOMPARE(o.editorModes[i].enabled, enabled[i]);
        }
    }

    // With no file every keyed field takes its missing-key value, also in a store that held
    // other values before (a second Load, as after the stop-previous-instance exchange).
    void missingKeyValues()
    {
        // A null string compares equal to an empty one, so these rows accept either.
        const QString none;
        // A list whose key is missing comes back with one empty string in it. A list that was
        // saved empty comes back empty, as stringLists checks.
        const QStringList oneEmpty{QString()};
        // The expected state after a Load without a file. Some values depend on others: CKS_Type
        // falls to 4, and type 4 has the length 60, hence CKS_LongAOLength. A new keyed field
        // needs a row here, or the comparison of the key lists below fails. QMap sorts by key, so
        // the order of the rows is free.
        QMap<QString, QVariant> want{
            // CONNECT
            {"configuredProcessMode", 1}, {"TcpMode", true}, {"Host", "127.0.0.1"}, {"AsTspSrv", false},
            {"Port", 5674}, {"TimeOut", 30}, {"VD3_SN", none}, {"autodetectPortVD3", false},
            {"tlgBaud", 50}, {"tlgSig", 1}, {"usePrf", false}, {"RN3_SN", none},
            {"autodetectPortRN3", false}, {"prfBaudIndex", 0},
            // PATH
            {"pathInp", "inp"}, {"pathOut", "out"}, {"pathPrt", "prt"}, {"scanDirsTimeout", 30},
            {"protocolFileNoClose", false}, {"appendFileIfExist", true},
            {"removeRegisterInInputFiles", false}, {"keepFilesDays", 240}, {"lastOpenFilePath", none},
            {"lastSaveFilePath", none}, {"markNewFilesInInp", true}, {"markNewFilesInOut", false},
            {"markPrintedFiles", false}, {"pathForSaveInInput", none}, {"pathForSaveLoadInEditop", none},
            // TAVR
            {"waitNote", 0}, {"waitNoteTimeOut", 10}, {"autoConfirmRTimeOut", 0}, {"CKS_autoPrintMode", 0},
            {"autoPrintServiceInfo", false}, {"redirectInputTlg", none}, {"redirectInputTlgNoHeader", false},
            {"key", none},
            // KANR
            {"AO", none}, {"indexCKS", none}, {"CKS_Type", 4}, {"CKS_LongAOLengthCustom", false},
            {"CKS_LongAOLength", 60}, {"timeFormat", "<> #hh.mm"}, {"SKK_autoPrintMode", 0},
            {"sendTrys", 3}, {"waitErrorReactionAfterConnect", 4}, {"sendAskAOAfterTlgText", true},
            {"afterConnectAskAO", true}, {"noCheckAOAbonent", false}, {"noCheckAOText", false},
            {"stationTimeAfterConnect", true}, {"SKK_noSendCKSAOAfterSendFile", true},
            {"lastCKSCallNumbers", oneEmpty}, {"lastSKKCallNumbers", oneEmpty},
            {"lastManualCallNumbers", oneEmpty},
            // Direct
            {"SendConfirmation", false}, {"Direct_autoPrintMode", 0},
            // WINDOW
            {"mainTitle", none}, {"saveWindowPos", true}, {"geometryMainForm", QRect(0, 0, 800, 600)},
            {"geometryPerforatorOut", QRect()}, {"geometryPerforatorIn", QRect()},
            {"geometryPrintTxt", QRect()}, {"geometryOptions", QRect()}, {"geometrySendString", QRect()},
            {"geometrySendTlg", QRect()}, {"geometryReSendTlg", QRect()}, {"fontSizeCorrect", 0},
            {"LogColor_Foreground", "#0000C0"}, {"LogColor_RX", "#F0F0F0"}, {"LogColor_TX", "#F0F000"},
            {"LogColor_Info", "#00F000"},
            // START
            {"startInManualMode", false}, {"checkStopFile", false},
            // PRINT
            {"PrinterType", 0}, {"PrinterName", none}, {"PrinterRaw", none}, {"PrinterCodePage", 0},
            {"PrinterRawLFCount", 2},
            // SOUND
            {"soundRTlgType", 2}, {"soundRTlgFile", "sound/raketa.wav"}, {"soundCTlgType", 1},
            {"soundCTlgFile", "sound/category.wav"}, {"soundOTlgType", 0}, {"soundOTlgFile", "sound/input.wav"},
            {"soundDisconnectType", 0}, {"soundDisconnectFile", none}, {"soundSKKInConnectType", 0},
            {"soundSKKInConnectFile", none}, {"soundSKKInConnectMessageSaveType", 0},
            {"soundSKKInConnectMessageSaveFile", none},
            // OPERATOR
            {"useOperators", false}, {"lastOperator", none}, {"listOperators", oneEmpty},
            // PROTOCOL
            {"ShowRegisters", false}, {"ShowInfo", true}, {"ShowCmd", false}, {"noLockButtonInProtocol", false},
            // EDITOR
            {"CategoryList", "П,С"}, {"editorInterfaceMode", 0},
            {"editorFromString", none}, {"editorFKassaString", none}, {"editorFFromString", none},
            {"editorWordsCountShablon", none}, {"editorPScriptString", none}, {"editorUseShablonFiles", false},
            {"editorEmptyToOnClear", false}, {"editorEmptyPScriptOnClear", false},
            {"editorAllowManualChangeWordsCountAndTime", false}, {"editorDisableSizeLimit", false},
            {"editorEnableStringWidth", false}, {"editorStringWidth", 69}, {"editorWordWrap", false},
            // OTHER
            {"TZ", 0}, {"enableAttachFiles", false}, {"limitProtocolStringWidth", false},
            {"protocolStringWidth", 69}, {"nationalLanguageUse", 0}, {"enableProtectedSend", false},
            // ABONENTS, ABONENTLISTS
            {"abonents", QStringList()}, {"abonentLists", QStringList()},
            // the fonts (rule 3) and the timing keys; slots 0, 1 and 8 have none
            {"protocolFont", defaultFontText()}, {"tlgFont", defaultFontText()},
            {"PrinterFont", defaultFontText()},
            {"timing0_0", 60}, {"timing0_1", 60}, {"timing0_2", 2}, {"timing0_3", 8}, {"timing0_4", 12},
            {"timing0_5", 0}, {"timing0_6", 3}, {"timing0_7", 3}, {"timing0_8", 5}, {"timing0_9", 30},
            {"timing1_0", 60}, {"timing1_1", 60}, {"timing1_2", 2}, {"timing1_3", 8}, {"timing1_4", 12},
            {"timing1_5", 0}, {"timing1_6", 3}, {"timing1_7", 3}, {"timing1_8", 5}, {"timing1_9", 30},
        };

        // This store first gets other values in every field, so a Load that merely skipped missing
        // keys would leave them behind and be noticed.
        COptions o;
        prepare(o);
        setAwayFromMissing(o);
        // the keys the fields above leave at a missing value, and those no Save writes
        o.TcpMode = false; o.nationalLanguageUse = 2; o.VD3_SN = "10000001"; o.autodetectPortVD3 = true;
        // protocolFileCacheTime gets 9, which is neither the built-in 5 nor the 0 expected after
        // Load, so the check at the end can tell the three apart.
        o.tlgBaud = 200; o.ovverrideVD3Port = "/dev/ttyS3"; o.protocolFileCacheTime = 9; o.debugMode = true;
        o.accessCodeUser = "11"; o.accessCodeAdmin = "22"; o.processMode = 2;
        // without their key the editor forms keep the flags they had
        want.insert("editorModes", keyedFields(o).value("editorModes"));
        // The snapshot for editorModes has to be taken before this call. Taken afterwards, the row
        // would compare the loaded flags with themselves.
        o.Load();

        const QMap<QString, QVariant> got = keyedFields(o);
        QCOMPARE(got.keys(), want.keys()); // the table covers every keyed field
        // Collects the differences and reports them together, so one run shows each wrong field
        // and not just the first.
        QStringList wrong;
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            if (got.value(it.key()) != it.value())
                wrong << it.key() + ": " + got.value(it.key()).toString() + " != " + it.value().toString();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        // the keys that stand outside the table
        QCOMPARE(o.processMode, 1);
        QCOMPARE(o.ovverrideVD3Port, QString());
        QCOMPARE(o.protocolFileCacheTime, 0);
        QCOMPARE(o.debugMode, false);
        QCOMPARE(o.accessCodeUser, QString());
        QCOMPARE(o.accessCodeAdmin, QString());
    }

    // The same Load on a new store, for what the table cannot show: the parts of the fonts, fields
    // without a key, and what Load leaves on the disk.
    void missingKeyOthers()
    {
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.processMode, 1);
        QCOMPARE(o.protocolFileCacheTime, 0);
        QCOMPARE(o.accessCodeAdmin, QString());
        // Checks the parts of each font directly, so a wrong family, size or hint is reported by
        // itself and not as a difference between two long texts.
        for (const QFont* f : {&o.protocolFont, &o.tlgFont, &o.PrinterFont}) {
            QCOMPARE(f->family(), QStringLiteral("Monospace"));
            QCOMPARE(f->pointSize(), 12);
            QCOMPARE(f->styleHint(), QFont::TypeWriter);
        }
        // fields without a key keep their built-in values
        QCOMPARE(o.writeDebugToProtocol, false);
        QVERIFY(o.geometrySendText.isNull());
        // the working directories are made, the file is not
        QVERIFY(QFileInfo(dir->path() + "/inp").isDir());
        QVERIFY(QFileInfo(dir->path() + "/out").isDir());
        QVERIFY(QFileInfo(dir->path() + "/prt").isDir());
        // Load only reads; the settings file first comes into being with Save. A missing file is
        // also no error, so the log stays empty.
        QVERIFY(!QFile::exists(ini));
        QCOMPARE(errorLines(), QString());
    }

    // Which procedure results from the two keys. A processMode of 0 to 2 counts, whatever CKSMode
    // says. If it is missing or outside that range, CKSMode decides: true gives 0, false or
    // missing gives 1. So 3 with CKSMode=true ends at 0 and 7 without it at 1. Text that is no
    // number gives 0.
    void processMode_data()
    {
        QTest::addColumn<QByteArray>("connect");
        QTest::addColumn<int>("mode");
        QTest::newRow("none") << QByteArray() << 1;
        QTest::newRow("0") << QByteArray("processMode=0\n") << 0;
        QTest::newRow("1") << QByteArray("processMode=1\nCKSMode=true\n") << 1;
        QTest::newRow("2 with CKSMode true") << QByteArray("processMode=2\nCKSMode=true\n") << 2;
        QTest::newRow("3 with CKSMode true") << QByteArray("processMode=3\nCKSMode=true\n") << 0;
        QTest::newRow("7 without CKSMode") << QByteArray("processMode=7\n") << 1;
        QTest::newRow("-5 with CKSMode false") << QByteArray("processMode=-5\nCKSMode=false\n") << 1;
        QTest::newRow("legacy CKSMode only") << QByteArray("CKSMode=true\n") << 0;
        QTest::newRow("legacy CKSMode 0") << QByteArray("CKSMode=0\n") << 1;
        QTest::newRow("not a number") << QByteArray("processMode=abc\n") << 0;
    }

    // Load puts the same result into the running and the configured procedure; they part only when
    // configuredProcessMode is changed later.
    void processMode()
    {
        QFETCH(QByteArray, connect);
        QFETCH(int, mode);
        // The rows hold only the keys, and the section header is put in front here. The row "none"
        // thus leaves an empty section.
        writeIni("[CONNECT]\n" + connect);
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.processMode, mode);
        QCOMPARE(o.configuredProcessMode, mode);
    }

    // A changed procedure takes effect through the file. CKSMode=true loads as 0, the configured
    // value becomes 2, and Save writes 2 while the running value stays 0. The second store then
    // finds both keys and takes 2, because a valid processMode wins over the old CKSMode.
    void processModeSavedFromConfigured()
    {
        writeIni("[CONNECT]\nCKSMode=true\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.processMode, 0);
        o.configuredProcessMode = 2;
        QVERIFY(o.Save());
        QCOMPARE(o.processMode, 0); // the running procedure stays until restart
        QCOMPARE(fileValue("CONNECT/processMode").toInt(), 2);
        QCOMPARE(fileValue("CONNECT/CKSMode").toString(), QStringLiteral("true")); // never written
        COptions again;
        prepare(again);
        again.Load();
        QCOMPARE(again.processMode, 2);
    }

    // Without the custom flag the length follows from CKS_Type and the stored number is ignored,
    // which the 77 in the rows for types 0 to 4 makes visible. A type outside that range gives 50.
    void longAnswerbackLength_data()
    {
        QTest::addColumn<QByteArray>("kanr");
        QTest::addColumn<int>("length");
        for (int t = 0; t <= 4; ++t) {
            // Indexed by CKS_Type, so type 3 has 58 and type 4 has 60.
            static const int len[] = {50, 48, 48, 58, 60};
            QTest::addRow("type %d", t) << QByteArray("CKS_Type=" + QByteArray::number(t)
                                                      + "\nCKS_LongAOLength=77\n")
                                       << len[t];
        }
        QTest::newRow("type 9") << QByteArray("CKS_Type=9\n") << 50;
        QTest::newRow("type -1") << QByteArray("CKS_Type=-1\n") << 50;
        // With the custom flag the stored 55 wins over the 58 of type 3.
        QTest::newRow("custom") << QByteArray("CKS_Type=3\nCKS_LongAOLengthCustom=true\nCKS_LongAOLength=55\n") << 55;
        // The custom flag without a stored length gives 50, not the 58 of type 3: once the flag is
        // set, the type no longer has a say.
        QTest::newRow("custom missing") << QByteArray("CKS_Type=3\nCKS_LongAOLengthCustom=true\n") << 50;
    }

    // Save writes the length that resulted from Load. A file with type 1 and 77 therefore holds 48
    // afterwards, and a second Load would give the same.
    void longAnswerbackLength()
    {
        QFETCH(QByteArray, kanr);
        QFETCH(int, length);
        writeIni("[KANR]\n" + kanr);
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.CKS_LongAOLength, length);
        QVERIFY(o.Save());
        QCOMPARE(fileValue("KANR/CKS_LongAOLength").toInt(), length);
        // Compared with the field and not with a fixed number, since the rows for types 9 and -1
        // only lay down the length.
        QCOMPARE(fileValue("KANR/CKS_Type").toInt(), o.CKS_Type);
        // The flag is written even if the file had none before.
        QVERIFY(fileValue("KANR/CKS_LongAOLengthCustom").isValid());
    }

    // A font is stored as the text of QFont::toString, whose parts are split by commas. Three
    // forms are tried: an empty value, quoted text, and text without quotes.
    void fonts()
    {
        // In the text for tlgFont, 10 is the point size, 75 the weight for bold and the 1 behind
        // it the italic style. The quotes keep QSettings from taking the commas as separators of a
        // list.
        writeIni("[WINDOW]\nprotocolFont=\ntlgFont=\"Courier New,10,-1,5,75,1,0,0,0,0\"\n"
                 "[PRINT]\nPrinterFont=Liberation Mono,9,-1,5,50,0,0,0,0,0\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.protocolFont.family(), QStringLiteral("Monospace")); // empty text
        QCOMPARE(o.protocolFont.pointSize(), 12);
        QCOMPARE(o.tlgFont.family(), QStringLiteral("Courier New"));
        QCOMPARE(o.tlgFont.pointSize(), 10);
        QVERIFY(o.tlgFont.bold());
        QVERIFY(o.tlgFont.italic());
        // unquoted in a hand-edited file: the ini reader splits it, the store joins it again
        QCOMPARE(o.PrinterFont.family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(o.PrinterFont.pointSize(), 9);
        QVERIFY(o.Save());
        // Read back through QSettings as a single string, so Save must have quoted the text; as a
        // list, toString() would give nothing.
        QCOMPARE(fileValue("WINDOW/tlgFont").toString(), o.tlgFont.toString());
    }

    // Each character stands for the editor form at its position: 1 switches it on, any other
    // character off. Forms without a character keep their flag, so "10" on the built-in 11100
    // gives 10100. Characters behind the fifth have no form and are ignored.
    void editorForms_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("two characters") << QByteArray("10") << "10100";
        QTest::newRow("seven ones") << QByteArray("1111111") << "11111";
        QTest::newRow("all off") << QByteArray("00000") << "00000";
        // The x and the y switch off forms 0 and 2, the ones switch on forms 1 and 3, and form 4
        // keeps its built-in off: 01010.
        QTest::newRow("other characters are off") << QByteArray("x1y1") << "01010";
        QTest::newRow("empty") << QByteArray("") << "11100";
    }

    // Save writes one character for each form, whatever the length of the text it was loaded from:
    // "10" becomes 10100 in the file.
    void editorForms()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, enabled);
        writeIni("[EDITOR]\neditorInterfaceModes=" + value + "\n");
        COptions o;
        prepare(o);
        o.Load();
        // The snapshot gives the flags as one text of ones and zeros, in the order of the forms.
        QCOMPARE(keyedFields(o).value("editorModes").toString(), enabled);
        QVERIFY(o.Save());
        QCOMPARE(fileValue("EDITOR/editorInterfaceModes").toString(), enabled);
    }

    // A damaged entry is skipped with an error line; the entries behind it still load.
    void addressBookEntries()
    {
        // A_0 has one field too many, which is dropped, while A_1 has only two and is damaged. A_2
        // ends with two empty fields and is whole. "end" closes the list, so A_4 behind it is not
        // read. For the lists, AL_0 has an empty number field and AL_1 lacks its fields.
        writeIni("[ABONENTS]\n"
                 "A_0=Name|100|P|note|extra\n"
                 "A_1=Broken|200\n"
                 "A_2=Third|300||\n"
                 "A_3=end\n"
                 "A_4=Stale|400|C|x\n"
                 "[ABONENTLISTS]\n"
                 "AL_0=Empty||n\n"
                 "AL_1=Bad\n"
                 "AL_2=Two|1,2|\n"
                 "AL_3=end\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.abonents.size(), 2);
        QCOMPARE(o.abonents[0], (CAbonent{"Name", "100", "P", "note"}));
        QCOMPARE(o.abonents[1], (CAbonent{"Third", "300", "", ""}));
        QCOMPARE(o.abonentLists.size(), 2);
        // The empty number field gives a list with one empty string, as splitting an empty text
        // does, and not an empty list.
        QCOMPARE(o.abonentLists[0].numbers, QStringList{QString()});
        QCOMPARE(o.abonentLists[1], (CAbonentList{"Two", {"1", "2"}, ""}));
        const QString errors = errorLines();
        QVERIFY2(errors.contains("A_1"), qPrintable(errors));
        QVERIFY2(errors.contains("AL_1"), qPrintable(errors));
        // Empty fields are no damage; what counts is that the separators are there.
        QVERIFY(!errors.contains("A_2"));

        // Save numbers the entries anew from 0, so the gap left by a skipped entry closes: "Third"
        // moves from A_2 to A_1 and "end" takes A_2. The damaged entry is thereby overwritten.
        // Whatever lies behind the new end stays in the file.
        QVERIFY(o.Save());
        QCOMPARE(fileValue("ABONENTS/A_0").toString(), QStringLiteral("Name|100|P|note"));
        QCOMPARE(fileValue("ABONENTS/A_1").toString(), QStringLiteral("Third|300||"));
        QCOMPARE(fileValue("ABONENTS/A_2").toString(), QStringLiteral("end"));
        QCOMPARE(fileValue("ABONENTS/A_4").toString(), QStringLiteral("Stale|400|C|x")); // behind "end"
        QCOMPARE(fileValue("ABONENTLISTS/AL_0").toString(), QStringLiteral("Empty||n"));
        QCOMPARE(fileValue("ABONENTLISTS/AL_1").toString(), QStringLiteral("Two|1,2|"));
        QCOMPARE(fileValue("ABONENTLISTS/AL_2").toString(), QStringLiteral("end"));
    }

    // A list may lack its "end" entry. Reading then goes up to the highest index in the section,
    // and both entries are kept.
    void addressBookWithoutEnd()
    {
        writeIni("[ABONENTS]\nA_0=a|1|P|\nA_1=b|2|P|\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.abonents.size(), 2);
    }

    // What remains in the file when a list gets shorter. Save writes only the entries it has and
    // "end", without removing higher indexes; an emptied list, however, loses all the keys of its
    // section.
    void shrinkingAndEmptyLists()
    {
        COptions o;
        prepare(o);
        for (int i = 0; i < 5; ++i) {
            o.abonents.append(CAbonent{QStringLiteral("n%1").arg(i), QString::number(i), "P", ""});
            o.abonentLists.append(CAbonentList{QStringLiteral("l%1").arg(i), {QString::number(i)}, ""});
        }
        // The first Save fills A_0 to A_4 and puts "end" at A_5, which gives the second Save
        // something to leave behind.
        QVERIFY(o.Save());
        o.abonents = o.abonents.mid(0, 2);
        o.abonentLists.clear();
        QVERIFY(o.Save());
        QCOMPARE(fileValue("ABONENTS/A_1").toString(), QStringLiteral("n1|1|P|"));
        // The new end overwrites the third entry. It is what keeps the old A_3 and A_4 from coming
        // back on the next Load.
        QCOMPARE(fileValue("ABONENTS/A_2").toString(), QStringLiteral("end"));
        QCOMPARE(fileValue("ABONENTS/A_3").toString(), QStringLiteral("n3|3|P|"));
        QCOMPARE(fileValue("ABONENTS/A_4").toString(), QStringLiteral("n4|4|P|"));
        QCOMPARE(fileValue("ABONENTS/A_5").toString(), QStringLiteral("end"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.beginGroup("ABONENTLISTS");
            // Not even an "end" entry remains when the list is empty.
            QCOMPARE(s.childKeys(), QStringList());
        }
        // A second store confirms that the leftovers do no harm: it reads two entries and no
        // lists.
        COptions again;
        prepare(again);
        again.Load();
        QCOMPARE(again.abonents.size(), 2);
        QCOMPARE(again.abonentLists.size(), 0);
    }

    // The empty list and the list with one empty string look alike as text, so they have rows of
    // their own; Save has to write them differently.
    void stringLists_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("one") << QStringList{"100200"};
        QTest::newRow("one empty") << QStringList{QString()};
        // The comma within a name must not split it, and the empty string at the end must not get
        // lost.
        QTest::newRow("several") << QStringList{"Иванов", "Петров, мл.", ""};
    }

    // The same list goes through two fields from different sections, OPERATOR and KANR, as each is
    // read and written under its own key.
    void stringLists()
    {
        QFETCH(QStringList, list);
        COptions o;
        prepare(o);
        o.listOperators = list;
        o.lastSKKCallNumbers = list;
        QVERIFY(o.Save());
        COptions again;
        prepare(again);
        again.Load();
        QCOMPARE(again.listOperators, list);
        QCOMPARE(again.lastSKKCallNumbers, list);
    }

    // Keys written only under a condition, and keys never written, stay as the file has them.
    void conditionalAndUnwrittenKeys()
    {
        // The file gets values for the adapter, the perforator and the keys Save leaves alone.
        // Each field is then changed to something else, so any key that Save did write would show
        // by its new value.
        writeIni("[CONNECT]\nVD3_SN=10000001\nautodetectPortVD3=true\ntlgBaud=200\n"
                 "RN3_SN=20000001\nautodetectPortRN3=true\nprfBaudIndex=1\novverrideVD3Port=/dev/ttyS9\n"
                 "[PATH]\nprotocolFileCacheTime=9\n[OTHER]\ndebugMode=true\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.debugMode, true);
        QCOMPARE(o.protocolFileCacheTime, 9);
        QCOMPARE(o.ovverrideVD3Port, QStringLiteral("/dev/ttyS9"));
        // In TCP mode VD3_SN, autodetectPortVD3 and tlgBaud are not written; with usePrf off
        // neither are the RN3 keys and prfBaudIndex. The settings of a device that is not in use
        // thus survive until it is chosen again.
        o.TcpMode = true;
        o.usePrf = false;
        o.VD3_SN = "19999999";
        o.tlgBaud = 50;
        o.RN3_SN = "29999999";
        o.prfBaudIndex = 0;
        o.debugMode = false;
        o.protocolFileCacheTime = 1;
        o.ovverrideVD3Port.clear();
        QVERIFY(o.Save());
        QCOMPARE(fileValue("CONNECT/VD3_SN").toString(), QStringLiteral("10000001"));
        QCOMPARE(fileValue("CONNECT/autodetectPortVD3").toString(), QStringLiteral("true"));
        QCOMPARE(fileValue("CONNECT/tlgBaud").toInt(), 200);
        QCOMPARE(fileValue("CONNECT/RN3_SN").toString(), QStringLiteral("20000001"));
        QCOMPARE(fileValue("CONNECT/prfBaudIndex").toInt(), 1);
        QCOMPARE(fileValue("CONNECT/ovverrideVD3Port").toString(), QStringLiteral("/dev/ttyS9"));
        QCOMPARE(fileValue("PATH/protocolFileCacheTime").toInt(), 9);
        QCOMPARE(fileValue("OTHER/debugMode").toString(), QStringLiteral("true"));
        // The file had no Host before, so this value shows that the TCP branch of Save did run.
        QCOMPARE(fileValue("CONNECT/Host").toString(), QStringLiteral("127.0.0.1"));

        // the other way round: the line adapter and the perforator are written, TCP keys are not
        writeIni("[CONNECT]\nHost=10.0.0.9\nPort=7000\nTimeOut=99\nAsTspSrv=true\n");
        // A new store is needed, since the first one still holds the changed values. writeIni has
        // replaced the file, so the keys checked as missing at the end cannot stem from the first
        // half.
        COptions p;
        prepare(p);
        p.Load();
        p.TcpMode = false;
        p.usePrf = true;
        p.Host = "1.1.1.1";
        p.Port = 1;
        p.VD3_SN = "10000002";
        p.RN3_SN = "20000002";
        QVERIFY(p.Save());
        QCOMPARE(fileValue("CONNECT/Host").toString(), QStringLiteral("10.0.0.9"));
        QCOMPARE(fileValue("CONNECT/Port").toInt(), 7000);
        QCOMPARE(fileValue("CONNECT/TimeOut").toInt(), 99);
        QCOMPARE(fileValue("CONNECT/VD3_SN").toString(), QStringLiteral("10000002"));
        QCOMPARE(fileValue("CONNECT/RN3_SN").toString(), QStringLiteral("20000002"));
        // Save does not create these keys either. Together with the first half this shows that it
        // neither changes nor adds them.
        QVERIFY(!fileValue("OTHER/debugMode").isValid());
        QVERIFY(!fileValue("PATH/protocolFileCacheTime").isValid());
        QVERIFY(!fileValue("CONNECT/ovverrideVD3Port").isValid());
    }

    // Each row gives the file, the name of the field in the snapshot, the value it must take and
    // the end of the log line. Field and key names can differ, as with timing0_4 and Wait_AA_0.
    void badValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("line");
        // The part shared by the messages: it closes the bracket around what was expected and
        // leads on to the default that was taken.
        const QString d = QStringLiteral("), взято значение по умолчанию ");
        QTest::newRow("number") << QByteArray("[CONNECT]\nPort=abc\n") << "Port" << QVariant(5674)
                                << "ключ CONNECT/Port = «abc» (ожидается число от 1 до 65535" + d + "5674";
        QTest::newRow("number out of range") << QByteArray("[CONNECT]\nPort=70000\n") << "Port" << QVariant(5674)
                                             << "ключ CONNECT/Port = «70000» (ожидается число от 1 до 65535" + d + "5674";
        QTest::newRow("flag") << QByteArray("[CONNECT]\nTcpMode=maybe\n") << "TcpMode" << QVariant(true)
                              << "ключ CONNECT/TcpMode = «maybe» (ожидается true или false" + d + "true";
        QTest::newRow("flag no") << QByteArray("[CONNECT]\nusePrf=no\n") << "usePrf" << QVariant(false)
                                 << "ключ CONNECT/usePrf = «no» (ожидается true или false" + d + "false";
        // An empty text is not the same as a missing key: the field gets the same 0, but the line
        // is logged.
        QTest::newRow("empty number") << QByteArray("[OTHER]\nTZ=\n") << "TZ" << QVariant(0)
                                      << "ключ OTHER/TZ = «» (ожидается число от -23 до 23" + d + "0";
        QTest::newRow("baud") << QByteArray("[CONNECT]\ntlgBaud=75\n") << "tlgBaud" << QVariant(50)
                              << "ключ CONNECT/tlgBaud = «75» (ожидается 50, 100 или 200" + d + "50";
        QTest::newRow("national letters") << QByteArray("[OTHER]\nnationalLanguageUse=3\n") << "nationalLanguageUse"
                                          << QVariant(0)
                                          << "ключ OTHER/nationalLanguageUse = «3» (ожидается 0, 1, 2 или 4" + d + "0";
        QTest::newRow("editor form") << QByteArray("[EDITOR]\neditorInterfaceMode=9\n") << "editorInterfaceMode"
                                     << QVariant(0)
                                     << "ключ EDITOR/editorInterfaceMode = «9» (ожидается число от 0 до 4" + d + "0";
        QTest::newRow("sound type") << QByteArray("[SOUND]\nsoundRTlgType=5\n") << "soundRTlgType" << QVariant(2)
                                    << "ключ SOUND/soundRTlgType = «5» (ожидается число от 0 до 2" + d + "2";
        // The suffix of the key is the number of the timing set, and Wait_AA is slot 4, hence
        // timing0_4. The default is the missing-key value 12, not the built-in 20.
        QTest::newRow("timing") << QByteArray("[KANR]\nWait_AA_0=-4\n") << "timing0_4" << QVariant(12)
                                << "ключ KANR/Wait_AA_0 = «-4» (ожидается число не меньше 0" + d + "12";
        // The default 50 goes with the custom flag; without the flag the text x would not be used
        // at all, as the type sets the length.
        QTest::newRow("custom answerback length") << QByteArray("[KANR]\nCKS_LongAOLengthCustom=true\nCKS_LongAOLength=x\n")
                                                  << "CKS_LongAOLength" << QVariant(50)
                                                  << "ключ KANR/CKS_LongAOLength = «x» (ожидается число не меньше 1" + d + "50";
        // A bad interval becomes 1, the smallest allowed, while a missing key gives 30.
        QTest::newRow("scan interval") << QByteArray("[PATH]\nscanDirsTimeout=0\n") << "scanDirsTimeout" << QVariant(1)
                                       << "ключ PATH/scanDirsTimeout = «0» (ожидается число не меньше 1" + d + "1";
        QTest::newRow("rectangle") << QByteArray("[WINDOW]\ngeometryMainForm=wide\n") << "geometryMainForm"
                                   << QVariant(QRect(0, 0, 800, 600))
                                   << "ключ WINDOW/geometryMainForm = «wide» (ожидается @Rect(x y ширина высота)" + d
                                          + "@Rect(0 0 800 600)";
        // Three parts are not enough for a font description, so the fallback font is taken and its
        // text appears in the message.
        QTest::newRow("font") << QByteArray("[WINDOW]\nprotocolFont=\"a,b,c\"\n") << "protocolFont"
                              << QVariant(defaultFontText())
                              << "ключ WINDOW/protocolFont = «a,b,c» (ожидается описание шрифта" + d + defaultFontText();
        QTest::newRow("procedure no number") << QByteArray("[CONNECT]\nprocessMode=abc\n") << "processMode" << QVariant(0)
                                             << "ключ CONNECT/processMode = «abc» (ожидается число от 0 до 2" + d + "0";
        // The default in the message is not fixed for this key. It is what CKSMode gives: 0 here,
        // and 1 in the row below, where CKSMode is missing.
        QTest::newRow("procedure 3, legacy CKS") << QByteArray("[CONNECT]\nprocessMode=3\nCKSMode=true\n") << "processMode"
                                                 << QVariant(0)
                                                 << "ключ CONNECT/processMode = «3» (ожидается число от 0 до 2" + d + "0";
        QTest::newRow("procedure 7") << QByteArray("[CONNECT]\nprocessMode=7\n") << "processMode" << QVariant(1)
                                     << "ключ CONNECT/processMode = «7» (ожидается число от 0 до 2" + d + "1";
    }

    // A value that is no number or flag, or lies outside what its key allows: one error line
    // naming the key, the value and the default, which the field takes.
    void badValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        writeIni(file);
        COptions o;
        prepare(o);
        o.Load();
        // Uses the full snapshot, since keyedFields takes out processMode and the last rows would
        // find nothing there.
        QCOMPARE(optionsSnapshot(o).value(field), value);
        // Empty parts are skipped because splitting an empty text gives one empty string, and a
        // Load without any error would then count as one line.
        const QStringList lines = errorLines().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // Only the end is compared, as the line begins with its type character.
        QVERIFY2(lines.first().endsWith(QStringLiteral("Файл настроек: ") + line), qPrintable(lines.first()));
        // The store keeps the unknown procedure for a later question, and only the rows for
        // processMode may set it. A bad value under another key must leave it null.
        QCOMPARE(o.unknownProcessMode().isNull(), field != QLatin1String("processMode"));
    }

    // Both keys have a lower limit of 1 but deal differently with what lies below or is no number:
    // keepFilesDays goes to its missing-key value 240, scanDirsTimeout to 1. The last row shows
    // that large values are taken as they are.
    void clampedOnLoad_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<int>("scanTimeout");
        QTest::newRow("zero") << QByteArray("keepFilesDays=0\nscanDirsTimeout=0\n") << 240 << 1;
        QTest::newRow("negative") << QByteArray("keepFilesDays=-3\nscanDirsTimeout=-5\n") << 240 << 1;
        QTest::newRow("not a number") << QByteArray("keepFilesDays=x\nscanDirsTimeout=y\n") << 240 << 1;
        QTest::newRow("smallest good") << QByteArray("keepFilesDays=1\nscanDirsTimeout=1\n") << 1 << 1;
        QTest::newRow("large") << QByteArray("keepFilesDays=9999\nscanDirsTimeout=600\n") << 9999 << 600;
    }

    void clampedOnLoad()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, keepDays);
        QFETCH(int, scanTimeout);
        // fontSizeCorrect goes along with every row as a value far below zero that Load must hand
        // through unchanged.
        writeIni("[PATH]\n" + path + "[WINDOW]\nfontSizeCorrect=-40\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.keepFilesDays, keepDays);
        QCOMPARE(o.scanDirsTimeout, scanTimeout);
        QCOMPARE(o.fontSizeCorrect, -40); // nothing else is range-checked
    }

    // What one store saves, another must load with the same values. It depends on
    // setAwayFromMissing: a field left at its missing-key value would pass even if Save forgot its
    // key.
    void roundTrip()
    {
        COptions o;
        prepare(o);
        setAwayFromMissing(o);
        QVERIFY(o.Save());

        COptions again;
        prepare(again);
        again.Load();
        // The first store ran with 0 but was configured for 2. This has its own check because
        // keyedFields leaves processMode out.
        QCOMPARE(again.processMode, 2);
        const QMap<QString, QVariant> want = keyedFields(o);
        const QMap<QString, QVariant> got = keyedFields(again);
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + got.value(it.key()).toString() + " != " + it.value().toString()));
        // Whatever Save writes must also pass the checks of Load. An error line here would mean
        // that the two disagree about the form or range of a value.
        QCOMPARE(errorLines(), QString());
    }

    // A file written by the Windows program: ini escapes, CRLF, "@Rect(...)", fonts as text.
    void windowsFile()
    {
        // Works on a copy, because the test saves to the file further down.
        QVERIFY(QFile::copy(QStringLiteral(LORVI_FIXTURES_DIR "/options/windows_lorvi.ini"), ini));
        // QFile::copy takes over the permissions of its source. From a read-only source tree the
        // copy would be read-only as well, and Save refuses to write such a file.
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.processMode, 0);
        QCOMPARE(o.TcpMode, false);
        QCOMPARE(o.VD3_SN, QStringLiteral("10234567"));
        QCOMPARE(o.autodetectPortVD3, true);
        QCOMPARE(o.tlgBaud, 100);
        QCOMPARE(o.Host, QStringLiteral("10.1.2.3"));
        QCOMPARE(o.TimeOut, 12);
        QCOMPARE(o.usePrf, true);
        QCOMPARE(o.RN3_SN, QStringLiteral("20000042"));
        QCOMPARE(o.prfBaudIndex, 2);
        QCOMPARE(o.pathInp, QStringLiteral("D:\\tlg\\inp"));
        QCOMPARE(o.lastOpenFilePath, QStringLiteral("C:\\Users\\оператор\\Документы"));
        QCOMPARE(o.keepFilesDays, 30);
        QCOMPARE(o.scanDirsTimeout, 15);
        QCOMPARE(o.key, QStringLiteral("0123456789ABCDEF0123"));
        QCOMPARE(o.waitNote, 2);
        QCOMPARE(o.AO, QStringLiteral("123456 ЛОРВИ РФ"));
        QCOMPARE(o.CKS_LongAOLength, 58);
        QCOMPARE(o.SKK_autoPrintMode, 6);
        QCOMPARE(o.Direct_autoPrintMode, 2);
        QCOMPARE(o.timeFormat, QStringLiteral("<> #hh.mm"));
        // The two sets have separate keys with the suffixes _0 and _1, so Wait_AA can be 15 in one
        // and 25 in the other.
        QCOMPARE(o.callTimingSets[0].Pause_Before_Ask_Who, 3);
        QCOMPARE(o.callTimingSets[0].Wait_AA, 15);
        QCOMPARE(o.callTimingSets[1].Wait_AA, 25);
        QCOMPARE(o.callTimingSets[0].Idle_Time_Before_HangUp, 40);
        QCOMPARE(o.callTimingSets[1].Idle_Time_Before_HangUp, 30);
        QCOMPARE(o.lastCKSCallNumbers, (QStringList{"100200", "100201"}));
        QCOMPARE(o.lastManualCallNumbers, QStringList{"100300"});
        QCOMPARE(o.lastSKKCallNumbers, QStringList()); // "@Invalid()": an empty list
        QCOMPARE(o.geometryMainForm, QRect(10, 20, 1024, 768));
        QCOMPARE(o.geometryOptions, QRect(100, 120, 640, 480));
        QCOMPARE(o.mainTitle, QStringLiteral("Узел 5"));
        QCOMPARE(o.LogColor_Foreground, QStringLiteral("#000080"));
        QCOMPARE(o.protocolFont.family(), QStringLiteral("Lucida Console"));
        QCOMPARE(o.protocolFont.pointSize(), 11);
        QVERIFY(o.protocolFont.bold());
        QCOMPARE(o.tlgFont.family(), QStringLiteral("Courier New"));
        QCOMPARE(o.PrinterFont.pointSize(), 10);
        QCOMPARE(o.PrinterName, QStringLiteral("HP LaserJet (бухгалтерия)"));
        QCOMPARE(o.PrinterRawLFCount, 3);
        QCOMPARE(o.soundRTlgFile, QStringLiteral("sound/ракета.wav"));
        QCOMPARE(o.soundRTlgType, 1);
        QCOMPARE(o.startInManualMode, true);
        QCOMPARE(o.ShowInfo, false);
        QCOMPARE(o.ShowCmd, true);
        QCOMPARE(o.useOperators, true);
        QCOMPARE(o.lastOperator, QStringLiteral("Иванов"));
        // The second name contains a comma, which must not be taken for the separator of the list.
        QCOMPARE(o.listOperators, (QStringList{"Иванов", "Петров, мл."}));
        QCOMPARE(o.CategoryList, QStringLiteral("П,С,А"));
        QCOMPARE(keyedFields(o).value("editorModes").toString(), QStringLiteral("11001"));
        QCOMPARE(o.editorInterfaceMode, 2);
        QCOMPARE(o.editorFromString, QStringLiteral("ЛОРВИ"));
        // In ini escapes a Cyrillic А is \x410. A plain 1 behind it would be read as one more hex
        // digit, \x4101, so QSettings writes that digit as an escape too.
        QCOMPARE(o.editorFKassaString, QStringLiteral("КАССА1")); // a digit escaped after a letter
        // The spaces around the text belong to the value and must not be trimmed.
        QCOMPARE(o.editorWordsCountShablon, QStringLiteral(" СЛ "));
        QCOMPARE(o.editorStringWidth, 64);
        QCOMPARE(o.editorWordWrap, true);
        QCOMPARE(o.TZ, 3);
        // Asked through checkAccessCode and not by comparing texts, since the field may hold a
        // code as it is or its hash.
        QVERIFY(COptions::checkAccessCode("123456", o.accessCodeAdmin));
        QVERIFY(COptions::checkAccessCode("1111", o.accessCodeUser));
        QCOMPARE(o.abonents.size(), 2);
        QCOMPARE(o.abonents[0], (CAbonent{"Минфин", "100200", "П", "заметка"}));
        QCOMPARE(o.abonents[1], (CAbonent{"Почтамт", "100201,100202", "С", ""}));
        QCOMPARE(o.abonentLists.size(), 1);
        QCOMPARE(o.abonentLists[0], (CAbonentList{"Все районы", {"100200", "100201", "+7"}, "еженедельно"}));
        QCOMPARE(errorLines(), QString());

        // written back and read again, it loads the same
        const QMap<QString, QVariant> before = keyedFields(o);
        // Save changes the file to this program's own form. The comparison leaves out the access
        // codes, which keyedFields removes.
        QVERIFY(o.Save());
        COptions again;
        prepare(again);
        again.Load();
        QCOMPARE(keyedFields(again), before);
    }

    // Access codes go from plain text to salted hashes at the first Save. An old file still works,
    // the codes remain valid, and afterwards neither the file nor the field holds the plain text.
    void accessCodes()
    {
        writeIni("[OTHER]\naccessCodeUser=1111\naccessCodeAdmin=98765432\n");
        COptions o;
        prepare(o);
        o.Load();
        // legacy plain values are accepted as they are
        QVERIFY(COptions::checkAccessCode("98765432", o.accessCodeAdmin));
        QVERIFY(COptions::checkAccessCode("1111", o.accessCodeUser));
        QVERIFY(o.Save());
        const QByteArray file = readIni();
        QVERIFY(!file.contains("98765432"));
        // Looked for with the equals sign, because four equal digits could turn up within a hash
        // by chance.
        QVERIFY(!file.contains("=1111"));
        const QString storedAdmin = fileValue("OTHER/accessCodeAdmin").toString();
        // The stored text starts with the name of its method, which is how a hash can be told from
        // a plain code in an older file.
        QVERIFY(storedAdmin.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(COptions::isAccessCodeHashed(storedAdmin));
        QCOMPARE(o.accessCodeAdmin, storedAdmin); // no plain code stays in memory either

        COptions again;
        prepare(again);
        again.Load();
        QVERIFY(COptions::checkAccessCode("98765432", again.accessCodeAdmin));
        QVERIFY(COptions::checkAccessCode("1111", again.accessCodeUser));
        QVERIFY(!COptions::checkAccessCode("98765433", again.accessCodeAdmin));
        // Each code opens only its own level: the user code must not be accepted as that of the
        // administrator.
        QVERIFY(!COptions::checkAccessCode("1111", again.accessCodeAdmin));
        QVERIFY(!COptions::checkAccessCode(QString(), again.accessCodeAdmin));
        QVERIFY(!COptions::checkAccessCode(storedAdmin, again.accessCodeAdmin)); // the hash is no code
        // a hash is not hashed again by the next save
        QVERIFY(again.Save());
        // Hashes are salted, so hashing again would give a different text, and the code would no
        // longer match. Equal text proves that Save recognised the hash and left it alone.
        QCOMPARE(fileValue("OTHER/accessCodeAdmin").toString(), storedAdmin);

        // a code not set matches nothing, also an empty entry
        QVERIFY(!COptions::checkAccessCode(QString(), QString()));
        QVERIFY(!COptions::checkAccessCode("x", QString()));
        // salted: the same code gives different hashes, both valid
        const QString h1 = COptions::hashAccessCode("1234"), h2 = COptions::hashAccessCode("1234");
        QVERIFY(h1 != h2);
        QVERIFY(COptions::checkAccessCode("1234", h1) && COptions::checkAccessCode("1234", h2));
        // a damaged hash matches nothing
        QVERIFY(!COptions::checkAccessCode("1234", h1.left(h1.size() - 4)));
        // A stored text that begins like a hash must not be compared as a plain code. If it were,
        // these two equal texts would match.
        QVERIFY(!COptions::checkAccessCode("pbkdf2-sha256$", QStringLiteral("pbkdf2-sha256$")));
        // An empty code stays empty and does not become the hash of an empty text, so "not set"
        // can still be recognised.
        QCOMPARE(COptions::hashAccessCode(QString()), QString());
        // an empty code is written empty
        again.accessCodeUser.clear();
        QVERIFY(again.Save());
        QCOMPARE(fileValue("OTHER/accessCodeUser").toString(), QString());
    }

    // The file holds the key and the access codes, so Save leaves it readable and writable for the
    // owner alone, both when it creates the file and when it finds one with wider rights.
    void fileModeAndSecrets()
    {
        COptions o;
        prepare(o);
        o.key = "C0FFEE1234";
        QVERIFY(o.Save());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ini).constData(), &st), 0);
        // The mask keeps the nine permission bits and drops the file type that st_mode also
        // contains.
        QCOMPARE(st.st_mode & 0777, 0600u);

        // an existing file readable by others is narrowed on the next save
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The wider rights do not keep Load from reading; narrowing them is left to Save.
        o.Load();
        QCOMPARE(o.key, QStringLiteral("C0FFEE1234"));
        QVERIFY(o.Save());
        QCOMPARE(::stat(QFile::encodeName(ini).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // The log has not been cleared in between, so this covers both saves and the load.
        QVERIFY(!Log.lines.join('\n').contains("C0FFEE1234"));
    }

    // The names Save writes, section by section, as the file is laid out.
    void writtenKeys_data()
    {
        // Save has two choices, TCP or line adapter and perforator or none. The two rows take each
        // branch once.
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<bool>("prf");
        QTest::newRow("TCP link, perforator") << true << true;
        QTest::newRow("line adapter, no perforator") << false << false;
    }

    // Compares the full set of keys in the file with a fixed list. A key that is renamed, added or
    // dropped in Save fails here, even if Load was changed along with it and roundTrip still
    // passes.
    void writtenKeys()
    {
        QFETCH(bool, tcp);
        QFETCH(bool, prf);
        COptions o;
        prepare(o);
        o.TcpMode = tcp;
        o.usePrf = prf;
        o.abonents = {{"a", "1", "П", ""}};
        o.abonentLists = {{"l", {"1"}, ""}};
        QVERIFY(o.Save());

        QStringList want{"CONNECT/processMode", "CONNECT/TcpMode", "CONNECT/tlgSig", "CONNECT/usePrf"};
        if (tcp)
            want << "CONNECT/Host" << "CONNECT/AsTspSrv" << "CONNECT/Port" << "CONNECT/TimeOut";
        else
            want << "CONNECT/VD3_SN" << "CONNECT/autodetectPortVD3" << "CONNECT/tlgBaud";
        if (prf)
            want << "CONNECT/RN3_SN" << "CONNECT/autodetectPortRN3" << "CONNECT/prfBaudIndex";
        // Appends "section/name" to want for each name. The names are split at single spaces, so
        // where a text runs over several lines each piece has to end with exactly one space; two
        // would give an empty name, none would join two names.
        const auto section = [&want](const char* name, const char* keys) {
            for (const QString& k : QString::fromLatin1(keys).split(QLatin1Char(' ')))
                want << QString::fromLatin1(name) + QLatin1Char('/') + k;
        };
        section("PATH", "pathInp pathOut pathPrt scanDirsTimeout protocolFileNoClose appendFileIfExist "
                        "removeRegisterInInputFiles keepFilesDays lastOpenFilePath lastSaveFilePath "
                        "markNewFilesInInp markNewFilesInOut markPrintedFiles pathForSaveInInput "
                        "pathForSaveLoadInEditop");
        // autoPrintMode occurs in TAVR, KANR and Direct for three different fields, so only the
        // section tells them apart.
        section("TAVR", "waitNote waitNoteTimeOut autoConfirmRTimeOut autoPrintMode autoPrintServiceInfo "
                        "redirectInputTlg redirectInputTlgNoHeader key");
        section("KANR", "AO indexCKS CKS_Type CKS_LongAOLengthCustom CKS_LongAOLength timeFormat "
                        "autoPrintMode sendTrys waitErrorReactionAfterConnect sendAskAOAfterTlgText "
                        "afterConnectAskAO noCheckAOAbonent noCheckAOText stationTimeAfterConnect "
                        "SKK_noSendCKSAOAfterSendFile lastCKSCallNumbers lastSKKCallNumbers "
                        "lastManualCallNumbers");
        // Seven of the ten timing slots have keys, each with one for set 0 and one for set 1:
        // Wait_AA_0 and Wait_AA_1.
        for (const char* t : {"Pause_Before_Ask_Who", "Pause_Before_Ask_Who2", "Wait_AA", "Pause_Before_Send_File",
                              "Pause_Before_Send_AA", "Pause_Before_Send_Answer_AA", "Idle_Time_Before_HangUp"})
            want << QStringLiteral("KANR/%1_0").arg(t) << QStringLiteral("KANR/%1_1").arg(t);
        section("Direct", "SendConfirmation autoPrintMode");
        section("WINDOW", "mainTitle saveWindowPos geometryMainForm geometryPerforatorOut geometryPerforatorIn "
                          "geometryPrintTxt geometryOptions geometrySendString geometrySendTlg "
                          "geometryReSendTlg fontSizeCorrect LogColor_Foreground LogColor_RX LogColor_TX "
                          "LogColor_Info protocolFont tlgFont");
        section("START", "startInManualMode checkStopFile");
        section("PRINT", "PrinterType PrinterName PrinterFont PrinterRaw PrinterCodePage PrinterRawLFCount");
        section("SOUND", "soundRTlgType soundRTlgFile soundCTlgType soundCTlgFile soundOTlgType soundOTlgFile "
                         "soundDisconnectType soundDisconnectFile soundSKKInConnectType soundSKKInConnectFile "
                         "soundSKKInConnectMessageSaveType soundSKKInConnectMessageSaveFile");
        section("OPERATOR", "useOperators lastOperator listOperators");
        section("PROTOCOL", "ShowRegisters ShowInfo ShowCmd noLockButtonInProtocol");
        // editorInterfaceModes holds the on and off flags of the forms, editorInterfaceMode the
        // number of a single form; the names differ by one letter.
        section("EDITOR", "CategoryList editorInterfaceModes editorInterfaceMode editorFromString "
                          "editorFKassaString editorFFromString editorWordsCountShablon editorPScriptString "
                          "editorUseShablonFiles editorEmptyToOnClear editorEmptyPScriptOnClear "
                          "editorAllowManualChangeWordsCountAndTime editorDisableSizeLimit "
                          "editorEnableStringWidth editorStringWidth editorWordWrap");
        section("OTHER", "TZ accessCodeUser accessCodeAdmin enableAttachFiles limitProtocolStringWidth "
                         "protocolStringWidth nationalLanguageUse enableProtectedSend");
        // The store has one entry in each list, so index 0 is that entry and index 1 the "end"
        // behind it.
        section("ABONENTS", "A_0 A_1");
        section("ABONENTLISTS", "AL_0 AL_1");

        QSettings s(ini, QSettings::IniFormat);
        QStringList got = s.allKeys();
        // allKeys follows no section order, so both lists are sorted and only their contents
        // count.
        got.sort();
        want.sort();
        QCOMPARE(got, want);
    }

    // A file with a format error loads what it can, and a save writes it whole and says so,
    // also when the file was damaged after it had been loaded.
    void damagedFileIsRewritten()
    {
        // The missing bracket in the first line makes QSettings report a format error, yet the
        // sections behind it are still read, so TZ arrives as 5.
        writeIni("[CONNECT\nprocessMode=2\n[OTHER]\nTZ=5\n");
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.TZ, 5);
        QVERIFY(errorLines().contains(QStringLiteral("Не удалось прочитать файл настроек")));
        // Emptied so that the next check sees only lines from Save and not the read error of Load.
        Log.lines.clear();
        QVERIFY(o.Save());
        QCOMPARE(errorLines(), QString());

        // This store never loads the file, so it meets the damage only in Save. The file must end
        // up well formed and with the store's TZ of 4, not the 6 that stood there.
        writeIni("[OTHER\nTZ=6\n[PATH]\nkeepFilesDays=9\n");
        COptions p;
        prepare(p);
        p.TZ = 4;
        QVERIFY(p.Save());
        QCOMPARE(errorLines(), QString());
        QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.status(), QSettings::NoError);
        QCOMPARE(s.value("OTHER/TZ").toInt(), 4);
    }

    void saveFailureIsReported()
    {
        // the settings file cannot be made where a plain file stands in the path
        QFile blocker(dir->path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        COptions o;
        // The path leads through a plain file as if it were a directory. Opening it fails whatever
        // the rights, so unlike the tests with file modes this one needs no ordinary user.
        o.appDir = blocker.fileName() + QStringLiteral("/");
        QVERIFY(!o.Save());
        QVERIFY(errorLines().contains(QStringLiteral("Не удалось записать файл настроек")));
    }

    // A file that is there but cannot be read is never replaced by built-in values: every
    // Save refuses and the file keeps its bytes (and its mode).
    void unreadableFileIsKept_data()
    {
        // Two ways for a file to be there and still not be readable: no rights, or a directory
        // under its name.
        QTest::addColumn<bool>("directory");
        QTest::newRow("mode 000") << false;
        QTest::newRow("a directory in its place") << true;
    }
    void unreadableFileIsKept()
    {
        // Root may read and write a file of mode 000. Without ordinary rights Load would succeed
        // and the row would check nothing.
        LORVI_AS_UNPRIVILEGED();
        QFETCH(bool, directory);
        const QByteArray text = "[OTHER]\nTZ=5\n[ABONENTS]\nA_0=Минфин|100|П|\nA_1=end\n";
        if (directory) {
            QVERIFY(QDir().mkdir(ini));
        } else {
            writeIni(text);
            QVERIFY(QFile::setPermissions(ini, QFileDevice::Permissions()));
        }
        COptions o;
        prepare(o);
        o.Load();
        // Load remembers that the file was there but could not be read. This differs from a
        // missing file, where Save may create a new one.
        QVERIFY(o.fileUnreadable());
        QVERIFY(errorLines().contains(QStringLiteral("Не удалось прочитать файл настроек ") + ini));
        // The missing-key value and not the 5 from the file. A Save now would replace the user's
        // settings with such defaults, which is why it has to refuse.
        QCOMPARE(o.TZ, 0);
        Log.lines.clear();
        // Tried twice, because the first refusal must not clear the state and let the second Save
        // through. The log grows by one error line each time, hence i + 1.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!o.Save());
            QCOMPARE(errorLines().count(QStringLiteral("Не удалось записать файл настроек ") + ini), i + 1);
        }
        if (directory) {
            QVERIFY(QFileInfo(ini).isDir());
            // A directory has no bytes or mode to compare, so the rest is for the file alone.
            return;
        }
        // Qt keeps each group of rights in its own hex digit, so the mask is written in hex,
        // unlike the octal one used with stat. The mode must still be 000 after both refusals.
        QCOMPARE(QFile::permissions(ini) & 0x7777, QFileDevice::Permissions());
        // The rights are needed again before readIni can open the file for the comparison.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readIni(), text);
        // Readable again, the next Load reads it and Save writes it.
        o.Load();
        // A successful Load takes the mark back, and from then on Save is allowed to write.
        QVERIFY(!o.fileUnreadable());
        QCOMPARE(o.abonents.size(), 1);
        QVERIFY(o.Save());
    }

    // A file the owner made read-only: not written, not made writable, only narrowed to the
    // owner; Save says so.
    void readOnlyFileStaysReadOnly()
    {
        // Root could write to a read-only file, so this too needs ordinary rights.
        LORVI_AS_UNPRIVILEGED();
        writeIni("[OTHER]\nTZ=5\n");
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QByteArray before = readIni();
        COptions o;
        prepare(o);
        o.Load();
        QCOMPARE(o.TZ, 5);
        // Changes a value, so a Save that did write would alter the bytes compared below.
        o.TZ = 9;
        QVERIFY(!o.Save());
        QVERIFY(errorLines().contains(QStringLiteral("Не удалось записать файл настроек ") + ini));
        QCOMPARE(readIni(), before);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ini).constData(), &st), 0);
        // From 0444 only the owner's right to read is left: the others lose theirs, and no right
        // to write is added.
        QCOMPARE(st.st_mode & 0777, 0400u);
    }

    // A missing index does not end a list: one error line for each run of missing indexes, the
    // entries behind are read, in numeric order, however far their indexes are.
    void addressBookGaps_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("errors"); // what each error line names, in order
        // A_1 and A_3 are missing between valid entries and give one line each, and "end" at A_5
        // hides A_7. In the second list AL_0 is missing. The space behind each expected name keeps
        // A_1 from matching A_10.
        QTest::newRow("single gaps") << QByteArray("[ABONENTS]\nA_0=a|1|P|\nA_2=c|3|P|\nA_4=e|5|P|\nA_5=end\nA_7=stale|7|P|\n"
                                                   "[ABONENTLISTS]\nAL_1=l|1,2|\n")
                                     << QStringList{"a", "c", "e"}
                                     << QStringList{"нет записи A_1 ", "нет записи A_3 ", "нет записи AL_0 "};
        // The entries stand out of order in the file and are read as 0, 10, 11, 200000. Indexes 1
        // to 9 form one gap. A_10 is there but damaged, so it gets a line of its own and is no
        // part of a gap. Indexes 12 to 199999 are again a single line, not one for each index.
        QTest::newRow("far index") << QByteArray("[ABONENTS]\nA_200000=far|2|P|\nA_0=a|1|P|\nA_10=b|1\nA_11=c|1|P|\n")
                                   << QStringList{"a", "c", "far"}
                                   << QStringList{"нет записей с A_1 по A_9 ", "повреждена запись A_10 ",
                                                  "нет записей с A_12 по A_199999 "};
        // 2147483647 is the largest 32-bit int, so counting past it would overflow. A_99999999999
        // does not fit and A_01 is not the way Save writes an index; both are passed over without
        // an entry or an error line.
        QTest::newRow("highest index") << QByteArray("[ABONENTS]\nA_2147483647=last|2|P|\nA_99999999999=x|1|P|\n"
                                                     "A_0=a|1|P|\nA_01=y|1|P|\n")
                                       << QStringList{"a", "last"}
                                       << QStringList{"нет записей с A_1 по A_2147483646 "};
    }
    void addressBookGaps()
    {
        // This local name hides the member with the path of the file; writeIni still uses the
        // member.
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, names);
        QFETCH(QStringList, errors);
        writeIni(ini);
        COptions o;
        prepare(o);
        o.Load();
        QStringList got;
        for (const CAbonent& a : o.abonents)
            got << a.name;
        QCOMPARE(got, names);
        // Splitting an empty text gives one line, not none. It does not matter here, as each row
        // expects at least one error; a row without any would have to skip empty parts, as
        // badValues does.
        const QStringList lines = errorLines().split('\n');
        QCOMPARE(lines.size(), errors.size());
        for (int i = 0; i < errors.size(); ++i)
            QVERIFY2(lines[i].contains(errors[i]), qPrintable(lines[i]));
    }

    // Called on a store without prepare, so the relative paths count from the current directory,
    // which init has set to the temporary one.
    void checkAndMakeFolders()
    {
        COptions o;
        o.pathInp = "a/b";
        o.pathOut = "out";
        o.pathPrt = dir->path() + "/prt";
        o.CheckAndMakeFolders();
        // Only the last folder of a path is made. As "a" does not exist, "a/b" cannot be created,
        // and "a" must not appear either. The other two folders are made all the same.
        QVERIFY(!QFileInfo::exists("a"));
        QVERIFY(QFileInfo("out").isDir());
        QVERIFY(QFileInfo(dir->path() + "/prt").isDir());
        o.CheckAndMakeFolders(); // all present: nothing changes
        QVERIFY(QFileInfo("out").isDir());
    }
};

// Supplies main with the application object that QFont needs and runs the slots. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
