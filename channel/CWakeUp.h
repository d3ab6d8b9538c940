#pragma once

// Ends the wait of a thread that waits for input on a descriptor: whoever gives the thread
// something to do (text to send, a command, a stop request, the heartbeat's second) signals
// it, and the thread's wait on its descriptor returns at once. Signals that come while the
// thread is busy are kept until its next wait.
class CWakeUp
{
public:
    CWakeUp();
    ~CWakeUp();
    CWakeUp(const CWakeUp &) = delete;
    CWakeUp &operator=(const CWakeUp &) = delete;

    // Any thread.
    void signal();
    // The waiting thread takes the signals that came.
    void clear();
    // Waits up to ms milliseconds for a signal (and takes it); true when one came.
    bool wait(int ms);
    // Readable while a signal waits; -1 when the system gave no descriptor.
    int fd() const { return efd; }

private:
    int efd = -1;
};
