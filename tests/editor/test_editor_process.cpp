// The course editor in the real game on a copy of the bundled data: opened
// with --edit, the camera turned to look straight down, the brush (Paint
// Height, middle button at the window's centre, found by colour picking)
// raises the ground under the start, "e" writes elev.png, "g" races and the
// editor comes back reloading the course from its files; a following --race
// on that course stands on the higher ground. Heights are read through a
// scene node's height above the terrain.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The probe stands at the start point of forest_run (x 32.39, 6 m down the course).
const char* const k_probe = R"(
proc ::ground {} {
    if {![objexists :probe]} { objnew s_sgnode : probe }
    objset :probe -position {32.39 0 -6.0}
    return [expr {-[objget :probe height_above_terrain]}]
}
)";

const char* const k_edit_script = R"(
set ::step 0
proc ::tick {} {
    set mode [zv_test mode]
    switch -- $::step {
        0 { if {$mode == 21} {
                puts stderr "height before [::ground]"
                # Look straight down: the window's centre then shows the ground under the camera.
                zv_test mouse press 1 320 240
                zv_test mouse motion 320 470
                zv_test mouse release 1 320 470
                zv_test mouse motion 320 240
                zv_test key o press; zv_test key o release
                zv_test key o press; zv_test key o release
                puts stderr "mode [objget :modes:editor edit_mode]"
                zv_test mouse press 2 320 240
                incr ::step
            } }
        3 { zv_test mouse release 2 320 240
            zv_test key e press; zv_test key e release
            puts stderr "height edited [::ground]"
            zv_test key g press
            incr ::step }
        4 { if {$mode == 16} { zv_test goto 21; incr ::step } }
        5 { if {$mode == 21} {
                puts stderr "height reloaded [::ground]"
                zv_test key escape press
                incr ::step
            } }
        default {
            # The pointer stays at the centre whatever else moves it.
            if {$::step > 0 && $::step < 3} { zv_test mouse motion 320 240; incr ::step }
        }
    }
    after 500 ::tick
}
after 500 ::tick
)";

const char* const k_race_script = R"(
proc ::tick {} {
    if {[zv_test mode] == 15 || [zv_test mode] == 16} {
        puts stderr "height raced [::ground]"
        exit 0
    }
    after 200 ::tick
}
after 200 ::tick
)";

std::map<std::string, float> heights(const std::string& err)
{
    std::map<std::string, float> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        char what[32] = {};
        float h = 0;
        if (std::sscanf(line.c_str(), "height %31s %f", what, &h) == 2) out[what] = h;
    }
    return out;
}

zv_test::ProcessResult run(const zv_test::TempDir& home, const zv_test::TempDir& work, const std::string& data,
                           const std::string& script, std::vector<std::string> args)
{
    // A window, not the full screen: the pointer is the script's alone.
    fs::create_directories(home.path() + "/.zelvaro-v1");
    std::ofstream(home.path() + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset data_dir {" << data << "}\nset fullscreen false\n}\n";
    zv_test::GameRun r;
    r.home = home.path();
    r.args = std::move(args);
    r.cwd = work.path();
    r.timeout_seconds = 300;
    r.env = {"ZELVARO_TEST_SCRIPT=" + work.write_file("t.tcl", std::string(k_probe) + script)};
    return zv_test::run_game(r);
}

TEST(EditorProcess, ARaisedHillIsWrittenRacedAndFoundByTheNextRace)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work, data;
    fs::copy(ZELVARO_DATA_DIR, data.path(), fs::copy_options::recursive);
    const fs::path course = fs::path(data.path()) / "courses" / "forest_run";
    const std::string elev_before = zv_test::read_file((course / "elev.png").string());
    const std::string terrain_before = zv_test::read_file((course / "terrain.png").string());

    auto edit = run(home, work, data.path(), k_edit_script, {"--edit", "forest_run"});
    ASSERT_EQ(edit.status, 0) << edit.err;
    EXPECT_NE(edit.err.find("mode Paint Height"), std::string::npos) << edit.err;
    auto h = heights(edit.err);
    ASSERT_TRUE(h.count("before") && h.count("edited") && h.count("reloaded")) << edit.err;
    EXPECT_GT(h["edited"], h["before"] + 0.3f) << edit.err;
    EXPECT_NEAR(h["reloaded"], h["edited"], 0.1f) << "the course came back from the written bitmap";

    EXPECT_TRUE(zv_test::read_file((course / "elev.png").string()) != elev_before);
    EXPECT_TRUE(zv_test::read_file((course / "terrain.png").string()) == terrain_before) << "unpainted: not rewritten";
    for (const auto& entry : fs::directory_iterator(course))
        EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos)
            << "a temporary file was left: " << entry.path();
    EXPECT_TRUE(zv_test::read_file(std::string(ZELVARO_DATA_DIR) + "/courses/forest_run/elev.png") == elev_before)
        << "the bundled data stays untouched";

    auto race = run(home, work, data.path(), k_race_script, {"--race", "forest_run"});
    ASSERT_EQ(race.status, 0) << race.err;
    auto r = heights(race.err);
    ASSERT_TRUE(r.count("raced")) << race.err;
    EXPECT_NEAR(r["raced"], h["reloaded"], 0.05f) << race.err;
}

}  // namespace
