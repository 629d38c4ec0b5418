/*
 * Builds the benchmarks' one object system on first use and times work on the calling thread's CPU
 * clock. bench_fixed_objects calls bench_interp, so the interpreter exists before the fixed
 * objects are built, and later calls to either return at once.
 */
#include "bench_support.h"

#include "app/class_table.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "physics/s_player.h"

#include <ctime>

Tcl_Interp* bench_interp()
{
    static Tcl_Interp* ip = [] {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* i = Tcl_CreateInterp();
        s_script_init(i, register_all_classes, ZELVARO_DATA_DIR);
        return i;
    }();
    return ip;
}

void bench_fixed_objects()
{
    static bool ready = [] {
        g_game.tcl_interp = bench_interp();
        // The object hierarchy is built only when g_game.course is still unset, so one that
        // already exists is kept.
        if (!g_game.course) initialize_object_hierarchy();
        install_program_hooks();
        return true;
    }();
    (void)ready;
}

double bench_thread_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, tv_sec 2 and tv_nsec 500000000 give 2.5 seconds.
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long long bench_race_frames(benchmark::State& state, std::unique_ptr<race_rig>& rig,
                            const std::function<std::unique_ptr<race_rig>()>& start, float dt,
                            const std::function<void(double seconds)>& on_frame)
{
    long long frames = 0;
    for (auto _ : state) {
        double t0 = bench_thread_seconds();
        rig->frame(dt);
        on_frame(bench_thread_seconds() - t0);
        ++frames;
        // The frame that crossed 40 s or finished the race is still timed and counted. The restart
        // runs with timing paused, so loading the new race costs nothing.
        if (rig->time() > 40 || rig->racer(0)->finished) {
            state.PauseTiming();
            rig.reset();
            rig = start();
            state.ResumeTiming();
        }
    }
    return frames;
}
