/* fakemodem: LD_PRELOAD library for programs that pulse DTR on a pseudo-terminal.
 *
 * A pty has no modem lines: TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC fail with ENOTTY.
 * Where they do, this library answers them from lines of its own, and turns each change of
 * DTR from off to on into SIGUSR1 for the process named by LORVI_AVR_HOST_PID (the rig's
 * host, which then resets its simulated MCU). Every other ioctl goes through unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/types.h>

static int g_lines = TIOCM_DTR | TIOCM_RTS;

static void setLines(int lines)
{
    int wasOn = g_lines & TIOCM_DTR;
    g_lines = lines;
    if (!wasOn && (lines & TIOCM_DTR)) {
        const char* pid = getenv("LORVI_AVR_HOST_PID");
        if (pid && atoi(pid) > 0)
            kill((pid_t)atoi(pid), SIGUSR1);
    }
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...) = 0;
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);

    int rc = real(fd, request, arg);
    if (rc == 0 || errno != ENOTTY)
        return rc;
    int* bits = (int*)arg;
    switch (request) {
    case TIOCMGET:
        *bits = g_lines;
        return 0;
    case TIOCMSET:
        setLines(*bits);
        return 0;
    case TIOCMBIS:
        setLines(g_lines | *bits);
        return 0;
    case TIOCMBIC:
        setLines(g_lines & ~*bits);
        return 0;
    default:
        return rc;
    }
}
