#pragma once

#include <QString>

// New-file mark of a received or sent telegram file. A file counts as new only after setNew
// and until it is written again or clearNew is called; the mark moves with a rename.
class CFileAttr
{
public:
    CFileAttr() = default;
    explicit CFileAttr(const QString& path) : m_path(path) {}

    const QString& path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    bool checkNew() const;  // true when the file is marked new
    void setNew() const;    // marks the file new (a missing file: nothing)
    void clearNew() const;  // marks the file seen

    // Call forms by path.
    static bool checkNew(const QString& path) { return CFileAttr(path).checkNew(); }
    static void setNew(const QString& path) { CFileAttr(path).setNew(); }
    static void clearNew(const QString& path) { CFileAttr(path).clearNew(); }

private:
    QString m_path;
};
