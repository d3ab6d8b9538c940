/*
 * Puts telegram files on disk, reads them back and sorts the output directory into a send queue
 * and a failed list. A new file is written under a hidden temporary name, synced and then moved by
 * placeFile, which moveTelegramFile shares, so both treat taken names alike. The text readers cut
 * the bytes at the first NUL before decoding. The set of unreadable names links reading and
 * listing: a marked file goes to the failed list until listOutputDir manages to open it.
 */
#include "core/telegramFiles.h"

#include "core/CFileAttr.h"
#include "core/COptions.h"
#include "core/CState.h"
#include "core/CUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

bool moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Any other errno, such as EEXIST for a taken name, is a real refusal. Only these three mean
    // that the kernel, the file system or the pair of devices cannot do this form of rename.
    if (errno != EINVAL && errno != ENOSYS && errno != EXDEV)
        return false;
#endif
    // File systems without the atomic form, or another device: Qt's rename refuses an existing
    // target and copies across devices.
    return QFile::rename(from, to);
}

namespace {

// Step 1 keeps the name, later steps add their number: with "_" as the mark, "abc" at step 2
// becomes "abc-2_". At step 1 a name that already ends in the mark gets no second one.
QString targetName(const QString &name, int step, bool markNew)
{
    QString n = name;
    if (step > 1)
        n += QLatin1Char('-') + QString::number(step);
    if (markNew && !n.endsWith(Options.newFileMark))
        n += Options.newFileMark;
    return n;
}

// Moves from into dir/name (stepping the name when asked); returns the final path.
QString placeFile(const QString &from, const QString &dir, const QString &name, bool markNew,
                  TakenName taken, bool markAttribute = true)
{
    for (int step = 1; step < 1000; ++step) {
        const QString target = dir + QLatin1Char('/') + targetName(name, step, markNew);
        // A name counts as taken with or without the new-file mark: the mark is taken off
        // by a rename later.
        const QString other = dir + QLatin1Char('/') + targetName(name, step, !markNew);
        bool ok;
        // Both names are equal when, for instance, name already ends in the mark at step 1. This
        // check is then left out, and moveNoReplace refuses a taken target by itself.
        if (taken != TakenName::Replace && other != target && QFileInfo::exists(other))
            ok = false;
        else if (taken == TakenName::Replace)
            ok = ::rename(QFile::encodeName(from).constData(),
                          QFile::encodeName(target).constData()) == 0;
        else
            ok = moveNoReplace(from, target);
        if (ok) {
            if (markNew && markAttribute)
                CFileAttr(target).setNew();
            return target;
        }
        // Another number helps only when the name was taken. Other failures, such as a missing
        // permission, would repeat at each step, so they end the loop at once.
        if (taken != TakenName::Step
            || !(QFileInfo::exists(target) || QFileInfo::exists(other)))
            return QString();
    }
    return QString();
}

// An existing path that is no directory fails; otherwise missing parents are created as well.
bool ensureDir(const QString &dir)
{
    QFileInfo info(dir);
    if (info.isDir())
        return true;
    return !info.exists() && QDir().mkpath(dir);
}

} // namespace

QString writeTelegramFile(const QString &dir, const QString &name, const QByteArray &data,
                          TakenName taken, bool markNew, bool markAttribute)
{
    if (!ensureDir(dir))
        return QString();
    // The temporary file sits in dir itself so that the final rename stays within one file system,
    // and its leading dot makes listOutputDir skip it. While auto-remove is on, an early return
    // deletes it through the destructor.
    QTemporaryFile tmp(dir + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(true);
    if (!tmp.open())
        return QString();
    // The data must reach the disk before the rename gives it the final name; otherwise a power
    // loss could leave that name on an incomplete file.
    if (tmp.write(data) != data.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0)
        return QString();
    const QString tmpPath = tmp.fileName();
    tmp.close();
    if (tmp.error() != QFileDevice::NoError)
        return QString();
    const QString target = placeFile(tmpPath, dir, name, markNew, taken, markAttribute);
    if (target.isEmpty())
        return QString();
    tmp.setAutoRemove(false); // it is the telegram now
    return target;
}

QString moveTelegramFile(const QString &from, const QString &dir, const QString &name,
                         bool markNew, TakenName taken)
{
    // Replace would lead placeFile to a plain rename that overwrites the target, so a move treats
    // it as Refuse.
    if (taken == TakenName::Replace)
        taken = TakenName::Refuse;
    if (!QFileInfo(from).isFile() || !ensureDir(dir))
        return QString();
    return placeFile(from, dir, name, markNew, taken);
}

namespace {
QString utf8UpToNul(const QByteArray &bytes)
{
    // The cut is made on the bytes, before decoding: "AB", a NUL and "CD" give "AB".
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes);
}
} // namespace

