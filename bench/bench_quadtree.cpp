// The terrain quadtree's CPU work per frame (refinement plus emission of every
// terrain pass) along a fixed camera path down a course the size of the
// bundled ones (65×513 grid), at the default and the highest detail.
#include "course/quadtree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int k_nx = 65, k_nz = 513, k_terrains = 3;
constexpr double k_width = 60, k_length = 800, k_angle_tan = 0.45;

struct course_grid {
    std::vector<float> elev;
    std::vector<int> terrain;
};

const course_grid& grid()
{
    static course_grid g = [] {
        course_grid c;
        for (int z = 0; z < k_nz; ++z)
            for (int x = 0; x < k_nx; ++x) {
                double d = z * k_length / (k_nz - 1);
                double bumps = 1.5 * std::sin(x * 0.7 + z * 0.11) + std::cos(z * 0.37 - x * 0.21);
                c.elev.push_back(float(-d * k_angle_tan + bumps));
                c.terrain.push_back((x / 9 + z / 23) % k_terrains);
            }
        return c;
    }();
    return g;
}

class count_sink : public quad_triangle_sink {
public:
    long long n = 0;
    void add_triangle(std::uint32_t, std::uint32_t, std::uint32_t, bool) override { ++n; }
};

// 300 eye points from the top to the bottom, 2 units above the ground, weaving across.
point eye_at(int frame)
{
    double d = 5 + frame * (k_length - 10) / 300.0;
    double x = k_width / 2 + 0.3 * k_width * std::sin(frame * 0.05);
    return {float(x), float(-d * k_angle_tan + 2), float(-d)};
}

void BM_QuadtreeFrame(benchmark::State& state)
{
    int detail = int(state.range(0));
    const course_grid& g = grid();
    course_quadtree_ptr tree = course_quadtree_init(g.elev, g.terrain, k_terrains, k_nx, k_nz, k_width / (k_nx - 1),
                                                    -k_length / (k_nz - 1), eye_at(0), detail, true);
    int frame = 0;
    long long triangles = 0, frames = 0;
    for (auto _ : state) {
        point e = eye_at(frame);
        frame = (frame + 1) % 300;
        course_quadtree_update(tree.get(), e.x, e.y, e.z, detail);
        count_sink sink;
        for (int t = 0; t < k_terrains; ++t) course_quadtree_emit(tree.get(), t, true, sink);
        triangles += sink.n;
        ++frames;
        benchmark::DoNotOptimize(sink.n);
    }
    state.counters["triangles_per_frame"] = double(triangles) / double(std::max(frames, 1LL));
    state.counters["squares"] = course_quadtree_get_stats(tree.get()).squares;
    state.SetLabel(detail == 75 ? "default detail" : "highest detail");
}

} // namespace

// 75 is the default course_detail_level; 100 is the highest the automatic detail control sets.
BENCHMARK(BM_QuadtreeFrame)->Arg(75)->Arg(100)->Unit(benchmark::kMicrosecond);
