/*
 * Puts the new-file mark on telegram files, reads it and removes it through fileMark, always by
 * absolute path; an empty path does nothing and counts as not new. Each result passes through
 * noteResult, which turns missing file system support into a single protocol line.
 */
#include "core/CFileAttr.h"

#include "core/CProtocol.h"
#include "platform/fileMark.h"

#include <QFileInfo>

#include <atomic>

namespace {

// One protocol line for the whole run when the file system keeps no new-file marks.
void noteResult(fileMark::Result r, const QString& path)
{
    static std::atomic<bool> reported{false};
    // exchange is reached only for Unsupported, so other results leave the flag alone, and of
    // several threads arriving together just one writes the line.
    if (r != fileMark::Result::Unsupported || reported.exchange(true))
        return;
    Log.addCacheServiceString(QStringLiteral("Файловая система не поддерживает расширенные атрибуты, "
                                             "файлы не отмечаются как новые: ") +
                                  QFileInfo(path).absolutePath(),
                              ProtocolInfo, true);
}

QString fullPath(const QString& path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

}  // namespace

bool CFileAttr::checkNew() const
{
    if (m_path.isEmpty())
        return false;
    fileMark::Result r;
    const QString p = fullPath(m_path);
    const bool isNew = fileMark::isNew(p, &r);
    noteResult(r, p);
    return isNew;
}

void CFileAttr::setNew() const
{
    if (m_path.isEmpty())
        return;
    const QString p = fullPath(m_path);
    noteResult(fileMark::setNew(p), p);
}

void CFileAttr::clearNew() const
{
    if (m_path.isEmpty())
        return;
    const QString p = fullPath(m_path);
    noteResult(fileMark::clearNew(p), p);
}
