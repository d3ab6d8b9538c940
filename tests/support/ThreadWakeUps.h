#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// How often the threads of this process named name have given up the processor of their own
// accord so far (each wait that blocked counts once): the kernel's voluntary context switches
// from /proc. -1 when no such thread runs.
inline long long threadWakeUps(const QString &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    long long total = -1;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || QString::fromLocal8Bit(comm.readAll()).trimmed() != name)
            continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total = qMax(total, 0LL) + line.mid(24).trimmed().toLongLong();
        }
    }
    return total;
}
