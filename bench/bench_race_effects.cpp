// Snow spray and track marks without drawing: one frame's particle update at
// 1k, 10k and 50k live particles (one ground query each), and eight racers
// laying and breaking track marks. What drawing them adds to a race frame is
// measured by `zelvaro --benchmark` with the options on and off.
#include "race/part_sys.h"
#include "race/track_marks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A cheap deterministic random source so the figures do not depend on rand().
struct lcg {
    std::uint32_t state = 12345;
    float operator()()
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) * (1.0f / 16777216.0f);
    }
};

void BM_ParticleUpdate(benchmark::State& state)
{
    const int live = int(state.range(0));
    particle_system ps;
    lcg random;
    const particle_system::ground_source ground = [](float x, float z) { return 0.1f * std::sin(x) - 0.2f * z; };
    for (auto _ : state) {
        state.PauseTiming();
        ps.clear();
        // Long-lived particles, already in flight: every one is moved this frame.
        while (ps.live_count() < live) ps.create({10, 5, -10}, {1, 3, -2}, std::min(500, live - ps.live_count()), 1,
                                                 [&random] { return 0.5f + 0.4999f * random(); });
        ps.update(0.21f, ground);
        state.ResumeTiming();
        ps.update(1.0f / 30, ground);
        benchmark::DoNotOptimize(ps.first());
    }
    state.SetItemsProcessed(state.iterations() * live);
}
BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_TrackMarksEightRacers(benchmark::State& state)
{
    static int snow;
    track_ring rings[8];
    float z = 0;
    int frame = 0;
    for (auto _ : state) {
        z -= 0.5f;
        for (int r = 0; r < 8; ++r) {
            track_sample s;
            s.terrain = &snow;
            s.textures = {1, 2, 3};
            s.left = {float(r) * 3, 0, z};
            s.right = {float(r) * 3 + 0.7f, 0, z};
            s.comp_depth = 0.12f;
            s.height_above_snow = 0.02f;
            s.advance = 0.7f;
            // A jump every 300 frames breaks each track once.
            if (++frame % 300 == 0) s.height_above_snow = 1;
            rings[r].add(s);
        }
        for (const track_ring& ring : rings) benchmark::DoNotOptimize(ring.recent());
    }
}
BENCHMARK(BM_TrackMarksEightRacers)->Unit(benchmark::kMicrosecond);

}  // namespace
