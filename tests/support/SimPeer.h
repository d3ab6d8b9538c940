#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// A test peer from tools/sim run as a child process ("python3 script args", or a compiled
// peer by itself; unbuffered, UTF-8, its stderr passed through to the test's). Its first
// stdout line (a pty path or "PORT <n>") is the endpoint; every further line is kept, as
// written, for the test.
//
//   SimPeer peer(LORVI_SIM_DIR "/vd3", {"--free", "5"});
//   QVERIFY2(peer.start(), qPrintable(peer.errorText()));
//   ... peer.endpoint() ...
//   QVERIFY(peer.waitForLine("rx 69"));
//
// Lines can be searched from an index (waitForLine) or in order with a cursor (waitLine,
// linesFrom, skipToEnd). While waiting it runs the caller's event loop, so queued signals
// keep arriving.
class SimPeer
{
public:
    SimPeer(const QString &script, const QStringList &args = {});
    ~SimPeer();

    SimPeer(const SimPeer &) = delete;
    SimPeer &operator=(const SimPeer &) = delete;

    // Arguments for the next start().
    void setArguments(const QStringList &args);
    // The line stop() writes first; empty: stop() kills the peer at once.
    void setQuitCommand(const QString &line);

    // Starts the peer and waits for the first stdout line.
    bool start(int timeoutMs = 10000);
    // The first stdout line, trimmed.
    QString endpoint() const;
    // n of a first line "PORT <n>", else 0.
    int port() const;
    // Writes one command line to the peer's stdin.
    void command(const QString &line);

    // Waits until a line (after the first) begins with prefix, searching from line index
    // `from` on; the matching line is stored in *line and its index in *index.
    bool waitForLine(const QString &prefix, int timeoutMs = 5000, int from = 0,
                     QString *line = nullptr, int *index = nullptr);
    // The next line after the cursor that begins with prefix; the cursor moves past it.
    // Empty on time-out.
    QString waitLine(const QString &prefix, int timeoutMs = 5000);
    // Lines after the cursor that begin with prefix, reading what has come meanwhile.
    QStringList linesFrom(const QString &prefix);
    // Moves the cursor past every line read so far.
    void skipToEnd();

    // Runs the event loop and reads output for ms milliseconds.
    void pump(int ms);
    // Runs the event loop and reads output until done() holds (true) or timeoutMs passed.
    bool pumpUntil(const std::function<bool()> &done, int timeoutMs);
    // Lines after the first, so far.
    QStringList lines();
    // Hex bytes of every "rx HH" line, joined by blanks ("5d 42 01 ...").
    QString rxHex();
    // Asks the peer to quit, then terminates / kills it if needed. A peer that reported a
    // violation of its protocol ("violation ..." lines) fails the running test here, unless
    // the test expects it.
    void stop(int timeoutMs = 3000);
    // Lines "violation ..." so far.
    QStringList violations();
    void expectViolations(bool expected = true);
    bool isRunning() const;
    // Text as the peers write it on their event lines: characters below 0x20 and the
    // backslash as \xNN.
    static QString escaped(const QString &text);
    QString errorText() const;
    QProcess &process();

private:
    void stopProcess(int timeoutMs);
    void readOutput();
    int findLine(const QString &prefix, int from);

    QString m_script;
    QStringList m_args;
    QString m_quit = QStringLiteral("quit");
    QProcess m_process;
    QString m_endpoint;
    QStringList m_lines;
    QByteArray m_partial;
    QString m_error;
    int m_cursor = 0;
    bool m_haveEndpoint = false;
    bool m_violationsExpected = false;
    bool m_violationsReported = false;
};
