// Scene octree: racer-sized sphere queries per second, cells visited and
// nodes tested per query, for 500, 2,000 and 10,000 collidable course objects
// spread uniformly or in clusters over a course-sized area, at load and after
// 1,000 frames of moving a tenth of them; insertion time; and queries on the
// bundled courses loaded through the course library. The target is a racer's
// query in under 5 µs (it runs several times per physics step per racer).
#include "app/startup.h"
#include "app/wiring.h"
#include "collision/s_collision_accum.h"
#include "collision/s_octree_node.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "objsys/s_script.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float k_width = 64, k_length = 520, k_slope = 0.36f;  // a bundled course's size and fall
// Also the height by which query centres are raised above the surface, so each sphere rests on the
// ground.
constexpr float k_racer_radius = 0.5f;

// Runs a script in the shared bench interpreter; on failure it prints the script and the message
// to stderr but carries on, and it returns the interpreter's result either way.
std::string must(const std::string& script)
{
    Tcl_Interp* ip = bench_interp();
    if (Tcl_Eval(ip, script.c_str()) != TCL_OK) std::fprintf(stderr, "%s: %s\n", script.c_str(), Tcl_GetStringResult(ip));
    return Tcl_GetStringResult(ip);
}

// Resolves an object path; the lookup's return value is ignored, so the result stays null if no
// object is stored.
s_object* lookup(const std::string& path)
{
    s_object* obj = nullptr;
    s_script_lookup_object(path.c_str(), &obj);
    return obj;
}

// The object system with the program's hooks and a tree-trunk template.
s_object3d* trunk_template()
{
    // The lambda runs once, on the first call. Later calls get the same template. run_queries
    // looks up :bench_collision:accum, which is created here, so the template must be built before
    // any query runs.
    static s_object3d* tmpl = [] {
        bench_interp();
        install_program_hooks();
        // A 0.4 m trunk sphere centred 1 m up, a physics response and a collision accumulator, all
        // wired into the tree object that is used as the instancing template.
        must("objnew s_container : bench_collision; "
             "objnew s_collidable_sphere :bench_collision trunk; objset :bench_collision:trunk -radius 0.4 -center {0 1 0}; "
             "objnew s_collision_response_physics :bench_collision push; "
             "objnew s_collision_accum :bench_collision accum; objnew s_object3d :bench_collision tree; "
             "objset :bench_collision:tree -collidable_object :bench_collision:trunk "
             "-collision_response_list :bench_collision:push");
        return dynamic_cast<s_object3d*>(lookup(":bench_collision:tree"));
    }();
    return tmpl;
}

// The synthetic ground is a plane falling linearly with z: at the course's far end, z = -520, it
// stands at -187.2.
float ground(float z) { return z * k_slope; }

// tree receives the filed instances, and parent owns them, so deleting parent removes every
// instance. nodes keeps creation order, which move_frames indexes.
struct synthetic_scene {
    s_octree_node* tree = nullptr;
    s_container* parent = nullptr;
    std::vector<s_sgnode*> nodes;
};

