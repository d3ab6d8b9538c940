#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

// Kinds of protocol text. Inside a protocol line the characters with these codes are type
// marks: each one says what kind the text after it is, up to the next mark.
enum ProtocolTypes {
    ProtocolRX = 1,    // received text
    ProtocolTX = 2,    // transmitted text
    ProtocolInfo = 3,  // information line
    ProtocolError = 4  // error line
};

// The day's protocol: traffic of the line and time-stamped service lines, kept as a list of
// lines in memory and mirrored to one file per day in the protocol directory.
class CProtocol : public QObject
{
    Q_OBJECT

public:
    explicit CProtocol(QObject *parent = nullptr);
    ~CProtocol() override;

    QString fileName;        // path of the day file
    QFile file;              // the day file while it is kept open
    bool rewriteAll = false; // the next Save writes the whole file anew, then closes it
    bool flushPending = false; // the next Save flushes the file kept open
    QStringList lines;       // the day's protocol lines; readers use it in place, never write it
    QString cachedLine;      // service line held back while a data line is in progress
    int cachedType = 0;      // its type, 0 when none is held back
    int newLines = 0;        // lines started by add since the last notification
    int lineWidthLimit = 0;  // visible characters per data line before it wraps; 0: no wrap

    void setFileDate(const QDate &date);
    void Load();
    void Save();
    void add(const QString &text, ProtocolTypes type);
    void addServiceString(const QString &text, ProtocolTypes type);
    void addCacheServiceString(const QString &text, ProtocolTypes type, bool cache);

    // Visible characters of a protocol line: all but the marks 1 and 2, "|", "#", "&", the
    // double quote, "<" and ">".
    static int visibleLength(const QString &line);

    // The day file of a date: the protocol directory, "yyyyMMdd" and ".prt".
    static QString dayFileName(const QDate &date);
    // Lines of a day file's content: each decoded as UTF-8 up to a NUL byte and trimmed.
    static QStringList parseDayFile(const QByteArray &data);

    // Counts replacements of the line list: Load, and changes made to the list from outside
    // (looked for on each call). Within one generation the list only grows at its end.
    quint64 generation();
    // pathUnusable was emitted and no write has succeeded since.
    bool pathFailing() const { return pathReported; }

signals:
    void Changed();
    void NewLine();
    // The day file could not be written because its path is unusable (the directory is
    // missing or not writable, or the name is taken by something else); once until a write
    // succeeds again. The lines stay in memory and go to the file with the next save that can
    // write it.
    void pathUnusable(const QString &fileName);

private:
    // What is known of the last line, kept up to date so that adding text never scans the day.
    void syncLastLine();
    void appendToLast(const QString &s);
    void appendLine(const QString &s);

    bool writeAll();                  // whole file through a temporary file and rename
    bool appendTail(bool keepOpen);   // what the file does not hold yet
    void closeFile();
    void writeFailedNow();

    int lastVisible = 0;        // visible characters of the last line
    int lastMark = 0;           // last type mark in the last line (0: none)
    int trackedCount = 0;       // lines.size() when the two above were computed
    int trackedLastSize = 0;    // size of the last line then
    quint64 generationCount = 0;

    QString tail;               // joined text not yet in the file
    bool fileInSync = false;    // the file holds exactly the joined lines minus tail
    QString syncedName;         // the file the above refers to
    qint64 writtenBytes = 0;    // size of the file as written by us
    bool writeFailed = false;   // the last write to the file failed (reported once)
    bool pathReported = false;  // pathUnusable emitted since the last good write
    bool unsaved = false;       // the lines hold more than the file has been given
};

extern CProtocol Log;
