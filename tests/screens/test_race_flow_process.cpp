// A cup played by the real game on the bundled data, with the keyboard alone:
// from the main menu into the first cup of the first event, the first race
// paddled down to the finish, the results screen (read back from a
// screenshot), back in race selection with the race applied to the lives and
// the cursor, the files written. Then a second run of the game on the same
// per-user directory finds the result: as the best result of practice race
// selection, in the high-score table, and an aborted race costs a life.
#include "config/save.h"
#include "scene/image.h"
#include "support/step_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void write_options(const std::string& home)
{
    fs::create_directories(home + "/.zelvaro-v1");
    std::ofstream(home + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset data_dir {" << ZELVARO_DATA_DIR
        << "}\nset fullscreen 0\nset x_resolution 640\nset y_resolution 480\nset ui_snow 0\n"
        << "set do_intro_animation 0\nset debug game_logic\n}\n";
}

// Each step waits for its mode (a race may take minutes on a busy machine),
// lets it draw a few frames and runs its body.
const zv_test::step_timing k_race_timing{240000, 500, 1000};

// The first run: the first race of the first cup, paddling all the way.
const char* const k_first_run = R"(
set ::steps {
    {1 { press e }}
    {9 { press enter }}
    {12 { press enter; press enter; press enter }}
    {13 { note entered [zv_test game race] lives [zv_test game lives]; press enter }}
    {16 { zv_test key w press }}
    {17 { zv_test shot; after 700 { press space } }}
    {13 {
        note back [zv_test game race] lives [zv_test game lives]
        # Written on entering race selection, before any exit.
        foreach name {Player.sav scores} {
            set f [open $::env(ZELVARO_HOME)/.zelvaro-v1/$name rb]
            note $name [expr {[string first "Forest Run" [read $f]] >= 0 ? "has" : "lacks"}] the result
            close $f
        }
        after 500 exit
    }}
}
)";

// The second run: practice race selection (shot), the high scores (shot), then
// the cup again with the race given up by Quit in the configuration menu (Escape).
const char* const k_second_run = R"(
set ::steps {
    {1 { press p }}
    {9 { press enter }}
    {13 { note practice [zv_test game race]; zv_test shot; after 700 { press escape } }}
    {1 { press h }}
    {8 { zv_test shot; after 700 { press escape } }}
    {1 { press e }}
    {9 { press enter }}
    {12 { press enter; press enter; press enter }}
    {13 { note entered [zv_test game race] lives [zv_test game lives]; press enter }}
    {16 { press escape }}
    {2 { press q }}
    {13 { note aborted [zv_test game race] lives [zv_test game lives]; after 500 exit }}
}
)";

// Runs the game from the main menu (or with args) and the steps as its test script.
zv_test::ProcessResult run(const zv_test::TempDir& home, const zv_test::TempDir& work, const std::string& steps,
                           std::vector<std::string> args = {})
{
    write_options(home.path());
    zv_test::GameRun r;
    r.home = home.path();
    r.args = std::move(args);
    r.cwd = work.path();
    r.timeout_seconds = 600;
    r.env = {"ZELVARO_TEST_SCRIPT=" + work.write_file("flow.tcl", zv_test::step_runner(k_race_timing) + steps)};
    return zv_test::run_game(r);
}