// n instances, uniform over the course or in 25 clusters (σ 4 m), filed in a fresh tree.
synthetic_scene build_scene(int n, bool clustered, bool file)
{
    // The serial gives every scene its own object names, so building a scene never clashes with
    // the names of an earlier one.
    static int serial = 0;
    s_object3d* tmpl = trunk_template();
    std::string id = std::to_string(serial++);
    must("objnew s_octree_node : bench_tree" + id + "; objnew s_sgnode : bench_scene" + id);
    synthetic_scene s;
    s.tree = dynamic_cast<s_octree_node*>(lookup(":bench_tree" + id));
    s.parent = lookup(":bench_scene" + id)->as_container();
    // The root cell is centred on the course middle (x 32, z -260, y -93.6) with half size 520. It
    // therefore spans 32 ± 520 in x and -260 ± 520 in z, more than the 64 × 520 area.
    s_octree_node_set_middle(s.tree, {k_width / 2, ground(-k_length / 2), -k_length / 2});
    s_octree_node_set_half_size(s.tree, k_length);
    // The global octree is set only when file is true; BM_OctreeInsert passes false and then files
    // the same nodes into trees of its own.
    g_game.octree = file ? s.tree : nullptr;
    // The seed is fixed and the 25 centres are drawn first in both modes, so every run and
    // argument set gets the same layout.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> ux(0, k_width), uz(-k_length, 0);
    std::normal_distribution<float> spread(0, 4);
    std::vector<std::pair<float, float>> centres;
    for (int c = 0; c < 25; ++c) centres.emplace_back(ux(rng), uz(rng));
    for (int i = 0; i < n; ++i) {
        float x, z;
        if (clustered) {
            // Instances take the clusters in turn: instances 0 and 25 go to centre 0, so 500
            // objects give 20 per cluster.
            auto [cx, cz] = centres[size_t(i) % centres.size()];
            x = cx + spread(rng), z = cz + spread(rng);
        } else {
            x = ux(rng), z = uz(rng);
        }
        std::string name = "t" + std::to_string(i);
        // Each instance stands on the sloped ground under its x and z.
        s.nodes.push_back(s_object3d_create_instance(tmpl, s.parent, name.c_str(), x, ground(z), z));
    }
    return s;
}

// The global pointer is cleared before anything is deleted, the instances go with their parent,
// and the tree is flushed before it is itself deleted.
void destroy_scene(synthetic_scene& s)
{
    g_game.octree = nullptr;
    s_script_objdel(s.parent);
    s_octree_node_flush(s.tree);
    s_script_objdel(s.tree);
}

// Moves a tenth of the nodes a little every frame, as animated objects do.
void move_frames(synthetic_scene& s, int frames)
{
    // A fixed seed of its own makes the motion the same in every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> step(-0.3f, 0.3f);
    for (int f = 0; f < frames; ++f)
        for (size_t i = size_t(f) % 10; i < s.nodes.size(); i += 10) {
            point p = s_sgnode_get_position(s.nodes[i]);
            // Only x and z jitter, by at most 0.3 m; y is kept, so a moved object keeps its old
            // height.
            s_sgnode_set_position(s.nodes[i], {p.x + step(rng), p.y, p.z + step(rng)});
        }
}

// Racer spheres on the surface anywhere on the course.
std::vector<sphere> racer_spheres(int count, float width, float length, s_heightmap* hm)
{
    // Seed 3 gives the same 4,096 spheres to every benchmark that uses the same width, length and
    // surface.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> ux(0, width), uz(-length, 0);
    std::vector<sphere> out;
    for (int i = 0; i < count; ++i) {
        float x = ux(rng), z = uz(rng);
        // With a heightmap the sphere sits on the real surface; without one it sits on the
        // synthetic slope.
        float y = hm ? s_heightmap_get_height(hm, x, z) : ground(z);
        out.push_back({{x, y + k_racer_radius, z}, k_racer_radius});
    }
    return out;
}

