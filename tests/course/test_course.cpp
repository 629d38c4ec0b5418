// Course loading through a real course.tcl: the surface it answers, terrain by
// colour, mirroring, reloading with nothing left behind, every malformed-data
// message, the start point, lights and the leader's progress log.
#include "course_fixture.h"
#include "objsys/s_class.h"

#include <gtest/gtest.h>

using namespace course_test;

namespace {

constexpr int k_nx = 24, k_nz = 32;

int fixture_grey(int k, int r) { return 60 + 2 * k + 4 * r; }

// Snow everywhere, ice in the left picture half of rows 0..9, rock (stray
// colour (120,130,125), mapped by nearest) in the bottom rows.
std::array<int, 3> fixture_terrain(int k, int r)
{
    if (r >= 28) return {120, 130, 125};
    if (r < 10 && k < k_nx / 2) return {0, 0, 255};
    return {255, 255, 255};
}

std::string course_script(const std::string& extra_before_load = "", const std::string& elev = "elev.png",
                          const std::string& terrain = "terrain.png")
{
    return std::string(k_terrains) +
           "objset :course -course_name {Fixture Hill} -author {Test Author} -shadow_length 55\n"
           "objset :course -light0_on yes -light0_position {1 2 3 0} -light0_diffuse {0.5 0.6 0.7 0.8}\n"
           "set hm :course:heightmap\n"
           "objset $hm -width 46 -length 62 -play_width 40 -play_length 60 -angle 20 -elev_scale 30\n" +
           extra_before_load + "objcall $hm load_elevation " + elev + "\n" +
           (terrain.empty() ? "" : "objcall $hm load_terrain " + terrain + "\n") + "objset :course -start_pt {20 3}\n";
}

void write_fixture(const course_data& data, const std::string& name)
{
    write_png(data.file(name, "elev.png"), k_nx, k_nz, grey(fixture_grey));
    write_png(data.file(name, "terrain.png"), k_nx, k_nz, fixture_terrain);
    data.script(name, course_script());
}

// Loads name, capturing what was written to stderr; asserts success.
std::string load_capturing(s_course* c, const std::string& name)
{
    std::string error;
    testing::internal::CaptureStderr();
    bool ok = s_course_try_load(c, name.c_str(), true, &error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << error;
    return err;
}

}  // namespace

TEST(Course, LoadsThroughCourseTclAndAnswersQueries)
{
    s_course* c = fixed_course();
    course_data data;
    zv_test::TempDir other;
    write_fixture(data, "hill");
    std::string cwd = zv_test::eval("pwd").text;
    load_capturing(c, "hill");
    EXPECT_EQ(zv_test::eval("pwd").text, cwd);  // the working directory came back
    EXPECT_TRUE(s_course_is_loaded(c));
    EXPECT_STREQ(s_course_get_name(c), "Fixture Hill");
    EXPECT_STREQ(s_course_get_author(c), "Test Author");
    EXPECT_EQ(c->shadow_length, 55.0f);
    point2d s = s_course_get_start_pt(c);
    EXPECT_EQ(s.x, 20.0f);
    EXPECT_EQ(s.y, -3.0f);
    vector light = s_course_get_shadow_light_direction(c);
    EXPECT_EQ(light.y, 2.0f);

    s_heightmap* hm = s_course_get_heightmap(c);
    ASSERT_EQ(hm->nx, k_nx);
    ASSERT_EQ(hm->nz, k_nz);
    EXPECT_EQ(hm->elevation_file, data.file("hill", "elev.png"));
    EXPECT_EQ(hm->terrain_file, data.file("hill", "terrain.png"));
    // The bitmap is linear in column and row, so every point (grid or not) lies on one plane.
    auto expected = [](float u, float v) {
        float g = 60 + 2 * (k_nx - 1 - u) + 4 * v;
        return (g - 127) / 255 * 30 - std::tan(20 * float(ZV_DEG_TO_RAD)) * 62 * v / k_nz;
    };
    for (auto [u, v] : {std::pair{0.f, 0.f}, {23.f, 31.f}, {7.f, 12.f}, {3.4f, 17.8f}, {22.9f, 0.3f}}) {
        float x = u / (k_nx - 1) * 46, z = -v / (k_nz - 1) * 62;
        EXPECT_NEAR(s_heightmap_get_height(hm, x, z), expected(u, v), 1e-3f) << u << "," << v;
        vector n = s_heightmap_get_normal(hm, x, z);
        // n ∝ (-dy/dx, 1, -dy/dz) of the plane.
        float dydx = (-2.0f * 30 / 255) / (46.0f / (k_nx - 1));
        float dydz = -(4.0f * 30 / 255 - std::tan(20 * float(ZV_DEG_TO_RAD)) * 62 / k_nz) / (62.0f / (k_nz - 1));
        vector want{-dydx, 1, -dydz};
        normalize_vector(&want);
        EXPECT_NEAR(n.x, want.x, 1e-4f);
        EXPECT_NEAR(n.z, want.z, 1e-4f);
    }
    // Terrain by colour: exact white and blue, the stray colour by nearest packed value.
    s_object *snow, *ice, *rock;
    ASSERT_TRUE(s_script_lookup_object(":terrains:snow", &snow));
    ASSERT_TRUE(s_script_lookup_object(":terrains:ice", &ice));
    ASSERT_TRUE(s_script_lookup_object(":terrains:rock", &rock));
    EXPECT_EQ(s_heightmap_get_max_surface_type(hm, 1, -1), snow);  // right-hand side (picture left is ice)
    EXPECT_EQ(s_heightmap_get_max_surface_type(hm, 45, -1), ice);  // largest x = picture column 0
    EXPECT_EQ(s_heightmap_get_max_surface_type(hm, 20, -61), rock);
    EXPECT_EQ(dynamic_cast<s_terrain*>(rock)->number, 2);
    EXPECT_FALSE(hm->vertex_array.empty());
    EXPECT_EQ(zv_test::eval("objget :course loaded").text, "1");
}

TEST(Course, MirroringFlipsAndRestores)
{
    s_course* c = fixed_course();
    course_data data;
    write_fixture(data, "hill");
    load_capturing(c, "hill");
    s_heightmap* hm = s_course_get_heightmap(c);
    std::vector<float> elev = hm->elevations;
    std::vector<vector> normals = hm->normals;
    std::vector<s_terrain*> terrain = hm->terrain_types;
    float h = s_heightmap_get_height(hm, 10, -20);
    float h_mirror = s_heightmap_get_height(hm, 36, -20);
    s_object* ice;
    ASSERT_TRUE(s_script_lookup_object(":terrains:ice", &ice));

    s_course_set_mirroring(c, true);
    s_course_set_mirroring(c, true);  // twice mirrors once
    EXPECT_TRUE(s_course_get_mirroring(c));
    EXPECT_NEAR(s_heightmap_get_height(hm, 10, -20), h_mirror, 1e-4f);
    EXPECT_NE(s_heightmap_get_height(hm, 10, -20), h);
    EXPECT_EQ(s_heightmap_get_max_surface_type(hm, 1, -1), ice);
    EXPECT_EQ(s_course_get_start_pt(c).x, 26.0f);
    EXPECT_LT(s_heightmap_get_normal(hm, 10, -20).x, 0);  // the slope across turned round

    s_course_set_mirroring(c, false);
    EXPECT_EQ(hm->elevations, elev);
    EXPECT_EQ(hm->terrain_types, terrain);
    for (size_t k = 0; k < normals.size(); ++k) {
        EXPECT_EQ(hm->normals[k].x, normals[k].x);
        EXPECT_EQ(hm->normals[k].z, normals[k].z);
    }
    EXPECT_EQ(s_course_get_start_pt(c).x, 20.0f);
    EXPECT_EQ(s_heightmap_get_height(hm, 10, -20), h);
}

namespace {

std::vector<std::string> g_updated;  // names of the nodes updated, in order

// A node with an update hook that records its updates.
class updating_node : public s_sgnode {
public:
    unsigned provided_hooks() const override { return sgnode_hook_bit(sgnode_hook::update); }
    void update_hook() override { g_updated.push_back(s_object_get_name(this)); }
};

void register_updating_node()
{
    static bool done = false;
    if (done) return;
    done = true;
    s_class_def<updating_node>("s_course_test_updating_node", "Course test node", s_sgnode_get_class())
        .register_class();
}

float world_x(const char* path)
{
    s_object* obj = nullptr;
    EXPECT_TRUE(s_script_lookup_object(path, &obj)) << path;
    auto* node = dynamic_cast<s_sgnode*>(obj);
    return node ? s_sgnode_get_world_position(node).x : -1;
}

}  // namespace

// Objects, start points, reset points and racing lines are mirrored with the
// surface (racers would otherwise start, reset and steer on the wrong side),
// and the next load is placed un-mirrored again.
TEST(Course, MirroringCarriesEverythingPlacedOnTheCourse)
{
    s_course* c = fixed_course();
    scene_hooks saved = scene_get_hooks();
    scene_hooks env = saved;
    env.course_width = [c](float* width) {
        float length = 0;
        s_heightmap_get_dimensions(s_course_get_heightmap(c), width, &length);
        return true;
    };
    scene_set_hooks(env);
    course_data data;
    write_fixture(data, "hill");
    const char* roots[] = {":scene", ":start_points", ":reset_points", ":ai_targets"};
    // The racing lines are replaced by the course's script, as the data's do.
    std::string place = "catch {objdel :ai_targets:n}\n";
    for (const char* root : roots) place += std::string("objset [objnew s_sgnode ") + root + " n] -position {10 0 -20}\n";
    data.script("hill", course_script() + place);
    const auto all_at = [&](float x) {
        for (const char* root : roots) EXPECT_NEAR(world_x((std::string(root) + ":n").c_str()), x, 1e-4f) << root;
    };
    load_capturing(c, "hill");
    all_at(10);
    s_course_set_mirroring(c, true);
    all_at(36);  // the width is 46
    s_course_set_mirroring(c, false);
    all_at(10);
    s_course_set_mirroring(c, true);
    load_capturing(c, "hill");
    all_at(10);
    scene_set_hooks(saved);
}

// The nodes of ":scene" with an update hook are collected at load and updated
// once each per call, parents before children, without recursion.
TEST(Course, SceneUpdateRunsEachUpdatingNodeOnce)
{
    s_course* c = fixed_course();
    register_updating_node();
    course_data data;
    write_fixture(data, "hill");
    data.script("hill", course_script() +
                            "objnew s_course_test_updating_node :scene a\n"
                            "objnew s_course_test_updating_node :scene:a b\n"
                            "objnew s_sgnode :scene plain\n"
                            "objnew s_course_test_updating_node :scene:plain c\n");
    load_capturing(c, "hill");
    g_updated.clear();
    s_course_update_scene_graph(c);
    EXPECT_EQ(g_updated, (std::vector<std::string>{":scene:a", ":scene:a:b", ":scene:plain:c"}));
    load_capturing(c, "hill");  // the list is rebuilt, not added to
    g_updated.clear();
    s_course_update_scene_graph(c);
    EXPECT_EQ(g_updated.size(), 3u);
}

// A second load flushes the first: no warnings, terrain numbers restart, a
// mirrored course comes back un-mirrored, mappings of the old course are gone.
TEST(Course, SecondLoadLeavesNothingBehind)
{
    s_course* c = fixed_course();
    course_data data;
    write_fixture(data, "hill");
    write_png(data.file("small", "e.png"), 4, 3, grey([](int, int) { return 127; }));
    write_png(data.file("small", "t.png"), 4, 3, [](int, int) { return std::array<int, 3>{128, 128, 128}; });
    data.script("small",
                "objset [objnew s_terrain :terrains stone] -colour {128 128 128}\n"
                "objcall :course:heightmap load_elevation e.png\n"
                "objcall :course:heightmap load_terrain t.png\n");
    load_capturing(c, "hill");
    s_course_set_mirroring(c, true);
    std::string warnings = load_capturing(c, "small");
    EXPECT_EQ(warnings, "");
    EXPECT_FALSE(s_course_get_mirroring(c));
    EXPECT_EQ(zv_test::eval("objget :terrains children").text, ":terrains:stone");
    EXPECT_EQ(zv_test::eval("objget :terrain_palette mappings").text, "{(128, 128, 128) => :terrains:stone}");
    s_object* stone;
    ASSERT_TRUE(s_script_lookup_object(":terrains:stone", &stone));
    EXPECT_EQ(dynamic_cast<s_terrain*>(stone)->number, 0);
    EXPECT_EQ(s_course_get_name(c), nullptr);
    EXPECT_EQ(c->shadow_length, 40.0f);
    EXPECT_EQ(s_course_get_heightmap(c)->width, 50.0f);  // the heightmap was reset to its defaults

    // A script holding a terrain keeps it alive: exactly that warning.
    ASSERT_TRUE(zv_test::eval("objcall :terrains:stone incr_ref_count").ok);
    testing::internal::CaptureStderr();
    s_course_reset(c);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Some terrains not flushed on course reset"), std::string::npos) << err;
    EXPECT_EQ(err.find("Scene graph"), std::string::npos) << err;
    ASSERT_TRUE(zv_test::eval("objcall :terrains:stone decr_ref_count").ok);
    s_course_reset(c);
    EXPECT_EQ(s_terrain_get_next_number(), 0);
}

TEST(Course, MalformedCoursesAreRefusedWithAMessage)
{
    s_course* c = fixed_course();
    course_data data;
    auto flat = grey([](int, int) { return 127; });
    auto white = [](int, int) { return std::array<int, 3>{255, 255, 255}; };
    struct row {
        std::string name;
        int ew, eh;  // elevation bitmap size (0: none written)
        int tw, th, tbpp;  // terrain bitmap size (0: none written)
        std::string extra;  // script lines before the loads
        bool load_terrain;
        std::string message;
    };
    const row rows[] = {
        {"thin", 1, 20, 1, 20, 3, "", true, "elevation bitmap must be at least 2x2 pixels"},
        {"flat", 20, 1, 20, 1, 3, "", true, "elevation bitmap must be at least 2x2 pixels"},
        {"noterrainfile", 8, 8, 0, 0, 3, "", true, "couldn't load terrain.png"},
        {"noterraincall", 8, 8, 8, 8, 3, "", false, "course 'noterraincall' loaded no terrain bitmap"},
        {"othersize", 8, 8, 9, 8, 3, "", true, "terrain bitmap must have same dimensions as elevation bitmap"},
        {"rgba", 8, 8, 8, 8, 4, "", true, "terrain bitmap must have exactly 3 channels (R,G,B)"},
        {"zeroscale", 8, 8, 8, 8, 3, "objset $hm -elev_scale 0\n", true, "elev_scale must be a non-zero number"},
        {"noelev", 0, 0, 8, 8, 3, "", true, "couldn't load elev.png"},
        {"badwidth", 8, 8, 8, 8, 3, "objset $hm -width 0\n", true, "width must be > 0"},
    };
    for (const row& r : rows) {
        if (r.ew) write_png(data.file(r.name, "elev.png"), r.ew, r.eh, flat);
        if (r.tw) write_png(data.file(r.name, "terrain.png"), r.tw, r.th, white, r.tbpp);
        data.script(r.name, course_script(r.extra, "elev.png", r.load_terrain ? "terrain.png" : ""));
        std::string error;
        EXPECT_FALSE(s_course_try_load(c, r.name.c_str(), true, &error)) << r.name;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.name << ": " << error;
        EXPECT_FALSE(s_course_is_loaded(c));
    }
    data.script("empty", "objset :course -course_name nothing\n");
    std::string error;
    EXPECT_FALSE(s_course_try_load(c, "empty", true, &error));
    EXPECT_EQ(error, "course 'empty' loaded no elevation bitmap");
    EXPECT_FALSE(s_course_try_load(c, "../x", true, &error));
    EXPECT_EQ(error, "bad course directory name '../x'");
    // A Tcl error names the script and carries the stack trace.
    data.script("broken", "proc f {} { error boom }\nf\n");
    EXPECT_FALSE(s_course_try_load(c, "broken", true, &error));
    EXPECT_NE(error.find("/courses/broken/course.tcl: boom\nTcl Stack Trace:\nboom"), std::string::npos) << error;
}

TEST(Course, StartPointBoundsUseThePlayArea)
{
    fixed_course();
    ASSERT_TRUE(zv_test::eval("objset :course:heightmap -play_width 30 -play_length 70").ok);
    struct row {
        std::string value;
        bool ok;
    };
    const row rows[] = {{"30.0 70.0", true}, {"-0.1 0", false}, {"0 71", false}, {"31 0", false}, {"0.0 0.0", true}};
    ASSERT_TRUE(zv_test::eval("objset :course -start_pt {5 6}").ok);
    for (const row& r : rows) {
        zv_test::TclResult res = zv_test::eval("objset :course -start_pt {" + r.value + "}; objget :course start_pt");
        EXPECT_EQ(res.ok, r.ok) << r.value;
        if (r.ok) EXPECT_EQ(res.text, r.value);
        else EXPECT_NE(res.text.find("Course start point is out of bounds"), std::string::npos) << res.text;
    }
}

TEST(Course, LightParameters)
{
    course_light l;
    l.ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    l.diffuse = {1.0f, 0.5f, 0.2f, 0.9f};
    l.specular = {0.7f, 0.7f, 0.7f, 1.0f};
    course_light_colours lit = course_light_params(l, false);
    course_light_colours dim = course_light_params(l, true);
    EXPECT_EQ(lit.diffuse, l.diffuse);
    EXPECT_EQ(lit.specular, l.specular);
    EXPECT_FLOAT_EQ(dim.diffuse[0], 0.3f);
    EXPECT_FLOAT_EQ(dim.diffuse[2], 0.06f);
    EXPECT_EQ(dim.diffuse[3], 0.9f);  // alpha is not dimmed
    EXPECT_EQ(dim.specular, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(dim.ambient, l.ambient);
    fixed_course();
    EXPECT_EQ(zv_test::eval("objget :course light3_position").text, "0.0 0.0 1.0 0.0");
}

TEST(Course, TimeBehindLeader)
{
    s_course c;
    EXPECT_EQ(s_course_get_time_behind_leader(&c, 5, -10), 0);
    c.progress_capacity = 5;
    s_course_update_timestamps(&c, 0, 0, -2);
    s_course_update_timestamps(&c, 0.5, -1.5f, -2);  // less than 2 below: ignored
    s_course_update_timestamps(&c, 1, -4, -4);
    s_course_update_timestamps(&c, 2, -10, -6);
    s_course_update_timestamps(&c, 2, -10, 0);  // stopped: nothing
    ASSERT_EQ(c.progress_log.size(), 3u);
    struct row {
        double time;
        float z;
        double behind;
    };
    const row rows[] = {
        {3, 1, 3.5},  // above the first record: leader there at -0.5 s
        {3, -2, 3 - 0.5},  // between 0 and -4: leader at 0.5 s
        {3, -4, 2},  // exactly on a record (used as U)
        {3, -13, 3 - (2 + -3.0 / -6)},  // below the last, extrapolated
        {2.1, -20, 0},  // ahead of the extrapolated leader: never negative
    };
    for (const row& r : rows) EXPECT_NEAR(s_course_get_time_behind_leader(&c, r.time, r.z), r.behind, 1e-6) << r.z;
    s_course_update_timestamps(&c, 3, -13, -6);
    s_course_update_timestamps(&c, 4, -16, -6);
    s_course_update_timestamps(&c, 5, -19, -6);  // beyond capacity: dropped
    EXPECT_EQ(c.progress_log.size(), 5u);
}
