// The SKK procedure receiving whatever the line brings, in any pieces, with the heartbeat
// ticking: no crash, nothing written outside the working directory, no filed telegram
// written over; generated messages filed once each, as sent (tests/fuzz/ReceiveRig.h).

#include "tests/fuzz/ReceiveRig.h"

namespace {

void one(const uint8_t *data, size_t size)
{
    runReceive(1, data, size);
}

QByteArray worst(int size)
{
    // A call comes in first: in a call the received text is not cut back.
    return worstReceive(size, 16, QByteArray("@C\xB0\xB1"));
}

} // namespace

LORVI_FUZZ_TARGET("receive_skk", nullptr, one, worst)
