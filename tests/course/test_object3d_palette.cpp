// The object palette: colour matching and bitmap placement through a real
// course.tcl, where placement runs while the course is still loading.
#include "course_fixture.h"
#include "scene/s_object3d.h"
#include "scene/s_object3dinst.h"

#include <gtest/gtest.h>

using namespace course_test;

namespace {

constexpr int k_nx = 16, k_nz = 20;
constexpr float k_width = 30, k_length = 40;

// Picture pixels of the 4 x 4 object bitmap (top row 0, left column 0).
std::array<int, 3> object_pixel(int k, int r)
{
    if (k == 0 && r == 0) return {250, 10, 10};  // near red: flag
    if (k == 2 && r == 1) return {0, 250, 0};  // near green: reset point
    if (k == 1 && r == 2) return {10, 10, 10};  // nearer black than any mapping: nothing
    if (k == 3 && r == 3) return {0, 0, 0};  // black, though mapped: nothing
    return {0, 0, 0};
}

std::string placement_script()
{
    return std::string(k_terrains) +
           "catch {objcall :palette create_instances objects.png} ::early_error\n"
           "objset :course:heightmap -width 30 -length 40 -play_width 28 -play_length 38 -angle 20 -elev_scale 20\n"
           "objcall :course:heightmap load_elevation elev.png\n"
           "objcall :course:heightmap load_terrain terrain.png\n"
           "objset [objnew s_object3d :objects flag] -height 1.5\n"
           "objset [objnew s_object3d :objects reset] -reset_point 1\n"
           "objnew s_object3d :objects shadow\n"
           "objcall :palette set_mapping {255 0 0} :objects:flag\n"
           "objcall :palette set_mapping {0 255 0} :objects:reset\n"
           "objcall :palette set_mapping {0 0 0} :objects:shadow\n"
           "objcall :objects:flag create_instance :scene flag-2\n"
           "catch {objcall :palette create_instances missing.png} ::missing_error\n"
           "objcall :palette create_instances objects.png\n";
}

}  // namespace

TEST(ObjectPalette, PlacesBitmapObjectsWhileTheCourseLoads)
{
    s_course* c = fixed_course();
    course_data data;
    write_png(data.file("dots", "elev.png"), k_nx, k_nz, grey([](int k, int r) { return 90 + 5 * k + 3 * r; }));
    write_png(data.file("dots", "terrain.png"), k_nx, k_nz, [](int, int) { return std::array<int, 3>{255, 255, 255}; });
    write_png(data.file("dots", "objects.png"), 4, 4, object_pixel);
    data.script("dots", placement_script());
    std::string error;
    ASSERT_TRUE(s_course_try_load(c, "dots", true, &error)) << error;

    EXPECT_NE(zv_test::eval("set ::early_error").text.find("no course is currently loaded"), std::string::npos);
    EXPECT_NE(zv_test::eval("set ::missing_error").text.find("failed to load image 'missing.png'"), std::string::npos);
    s_heightmap* hm = s_course_get_heightmap(c);

    // Rows are visited bottom-first, so the reset point (picture row 1) takes the counter's 1 and
    // the flag (row 0) skips the taken "flag-2" to become "flag-3".
    s_object* obj = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":reset_points:reset-1", &obj) && obj);
    auto* reset = dynamic_cast<s_object3dinst*>(obj);
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(s_script_lookup_object(":scene:flag-3", &obj) && obj);
    auto* flag = dynamic_cast<s_object3dinst*>(obj);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(zv_test::eval("objget :scene num_children").text, "2");  // flag-2 and flag-3 only
    EXPECT_EQ(zv_test::eval("objget :reset_points num_children").text, "1");

    // Top-left pixel: x = 7/8 width, z = -length/8, on the ground plus the template's height.
    point f = s_sgnode_get_position(flag);
    EXPECT_NEAR(f.x, k_width * 7 / 8, 1e-4f);
    EXPECT_NEAR(f.z, -k_length / 8, 1e-4f);
    EXPECT_NEAR(f.y, s_heightmap_get_height(hm, f.x, f.z) + 1.5f, 1e-4f);
    EXPECT_LT(f.y, -1.0f);  // the course plane falls away: a zero height would be wrong
    point r = s_sgnode_get_position(reset);
    EXPECT_NEAR(r.x, k_width * (1 - 2.5f / 4), 1e-4f);
    EXPECT_NEAR(r.z, -k_length * 1.5f / 4, 1e-4f);
    EXPECT_NEAR(r.y, s_heightmap_get_height(hm, r.x, r.z), 1e-4f);
    EXPECT_TRUE(s_course_is_loaded(c));

    // Reloading flushes instances, templates and mappings without warnings.
    testing::internal::CaptureStderr();
    s_course_reset(c);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(zv_test::eval("objget :palette num_mappings").text, "0");
    EXPECT_EQ(zv_test::eval("objget :objects num_children").text, "0");
}

TEST(ObjectPalette, LookupUsesTheL1DistanceWithTheBlackRule)
{
    fixed_course();
    ASSERT_TRUE(zv_test::eval("objnew s_object3d :objects pal_a; objnew s_object3d :objects pal_b").ok);
    struct row {
        const char* colour;
        const char* result;
    };
    zv_test::eval(
        "objcall :palette set_mapping {255 0 0} :objects:pal_a; objcall :palette set_mapping {0 0 0} "
        ":objects:pal_b");
    const row only_red[] = {{"{0 0 0}", "null"}, {"{10 10 10}", "null"}, {"{200 30 30}", ":objects:pal_a"}};
    for (const row& r : only_red)
        EXPECT_EQ(zv_test::eval(std::string("objcall :palette lookup ") + r.colour).text, r.result) << r.colour;
    zv_test::eval("objcall :palette set_mapping {20 10 10} :objects:pal_b");
    EXPECT_EQ(zv_test::eval("objcall :palette lookup {10 10 10}").text, ":objects:pal_b");
    auto bad = zv_test::eval("objcall :palette set_mapping {1 2 3} :palette");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.text.find("':palette' is not an instance of s_object3d"), std::string::npos) << bad.text;
    EXPECT_EQ(
        zv_test::eval("objget :palette mappings").text,
        "{(  0,   0,   0) => :objects:pal_b} {( 20,  10,  10) => :objects:pal_b} {(255,   0,   0) => :objects:pal_a}");
    zv_test::eval("objcall :palette delete_all_mapping; objdel :objects:pal_a; objdel :objects:pal_b");
}
