// Racer physics on the bundled courses under the headless rig: 1, 4 and 8
// racers at 60 Hz frames. Each iteration is one frame of every racer.
// Figures, beside their limits:
//   sim_x_realtime   simulated seconds per second of the thread's CPU time (limit: >= 500 for one racer)
//   frame_us         CPU time of one frame of all racers (limit: <= 1000 for four racers)
//   worst_frame_us   the slowest frame (CPU time)
// CPU time rather than wall time: the machine is shared, and waiting for it is no cost of the physics.
//   evals_per_s      force evaluations per simulated second and racer
//   rejects_per_s    rejected steps per simulated second and racer
#include "config/game_config.h"
#include "config/game_state.h"
#include "physics/phys_sim.h"
#include "physics/race_rig.h"
#include "physics/s_player.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const k_courses[] = {"forest_run", "ice_ridge"};

bool load_course(const char* dir)
{
    static std::string loaded;
    bench_fixed_objects();
    if (loaded == dir) return true;
    setparam_data_dir(ZELVARO_DATA_DIR);
    std::string error;
    if (!rig_load_course(dir, &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", dir, error.c_str());
        return false;
    }
    loaded = dir;
    return true;
}

// Racers weaving down the course, each on its own rhythm.
std::unique_ptr<race_rig> start_race(int racers)
{
    auto rig = std::make_unique<race_rig>();
    for (int i = 0; i < racers; ++i) {
        float period = 2.0f + 0.37f * float(i);
        rig->add_racer("bench" + std::to_string(i), rig_start_position(i), [period](float t) {
            racer_input in;
            in.turn = 0.6f * std::sin(t * 6.2831853f / period);
            in.paddle = t < 2;
            return in;
        });
    }
    rig->start();
    return rig;
}

void BM_RacePhysics(benchmark::State& state)
{
    const int racers = int(state.range(0));
    const char* course = k_courses[state.range(1)];
    setparam_ode_solver(int(state.range(2)));
    setparam_draw_particles(false);
    if (!load_course(course)) {
        state.SkipWithError("course not loaded");
        return;
    }
    state.SetLabel(std::string(course) + " ode_solver " + std::to_string(state.range(2)));
    auto rig = start_race(racers);
    const physics_counters before = physics_get_counters();
    const float dt = 1.0f / 60;
    double worst = 0, total = 0;
    const long long frames =
        bench_race_frames(state, rig, [racers] { return start_race(racers); }, dt, [&](double took) {
            worst = std::max(worst, took);
            total += took;
        });
    const physics_counters& after = physics_get_counters();
    double sim_seconds = double(frames) * dt;
    state.counters["sim_x_realtime"] = sim_seconds / total;
    state.counters["frame_us"] = total / double(frames) * 1e6;
    state.counters["worst_frame_us"] = worst * 1e6;
    state.counters["evals_per_s"] = double(after.force_evaluations - before.force_evaluations) / sim_seconds / racers;
    state.counters["rejects_per_s"] = double(after.rejected_steps - before.rejected_steps) / sim_seconds / racers;
    if (racers == 1) state.counters["limit_sim_x"] = 500;
    if (racers == 4) state.counters["limit_frame_us"] = 1000;
    rig.reset();
    setparam_ode_solver(1);
}

// racers, course index, ode_solver
BENCHMARK(BM_RacePhysics)
    ->Args({1, 0, 1})->Args({4, 0, 1})->Args({8, 0, 1})
    ->Args({1, 1, 1})->Args({4, 1, 1})->Args({8, 1, 1})
    ->Args({1, 0, 0})->Args({1, 0, 2})
    ->Unit(benchmark::kMicrosecond);

} // namespace
