// The snow and the credits in the real game on the bundled data, read back
// from screenshots: flakes drift over the credits' background with ui_snow on
// and the background stays untouched with it off, the credits' text rises
// between the bands, and a snowing race has flakes in front of the course
// that the same race without snow lacks.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The interface background (0.48, 0.63, 0.9) as the frame holds it.
constexpr std::array<int, 3> k_background{122, 161, 230};

struct shot_run {
    zv_test::ProcessResult result;
    std::vector<std::unique_ptr<image_t>> shots;
};

// Runs the game (640 x 480, ui_snow as given) with the test script and loads its screenshots in order.
shot_run run_game_script(const std::string& script, std::vector<std::string> args, bool ui_snow)
{
    zv_test::TempDir home, work;
    fs::create_directories(home.path() + "/.zelvaro-v1");
    std::ofstream(home.path() + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset data_dir {" << ZELVARO_DATA_DIR
        << "}\nset fullscreen 0\nset x_resolution 640\nset y_resolution 480\nset ui_snow " << (ui_snow ? 1 : 0)
        // No race display, spray or grooves: the only white of a race frame is then the falling snow's.
        << "\nset draw_hud 0\nset draw_particles 0\nset track_marks 0\n}\n";
    const std::string path = work.write_file("test.tcl", script);
    zv_test::GameRun run;
    run.home = home.path();
    run.args = std::move(args);
    run.cwd = work.path();
    run.env = {"ZELVARO_TEST_SCRIPT=" + path};
    run.timeout_seconds = 240;
    shot_run out;
    out.result = zv_test::run_game(run);
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/zib%05d.png", i);
        if (!fs::exists(work.path() + name)) break;
        out.shots.push_back(LoadPNG((work.path() + name).c_str()));
    }
    return out;
}

// The pixel at (x, y) counted from the top left.
std::array<int, 3> pixel(const image_t& img, int x, int y)
{
    const std::uint8_t* p = img.row(int(img.height) - 1 - y) + size_t(x) * img.bpp;
    return {p[0], p[1], p[2]};
}

// Credits: from the main menu by its "Credits" key, three frames a second
// apart from 4 s on, then a key press and the mode it leads to.
const char* const k_credits_script = R"(
proc ::step {n} {
    switch $n {
        0 { if {[zv_test mode] != 1} { after 200 {::step 0}; return }; zv_test key c press }
        4 - 5 - 6 { zv_test shot }
        7 { zv_test key space press }
        8 { puts stderr "mode after key [zv_test mode]"; exit }
    }
    after 1000 [list ::step [expr {$n + 1}]]
}
after 200 {::step 0}
)";

// The bottom band between the corner pieces: under the band no text shows, so
// only the background and flakes are there (rows 420..475, x 260..380).
struct band_count {
    int background = 0, flake = 0, other = 0;
};
band_count count_bottom_band(const image_t& img)
{
    band_count c;
    for (int y = 420; y < 476; ++y)
        for (int x = 260; x < 380; ++x) {
            const auto p = pixel(img, x, y);
            if (p == k_background) ++c.background;
            // Translucent white over the background: lighter, never darker, in every channel.
            else if (p[0] >= k_background[0] && p[1] >= k_background[1] && p[2] >= k_background[2]) ++c.flake;
            else ++c.other;
        }
    return c;
}

TEST(SnowInTheGame, CreditsRiseUnderDriftingSnowAndReturnToTheMenu)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    shot_run on = run_game_script(k_credits_script, {}, true);
    ASSERT_EQ(on.shots.size(), 3u) << on.result.err;
    EXPECT_NE(on.result.err.find("mode after key 1"), std::string::npos) << on.result.err;
    int flakes = 0;
    for (const auto& shot : on.shots) {
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width, 640u);
        const band_count c = count_bottom_band(*shot);
        EXPECT_EQ(c.other, 0) << "only background and flakes in the band";
        EXPECT_GT(c.background, 5000);
        flakes += c.flake;
    }
    EXPECT_GT(flakes, 10) << "white flakes over the background";

    // The text: the yellow title and white lines between the bands, none
    // within them. Only the cores of the outlined letters are pure white (a
    // flake never is): the credits rise into view, so the first frame (4 s)
    // shows two small lines, a few dozen such pixels, and the last one (6 s)
    // the first heading and its lines too, about 1800 on llvmpipe (1200 a
    // second earlier, as a slow machine might take it).
    int yellow = 0, most_white_between = 0, white_in_bands = 0;
    for (const auto& shot : on.shots) {
        int white_between = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 120; x < 520; ++x) {
                const auto p = pixel(*shot, x, y);
                if (shot == on.shots.front() && p[0] == 255 && p[1] == 227 && p[2] == 3) ++yellow;
                if (p[0] < 245 || p[1] < 245 || p[2] < 245) continue;  // white glyphs (their cores)
                if (y > 140 + 30 && y < 480 - 64 - 30) ++white_between;
                else if (y > 480 - 64 && x > 260 && x < 380) ++white_in_bands;
            }
        most_white_between = std::max(most_white_between, white_between);
    }
    EXPECT_GT(yellow, 100) << "the title in the highlight colour";
    EXPECT_GT(most_white_between, 600) << "the credits' lines";
    EXPECT_EQ(white_in_bands, 0) << "the bottom band hides the text";

    // With ui_snow off the band is plain background in every frame.
    shot_run off = run_game_script(k_credits_script, {}, false);
    ASSERT_EQ(off.shots.size(), 3u) << off.result.err;
    for (const auto& shot : off.shots) {
        ASSERT_TRUE(shot);
        const band_count c = count_bottom_band(*shot);
        EXPECT_EQ(c.flake + c.other, 0);
    }
}

// A race from the command line: one shot during the intro (the camera stands still).
const char* const k_race_script = R"(
proc ::watch {} {
    if {[zv_test mode] == 15} {
        after 1000 { zv_test shot; after 500 exit }
        return
    }
    after 100 ::watch
}
after 100 ::watch
)";

// Flake pixels in the upper middle of the frame (sky, mountains, trees): the
// flakes' white (the course's particle colour, blue 1 on this sunny course)
// where they are near enough to stand out of the fog; the course itself has
// no pixel that white there, and the race display's white texts sit in the
// corners outside it.
int flake_pixels(const image_t& img)
{
    int n = 0;
    for (int y = 60; y < 300; ++y)
        for (int x = 120; x < 520; ++x) {
            const auto p = pixel(img, x, y);
            if (p[2] >= 254 && p[0] >= 240 && p[1] >= 240) ++n;
        }
    return n;
}

TEST(SnowInTheGame, SnowingRaceHasFlakesInFrontOfTheCourse)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    shot_run snowing = run_game_script(k_race_script, {"--race", "forest_run", "--snowing"}, false);
    shot_run clear = run_game_script(k_race_script, {"--race", "forest_run"}, false);
    ASSERT_EQ(snowing.shots.size(), 1u) << snowing.result.err;
    ASSERT_EQ(clear.shots.size(), 1u) << clear.result.err;
    const int with = flake_pixels(*snowing.shots[0]), without = flake_pixels(*clear.shots[0]);
    EXPECT_GT(with, 30);
    EXPECT_LE(without * 10, with) << "with " << with << ", without " << without;
}

}  // namespace
