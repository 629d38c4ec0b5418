// The per-user directory as the machine leaves it, met by the real game: a
// ZELVARO_HOME that does not exist yet is made, and a directory on a full or
// a read-only file system (a small tmpfs mounted in a private mount namespace
// of an unprivileged user namespace, so no privilege is needed) gets one
// clear warning per file while the options, saved game and high scores from
// before stay whole and the game ends normally.
#include "save_fixture.h"

#include <cstdlib>

namespace {

using namespace save_test;

const std::string k_exit_at_once = std::string(ZELVARO_TEST_FIXTURES) + "/startup/exit_at_once";

std::string options_for(const std::string& data_dir)
{
    return "namespace eval ZelvaroConfig {\nset data_dir {" + data_dir + "}\nset fullscreen 0\n}\n";
}

bool namespaces_work()
{
    return std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt 2>/dev/null || "
                       "mount -t tmpfs -o size=64k tmpfs /tmp' >/dev/null 2>&1") == 0;
}

TEST(UserDirProcess, AMissingHomeIsMadeWithItsParents)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir top;
    zv_test::GameRun run;
    run.home = top.path() + "/not/yet";
    run.cwd = top.path();
    run.env = {"ZELVARO_DATA=" + k_exit_at_once};
    auto r = zv_test::run_game(run);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "warning")) << r.err;
    EXPECT_TRUE(has(zv_test::read_file(run.home + "/.zelvaro-v1/options"), "namespace eval ZelvaroConfig {"))
        << r.err;
}

// Mounts a tmpfs of 96 kB over the per-user directory, puts the earlier
// files in, fills it (full) or makes it read-only, runs the game, and copies
// what the directory holds afterwards to "after" beside it.
const char* const k_machine = R"(
set -e
home=$1; how=$2; game=$3
dir=$home/.zelvaro-v1
mount -t tmpfs -o size=96k tmpfs "$dir"
cp "$home/before/"* "$dir/"
if [ "$how" = full ]; then dd if=/dev/zero of="$dir/filler" bs=1k 2>/dev/null || true; fi
if [ "$how" = read-only ]; then mount -o remount,ro "$dir"; fi
set +e
"$game"
status=$?
mkdir -p "$home/after"
cp "$dir/"* "$home/after/" 2>/dev/null
rm -f "$home/after/filler"
exit $status
)";

TEST_F(SaveTest, AFullOrReadOnlyPerUserDirectoryWarnsAndKeepsEveryFileWhole)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    if (!namespaces_work()) GTEST_SKIP() << "no user and mount namespaces here";
    struct machine {
        const char* how;
        const char* why;
    };
    for (const machine m : {machine{"full", "No space left on device"}, machine{"read-only", "Read-only file system"}}) {
        SCOPED_TRACE(m.how);
        zv_test::TempDir home;
        const std::string before = home.path() + "/before/", after = home.path() + "/after/";
        home.write_file("before/options", options_for(k_exit_at_once));
        home.write_file("before/bob.sav", bob_file());
        home.write_file("before/scores", ski_high_score());
        std::filesystem::create_directories(home.path() + "/.zelvaro-v1");
        const std::string script = home.write_file("machine.sh", k_machine);
        auto r = zv_test::run_process({"/usr/bin/unshare", "-rm", "/bin/sh", script, home.path(), m.how, ZELVARO_GAME_EXE},
                                      home.path(),
                                      {"ZELVARO_HOME=" + home.path(), "ZELVARO_DATA=" + k_exit_at_once,
                                       "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1"},
                                      120);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* name : {"options", "bob.sav", "scores"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(zv_test::read_file(after + name), zv_test::read_file(before + name)) << r.err;
            EXPECT_TRUE(has(r.err, ".zelvaro-v1/" + std::string(name))) << "a warning names it\n" << r.err;
        }
        EXPECT_TRUE(has(r.err, std::string(": ") + m.why)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(after + "options.tmp")) << "no temporary left behind";
        EXPECT_FALSE(std::filesystem::exists(after + "bob.sav.tmp"));
        EXPECT_FALSE(has(r.err, "*** zelvaro error")) << r.err;
    }
}

} // namespace
