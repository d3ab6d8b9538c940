#pragma once

// An exchange procedure that records what it is handed, installed as the running one.

#include "channel/CProcess.h"

#include <QStringList>

#include <functional>

class RecordingProcess : public CProcess
{
public:
    RecordingProcess() { CProcess::setActiveOverride(this); }
    ~RecordingProcess() override { CProcess::setActiveOverride(nullptr); }

    QStringList calls; // "tick", "cmd:<event>", "text:<text>"
    std::function<void()> onTick; // run after each recorded tick
    SendWait wait = SendWait::Nothing; // what it says the next file waits for

    void timeCheck1sec() override
    {
        calls << QStringLiteral("tick");
        if (onTick)
            onTick();
    }
    void processReceiveCmd(QString cmd) override { calls << QStringLiteral("cmd:") + cmd; }
    void processReceive(QString text) override { calls << QStringLiteral("text:") + text; }
    SendWait sendWait(const CTableViewModelItem_Send *) const override { return wait; }
};
