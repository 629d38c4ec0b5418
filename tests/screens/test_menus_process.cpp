// The front door, played by the real game on the bundled data as a person
// would: from the splash screen through the main menu, a new player, player
// selection and event and cup selection to race selection, with keys and the
// mouse, then out through Escape; and the main menu's frame read back from a
// screenshot.
#include "scene/image.h"
#include "support/step_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <cstdio>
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

// Steps wait for their mode at most 15 s, then draw a few frames there before their body.
const zv_test::step_timing k_menu_timing{15000, 400, 800};

// Window pixels (y down) of the centre of "Create New Player" (190 x 30 at (100, 110) in interface units).
const char* const k_flow_steps = R"(
proc create_player {} {
    zv_test mouse motion 195 355
    note hover [zv_test focus]
    zv_test mouse press 1 195 355
    zv_test mouse release 1 195 355
}
set ::steps {
    {1 { note main [zv_test focus]; zv_test shot; after 600 { press e } }}
    {9 {
        note player1 [zv_test focus]
        zv_test shot
        after 700 { zv_test shot }
        after 1400 { create_player }
    }}
    {11 {
        note newplayer [zv_test focus]
        foreach k {s k i ! space 1} { press $k }
        press enter
        note typed [zv_test focus]
        press enter
    }}
    {9 { note player2 [zv_test focus]; press enter }}
    {12 { note event [zv_test focus]; press escape }}
    {1 {
        zv_test key escape release; zv_test key q release; zv_test key e release
        after 300 { note after_release [zv_test mode]; press e }
    }}
    {9 { press enter }}
    {12 {
        note event [zv_test focus]; press enter
        note cup [zv_test focus]; press enter
        note button [zv_test focus]; press enter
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


struct rgb {
    int r, g, b;
};

rgb pixel(const image_t& shot, int x, int y)
{
    const std::uint8_t* p = shot.row(y) + size_t(x) * shot.bpp;
    return {p[0], p[1], p[2]};
}

bool near(rgb c, rgb want, int tolerance = 3)
{
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

const rgb k_background{122, 161, 230}, k_highlight{255, 227, 3};

bool is_highlight(rgb c) { return near(c, k_highlight, 12); }
bool is_white(rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; }
// White or the disabled white (alpha 0.6) over the interface blue.
bool is_label(rgb c) { return c.r > 180 && c.g > 200 && c.b > 220 && !is_highlight(c); }

struct box {
    int x0, y0, x1, y1;  // interface units = pixels of a 640 x 480 frame, y up
    bool contains(int x, int y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
};

// Counts the pixels inside b (or, with outside, everywhere but b) that pass test.
template <class Test>
int count(const image_t& shot, const box& b, Test test, bool outside = false)
{
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (b.contains(x, y) != outside && test(pixel(shot, x, y))) ++n;
    return n;
}

TEST(MenusProcess, SplashToRaceSelectionWithANewPlayerAndOutThroughEscape)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    const std::string script = zv_test::step_runner(k_menu_timing) + k_flow_steps;
    auto r = run_script(home, work, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;

    // Focus starts on the first button of each screen (Continue first where it leads on).
    const std::vector<std::string> want = {
        "main Enter an event", "player1 Continue", "hover Create New Player", "newplayer name box",
        "typed Accept",        "player2 Continue", "event event list",        "after_release 1",
        "event event list",    "cup cup list",     "button Continue",         "race_select",
    };
    std::vector<std::string> seen = zv_test::script_notes(r.err);
    ASSERT_GE(seen.size(), want.size()) << r.err;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen[i], want[i]) << i;

    for (const char* step : {"mode 0 -> 1", "mode 1 -> 9", "mode 9 -> 11", "mode 11 -> 9", "mode 9 -> 12",
                             "mode 12 -> 1", "mode 12 -> 13"})
        EXPECT_TRUE(has(r.err, step)) << step << "\n" << r.err;
    // The typed name kept only its letters and digits and came back selected;
    // event play at the preselected "normal" level.
    std::smatch chosen;
    ASSERT_TRUE(std::regex_search(r.err, chosen, std::regex("player ski1, character (\\w+), difficulty 1"))) << r.err;
    // The new player, and the one made for the empty list, were written at the
    // exit with the chosen character: "fish" and one player-info record each.
    const std::string saves = home.path() + "/.zelvaro-v1/";
    for (const char* player : {"ski1", "Player"}) {
        const std::string bytes = zv_test::read_file(saves + player + ".sav");
        EXPECT_EQ(bytes.size(), 4u + 512u) << player;
        EXPECT_TRUE(has(bytes, chosen[1].str())) << player;
    }
    EXPECT_TRUE(fs::exists(saves + "options"));
    EXPECT_TRUE(fs::exists(saves + "scores"));

    // The main menu as it was drawn: the interface blue between the corner
    // pieces, the seven labels stacked from the top of the band (buttons of
    // 300 x 40 centred, tops 322, 281, ... 76), only the focused first one in
    // the highlight colour, and the version at the bottom right.
    auto shot = LoadPNG((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot) << "no screenshot of the main menu";
    ASSERT_EQ(shot->width, 640);
    ASSERT_EQ(shot->height, 480);
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    fs::copy_file(work.path() + "/zib00000.png", std::string(ZELVARO_TEST_OUTPUT) + "/main_menu.png",
                  fs::copy_options::overwrite_existing);
    for (int x : {270, 320, 370}) EXPECT_TRUE(near(pixel(*shot, x, 40), k_background)) << x;
    for (int i = 0; i < 7; ++i) {
        const int top = 322 - 41 * i;
        const box button{256, top - 40, 384, top};  // between the corner pieces
        const int yellow = count(*shot, button, is_highlight), white = count(*shot, button, is_label);
        if (i == 0) {
            EXPECT_GT(yellow, 150) << "the focused label is drawn in the highlight colour";
            EXPECT_LT(white, 20);
        } else {
            EXPECT_EQ(yellow, 0) << "button " << i;
            EXPECT_GT(white, 150) << "button " << i << " has a white (or, disabled, faded) label";
        }
    }
    EXPECT_GT(count(*shot, box{480, 0, 640, 20}, is_white), 40) << "the version text";

    // Player selection shows the selected character turning: two frames 0.7 s
    // apart differ inside the character box (150 x 180 at (390, 160)).
    auto first = LoadPNG((work.path() + "/zib00001.png").c_str());
    auto later = LoadPNG((work.path() + "/zib00002.png").c_str());
    ASSERT_TRUE(first && later) << "no screenshots of player selection";
    const box character_box{394, 164, 536, 336};
    int changed = 0, dark = 0;
    for (int y = character_box.y0; y < character_box.y1; ++y)
        for (int x = character_box.x0; x < character_box.x1; ++x) {
            const rgb a = pixel(*first, x, y), b = pixel(*later, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) ++changed;
            if (a.r + a.g + a.b < 150) ++dark;
        }
    EXPECT_GT(dark, 100) << "the penguin's dark back is in the box";
    EXPECT_GT(changed, 50) << "the character turned between the frames";
}

}  // namespace

namespace {

// Each screen in each language: a screenshot of the main menu, player
// selection, new player and event selection, kept in the test output for a
// person to look at. In every one the highlight colour (the focused widget's
// label or frame) stays inside the focused widget: a label too long for its
// button would spill over.
const char* const k_tour_steps = R"(
set ::steps {
    {1 { zv_test shot; after 600 { press e } }}
    {9 { zv_test shot; after 600 { zv_test mouse motion 195 355; zv_test mouse press 1 195 355; zv_test mouse release 1 195 355 } }}
    {11 { foreach k {a b} { press $k }; zv_test shot; after 600 { press escape } }}
    {9 { press enter }}
    {12 { zv_test shot; after 600 { press escape } }}
    {1 { press escape }}
}
)";

struct focused_screen {
    const char* name;
    box focused;  // the focused widget's rectangle in the English layout
    box german;  // in the German layout
};

TEST(MenusProcess, EveryScreenInEveryLanguageKeepsTheHighlightInsideTheFocusedWidget)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    const focused_screen screens[] = {
        {"main_menu", {170, 282, 470, 322}, {170, 282, 470, 322}},  // "Enter an event"
        {"player_select", {390, 40, 540, 80}, {413, 40, 563, 80}},  // Continue
        {"new_player", {100, 260, 270, 290}, {78, 260, 248, 290}},  // the name box
        {"event_select", {143, 310, 551, 354}, {143, 310, 551, 354}},  // the event list with its arrows
    };
    const std::string script = zv_test::step_runner(k_menu_timing) + k_tour_steps;
    for (int l = 0; l < 5; ++l) {
        const char* language = std::array{"english", "french", "italian", "german", "spanish"}[size_t(l)];
        SCOPED_TRACE(language);
        zv_test::TempDir home, work;
        auto r = run_script(home, work, script.c_str(), language);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int i = 0; i < 4; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/zib%05d.png", i);
            auto shot = LoadPNG((work.path() + file).c_str());
            ASSERT_TRUE(shot) << screens[i].name;
            fs::create_directories(ZELVARO_TEST_OUTPUT);
            fs::copy_file(work.path() + file,
                          std::string(ZELVARO_TEST_OUTPUT) + "/menus_" + language + "_" + screens[i].name + ".png",
                          fs::copy_options::overwrite_existing);
            const box b = l == 3 ? screens[i].german : screens[i].focused;
            EXPECT_GT(count(*shot, b, is_highlight), 20) << screens[i].name << ": the focused widget is highlighted";
            EXPECT_EQ(count(*shot, b, is_highlight, true), 0) << screens[i].name << ": highlight outside it";
            EXPECT_TRUE(near(pixel(*shot, 320, 8), k_background)) << screens[i].name;
        }
    }
}

}  // namespace
