// Races started from the command line, run as whole processes of the real
// game on the bundled data: the options that open no window, a bad course,
// and a race driven by a test script from the start to the end.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

zv_test::ProcessResult run_args(const zv_test::TempDir& home, std::vector<std::string> args, double timeout = 30,
                                std::vector<std::string> env = {}, const std::string& cwd = "")
{
    zv_test::GameRun run;
    run.home = home.path();
    run.data_dir = ZELVARO_DATA_DIR;
    run.args = std::move(args);
    run.timeout_seconds = timeout;
    run.env = std::move(env);
    run.cwd = cwd;
    return zv_test::run_game(run);
}

// Runs the game with args and the Tcl script text as its test script (from a
// fresh home and working directory); 240 s at most.
zv_test::ProcessResult run_with_script(const char* script_text, std::vector<std::string> args)
{
    zv_test::TempDir home, work;
    const std::string script = work.write_file("test.tcl", script_text);
    return run_args(home, std::move(args), 240, {"ZELVARO_TEST_SCRIPT=" + script}, work.path());
}

TEST(CommandLine, HelpVersionAndRefusalsOpenNoWindow)
{
    zv_test::TempDir home;
    auto help = run_args(home, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    for (const char* option : {"--race COURSE", "--edit COURSE", "--mirrored", "--snowing", "--opponents N", "--two-players", "--ghost",
                               "--benchmark COURSE", "--replay FILE", "--language NAME",
                               "--help", "--version"})
        EXPECT_TRUE(has(help.out, option)) << option << "\n" << help.out;
    auto version = run_args(home, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Zelvaro 1.1 DEMO\n");

    struct refused {
        std::vector<std::string> args;
        const char* message;
    };
    const refused cases[] = {
        {{"--fast"}, "unknown argument: --fast"},
        {{"--race"}, "missing course after --race"},
        {{"--race", "forest_run", "--opponents", "9"}, "bad number of opponents"},
        {{"--mirrored"}, "--mirrored, --snowing, --opponents, --two-players and --ghost go with --race"},
        {{"--snowing"}, "--mirrored, --snowing, --opponents, --two-players and --ghost go with --race"},
        {{"--race", "../x"}, "bad course directory name"},
        {{"--edit", "../x"}, "bad course directory name"},
        {{"--edit", "forest_run", "--opponents", "2"}, "--mirrored, --snowing, --opponents, --two-players and --ghost go with --race"},
        {{"--edit", "forest_run", "--race", "forest_run"}, "only one of --race, --benchmark and --edit, once"},
        {{"--replay"}, "missing file after --replay"},
        {{"--replay", "a.zvr", "--race", "forest_run"}, "--replay goes alone"},
        {{"--language", "klingon"}, "unknown language: klingon (english, french, italian, german, spanish)"},
        {{"--race", "forest_run", "--language"}, "missing language after --language"},
    };
    for (const refused& c : cases) {
        auto r = run_args(home, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        EXPECT_TRUE(has(r.err, "usage: zelvaro")) << r.err;
        EXPECT_FALSE(has(r.err, "NO WARRANTY")) << "no banner before a refusal\n" << r.err;
    }
    EXPECT_FALSE(fs::exists(home.path() + "/.zelvaro-v1/options.tmp"));

    // The answer names the course typed and the courses there are, not the data directory's paths.
    auto edit_nosuch = run_args(home, {"--edit", "nosuch"});
    EXPECT_EQ(edit_nosuch.status, 2);
    EXPECT_TRUE(has(edit_nosuch.err, "zelvaro: no course 'nosuch'")) << edit_nosuch.err;
    auto nosuch = run_args(home, {"--race", "nosuch"});
    EXPECT_EQ(nosuch.status, 2);
    EXPECT_TRUE(has(nosuch.err, "zelvaro: no course 'nosuch' (the courses are: forest_run, ")) << nosuch.err;
    EXPECT_FALSE(has(nosuch.err, ZELVARO_DATA_DIR)) << nosuch.err;
    EXPECT_FALSE(has(nosuch.err, "NO WARRANTY")) << nosuch.err;
    EXPECT_FALSE(has(nosuch.err, "Couldn't initialize video")) << "no window was opened";
}

// Started from a console without X: one message and status 1, nothing
// written to the terminal by a text-mode video driver. A video driver the
// user names is still used. ("DISPLAY" without a value removes it.)
TEST(CommandLine, WithoutAnXDisplayTheGameRefusesWithOneMessage)
{
    zv_test::TempDir home;
    struct no_display {
        std::vector<std::string> env;
        const char* message;
    };
    const no_display cases[] = {
        {{"DISPLAY"}, "*** zelvaro error: no X display: DISPLAY is not set (the game needs an X11 desktop)\n"},
        {{"DISPLAY=:1999"}, "*** zelvaro error: cannot reach the X display \":1999\": "},
    };
    for (const no_display& c : cases) {
        auto r = run_args(home, {"--race", "forest_run"}, 30, c.env);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << "the message comes alone and first:\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(has(r.out + r.err, "\x1b")) << "no terminal escape codes";
    }
    auto chosen = run_args(home, {"--race", "forest_run"}, 30, {"DISPLAY", "SDL_VIDEODRIVER=dummy"});
    EXPECT_FALSE(has(chosen.err, "no X display")) << "the user's own driver is tried\n" << chosen.err;
}

// Paddles from the start; reports each second what the game is doing, takes
// a screenshot 3 s into the race, and presses Escape on the end screen.
const char* const k_race_script = R"(
set ::ticks 0
set ::racing 0
proc ::report {} {
    incr ::ticks
    set mode [zv_test mode]
    # The racer exists only once the course is loaded (this may fire during the load).
    if {[catch {lindex [objget :players:Zib position] 2} z]} { set z none }
    puts stderr "tick $::ticks mode $mode z $z"
    if {$mode == 16} {
        if {[incr ::racing] == 1} { zv_test key w press }
        if {$::racing == 4} { zv_test shot }
    }
    if {$mode == 17} {
        puts stderr "race over"
        zv_test key escape press
    }
    after 1000 ::report
}
after 1000 ::report
)";

struct tick {
    int mode = -1;
    float z = 0;
};

std::vector<tick> ticks_of(const std::string& err)
{
    std::vector<tick> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        tick t;
        int n = 0;
        char z[64] = {};
        if (std::sscanf(line.c_str(), "tick %d mode %d z %63s", &n, &t.mode, z) == 3) {
            t.z = std::strtof(z, nullptr);
            out.push_back(t);
        }
    }
    return out;
}

// Without its data the game says where it looked and how to point it elsewhere,
// before any window; a data_dir whose data is gone gives way to the bundled data.
TEST(CommandLine, MissingDataEndsWithOneMessage)
{
    zv_test::TempDir home, empty;
    auto missing = run_args(home, {"--race", "forest_run"}, 30, {"ZELVARO_DATA=" + empty.path()});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_TRUE(has(missing.err, "zelvaro: no game data in " + empty.path())) << missing.err;
    EXPECT_TRUE(has(missing.err, "ZELVARO_DATA")) << missing.err;
    EXPECT_FALSE(has(missing.err, "Couldn't initialize video")) << "no window was opened";

    zv_test::GameRun gone;
    gone.home = home.path();
    gone.data_dir = empty.path() + "/gone/build/data";
    gone.args = {"--race", "nosuch"};
    auto fallback = zv_test::run_game(gone);
    EXPECT_EQ(fallback.status, 2) << fallback.err;
    EXPECT_TRUE(has(fallback.err, "no course 'nosuch'")) << "the bundled data was used: " << fallback.err;
}

TEST(RaceProcess, ARaceRunsDownTheCourseToTheFinishAndEndsCleanly)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    std::string script = work.write_file("race.tcl", k_race_script);
    // Generous: the machine may be busy, and the race runs in real time.
    auto r = run_args(home, {"--race", "forest_run"}, 480, {"ZELVARO_TEST_SCRIPT=" + script}, work.path());
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<tick> ticks = ticks_of(r.err);
    ASSERT_FALSE(ticks.empty()) << r.err;
    float start_z = 0, later_z = 0;
    int racing = 0;
    bool saw_intro = false, saw_end = false;
    for (const tick& t : ticks) {
        saw_intro = saw_intro || t.mode == 15;
        if (t.mode == 16 && ++racing == 1) start_z = t.z;
        if (t.mode == 16 && racing == 5) later_z = t.z;
        saw_end = saw_end || t.mode == 17;
    }
    EXPECT_TRUE(saw_intro) << r.err;
    ASSERT_GE(racing, 5) << r.err;
    EXPECT_LT(later_z, start_z - 15) << "the racer slides down the course (towards -z)";
    EXPECT_TRUE(saw_end) << "the race ends at the finish\n" << r.err;
    EXPECT_TRUE(has(r.err, "race over"));
    EXPECT_TRUE(fs::exists(home.path() + "/.zelvaro-v1/options")) << "options written at the exit";

    // The racing view: snow fills the lower half, the sky or the mountains the upper.
    auto shot = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot) << "no screenshot";
    auto mean = [&](unsigned y0, unsigned y1, int channel) {
        double sum = 0;
        unsigned n = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = 0; x < shot->width; x += 4, ++n) sum += shot->row(int(y))[x * shot->bpp + unsigned(channel)];
        return sum / n;
    };
    // Rows are stored bottom first. The racer stands in the middle of the frame: most of the
    // bottom quarter is snow.
    const unsigned h = shot->height;
    unsigned bright = 0, total = 0;
    for (unsigned y = 0; y < h / 4; ++y)
        for (unsigned x = 0; x < shot->width; x += 4, ++total) {
            const std::uint8_t* px = shot->row(int(y)) + x * shot->bpp;
            if (px[0] > 170 && px[1] > 170 && px[2] > 170) ++bright;
        }
    EXPECT_GT(bright, total / 2) << "bright snow at the bottom of the frame";
    double top_blue = mean(h * 3 / 4, h, 2), top_red = mean(h * 3 / 4, h, 0);
    EXPECT_GT(top_blue, top_red) << "bluish sky and mountains above";
}

}  // namespace

