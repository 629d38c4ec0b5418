// Shared set-up for the benchmarks: the object system exists once per process,
// so every benchmark that needs it goes through bench_interp().
#pragma once

#include <tcl.h>

// The interpreter of the process's one object system, started on first use
// with the bundled data directory.
Tcl_Interp* bench_interp();
// The object system with the game's fixed objects (":course", ":players",
// ":octree", ...) and the program's hooks, built once; the data directory is
// the bundled one until a benchmark points it elsewhere.
void bench_fixed_objects();
// CPU seconds of the calling thread: the machine is shared, and waiting for it is no cost of what is measured.
double bench_thread_seconds();
