#pragma once

// Shared by the main window tests: a fresh working directory with the built-in settings, the
// shared state back at rest, a scripted prompt, and a procedure that records what it is handed.

#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "mainwindow/FormMain.h"
#include "tests/support/RecordingProcess.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/StateAtRest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

struct WindowEnv
{
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    ScriptedPrompt prompt;

    // Built-in settings for processMode in a fresh directory; everything at rest.
    void reset(int processMode)
    {
        QDir::setCurrent(dir.path());
        Options.Load();
        Options.processMode = processMode;
        Options.appDir = dir.path() + QLatin1Char('/');
        Time.update();
        Log.lines.clear();
        Log.cachedLine.clear();
        Log.cachedType = 0;
        State.YYYYMMDD = Time.strYYYYMMDD;
        putStateAtRest();
        TlgThread.connected = false;
        TlgThread.lineStatus = 0;
        TlgThread.freeSlots = 0;
        TlgThread.sendBuffer.text.clear();
        TlgThread.receiveBuffer.text.clear();
        TlgThread.sentText.text.clear();
        prompt.answers.clear();
        prompt.calls.clear();
        CPrompt::setCurrent(&prompt);
    }

    ~WindowEnv()
    {
        CPrompt::setCurrent(nullptr);
        QDir::setCurrent(before);
    }
};

// What waits in the line thread's send buffer.
inline QString sendBuffer()
{
    QMutexLocker lock(&TlgThread.sendBuffer.mutex);
    return TlgThread.sendBuffer.text;
}

// Text of the protocol lines (type marks kept out).
inline QString protocolText()
{
    QString all = Log.lines.join(QLatin1Char('\n')) + Log.cachedLine;
    for (ushort mark = 1; mark <= 4; ++mark)
        all.remove(QChar(mark));
    return all;
}
