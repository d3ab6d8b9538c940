#pragma once

// Shared by the tests that send queued telegrams to the simulated centre over a real TCP link,
// through the real line thread and the window-free heartbeat.
#include "channel/CProcessCKS.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"
#include "tests/support/CentreLines.h"
#include "tests/support/ProcedureRig.h"
#include "tests/support/SimPeer.h"
#include "tests/support/StateAtRest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WorkDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QtTest>

namespace sendroad {

constexpr int K = 40; // time scale of the line thread, the heartbeat and the centre

// Letters that make no start or end signal and no control group.
const QString letters = QStringLiteral("АБВГДЕЖИКЛМОПРСТУФХЧШЩЫЬЭЮЯ0123456789");

inline QByteArray sha(const QString &text)
{
    return textSha(text);
}

// A queued telegram file, written long enough ago to be taken at once.
QString queueFile(const QString &name, const QString &text)
{
    const QString path = QStringLiteral("out/") + name;
    return writeAgedFile(path, text.toUtf8(), 10) ? path : QString();
}

QString randomText(QRandomGenerator &rnd, int n)
{
    QString s = QStringLiteral("ТЕКСТ ") + QString::number(n) + QLatin1Char(' ');
    const int size = rnd.bounded(20, 200);
    for (int i = 0; i < size; ++i) {
        const int r = rnd.bounded(100);
        if (r < 12 && !s.endsWith(QLatin1Char(' ')))
            s += QLatin1Char(' ');
        else if (r < 15 && !s.endsWith(QLatin1Char(' ')))
            s += QStringLiteral("\r\n");
        else
            s += letters.at(rnd.bounded(letters.size()));
    }
    return s.trimmed();
}


class CksSendRoadFixture
{
public:
    WorkDir *dir = nullptr;

    // What both sides did, for a run that went wrong.
    static void dump(SimPeer &centre)
    {
        const CAwaitingTelegram &a = State.awaiting;
        qInfo("manual %d tlgMode %d KG0 %d KG1 %d doubt %d clock %d sinceRx %d connected %d buffered %d phase %d "
              "file %s number %d returns %d/%d PK_out %d PK_in %d CKS_in %d CKS_out %d",
              State.manual, State.tlgMode, State.KG0Countdown, State.KG1Countdown, ProcessCKS.countsInDoubt(),
              ProcessCKS.countRequests().now(), State.secondsSinceRx, bool(TlgThread.connected),
              int(ProcessCKS.receivedText.size()), int(a.phase), qPrintable(a.fileName), a.number, a.returns,
              a.wholeReturns, State.PK_out, State.PK_in, State.CKS_in, State.CKS_out);
        for (const QString &l : Log.lines.mid(qMax(0, Log.lines.size() - 40)))
            qInfo("LOG %s", qPrintable(l.left(160)));
        QStringList c;
        for (const QString &l : centre.lines())
            if (!l.startsWith(QLatin1String("RX ")) && !l.endsWith(QLatin1String("-RX"))
                && !l.startsWith(QLatin1String("TEXT ")))
                c << l;
        for (const QString &l : c.mid(qMax(0, c.size() - 40)))
            qInfo("CENTRE %s", qPrintable(l.left(160)));
    }

    // Number and text hash of each telegram the centre took (centreTaken).
    static QList<QPair<int, QByteArray>> taken(SimPeer &centre) { return centreTaken(centre); }

    // Link cuts the centre made ("DROP" lines), and the kinds it named ("DROP-..." lines).
    static int linkCuts(SimPeer &centre, QSet<QString> *kinds)
    {
        int cuts = 0;
        for (const QString &l : centre.lines()) {
            if (l == QLatin1String("DROP"))
                ++cuts;
            else if (l.startsWith(QLatin1String("DROP-")) && kinds)
                kinds->insert(l.section(QLatin1Char(' '), 0, 0));
        }
        return cuts;
    }

    // Asks for the centre's counts until an answer came (a cut link may swallow one).
    static bool askCounts(SimPeer &centre)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            ProcessCKS.SendKG(0);
            if (centre.pumpUntil([] { return !State.KG0AnswerPending; }, 3000))
                return true;
        }
        return false;
    }

    static QStringList filesIn(const QString &d)
    {
        return QDir(d).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    SimPeer *startCentre(const QStringList &extra)
    {
        QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--cks"),
                         QStringLiteral("--time-scale"), QString::number(K), QStringLiteral("--piece-max"),
                         QStringLiteral("64"), QStringLiteral("--time-limit"), QStringLiteral("150")};
        auto *centre = new SimPeer(QStringLiteral(LORVI_SIM_DIR "/centre"), args + extra);
        if (!centre->start()) {
            qWarning("%s", qPrintable(centre->errorText()));
            delete centre;
            return nullptr;
        }
        TlgThread.setTcp(QStringLiteral("127.0.0.1"), centre->port(), false);
        return centre;
    }

    void setUp()
    {
        dir = new WorkDir;
        QVERIFY(dir->isValid());
        Options.processMode = 0;
        Options.TimeOut = 40;
        Options.key.clear();
        Options.nationalLanguageUse = 0;
        Options.scanDirsTimeout = 5;
        Options.protocolFileNoClose = false;
        Options.markNewFilesInOut = false;
        Options.CKS_autoPrintMode = 0;
        Options.soundOTlgType = 0;
        Options.TZ = 0;
        Time.setClockSource({});
        Time.update();
        putStateAtRest();
        State.KG0Countdown = 5; // as the window's first tick sets it
        State.YYYYMMDD = Time.strYYYYMMDD;
        ProcessCKS.clearWorkingState();
        Log.lines.clear();
        Log.cachedType = 0;
        Log.Load();
        TlgThread.sendBuffer.text.clear();
        TlgThread.timeDivisor = K;
    }
    void tearDown()
    {
        Log.Save();
        delete dir;
        dir = nullptr;
    }

};

} // namespace sendroad
