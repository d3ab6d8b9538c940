#pragma once

// Shared by the tests that run the program itself in CKS mode against the simulated centre
// (tools/sim/centre --cks): its settings, the queued files, and what both sides filed.

#include "tests/support/CentreLines.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

namespace cksprogram {

inline QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// lorvi.ini for a TCP client to the centre on port, automatic from the start; extra lines
// are added at the end ("[SECTION]\nkey=value\n").
inline bool writeSettings(const QString &dir, int port, const QString &extra = QString())
{
    return writeWholeFile(dir + QStringLiteral("/lorvi.ini"),
                          (QStringLiteral("[CONNECT]\nprocessMode=0\nTcpMode=true\nHost=127.0.0.1\nPort=%1\n"
                                          "AsTspSrv=false\nTimeOut=30\nusePrf=false\n"
                                          "[PATH]\npathInp=inp\npathOut=out\npathPrt=prt\nscanDirsTimeout=2\n"
                                          "markNewFilesInInp=false\nmarkNewFilesInOut=false\n"
                                          "[TAVR]\nkey=\nautoPrintMode=0\n[SOUND]\nsoundOTlgType=0\n"
                                          "[START]\nstartInManualMode=false\ncheckStopFile=true\n[OTHER]\nTZ=0\n")
                               .arg(port)
                           + extra)
                              .toUtf8());
}

// Today's queued telegram files u001.. with their texts; text hash -> name in *byHash.
inline bool queueFiles(const QString &dir, const QStringList &texts, QHash<QByteArray, QString> *byHash)
{
    if (!QDir().mkpath(dir + QStringLiteral("/out")))
        return false;
    for (int i = 0; i < texts.size(); ++i) {
        const QString name = today() + QStringLiteral("u") + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!writeAgedFile(dir + QStringLiteral("/out/") + name, texts.at(i).toUtf8(), 10))
            return false;
        if (byHash)
            byHash->insert(textSha(texts.at(i)), name);
    }
    return true;
}

// The numbers of the telegrams filed below dir/inp (filedNumbers).
inline QList<int> receivedNumbers(const QString &dir, SimPeer &centre)
{
    return filedNumbers(dir + QStringLiteral("/inp"), centre);
}

// The simulated centre listening on loopback in CKS mode (with further arguments), and a fresh
// working directory whose settings point the program at it.
class CentreAndDir
{
public:
    explicit CentreAndDir(const QStringList &centreArgs)
        : centre(QStringLiteral(LORVI_SIM_DIR "/centre"),
                 QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--cks")}
                     + centreArgs)
    {
    }
    // Starts the centre and writes the settings; the centre's error text on failure.
    QString start()
    {
        if (!centre.start())
            return centre.errorText();
        if (!work.isValid() || !writeSettings(work.path(), centre.port()))
            return QStringLiteral("no working directory");
        return QString();
    }
    QString dir() const { return work.path(); }

    SimPeer centre;

private:
    QTemporaryDir work;
};

// Files left in dir/out itself (queued or failed).
inline QStringList leftInOut(const QString &dir)
{
    return QDir(dir + QStringLiteral("/out")).entryList(QDir::Files, QDir::Name);
}

// The centre's output lines that begin with prefix.
inline int linesStarting(SimPeer &centre, const QString &prefix)
{
    int n = 0;
    for (const QString &l : centre.lines())
        if (l.startsWith(prefix))
            ++n;
    return n;
}

} // namespace cksprogram
