// The course snapshot tool under Xvfb: a tiny fixture course and a bundled
// course drawn through the real engine, pixels checked, frames kept in the
// build tree's test-output folder for a person to look at; and its failures.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string k_out_dir = ZELVARO_TEST_OUTPUT;

struct rgb {
    int r = 0, g = 0, b = 0;
};

rgb pixel(const image_t& img, int x, int row_from_top)
{
    const std::uint8_t* p = img.row(img.height - 1 - row_from_top) + x * img.bpp;
    return {p[0], p[1], p[2]};
}

int difference(rgb a, rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// A grey PNG (picture row 0 at the top) of w × h from a function of column and row.
template <class F>
void write_grey(const std::string& path, int w, int h, F f, bool colour_white = false)
{
    auto img = image_create(unsigned(w), unsigned(h), 3);
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < w; ++k) {
            std::uint8_t v = colour_white ? 255 : std::uint8_t(f(k, r));
            std::uint8_t* p = img->row(h - 1 - r) + k * 3;
            p[0] = p[1] = p[2] = v;
        }
    ASSERT_TRUE(WritePNG(path.c_str(), *img));
}

// A data directory holding only what the tool needs and the course "tiny":
// 33 × 65 samples, snow everywhere, a gentle wave across the slope.
class tiny_data {
public:
    tiny_data()
    {
        dir_.write_file("quorl_init.tcl", zv_test::read_file(std::string(ZELVARO_DATA_DIR) + "/quorl_init.tcl"));
        dir_.write_file("zelvaro_init.tcl", "# Nothing to load for the fixture course.\n");
        dir_.write_file("courses/tiny/course.tcl",
                        "objset [objnew s_terrain :terrains snow] -colour {255 255 255} -friction 0.3\n"
                        "objset :course -course_name {Tiny Slope} -author {Test}\n"
                        "objset :course -light0_on yes -light0_position {1 3 2 0} "
                        "-light0_diffuse {0.8 0.8 0.8 1} -light0_ambient {0.4 0.4 0.4 1}\n"
                        "set hm :course:heightmap\n"
                        "objset $hm -width 40 -length 80 -play_width 36 -play_length 76 -angle 20 -elev_scale 8\n"
                        "objcall $hm load_elevation elev.png\n"
                        "objcall $hm load_terrain terrain.png\n"
                        "objset :course -start_pt {20 3}\n");
        std::string course = dir_.path() + "/courses/tiny/";
        write_grey(course + "elev.png", 33, 65,
                   [](int k, int r) { return int(127 + 60 * std::sin(k * 0.4) * std::sin(r * 0.2)); });
        write_grey(
            course + "terrain.png", 33, 65, [](int, int) { return 255; }, true);
    }
    const std::string& path() const { return dir_.path(); }

private:
    zv_test::TempDir dir_;
};

// A script for --eval that paints every sky face one magenta colour, so sky
// showing through the ground cannot be mistaken for snow in the sky box.
std::string sky_marker_eval(const zv_test::TempDir& dir)
{
    std::string file = dir.path() + "/sky_marker.png";
    auto img = image_create(8, 8, 3);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            std::uint8_t* p = img->row(r) + k * 3;
            p[0] = 255, p[1] = 0, p[2] = 255;
        }
    WritePNG(file.c_str(), *img);
    return "zib_load_texture zz_sky_marker {" + file +
           "} 0; foreach face {front back left right top bottom} "
           "{ zib_bind_texture sky_$face zz_sky_marker };";
}

