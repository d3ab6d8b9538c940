#include "core/CState.h"

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/globals.h"
#include "core/settingsValues.h"
#include "core/telegramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

LORVI_GLOBAL(LORVI_ORDER_STATE) CState State;

CState::CState(QObject *parent) : QObject(parent) {}

int CState::tlgModeFromWord(const QString &word)
{
    if (word == QStringLiteral("БА") || word == QStringLiteral("ОТКРОЙТЕ")
        || word == QStringLiteral("ОТКРЫТИЯ"))
        return 2;
    if (word == QStringLiteral("РБ") || word == QStringLiteral("ОТКРЫТА"))
        return 3;
    if (word == QStringLiteral("БД") || word == QStringLiteral("ЗАКРЫТА"))
        return 1;
    if (word == QStringLiteral("БВ"))
        return 4;
    if (word == QStringLiteral("БР"))
        return 5;
    return 0;
}

void CState::setTlgMode(const QString &word)
{
    tlgMode = tlgModeFromWord(word);
    tlgModeSeconds = 0;
    emit signalSetTlgModeInterface();
}

void CState::setTlgMode(int mode)
{
    tlgModeSeconds = 0;
    tlgMode = mode;
    emit signalSetTlgModeInterface();
}

void CState::setAutomatic(bool automatic)
{
    if (automatic) {
        if (manual)
            Log.addCacheServiceString(QStringLiteral("Установлен АВТОМАТИЧЕСКИЙ режим"), ProtocolInfo, true);
        if (Options.processMode == 0 && tlgMode != 3)
            KG0Countdown = 3;
        manual = false;
    } else {
        if (!manual)
            Log.addCacheServiceString(QStringLiteral("Установлен РУЧНОЙ режим"), ProtocolInfo, true);
        manual = true;
    }
    scanDirsCountdown = 3;
    emit signalSetAutomaticInterface();
}

void CState::setChannelName(const QString &name)
{
    if (name == channelName)
        return;
    channelName = name;
    emit signalUpdateTitles();
}

void CState::setCallDirection(int direction)
{
    if (direction != callDirection) {
        callDirection = direction;
        if (direction == 2) {
            SKK_out++;
            tlgMode = 3;
        } else {
            tlgMode = 2;
        }
    }
    connectionText.clear();
}

int CState::incInp()
{
    PK_in = (PK_in + 1) % 1000;
    Save();
    return PK_in;
}

int CState::incOut()
{
    PK_out = (PK_out + 1) % 1000;
    Save();
    return PK_out;
}

bool CState::saveHandOver(const CAwaitingTelegram &next)
{
    const CAwaitingTelegram before = awaiting;
    const int pkOut = PK_out;
    awaiting = next;
    PK_out = next.number;
    if (write()) {
        saveFailing = false;
        return true;
    }
    awaiting = before;
    PK_out = pkOut;
    // The caller says so; the saves after it do not say it again.
    saveFailing = true;
    return false;
}

void CState::newDay()
{
    const QString today = Time.strYYYYMMDD;
    if (YYYYMMDD != today) {
        Save(); // the last state of the old day
        YYYYMMDD = today;
        prevPK_in = PK_in;
        prevPK_out = PK_out;
        prevCKS_in = CKS_in;
        prevCKS_out = CKS_out;
    }
    CKS_in = 0;
    CKS_out = 0;
    SKK_in = 0;
    SKK_out = 0;
    PK_in = 0;
    PK_out = 0;
    EditorN = 0;

    QDir current;
    current.mkdir(pathInp() + QDir::separator() + today);
    current.mkdir(pathOut() + QDir::separator() + today);

    Save();
}

