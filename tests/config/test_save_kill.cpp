// Saved games under hostile conditions: a writer killed at random moments,
// and a file-size limit standing in for a full disk. Both run the writer in a
// child process, so the kill or the limit hits the real write path.
#include "save_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace save_test;

const char* const k_players[] = {"ann", "bob", "cat"};

// Two states of three players and the high scores; their files differ in size.
void make_state(int which)
{
    clear_saved_games();
    for (int i = 0; i < 3; ++i) {
        const char* p = k_players[i];
        set_player_info(p, which ? "Boo" : "Zib", which);
        set_saved_race_results(p, "Frozen Lake", 60.0f + i, 10 + which, 1000 * which + i);
        if (which) {
            set_last_completed_cup(p, "Herring Run", 1, "Canadian Cup");
            set_saved_race_results(p, "Bumpy Ride", 90.0f, 5, 700 + i);
        }
        set_high_score(p, "Herring Run", "Canadian Cup", "Frozen Lake", 10, 60 + i, 1, 1000 * which + i);
    }
}

int kill_rounds()
{
    const char* rounds = std::getenv("ZELVARO_SAVE_KILL_ROUNDS");
    return rounds && *rounds ? std::atoi(rounds) : 100;
}

TEST_F(SaveTest, KilledWriterNeverLeavesAMissingOrTruncatedFile)
{
    struct expected {
        std::string file;
        std::string states[2];
    };
    std::vector<expected> files;
    for (int which = 0; which < 2; ++which) {
        make_state(which);
        for (int i = 0; i < 3; ++i) {
            if (which == 0) files.push_back({std::string(k_players[i]) + ".sav", {}});
            files[i].states[which] = saved_game_bytes(k_players[i]);
        }
        if (which == 0) files.push_back({"scores", {}});
        files[3].states[which] = high_score_bytes();
    }
    make_state(0);
    write_saved_games();
    write_high_scores();

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    int seen_new = 0;
    // One writer killed after the given delay; false once a test assertion failed.
    auto round_with_delay = [&](int round, useconds_t delay) {
        std::fflush(nullptr);
        pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child < 0) return false;
        if (child == 0) {
            for (int i = 0;; ++i) {
                make_state(i % 2 == 0 ? 1 : 0);
                write_saved_games();
                write_high_scores();
            }
        }
        usleep(delay);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;
        for (const expected& f : files) {
            EXPECT_TRUE(exists(f.file)) << f.file << " is missing after round " << round;
            std::string now = get(f.file);
            EXPECT_TRUE(now == f.states[0] || now == f.states[1])
                << f.file << " is neither the old nor the new file after round " << round << " (" << now.size()
                << " bytes)";
            if (now == f.states[1]) ++seen_new;
        }
        return !HasFailure();
    };
    const int rounds = kill_rounds();
    for (int round = 0; round < rounds; ++round)
        if (!round_with_delay(round, static_cast<useconds_t>(delay_us(random)))) return;
    // On a busy machine the writer may never get far in 20 ms: give it longer
    // until it has finished a file at least once.
    for (useconds_t delay = 40000; seen_new == 0 && delay <= 5000000; delay *= 2)
        if (!round_with_delay(rounds, delay)) return;
    EXPECT_GT(seen_new, 0) << "the writer never finished a file before being killed";
}

TEST_F(SaveTest, FullDiskWarnsAndKeepsTheOldFile)
{
    set_saved_race_results("bob", "Frozen Lake", 61.25f, 17, 4321);
    write_saved_games();
    std::string old = get("bob.sav");
    std::string log = path("child.err");
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes beyond the limit fail with EFBIG, as on a disk that is full.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!std::freopen(log.c_str(), "w", stderr)) _exit(2);
        for (int i = 0; i < 10; ++i) set_saved_race_results("bob", "Race " + std::to_string(i), 50, 1, i);
        write_saved_games();
        std::fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(
        has(get("child.err"), "%%% zelvaro warning: Couldn't write `" + path("bob.sav.tmp") + "': File too large"))
        << get("child.err");
    EXPECT_EQ(get("bob.sav"), old);
    EXPECT_FALSE(exists("bob.sav.tmp"));
}

}  // namespace
