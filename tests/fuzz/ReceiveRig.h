#pragma once

// An exchange procedure receiving what the fuzzer sends, driven as tests/support/ProcedureRig
// drives it: received text enters the line thread's receive buffer and is taken as the main
// window takes it (adapter events and telegraph text to the running procedure), the heartbeat
// ticks on a clock of its own, and what the procedure queues for the line goes out.
//
// The input: four bytes of settings and state (the fourth: how many items of generated traffic
// follow, and the shortest slices and waits), the generated traffic (below), then the line.
// Bytes 0xB0..0xDF, which the centre's code page leaves without a character, are the rig's own:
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
//
// The generated traffic: well-formed messages of the procedure (start signal, number in CKS,
// a body from the input bytes, end signal, the line end, in CKS a time group and the centre's
// note), wrongly numbered telegrams, service messages, messages the procedure does not file,
// and noise; adapter events spliced in between any two characters (SKK: between messages,
// after the incoming call that opens them), in reads of any size with ticks between them, then
// quiet. Then each telegram is filed exactly once, its text as sent (the tail after its end
// signal as the waits allow), under its number, PK_in counts each, and nothing else is filed.

#include "tests/fuzz/FuzzHarness.h"

#include <QByteArray>

// Runs one input through the procedure processMode (0 CKS, 1 SKK, 2 direct).
void runReceive(int processMode, const uint8_t *data, size_t size);

// The worst input for a procedure's receive: first (rig bytes and text, for instance a call
// coming in), then a start signal and text that never ends it, arriving in pieces of `piece`
// bytes, each followed by a tick.
QByteArray worstReceive(int size, int piece, const QByteArray &first = QByteArray());
// The worst input for the centre's waits: a telegram whose end signal has come, then text in
// pieces of `piece` bytes, each followed by a tick, that never brings the line end after the
// end signal, or (note) the centre's note after it.
QByteArray worstWaiting(int size, int piece, bool note);
