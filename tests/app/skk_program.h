#pragma once

// Shared by the tests that run the program itself in channel-switching mode on the simulated
// line adapter with a station behind it (tools/sim/vd3 --station): its settings, its start on
// the peer's port, and a telegram queued with its send record.

#include "core/CFileInfo.h"
#include "tests/support/RealProgram.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>

namespace skkprogram {

inline const char *const settings = "[CONNECT]\nprocessMode=1\nTcpMode=false\nVD3_SN=10000001\n"
                                    "[PATH]\npathInp=inp\npathOut=out\npathPrt=prt\nscanDirsTimeout=2\n"
                                    "markNewFilesInInp=false\nmarkNewFilesInOut=false\n"
                                    "[KANR]\nAO=654321 ЛОРВИ\nautoPrintMode=0\n"
                                    "[START]\nstartInManualMode=false\ncheckStopFile=true\n"
                                    "[SOUND]\nsoundSKKInConnectType=0\nsoundSKKInConnectMessageSaveType=0\n"
                                    "soundOTlgType=0\n[OTHER]\nTZ=0\n";

// Started with the line adapter peer as the port of serial number 10000001.
inline bool startProgram(RealProgram &lorvi, SimPeer &peer)
{
    lorvi.setEnv(QStringLiteral("LORVI_SIM_PORTS"), peer.endpoint() + QStringLiteral("=10000001"));
    return lorvi.start();
}

// A telegram in dir/out with its send record, due since two minutes.
inline bool queueTelegram(const QString &path, const QByteArray &text, const QString &abonent, int tries)
{
    if (!QDir().mkpath(QFileInfo(path).path()) || !writeAgedFile(path, text, 10))
        return false;
    CFileInfo record;
    record.abonent = abonent;
    record.tries = tries;
    record.centre = false;
    record.startTime = QDateTime::currentDateTime().addSecs(-120);
    return record.Save(path);
}

} // namespace skkprogram
