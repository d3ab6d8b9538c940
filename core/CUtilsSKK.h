#pragma once

#include <QString>

// Helpers of the channel-switching procedure and its address books.
class CUtilsSKK
{
public:
    // Normalises a comma-separated list of call numbers into result; returns the count of
    // segments longer than 5 characters.
    static int checkCallNumber(const QString& numbers, QString& result);
};
