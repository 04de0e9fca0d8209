#pragma once

class QWidget;

// With LANZO_BENCH_FIRST_FRAME set: once the window has painted its first frame, print the wall clock
// (microseconds since the epoch) and the resident memory, then quit. Otherwise does nothing.
void installFirstFrameProbe(QWidget *window);

// With LANZO_BENCH_FIRST_FRAME set: print the wall clock at a named step of the start
// ("boot_step name us"), so that the benchmark can show where the time goes. Otherwise does nothing.
void markBootStep(const char *name);
