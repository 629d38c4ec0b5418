// Replays of races on forest_run (a person with scripted controls and three
// computer opponents, 60 Hz frames of uneven length) under the headless rig.
// Figures, beside their limits:
//   BM_ReplayRecordFrame  recording one frame (inputs and the path point) beside the race frame it
//                         records: record_us per frame, and record_pct of the frame's own CPU time
//                         (limit: <= 1 % of a frame).
//   BM_ReplaySize         a minute of race as a file: bytes_per_min (aim: tens of kilobytes at most).
//   BM_ReplayJumpToEnd    a 3-minute race: open_ms sets the race up (course load and racers),
//                         jump_ms runs from the start to the last frame headless (target: 50 ms),
//                         realtime_x how many times faster than real time that is.
// CPU time of the thread: the machine is shared.
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/version.h"
#include "course/s_course.h"
#include "race/replay.h"
#include "race/replay_stage.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool course_scripts_ready()
{
    static bool ready = [] {
        bench_fixed_objects();
        setparam_data_dir(ZELVARO_DATA_DIR);
        setparam_draw_particles(false);
        std::string error;
        if (!rig_load_course("forest_run", &error)) {
            std::fprintf(stderr, "cannot load forest_run: %s\n", error.c_str());
            return false;
        }
        return true;
    }();
    return ready;
}

replay_header setup()
{
    replay_header h;
    h.game_version = game_version_text();
    h.course = "forest_run";
    h.race_name = "Forest Run";
    h.player = "Zib";
    h.windy = true;
    h.ode_solver = 1;
    h.difficulty = 2;
    h.wind_seed = 99;
    h.racers = {{"Zib", "", false, false}, {"ai1", "", true, false}, {"ai2", "", true, false}, {"ai3", "", true, false}};
    return h;
}

racer_input scripted(float t)
{
    racer_input in;
    in.turn = std::sin(t * 0.9f) > 0.3f ? 1.0f : std::sin(t * 0.9f) < -0.3f ? -1.0f : 0.0f;
    in.paddle = std::fmod(t, 4.0f) < 1.5f;
    in.charge = std::fmod(t, 5.0f) > 3.8f && std::fmod(t, 5.0f) < 4.6f;
    return in;
}

float frame_time(int frame) { return 1.0f / 60 + 0.004f * float((frame * 7) % 5) - 0.008f; }

// Races seconds on a fresh stage, recording; record_seconds and frame_seconds sum the CPU times.
replay_data record(float seconds, double* record_seconds = nullptr, double* frame_seconds = nullptr)
{
    replay_data staged;
    staged.header = setup();
    std::vector<s_player*> racers;
    std::string error;
    if (!replay_stage_race(staged, false, &racers, &error)) {
        std::fprintf(stderr, "cannot set the race up: %s\n", error.c_str());
        return {};
    }
    replay_recorder recorder;
    recorder.start(staged.header);
    replay_start_race(staged.header, racers);
    race_field field{racers, nullptr};
    race_frame_calls calls;
    calls.judged = [&] { return std::vector<s_player*>{racers[0]}; };
    float t = 0;
    for (int f = 0; t < seconds; ++f) {
        std::vector<std::optional<racer_input>> inputs(racers.size());
        inputs[0] = scripted(t);
        const float dt = frame_time(f);
        double t0 = bench_thread_seconds();
        recorder.add_frame(dt, inputs);
        double t1 = bench_thread_seconds();
        race_step(field, inputs, dt, calls);
        double t2 = bench_thread_seconds();
        recorder.add_path_point(racers[0]->position);
        double t3 = bench_thread_seconds();
        if (record_seconds) *record_seconds += (t1 - t0) + (t3 - t2);
        if (frame_seconds) *frame_seconds += t2 - t1;
        t += dt;
    }
    recorder.note_outcome(racers[0]);
    return recorder.data();
}

void BM_ReplayRecordFrame(benchmark::State& state)
{
    if (!course_scripts_ready()) {
        state.SkipWithError("course not loaded");
        return;
    }
    double recording = 0, racing = 0;
    long long frames = 0;
    for (auto _ : state) {
        replay_data r = record(20, &recording, &racing);
        frames += (long long)r.frames.size();
    }
    state.counters["record_us"] = recording / double(frames) * 1e6;
    state.counters["frame_us"] = racing / double(frames) * 1e6;
    state.counters["record_pct"] = 100 * recording / racing;
}
BENCHMARK(BM_ReplayRecordFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReplaySize(benchmark::State& state)
{
    if (!course_scripts_ready()) {
        state.SkipWithError("course not loaded");
        return;
    }
    replay_data r = record(60);
    size_t bytes = 0;
    for (auto _ : state) bytes = replay_encode(r).size();
    state.counters["bytes_per_min"] = double(bytes) * 60 / r.duration();
    state.counters["frames"] = double(r.frames.size());
}
BENCHMARK(BM_ReplaySize)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReplayJumpToEnd(benchmark::State& state)
{
    if (!course_scripts_ready()) {
        state.SkipWithError("course not loaded");
        return;
    }
    replay_data r = record(180);
    double open = 0, jump = 0;
    int runs = 0;
    for (auto _ : state) {
        replay_session session(r);
        std::string error;
        double t0 = bench_thread_seconds();
        if (!session.open(false, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        double t1 = bench_thread_seconds();
        session.seek(session.frames(), &error);
        double t2 = bench_thread_seconds();
        open += t1 - t0;
        jump += t2 - t1;
        ++runs;
    }
    state.counters["open_ms"] = open / runs * 1e3;
    state.counters["jump_ms"] = jump / runs * 1e3;
    state.counters["realtime_x"] = r.duration() * runs / jump;
}
BENCHMARK(BM_ReplayJumpToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
