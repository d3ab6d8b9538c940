#include "core/CTableViewModelItem_Send.h"

#include "core/CState.h"
#include "core/globals.h"

#include <QDir>

bool CTableViewModelItem_Send::loadFromFile()
{
    return fileInfo.Load(State.pathOut() + QDir::separator() + fileName);
}

void CTableViewModelItem_Send::sortRows(QList<CTableViewModelItem_Send> &rows, int processMode,
                                        const std::function<void(int, int)> &beforeMove,
                                        const std::function<void()> &afterMove)
{
    if (processMode < 0 || processMode > 2)
        return;
    const int n = rows.size();
    for (int t = 0; t < n; ++t) {
        int best = t;
        for (int j = t + 1; j < n; ++j) {
            const CFileInfo &b = rows.at(best).fileInfo;
            const CFileInfo &c = rows.at(j).fileInfo;
            if (processMode == 0) {
                if (!b.abonent.isEmpty()) {
                    if (c.abonent.isEmpty())
                        best = j;
                } else if (b.bad && !c.bad) {
                    best = j;
                }
            } else if (processMode == 1) {
                if (b.abonent.isEmpty()) {
                    if (!c.abonent.isEmpty())
                        best = j;
                } else if (c.abonent.isEmpty()) {
                    // best stays
                } else if (b.tries == 0 && c.tries != 0) {
                    best = j;
                    break;
                } else if (c.startTime < b.startTime) {
                    best = j;
                }
            } else if (c.startTime < b.startTime) {
                best = j;
            }
        }
        if (best != t) {
            if (beforeMove)
                beforeMove(best, t);
            rows.move(best, t);
            if (afterMove)
                afterMove();
        }
    }
}

LORVI_GLOBAL(LORVI_ORDER_SEND_TABLEDATA) TABLE_DATA CTableViewModelItem_Send::tableData[3] = {
    {2, {17, 8}, {QStringLiteral("Файл"), QStringLiteral("-")}},
    {6,
     {17, 2, 9, 9, 16, 50},
     {QStringLiteral("Файл"), QStringLiteral("-"), QStringLiteral("Абонент"),
      QStringLiteral("Попыток"), QStringLiteral("Время начала"), QStringLiteral("Информация")}},
    {2, {27, 8}, {QStringLiteral("Файл"), QStringLiteral("-")}},
};
