#pragma once

#include "core/CFileInfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// Columns of the send queue for one exchange procedure.
struct TABLE_DATA
{
    int columns;
    int columnWidth[10];   // characters
    QString columnName[10];
};

// One queued telegram file of the output directory: the row of the send queue and the unit the
// heartbeat hands to the exchange procedures.
class CTableViewModelItem_Send
{
public:
    bool checked = false;  // resync mark
    QString index;         // position in the last scan's listing, three digits
    QString fileName;      // name in the output directory, without a path
    CFileInfo fileInfo;    // the file's send record

    // Fills fileInfo from the record beside the file in the output directory; false when there
    // is none (the record's defaults stand).
    bool loadFromFile();

    // Send-queue columns by processMode (0 CKS, 1 SKK, 2 direct).
    static TABLE_DATA tableData[3];

    // Orders the send queue by the rule of processMode (row 0 is sent first): for each
    // position in turn the row the rule picks from those below is moved up to it. CKS: rows
    // without a subscriber first, of those the ones not failed; SKK: rows with a subscriber
    // first, rows with tries left before those without, then by start time; direct: by start
    // time. Rows the rule does not separate keep their order; other modes do not reorder.
    // beforeMove(from, to) and afterMove() run around each single move (a model announces it).
    static void sortRows(QList<CTableViewModelItem_Send> &rows, int processMode,
                         const std::function<void(int from, int to)> &beforeMove = nullptr,
                         const std::function<void()> &afterMove = nullptr);

    // Puts the rows into a new order by single upward moves, announced as sortRows does:
    // order[t] is the position (before the call) of the row that goes to position t; it holds
    // every position once.
    static void moveIntoOrder(QList<CTableViewModelItem_Send> &rows, const std::vector<int> &order,
                              const std::function<void(int from, int to)> &beforeMove = nullptr,
                              const std::function<void()> &afterMove = nullptr);
};
