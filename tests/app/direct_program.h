#pragma once

// Shared by the tests that run the program itself on a direct channel: on the simulated line
// adapter (tools/sim/vd3) as the port of serial number 10000001, or as the TCP client of the
// simulated far station (tools/sim/centre --mode direct --station); its settings, the queued
// files and what the adapter put on the line.

#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace directprogram {

inline QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// A message as the editor files it.
inline QString framed(const QString &text)
{
    return QStringLiteral("ЗЦЗЦ \r\n") + text + QStringLiteral("\r\nНННН  ");
}

// The same as the adapter peer reports it on the line: CR as "<", LF as ">".
inline QString onLine(const QString &message)
{
    return QString(message).replace(QLatin1Char('\r'), QLatin1Char('<')).replace(QLatin1Char('\n'), QLatin1Char('>'));
}

// What the adapter peer put on the line, from its "text" lines: register marks dropped, CR
// as "<" and LF as ">".
inline QString lineText(SimPeer &adapter)
{
    QString text;
    for (const QString &l : adapter.lines()) {
        if (l.startsWith(QLatin1String("text ")))
            text += l.mid(5);
    }
    text.remove(QLatin1Char('|'));
    text.remove(QLatin1Char('#'));
    text.remove(QLatin1Char('&'));
    return text;
}

// Settings of a direct channel on the line adapter at baud, with the keep-alive TimeOut.
inline QByteArray adapterSettings(int baud, int timeOut)
{
    return QStringLiteral("[CONNECT]\nprocessMode=2\nTcpMode=false\nVD3_SN=10000001\ntlgBaud=%1\nTimeOut=%2\n"
                          "usePrf=false\n[PATH]\nscanDirsTimeout=2\nmarkNewFilesInInp=false\n"
                          "markNewFilesInOut=false\n[Direct]\nSendConfirmation=false\nautoPrintMode=0\n"
                          "[START]\ncheckStopFile=true\nstartInManualMode=false\n[OTHER]\nTZ=0\n")
        .arg(baud)
        .arg(timeOut)
        .toUtf8();
}

// Settings of a direct channel, TCP client of the station at port (keep-alive TimeOut 30).
inline QByteArray stationSettings(int port)
{
    return QStringLiteral("[CONNECT]\nprocessMode=2\nTcpMode=true\nHost=127.0.0.1\nAsTspSrv=false\n"
                          "Port=%1\nTimeOut=30\nusePrf=false\n"
                          "[PATH]\nscanDirsTimeout=2\nmarkNewFilesInInp=false\nmarkNewFilesInOut=false\n"
                          "[Direct]\nSendConfirmation=true\nautoPrintMode=0\n"
                          "[START]\ncheckStopFile=true\nstartInManualMode=false\n[OTHER]\nTZ=0\n")
        .arg(port)
        .toUtf8();
}

// The name of today's n-th queued file, due at once.
inline QString queuedName(int n)
{
    return today() + QStringLiteral("u%1.000101_000000").arg(n, 3, 10, QLatin1Char('0'));
}

// Queues message in dir/out as the n-th file; its name, empty when it could not be written.
inline QString queue(const QString &dir, int n, const QString &message)
{
    const QString name = queuedName(n);
    if (!QDir(dir).mkpath(QStringLiteral("out"))
        || !writeAgedFile(dir + QStringLiteral("/out/") + name, message.toUtf8(), 60))
        return QString();
    return name;
}

inline QString filedPath(const QString &dir, const QString &name)
{
    return dir + QStringLiteral("/out/") + today() + QLatin1Char('/') + name;
}

// The program on a working directory of its own with the simulated line adapter.
struct AdapterRun
{
    QTemporaryDir work;
    std::unique_ptr<SimPeer> adapter;
    std::unique_ptr<RealProgram> lorvi;

    QString dir() const { return work.path(); }
    QString protocol() const { return protocolFilesText(work.path()); }

    // The adapter peer with its arguments, the settings, then the program (with env, "NAME=value"
    // pairs); the failure, empty when all started.
    QString start(const QStringList &adapterArgs, const QByteArray &settings, const QStringList &env = {})
    {
        adapter = std::make_unique<SimPeer>(QStringLiteral(LORVI_SIM_DIR "/vd3"), adapterArgs);
        if (!adapter->start())
            return adapter->errorText();
        if (!work.isValid() || !writeWholeFile(work.filePath(QStringLiteral("lorvi.ini")), settings))
            return QStringLiteral("no working directory");
        lorvi = std::make_unique<RealProgram>(work.path());
        lorvi->setEnv(QStringLiteral("LORVI_SIM_PORTS"), adapter->endpoint() + QStringLiteral("=10000001"));
        for (const QString &pair : env)
            lorvi->setEnv(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        return lorvi->start() ? QString() : QStringLiteral("the program does not start");
    }
};

} // namespace directprogram
