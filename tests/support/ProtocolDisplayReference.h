#pragma once

#include <QStringList>

#include <vector>

// The protocol view's display lines as its build rules give them, written over the whole list
// joined with "\n", one character at a time: the filtered form (split false; lines, feeds) or
// the split form (transmitted lines in lines, received ones in rxLines). Width 0: no width cut.
// Tests compare CProtocolDisplayList's incremental lists with it.
struct ProtocolDisplayReference
{
    QStringList lines, rxLines;
    std::vector<bool> feeds, rxFeeds; // per line: a line feed of the traffic ended it
};

ProtocolDisplayReference referenceBuild(const QStringList &source, bool split, int width);
