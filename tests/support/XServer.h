#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// An X server of its own (Xvfb) with one screen of the given size, for as long as the object
// lives. display() is empty when Xvfb is not installed or did not start.
class XServer
{
public:
    explicit XServer(const QSize &screen = QSize(800, 600))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // Xvfb picks a free display and writes its number.
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"),
                               QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (m_process.waitForStarted(5000) && QTest::qWaitFor([this] { return m_process.canReadLine(); }, 10000))
            m_display = QStringLiteral(":") + QString::fromLatin1(m_process.readLine()).trimmed();
    }
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    QString display() const { return m_display; }
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

private:
    QProcess m_process;
    QString m_display;
};
