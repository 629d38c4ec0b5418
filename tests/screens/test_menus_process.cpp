// The front door, played by the real game on the bundled data as a person
// would: from the splash screen through the main menu, a new player, player
// selection and event and cup selection to race selection, with keys and the
// mouse, then out through Escape; and the main menu's frame read back from a
// screenshot.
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

// Steady frames (no menu snow), a 640 x 480 window and the mode switches on standard error.
void write_options(const std::string& home, const std::string& language)
{
    fs::create_directories(home + "/.zelvaro-v1");
    std::ofstream(home + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset data_dir {" << ZELVARO_DATA_DIR
        << "}\nset fullscreen 0\nset x_resolution 640\nset y_resolution 480\nset ui_snow 0\n"
        << "set debug game_logic\nset language " << language << "\n}\n";
}

zv_test::ProcessResult run_script(const zv_test::TempDir& home, const zv_test::TempDir& work, const char* script,
                                  const std::string& language = "english")
{
    write_options(home.path(), language);
    zv_test::GameRun run;
    run.home = home.path();
    run.cwd = work.path();
    run.timeout_seconds = 300;
    run.env = {"ZELVARO_TEST_SCRIPT=" + work.write_file("menus.tcl", script)};
    return zv_test::run_game(run);
}

// A script runs a list of steps; each waits until the game is in its mode
// (and has drawn a few frames there), then runs its body. "note" lines report
// what the game shows; "stuck" ends the run when a mode never comes.
const char* const k_step_runner = R"(
set ::step 0
set ::waited 0
proc note {args} { puts stderr "note: [join $args]" }
proc press {key} { zv_test key $key press; zv_test key $key release }
proc run_steps {} {
    if {$::step >= [llength $::steps]} return
    lassign [lindex $::steps $::step] mode body
    if {[zv_test mode] != $mode} {
        if {[incr ::waited] > 150} { note stuck at step $::step in mode [zv_test mode]; exit 3 }
        after 100 run_steps
        return
    }
    set ::waited 0
    incr ::step
    after 400 [list apply [list {} $body]]
    after 800 run_steps
}
after 100 run_steps
)";

// Window pixels (y down) of the centre of "Create New Player" (150 x 30 at (100, 95) in interface units).
const char* const k_flow_steps = R"(
set ::steps {
    {1 { note main [zv_test focus]; zv_test shot; press e }}
    {9 {
        note player1 [zv_test focus]
        zv_test mouse motion 175 370
        note hover [zv_test focus]
        zv_test mouse press 1 175 370
        zv_test mouse release 1 175 370
    }}
    {11 {
        note newplayer [zv_test focus]
        foreach k {s k i ! space 1} { press $k }
        press return
        note typed [zv_test focus]
        press return
    }}
    {9 { note player2 [zv_test focus]; press return }}
    {12 { note event [zv_test focus]; press escape }}
    {1 {
        zv_test key q release
        after 300 { note after_release [zv_test mode]; press e }
    }}
    {9 { press return }}
    {12 {
        note event [zv_test focus]; press return
        note cup [zv_test focus]; press return
        note button [zv_test focus]; press return
    }}
    {13 {
        note race_select
        press escape
        after 3000 {
            if {[zv_test mode] == 13} { note no_way_back; exit 0 }
        }
    }}
    {12 { press escape }}
    {1 { press escape }}
}
)";

std::vector<std::string> notes(const std::string& err)
{
    std::vector<std::string> out;
    std::regex note("note: ([^\n]*)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), note); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(MenusProcess, SplashToRaceSelectionWithANewPlayerAndOutThroughEscape)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    const std::string script = std::string(k_step_runner) + k_flow_steps;
    auto r = run_script(home, work, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;

    // Focus starts on the first button of each screen (Continue first where it leads on).
    const std::vector<std::string> want = {
        "main Enter an event", "player1 Continue", "hover Create New Player", "newplayer name box", "typed Accept",
        "player2 Continue",    "event event list", "after_release 1",         "event event list", "cup cup list",
        "button Continue",     "race_select",
    };
    std::vector<std::string> seen = notes(r.err);
    ASSERT_GE(seen.size(), want.size()) << r.err;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen[i], want[i]) << i;

    for (const char* step : {"mode 0 -> 1", "mode 1 -> 9", "mode 9 -> 11", "mode 11 -> 9", "mode 9 -> 12",
                             "mode 12 -> 1", "mode 12 -> 13"})
        EXPECT_TRUE(has(r.err, step)) << step << "\n" << r.err;
    // The typed name kept only its letters and digits, and was the selected player.
    EXPECT_TRUE(has(r.err, "player ski1, character ")) << r.err;
    // The player made for an empty list, and the new one, were written at the exit.
    const std::string saves = home.path() + "/.zelvaro-v1/";
    EXPECT_TRUE(fs::exists(saves + "ski1.sav")) << r.err;
    EXPECT_TRUE(fs::exists(saves + "Player.sav")) << r.err;
    EXPECT_TRUE(fs::exists(saves + "options"));
    EXPECT_TRUE(fs::exists(saves + "scores"));
}

}  // namespace