namespace {

TEST(RaceProcess, BenchmarkPrintsItsReport)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home;
    auto r = run_args(home, {"--benchmark", "forest_run"}, 400);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"Time: ", "Total frames: ", "Total triangles: ", "Avg FPS: ", "Avg tris/sec: ",
                             "Avg tris/frame: "})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    int frames = 0;
    const size_t at = r.out.find("Total frames: ");
    if (at != std::string::npos) frames = std::atoi(r.out.c_str() + at + 14);
    EXPECT_GT(frames, 10) << r.out;
}

// The loading screen, caught as the course load begins: its title and the
// subtext of the load's progress in white letters of our font on the blue
// background, and nothing white in the empty band above them.
TEST(RaceProcess, TheLoadingScreenShowsItsTexts)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    const std::string script = work.write_file("loading.tcl", R"(
rename begin_loading_course zv_original_begin_loading_course
proc begin_loading_course {} { zv_test shot; zv_original_begin_loading_course }
proc ::report {} { if {[zv_test mode] == 16} exit; after 500 ::report }
after 500 ::report
)");
    auto r = run_args(home, {"--race", "forest_run"}, 120, {"ZELVARO_TEST_SCRIPT=" + script}, work.path());
    ASSERT_EQ(r.status, 0) << r.err;
    auto shot = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot) << "no screenshot";
    // White pixels in a band of rows given as fractions of the height from the top, middle half of the width.
    auto white_in = [&](double from, double to) {
        unsigned n = 0;
        const unsigned h = shot->height, w = shot->width;
        for (unsigned y = unsigned(from * h); y < unsigned(to * h); ++y)
            for (unsigned x = w / 4; x < w * 3 / 4; ++x) {
                const std::uint8_t* px = shot->row(int(h - 1 - y)) + x * shot->bpp;
                if (px[0] > 230 && px[1] > 230 && px[2] > 230) ++n;
            }
        return n;
    };
    EXPECT_GT(white_in(0.42, 0.56), 2000u) << "\"Loading, Please Wait...\"";
    EXPECT_GT(white_in(0.60, 0.72), 50u) << "the subtext";
    EXPECT_EQ(white_in(0.28, 0.40), 0u) << "the background between the logo and the title";
}

