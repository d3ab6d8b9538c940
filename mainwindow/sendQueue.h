#pragma once

#include <QByteArray>
#include <QString>

class CFileInfo;
class CTableViewModel_Send;

// The output directory rescan without widgets: both send lists resynchronised with one listing
// of the output directory for the running procedure (rows kept by file name, new ones added,
// vanished ones removed); the failed list in listing order, the queue in the order the queue's
// sort (CTableViewModel_Send::sortValues) makes of the listing order. Returns the number of
// files listed.
int rescanSendLists(CTableViewModel_Send &queue, CTableViewModel_Send &failed, int processMode);

// A new telegram file (and record, if any) in the output directory under today's name with the
// first free number after the last one used; the last number used follows. False when nothing
// was written.
bool writeNextOutgoingFile(const QString &letter, const QString &suffix, const QByteArray &data,
                           const CFileInfo *record);
