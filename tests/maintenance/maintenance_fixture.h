#pragma once

// Shared by the adapter maintenance tests.

#include <QtTest>

#include <QSerialPort>
#include <QString>
#include <QStringList>

#include "core/CProtocol.h"
#include "maintenance/CResetHook.h"

// Where the next protocol line goes (a service line takes the place of an empty last line).
inline int logMark()
{
    return qMax(0, Log.lines.size() - 1);
}

// Service lines of the protocol from index `from` on, as "3 text" / "4 text" (type and text
// without the time).
inline QStringList serviceLines(int from)
{
    QStringList out;
    for (int i = from; i < Log.lines.size(); ++i) {
        const QString &l = Log.lines.at(i);
        if (l.size() > 10 && l.at(0).unicode() >= 3 && l.at(0).unicode() <= 4)
            out.append(QString::number(l.at(0).unicode()) + QLatin1Char(' ') + l.mid(10));
    }
    return out;
}

// Records the DTR changes asked of the reset hook and, where given, reports each change from
// off to on (the reset pulse) to a callback.
class RecordingResetHook : public CResetHook
{
public:
    QStringList calls;
    std::function<void()> onReset;
    std::function<void()> onFirstCall;

    RecordingResetHook() { CResetHook::setCurrent(this); }
    ~RecordingResetHook() override { CResetHook::setCurrent(nullptr); }

    void setDtr(QSerialPort &, bool on) override
    {
        if (calls.isEmpty() && onFirstCall)
            onFirstCall();
        calls.append(on ? QStringLiteral("on") : QStringLiteral("off"));
        if (on && onReset)
            onReset();
    }
};
