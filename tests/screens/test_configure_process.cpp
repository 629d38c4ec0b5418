// The configuration menu, the settings screens and the pause screen, played
// by the real game on the bundled data: a race paused and resumed, the
// configuration menu over a running race, Cancel leaving the options file as
// it was, Accept writing it, a switch of the window to 800 x 600, and keys and
// joystick buttons bound anew in a race taking effect when it goes on.
#include "scene/image.h"
#include "support/step_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The pixels of a screenshot inside [x0, x1) x [y0, y1) (window pixels, y down) that pass test(r, g, b).
template <class Test>
int count_pixels(const image_t& shot, int x0, int y0, int x1, int y1, Test test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = shot.row(shot.height - 1 - y) + size_t(x) * shot.bpp;
            n += test(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}

bool white(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }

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

// A mode may take 40 s to come on a busy machine; a step's body runs half a
// second after it came, the next step is looked for a second later.
const zv_test::step_timing k_timing{40000, 500, 1500};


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
    auto r = run_script(home, work, zv_test::step_runner(k_timing) + k_race_steps, {"--race", "forest_run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zv_test::script_notes(r.err), (std::vector<std::string>{"frozen 1", "moving 1", "menu Graphics"})) << r.err;
    for (const char* step : {"mode 16 -> 19", "mode 19 -> 16", "mode 16 -> 2", "mode 2 -> 16", "mode 16 -> 17", "mode 17 -> 13"})
        EXPECT_TRUE(has(r.err, step)) << step;

    // The paused frame: the race drawn (not the interface blue) with "Paused"
    // in white across the middle of the screen.
    auto shot = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot);
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    fs::copy_file(work.path() + "/zib00000.png", std::string(ZELVARO_TEST_OUTPUT) + "/paused.png",
                  fs::copy_options::overwrite_existing);
    const int white_middle = count_pixels(*shot, 200, 180, 440, 280, white);
    const int white_top = count_pixels(*shot, 200, 0, 440, 100, white);
    EXPECT_GT(white_middle, 4 * white_top + 100) << "the word stands out in the middle";

    // The configuration menu over the race, without a joystick: the label of
    // Joysticks (the fifth button, 40 high with its top 167 units up) faded,
    // never white, where Controls above it is white.
    auto menu = LoadPNG((work.path() + "/zib00001.png").c_str());
    ASSERT_TRUE(menu);
    fs::copy_file(work.path() + "/zib00001.png", std::string(ZELVARO_TEST_OUTPUT) + "/configure_menu_race.png",
                  fs::copy_options::overwrite_existing);
    auto faded = [](int r, int g, int b) { return r > 180 && r < 225 && g > 195 && g < 235 && b > 230; };
    EXPECT_GT(count_pixels(*menu, 220, 268, 420, 308, white), 50) << "Controls";
    EXPECT_EQ(count_pixels(*menu, 220, 313, 420, 353, white), 0) << "Joysticks";
    EXPECT_GT(count_pixels(*menu, 220, 313, 420, 353, faded), 50) << "Joysticks";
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
    auto r = run_script(home, work, zv_test::step_runner(k_timing) + k_settings_steps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zv_test::script_notes(r.err), (std::vector<std::string>{"menu Graphics", "cancel_graphics 1", "cancel_audio 1",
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

// In a race with a stick plugged in (a scripted one: this machine has none):
// the joystick screen gives the stick to player 1, takes its jump button from
// the buttons held (the highest, 5th) and its brake button from a typed 9 (the
// stick has 6 buttons: the 6th); the controls screen binds player
// 1's jump to j. Back in the race, j charges a jump and jumps, the old key
// (space) does nothing, and the stick's 5th button charges a jump too.
const char* const k_rebind_steps = R"(
proc racer {field} { objget :players:Zib $field }
proc stick {button how} { zv_test joystick button 0 $button $how }
set ::steps {
    {16 { zv_test joystick attach 0 6; press escape }}
    {2 { foreach k {down down down down} { press $k }; note menu [zv_test focus]; press enter }}
    {7 {
        click 370 125
        press down
        click 370 158
        note box [zv_test focus]
        stick 1 press
        stick 4 press
        after 400 {
            zv_test shot
            after 400 { stick 1 release; stick 4 release; click 370 191; press 9; click 415 418 }
        }
    }}
    {2 {
        set o [options]
        note joystick [regexp {set player1_joystick 0\n} $o] [regexp {set joystick1_jump_button 4\n} $o] \
            [regexp {set joystick1_brake_button 5\n} $o]
        press c
    }}
    {6 { click 328 246; press j; note rebound [zv_test focus]; zv_test shot; after 400 { click 415 418 } }}
    {2 { note jump_key [regexp {set player1_jump_key [{"]?j[}"]?\n} [options]]; press escape }}
    {16 {
        zv_test key space press
        after 400 {
            note space [racer jump_charging]
            zv_test key space release
            zv_test key j press
            after 400 {
                note j [racer jump_charging]
                set ::t0 [racer jump_start_time]
                zv_test key j release
                after 400 {
                    note jumped [expr {[racer jump_start_time] > $::t0}]
                    stick 4 press
                    after 400 { note stick [racer jump_charging]; stick 4 release; press escape }
                }
            }
        }
    }}
    {2 { press q }}
}
)";

TEST(ConfigureProcess, KeysAndJoystickButtonsBoundInARaceTakeEffectWhenItGoesOn)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    auto r = run_script(home, work, zv_test::step_runner(k_timing) + k_rebind_steps, {"--race", "forest_run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zv_test::script_notes(r.err),
              (std::vector<std::string>{"menu Joysticks", "box Jump Button: 1", "joystick 1 1 1", "rebound Jump: 1",
                                        "jump_key 1", "space 0", "j 1", "jumped 1", "stick 1"}))
        << r.err;
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    fs::copy_file(work.path() + "/zib00000.png", std::string(ZELVARO_TEST_OUTPUT) + "/configure_joystick.png",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(work.path() + "/zib00001.png", std::string(ZELVARO_TEST_OUTPUT) + "/configure_controls.png",
                  fs::copy_options::overwrite_existing);

    // The joystick screen (window pixels, y down): the focused jump box of
    // stick 1 framed in the highlight colour around its captured number, the
    // other boxes of stick 1 framed in white, the widgets of the absent stick 2
    // faded (never pure white), the labels white in their column.
    auto stick_screen = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(stick_screen);
    auto count = [&](int x0, int y0, int x1, int y1, auto test) {
        return count_pixels(*stick_screen, x0, y0, x1, y1, test);
    };
    auto highlight = [](int r, int g, int b) { return r > 230 && g > 200 && g < 245 && b < 60; };
    EXPECT_GT(count(350, 143, 402, 173, highlight), 150) << "the focused box and its number";
    EXPECT_GT(count(350, 176, 402, 372, white), 600) << "stick 1's other boxes";
    EXPECT_EQ(count(440, 100, 530, 372, white), 0) << "stick 2's widgets are disabled";
    // Outlined letters: only their cores are pure white, about 30 pixels a label here.
    EXPECT_GT(count(115, 110, 300, 372, white), 120) << "the labels";
}

}  // namespace
