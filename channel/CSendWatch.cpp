/*
 * Counts one-second ticks in which a due file makes no progress, and turns the count into a
 * protocol line and shorter status texts. Each tick compares the input with the values kept from
 * the tick before, so tick must be called once a second for its counters to mean seconds. It also
 * settles the current cause, which the text methods only read and put into words.
 */
#include "channel/CSendWatch.h"

#include <QStringList>

namespace {

// The words of the protocol line and the shorter ones of the status panel.
struct Words
{
    const char *line;
    const char *status;
};

Words wordsOf(SendWait wait)
{
    switch (wait) {
    case SendWait::Nothing:
    case SendWait::Going:
        // These two have no words of their own and get the fallback below, as would a value
        // without a case here.
        break;
    case SendWait::Line:
        return {"нет связи", "нет связи"};
    case SendWait::FreeSlots:
        return {"нет свободных мест в адаптере", "нет мест в адаптере"};
    case SendWait::Allowance:
        return {"нет разрешения на передачу от другой стороны", "нет разрешения на передачу"};
    case SendWait::LineReport:
        return {"нет подтверждения передачи в линию от адаптера", "адаптер не подтверждает"};
    case SendWait::Channel:
        return {"ЦКС не открывает связь", "ЦКС не открывает связь"};
    case SendWait::Counts:
        return {"ЦКС не отвечает на запросы счетчиков", "нет счетчиков ЦКС"};
    case SendWait::Reception:
        return {"прием не прекращается", "прием не прекращается"};
    case SendWait::Call:
        return {"соединение не установлено", "нет соединения"};
    case SendWait::Answerback:
        return {"нет автоответа", "нет автоответа"};
    case SendWait::Busy:
        return {"линия занята другим соединением", "линия занята"};
    case SendWait::StateFile:
        return {"файл состояния не записывается", "файл состояния не записан"};
    case SendWait::Unfiled:
        return {"отправленный файл не удалось убрать из очереди", "файл не убран из очереди"};
    }
    return {"причина не определена", "причина не определена"};
}

} // namespace

QString sendWaitText(SendWait wait)
{
    return QString::fromUtf8(wordsOf(wait).line);
}

QString CSendWatch::tick(const Input &in)
{
    // The line's own state is followed at all times: how long it has been so counts.
    stuck = in.bufferLength > 0 && in.bufferFront == lastFront ? stuck + 1 : 0;
    // The initial -1 matches no real position, so the first tick never counts as stuck.
    lastFront = in.bufferFront;
    unreported = in.adapter && !in.allOnLine ? unreported + 1 : 0;

    // After construction or reset the stored ends are -1, so the first tick normally counts as
    // movement and the wait starts from the second.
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
    // The report time is set afresh for each wait. With 180 and 600, lines go out at waited 180,
    // 780 and 1380.
    if (waited++ == 0)
        nextReport = firstSeconds;
    // Judged on every tick, even before a report is due, so the line names the cause that holds
    // now and not the one that began the wait.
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
    // This is the same threshold as the first protocol line, so the panel stays silent about short
    // waits that tick has already classified.
    if (current == SendWait::Nothing || waited < firstSeconds)
        return QString();
    return QStringLiteral("Стоит ") + waitedText() + QStringLiteral(": ") + QString::fromUtf8(wordsOf(current).status);
}

QString CSendWatch::statusTime() const
{
    return status().isEmpty() ? QString() : waitedText();
}

QString CSendWatch::text() const
{
    return QStringLiteral("Передача стоит ") + waitedText() + QStringLiteral(": ") + sendWaitText(current);
}

QString CSendWatch::waitedText() const
{
    // Whole minutes, rounded down: 59 gives "59 сек", 119 gives "1 мин", 780 gives "13 мин".
    return waited >= 60 ? QString::number(waited / 60) + QStringLiteral(" мин")
                        : QString::number(waited) + QStringLiteral(" сек");
}

void CSendWatch::reset()
{
    // The assignment below puts every member back to its default, so times taken from the
    // environment have to be carried across it.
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
        // Each part is judged alone, and toInt sets ok anew: "45" changes only the first time,
        // ",30" only the repeat, and zero, negative or unreadable parts leave the default. The
        // variable is read once, at the first call.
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
