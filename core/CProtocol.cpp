#include "core/CProtocol.h"

#include "core/COptions.h"
#include "core/CState.h"
#include "core/CTime.h"
#include "core/CUtils.h"
#include "core/telegramFiles.h"
#include "core/globals.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <cstring>

LORVI_GLOBAL(LORVI_ORDER_LOG) CProtocol Log;

namespace {

// Not counted as visible: the marks of received and transmitted text, register and line marks.
inline bool isHidden(QChar ch)
{
    const ushort u = ch.unicode();
    return u == ProtocolRX || u == ProtocolTX || CUtils::isRegister(ch);
}

int lastMarkOf(const QString &line)
{
    for (int i = line.size() - 1; i >= 0; --i) {
        const ushort u = line.at(i).unicode();
        if (u < 10)
            return u;
    }
    return 0;
}

// Text stored as data or service text never carries control characters of its own: carriage
// return and line feed become "<" and ">", anything else below 0x20 a blank. So nothing from
// the line or a peer can act as a type mark or split a line of the day file.
inline QChar cleanChar(QChar ch)
{
    const ushort u = ch.unicode();
    if (u >= 0x20)
        return ch;
    if (u == '\r')
        return QLatin1Char('<');
    if (u == '\n')
        return QLatin1Char('>');
    return QLatin1Char(' ');
}

// The directory is there and writable, and the name is free or a writable file.
bool pathUsable(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo dir(file.absolutePath());
    if (!dir.isDir() || !dir.isWritable())
        return false;
    return !file.exists() || (file.isFile() && file.isWritable());
}

} // namespace

CProtocol::CProtocol(QObject *parent) : QObject(parent), fileName(QStringLiteral("startup.prt")) {}

CProtocol::~CProtocol()
{
    if (file.isOpen())
        file.close();
}

int CProtocol::visibleLength(const QString &line)
{
    int n = 0;
    for (const QChar ch : line)
        if (!isHidden(ch))
            ++n;
    return n;
}

QString CProtocol::dayFileName(const QDate &date)
{
    return State.pathPrt() + QDir::separator() + date.toString(QStringLiteral("yyyyMMdd"))
           + QStringLiteral(".prt");
}

QStringList CProtocol::parseDayFile(const QByteArray &raw)
{
    QStringList out;
    int pos = 0;
    const int size = raw.size();
    while (pos < size) {
        int end = raw.indexOf('\n', pos);
        if (end < 0)
            end = size;
        const char *begin = raw.constData() + pos;
        const void *nul = std::memchr(begin, '\0', size_t(end - pos));
        const int len = nul ? int(static_cast<const char *>(nul) - begin) : end - pos;
        out.append(QString::fromUtf8(begin, len).trimmed());
        pos = end + 1;
    }
    return out;
}

quint64 CProtocol::generation()
{
    syncLastLine();
    return generationCount;
}

void CProtocol::setFileDate(const QDate &date)
{
    fileName = dayFileName(date);
}

void CProtocol::syncLastLine()
{
    const int count = lines.size();
    const int lastSize = count ? lines.constLast().size() : 0;
    if (count == trackedCount && lastSize == trackedLastSize)
        return;
    // The list was changed from outside: take the last line as it is now, and let the next
    // save write the whole file again.
    ++generationCount;
    const QString last = count ? lines.constLast() : QString();
    lastVisible = visibleLength(last);
    lastMark = lastMarkOf(last);
    trackedCount = count;
    trackedLastSize = lastSize;
    fileInSync = false;
    unsaved = true;
    tail.clear();
}

void CProtocol::appendToLast(const QString &s)
{
    lines.last().append(s);
    tail.append(s);
    for (const QChar ch : s) {
        if (!isHidden(ch))
            ++lastVisible;
        if (ch.unicode() < 10)
            lastMark = ch.unicode();
    }
    trackedLastSize += s.size();
}

void CProtocol::appendLine(const QString &s)
{
    if (!lines.isEmpty())
        tail.append(QLatin1Char('\n'));
    lines.append(s);
    tail.append(s);
    lastVisible = visibleLength(s);
    lastMark = lastMarkOf(s);
    trackedCount = lines.size();
    trackedLastSize = s.size();
}

void CProtocol::add(const QString &text, ProtocolTypes type)
{
    syncLastLine();
    const QChar mark(static_cast<ushort>(type));
    for (const QChar raw : text) {
        const QChar ch = cleanChar(raw);
        if (lines.isEmpty()) {
            appendLine(QString(mark) + ch);
        } else if (lineWidthLimit != 0 && lastVisible > lineWidthLimit) {
            appendLine(QString(mark) + ch);
            ++newLines;
            continue;
        } else {
            QString piece;
            if (lastMark != type)
                piece.append(mark);
            piece.append(ch);
            appendToLast(piece);
        }
        if (ch == QLatin1Char('>')) {
            if (cachedType != 0) {
                addServiceString(cachedLine, static_cast<ProtocolTypes>(cachedType));
                cachedType = 0;
            } else {
                appendLine(QString());
                ++newLines;
            }
        }
    }
    if (newLines != 0) {
        newLines = 0;
        emit NewLine();
    } else {
        emit Changed();
    }
    Save();
}

