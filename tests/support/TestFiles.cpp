/*
 * Reads, writes and dates files for tests, and takes single values out of protocol text and ini
 * files. Failure of a read, write or dating is mostly told through the return value. The text from
 * protocolFilesText can be handed to serviceLineSeconds.
 */
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <utime.h>

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeWholeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // The size check catches a short write, and flush() brings out an error that appears only when
    // QFile's buffer goes to the system.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

bool ageFile(const QString &path, int ageSeconds)
{
    const auto t = static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - ageSeconds);
    const utimbuf times = {t, t};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

bool writeAgedFile(const QString &path, const QByteArray &content, int ageSeconds)
{
    // Ageing comes second, since writing sets the modification time to now.
    return writeWholeFile(path, content) && ageFile(path, ageSeconds);
}

QString protocolFilesText(const QString &dir)
{
    QString all;
    const QDir prt(dir + QStringLiteral("/prt"));
    for (const QString &name : prt.entryList({QStringLiteral("*.prt")}, QDir::Files, QDir::Name)) {
        QFile f(prt.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

QList<int> serviceLineSeconds(const QString &protocol, const QString &text)
{
    QList<int> at;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d) ") + QRegularExpression::escape(text))
            .globalMatch(protocol);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // 01:02:03 gives 3600 + 120 + 3 = 3723.
        at << m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    }
    return at;
}

QVariant stateFileValue(const QString &dir, const QString &key)
{
    return QSettings(dir + QStringLiteral("/lorvi_state.ini"), QSettings::IniFormat).value(key);
}

QVariant iniFileValueOnDisk(const QString &path, const QString &key)
{
    // QSettings objects on the same file share cached values within a process, so each call needs
    // a new name: the first copy of a.ini is a.ini.read-1, the next a.ini.read-2.
    static int copies = 0;
    const QString copy = path + QStringLiteral(".read-%1").arg(++copies);
    if (!QFile::copy(path, copy))
        return QVariant();
    // The temporary QSettings is gone at the end of this statement, before its file is removed.
    const QVariant v = QSettings(copy, QSettings::IniFormat).value(key);
    QFile::remove(copy);
    return v;
}
