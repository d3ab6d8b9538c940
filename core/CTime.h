#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <functional>

// The program's clock: the PC clock shifted back by the setting TZ (hours). Every time the
// program shows, stores or compares comes from here; signal_1sec drives the heartbeat.
class CTime : public QObject
{
    Q_OBJECT
public:
    static const QString formatDD_MM_YYYY;       // "dd.MM.yyyy"
    static const QString formatDD_MM_YYYY_HH_MM; // "dd.MM.yyyy hh:mm"

    // Where the PC's local date and time come from; tests set their own.
    using ClockSource = std::function<QDateTime()>;

    explicit CTime(QObject *parent = nullptr);

    // Reads the clock (shifted by Options.TZ) and refreshes every field below.
    void update();
    // update(), then the 1000 ms timer runs.
    void start();

    // Replaces the PC clock (an empty function restores it).
    void setClockSource(ClockSource source);

    QTimer timer;
    QDateTime now;
    QDate date;
    QTime time;
    QString strYYYYMMDD;
    QString strMM_DD;
    QString strMMDD;
    QString strHHMM;
    QString strHH_MM_SS;
    QString strHHMMSS;

public slots:
    void slotOn_1sec();

signals:
    void signal_1sec();

private:
    void updateShifted(int tzHours);
    ClockSource clockSource;
};

extern CTime Time;
