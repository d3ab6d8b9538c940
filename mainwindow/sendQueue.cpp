#include "mainwindow/sendQueue.h"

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

void put(CTableViewModel_Send &model, const CTableViewModelItem_Send &row)
{
    if (model.unCheckItem(row))
        model.update(row);
    else
        model.append(row);
}

} // namespace

int rescanSendLists(CTableViewModel_Send &queue, CTableViewModel_Send &failed, int processMode)
{
    queue.setChecked();
    failed.setChecked();
    const OutputListing listing = listOutputDir(processMode);
    for (const CTableViewModelItem_Send &row : listing.queue)
        put(queue, row);
    for (const CTableViewModelItem_Send &row : listing.failed)
        put(failed, row);
    queue.deleteChecked();
    failed.deleteChecked();
    // Both lists in listing order (a file listed before the ones already shown comes before
    // them), then the queue in the order the procedure takes it.
    queue.arrange(namesOf(listing.queue));
    failed.arrange(namesOf(listing.failed));
    queue.sortValues();
    return listing.queue.size() + listing.failed.size();
}
