/*
 * Carries stop signals from the handler, where hardly any call is allowed, to the Qt event loop.
 * The handler writes the signal's number as one byte into a pipe, the notifier wakes readPipe(),
 * and that emits received() for each byte. The write end is a global because a signal handler gets
 * no object.
 */
#include "platform/CStopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int stopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// -1 means no pipe: the handler then does nothing, and install() takes another value as a sign
// that an instance is active.
volatile sig_atomic_t pipeWriteFd = -1;

// Async-signal-safe: one write into a non-blocking pipe, errno kept. A full pipe drops the
// byte; the ones already in it are enough to start the close.
extern "C" void onStopSignal(int signo)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const int fd = pipeWriteFd;
    if (fd >= 0) {
        const unsigned char b = static_cast<unsigned char>(signo);
        const ssize_t n = ::write(fd, &b, 1);
        (void)n;
    }
    errno = saved;
}

} // namespace

CStopSignals::CStopSignals(QObject *parent) : QObject(parent) {}

CStopSignals::~CStopSignals()
{
    if (!m_installed)
        return;
    // The default actions come back before the pipe closes; otherwise a late signal could write to
    // a closed or reused descriptor.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int signo : stopSignals)
        ::sigaction(signo, &dfl, nullptr);
    const int fd = pipeWriteFd;
    pipeWriteFd = -1;
    ::close(fd);
    ::close(m_readFd);
}

bool CStopSignals::install()
{
    if (m_installed || pipeWriteFd >= 0)
        return false;
    int fds[2];
    // Non-blocking at both ends: the handler must not hang on a full pipe, nor readPipe() on an
    // empty one.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_readFd = fds[0];
    pipeWriteFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CStopSignals::readPipe);

    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // Set before the handlers go in, so the destructor restores and closes even if one of the
    // calls below fails.
    m_installed = true;
    for (int signo : stopSignals)
        if (::sigaction(signo, &sa, nullptr) != 0)
            return false;
    return true;
}

QString CStopSignals::name(int signo)
{
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("сигнал %1").arg(signo);
    }
}

void CStopSignals::readPipe()
{
    unsigned char buf[16];
    for (;;) {
        const ssize_t n = ::read(m_readFd, buf, sizeof buf);
        // An empty pipe gives -1 here, which ends the loop once all waiting bytes are emitted.
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(buf[i]);
    }
}
