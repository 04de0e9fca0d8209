#pragma once

class QWidget;

// With LANZO_BENCH_FIRST_FRAME set: once the window has painted its first frame, print the wall clock
// (microseconds since the epoch) and the resident memory, then quit. Otherwise does nothing.
void installFirstFrameProbe(QWidget *window);
