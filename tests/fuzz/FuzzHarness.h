#pragma once

// What every fuzz target shares: reading the fuzzer's bytes, failing a property with a
// message, a scratch directory of its own, and the growth check.
//
// A target defines one entry (the property checks on one input), the input that costs its
// entry most for a given size, and optionally a set-up run once per process:
//
//   static void one(const uint8_t *data, size_t size) { ... FUZZ_CHECK(cond, detail); ... }
//   static QByteArray worst(int size) { ... }
//   LORVI_FUZZ_TARGET("mtk2", nullptr, one, worst)
//
// An entry with several costly paths names one worst input per path, each a row of the growth
// check:
//
//   static const FuzzGrowthRow rows[] = {{"open", worstOpen}, {"waiting", worstWaiting}};
//   LORVI_FUZZ_TARGET_ROWS("receive_cks", nullptr, one, rows)
//
// Run with "--growth" as its only argument, a target does not fuzz: for each row it times its
// entry on 16 KiB and on 1 MiB of the row's worst input and fails when the time per byte at
// 1 MiB is more than three times that at 16 KiB (CPU time of this process, one run). With
// "--worst SIZE FILE [ROW]" it writes the worst input of SIZE bytes (of the named row, else of
// the first) into FILE.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// One row of the growth check: its name (empty for a target's only row) and its worst input.
struct FuzzGrowthRow
{
    const char *name;
    QByteArray (*worst)(int size);
};

struct FuzzTarget
{
    const char *name;
    void (*init)();
    void (*one)(const uint8_t *data, size_t size);
    const FuzzGrowthRow *rows;
    int rowCount;
};

// Called from LLVMFuzzerInitialize: the process set-up, the target's init, and the growth
// check when asked for (which then ends the process).
int fuzzInitialize(int *argc, char ***argv, const FuzzTarget &target);

#define LORVI_FUZZ_TARGET_ROWS(NAME, INIT, ONE, ROWS)                                             \
    extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)                                 \
    {                                                                                           \
        return fuzzInitialize(argc, argv,                                                       \
                              FuzzTarget{NAME, INIT, ONE, ROWS, int(sizeof(ROWS) / sizeof(ROWS[0]))}); \
    }                                                                                           \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)                      \
    {                                                                                           \
        ONE(data, size);                                                                        \
        return 0;                                                                               \
    }

#define LORVI_FUZZ_TARGET(NAME, INIT, ONE, WORST)                                                 \
    static const FuzzGrowthRow lorviFuzzOnlyRow[] = {{"", WORST}};                               \
    LORVI_FUZZ_TARGET_ROWS(NAME, INIT, ONE, lorviFuzzOnlyRow)

// A property that does not hold: the message and the detail on stderr, then abort (the
// fuzzer keeps the input).
[[noreturn]] void fuzzFail(const char *file, int line, const char *what, const QString &detail);
#define FUZZ_CHECK(cond, detail)                                                                \
    do {                                                                                        \
        if (!(cond))                                                                            \
            fuzzFail(__FILE__, __LINE__, #cond, (detail));                                      \
    } while (0)

// Printable form of a text for failure messages: control characters as \xNN, cut to 400.
QString fuzzShow(const QString &text);
QString fuzzShow(const QByteArray &bytes);

// The fuzzer's bytes, taken from the front; past the end every read gives 0.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : p(data), n(size) {}

    size_t left() const { return n - i; }
    bool atEnd() const { return i >= n; }
    uint8_t u8() { return i < n ? p[i++] : 0; }
    uint16_t u16() { const uint16_t a = u8(); return uint16_t(a | (u8() << 8)); }
    uint32_t u32() { const uint32_t a = u16(); return a | (uint32_t(u16()) << 16); }
    bool flag() { return (u8() & 1) != 0; }
    // 0 .. count - 1.
    int pick(int count) { return count <= 1 ? 0 : int(u8() % count); }
    // At most k bytes.
    QByteArray take(size_t k);
    // k bytes, but first a length byte says how many (at most max).
    QByteArray chunk(int max);
    QByteArray rest() { return take(left()); }

private:
    const uint8_t *p;
    size_t n;
    size_t i = 0;
};

// Cut positions for feeding a whole in pieces: a small generator seeded from the input, so a
// split is as much the fuzzer's choice as the bytes.
class FuzzSplitter
{
public:
    FuzzSplitter(uint32_t seed, int maxPiece) : s(seed | 1), max(maxPiece < 1 ? 1 : maxPiece) {}
    // Length of the next piece, 1 .. maxPiece.
    int next();

private:
    uint32_t s;
    int max;
};

// A whole adapter event, one that ends in itself whatever text follows, picked by r: "@C",
// "@E", "@H", "@N" or "@n" with up to three digits and "@" or "+@", or "@", two digits, "*".
QString fuzzAdapterEvent(uint32_t r);

// This process's scratch directory (made at start, removed at exit). The current directory
// stays where the fuzzer was started: the fuzzer writes its findings there.
QString fuzzScratch();
// Empties a directory of the scratch (files and subdirectories), creating it when missing.
void fuzzEmptyDir(const QString &path);

// The protocol store emptied (every target that writes protocol lines calls it per input).
void fuzzResetLog();
// The protocol lines of this input that contain text.
bool fuzzLogHas(const QString &text);

// True for the inputs at which a costly cross-check runs: 1, 2, 4, 8, ... (so that checking
// after many steps stays linear in the number of steps).
inline bool fuzzCheckpoint(int step)
{
    return step > 0 && (step & (step - 1)) == 0;
}