struct ShotTest : ::testing::Test {
    void SetUp() override
    {
        if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
        std::filesystem::create_directories(k_out_dir);
    }
    zv_test::ProcessResult shot(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{ZELVARO_SHOT_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return zv_test::run_process(
            argv, home_.path(), {"ZELVARO_HOME=" + home_.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"},
            180);
    }
    zv_test::TempDir home_;
};

// Sky (painted magenta by sky_marker_eval) in the upper rows, ground in the
// lower ones, and no sky showing through the ground near the viewer (a hole
// in the triangulation would).
void expect_sky_over_ground(const image_t& img)
{
    int w = img.width, h = img.height;
    rgb sky = pixel(img, w / 2, 2);
    EXPECT_LT(difference(sky, {255, 0, 255}), 60) << "the top of the frame should be sky";
    int holes = 0;
    for (int row = h * 3 / 4; row < h; row += 2)
        for (int x = 0; x < w; x += 2) {
            rgb p = pixel(img, x, row);
            if (difference(p, sky) < 12) ++holes;
            EXPECT_GT(p.r + p.g + p.b, 40) << "black ground at " << x << "," << row;
        }
    EXPECT_EQ(holes, 0) << "sky-coloured pixels in the ground";
    EXPECT_GT(difference(pixel(img, w / 2, h - 3), sky), 30);
}

TEST_F(ShotTest, TinyFixtureCourseFromTheStart)
{
    tiny_data data;
    std::string out = k_out_dir + "/shot_tiny_start.png";
    std::filesystem::remove(out);
    auto r = shot({"--data", data.path(), "--course", "tiny", "--view", "start", "--size", "320x240", "--eval",
                   sky_marker_eval(home_) + "objget :course course_name", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Tiny Slope\n");
    auto img = image_load(out.c_str());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 320);
    EXPECT_EQ(img->height, 240);
    EXPECT_EQ(img->bpp, 3);
    expect_sky_over_ground(*img);
}

// A closed box standing on the tiny course in the sun from +x: seen from
// above, its shadow falls on the snow on the side away from the light, and
// goes with the draw_shadows option.
TEST_F(ShotTest, ObjectsCastShadowsAwayFromTheLight)
{
    tiny_data data;
    std::string model = home_.write_file("box.obj.strip", R"(# A closed 2 x 2 x 2 box standing on y = 0.
nv 8
nn 6
nt 1
ns 6
nf 12
cn 0 1 0
md 2
v -1 0 -1
v 1 0 -1
v -1 2 -1
v 1 2 -1
v -1 0 1
v 1 0 1
v -1 2 1
v 1 2 1
vn 0 0 1
vn 0 0 -1
vn 1 0 0
vn -1 0 0
vn 0 1 0
vn 0 -1 0
vt 0 0
s 4 4/0/0 5/0/0 6/0/0 7/0/0
e
s 4 1/0/1 0/0/1 3/0/1 2/0/1
e
s 4 5/0/2 1/0/2 7/0/2 3/0/2
e
s 4 0/0/3 4/0/3 2/0/3 6/0/3
e
s 4 6/0/4 7/0/4 2/0/4 3/0/4
e
s 4 0/0/5 1/0/5 4/0/5 5/0/5
e
)");
    const std::string place = "set m [objnew s_model_obj :models box]; objset $m -filename {" + model +
                              "}; set t [objnew s_object3d :objects box]; "
                              "objset $t -drawable_model $m -cast_shadow 1; "
                              "set b [objcall $t create_instance :scene b1]; "
                              "objset $b -position {20 0 -30} -scale {1.5 3 1.5}; "
                              "objcall $b set_height_above_terrain 0; "
                              "objset :course -light0_position {1 1 0 0} -shadow_length 12; ";
    auto frame = [&](bool shadows) {
        std::string out = k_out_dir + "/shot_box_shadow_" + (shadows ? "on" : "off") + ".png";
        auto r = shot({"--data", data.path(), "--course", "tiny", "--view", "top", "--size", "320x320", "--eval",
                       place + "zib_set_param draw_shadows " + (shadows ? "1" : "0"), "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return image_load(out.c_str());
    };
    auto lit = frame(true), plain = frame(false);
    ASSERT_TRUE(lit && plain);
    // The box's own column in the picture: x = 20 on a course 40 wide, centred.
    int darker = 0;
    double column_sum = 0;
    for (int y = 0; y < lit->height; ++y)
        for (int x = 0; x < lit->width; ++x) {
            rgb a = pixel(*lit, x, y), b = pixel(*plain, x, y);
            if (a.r + a.g + a.b + 45 < b.r + b.g + b.b) ++darker, column_sum += x;
        }
    ASSERT_GT(darker, 30) << "no shadow on the snow";
    EXPECT_LT(column_sum / darker, lit->width / 2.0 - 4) << "the shadow must fall away from the light (towards -x)";
}

// The bundled data with one more course, "forest_surface": the bundled Forest
// Run's surface, terrains, lights and sky (its script up to the start points),
// without the 3D objects whose engine parts may not be in this build.
class bundled_surface_data {
public:
    bundled_surface_data()
    {
        namespace fs = std::filesystem;
        const fs::path bundled = ZELVARO_DATA_DIR;
        for (const auto& entry : fs::directory_iterator(bundled))
            if (entry.path().filename() != "courses")
                fs::create_directory_symlink(entry.path(), fs::path(dir_.path()) / entry.path().filename());
        fs::create_directories(fs::path(dir_.path()) / "courses");
        for (const auto& entry : fs::directory_iterator(bundled / "courses"))
            fs::create_directory_symlink(entry.path(), fs::path(dir_.path()) / "courses" / entry.path().filename());
        const fs::path forest = bundled / "courses" / "forest_run";
        const fs::path surface = fs::path(dir_.path()) / "courses" / "forest_surface";
        fs::create_directories(surface);
        for (const char* file : {"elev.png", "terrain.png"}) fs::create_symlink(forest / file, surface / file);
        std::string script = zv_test::read_file((forest / "course.tcl").string());
        size_t cut = script.find("ZV::course::templates");
        dir_.write_file("courses/forest_surface/course.tcl", script.substr(0, cut));
    }
    const std::string& path() const { return dir_.path(); }

private:
    zv_test::TempDir dir_;
};

TEST_F(ShotTest, BundledCourseSurfaceFromTheStartFromAboveAndMirrored)
{
    bundled_surface_data data;
    std::string start = k_out_dir + "/shot_forest_surface_start.png";
    auto r = shot({"--data", data.path(), "--course", "forest_surface", "--size", "400x300", "--eval",
                   sky_marker_eval(home_), "--out", start});
    ASSERT_EQ(r.status, 0) << r.err;
    auto img = image_load(start.c_str());
    ASSERT_TRUE(img);
    expect_sky_over_ground(*img);

    std::string top = k_out_dir + "/shot_forest_surface_top.png";
    r = shot({"--data", data.path(), "--course", "forest_surface", "--view", "top", "--size", "300x400", "--eval",
              sky_marker_eval(home_), "--out", top});
    ASSERT_EQ(r.status, 0) << r.err;
    img = image_load(top.c_str());
    ASSERT_TRUE(img);
    rgb corner = pixel(*img, 2, 2), centre = pixel(*img, 150, 200);
    EXPECT_GT(difference(centre, corner), 30) << "the course should fill the centre of the top view";

    std::string mirrored = k_out_dir + "/shot_forest_surface_mirrored.png";
    r = shot({"--data", data.path(), "--course", "forest_surface", "--mirrored", "--size", "400x300", "--eval",
              sky_marker_eval(home_), "--out", mirrored});
    ASSERT_EQ(r.status, 0) << r.err;
    img = image_load(mirrored.c_str());
    ASSERT_TRUE(img);
    expect_sky_over_ground(*img);
}

// What the tool printed on stderr beyond the game's banner: warnings, errors
// and notices about commands it had to stand in for.
void expect_quiet(const std::string& err)
{
    for (const char* noise : {"warning", "error", "zelvaro-shot:"})
        EXPECT_EQ(err.find(noise), std::string::npos) << err;
}

// Each bundled course, whole, from the start and from above: it loads with
// no warning and no missing command, and fills the frames.
TEST_F(ShotTest, WholeBundledCourse)
{
    for (const char* course : {"forest_run", "ice_ridge"}) {
        SCOPED_TRACE(course);
        std::string start = k_out_dir + "/shot_" + course + "_start.png";
        // Without fog: the overcast course's dense fog tints the top of the sky box too.
        auto r = shot({"--data", ZELVARO_DATA_DIR, "--course", course, "--size", "400x300", "--eval",
                       sky_marker_eval(home_) + "zib_fog -off", "--out", start});
        ASSERT_EQ(r.status, 0) << r.err;
        expect_quiet(r.err);
        auto img = image_load(start.c_str());
        ASSERT_TRUE(img);
        expect_sky_over_ground(*img);

        std::string top = k_out_dir + "/shot_" + course + "_top.png";
        r = shot({"--data", ZELVARO_DATA_DIR, "--course", course, "--view", "top", "--size", "300x400", "--eval",
                  sky_marker_eval(home_), "--out", top});
        ASSERT_EQ(r.status, 0) << r.err;
        expect_quiet(r.err);
        img = image_load(top.c_str());
        ASSERT_TRUE(img);
        EXPECT_GT(difference(pixel(*img, 150, 200), pixel(*img, 2, 2)), 30)
            << "the course should fill the centre of the top view";
    }
}

TEST_F(ShotTest, FailuresSayWhyAndExitNonZero)
{
    tiny_data data;
    std::string out = home_.path() + "/never.png";
    struct failure_case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<failure_case> cases = {
        {{"--data", data.path(), "--course", "nowhere", "--out", out}, "nowhere"},
        {{"--data", data.path(), "--course", "../tiny", "--out", out}, "course directory name"},
        {{"--data", data.path(), "--course", "tiny"}, "--out"},
        {{"--data", data.path(), "--course", "tiny", "--size", "12by9", "--out", out}, "bad size"},
        {{"--data", data.path(), "--course", "tiny", "--view", "side", "--out", out}, "view must be"},
        {{"--data", data.path(), "--course", "tiny", "--conditions", "foggy", "--out", out}, "conditions must be"},
        {{"--data", data.path(), "--course", "tiny", "--frobnicate", "--out", out}, "unknown argument"},
        {{"--data", data.path(), "--course", "tiny", "--eval", "error {no such thing}", "--out", out}, "no such thing"},
        {{"--data", home_.path() + "/missing", "--course", "tiny", "--out", out}, "/missing"},
        {{"--data", data.path(), "--course", "tiny", "--out", home_.path() + "/no/such/dir/x.png"}, "x.png"},
    };
    for (const failure_case& c : cases) {
        auto r = shot(c.args);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
}

}  // namespace