// A key pressed and released between two frames still acts: a quick tap of
// the change-view key ("1") during the race changes the camera mode.
const char* const k_tap_change_view = R"tcl(
set ::racing 0
proc ::report {} {
    if {[zv_test mode] == 16} {
        incr ::racing
        if {$::racing == 1} {
            set ::before [zib_get_param player1_view_mode]
            zv_test key 1 press
            zv_test key 1 release
        } elseif {$::racing == 2} {
            puts stderr "view mode $::before -> [zib_get_param player1_view_mode]"
            exit
        }
    }
    after 500 ::report
}
after 500 ::report
)tcl";

TEST(RaceKeys, ATapShorterThanAFrameActs)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    auto r = run_with_script(k_tap_change_view, {"--race", "ice_ridge"});
    ASSERT_EQ(r.status, 0) << r.err;
    int before = -1, after = -1;
    const size_t at = r.err.find("view mode ");
    ASSERT_NE(at, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, "view mode %d -> %d", &before, &after), 2) << r.err;
    EXPECT_EQ(after, (before + 1) % 3);
}

// Every bundled course starts a race with opponents: the racer paddles away
// from its start, and nothing is warned about on the way.
class EveryCourse : public testing::TestWithParam<const char*> {};

const char* const k_two_seconds_of_racing = R"(
set ::racing 0
proc ::report {} {
    if {[zv_test mode] == 16} {
        if {[incr ::racing] == 1} {
            set ::z0 [lindex [objget :players:Zib position] 2]
            zv_test key w press
        }
        if {$::racing == 3} {
            puts stderr "moved [expr {$::z0 - [lindex [objget :players:Zib position] 2]}]"
            exit
        }
    }
    after 1000 ::report
}
after 1000 ::report
)";

