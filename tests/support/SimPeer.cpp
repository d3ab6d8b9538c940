#include "tests/support/SimPeer.h"

#include <QCoreApplication>

SimPeer::SimPeer(const QString &script, const QStringList &args)
    : m_script(script)
    , m_args(args)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

SimPeer::~SimPeer()
{
    stop();
}

bool SimPeer::start(int timeoutMs)
{
    m_lines.clear();
    m_partial.clear();
    m_endpoint.clear();
    m_haveEndpoint = false;
    m_process.start(QStringLiteral("python3"), QStringList{m_script} + m_args);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start python3 ") + m_script + QStringLiteral(": ")
            + m_process.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (!m_haveEndpoint && t.elapsed() < timeoutMs) {
        if (m_process.state() != QProcess::Running) {
            readOutput();
            break;
        }
        m_process.waitForReadyRead(20);
        readOutput();
    }
    if (!m_haveEndpoint) {
        m_error = QStringLiteral("no first line from ") + m_script + QStringLiteral("; stderr: ")
            + QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    return true;
}

QString SimPeer::endpoint() const
{
    return m_endpoint;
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
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(nl)).trimmed();
        m_partial.remove(0, nl + 1);
        if (!m_haveEndpoint) {
            m_endpoint = line;
            m_haveEndpoint = true;
        } else {
            m_lines.append(line);
        }
    }
}

void SimPeer::pump(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(5);
        readOutput();
    } while (t.elapsed() < ms);
}

bool SimPeer::waitForLine(const QString &prefix, int timeoutMs, int from, QString *line, int *index)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        readOutput();
        for (int i = qMax(0, from); i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(prefix)) {
                if (line)
                    *line = m_lines.at(i);
                if (index)
                    *index = i;
                return true;
            }
        }
        if (t.elapsed() >= timeoutMs)
            return false;
        pump(10);
    }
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
    for (const QString &l : qAsConst(m_lines)) {
        if (l.startsWith(QLatin1String("rx ")))
            bytes.append(l.mid(3));
    }
    return bytes.join(QLatin1Char(' '));
}

void SimPeer::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("quit\n");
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
