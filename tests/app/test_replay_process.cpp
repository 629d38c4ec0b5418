// Replays through the real game: a short race driven by a test script is
// quit from the pause screen and kept; watching it with --replay and jumping
// to a moment of the race shows the racer exactly where the race had it.
// A file the viewer cannot play ends the game with a message naming it.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

zv_test::ProcessResult run(const zv_test::TempDir& home, const zv_test::TempDir& work, const std::string& script,
                           std::vector<std::string> args)
{
    zv_test::GameRun r;
    r.home = home.path();
    r.data_dir = ZELVARO_DATA_DIR;
    r.args = std::move(args);
    r.timeout_seconds = 240;
    r.cwd = work.path();
    if (!script.empty()) r.env = {"ZELVARO_TEST_SCRIPT=" + work.write_file("test.tcl", script)};
    return zv_test::run_game(r);
}

const char* const k_wait_mode = R"(
proc wait_mode {mode next} {
    if {[zv_test mode] == $mode} { after 0 $next } else { after 50 [list wait_mode $mode $next] }
}
proc write_result {text} { set f [open $::result w]; puts $f $text; close $f }
)";

TEST(ReplayProcess, TheViewerShowsTheRacerWhereTheRecordedRaceHadItAtTheSameTime)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no X display";
    zv_test::TempDir home, work;
    // Race: paddle and steer for two seconds of race, note where Zib is, then quit from the pause screen.
    // The course scripts change the working directory: the results go to absolute paths.
    const std::string race = "set ::result {" + work.path() + "/result.txt}\n" + k_wait_mode + R"(
proc poll {} {
    set now [zv_test racer Zib]
    if {[lindex $now 0] < 2.0} { after 10 poll; return }
    write_result $now
    zv_test key escape press
    zv_test key escape release
    after 300 {zv_test goto 13}
}
wait_mode 16 {zv_test key w press; zv_test key d press; after 10 poll}
)";
    auto raced = run(home, work, race, {"--race", "plunge_sprint", "--opponents", "1"});
    ASSERT_EQ(raced.status, 0) << raced.err;
    const std::string noted = zv_test::read_file(work.path() + "/result.txt");
    ASSERT_FALSE(noted.empty()) << raced.err;
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(home.path() + "/.zelvaro-v1/replays")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_LT(fs::file_size(kept[0]), 4000u) << "a few seconds of race";

    // Watch: pause, jump to the noted time, ask where Zib is, take a picture.
    zv_test::TempDir work2;
    const std::string watch = "set ::result {" + work2.path() + "/result.txt}\n" + k_wait_mode + R"(
proc check {} {
    zv_test replay pause
    set f [open )" + work.path() + R"(/result.txt]; set noted [gets $f]; close $f
    zv_test replay seek [expr {[lindex $noted 0] + 0.0001}]
    write_result "[zv_test racer Zib]\n[zv_test replay state]"
    zv_test shot
    after 500 {zv_test key escape press}
}
# The viewer is ready once its race is set up (the course loads inside the mode's start).
proc wait_ready {} {
    if {[zv_test mode] == 22 && [lindex [zv_test replay state] 7] == 1} { check } else { after 50 wait_ready }
}
wait_ready
)";
    auto watched = run(home, work2, watch, {"--replay", kept[0]});
    EXPECT_EQ(watched.status, 0) << watched.err;
    const std::string seen = zv_test::read_file(work2.path() + "/result.txt");
    ASSERT_FALSE(seen.empty()) << watched.err;
    EXPECT_EQ(seen.substr(0, seen.find('\n') + 1), noted) << "the recorded race had Zib at " << noted;
    EXPECT_NE(seen.find("\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(work2.path() + "/zib00000.png"));

    // A damaged copy is refused before any window opens, naming the file.
    const std::string damaged = work2.write_file("damaged.zvr", zv_test::read_file(kept[0]).substr(0, 40));
    auto refused = run(home, work2, "", {"--replay", damaged});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("replay " + damaged + ": it ends too early"), std::string::npos) << refused.err;
}

} // namespace
