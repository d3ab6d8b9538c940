#include "core/CState.h"

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"
#include "core/globals.h"

#include <QDir>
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

void CState::Load()
{
    QSettings s(Options.stateFileName, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("STATE"));
    YYYYMMDD = s.value(QStringLiteral("YYYYMMDD"), QStringLiteral("00000000")).toString();
    manual = !s.value(QStringLiteral("automatic"), false).toBool();
    CKS_in = s.value(QStringLiteral("CKS_in"), 0).toInt();
    CKS_out = s.value(QStringLiteral("CKS_out"), 0).toInt();
    SKK_in = s.value(QStringLiteral("SKK_in"), 0).toInt();
    SKK_out = s.value(QStringLiteral("SKK_out"), 0).toInt();
    PK_in = s.value(QStringLiteral("PK_in"), 0).toInt();
    PK_out = s.value(QStringLiteral("PK_out"), 0).toInt();
    EditorN = s.value(QStringLiteral("EditorN"), 0).toInt();
    s.endGroup();
}

bool CState::Save()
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
    s.endGroup();
    s.sync();
    // A format error only says that the old file was damaged when it was read; it is written.
    if (s.status() != QSettings::AccessError)
        return true;
    Log.addCacheServiceString(QStringLiteral("Ошибка записи файла состояния ") + Options.stateFileName
                                  + QStringLiteral(" (ПК вх ") + QString::number(PK_in)
                                  + QStringLiteral(", ПК исх ") + QString::number(PK_out)
                                  + QStringLiteral(")"),
                              ProtocolError, true);
    return false;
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
