#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// A test peer from tools/sim run as a child process. Its first stdout line (a pty path or a
// port number) is the endpoint; every further line is kept for the test to look at.
//
//   SimPeer peer(LORVI_SIM_DIR "/vd3", {"--free", "5"});
//   QVERIFY2(peer.start(), qPrintable(peer.errorText()));
//   ... peer.endpoint() ...
//   QVERIFY(peer.waitForLine("rx 69"));
//
// While waiting it runs the caller's event loop, so queued signals keep arriving.
class SimPeer
{
public:
    SimPeer(const QString &script, const QStringList &args = {});
    ~SimPeer();

    SimPeer(const SimPeer &) = delete;
    SimPeer &operator=(const SimPeer &) = delete;

    // Starts "python3 script args" and waits for the first stdout line.
    bool start(int timeoutMs = 10000);
    // The first stdout line, trimmed.
    QString endpoint() const;
    // Writes one command line to the peer's stdin.
    void command(const QString &line);
    // Waits until a line (after the first) begins with prefix, searching from line index
    // `from` on; the matching line is stored in *line and its index in *index.
    bool waitForLine(const QString &prefix, int timeoutMs = 5000, int from = 0,
                     QString *line = nullptr, int *index = nullptr);
    // Runs the event loop and reads output for ms milliseconds.
    void pump(int ms);
    // Lines after the first, so far.
    QStringList lines();
    // Hex bytes of every "rx HH" line, joined by blanks ("5d 42 01 ...").
    QString rxHex();
    // Asks the peer to quit, then terminates / kills it if needed.
    void stop(int timeoutMs = 3000);
    bool isRunning() const;
    QString errorText() const;
    QProcess &process();

private:
    void readOutput();

    QString m_script;
    QStringList m_args;
    QProcess m_process;
    QString m_endpoint;
    QStringList m_lines;
    QByteArray m_partial;
    QString m_error;
    bool m_haveEndpoint = false;
};
