// The configuration menu, the settings screens and the pause screen, played
// by the real game on the bundled data: a race paused and resumed, the
// configuration menu over a running race, Cancel leaving the options file as
// it was, Accept writing it, and a switch of the window to 800 x 600.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

zv_test::ProcessResult run_script(const zv_test::TempDir& home, const zv_test::TempDir& work, const std::string& script,
                                  std::vector<std::string> args = {})
{
    fs::create_directories(home.path() + "/.zelvaro-v1");
    std::ofstream(home.path() + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset data_dir {" << ZELVARO_DATA_DIR
        << "}\nset fullscreen 0\nset x_resolution 640\nset y_resolution 480\nset ui_snow 0\n"
        << "set do_intro_animation 0\nset debug game_logic\nset language english\n}\n";
    zv_test::GameRun run;
    run.home = home.path();
    run.cwd = work.path();
    run.args = std::move(args);
    run.timeout_seconds = 300;
    run.env = {"ZELVARO_TEST_SCRIPT=" + work.write_file("config.tcl", script)};
    return zv_test::run_game(run);
}

// Steps wait for their mode, then run their body; "note" reports, "options"
// is the options file's text now.
const char* const k_steps = R"(
set ::step 0
set ::waited 0
proc note {args} { puts stderr "note: [join $args]" }
proc press {key} { zv_test key $key press; zv_test key $key release }
proc options {} {
    set f [open $::env(ZELVARO_HOME)/.zelvaro-v1/options rb]
    set text [read $f]
    close $f
    return $text
}
proc click {x y} {
    zv_test mouse motion $x $y
    zv_test mouse press 1 $x $y
    zv_test mouse release 1 $x $y
}
proc run_steps {} {
    if {$::step >= [llength $::steps]} return
    lassign [lindex $::steps $::step] mode body
    if {[zv_test mode] != $mode} {
        if {[incr ::waited] > 400} { note stuck at step $::step in mode [zv_test mode]; exit 3 }
        after 100 run_steps
        return
    }
    set ::waited 0
    incr ::step
    after 500 [list apply [list {} $body]]
    after 1500 run_steps
}
after 100 run_steps
)";

std::vector<std::string> notes(const std::string& err)
{
    std::vector<std::string> out;
    std::regex note("note: ([^\n]*)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), note); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// Pause freezes the race and any key resumes it; a key let go during the
// pause does not stay held; Escape opens the configuration menu over the race
// (Escape resumes) and Quit ends the race: results, then the end of a
// command-line race.
const char* const k_race_steps = R"(
proc z {} { lindex [objget :players:Zib position] 2 }
set ::steps {
    {16 { zv_test key w press; after 2500 { press p } }}
    {19 {
        set ::z0 [z]
        zv_test key w release
        zv_test shot
        after 1000 { note frozen [expr {[z] == $::z0}]; press space }
    }}
    {16 { after 1000 { note moving [expr {[z] != $::z0}]; press escape } }}
    {2 { note menu [zv_test focus]; zv_test shot; after 300 { press escape } }}
    {16 { after 800 { press escape } }}
    {2 { press q }}
}
)";

TEST(ConfigureProcess, PauseFreezesTheRaceAndTheConfigurationMenuResumesOrQuitsIt)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    auto r = run_script(home, work, std::string(k_steps) + k_race_steps, {"--race", "forest_run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(notes(r.err), (std::vector<std::string>{"frozen 1", "moving 1", "menu Graphics"})) << r.err;
    for (const char* step : {"mode 16 -> 19", "mode 19 -> 16", "mode 16 -> 2", "mode 2 -> 16", "mode 16 -> 17", "mode 17 -> 13"})
        EXPECT_TRUE(has(r.err, step)) << step;

    // The paused frame: the race drawn (not the interface blue) with "Paused"
    // in white across the middle of the screen.
    auto shot = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot);
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    fs::copy_file(work.path() + "/zib00000.png", std::string(ZELVARO_TEST_OUTPUT) + "/paused.png",
                  fs::copy_options::overwrite_existing);
    int white_middle = 0, white_top = 0;
    for (int y = 200; y < 300; ++y)
        for (int x = 200; x < 440; ++x) {
            const std::uint8_t* p = shot->row(y) + size_t(x) * shot->bpp;
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white_middle;
        }
    for (int y = 380; y < 480; ++y)
        for (int x = 200; x < 440; ++x) {
            const std::uint8_t* p = shot->row(y) + size_t(x) * shot->bpp;
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white_top;
        }
    EXPECT_GT(white_middle, 4 * white_top + 100) << "the word stands out in the middle";
}

// Edits cancelled leave the options file byte for byte; an accepted change is
// written at once; the video screen changes the window to 800 x 600.
const char* const k_settings_steps = R"(
set ::steps {
    {1 { set ::before [options]; press o }}
    {2 { note menu [zv_test focus]; press g }}
    {3 { click 448 118; click 448 153; press escape }}
    {2 { note cancel_graphics [expr {[options] eq $::before}]; press a }}
    {5 { click 448 153; press escape }}
    {2 { note cancel_audio [expr {[options] eq $::before}]; press g }}
    {3 { click 448 118; click 415 418 }}
    {2 {
        note accept_graphics [regexp {set disable_fog (true|1)\M} [options]]
        press v
    }}
    {4 { zv_test mouse motion 410 193; note video [zv_test focus]; press up; click 415 418 }}
    {2 {
        note accept_video [regexp {set x_resolution 800\M} [options]] [regexp {set y_resolution 600\M} [options]]
        zv_test shot
        after 500 { press b }
    }}
    {1 { exit 0 }}
}
)";

TEST(ConfigureProcess, CancelKeepsTheOptionsFileAcceptWritesItAndTheWindowChangesSize)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    auto r = run_script(home, work, std::string(k_steps) + k_settings_steps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(notes(r.err), (std::vector<std::string>{"menu Graphics", "cancel_graphics 1", "cancel_audio 1",
                                                      "accept_graphics 1", "video resolution", "accept_video 1 1"}))
        << r.err;
    auto shot = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot) << "no screenshot after the video change";
    EXPECT_EQ(shot->width, 800);
    EXPECT_EQ(shot->height, 600);
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    fs::copy_file(work.path() + "/zib00000.png", std::string(ZELVARO_TEST_OUTPUT) + "/configure_800.png",
                  fs::copy_options::overwrite_existing);
}

}  // namespace
