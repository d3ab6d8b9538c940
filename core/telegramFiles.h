#pragma once

#include "core/CTableViewModelItem_Send.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Telegram files on disk: writing a new file so that no reader ever sees it half-written,
// moving files without replacing, reading a queued file whole, and listing the output
// directory into the send queue and the failed list.

// Moves a file; never replaces an existing target.
bool moveNoReplace(const QString &from, const QString &to);

// What a write or a move does when the target name is taken.
enum class TakenName {
    Replace,  // the new file replaces the old one
    Refuse,   // the write or move fails
    Step      // the name gets "-2", "-3", ... before the new-file mark
};

// Writes data as dir/name (+ the new-file mark "_" and the new attribute when markNew): first
// into a hidden temporary file in dir, every write checked and synced, then moved into place.
// Creates dir when missing. Returns the final path, or an empty string when nothing was written
// (no temporary file is left behind). Writes no protocol line: the caller reports. Without
// markAttribute the name mark alone marks the file new.
QString writeTelegramFile(const QString &dir, const QString &name, const QByteArray &data,
                          TakenName taken, bool markNew, bool markAttribute = true);

// Moves the file from into dir under name (+ mark when markNew); creates dir when missing;
// never replaces (taken: Refuse or Step). Returns the final path or an empty string.
QString moveTelegramFile(const QString &from, const QString &dir, const QString &name,
                         bool markNew, TakenName taken);

// Creation time of a file, or its modification time where the file system keeps none (tmpfs).
class QFileInfo;
QDateTime fileCreationTime(const QFileInfo &info);

// Reads the whole of a regular file; false when it is no regular file or cannot be opened or
// read (data then holds what was read, if anything).
bool readRegularFile(const QString &path, QByteArray &data);

// Writes data as the whole of path through a temporary file beside it, every write checked;
// false (the old file kept) when anything fails. Writes no protocol line.
bool saveWholeFile(const QString &path, const QByteArray &data);

// Reads a whole telegram file for display: UTF-8 up to the first NUL. False when it cannot
// be opened or read (text is then empty).
bool readTelegramText(const QString &path, QString &text);

// Reading a queued telegram file for sending.
enum class QueuedRead {
    Ok,          // text holds the whole file (UTF-8 up to the first NUL)
    NotYet,      // modified less than settleMs ago, or changed while it was read: try later
    Gone,        // the file is not there
    Unreadable   // it is there but cannot be read
};
QueuedRead readQueuedFile(const QString &path, QString &text, int settleMs = 2000);

// Queued files that could not be read. markUnreadable returns true the first time a name is
// marked (the caller writes its error line once); the listing puts such files into the failed
// list until they read again.
bool markUnreadable(const QString &fileName);
void clearUnreadable(const QString &fileName);
bool isMarkedUnreadable(const QString &fileName);

// The output directory (State.pathOut()) listed for the running procedure (0 CKS, 1 SKK,
// 2 direct): rows in listing order with index, fileName and fileInfo, split into the send
// queue and the failed list. Hidden names, names ending ".dat" and anything but regular files
// are never listed.
struct OutputListing
{
    QList<CTableViewModelItem_Send> queue;
    QList<CTableViewModelItem_Send> failed;
};
OutputListing listOutputDir(int processMode);
