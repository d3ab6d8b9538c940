#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

// A fresh temporary directory made the current one, with "inp", "out" and "prt" in it; the
// settings name them and the state file "lorvi_state.ini" by relative path. On destruction
// the current directory goes back to the system's temporary one and the directory is removed
// (save the protocol before that).
//
//   dir = new WorkDir;
//   QVERIFY(dir->isValid());
class WorkDir
{
public:
    WorkDir();
    ~WorkDir();

    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    // The directory was made, entered and filled.
    bool isValid() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The protocol store at rest on the empty day 2026-12-18, 10:00:00, in the current directory:
// no line width limit, nothing held back or pending.
void freshProtocolDay();

// The protocol lines of the given types, the one held back behind a received line included,
// without type mark and clock time.
QStringList protocolLines(std::initializer_list<int> types);
