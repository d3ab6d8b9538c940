#pragma once

#include <QString>
#include <QTime>

// One telegram file of a day's input or output list.
class CTableViewModelItem_IO
{
public:
    bool newFlag = false; // the file was marked new when the row was made
    bool checked = false; // resync mark
    QString index;        // position in the directory listing, three digits; not shown
    QTime time;           // time of day of the file's creation (PC clock); null until set
    QString fileName;     // name in the directory, without a path

    // New by the mark or by the name ending Options.newFileMark.
    bool isNew() const;
    // The name ends with Options.printedFileMark.
    bool isPrinted() const;

    // Widths of the three columns in characters.
    static const int columnWidth[3];
};