TEST_P(EveryCourse, StartsARaceWithOpponents)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    auto r = run_with_script(k_two_seconds_of_racing, {"--race", GetParam(), "--opponents", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t at = r.err.find("moved ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_GT(std::atof(r.err.c_str() + at + 6), 5.0) << "metres down the course in two seconds";
    EXPECT_FALSE(has(r.err, "warning")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Bundled, EveryCourse,
                         testing::Values("forest_run", "ice_ridge", "moonlit_hollow", "glacier_chute", "herring_bowl",
                                         "stonegate_run", "plunge_sprint", "pinewood_slalom"));

// In a mirrored race the opponents race the mirrored slalom: sampled each
// second for six seconds, they keep near the racing line reflected across the
// course, far from where the line runs on the course as built.
const char* const k_opponents_on_the_line = R"tcl(
set ::racing 0
set ::mirrored 0.0
set ::built 0.0
proc ::sample {} {
    set w [objget :course:heightmap width]
    foreach p [objget :players children] {
        if {$p eq ":players:Zib"} continue
        lassign [objget $p position] x y z
        set nearest 1e9
        foreach t [objget :ai_targets:normal children] {
            lassign [objget $t position] tx ty tz
            if {abs($tz - $z) < $nearest} { set nearest [expr {abs($tz - $z)}]; set line $tx }
        }
        set ::mirrored [expr {$::mirrored + abs($x - ($w - $line))}]
        set ::built [expr {$::built + abs($x - $line)}]
        set ::last($p) $z
    }
}
proc ::report {} {
    if {[zv_test mode] == 16} {
        incr ::racing
        if {$::racing >= 2} ::sample
        if {$::racing == 7} {
            foreach p [array names ::last] { puts stderr "opponent $p at z $::last($p)" }
            puts stderr "off the mirrored line $::mirrored off the built line $::built"
            exit
        }
    }
    after 1000 ::report
}
after 1000 ::report
)tcl";

TEST(MirroredRace, OpponentsFollowTheMirroredLine)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    auto r = run_with_script(k_opponents_on_the_line, {"--race", "pinewood_slalom", "--mirrored", "--opponents", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    int opponents = 0;
    for (size_t at = r.err.find("opponent "); at != std::string::npos; at = r.err.find("opponent ", at + 1)) {
        const size_t z_at = r.err.find(" at z ", at);
        ASSERT_NE(z_at, std::string::npos);
        EXPECT_LT(std::atof(r.err.c_str() + z_at + 6), -40) << "down the course\n" << r.err;
        ++opponents;
    }
    EXPECT_EQ(opponents, 3) << r.err;
    float mirrored = 0, built = 0;
    const size_t at = r.err.find("off the mirrored line ");
    ASSERT_NE(at, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, "off the mirrored line %f off the built line %f", &mirrored, &built), 2);
    // 18 samples: within 5 m of the mirrored line on average (a loaded machine's
    // long frames let the racers swing wider), three times farther from the built one.
    EXPECT_LT(mirrored, 18 * 5.0f) << r.err;
    EXPECT_GT(built, 3 * mirrored) << r.err;
    EXPECT_FALSE(has(r.err, "warning")) << r.err;
}

}  // namespace
