// The bundled courses loaded in-process through the real course loader and
// data scripts: templates, palette placement and explicit instances, with the
// herring and trees standing on the terrain the heightmap answers; and the
// bundled catalogue, which must name only these courses and ask only for
// what they offer.
// The scripts need no command beyond what the engine has: models are plain
// s_model_obj objects and particle colours are set only where particles exist.
#include "config/course_mgr.h"
#include "config/game_state.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "collision/s_octree_node.h"
#include "course/fog.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "scene/image.h"
#include "scene/s_object3dinst.h"
#include "scene/texture_bindings.h"
#include "support/test_gl_context.h"
#include "support/tcl_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kData = ZELVARO_DATA_DIR;

std::string must(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_TRUE(r.ok) << script << ": " << r.text;
    return r.text;
}

// The game's start-up for scripts, once (textures need an OpenGL context): fixed objects, texture commands, the
// data scripts sourced from the bundled tree, data_dir pointing at it.
void bundled_game()
{
    static bool ready = false;
    if (ready) return;
    Tcl_Interp* ip = zv_test::objsys_interp();
    g_game.tcl_interp = ip;
    install_program_hooks();  // the catalogue binds its icons through the program's hook
    initialize_object_hierarchy();
    register_texture_callbacks(ip);
    register_fog_callbacks(ip);
    register_course_manager_callbacks(ip);
    init_course_manager();
    setparam_data_dir(kData.c_str());
    std::string cwd = must("pwd");
    must("cd {" + kData +
         "}; source quorl_init.tcl; source tcl/util.tcl; source tcl/textures.tcl; "
         "source tcl/courselib.tcl; source tcl/events.tcl; source tcl/loading.tcl");
    must("cd {" + cwd + "}");
    ready = true;
}

// The course directories of the bundled tree, sorted.
std::vector<std::string> course_dirs()
{
    std::vector<std::string> dirs;
    for (const auto& e : std::filesystem::directory_iterator(kData + "/courses"))
        if (std::filesystem::is_regular_file(e.path() / "course.tcl")) dirs.push_back(e.path().filename().string());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

const char* const k_levels[] = {"easy", "normal", "hard"};

// A course file of words and numbers in pairs, as a map: the generator's
// "facts.txt" ("herring 77 play_length 480 ...") and the recorded racing
// lines' "run_times.txt" ("easy 41.78 normal 31.38 hard 25.83").
std::map<std::string, double> course_numbers(const std::string& dir, const std::string& leaf)
{
    std::ifstream in(kData + "/courses/" + dir + "/" + leaf);
    std::map<std::string, double> numbers;
    std::string key;
    double value = 0;
    while (in >> key >> value) numbers[key] = value;
    return numbers;
}

int children(const char* path)
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(path, &obj) || !obj || !obj->as_container()) return -1;
    return s_container_num_children(obj->as_container());
}

// Non-black pixels of a course's object bitmap: the generator paints only mapped colours there.
int painted_pixels(const char* dir)
{
    auto img = image_load((kData + "/courses/" + dir + "/objects.png").c_str());
    if (!img) return -1;
    int n = 0;
    for (int r = 0; r < img->height; ++r)
        for (int k = 0; k < img->width; ++k) {
            const std::uint8_t* px = img->row(r) + std::size_t(k) * img->bpp;
            n += (px[0] | px[1] | px[2]) != 0;
        }
    return n;
}