void run_queries(benchmark::State& state, s_octree_node* tree, const std::vector<sphere>& spheres)
{
    // The accumulator from trunk_template is made global only for the run and is cleared
    // afterwards.
    auto* accum = dynamic_cast<s_collision_accum*>(lookup(":bench_collision:accum"));
    g_game.collision_accum = accum;
    // The shared query counters are zeroed here, so the per-query figures cover only the
    // iterations of this call.
    octree_query_stats& stats = s_octree_node_stats();
    stats = {};
    size_t i = 0;
    long long hits = 0;
    for (auto _ : state) {
        // Resetting before every query keeps contacts from piling up across iterations.
        s_collision_accum_reset(accum);
        hits += s_octree_node_collide(tree, spheres[i], nullptr, 0.01f);
        // Cycles through the sphere list and wraps to 0 after the last one.
        i = (i + 1) % spheres.size();
    }
    g_game.collision_accum = nullptr;
    double n = double(state.iterations());
    state.counters["cells/query"] = double(stats.cells_visited) / n;
    state.counters["nodes/query"] = double(stats.nodes_tested) / n;
    state.counters["hits/query"] = double(hits) / n;
    // kIsRate divides the query count by elapsed time, giving queries per second.
    state.counters["queries/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.SetLabel("target: < 5 us per query");
}

void BM_OctreeSphereQuery(benchmark::State& state)
{
    int n = int(state.range(0));
    bool clustered = state.range(1) != 0;
    bool moved = state.range(2) != 0;
    synthetic_scene s = build_scene(n, clustered, true);
    if (moved) move_frames(s, 1000);
    run_queries(state, s.tree, racer_spheres(4096, k_width, k_length, nullptr));
    destroy_scene(s);
}
BENCHMARK(BM_OctreeSphereQuery)
    ->ArgNames({"objects", "clustered", "moved_1000_frames"})
    ->ArgsProduct({{500, 2000, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_OctreeInsert(benchmark::State& state)
{
    int n = int(state.range(0));
    bool clustered = state.range(1) != 0;
    synthetic_scene s = build_scene(n, clustered, false);
    for (auto _ : state) {
        // A new root tree is created and filled each iteration. Its deletion runs with timing
        // paused, but creating it through the interpreter is timed along with the inserts.
        must("objnew s_octree_node : bench_insert");
        auto* tree = dynamic_cast<s_octree_node*>(lookup(":bench_insert"));
        s_octree_node_set_middle(tree, {k_width / 2, ground(-k_length / 2), -k_length / 2});
        s_octree_node_set_half_size(tree, k_length);
        for (s_sgnode* node : s.nodes) s_octree_node_insert(tree, node);
        state.PauseTiming();
        s_script_objdel(tree);
        state.ResumeTiming();
    }
    // The object count as a rate, inverted, gives time per inserted object.
    state.counters["us/object"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    destroy_scene(s);
}
BENCHMARK(BM_OctreeInsert)
    ->ArgNames({"objects", "clustered"})
    ->ArgsProduct({{500, 2000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The bundled courses, loaded by the course library with stand-ins for the
// commands that need a window (textures, fog, sky, loading text).
s_course* bundled_course(const char* dir)
{
    // The one-time setup builds the template and fixed objects, stubs the window commands and
    // sources the course library from the data directory. It then returns to the previous working
    // directory.
    static bool ready = false;
    if (!ready) {
        trunk_template();
        bench_fixed_objects();
        std::string data = ZELVARO_DATA_DIR;
        must("proc zib_load_texture {args} {}; proc zib_bind_texture {args} {}; proc zib_fog {args} {}");
        must("set ::bench_cwd [pwd]; cd {" + data + "}; source tcl/util.tcl; source tcl/textures.tcl; "
             "source tcl/courselib.tcl; cd $::bench_cwd");
        // Set after the sourcing, these definitions stand over any procs the scripts defined under
        // those names. ::ZV::texture still creates an s_texture object and returns its path.
        must("proc ::ZV::texture {name args} { ::ZV::ensure s_texture :textures $name; return :textures:$name }; "
             "proc ::ZV::bind_sky {args} {}; proc ::ZV::course::say {text} {}");
        ready = true;
    }
    setparam_data_dir(ZELVARO_DATA_DIR);
    std::string error;
    // On failure the error is printed and null is returned, which makes bundled skip the
    // benchmark.
    if (!s_course_try_load(g_game.course, dir, true, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return g_game.course;
}

void bundled(benchmark::State& state, const char* dir)
{
    s_course* course = bundled_course(dir);
    if (!course) {
        state.SkipWithError("the bundled course could not be loaded");
        return;
    }
    s_heightmap* hm = s_course_get_heightmap(course);
    float width = 0, length = 0;
    s_heightmap_get_dimensions(hm, &width, &length);
    // Reports the number of objects filed in the global octree as the course load leaves it.
    state.counters["objects"] = double(g_game.octree->filed.size());
    // The query spheres cover the heightmap's own width and length and sit on its surface.
    run_queries(state, g_game.octree, racer_spheres(4096, width, length, hm));
}
void BM_OctreeBundledForestRun(benchmark::State& state) { bundled(state, "forest_run"); }
void BM_OctreeBundledIceRidge(benchmark::State& state) { bundled(state, "ice_ridge"); }
BENCHMARK(BM_OctreeBundledForestRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OctreeBundledIceRidge)->Unit(benchmark::kMicrosecond);

} // namespace
