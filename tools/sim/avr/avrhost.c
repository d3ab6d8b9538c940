/* avrhost: a simulated AVR with a bootloader behind a pseudo-terminal (test rig).
 *
 *   avrhost --mcu atmega328p --hex optiboot_atmega328.hex [--run-app] [--trace-pins]
 *           [--time-limit S]
 *
 * Loads every chunk of the hex file into flash, starts at the bootloader (the largest chunk)
 * and bridges UART0 to a pseudo-terminal of its own, whose slave path is the first line on
 * stdout. The simulation is paced to the wall clock, so the UART runs at its real speed.
 *
 * A reset, as the adapter's DTR pulse gives one, sets MCUSR's external-reset flag, so that
 * the bootloader stays in programming mode; it comes from the line "reset" on stdin or from
 * SIGUSR1 (see fakemodem.c). Other stdin lines: "quit". It exits at the end of stdin or
 * after --time-limit seconds (default 300).
 *
 * When the bootloader hands over to the application, the core stops until the next reset,
 * unless --run-app is given: flash holding test patterns is no program (and simavr does not
 * survive every byte sequence run as code).
 *
 * stdout lines after the path: "reset" for each reset done, with --trace-pins
 * "pb5 0 T" / "pb5 1 T" for each change of port B pin 5 (the LED) at T ms of simulated time,
 * "exit".
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "avr_ioport.h"
#include "avr_uart.h"
#include "sim_avr.h"
#include "sim_hex.h"
#include "sim_io.h"
#include "sim_irq.h"

static volatile sig_atomic_t g_resetSignal = 0;
static unsigned long g_simMs = 0;
static int g_master = -1;

/* bytes from the PC, waiting for room in the UART's input fifo */
static uint8_t g_in[1 << 16];
static size_t g_inHead = 0, g_inTail = 0;
static int g_xon = 1;

/* bytes from the UART, waiting to be written to the pty */
static uint8_t g_out[1 << 16];
static size_t g_outLen = 0;

static void onSignal(int sig)
{
    (void)sig;
    g_resetSignal = 1;
}

static double nowSeconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void uartOutput(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)param;
    if (g_outLen < sizeof g_out)
        g_out[g_outLen++] = (uint8_t)value;
}

static void uartXon(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)value;
    (void)param;
    g_xon = 1;
}

static void uartXoff(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)value;
    (void)param;
    g_xon = 0;
}

static void pinChange(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)param;
    printf("pb5 %u %lu\n", value ? 1u : 0u, g_simMs);
    fflush(stdout);
}

/* The host paces the simulation itself: a sleeping core only lets simulated time pass. */
static void noSleep(avr_t* avr, avr_cycle_count_t howLong)
{
    (void)avr;
    (void)howLong;
}

static int g_parked = 0;

static void externalReset(avr_t* avr, avr_flashaddr_t bootStart)
{
    g_parked = 0;
    avr_reset(avr);
    avr->pc = bootStart;
    if (avr->reset_flags.extrf.reg)
        avr_regbit_set(avr, avr->reset_flags.extrf);
    g_inHead = g_inTail = 0;
    g_xon = 1;
    printf("reset\n");
    fflush(stdout);
}

static void flushOut(void)
{
    size_t done = 0;
    while (done < g_outLen) {
        ssize_t n = write(g_master, g_out + done, g_outLen - done);
        if (n <= 0)
            break; /* nobody reads: drop the rest */
        done += (size_t)n;
    }
    g_outLen = 0;
}

static void usage(void)
{
    fprintf(stderr, "usage: avrhost --mcu NAME --hex FILE [--freq HZ] [--run-app] [--trace-pins] [--time-limit S]\n");
}

