#include "channel/CSendWatch.h"

#include <QStringList>

QString sendWaitText(SendWait wait)
{
    switch (wait) {
    case SendWait::Nothing:
    case SendWait::Going:
        break;
    case SendWait::Line:
        return QStringLiteral("нет связи");
    case SendWait::FreeSlots:
        return QStringLiteral("нет свободных мест в адаптере");
    case SendWait::Allowance:
        return QStringLiteral("нет разрешения на передачу от другой стороны");
    case SendWait::LineReport:
        return QStringLiteral("нет подтверждения передачи в линию от адаптера");
    case SendWait::Channel:
        return QStringLiteral("ЦКС не открывает связь");
    case SendWait::Counts:
        return QStringLiteral("ЦКС не отвечает на запросы счетчиков");
    case SendWait::Reception:
        return QStringLiteral("прием не прекращается");
    case SendWait::Call:
        return QStringLiteral("соединение не установлено");
    case SendWait::Answerback:
        return QStringLiteral("нет автоответа");
    case SendWait::Busy:
        return QStringLiteral("линия занята другим соединением");
    }
    return QStringLiteral("причина не определена");
}

QString CSendWatch::tick(const Input &in)
{
    // The line's own state is followed at all times: how long it has been so counts.
    stuck = in.bufferLength > 0 && in.bufferFront == lastFront ? stuck + 1 : 0;
    lastFront = in.bufferFront;
    unreported = in.adapter && !in.allOnLine ? unreported + 1 : 0;

    const bool moved =
        in.firstFile != lastFile || in.fileTextEnd != lastFileTextEnd || in.fileTextLeft != lastFileText;
    lastFile = in.firstFile;
    lastFileTextEnd = in.fileTextEnd;
    lastFileText = in.fileTextLeft;
    if (!in.watching || in.procedure == SendWait::Nothing || moved) {
        waited = 0;
        current = SendWait::Nothing;
        return QString();
    }
    if (waited++ == 0)
        nextReport = firstSeconds;
    if (!in.lineUp)
        current = SendWait::Line;
    else if (stuck >= stuckSeconds)
        current = in.adapter ? SendWait::FreeSlots : SendWait::Allowance;
    else if (unreported >= stuckSeconds)
        current = SendWait::LineReport;
    else
        current = in.procedure;
    if (waited < nextReport)
        return QString();
    nextReport += qMax(1, repeatSeconds);
    return text();
}

QString CSendWatch::status() const
{
    return current != SendWait::Nothing && waited >= firstSeconds ? text() : QString();
}

QString CSendWatch::text() const
{
    const QString time = waited >= 60 ? QString::number(waited / 60) + QStringLiteral(" мин")
                                      : QString::number(waited) + QStringLiteral(" сек");
    return QStringLiteral("Передача стоит ") + time + QStringLiteral(": ") + sendWaitText(current);
}

void CSendWatch::reset()
{
    const int first = firstSeconds;
    const int repeat = repeatSeconds;
    *this = CSendWatch();
    firstSeconds = first;
    repeatSeconds = repeat;
}

CSendWatch &CSendWatch::program()
{
    static CSendWatch watch = [] {
        CSendWatch w;
        const QStringList times = qEnvironmentVariable("LORVI_SEND_WAIT").split(QLatin1Char(','));
        bool ok = false;
        const int first = times.value(0).toInt(&ok);
        if (ok && first > 0)
            w.firstSeconds = first;
        const int repeat = times.value(1).toInt(&ok);
        if (ok && repeat > 0)
            w.repeatSeconds = repeat;
        return w;
    }();
    return watch;
}
