/*
 * Gives a test its own directory and a protocol store in a known state. The current directory,
 * Options, Time and Log are shared by the whole process, so a WorkDir has to exist before
 * freshProtocolDay() is called for the store to load from it.
 */
#include "tests/support/WorkDir.h"

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CTime.h"

#include <QDir>

WorkDir::WorkDir()
{
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
        return;
    Options.stateFileName = QStringLiteral("lorvi_state.ini");
    Options.pathInp = QStringLiteral("inp");
    Options.pathOut = QStringLiteral("out");
    Options.pathPrt = QStringLiteral("prt");
    m_ok = QDir().mkdir(QStringLiteral("inp")) && QDir().mkdir(QStringLiteral("out"))
           && QDir().mkdir(QStringLiteral("prt"));
}

WorkDir::~WorkDir()
{
    // Leaves the directory first: m_dir removes it after this body has run.
    QDir::setCurrent(QDir::tempPath());
}

void freshProtocolDay()
{
    Time.date = QDate(2026, 12, 18);
    Time.strHH_MM_SS = QStringLiteral("10:00:00");
    Log.lineWidthLimit = 0;
    Log.cachedType = 0;
    Log.rewriteAll = false;
    Log.flushPending = false;
    Log.Load();
}

QStringList protocolLines(std::initializer_list<int> types)
{
    QStringList all = Log.lines;
    if (Log.cachedType != 0)
        all << QString(QChar(Log.cachedType)) + Log.cachedLine;
    // The cut of ten is the type mark, eight characters of clock time and one more.
    QStringList r;
    for (const QString &l : all)
        for (const int type : types)
            if (!l.isEmpty() && l.at(0) == QChar(type))
                r << l.mid(10);
    return r;
}