int main(int argc, char** argv)
{
    const char* mcu = "atmega328p";
    const char* hex = NULL;
    unsigned long freq = 16000000UL;
    double timeLimit = 300;
    int tracePins = 0;
    int runApp = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--mcu") && i + 1 < argc)
            mcu = argv[++i];
        else if (!strcmp(argv[i], "--hex") && i + 1 < argc)
            hex = argv[++i];
        else if (!strcmp(argv[i], "--freq") && i + 1 < argc)
            freq = strtoul(argv[++i], NULL, 10);
        else if (!strcmp(argv[i], "--time-limit") && i + 1 < argc)
            timeLimit = atof(argv[++i]);
        else if (!strcmp(argv[i], "--trace-pins"))
            tracePins = 1;
        else if (!strcmp(argv[i], "--run-app"))
            runApp = 1;
        else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    if (!hex) {
        usage();
        return 2;
    }

    avr_t* avr = avr_make_mcu_by_name(mcu);
    if (!avr) {
        fprintf(stderr, "avrhost: unknown mcu %s\n", mcu);
        return 1;
    }
    avr_init(avr);
    avr->frequency = (uint32_t)freq;
    avr->sleep = noSleep;

    ihex_chunk_p chunks = NULL;
    int count = read_ihex_chunks(hex, &chunks);
    if (count <= 0) {
        fprintf(stderr, "avrhost: cannot read %s\n", hex);
        return 1;
    }
    avr_flashaddr_t bootStart = 0;
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i) {
        if (chunks[i].baseaddr + chunks[i].size > avr->flashend + 1) {
            fprintf(stderr, "avrhost: chunk at 0x%x outside the flash\n", chunks[i].baseaddr);
            return 1;
        }
        avr_loadcode(avr, chunks[i].data, chunks[i].size, chunks[i].baseaddr);
        if (chunks[i].size > largest) {
            largest = chunks[i].size;
            bootStart = chunks[i].baseaddr;
        }
    }
    free_ihex_chunks(chunks);
    avr->reset_pc = bootStart;
    avr->codeend = avr->flashend;

    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    /* no console echo, and no real-time sleep while the firmware polls an empty UART */
    flags &= ~(uint32_t)(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), uartOutput, NULL);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), uartXon, NULL);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), uartXoff, NULL);
    avr_irq_t* uartInput = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    if (tracePins)
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), 5), pinChange, NULL);

    int slave = -1;
    char path[256];
    if (openpty(&g_master, &slave, path, NULL, NULL) != 0) {
        perror("avrhost: openpty");
        return 1;
    }
    struct termios tio;
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(g_master, F_SETFL, fcntl(g_master, F_GETFL) | O_NONBLOCK);
    /* The slave stays open here too, so the master never hangs up between two users. */

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigaction(SIGUSR1, &sa, NULL);
    signal(SIGPIPE, SIG_IGN);

    printf("%s\n", path);
    fflush(stdout);

    /* Power-on: the bootloader finds no external reset and starts the application. */
    avr->pc = bootStart;

    const double start = nowSeconds();
    double simSeconds = 0;
    char line[256];
    size_t lineLen = 0;
    int running = 1;
    while (running) {
        if (g_resetSignal) {
            g_resetSignal = 0;
            externalReset(avr, bootStart);
        }
        /* one millisecond of simulated time */
        avr_cycle_count_t begin = avr->cycle;
        avr_cycle_count_t target = begin + avr->frequency / 1000;
        while (!g_parked && avr->cycle < target && avr->cycle >= begin) {
            while (g_inHead != g_inTail && g_xon) {
                avr_raise_irq(uartInput, g_in[g_inHead]);
                g_inHead = (g_inHead + 1) % sizeof g_in;
            }
            int state = avr_run(avr);
            if (!runApp && avr->pc < bootStart) {
                g_parked = 1;
                break;
            }
            if (state == cpu_Done || state == cpu_Crashed) {
                /* runaway code (empty flash): start over as after power-on */
                avr_reset(avr);
                avr->pc = bootStart;
                break;
            }
        }
        simSeconds += 1e-3;
        ++g_simMs;
        if (g_outLen)
            flushOut();

        double ahead = simSeconds - (nowSeconds() - start);
        int waitMs = ahead > 0.001 ? (int)(ahead * 1000) : 0;
        struct pollfd fds[2] = {{g_master, POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, waitMs) > 0) {
            if (fds[0].revents & POLLIN) {
                uint8_t buf[4096];
                ssize_t n = read(g_master, buf, sizeof buf);
                for (ssize_t i = 0; i < n; ++i) {
                    size_t next = (g_inTail + 1) % sizeof g_in;
                    if (next != g_inHead) {
                        g_in[g_inTail] = buf[i];
                        g_inTail = next;
                    }
                }
            }
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                char c;
                ssize_t n = read(0, &c, 1);
                if (n <= 0) {
                    running = 0;
                } else if (c == '\n') {
                    line[lineLen] = 0;
                    if (!strcmp(line, "reset"))
                        externalReset(avr, bootStart);
                    else if (!strcmp(line, "quit"))
                        running = 0;
                    lineLen = 0;
                } else if (lineLen + 1 < sizeof line) {
                    line[lineLen++] = c;
                }
            }
        }
        if (nowSeconds() - start > timeLimit)
            running = 0;
    }
    printf("exit\n");
    fflush(stdout);
    close(slave);
    close(g_master);
    return 0;
}
