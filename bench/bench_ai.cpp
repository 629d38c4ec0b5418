// Computer opponents on forest_run's hard racing line under the headless rig.
// Figures, beside their limits:
//   BM_AiController   the controller alone (targets passed, goal on the line, steering, speed and
//                     jump decisions) for one racer and frame: an AI racer held standing, so its
//                     physics step does nothing, moved along a recorded run of its own.
//                     ctrl_us: CPU time per call (limit: <= 10, a hundredth of the 1 ms frame budget
//                     of four racers' physics)
//   BM_AiRace/N       N AI racers racing the course at 60 Hz frames, controller and physics together.
//                     frame_us: CPU time of one frame of all racers (limit: <= 1000 for four racers,
//                     as for the racers' physics alone in BM_RacePhysics); racer_us per racer.
// CPU time rather than wall time: the machine is shared, and waiting for it is no cost of the AI.
#include "ai/s_ai_player.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "physics/race_rig.h"
#include "physics/s_player.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

bool load_forest_run()
{
    static bool loaded = false;
    bench_fixed_objects();
    if (loaded) return true;
    setparam_data_dir(ZELVARO_DATA_DIR);
    setparam_draw_particles(false);
    std::string error;
    if (!rig_load_course("forest_run", &error)) {
        std::fprintf(stderr, "cannot load forest_run: %s\n", error.c_str());
        return false;
    }
    loaded = true;
    return true;
}

std::unique_ptr<race_rig> start_race(int racers)
{
    g_game.difficulty = 2;
    auto rig = std::make_unique<race_rig>();
    for (int i = 0; i < racers; ++i)
        rig->add_racer("ai_bench" + std::to_string(i), rig_start_position(i), {}, s_ai_player_get_class());
    rig->start();
    return rig;
}

void BM_AiController(benchmark::State& state)
{
    if (!load_forest_run()) {
        state.SkipWithError("course not loaded");
        return;
    }
    // A run of the AI itself gives positions and velocities along its line.
    std::vector<racer_sample> run;
    {
        auto rig = start_race(1);
        rig->run({1.0f / 60}, 60);
        run = rig->trajectory(0);
    }
    auto rig = start_race(1);
    s_player* ai = rig->racer(0);
    s_player_set_standing(ai);
    const float dt = 1.0f / 60;
    size_t i = 0;
    double total = 0;
    long long calls = 0;
    for (auto _ : state) {
        if (i == run.size()) {
            state.PauseTiming();
            rig.reset();  // the racer's name is free again
            rig = start_race(1);
            ai = rig->racer(0);
            s_player_set_standing(ai);
            i = 0;
            state.ResumeTiming();
        }
        ai->position = run[i].position;
        ai->velocity = run[i].velocity;
        g_game.game_time = run[i].time;
        ++i;
        double t0 = bench_thread_seconds();
        s_player_update(ai, dt);
        total += bench_thread_seconds() - t0;
        ++calls;
    }
    state.counters["ctrl_us"] = total / double(calls) * 1e6;
    state.counters["limit_ctrl_us"] = 10;
    rig.reset();
}
BENCHMARK(BM_AiController)->Unit(benchmark::kMicrosecond);

void BM_AiRace(benchmark::State& state)
{
    const int racers = int(state.range(0));
    if (!load_forest_run()) {
        state.SkipWithError("course not loaded");
        return;
    }
    auto rig = start_race(racers);
    const float dt = 1.0f / 60;
    double total = 0;
    const long long frames = bench_race_frames(
        state, rig, [racers] { return start_race(racers); }, dt, [&](double seconds) { total += seconds; });
    state.counters["frame_us"] = total / double(frames) * 1e6;
    state.counters["racer_us"] = total / double(frames) / racers * 1e6;
    if (racers == 4) state.counters["limit_frame_us"] = 1000;
    rig.reset();
}
BENCHMARK(BM_AiRace)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