void CProtocol::addServiceString(const QString &text, ProtocolTypes type)
{
    syncLastLine();
    QString line;
    line.reserve(text.size() + 1);
    line.append(QChar(static_cast<ushort>(type)));
    for (const QChar ch : text)
        line.append(cleanChar(ch));

    if (!lines.isEmpty() && lines.constLast().isEmpty())
        appendToLast(line);
    else
        appendLine(line);
    appendLine(QString());
    newLines = 0;
    emit NewLine();
    Save();
}

void CProtocol::addCacheServiceString(const QString &text, ProtocolTypes type, bool cache)
{
    const QString line = Time.strHH_MM_SS + QLatin1Char(' ') + text;
    if (cachedType != 0) {
        addServiceString(cachedLine, static_cast<ProtocolTypes>(cachedType));
        addServiceString(line, type);
        cachedType = 0;
        return;
    }
    if (!cache || (!lines.isEmpty() && lines.constLast().isEmpty())) {
        addServiceString(line, type);
        return;
    }
    cachedLine = line;
    cachedType = type;
}

void CProtocol::Load()
{
    syncLastLine();
    // What the file being left does not hold yet goes there first.
    if (!lines.isEmpty() && (unsaved || !tail.isEmpty()))
        Save();
    closeFile();

    setFileDate(Time.date);
    lines.clear();
    tail.clear();
    unsaved = false;

    QByteArray raw;
    bool exists = false;
    QFile in(fileName);
    if (in.open(QIODevice::ReadOnly)) {
        raw = in.readAll();
        exists = in.error() == QFileDevice::NoError;
        in.close();
    }
    if (exists)
        lines = parseDayFile(raw);
    else
        raw.clear();

    // A file that already holds exactly these lines is only appended to from here on.
    syncedName = fileName;
    fileInSync = exists && lines.join(QLatin1Char('\n')).toUtf8() == raw;
    writtenBytes = raw.size();

    const QString last = lines.isEmpty() ? QString() : lines.constLast();
    lastVisible = visibleLength(last);
    lastMark = lastMarkOf(last);
    trackedCount = lines.size();
    trackedLastSize = last.size();
    ++generationCount;

    emit Changed();
}

void CProtocol::closeFile()
{
    if (!file.isOpen())
        return;
    const bool ok = file.flush();
    file.close();
    if (!ok)
        writeFailedNow();
}

void CProtocol::writeFailedNow()
{
    // The next save writes the whole file, so no tail needs keeping meanwhile.
    fileInSync = false;
    unsaved = true;
    tail.clear();
    if (file.isOpen())
        file.close();
    if (!writeFailed)
        qWarning("protocol file %s not written", qPrintable(fileName));
    writeFailed = true;
    // A full disk is told by what it stops; a path that cannot serve at all, here.
    if (!pathReported && !pathUsable(fileName)) {
        pathReported = true;
        emit pathUnusable(fileName);
    }
}

bool CProtocol::writeAll()
{
    closeFile();
    const QByteArray data = lines.join(QLatin1Char('\n')).toUtf8();
    if (!saveWholeFile(fileName, data)) {
        writeFailedNow();
        return false;
    }
    syncedName = fileName;
    fileInSync = true;
    writtenBytes = data.size();
    tail.clear();
    writeFailed = false;
    pathReported = false;
    unsaved = false;
    return true;
}

bool CProtocol::appendTail(bool keepOpen)
{
    if (tail.isEmpty() && !keepOpen)
        return true;
    if (!file.isOpen()) {
        file.setFileName(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            writeFailedNow();
            return false;
        }
    }
    if (!tail.isEmpty()) {
        const QByteArray data = tail.toUtf8();
        if (file.write(data) != data.size()) {
            writeFailedNow();
            return false;
        }
        writtenBytes += data.size();
        tail.clear();
    }
    unsaved = false;
    return true;
}

void CProtocol::Save()
{
    syncLastLine();
    const bool noClose = Options.protocolFileNoClose;
    if (file.isOpen() && (!noClose || file.fileName() != fileName))
        closeFile();
    if (syncedName != fileName)
        fileInSync = false;

    if (rewriteAll) {
        rewriteAll = false;
        flushPending = false;
        writeAll();
        return;
    }

    bool ok = true;
    // The file is appended to only while it holds exactly what was written to it.
    if (!fileInSync || (!file.isOpen() && QFileInfo(fileName).size() != writtenBytes))
        ok = writeAll();
    if (ok)
        ok = appendTail(noClose);

    if (noClose) {
        if (flushPending && file.isOpen() && !file.flush())
            writeFailedNow();
        flushPending = false;
    } else {
        closeFile();
    }
}
