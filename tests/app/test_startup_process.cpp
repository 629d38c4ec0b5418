// Whole-process runs of the game executable under the virtual display:
// start-up order, the splash screen's data loading, the orderly exits and
// what each leaves in the options file.
#include "support/test_env.h"
#include "support/x_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string k_fixtures = std::string(ZELVARO_TEST_FIXTURES) + "/startup/";

std::string options_path(const std::string& home) { return home + "/.zelvaro-v1/options"; }

// A windowed options file pointing at a fixture data directory.
std::string options_text(const std::string& data_dir)
{
    return "namespace eval ZelvaroConfig {\nset data_dir {" + data_dir + "}\nset fullscreen 0\n}\n";
}

void write_options_text(const std::string& home, const std::string& text)
{
    fs::create_directories(home + "/.zelvaro-v1");
    FILE* f = std::fopen(options_path(home).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the game with a fresh options file.
zv_test::ProcessResult run_game_on_display(const zv_test::GameRun& run, const std::string& options)
{
    write_options_text(run.home, options);
    return zv_test::run_game(run);
}

struct run_case {
    const char* name;
    const char* fixture;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> err_parts;  // each must appear on standard error
    std::vector<std::string> option_parts;  // each must appear in the options file afterwards
    bool options_untouched;  // the options file must be byte-identical
};

// Test names show the case's name, not the bytes of the record.
void PrintTo(const run_case& c, std::ostream* os) { *os << c.name; }

class StartupRuns : public ::testing::TestWithParam<run_case> {};

TEST_P(StartupRuns, ExitStatusMessagesAndOptionsFile)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    const run_case& c = GetParam();
    zv_test::TempDir home;
    std::string data_dir = k_fixtures + c.fixture;
    write_options_text(home.path(), options_text(data_dir));
    std::string before = zv_test::read_file(options_path(home.path()));
    zv_test::GameRun run;
    run.home = home.path();
    run.args = c.args;
    run.timeout_seconds = 60;
    auto r = run_game_on_display(run, before);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& part : c.err_parts) {
        std::string want = part;
        if (auto at = want.find("<data>"); at != std::string::npos) {
            want.replace(at, 6, data_dir);
        }
        EXPECT_TRUE(has(r.err, want)) << "missing '" << want << "' in:\n" << r.err;
    }
    std::string after = zv_test::read_file(options_path(home.path()));
    if (c.options_untouched) {
        EXPECT_EQ(after, before);
    }
    for (const std::string& part : c.option_parts) EXPECT_TRUE(has(after, part)) << part << "\n" << after;
}

INSTANTIATE_TEST_SUITE_P(
    Game, StartupRuns,
    ::testing::Values(
        // The data script sees the loading flag, the refresh timer keeps
        // redrawing while it runs, and Tcl's exit afterwards writes the options.
        run_case{"splash",
                 "splash",
                 {},
                 0,
                 {"loading=1", "after_loading=0"},
                 {"set first_start false", "set language \"english\""},
                 false},
        run_case{
            "language_german", "exit_at_once", {"--language", "german"}, 0, {}, {"set language \"german\""}, false},
        // The name must be one of the list, spelt as it is; the refusal names them all.
        run_case{"language_capitalised_refused",
                 "exit_at_once",
                 {"--language", "German"},
                 2,
                 {"zelvaro: unknown language: German (english, french, italian, german, spanish)", "usage: zelvaro"},
                 {},
                 true},
        run_case{"language_without_value_refused",
                 "exit_at_once",
                 {"--language"},
                 2,
                 {"zelvaro: missing language after --language", "usage: zelvaro"},
                 {},
                 true},
        // A stray argument is refused before anything is opened or written.
        run_case{"language_extra_argument_refused",
                 "exit_at_once",
                 {"--language", "german", "x"},
                 2,
                 {"zelvaro: unknown argument: x", "usage: zelvaro"},
                 {},
                 true},
        // A failing data script is fatal after the window opened: the options are written.
        run_case{"failing_data_script",
                 "fail_init",
                 {},
                 1,
                 {"*** zelvaro error: error evaluating <data>/zelvaro_init.tcl: deliberate failure in the data script\n"
                  "Please check the value of `data_dir' in the Zelvaro options file"},
                 {"set first_start false"},
                 false},
        // Loading a catalogue without events is refused with a message naming what is missing.
        run_case{"no_events",
                 "no_events",
                 {},
                 1,
                 {"*** zelvaro error: The data scripts define no events (zib_events)"},
                 {"set first_start false"},
                 false},
        // A failing object-system script comes before the at-exit handler: nothing is written.
        run_case{"failing_quorl_init", "fail_quorl", {}, 1, {"*** zelvaro error: "}, {}, true}),
    [](const ::testing::TestParamInfo<run_case>& info) { return std::string(info.param.name); });

TEST(StartupRuns, SplashRedrawsRepeatedlyWhileLoading)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home;
    write_options_text(home.path(), options_text(k_fixtures + "splash"));
    zv_test::GameRun run;
    run.home = home.path();
    auto r = run_game_on_display(run, options_text(k_fixtures + "splash"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto at = r.err.find("refreshes=");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_GE(std::atoi(r.err.c_str() + at + 10), 2) << r.err;
}

TEST(StartupRuns, CloseRequestExitsWithStatusZeroAndWritesOptions)
{
    // Other games on a shared display carry the same window title.
    ASSERT_TRUE(zv_test::use_private_display());
    zv_test::TempDir home;
    write_options_text(home.path(), options_text(k_fixtures + "idle"));
    std::atomic<bool> sent{false}, game_over{false};
    // Under load (sanitizer builds, tests side by side) the window can take long
    // to appear: keep looking for as long as the game runs.
    std::thread closer([&] {
        while (!sent && !game_over) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string window = zv_test::find_window_named("Zelvaro 1.1 DEMO");
            if (window.empty()) continue;
            // Give the game a moment to reach its event loop, then ask it to close.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            sent = send_close_request(window);
        }
    });
    zv_test::GameRun run;
    run.home = home.path();
    run.timeout_seconds = 180;
    auto r = run_game_on_display(run, options_text(k_fixtures + "idle"));
    game_over = true;
    closer.join();
    ASSERT_TRUE(sent) << "no close request could be sent; the game ended with status " << r.status << ":\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    std::string options = zv_test::read_file(options_path(home.path()));
    EXPECT_TRUE(has(options, "set first_start false")) << options;
    EXPECT_TRUE(has(options, "# Zelvaro 1.1 DEMO configuration file")) << options;
}

}  // namespace