namespace {

QString stateFileWhat()
{
    return QStringLiteral("Файл состояния");
}

// Counter keys of the state file, in the order written.
const char *const counterKeys[] = {"CKS_in", "CKS_out", "SKK_in", "SKK_out", "PK_in", "PK_out", "EditorN"};

// Every line a section, a key=value pair or empty, and no NUL byte: a file cut short by a crash
// ends in a broken line or in blocks of zeros, which the settings parser would pass over. Lines
// end at CR as well as at LF, as the settings parser reads them (a line it reads without a key
// it would save as one beginning with "=").
bool stateLinesSound(const QByteArray &content)
{
    if (content.contains('\0'))
        return false;
    QByteArray lines = content;
    lines.replace('\r', '\n');
    for (const QByteArray &raw : lines.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        if (line.indexOf('=') <= 0)
            return false;
    }
    return true;
}

// The state file as it lies: false when it is there but cannot be read whole, has a format
// error or a damaged line, lacks its day or holds a counter that is no number.
bool stateFileSound(const QString &name)
{
    {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray content = f.readAll();
        if (f.error() != QFileDevice::NoError || !stateLinesSound(content))
            return false;
    }
    QSettings s(name, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    s.beginGroup(QStringLiteral("STATE"));
    if (!s.contains(QStringLiteral("YYYYMMDD")))
        return false;
    for (const char *key : counterKeys) {
        const QString k = QLatin1String(key);
        bool ok = true;
        if (s.contains(k))
            s.value(k).toString().trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

void CState::Load()
{
    const QString name = Options.stateFileName;
    if (QFileInfo::exists(name) && !stateFileSound(name)) {
        // The day's numbers are unknown: say so before counting from zero, and keep the file
        // for the operator instead of letting the next save write over it.
        Log.addCacheServiceString(QStringLiteral("Ошибка чтения файла состояния ") + name, ProtocolError,
                                  false);
        const QFileInfo info(name);
        moveTelegramFile(name, info.path(), info.fileName() + QStringLiteral(".bad"), false,
                         TakenName::Step);
        readState(nullptr);
        return;
    }
    QSettings file(name, QSettings::IniFormat);
    readState(&file);
}

// The keys of the state file; without one (nullptr) every key takes its value when missing.
void CState::readState(QSettings *file)
{
    const auto value = [file](const char *key, const QVariant &missing) {
        return file ? file->value(QStringLiteral("STATE/") + QLatin1String(key), missing) : missing;
    };
    YYYYMMDD = value("YYYYMMDD", QStringLiteral("00000000")).toString();
    bool automatic = false;
    if (file)
        readCheckedBool(*file, QStringLiteral("STATE/automatic"), stateFileWhat(), false, &automatic);
    manual = !automatic;
    CKS_in = value("CKS_in", 0).toInt();
    CKS_out = value("CKS_out", 0).toInt();
    SKK_in = value("SKK_in", 0).toInt();
    SKK_out = value("SKK_out", 0).toInt();
    PK_in = value("PK_in", 0).toInt();
    PK_out = value("PK_out", 0).toInt();
    EditorN = value("EditorN", 0).toInt();
    readAwaiting(file);
}

namespace {

// A file in dir named base, or base stepped ("-2", "-3", ...), with or without the new-file
// mark; empty when there is none.
QString fileAsNamed(const QString &dir, const QString &base)
{
    const QRegularExpression form(QStringLiteral("^(-\\d+)?(") + QRegularExpression::escape(Options.newFileMark)
                                  + QStringLiteral(")?$"));
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.startsWith(base) && form.match(name.mid(base.size())).hasMatch())
            return dir + QLatin1Char('/') + name;
    return QString();
}

// The first file in dir whose name begins with prefix; empty when there is none.
QString fileBeginning(const QString &dir, const QString &prefix)
{
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.startsWith(prefix))
            return dir + QLatin1Char('/') + name;
    return QString();
}

bool isDay(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{8}$"));
    return digits.match(text).hasMatch();
}

} // namespace

void CState::readAwaiting(QSettings *file)
{
    const auto value = [file](const char *key, const QVariant &missing) {
        return file ? file->value(QStringLiteral("STATE/") + QLatin1String(key), missing) : missing;
    };
    awaiting = CAwaitingTelegram();
    sendInProgress = false;
    const QString name = value("sendFileName", QString()).toString();
    if (!file || Options.processMode != 0 || name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return;
    CAwaitingTelegram a;
    a.fileName = name;
    IntRange counts;
    counts.lo = 0;
    const QString what = stateFileWhat();
    readCheckedInt(*file, QStringLiteral("STATE/sendFileReturns"), what, 0, counts, &a.returns, 0);
    readCheckedInt(*file, QStringLiteral("STATE/sendFileWholeReturns"), what, 0, counts, &a.wholeReturns, 0);
    bool queued = false;
    readCheckedBool(*file, QStringLiteral("STATE/sendFileQueued"), what, false, &queued);
    bool sound = true;
    if (!queued) {
        a.phase = CAwaitingTelegram::Phase::Out;
        // A file written before the day and the number were kept took the day's last number.
        a.day = value("sendFileDay", YYYYMMDD).toString();
        // A number that is none is a damaged record (below), not a value to replace.
        a.number = value("sendFileNumber", PK_out).toString().trimmed().toInt(&sound);
        sound = sound && a.number >= 0 && a.number <= 999 && isDay(a.day);
    }
    const QString path = pathOut() + QLatin1Char('/') + name;
    if (QFileInfo(path).isFile()) {
        if (!sound) {
            // Its day names a directory and its number goes into file names: without them no
            // count can settle it, and the centre may have it. The operator decides.
            manual = true;
            CFileInfo::markBad(path);
            Log.addCacheServiceString(QStringLiteral("Ошибка чтения файла состояния ") + Options.stateFileName
                                          + QStringLiteral(": день или номер телеграммы, ожидавшей счетчиков ЦКС, "
                                                           "поврежден, файл ")
                                          + path + QStringLiteral(" отмечен как неудачный"),
                                      ProtocolError, false);
            return;
        }
        awaiting = a;
        sendInProgress = a.awaiting();
        return;
    }
    if (!queued)
        findSettled(a);
}

void CState::findSettled(const CAwaitingTelegram &gone)
{
    const QString number = CUtils::StringNNN(gone.number);
    const QString sent = isDay(gone.day) ? fileAsNamed(pathOut() + QLatin1Char('/') + gone.day,
                                                       gone.fileName + QLatin1Char('.') + number)
                                         : QString();
    if (!sent.isEmpty()) {
        if (gone.day == YYYYMMDD && gone.number == PK_out)
            CKS_in = gone.number;
        Log.addCacheServiceString(QStringLiteral("Телеграмма ") + number + QStringLiteral(" принята ЦКС, файл ") + sent,
                                  ProtocolInfo, false);
        return;
    }
    const QString failed = fileBeginning(pathOut(), gone.fileName + QStringLiteral(".b"));
    if (!failed.isEmpty()) {
        manual = true;
        Log.addCacheServiceString(QStringLiteral("Телеграмма ") + number + QStringLiteral(" не отправлена, файл ") + failed,
                                  ProtocolInfo, false);
        return;
    }
    Log.addCacheServiceString(QStringLiteral("Файл телеграммы ") + number
                                  + QStringLiteral(", ожидавшей счетчиков ЦКС, не найден: ") + pathOut()
                                  + QLatin1Char('/') + gone.fileName,
                              ProtocolError, false);
}

bool CState::Save()
{
    if (write()) {
        saveFailing = false;
        return true;
    }
    if (!saveFailing)
        Log.addCacheServiceString(QStringLiteral("Ошибка записи файла состояния ") + Options.stateFileName
                                      + QStringLiteral(" (ПК вх ") + QString::number(PK_in)
                                      + QStringLiteral(", ПК исх ") + QString::number(PK_out)
                                      + QStringLiteral(")"),
                                  ProtocolError, true);
    saveFailing = true;
    return false;
}

bool CState::write()
{
    QSettings s(Options.stateFileName, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("STATE"));
    s.setValue(QStringLiteral("YYYYMMDD"), YYYYMMDD);
    s.setValue(QStringLiteral("automatic"), !manual);
    s.setValue(QStringLiteral("CKS_in"), CKS_in);
    s.setValue(QStringLiteral("CKS_out"), CKS_out);
    s.setValue(QStringLiteral("SKK_in"), SKK_in);
    s.setValue(QStringLiteral("SKK_out"), SKK_out);
    s.setValue(QStringLiteral("PK_in"), PK_in);
    s.setValue(QStringLiteral("PK_out"), PK_out);
    s.setValue(QStringLiteral("EditorN"), EditorN);
    // The CKS telegram awaiting the centre's counts, saved with the day and the number it took,
    // or the file whose number went back; with its returns.
    const CAwaitingTelegram &a = awaiting;
    const bool cks = Options.processMode == 0 && !a.fileName.isEmpty();
    s.setValue(QStringLiteral("sendFileName"), cks ? a.fileName : QString());
    const auto put = [&s](const char *key, bool keep, const QVariant &v) {
        if (keep)
            s.setValue(QLatin1String(key), v);
        else
            s.remove(QLatin1String(key));
    };
    put("sendFileDay", cks && a.awaiting(), a.day);
    put("sendFileNumber", cks && a.awaiting(), a.number);
    put("sendFileQueued", cks && !a.awaiting(), true);
    put("sendFileReturns", cks && a.returns > 0, a.returns);
    put("sendFileWholeReturns", cks && a.wholeReturns > 0, a.wholeReturns);
    s.endGroup();
    s.sync();
    // A format error only says that the old file was damaged when it was read; it is written.
    return s.status() != QSettings::AccessError;
}

QString CState::pathInp() const
{
    return Options.pathInp;
}

QString CState::pathOut() const
{
    return Options.pathOut;
}

QString CState::pathPrt() const
{
    return Options.pathPrt;
}

QString CState::pathShablons() const
{
    return Options.pathShablons;
}

QString CState::pathInp_forDate(const QDate &date) const
{
    return pathInp() + QDir::separator() + date.toString(QStringLiteral("yyyyMMdd"));
}

QString CState::pathOut_forDate(const QDate &date) const
{
    return pathOut() + QDir::separator() + date.toString(QStringLiteral("yyyyMMdd"));
}

QString CState::pathOut_currentDate() const
{
    return pathOut() + QDir::separator() + Time.strYYYYMMDD;
}
