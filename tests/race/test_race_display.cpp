// The race display, snow spray and track marks as a player sees them: a race
// of the real game on the bundled forest_run, driven by a test script that
// paddles, brakes in the powder and takes screenshots, whose pixels show the
// gauge, the time and the herring icon where the layout puts them, red spray
// (the script tints it) beside the racer, and grooves behind it; with the
// option draw_hud off those places show the course again.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The frames, in order: 0 racing with the display, 1 braking in powder with the
// spray tinted red, 2 and 3 a quarter of a second apart with track marks on
// and then off, 4 the display switched off. The map is switched on.
const char* const k_script = R"tcl(
zib_set_param display_course_map 1
set ::racing 0
proc ::step {} {
    if {[zv_test mode] == 16} {
        incr ::racing
        switch -- $::racing {
            1 { zv_test key w press }
            12 { zv_test shot }
            13 { zv_test key w release; zv_test key s press; zib_particle_colour {1 0 0 1} }
            16 { zv_test shot }
            17 { zv_test key s release; zv_test key w press }
            26 { zv_test shot }
            27 { zib_set_param track_marks 0; zv_test shot }
            28 { zib_set_param track_marks 1; zib_set_param draw_hud 0; zv_test shot }
            30 { exit }
        }
    }
    after 250 ::step
}
after 250 ::step
)tcl";

struct frame {
    std::unique_ptr<image_t> img;
    // The pixel at interface position (x, y): origin bottom-left, 640 × 480 units.
    const std::uint8_t* at(float x, float y) const
    {
        const int px = int(x * float(img->width) / 640), py = int(y * float(img->height) / 480);
        return img->row(py) + unsigned(px) * img->bpp;
    }
    static int luma(const std::uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; }
    // Pixels in the interface rectangle that satisfy test.
    template <class F>
    int count(float x0, float y0, float x1, float y1, F test) const
    {
        int n = 0;
        for (float y = y0; y < y1; y += 1)
            for (float x = x0; x < x1; x += 1) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    double mean_luma(float x0, float y0, float x1, float y1) const
    {
        double sum = 0;
        int n = 0;
        for (float y = y0; y < y1; y += 1)
            for (float x = x0; x < x1; x += 1, ++n) sum += luma(at(x, y));
        return n ? sum / n : 0;
    }
    // The share of the rectangle's pixels where a channel differs from other by more than 100.
    double changed(const frame& other, float x0, float y0, float x1, float y1) const
    {
        int hits = 0, n = 0;
        for (float y = y0; y < y1; y += 1)
            for (float x = x0; x < x1; x += 1, ++n) {
                const std::uint8_t *a = at(x, y), *b = other.at(x, y);
                hits += std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) > 100;
            }
        return n ? double(hits) / n : 0;
    }
};

class RaceDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!zv_test::ensure_display()) return;
        static zv_test::TempDir home, work;
        const std::string script = work.write_file("display.tcl", k_script);
        zv_test::GameRun run;
        run.home = home.path();
        run.data_dir = ZELVARO_DATA_DIR;
        run.args = {"--race", "forest_run", "--opponents", "1"};
        run.cwd = work.path();
        run.timeout_seconds = 300;
        run.env = {"ZELVARO_TEST_SCRIPT=" + script};
        result_ = new zv_test::ProcessResult(zv_test::run_game(run));
        for (int i = 0; i < 5; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/zib%05d.png", i);
            frames_[i].img = LoadPNG((work.path() + name).c_str());
        }
    }
    static void TearDownTestSuite()
    {
        delete result_;
        result_ = nullptr;
    }
    void SetUp() override
    {
        if (!result_) GTEST_SKIP() << "no display";
        ASSERT_EQ(result_->status, 0) << result_->err;
        for (const frame& f : frames_) ASSERT_TRUE(f.img) << "a screenshot is missing\n" << result_->err;
    }
    static zv_test::ProcessResult* result_;
    static frame frames_[5];
};
zv_test::ProcessResult* RaceDisplay::result_ = nullptr;
frame RaceDisplay::frames_[5];

bool white(const std::uint8_t* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; }
bool red(const std::uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }

}  // namespace

TEST_F(RaceDisplay, GaugeTimeAndHerringIconShowWhereTheLayoutPutsThem)
{
    const frame& hud = frames_[0];
    const frame& bare = frames_[4];
    // The gauge's square is at x 513..640, y 0..128. The dark disc behind the
    // speed digits, left of them, darkens the snow to about half.
    EXPECT_LT(hud.mean_luma(559, 44, 567, 56), 140) << "dark disc under the digits";
    EXPECT_GT(bare.mean_luma(559, 44, 567, 56), 170) << "snow there without the display";
    // The start of the speed arc (215 degrees, mid-band) is filled white at racing speed.
    EXPECT_TRUE(white(hud.at(540, 24)));
    // The far mountains and sky change little between the frames; where the
    // display draws, many more pixels differ strongly from the bare frame.
    const double sky = hud.changed(bare, 250, 400, 390, 470);
    struct {
        const char* what;
        float x0, y0, x1, y1;
    } elements[] = {{"\"Time\" and its value", 12, 400, 140, 470},
                    {"the herring icon", 482, 412, 526, 438},
                    {"the herring count", 530, 410, 630, 440}};
    for (const auto& e : elements)
        EXPECT_GT(hud.changed(bare, e.x0, e.y0, e.x1, e.y1), 3 * sky + 0.03) << e.what << "; sky " << sky;
    // White letters: "Time" and the minutes and seconds.
    EXPECT_GT(hud.count(12, 400, 140, 470, white), 150);
}

TEST_F(RaceDisplay, BrakingInPowderThrowsSprayBesideTheRacer)
{
    // The racer is in the middle of the frame; the tinted spray flies at its sides.
    const int before = frames_[0].count(200, 80, 440, 300, red);
    const int braking = frames_[1].count(200, 80, 440, 300, red);
    EXPECT_GT(braking, before + 30) << "red spray pixels: " << before << " -> " << braking;
}

TEST_F(RaceDisplay, TrackMarksGrooveTheSnowBehindTheRacer)
{
    // Below the racer in the picture lies the snow it has just crossed.
    const double marked = frames_[2].mean_luma(300, 60, 340, 140);
    const double clean = frames_[3].mean_luma(300, 60, 340, 140);
    EXPECT_LT(marked, clean - 3) << marked << " vs " << clean;
}
