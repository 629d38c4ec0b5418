// Every bundled course drawn by zelvaro-shot, from the start and from above,
// lit for its first race: each loads without a warning, shows sky above
// ground, and looks unlike every other course. The frames stay in the build
// tree's test-output folder for a person to look at.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kOut = std::string(ZELVARO_TEST_OUTPUT) + "/courses";

std::vector<std::string> course_dirs()
{
    std::vector<std::string> dirs;
    for (const auto& e : fs::directory_iterator(std::string(ZELVARO_DATA_DIR) + "/courses"))
        if (fs::is_regular_file(e.path() / "course.tcl")) dirs.push_back(e.path().filename().string());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// Mean of r + g + b over a band of rows (picture rows from the top).
double mean_brightness(const image_t& img, int first_row, int last_row)
{
    double sum = 0;
    int n = 0;
    for (int row = first_row; row < last_row; ++row) {
        const std::uint8_t* p = img.row(img.height - 1 - row);
        for (int x = 0; x < img.width; ++x, ++n) sum += p[x * img.bpp] + p[x * img.bpp + 1] + p[x * img.bpp + 2];
    }
    return n ? sum / n : 0;
}

// Mean absolute difference per channel of two frames of the same size.
double frame_difference(const image_t& a, const image_t& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i) sum += std::abs(int(a.data[i]) - int(b.data[i]));
    return sum / double(a.data.size());
}

TEST(CourseShots, EveryCourseFromTheStartAndFromAbove)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    fs::create_directories(kOut);
    zv_test::TempDir home;
    auto shot = [&](const std::string& course, const char* view, const char* size, const std::string& out) {
        return zv_test::run_process(
            {ZELVARO_SHOT_EXE, "--data", ZELVARO_DATA_DIR, "--course", course, "--view", view, "--size", size, "--out",
             out},
            home.path(), {"ZELVARO_HOME=" + home.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"}, 180);
    };
    std::map<std::string, std::unique_ptr<image_t>> starts;
    const auto dirs = course_dirs();
    ASSERT_EQ(dirs.size(), 8u);
    for (const std::string& course : dirs) {
        SCOPED_TRACE(course);
        std::string start = kOut + "/" + course + "_start.png";
        auto r = shot(course, "start", "400x300", start);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* noise : {"warning", "error", "zelvaro-shot:"})
            EXPECT_EQ(r.err.find(noise), std::string::npos) << r.err;
        auto img = image_load(start.c_str());
        ASSERT_TRUE(img);
        // Ground fills the lower third; nothing is black (unlit or missing textures).
        double ground = mean_brightness(*img, 200, 300);
        EXPECT_GT(ground, 150) << "the ground should be lit snow";
        EXPECT_GT(mean_brightness(*img, 0, 30), 40) << "the sky should be drawn";

        std::string top = kOut + "/" + course + "_top.png";
        r = shot(course, "top", "300x400", top);
        ASSERT_EQ(r.status, 0) << r.err;
        auto above = image_load(top.c_str());
        ASSERT_TRUE(above);
        starts[course] = std::move(img);
    }
    // Each course looks unlike every other one from its start.
    for (auto a = starts.begin(); a != starts.end(); ++a)
        for (auto b = std::next(a); b != starts.end(); ++b) {
            double d = frame_difference(*a->second, *b->second);
            std::printf("%s / %s: %.1f\n", a->first.c_str(), b->first.c_str(), d);
            EXPECT_GT(d, 15) << a->first << " and " << b->first << " look alike";
        }
    // The night course is raced by night: darker than a sunny one.
    EXPECT_LT(mean_brightness(*starts["moonlit_hollow"], 0, 300), 0.7 * mean_brightness(*starts["forest_run"], 0, 300));
}

// The triangles "objects, shadowed pass" sends a frame, from a --profile report.
double shadowed_pass_object_triangles(const std::string& report)
{
    const std::string key = "objects, shadowed pass";
    size_t at = report.find(key);
    if (at == std::string::npos) return -1;
    size_t end = report.find('\n', at);
    std::string line = report.substr(at + key.size(), end - at - key.size());
    return std::strtod(line.substr(line.find_last_of(' ') + 1).c_str(), nullptr);
}

// Under the sun alone, the shadowed pass leaves out the faces turned away from
// it. A second light that gives no light at all makes it draw every face again,
// and the picture must not change by a single level: on the course alone, and
// in a race, whose racers' reflections clear the depth the left-out faces
// would have kept.
TEST(CourseShots, TheShadowedPassLeavesOutOnlyFacesThatLookTheSame)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    fs::create_directories(kOut);
    zv_test::TempDir home;
    const std::string dark_light = "objset :course -light1_on 1 -light1_ambient {0 0 0 1} -light1_diffuse {0 0 0 1} "
                                   "-light1_specular {0 0 0 1}";
    auto shot = [&](const std::string& eval, const std::vector<std::string>& more) {
        std::vector<std::string> argv = {ZELVARO_SHOT_EXE, "--data", ZELVARO_DATA_DIR, "--course", "forest_run",
                                         "--size", "400x300", "--eval", eval.empty() ? "set x 0" : eval};
        argv.insert(argv.end(), more.begin(), more.end());
        return zv_test::run_process(argv, home.path(),
                                    {"ZELVARO_HOME=" + home.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"},
                                    180);
    };
    const std::vector<std::vector<std::string>> views = {
        {"--along", "60"}, {"--racers", "3", "--frames", "120", "--view", "behind"}};
    for (size_t v = 0; v < views.size(); ++v) {
        SCOPED_TRACE(views[v][0]);
        const std::string sun = kOut + "/forest_run_sun_" + std::to_string(v) + ".png";
        const std::string both = kOut + "/forest_run_two_lights_" + std::to_string(v) + ".png";
        std::vector<std::string> args = views[v];
        args.insert(args.end(), {"--out", sun});
        ASSERT_EQ(shot("", args).status, 0);
        args.back() = both;
        ASSERT_EQ(shot(dark_light, args).status, 0);
        auto a = image_load(sun.c_str()), b = image_load(both.c_str());
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->data.size(), b->data.size());
        EXPECT_TRUE(a->data == b->data) << "mean difference " << frame_difference(*a, *b);
    }

    auto sun_report = shot("", {"--bench", "5", "--profile", "--out", kOut + "/bench.png"});
    auto both_report = shot(dark_light, {"--bench", "5", "--profile", "--out", kOut + "/bench.png"});
    ASSERT_EQ(sun_report.status, 0) << sun_report.err;
    ASSERT_EQ(both_report.status, 0) << both_report.err;
    double left_out = shadowed_pass_object_triangles(sun_report.out);
    double all = shadowed_pass_object_triangles(both_report.out);
    ASSERT_GT(all, 0) << both_report.out;
    EXPECT_LT(left_out, 0.9 * all) << sun_report.out;
}

}  // namespace
