// Whole-process runs of the game executable.
#include "support/test_env.h"

#include <gtest/gtest.h>

TEST(GameProcess, StartsAndExitsCleanlyWithPrivateHome)
{
    zv_test::TempDir home;
    zv_test::GameRun run;
    // The game runs with its home set to a fresh temporary directory.
    run.home = home.path();
    run.timeout_seconds = 30;
    auto r = zv_test::run_game(run);
    // A non-zero exit status fails the test and prints the run's error text.
    EXPECT_EQ(r.status, 0) << r.err;
}