QDateTime fileCreationTime(const QFileInfo &info)
{
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

bool readRegularFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    // The type is asked before the open, since opening a named pipe could block until a writer
    // appears.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool saveWholeFile(const QString &path, const QByteArray &data)
{
    QSaveFile out(path);
    // A short write shows only when the buffer is flushed; commit alone does not see it.
    if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.flush()
        && out.commit())
        return true;
    out.cancelWriting();
    return false;
}

bool readTelegramText(const QString &path, QString &text)
{
    text.clear();
    QByteArray bytes;
    if (!readRegularFile(path, bytes))
        return false;
    text = utf8UpToNul(bytes);
    return true;
}

// Compares the file's state before and after the read, so that a file still being written is put
// off. text is changed only on Ok.
QueuedRead readQueuedFile(const QString &path, QString &text, int settleMs)
{
    QFileInfo before(path);
    if (!before.exists())
        return QueuedRead::Gone;
    // With the default of 2000 ms a file changed 1500 ms ago has to wait. A modification time in
    // the future gives a negative age and waits as well.
    if (before.lastModified().msecsTo(QDateTime::currentDateTime()) < settleMs)
        return QueuedRead::NotYet;
    QFile file(path);
    // The file may vanish between the first look and the open, so its existence is asked again. A
    // directory ends as Unreadable.
    if (!before.isFile() || !file.open(QIODevice::ReadOnly))
        return file.exists() ? QueuedRead::Unreadable : QueuedRead::Gone;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QueuedRead::Unreadable;
    file.close();
    // QFileInfo caches what it has read, so a second object is needed to see a change.
    QFileInfo after(path);
    if (!after.exists())
        return QueuedRead::Gone;
    if (after.size() != before.size() || after.lastModified() != before.lastModified()
        || bytes.size() != before.size())
        return QueuedRead::NotYet;
    text = utf8UpToNul(bytes);
    return QueuedRead::Ok;
}

