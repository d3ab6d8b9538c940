#include "core/CTableViewModelItem_Send.h"

#include "core/CState.h"
#include "core/globals.h"

#include <QDir>

bool CTableViewModelItem_Send::loadFromFile()
{
    return fileInfo.Load(State.pathOut() + QDir::separator() + fileName);
}

LORVI_GLOBAL(LORVI_ORDER_SEND_TABLEDATA) TABLE_DATA CTableViewModelItem_Send::tableData[3] = {
    {2, {17, 8}, {QStringLiteral("Файл"), QStringLiteral("-")}},
    {6,
     {17, 2, 9, 9, 16, 50},
     {QStringLiteral("Файл"), QStringLiteral("-"), QStringLiteral("Абонент"),
      QStringLiteral("Попыток"), QStringLiteral("Время начала"), QStringLiteral("Информация")}},
    {2, {27, 8}, {QStringLiteral("Файл"), QStringLiteral("-")}},
};
