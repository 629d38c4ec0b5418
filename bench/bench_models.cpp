// Strip models: parsing generated grid models of 1k, 10k and 50k faces
// (triangles per second), and sphere and ray queries against a 2k-face model.
#include <benchmark/benchmark.h>

#include "scene/model_collide.h"
#include "scene/model_reader.h"

#include <string>

namespace {

// A grid of w x h quads in the x-z plane, one strip of 2w + 2 vertices per row:
// 2wh faces, with the short lines a generator writes.
std::string grid_model(int w, int h)
{
    // The grid shares (w + 1)(h + 1) vertices with one texture coordinate each; all faces share
    // one upward normal.
    int nv = (w + 1) * (h + 1);
    std::string t = "nv " + std::to_string(nv) + "\nnn 1\nnt " + std::to_string(nv) + "\nns " +
                    std::to_string(h) + "\nnf " + std::to_string(2 * w * h) + "\ncn 0 0 0\nmd 1000\n";
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i)
            t += "v " + std::to_string(i) + " 0 " + std::to_string(j) + "\n";
    t += "vn 0 1 0\n";
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i)
            t += "vt " + std::to_string(i * 0.1) + " " + std::to_string(j * 0.1) + "\n";
    for (int j = 0; j < h; ++j) {
        t += "s " + std::to_string(2 * w + 2);
        for (int i = 0; i <= w; ++i) {
            // a lies on the next row and b on this row, so alternating them makes a strip. For w =
            // 2, j = 0 the order is 3, 0, 4, 1, 5, 2: six vertices and four triangles.
            int a = (j + 1) * (w + 1) + i, b = j * (w + 1) + i;
            // Each corner uses the same index for its vertex and its texture coordinate.
            t += "\nc " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(b) + "/" +
                 std::to_string(b);
        }
        t += "\ne\n";
    }
    return t;
}

void BM_ParseGridModel(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    // With 50 quads a row, h = faces / 100: 1,000 faces give 10 rows and 50,000 give 500, so the
    // counts come out exact.
    const int w = 50, h = faces / (2 * w);
    const std::string text = grid_model(w, h);
    for (auto _ : state) {
        // A fresh mesh each pass makes every parse start empty.
        model_mesh mesh;
        model_parse_result r = parse_model_text(text, "bench", mesh);
        if (!r.ok) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(mesh.faces.data());
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(2 * w * h) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseGridModel)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

struct collide_fixture {
    model_mesh mesh;
    model_world_cache cache;
    collide_fixture()
    {
        // A 50 × 20 grid. The identity transform leaves world coordinates equal to model
        // coordinates, so the query points below land inside x 0–50, z 0–20.
        parse_model_text(grid_model(50, 20), "bench", mesh);  // 2,000 faces
        matrix m;
        make_identity_matrix(m);
        model_world_cache_refresh(cache, mesh, 1, m);
    }
};

void BM_SphereQuery2kFaces(benchmark::State& state)
{
    // Static, so the model is parsed once and shared by every run of this benchmark.
    static collide_fixture f;
    for (auto _ : state) {
        model_contacts out;
        // A 0.5 m sphere centred 0.2 m above the grid plane y = 0, so it overlaps the plane.
        benchmark::DoNotOptimize(model_collide_sphere(f.cache, {25.3f, 0.2f, 10.6f}, 0.5f, false, out));
    }
}
BENCHMARK(BM_SphereQuery2kFaces)->Unit(benchmark::kMicrosecond);

void BM_RayQuery2kFaces(benchmark::State& state)
{
    static collide_fixture f;
    for (auto _ : state) {
        float t = 1;
        // The segment starts 5 m above the grid and reaches 10 m down, crossing the plane y = 0.
        benchmark::DoNotOptimize(model_ray_test(f.cache, {{25.3f, 5, 10.6f}, {0, -10, 0}}, &t));
    }
}
BENCHMARK(BM_RayQuery2kFaces)->Unit(benchmark::kMicrosecond);

} // namespace
