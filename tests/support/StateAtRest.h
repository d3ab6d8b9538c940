#pragma once

// Every field of the shared state that the program changes while it runs back to the value of
// a fresh CState: mode, counters, countdowns, the call and the send in progress. The day
// (YYYYMMDD) and the start-up fields (running, basePointSize, restartRequested) stay.
void putStateAtRest();