namespace {
// Kept for the whole run and empty at its start. listOutputDir looks up bare file names, so names
// must be marked without their directory.
QSet<QString> &unreadableNames()
{
    static QSet<QString> names;
    return names;
}

bool fileReads(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

// The names of the regular files in dir (links and everything else left out), and those of
// them that end in ".dat"; read once, without a look at each file where the directory tells
// the type.
void listRegularFiles(const QString &dir, QStringList &regular, QSet<QString> &records)
{
    const QByteArray path = QFile::encodeName(dir);
    DIR *d = ::opendir(path.constData());
    if (!d)
        return;
    while (const dirent *e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        bool file = e->d_type == DT_REG;
        // Some file systems do not report the type. The stat does not follow links, so a link is
        // left out here just as it is when the type is known.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            file = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (!file)
            continue;
        regular << name;
        if (name.endsWith(QLatin1String(".dat")))
            records.insert(name);
    }
    ::closedir(d);
}

// The send-after time "yyMMdd_hhmmss" at position 13 of a direct-mode name, in this century;
// invalid when a field is no number or out of range.
QDateTime sendAfterTime(const QString &name)
{
    int v[6];
    for (int f = 0; f < 6; ++f) {
        // The fields start at 13, 15, 17, 20, 22 and 24, as the underscore at 19 shifts the time
        // part by one. The ending "261020_143005" gives 2026-10-20 14:30:05. The name needs 26
        // characters, which listOutputDir checks first.
        const int at = 13 + 2 * f + (f >= 3 ? 1 : 0);
        const QChar a = name.at(at), b = name.at(at + 1);
        // isDigit accepts digits of other scripts too; the comparison with '9' leaves only 0 to 9,
        // which the subtraction below needs.
        if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
            return QDateTime();
        v[f] = (a.unicode() - '0') * 10 + (b.unicode() - '0');
    }
    const QDate date(2000 + v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

bool markUnreadable(const QString &fileName)
{
    if (unreadableNames().contains(fileName))
        return false;
    unreadableNames().insert(fileName);
    return true;
}

void clearUnreadable(const QString &fileName)
{
    unreadableNames().remove(fileName);
}

bool isMarkedUnreadable(const QString &fileName)
{
    return unreadableNames().contains(fileName);
}

OutputListing listOutputDir(int processMode)
{
    OutputListing result;
    const QString dir = State.pathOut();
    // One listing serves every pattern, and tells which send records are there (no record
    // file is opened for a telegram without one).
    QStringList regular;
    QSet<QString> records;
    listRegularFiles(dir, regular, records);
    const bool anyUnreadable = !unreadableNames().isEmpty();

    const bool direct = processMode == 2;
    // The letter at position 8 of each pattern: CKS and SKK "с" (Cyrillic), "u", "q"; direct
    // "u", "q", "g". CKS and SKK have a fourth pattern, "????????????.b*".
    const QString letters = direct ? QStringLiteral("uqg") : QStringLiteral("сuq");
    // Rows come out group by group in the order of the letters, so the group counts before the
    // name in sorting. The last group stays empty in direct mode.
    QList<QString> groups[4];
    for (const QString &name : qAsConst(regular)) {
        if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".dat")))
            continue;
        if (direct) {
            if (name.size() != 26 || name.at(12) != QLatin1Char('.')
                || name.at(19) != QLatin1Char('_'))
                continue;
            const int g = letters.indexOf(name.at(8));
            if (g >= 0)
                groups[g] << name;
            continue;
        }
        if (name.size() == 12) {
            const int g = letters.indexOf(name.at(8));
            if (g >= 0)
                groups[g] << name;
        } else if (name.size() > 13 && name.at(12) == QLatin1Char('.')
                   && name.at(13) == QLatin1Char('b')) {
            groups[3] << name;
        }
    }
    // The number runs on across the groups and both lists, so a failed row leaves a gap in the
    // queue's numbers.
    int position = 0;
    for (QList<QString> &group : groups) {
        if (direct)
            // By extension (the send-after time), then by name.
            std::sort(group.begin(), group.end(), [](const QString &a, const QString &b) {
                // Fixed-width fields from year down to second make text order the same as time
                // order.
                const int c = QStringRef(&a, 13, 13).compare(QStringRef(&b, 13, 13));
                return c != 0 ? c < 0 : a < b;
            });
        else
            std::sort(group.begin(), group.end());
        for (const QString &name : group) {
            CTableViewModelItem_Send row;
            row.index = CUtils::StringNNN(position++);
            row.fileName = name;
            bool failed = false;
            if (direct) {
                row.fileInfo = CFileInfo();
                // A time that does not parse stays invalid, and the row is listed all the same.
                row.fileInfo.startTime = sendAfterTime(name);
            } else {
                if (!records.isEmpty() && records.contains(name + QStringLiteral(".dat")))
                    row.loadFromFile();
                else
                    row.fileInfo.setDefaults();
                if (name.indexOf(QLatin1String(".b"), 1) > 0) {
                    row.fileInfo.bad = true;
                    failed = true;
                }
                // In mode 1 a telegram with no tries left counts as failed even when its name is
                // not a ".b" one.
                if (processMode == 1 && row.fileInfo.tries <= 0)
                    failed = true;
            }
            // A marked file is opened again on each listing. Once that works the mark is dropped,
            // and the file returns to the queue unless a reason above keeps it failed.
            if (anyUnreadable && isMarkedUnreadable(name)) {
                if (fileReads(dir + QLatin1Char('/') + name))
                    clearUnreadable(name);
                else
                    failed = true;
            }
            (failed ? result.failed : result.queue) << row;
        }
    }
    return result;
}
