// Shared set-up for the benchmarks: the object system exists once per process,
// so every benchmark that needs it goes through bench_interp().
#pragma once

#include "physics/race_rig.h"

#include <benchmark/benchmark.h>
#include <tcl.h>

#include <functional>
#include <memory>

// The interpreter of the process's one object system, started on first use
// with the bundled data directory.
Tcl_Interp* bench_interp();
// The object system with the game's fixed objects (":course", ":players",
// ":octree", ...) and the program's hooks, built once; the data directory is
// the bundled one until a benchmark points it elsewhere.
void bench_fixed_objects();
// CPU seconds of the calling thread: the machine is shared, and waiting for it is no cost of what is measured.
double bench_thread_seconds();

// Runs one race frame of dt per benchmark iteration, timing each on the
// thread's clock, and calls on_frame with each frame's seconds. A race past
// 40 s or whose first racer finished is started again with start, untimed.
// Returns the number of frames run.
long long bench_race_frames(benchmark::State& state, std::unique_ptr<race_rig>& rig,
                            const std::function<std::unique_ptr<race_rig>()>& start, float dt,
                            const std::function<void(double seconds)>& on_frame);
