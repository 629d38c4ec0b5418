// The long runs' short forms, on the game of this tree: a minute of the
// monkey (scripts/monkey.sh: random keys, pointer, resizes and close requests
// through every screen it reaches) and two whole races back to back through
// the menus (scripts/soak.tcl) that must leave nothing more behind the second
// time than the first (but for the few objects a race's course of events
// changes). The monkey's seed is fixed, so a failure here repeats on every
// machine; ZV_MONKEY_SEED gives another (scripts/monkey.sh by hand explores
// new ones). A failure prints the seed and how to replay.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MonkeyProcess, AMinuteOfRandomInputEndsInNoFault)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir work;
    const char* given = std::getenv("ZV_MONKEY_SEED");
    const std::string seed = given && *given ? given : std::string("20261217");
    auto r = zv_test::run_process({"/bin/bash", std::string(ZELVARO_SOURCE_DIR) + "/scripts/monkey.sh", "60", seed},
                                  work.path(), {"ZELVARO_GAME=" ZELVARO_GAME_EXE}, 600);
    std::printf("%s", r.out.c_str());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "monkey: passed")) << r.out;
    // The monkey got past the splash screen into the menus.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  1: [0-9]+\n"))) << "the main menu was reached\n" << r.out;
}

// "soak: race N course {NAME} resources {key value ...}" lines, by N.
std::map<int, std::map<std::string, long>> soak_samples(const std::string& err)
{
    std::map<int, std::map<std::string, long>> out;
    std::regex line("soak: race ([0-9]+) course \\{[^}]*\\} resources \\{([^}]*)\\}");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it) {
        std::istringstream fields((*it)[2].str());
        std::string key;
        long value = 0;
        while (fields >> key >> value) out[std::stoi((*it)[1])][key] = value;
    }
    return out;
}

TEST(SoakProcess, ASecondRaceThroughTheMenusHoldsNoMoreThanTheFirst)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    home.write_file(".zelvaro-v1/options",
                    "namespace eval ZelvaroConfig {\nset fullscreen 0\nset do_intro_animation 0\nset ui_snow 0\n}\n");
    zv_test::GameRun run;
    run.home = home.path();
    run.cwd = work.path();
    run.timeout_seconds = 900;
    run.env = {"ZELVARO_TEST_SCRIPT=" + std::string(ZELVARO_SOURCE_DIR) + "/scripts/soak.tcl", "ZV_SOAK_RACES=2",
               "ZV_SOAK_ROTATE=0"};
    auto r = zv_test::run_game(run);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(has(r.err, "soak: done")) << r.err;
    auto samples = soak_samples(r.err);
    ASSERT_EQ(samples.size(), 3u) << r.err;
    // Herring collected or not and the octree's cells for the racers as they
    // stopped vary from race to race by a few objects and a display list; a
    // racer, character or course left behind is hundreds.
    const std::map<std::string, long> slack = {{"fds", 0}, {"textures", 0}, {"lists", 4}, {"channels", 0}, {"objects", 40}};
    for (const auto& [key, allowed] : slack) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(samples[1].count(key)) << r.err;
        EXPECT_LE(samples[2][key], samples[1][key] + allowed) << "the second race left more behind than the first";
    }
    EXPECT_EQ(samples[2]["channels"], 0) << "no sound plays on in race selection";
    std::printf("soak: resident memory before the races %ld kB, after one %ld kB, after two %ld kB\n",
                samples[0]["rss_kb"], samples[1]["rss_kb"], samples[2]["rss_kb"]);
}

} // namespace
