#include "core/CTime.h"

#include "core/COptions.h"
#include "core/globals.h"

LORVI_GLOBAL(LORVI_ORDER_TIME) CTime Time;

const QString CTime::formatDD_MM_YYYY = QStringLiteral("dd.MM.yyyy");
const QString CTime::formatDD_MM_YYYY_HH_MM = QStringLiteral("dd.MM.yyyy hh:mm");

CTime::CTime(QObject *parent) : QObject(parent)
{
    connect(&timer, &QTimer::timeout, this, &CTime::slotOn_1sec);
    // The settings are not loaded yet (and Options is built after this object): TZ counts as 0
    // until start() takes a fresh reading.
    updateShifted(0);
}

void CTime::update()
{
    updateShifted(Options.TZ);
}

void CTime::start()
{
    update();
    timer.start(1000);
}

void CTime::setClockSource(ClockSource source)
{
    clockSource = std::move(source);
}

void CTime::slotOn_1sec()
{
    update();
    emit signal_1sec();
}

void CTime::updateShifted(int tzHours)
{
    const QDateTime pc = clockSource ? clockSource() : QDateTime::currentDateTime();
    // Shift the wall-clock reading itself, so a daylight-saving change of the PC's zone
    // between the two readings does not add or drop an hour.
    const QDateTime wall = QDateTime(pc.date(), pc.time(), Qt::UTC).addSecs(-qint64(tzHours) * 3600);
    now = pc;
    now.setDate(wall.date());
    now.setTime(wall.time());
    // A shifted reading inside the hour the PC's zone skips in spring is no valid local time:
    // keep the instant then. The fields below always follow the wall clock.
    if (!now.isValid())
        now = pc.addSecs(-qint64(tzHours) * 3600);
    date = wall.date();
    time = wall.time();
    strYYYYMMDD = wall.toString(QStringLiteral("yyyyMMdd"));
    strHH_MM_SS = wall.toString(QStringLiteral("hh:mm:ss"));
    strHHMMSS = wall.toString(QStringLiteral("hhmmss"));
    strHHMM = wall.toString(QStringLiteral("hhmm"));
    strMM_DD = wall.toString(QStringLiteral("MM.dd"));
    strMMDD = wall.toString(QStringLiteral("MMdd"));
}