// Every collidable instance is filed in ":octree", and random sphere and ray
// queries along the course reach exactly the nodes a scan of all of them finds.
void check_octree_against_scan(s_heightmap* hm)
{
    s_octree_node* tree = g_game.octree;
    std::vector<s_sgnode*> collidable;
    for (s_object* child : s_container_get_children(g_game.scene)) {
        auto* node = dynamic_cast<s_sgnode*>(child);
        if (node && s_sgnode_get_collidable_object(node)) collidable.push_back(node);
    }
    ASSERT_GT(collidable.size(), 50u);
    EXPECT_EQ(tree->filed.size(), collidable.size());
    for (s_sgnode* n : collidable) EXPECT_EQ(tree->filed.count(n), 1u) << s_object_get_name(n);

    scene_hooks env = scene_get_hooks();
    scene_hooks saved = env;
    std::set<s_object**> reached;
    env.collidable_collide = [&reached](s_object*, const sphere&, const matrix&, s_object** cache, sgnode_contact*) {
        reached.insert(cache);
        return false;  // nothing is collected or pushed while checking
    };
    scene_set_hooks(env);
    float width = 0, length = 0;
    s_heightmap_get_dimensions(hm, &width, &length);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(0, 1);
    int mismatches = 0, ray_mismatches = 0, hits = 0;
    for (int q = 0; q < 400; ++q) {
        float x = unit(rng) * width, z = -unit(rng) * length;
        point c{x, s_heightmap_get_height(hm, x, z) + 0.5f, z};
        sphere s{c, 0.5f + unit(rng) * 3};
        reached.clear();
        s_octree_node_collide(tree, s, nullptr);
        std::set<s_object**> expected;
        for (s_sgnode* n : collidable)
            if (s_bounding_volume_intersect_with_sphere(s_sgnode_get_collidable_bv(n), s))
                expected.insert(&n->vertex_cache);
        mismatches += reached != expected;
        hits += int(expected.size());
        ray r{{c.x, c.y + 1.5f, c.z + 6}, {unit(rng) * 8 - 4, -1, -12}};
        float got = 1, want = 1;
        s_octree_node_camera_collide(tree, r, &got);
        for (s_sgnode* n : collidable) s_sgnode_camera_collide(n, r, &want);
        ray_mismatches += got != want;
    }
    scene_set_hooks(saved);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(ray_mismatches, 0);
    EXPECT_GT(hits, 0);
    EXPECT_EQ(zv_test::eval("objget :octree leaf").text, "0");
}

}  // namespace

TEST(BundledCourses, LoadThroughTheEngineWithObjectsOnTheTerrain)
{
    zv_test::TempDir home;
    setenv("ZELVARO_HOME", home.path().c_str(), 1);
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context on the virtual display";
    bundled_game();
    const std::vector<std::string> dirs = course_dirs();
    ASSERT_EQ(dirs.size(), 8u);
    for (const std::string& dir : dirs) {
        SCOPED_TRACE(dir);
        std::string error;
        testing::internal::CaptureStderr();
        bool ok = s_course_try_load(g_game.course, dir.c_str(), true, &error);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << error << "\n" << err;
        EXPECT_EQ(err.find("warning"), std::string::npos) << err;
        s_heightmap* hm = s_course_get_heightmap(g_game.course);

        std::map<std::string, int> per_template;
        int herring = 0, trees = 0;
        for (s_object* child : s_container_get_children(g_game.scene)) {
            auto* inst = dynamic_cast<s_object3dinst*>(child);
            ASSERT_NE(inst, nullptr) << s_object_get_name(child);
            ASSERT_NE(inst->object3d.get(), nullptr);
            std::string t = s_object_get_basename(inst->object3d.get());
            ++per_template[t];
            point p = s_sgnode_get_position(inst);
            float ground = s_heightmap_get_height(hm, p.x, p.z) + inst->object3d->height;
            // Bitmap-placed trees stand exactly on the ground; herring lines (positions
            // written by the generator to two decimals) hover at their template height.
            if (t == "herring" || t == "fir" || t == "pine" || t == "spruce") {
                EXPECT_NEAR(p.y, ground, t == "herring" ? 0.1f : 1e-3f)
                    << s_object_get_name(inst) << " at " << p.x << "," << p.z;
                (t == "herring" ? herring : trees)++;
            }
            s_bounding_volume* bv = s_sgnode_get_drawable_bv(inst);
            EXPECT_TRUE(t == "reset_point" || t == "boundary" || bv->is_defined()) << s_object_get_name(inst);
        }
        EXPECT_GE(per_template["boundary"], 2 * int(hm->length / 40)) << "walls along both edges";
        check_octree_against_scan(hm);
        EXPECT_GE(children(":scene"), 100);
        int placed = 0;
        for (const char* t : {"fir", "pine", "spruce", "boulder", "flag", "fence"}) placed += per_template[t];
        EXPECT_EQ(placed, painted_pixels(dir.c_str()));
        // The catalogue's herring requirements count on every herring the generator reports.
        EXPECT_EQ(herring, int(course_numbers(dir, "facts.txt")["herring"]));
        EXPECT_GT(trees, 0);
        EXPECT_GE(children(":reset_points"), 8);
        EXPECT_GE(children(":start_points"), 8);
        EXPECT_EQ(children(":trophy"), 1);
        for (const auto& [name, count] : per_template) std::printf("%s %s: %d\n", dir.c_str(), name.c_str(), count);
    }
    testing::internal::CaptureStderr();
    s_course_reset(g_game.course);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("not flushed"), std::string::npos) << err;
    EXPECT_EQ(children(":scene"), 0);
    EXPECT_EQ(s_container_num_children(g_game.octree), 0) << "the reset empties the octree";
    EXPECT_TRUE(g_game.octree->filed.empty());
}

