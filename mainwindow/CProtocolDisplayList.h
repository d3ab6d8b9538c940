#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Display lines of the protocol view's filtered and split forms, made from protocol lines.
// No widgets: the view owns one and asks it to catch up with the lines it shows.
//
// The protocol lines only ever grow at their end (text appended to the last line, or new
// lines), so an update resumes where the previous one stopped and walks only the new text.
// Anything else (another list, another form or width, a new generation of the list, a list
// shorter than what was walked) starts the lists over.
class CProtocolDisplayList
{
public:
    enum Form { Filtered, Split };

    // Filtered form: its display lines. Split form: the transmitted display lines.
    QStringList filteredLines;
    // Split form: the received display lines.
    QStringList splitRxLines;
    // Per display line: a line feed of the traffic ended it (a width cut or the end of the
    // text did not).
    std::vector<bool> filteredFeeds;
    std::vector<bool> splitRxFeeds;

    // Brings the lists up to date with source in the given form; width 0 means no width cut.
    // generation tells apart successive contents of one list that were not merely appended to.
    void update(const QStringList *source, quint64 generation, Form form, int width);
    // Forgets the lists and where the walk stopped.
    void clear();

    // Text of display lines for copying. Without a selection (selStart -1) every line joined
    // with "\r\n"; otherwise the lines selStart..selEnd (selEnd brought back to the last line
    // when past it), information lines framed by "\r\n", ">" as line feed and "<" as carriage
    // return; feeds (may be null) adds the line feed a display line lost. Register characters go
    // unless showRegs. Mode 0 all kinds without their marks, 1 received only, 2 transmitted only.
    static QString selectText(const QStringList &list, const std::vector<bool> *feeds,
                              int selStart, int &selEnd, int mode, bool showRegs);

private:
    void restart(const QStringList *source, quint64 generation, Form form, int width);
    void walkFiltered(const QString &text, int from);
    void walkSplit(const QString &text, int from);
    void undoFlush();
    void flush();

    // What the lists were built from.
    const QStringList *source = nullptr;
    quint64 generation = 0;
    Form form = Filtered;
    int width = 0;

    // Where the walk stopped: the last source line walked and how much of it.
    int line = 0;
    int pos = 0;

    // Builder state between updates.
    int kind = 0;
    bool inInfo = false;
    QString cur;       // filtered line, or the transmitted line of the split form
    int curCount = 0;
    QString rx;        // received line of the split form
    int rxCount = 0;
    bool curFlushed = false; // cur was appended as the last display line by the final flush
    bool rxFlushed = false;
};
