#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTime>

// One file found by a search over the dated input and output directories.
class CTableViewModelItem_SearchResult
{
public:
    bool incoming = false; // found among the received telegrams ("Вх"), else sent ("Исх")
    QDate date;            // the day of the dated directory
    QTime time;            // time of day of the file's creation (PC clock)
    QString fileName;      // name without a path
    QString dirPath;       // the dated directory; dirPath + separator + fileName is the file

    bool operator==(const CTableViewModelItem_SearchResult &o) const
    {
        return incoming == o.incoming && date == o.date && time == o.time
            && fileName == o.fileName && dirPath == o.dirPath;
    }
};

Q_DECLARE_METATYPE(CTableViewModelItem_SearchResult)
Q_DECLARE_METATYPE(QList<CTableViewModelItem_SearchResult>)
