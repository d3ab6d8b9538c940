// The direct procedure receiving whatever the line brings, in any pieces, with the heartbeat
// ticking: no crash, nothing written outside the working directory, no filed telegram
// written over; generated messages filed once each, as sent (tests/fuzz/ReceiveRig.h).

#include "tests/fuzz/ReceiveRig.h"

namespace {

void one(const uint8_t *data, size_t size)
{
    runReceive(2, data, size);
}

QByteArray worst(int size)
{
    return worstReceive(size, 16);
}

} // namespace

LORVI_FUZZ_TARGET("receive_direct", nullptr, one, worst)
