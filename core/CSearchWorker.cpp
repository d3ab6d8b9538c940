/*
 * Searches the message directories of a list of days on a background thread, by content or simply
 * by listing files, and hands the hits back in batches. start gives the search a number and queues
 * run on the worker thread; rows and the end of the search return as queued calls to deliver and
 * finish in the object's own thread. The shared counter current ties this together: raising it
 * makes a running search stop and turns results still in the queue stale.
 */
#include "core/CSearchWorker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The regular files of a directory (symbolic links to files included, hidden names not), by
// name. A directory that cannot be read lists nothing.
QStringList listFiles(int dirFd)
{
    QStringList names;
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // the caller's dirFd stays open for the later fstatat, statx and openat calls.
    const int fd = ::dup(dirFd);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        bool file = e->d_type == DT_REG;
        // Some file systems report no type, and a link must be judged by its target; fstatat with
        // flags 0 follows it, so a dangling link is left out.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            file = ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (file)
            names << QFile::decodeName(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Local time of day of a moment. The offset from UTC is looked up once per quarter of an
// hour (the local-time conversion is costly and every change of offset falls on such a
// boundary), so a search over many files does not convert each one.
class LocalClock
{
public:
    QTime timeOfDay(qint64 secs, int msecs)
    {
        // Rounds down for moments before 1970 too: -1 gives (-1 - 899) / 900 = -1, where plain
        // division would give 0, the wrong quarter.
        const qint64 bucket = secs >= 0 ? secs / 900 : (secs - 899) / 900;
        if (!known || bucket != lastBucket) {
            lastOffset = QDateTime::fromSecsSinceEpoch(bucket * 900, Qt::LocalTime).offsetFromUtc();
            lastBucket = bucket;
            known = true;
        }
        qint64 local = (secs + lastOffset) % 86400;
        // The remainder takes the sign of the dividend, so -1 becomes 86399, that is 23:59:59.
        if (local < 0)
            local += 86400;
        return QTime::fromMSecsSinceStartOfDay(int(local) * 1000 + msecs);
    }

private:
    bool known = false;
    qint64 lastBucket = 0;
    int lastOffset = 0;
};

// Time of day of the file's creation, or of its last change where none is kept.
QTime creationTime(LocalClock &clock, int dirFd, const char *name, int flags)
{
    struct statx st;
    // On failure the null time goes into the row; the file is still listed.
    if (::statx(dirFd, name, flags, STATX_BTIME | STATX_MTIME, &st) != 0)
        return QTime();
    const statx_timestamp &t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
    return clock.timeOfDay(t.tv_sec, int(t.tv_nsec / 1000000));
}

// Whether the file's bytes contain needle; false when it cannot be read.
bool contains(int fd, const QByteArray &needle, QByteArray &buffer)
{
    qint64 size = 0;
    for (;;) {
        // Keeps at least 64 KiB free before each read, doubling as needed: 0, 65536, 131072. The
        // buffer keeps its size for the next file.
        if (buffer.size() - size < 65536)
            buffer.resize(int(qMax<qint64>(buffer.size() * 2, size + 65536)));
        const ssize_t n = ::read(fd, buffer.data() + size, size_t(buffer.size() - size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        size += n;
    }
    // Searches only the bytes just read, as the rest of the buffer may hold an earlier file. With
    // the whole content in memory, a match across two reads is found as well.
    return ::memmem(buffer.constData(), size_t(size), needle.constData(), size_t(needle.size()))
        != nullptr;
}

} // namespace

int CSearchWorker::run(const SearchRequest &request, const std::function<void(Rows &&)> &sink,
                       const std::function<bool()> &cancelled, int batchSize, int batchMs)
{
    int found = 0;
    Rows batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    QByteArray buffer;
    LocalClock clock;
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        Rows out;
        out.swap(batch);
        sink(std::move(out));
        sinceBatch.restart();
    };
    for (const SearchRequest::Day &day : request.days) {
        for (int side = 0; side < 2; ++side) {
            const bool incoming = side == 0;
            if (incoming ? !request.input : !request.output)
                continue;
            const QString &dirPath = incoming ? day.inputDir : day.outputDir;
            if (dirPath.isEmpty())
                continue;
            // Listing, time lookup and opening all go through this descriptor, so they stay with
            // one directory even if its path is renamed meanwhile.
            const int dirFd = ::open(QFile::encodeName(dirPath).constData(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dirFd < 0)
                continue;
            for (const QString &name : listFiles(dirFd)) {
                if (cancelled && cancelled()) {
                    ::close(dirFd);
                    // Rows still in the batch are dropped here, though found counts them.
                    return found;
                }
                const QByteArray encoded = QFile::encodeName(name);
                QTime time;
                // With no text to look for, files are not opened, so even unreadable ones are
                // listed.
                if (request.needle.isEmpty()) {
                    time = creationTime(clock, dirFd, encoded.constData(), 0);
                } else {
                    const int fd = ::openat(dirFd, encoded.constData(), O_RDONLY | O_CLOEXEC);
                    if (fd < 0)
                        continue;
                    const bool hit = contains(fd, request.needle, buffer);
                    if (hit)
                        time = creationTime(clock, fd, "", AT_EMPTY_PATH);
                    ::close(fd);
                    if (!hit)
                        continue;
                }
                CTableViewModelItem_SearchResult row;
                row.incoming = incoming;
                row.date = day.date;
                row.time = time;
                row.fileName = name;
                row.dirPath = dirPath;
                batch.append(row);
                ++found;
                // The clock runs from the last delivery, so a hit after a long stretch without any
                // goes out at once.
                if (batch.size() >= batchSize || sinceBatch.elapsed() >= batchMs)
                    flush();
            }
            ::close(dirFd);
        }
    }
    flush();
    return found;
}

CSearchWorker::CSearchWorker(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QList<CTableViewModelItem_SearchResult>>();
    thread.setObjectName(QStringLiteral("search"));
    // Has no parent, because an object with a parent cannot be moved to another thread. Functions
    // invoked on it run in the worker's event loop.
    context = new QObject;
    context->moveToThread(&thread);
    thread.start();
}

CSearchWorker::~CSearchWorker()
{
    ++current;  // a running search stops at its next file
    thread.quit();
    thread.wait();
    // Deleted only after wait, when the thread it belongs to has ended.
    delete context;
}

void CSearchWorker::start(const SearchRequest &request)
{
    // The new number also cancels a search still running; this one waits in the thread's queue
    // until that has returned.
    const quint64 search = ++current;
    running = true;
    QMetaObject::invokeMethod(
        context,
        [this, request, search] {
            auto cancelled = [this, search] { return current.load() != search; };
            run(
                request,
                [this, search](Rows &&rows) {
                    QMetaObject::invokeMethod(
                        this, [this, search, rows] { deliver(search, rows); },
                        Qt::QueuedConnection);
                },
                cancelled);
            // Posted after the last rows to the same receiver, so signalFinished follows them.
            QMetaObject::invokeMethod(this, [this, search] { finish(search); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CSearchWorker::cancel()
{
    // No signalFinished comes for a cancelled search, since finish no longer finds its number
    // current.
    ++current;
    running = false;
}

void CSearchWorker::deliver(quint64 search, const Rows &rows)
{
    if (search == current.load())
        emit signalRows(rows);
}

void CSearchWorker::finish(quint64 search)
{
    // An outdated search must not clear running, which may already belong to a newer one.
    if (search != current.load())
        return;
    running = false;
    emit signalFinished();
}
