#include "mainwindow/sendQueue.h"

#include "core/CState.h"
#include "core/CTime.h"
#include "core/outgoingFiles.h"
#include "core/telegramFiles.h"
#include "mainwindow/CTableViewModel_Send.h"

namespace {

QStringList namesOf(const QList<CTableViewModelItem_Send> &rows)
{
    QStringList names;
    names.reserve(rows.size());
    for (const CTableViewModelItem_Send &row : rows)
        names << row.fileName;
    return names;
}

// Rows still shown are replaced and unmarked; new ones are added at the end together.
void put(CTableViewModel_Send &model, const QList<CTableViewModelItem_Send> &rows)
{
    QList<CTableViewModelItem_Send> added;
    const QList<CTableViewModelItem_Send> &shown = model.rows();
    for (const CTableViewModelItem_Send &row : rows) {
        const int at = model.positionOf(row.fileName);
        if (at < 0 || !model.unCheckItem(row)) {
            added << row;
            continue;
        }
        // A row as it was needs no replacing (and no repainting).
        const CTableViewModelItem_Send &old = shown.at(at);
        if (old.index != row.index || old.fileInfo != row.fileInfo)
            model.update(row);
    }
    model.append(added);
}

} // namespace

int rescanSendLists(CTableViewModel_Send &queue, CTableViewModel_Send &failed, int processMode)
{
    queue.setChecked();
    failed.setChecked();
    const OutputListing listing = listOutputDir(processMode);
    put(queue, listing.queue);
    put(failed, listing.failed);
    queue.deleteChecked();
    failed.deleteChecked();
    // The failed list in listing order; the queue in the order its sort gives the listing
    // order (a file listed before the ones already shown comes before them). The rows are
    // moved there at once, so an unchanged directory moves none.
    QList<CTableViewModelItem_Send> order = listing.queue;
    CTableViewModelItem_Send::sortRows(order, processMode);
    queue.arrange(namesOf(order));
    failed.arrange(namesOf(listing.failed));
    return listing.queue.size() + listing.failed.size();
}

bool writeNextOutgoingFile(const QString &letter, const QString &suffix, const QByteArray &data,
                           const CFileInfo *record)
{
    const OutgoingFile file = writeOutgoingFile(State.pathOut(), Time.strYYYYMMDD, letter,
                                                State.EditorN + 1, suffix, data, record);
    if (!file.ok())
        return false;
    State.EditorN = file.number;
    return true;
}
