/*
 * Replaces the first caption of the send queue and leaves other sections, roles and orientations
 * to the base class; without columns there is no caption either.
 */
#include "mainwindow/CTableViewModel_SendBad.h"

CTableViewModel_SendBad::CTableViewModel_SendBad(QObject *parent) : CTableViewModel_Send(parent)
{
}

CTableViewModel_SendBad::~CTableViewModel_SendBad() = default;

QVariant CTableViewModel_SendBad::headerData(int section, Qt::Orientation orientation,
                                             int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole
        && columnCount() > 0)
        return QStringLiteral("Неудачные");
    return CTableViewModel_Send::headerData(section, orientation, role);
}
