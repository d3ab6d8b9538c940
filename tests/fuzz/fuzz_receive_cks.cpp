// The CKS procedure receiving whatever the line brings, in any pieces, with the heartbeat
// ticking: no crash, nothing written outside the working directory, no filed telegram
// written over; generated telegrams filed once each, as sent, under their numbers
// (tests/fuzz/ReceiveRig.h). Growth rows: a message that never ends, a telegram waiting for
// its line end, one waiting for the centre's note.

#include "tests/fuzz/ReceiveRig.h"

namespace {

void one(const uint8_t *data, size_t size)
{
    runReceive(0, data, size);
}

QByteArray worstOpen(int size)
{
    return worstReceive(size, 16);
}

QByteArray worstLineEnd(int size)
{
    return worstWaiting(size, 16, false);
}

QByteArray worstNote(int size)
{
    return worstWaiting(size, 16, true);
}

const FuzzGrowthRow rows[] = {{"open", worstOpen}, {"line-end", worstLineEnd}, {"note", worstNote}};

} // namespace

LORVI_FUZZ_TARGET_ROWS("receive_cks", nullptr, one, rows)
