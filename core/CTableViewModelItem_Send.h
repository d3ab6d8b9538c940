#pragma once

#include "core/CFileInfo.h"

#include <QString>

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
};
