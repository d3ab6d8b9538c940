#include "tests/support/WorkDir.h"

#include "core/COptions.h"
#include "core/CProtocol.h"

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
    QDir::setCurrent(QDir::tempPath());
}

QStringList protocolLines(std::initializer_list<int> types)
{
    QStringList all = Log.lines;
    if (Log.cachedType != 0)
        all << QString(QChar(Log.cachedType)) + Log.cachedLine;
    QStringList r;
    for (const QString &l : all)
        for (const int type : types)
            if (!l.isEmpty() && l.at(0) == QChar(type))
                r << l.mid(10);
    return r;
}
