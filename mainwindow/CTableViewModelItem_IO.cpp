/*
 * Judges a row new or printed from its flag and name ending; an empty mark is skipped since every
 * name ends with it.
 */
#include "mainwindow/CTableViewModelItem_IO.h"

#include "core/COptions.h"

const int CTableViewModelItem_IO::columnWidth[3] = {8, 17, 10};

bool CTableViewModelItem_IO::isNew() const
{
    return newFlag || (!Options.newFileMark.isEmpty() && fileName.endsWith(Options.newFileMark));
}

bool CTableViewModelItem_IO::isPrinted() const
{
    return !Options.printedFileMark.isEmpty() && fileName.endsWith(Options.printedFileMark);
}