// The bundled catalogue as the game reads it: three events, races only on
// bundled courses, requirements a run can meet, names that fit the saved
// games, icons bound, and every course open for practice from the start.
TEST(BundledCatalogue, NamesExistingCoursesAndAsksForWhatTheyOffer)
{
    zv_test::TempDir home;
    setenv("ZELVARO_HOME", home.path().c_str(), 1);
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context on the virtual display";
    bundled_game();
    EXPECT_EQ(course_catalogue_problem(), "");
    const auto dirs = course_dirs();
    const std::set<std::string> courses(dirs.begin(), dirs.end());
    const auto& events = get_events_list();
    ASSERT_EQ(events.size(), 3u);
    std::set<std::string> names, raced;
    bool with_opponents = false, without_opponents = false;
    for (const event_data_t& event : events) {
        EXPECT_TRUE(get_texture_binding(event.name.c_str(), nullptr)) << event.name << " has no icon";
        EXPECT_GE(event.cups.size(), 2u);
        EXPECT_LE(event.cups.size(), 3u);
        for (const cup_data_t& cup : event.cups) {
            EXPECT_TRUE(get_texture_binding(cup.name.c_str(), nullptr)) << cup.name << " has no icon";
            EXPECT_GE(cup.races.size(), 3u);
            EXPECT_LE(cup.races.size(), 4u);
            for (const race_data_t& race : cup.races) {
                SCOPED_TRACE(race.name);
                ASSERT_EQ(courses.count(race.course), 1u) << "no such course: " << race.course;
                raced.insert(race.course);
                EXPECT_TRUE(names.insert(race.name).second) << "race names key saved results: they must differ";
                EXPECT_LE(race.name.size(), 39u);
                EXPECT_FALSE(race.description.empty());
                const auto facts = course_numbers(race.course, "facts.txt");
                const auto recorded = course_numbers(race.course, "run_times.txt");
                for (int level = 0; level < 3; ++level) {
                    EXPECT_LE(race.herring_req[level], facts.at("herring"));
                    EXPECT_GT(race.time_req[level], recorded.at(k_levels[level]))
                        << "the computer racer of the level finishes within the time allowed";
                    // Meeting the time and herring requirements must meet the score requirement too.
                    int reachable = int((race.par_time - race.time_req[level]) * 100 + 200 * race.herring_req[level]);
                    EXPECT_GE(reachable, race.score_req[level]) << "level " << level;
                    if (level > 0) {
                        EXPECT_GE(race.herring_req[level], race.herring_req[level - 1]);
                        EXPECT_LE(race.time_req[level], race.time_req[level - 1]);
                    }
                }
                (race.opponents[1] > 0 ? with_opponents : without_opponents) = true;
            }
        }
        EXPECT_LE(event.name.size(), 39u);
    }
    EXPECT_TRUE(with_opponents && without_opponents);
    EXPECT_EQ(raced, courses) << "every bundled course is raced in some event";

    // A new player may practise every course.
    compute_open_courses(player_progress{});
    std::set<std::string> practice;
    for (const open_course_data_t& open : get_open_courses_list()) {
        EXPECT_TRUE(open.open) << open.name;
        EXPECT_EQ(courses.count(open.course), 1u) << open.course;
        practice.insert(open.course);
    }
    EXPECT_EQ(practice, courses);
    EXPECT_TRUE(get_texture_binding("no_preview", nullptr));
    for (const std::string& dir : dirs) EXPECT_TRUE(get_texture_binding(dir.c_str(), nullptr)) << dir << " preview";
}
