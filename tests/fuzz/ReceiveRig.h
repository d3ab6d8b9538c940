#pragma once

// An exchange procedure receiving what the fuzzer sends, driven as tests/support/ProcedureRig
// drives it: received text enters the line thread's receive buffer and is taken as the main
// window takes it (adapter events and telegraph text to the running procedure), the heartbeat
// ticks on a clock of its own, and what the procedure queues for the line goes out.
//
// The input: a few bytes of settings and state, then the line. Bytes 0xB0..0xDF, which the
// centre's code page leaves without a character, are the rig's own:
//   0xB0          the text since the last delivery arrives (one read of the line)
//   0xB1          one heartbeat tick (one second later)
//   0xB2 n        n % 32 ticks
//   0xB3          the line goes down or comes back
//   0xB4          the clock jumps one hour on
//   other         ignored
// every other byte is text in the centre's code page (Cyrillic capitals 0x80..0x9F).
//
// After every step: nothing was written outside the working directory, and no file filed in
// the input directory was replaced, changed or removed (in CKS a telegram the centre sends
// again under its number, its message unchanged, replaces its file: a resend after a restart).

#include "tests/fuzz/FuzzHarness.h"

#include <QByteArray>

// Runs one input through the procedure processMode (0 CKS, 1 SKK, 2 direct).
void runReceive(int processMode, const uint8_t *data, size_t size);

// The worst input for a procedure's receive: first (rig bytes and text, for instance a call
// coming in), then a start signal and text that never ends it, arriving in pieces of `piece`
// bytes, each followed by a tick.
QByteArray worstReceive(int size, int piece, const QByteArray &first = QByteArray());