// Pixels of a screenshot in window coordinates (y down from the top).
struct shot {
    std::unique_ptr<image_t> image;
    const std::uint8_t* at(unsigned x, unsigned y) const
    {
        return image->row(int(image->height - 1 - y)) + x * image->bpp;
    }
    unsigned count(unsigned x0, unsigned y0, unsigned x1, unsigned y1,
                   const std::function<bool(const std::uint8_t*)>& test) const
    {
        unsigned n = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool white(const std::uint8_t* p) { return p[0] > 225 && p[1] > 225 && p[2] > 225; }
bool yellow(const std::uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 90; }

shot load_shot(const std::string& path)
{
    shot s;
    s.image = LoadPNG(path.c_str());
    return s;
}

TEST(RaceFlowProcess, ACupRaceIsScoredShownRecordedAndFoundAgainAfterARestart)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work1, work2;

    // ---- first run ----
    auto first = run(home, work1, k_first_run);
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::string> seen = zv_test::script_notes(first.err);
    ASSERT_EQ(seen.size(), 4u) << first.err;
    EXPECT_EQ(seen[0], "entered Forest Run lives 4");
    // Won: the cursor moved on to the second race with every life; lost: one life fewer.
    const bool won = has(first.err, "won race, met criteria");
    EXPECT_EQ(seen[1], won ? "back Moonlit Hollow lives 4" : "back Forest Run lives 3") << first.err;
    EXPECT_EQ(seen[2], "Player.sav has the result");
    EXPECT_EQ(seen[3], "scores has the result");

    // The results over the finish scene: white statistics and a yellow result
    // line on a dark panel that keeps them readable over the snow.
    shot results = load_shot(work1.path() + "/zib00000.png");
    ASSERT_TRUE(results.image) << "no screenshot of the results";
    ASSERT_EQ(results.image->width, 640u);
    EXPECT_GT(results.count(150, 60, 490, 420, white), 1500u) << "\"Race Over\" and the statistics";
    EXPECT_GT(results.count(150, 60, 490, 420, yellow), 150u) << "the result line";
    // The panel's left margin, clear of text: every pixel darkened.
    EXPECT_EQ(results.count(96, 200, 140, 280, [](const std::uint8_t* p) { return p[0] > 150; }), 0u);
    // Outside the panel the scene shows as it is: bright snow somewhere near the bottom.
    EXPECT_GT(results.count(0, 440, 640, 480, [](const std::uint8_t* p) { return p[0] > 170 && p[2] > 170; }), 500u);

    // The files: the player's result and the high score.
    const std::string dir = home.path() + "/.zelvaro-v1/";
    clear_saved_games();
    ASSERT_TRUE(load_saved_game("Player", zv_test::read_file(dir + "Player.sav"), dir + "Player.sav"));
    float time = 0;
    int herring = -1, score = -1;
    ASSERT_TRUE(get_saved_race_results("Player", "Forest Run", &time, &herring, &score)) << first.err;
    EXPECT_GT(time, 5);
    EXPECT_GT(score, 0);
    ASSERT_TRUE(load_high_scores(zv_test::read_file(dir + "scores"), dir + "scores"));
    std::vector<high_score_entry> best = get_high_scores("Forest Run");
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].player, "Player");
    EXPECT_EQ(best[0].score, score);
    clear_saved_games();

    // ---- second run, same per-user directory ----
    auto second = run(home, work2, k_second_run);
    ASSERT_EQ(second.status, 0) << second.err;
    seen = zv_test::script_notes(second.err);
    ASSERT_EQ(seen.size(), 3u) << second.err;
    EXPECT_EQ(seen[0], "practice Forest Run");
    EXPECT_EQ(seen[1], "entered Forest Run lives 4") << "a new attempt at the cup starts with four lives";
    EXPECT_EQ(seen[2], "aborted Forest Run lives 3") << "a race given up costs a life";

    // Practice race selection shows "Best result:" and the time, herring and
    // score of the saved result under the description.
    shot practice = load_shot(work2.path() + "/zib00000.png");
    ASSERT_TRUE(practice.image);
    EXPECT_GT(practice.count(90, 285, 420, 330, white), 300u) << "the best-result panel";
    // The high scores list the player in the first row.
    shot table = load_shot(work2.path() + "/zib00001.png");
    ASSERT_TRUE(table.image);
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    fs::copy_file(work2.path() + "/zib00001.png", std::string(ZELVARO_TEST_OUTPUT) + "/high_scores.png",
                  fs::copy_options::overwrite_existing);
    // The row's outlined letters at the table's small size: their light fill
    // (paler than the interface blue, whose red is 122) across the four
    // columns, about 240 pixels on llvmpipe, where an empty row has none.
    auto light = [](const std::uint8_t* p) { return p[0] > 170 && p[1] > 190 && p[2] > 200; };
    EXPECT_GT(table.count(110, 200, 560, 218, light), 100u) << "the first row";
    EXPECT_EQ(table.count(110, 222, 560, 238, light), 0u) << "no second row";
}

// A race of two players on one screen: each half shows its own racer's
// results, centred in that half in the smaller fonts, and nothing spills over
// the line between the halves.
TEST(RaceFlowProcess, SplitScreenResultsSitInTheirOwnHalves)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    auto race = run(home, work, R"(
set ::steps {
    {16 { zv_test key w press; zv_test key up press }}
    {17 { zv_test shot; after 700 { press space } }}
}
)", {"--race", "forest_run", "--two-players"});
    ASSERT_EQ(race.status, 0) << race.err;
    shot split = load_shot(work.path() + "/zib00000.png");
    ASSERT_TRUE(split.image) << race.err;
    // "Race Over" and the statistics in the middle of each half, each on its
    // own dark panel (whose left margin has no bright pixel).
    auto bright = [](const std::uint8_t* p) { return p[0] > 150; };
    EXPECT_GT(split.count(180, 60, 460, 180, white), 400u) << "the upper half's results";
    EXPECT_GT(split.count(180, 300, 460, 420, white), 400u) << "the lower half's results";
    EXPECT_EQ(split.count(156, 60, 176, 180, bright), 0u) << "the upper panel";
    EXPECT_EQ(split.count(156, 300, 176, 420, bright), 0u) << "the lower panel";
}

// The cup won screen after a race (reached directly: winning a whole cup takes
// too long for a test): the trophy in the middle and the yellow congratulation.
TEST(RaceFlowProcess, TheCupWonScreenShowsTheTrophyAndItsText)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    auto race = run(home, work, R"(
set ::steps {
    {16 { zv_test goto 18 }}
    {18 { zv_test shot; after 700 { press space } }}
}
)", {"--race", "forest_run"});
    ASSERT_EQ(race.status, 0) << race.err;
    shot won = load_shot(work.path() + "/zib00000.png");
    ASSERT_TRUE(won.image) << race.err;
    // The trophy's gold below the middle of the screen, the text (in two lines
    // when it is too wide for one) in the upper third.
    auto gold = [](const std::uint8_t* p) { return p[0] > 120 && p[0] > p[2] + 50 && p[1] > p[2] + 20; };
    EXPECT_GT(won.count(250, 230, 390, 350, gold), 800u) << "the trophy";
    EXPECT_GT(won.count(20, 60, 620, 170, yellow), 600u) << "\"Congratulations! You won the cup!\"";
    EXPECT_EQ(won.count(0, 60, 20, 170, yellow) + won.count(620, 60, 640, 170, yellow), 0u) << "the text fits";
}

}  // namespace
