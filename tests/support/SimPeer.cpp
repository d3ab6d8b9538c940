/*
 * Runs a child process and turns its stdout into an endpoint and a list of lines. Whatever waits
 * or searches goes through readOutput(), which alone splits the bytes into lines; the waiting
 * methods repeat pump() and a search until a match or the time limit. start() must succeed before
 * endpoint() means anything, and it clears what the previous run left. stop() ends the process
 * first and only then judges the violations it reported.
 */
#include "tests/support/SimPeer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtTest>

SimPeer::SimPeer(const QString &script, const QStringList &args)
    : m_script(script)
    , m_args(args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Python buffers stdout in blocks when it goes to a pipe; without this the first line could
    // stay in the child while start() waits for it.
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimPeer::~SimPeer()
{
    stop();
}

QString SimPeer::escaped(const QString &text)
{
    QString r;
    for (const QChar c : text) {
        // A line feed becomes \x0A and a backslash \x5C, so an escaped text stays on one line and
        // its own backslashes can't be taken for escapes.
        if (c.unicode() < 0x20 || c == QLatin1Char('\\'))
            r += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            r += c;
    }
    return r;
}

void SimPeer::setArguments(const QStringList &args)
{
    m_args = args;
}

void SimPeer::setQuitCommand(const QString &line)
{
    m_quit = line;
}

bool SimPeer::start(int timeoutMs)
{
    // Only the results of a run are reset; the arguments, the quit command and the expectation of
    // violations carry over to the next start.
    m_lines.clear();
    m_partial.clear();
    m_endpoint.clear();
    m_error.clear();
    m_cursor = 0;
    m_haveEndpoint = false;
    m_violationsReported = false;
    // A compiled peer (an ELF executable) runs as it is, a script through python3.
    QFile peerFile(m_script);
    // The literal is split because 'E' is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    const bool native = peerFile.open(QIODevice::ReadOnly) && peerFile.read(4) == "\x7f" "ELF";
    if (native)
        m_process.start(m_script, m_args);
    else
        m_process.start(QStringLiteral("python3"), QStringList{m_script} + m_args);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start ") + m_script + QStringLiteral(": ")
            + m_process.errorString();
        return false;
    }
    // The limit counts anew here, so a start can take up to about twice timeoutMs.
    QElapsedTimer t;
    t.start();
    while (!m_haveEndpoint && t.elapsed() < timeoutMs) {
        if (m_process.state() != QProcess::Running) {
            // A peer that has ended may have left its first line in the pipe, so read once more
            // before giving up.
            readOutput();
            break;
        }
        m_process.waitForReadyRead(20);
        readOutput();
    }
    if (!m_haveEndpoint) {
        m_error = QStringLiteral("no first line from ") + m_script
            + (m_process.state() == QProcess::Running
                   ? QStringLiteral(" within %1 ms").arg(timeoutMs)
                   : QStringLiteral("; it ended with code %1 (its stderr is above)")
                         .arg(m_process.exitCode()));
        return false;
    }
    return true;
}

QString SimPeer::endpoint() const
{
    return m_endpoint;
}

int SimPeer::port() const
{
    const QLatin1String tag("PORT ");
    return m_endpoint.startsWith(tag) ? m_endpoint.mid(tag.size()).toInt() : 0;
}

void SimPeer::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(1000);
}

void SimPeer::readOutput()
{
    m_partial += m_process.readAllStandardOutput();
    int nl;
    // Bytes wait in m_partial until their newline comes, so a line or a UTF-8 character cut
    // between two reads is decoded whole. "PORT 50" followed by "01\nrx 69\n" gives the endpoint
    // "PORT 5001" and one line, "rx 69". An unfinished last line is not listed.
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        QByteArray raw = m_partial.left(nl);
        m_partial.remove(0, nl + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (!m_haveEndpoint) {
            m_endpoint = QString::fromUtf8(raw).trimmed();
            m_haveEndpoint = true;
        } else {
            m_lines.append(QString::fromUtf8(raw));
        }
    }
}

void SimPeer::pump(int ms)
{
    QElapsedTimer t;
    t.start();
    // At least one pass is made, so pump(0) still delivers pending events and reads output.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(5);
        readOutput();
    } while (t.elapsed() < ms);
}

bool SimPeer::pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        pump(20);
    }
    return true;
}

int SimPeer::findLine(const QString &prefix, int from)
{
    readOutput();
    for (int i = qMax(0, from); i < m_lines.size(); ++i) {
        if (m_lines.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

bool SimPeer::waitForLine(const QString &prefix, int timeoutMs, int from, QString *line, int *index)
{
    QElapsedTimer t;
    t.start();
    int at;
    // Each round searches again from the same index and leaves the cursor alone; lines that came
    // before the call can match too.
    while ((at = findLine(prefix, from)) < 0) {
        if (t.elapsed() >= timeoutMs)
            return false;
        pump(10);
    }
    if (line)
        *line = m_lines.at(at);
    if (index)
        *index = at;
    return true;
}

QString SimPeer::waitLine(const QString &prefix, int timeoutMs)
{
    QString line;
    int at = -1;
    if (!waitForLine(prefix, timeoutMs, m_cursor, &line, &at))
        return QString();
    // The cursor also passes the lines that did not match: with "rx 01", "st A", "rx 02", waiting
    // for "st" sets it to 2, and a following wait for "rx" finds "rx 02". On a time-out it stays
    // put.
    m_cursor = at + 1;
    return line;
}

QStringList SimPeer::linesFrom(const QString &prefix)
{
    readOutput();
    QStringList out;
    // The cursor does not move, so a second call returns these lines again.
    for (int i = m_cursor; i < m_lines.size(); ++i) {
        if (m_lines.at(i).startsWith(prefix))
            out.append(m_lines.at(i));
    }
    return out;
}

void SimPeer::skipToEnd()
{
    readOutput();
    m_cursor = m_lines.size();
}

QStringList SimPeer::lines()
{
    readOutput();
    return m_lines;
}

QString SimPeer::rxHex()
{
    readOutput();
    QStringList bytes;
    // Covers the whole run, whatever the cursor has passed.
    for (const QString &l : qAsConst(m_lines)) {
        if (l.startsWith(QLatin1String("rx ")))
            bytes.append(l.mid(3));
    }
    return bytes.join(QLatin1Char(' '));
}

QStringList SimPeer::violations()
{
    readOutput();
    return m_lines.filter(QRegularExpression(QStringLiteral("^violation ")));
}

void SimPeer::expectViolations(bool expected)
{
    m_violationsExpected = expected;
}

void SimPeer::stop(int timeoutMs)
{
    // The process ends first so that violations written while it quits are counted as well.
    stopProcess(timeoutMs);
    const QStringList seen = violations();
    if (!seen.isEmpty() && !m_violationsExpected && !m_violationsReported) {
        // Set before failing, so that the stop() in the destructor does not report the same run
        // twice.
        m_violationsReported = true;
        const QByteArray text = (m_script + QStringLiteral(": ") + seen.join(QStringLiteral("; "))).toLocal8Bit();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    }
}

void SimPeer::stopProcess(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning) {
        readOutput();
        return;
    }
    if (m_quit.isEmpty()) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
        readOutput();
        return;
    }
    command(m_quit);
    // Closing stdin also gives an end of file to a peer that reads on after the quit line. If it
    // is still there after timeoutMs, terminate and then kill get a second each.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.terminate();
        if (!m_process.waitForFinished(1000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    readOutput();
}

bool SimPeer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString SimPeer::errorText() const
{
    return m_error;
}

QProcess &SimPeer::process()
{
    return m_process;
}
