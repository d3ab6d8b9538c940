#pragma once

#include "mainwindow/CTableViewModel_Send.h"

// The failed sends: the queue's columns with "Неудачные" as the first caption. It keeps the
// order of the scan (the main window never sorts it).
class CTableViewModel_SendBad : public CTableViewModel_Send
{
    Q_OBJECT

public:
    explicit CTableViewModel_SendBad(QObject *parent);
    ~CTableViewModel_SendBad() override;

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};
