// Course loading at the bundled size (65 × 513) and four times that area
// (130 × 1026), and height/normal queries per second on the loaded surface.
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "scene/image.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds the object system once with a private data directory holding two generated courses.
s_course* course_env()
{
    // Built once per process, in a temporary directory named after the process id, holding two
    // generated courses; the data directory is then pointed at it.
    static s_course* course = [] {
        fs::path dir = fs::temp_directory_path() / ("zelvaro-bench-course-" + std::to_string(getpid()));
        // The bundled course is 65 × 513 pixels; the large one doubles each side to 130 × 1026,
        // four times the area.
        for (auto [name, w, h] : {std::tuple{"bundled", 65, 513}, {"large", 130, 1026}}) {
            fs::create_directories(dir / "courses" / name);
            auto elev = image_create(unsigned(w), unsigned(h), 3);
            auto terr = image_create(unsigned(w), unsigned(h), 3);
            for (int r = 0; r < h; ++r) {
                for (int k = 0; k < w; ++k) {
                    // The grey elevation stays within 127 ± 60, so it always fits a byte. At k =
                    // 5, r = 0, sin(1.5) ≈ 0.997 gives about 186.
                    std::uint8_t g = std::uint8_t(127 + 60 * std::sin(k * 0.3) * std::cos(r * 0.05));
                    std::uint8_t* e = elev->row(r) + k * 3;
                    e[0] = e[1] = e[2] = g;
                    std::uint8_t* t = terr->row(r) + k * 3;
                    // Every fifth column is ice, shifted by one column each 8 rows. Ice pixels are
                    // (0, 0, 255) and the rest are white, matching the colours of the two terrains
                    // in the script.
                    bool ice = (k + r / 8) % 5 == 0;
                    t[0] = t[1] = ice ? 0 : 255, t[2] = 255;
                }
            }
            WritePNG((dir / "courses" / name / "elev.png").c_str(), *elev);
            WritePNG((dir / "courses" / name / "terrain.png").c_str(), *terr);
            // The script makes the heightmap twice the pixel count in each direction (130 × 1026
            // for the bundled course) and loads both images.
            std::ofstream(dir / "courses" / name / "course.tcl")
                << "objset [objnew s_terrain :terrains snow] -colour {255 255 255}\n"
                   "objset [objnew s_terrain :terrains ice] -colour {0 0 255}\n"
                   "objset :course:heightmap -width "
                << w * 2 << " -length " << h * 2
                << " -elev_scale 20\n"
                   "objcall :course:heightmap load_elevation elev.png\n"
                   "objcall :course:heightmap load_terrain terrain.png\n";
        }
        bench_fixed_objects();
        setparam_data_dir(dir.c_str());
        return g_game.course;
    }();
    return course;
}

void load(benchmark::State& state, const char* name)
{
    s_course* c = course_env();
    // Every iteration reloads the same course into the same course object.
    for (auto _ : state) s_course_load(c, name, true);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // ru_maxrss is the peak of the whole process so far, including earlier benchmarks; it is
    // divided by 1024 as kilobytes.
    state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

void BM_CourseLoadBundledSize(benchmark::State& state) { load(state, "bundled"); }
void BM_CourseLoad4xArea(benchmark::State& state) { load(state, "large"); }
BENCHMARK(BM_CourseLoadBundledSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseLoad4xArea)->Unit(benchmark::kMillisecond);

// Queries walk the course like a racer, so the one-entry cache never answers.
template <class F>
void queries(benchmark::State& state, F query)
{
    s_course* c = course_env();
    s_course_load(c, "bundled", true);
    s_heightmap* hm = s_course_get_heightmap(c);
    // x steps 0.37 and wraps after 120, and z steps -0.11 and wraps after -1000, so points stay on
    // the 130 × 1026 surface and no two successive queries hit the same place.
    float x = 1, z = -1;
    for (auto _ : state) {
        x = x > 120 ? 1 : x + 0.37f;
        z = z < -1000 ? -1 : z - 0.11f;
        benchmark::DoNotOptimize(query(hm, x, z));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HeightQuery(benchmark::State& state) { queries(state, s_heightmap_get_height); }
void BM_NormalQuery(benchmark::State& state) { queries(state, s_heightmap_get_normal); }
void BM_SurfaceTypeQuery(benchmark::State& state)
{
    queries(state, [](s_heightmap* hm, float x, float z) { return s_heightmap_get_max_surface_type(hm, x, z); });
}
BENCHMARK(BM_HeightQuery);
BENCHMARK(BM_NormalQuery);
BENCHMARK(BM_SurfaceTypeQuery);

} // namespace
