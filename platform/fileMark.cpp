/*
 * Marks a file as new in an extended attribute that holds the file's size and modification time.
 * isNew() computes that stamp again and compares, so a mark stops counting once the file's content
 * is rewritten. Failures come back as a Result, apart from the yes or no answer.
 */
#include "platform/fileMark.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace fileMark {

const char* const attrName = "user.lorvi.new";

namespace {

Result fromErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return Result::Missing;
    // Where both names have the same value, a second case label would not compile, hence the
    // condition.
    case ENOTSUP:
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return Result::Unsupported;
    default:
        return Result::Failed;
    }
}

// "size:mtime_sec.mtime_nsec" of the file, empty on failure (errno set).
QByteArray stamp(const QByteArray& p, Result& r)
{
    struct stat st;
    if (::stat(p.constData(), &st) != 0) {
        r = fromErrno(errno);
        return QByteArray();
    }
    if (!S_ISREG(st.st_mode)) {
        r = Result::Failed;
        return QByteArray();
    }
    r = Result::Ok;
    // A file of 120 bytes modified at 50 s and 7 ns gives "120:50.7"; the nanoseconds are not
    // padded, which is fine for a comparison.
    return QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

}  // namespace

Result setNew(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    Result r;
    const QByteArray s = stamp(p, r);
    if (r != Result::Ok)
        return r;
    // Writing an attribute leaves the modification time alone, so the stamp still matches
    // afterwards. Flags 0 create the mark or replace an old one.
    if (::setxattr(p.constData(), attrName, s.constData(), size_t(s.size()), 0) != 0)
        return fromErrno(errno);
    return Result::Ok;
}

Result clearNew(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::removexattr(p.constData(), attrName) != 0) {
        // No mark to remove is the state asked for, so it is a success.
        if (errno == ENODATA)
            return Result::Ok;
        return fromErrno(errno);
    }
    return Result::Ok;
}

bool isNew(const QString& path, Result* result)
{
    Result dummy;
    Result& r = result ? *result : dummy;
    const QByteArray p = QFile::encodeName(path);
    const QByteArray s = stamp(p, r);
    if (r != Result::Ok)
        return false;
    char buf[128];
    const ssize_t n = ::getxattr(p.constData(), attrName, buf, sizeof(buf));
    if (n < 0) {
        // An absent mark, or one too long for buf and so not a stamp, means "not new" rather than
        // an error.
        r = (errno == ENODATA || errno == ERANGE) ? Result::Ok : fromErrno(errno);
        return false;
    }
    r = Result::Ok;
    return QByteArray(buf, int(n)) == s;
}

}  // namespace fileMark
