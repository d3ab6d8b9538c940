/*
 * Lets any thread cut short another's wait through an eventfd counter: signals add to it, and a
 * single read takes them all.
 */
#include "channel/CWakeUp.h"

#include <QThread>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CWakeUp::CWakeUp()
    : efd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CWakeUp::~CWakeUp()
{
    if (efd >= 0)
        ::close(efd);
}

void CWakeUp::signal()
{
    if (efd < 0)
        return;
    const eventfd_t one = 1;
    ssize_t r;
    do {
        // A full counter fails with EAGAIN, which ends the loop; the descriptor is already
        // readable then, so no wake-up is lost.
        r = ::write(efd, &one, sizeof one);
    } while (r < 0 && errno == EINTR);
}

void CWakeUp::clear()
{
    if (efd < 0)
        return;
    eventfd_t n;
    ssize_t r;
    do {
        r = ::read(efd, &n, sizeof n);
    } while (r < 0 && errno == EINTR);
}

bool CWakeUp::wait(int ms)
{
    if (efd < 0) {
        // Without a descriptor the wait still passes its time, in short steps.
        QThread::msleep(static_cast<unsigned long>(qMin(ms, 10)));
        return false;
    }
    pollfd p{efd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    // Left unread, the counter would make the next poll return at once.
    clear();
    return true;
}
