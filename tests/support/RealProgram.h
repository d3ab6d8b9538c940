#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

// The real program, run offscreen on a working directory of its own ("-d=dir") with its error
// output passed through. Killed on destruction when a failed check left it running.
//
//   RealProgram lorvi(dir);
//   QVERIFY(lorvi.start());
//   ...
//   QVERIFY(lorvi.stop());
//   QCOMPARE(lorvi.process().exitCode(), 0);
class RealProgram
{
public:
    explicit RealProgram(const QString &dir) : m_dir(dir)
    {
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    ~RealProgram()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }

    RealProgram(const RealProgram &) = delete;
    RealProgram &operator=(const RealProgram &) = delete;

    // An environment variable for the next start.
    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }

    bool start()
    {
        m_process.setProcessEnvironment(m_env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(LORVI_BINARY), {QStringLiteral("-d=") + m_dir});
        return m_process.waitForStarted(5000);
    }

    // Killed at once, as a power cut would; true when it has gone.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(10000);
    }

    // Asked to stop through its stop file "lorvi.unlck"; true when it ended in time.
    bool stop(int timeoutMs = 30000)
    {
        QFile(m_dir + QStringLiteral("/lorvi.unlck")).open(QIODevice::WriteOnly);
        return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit;
    }

    QProcess &process() { return m_process; }

private:
    QString m_dir;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QProcess m_process;
};
