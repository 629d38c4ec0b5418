// Where the game finds its data: the rules as a table over made-up layouts
// (which directories hold data is given), and the real test on a directory.
#include "config/data_dir.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

// One row of the rules table: the case label printed on failure, the inputs given to the chooser,
// the directories that count as holding data, and the expected choice and flag.
struct layout_case {
    const char* name;
    // Filled by position in every row. Going by the row labels, the fields are the ZELVARO_DATA
    // value, the options' data_dir, the executable's directory, the data path relative to it, and
    // the compiled build and install paths.
    data_dir_inputs in;
    // The probe in the loop reports data only for these paths, so every other path, including the
    // compiled ones, counts as empty.
    std::set<std::string> with_data;
    std::string want;
    // Expected to be true only when a configured data_dir was passed over because it held no data.
    bool configured_ignored;
};

TEST(DataDir, RulesTable)
{
    // Both compiled paths are the same in every row, so only which of them holds data changes the
    // outcome.
    const std::string build = "/src/build/data", installed = "/usr/share/games/zelvaro";
    // Example: in "unpacked elsewhere", /tmp/root/usr/games plus ../share/games/zelvaro resolves
    // to /tmp/root/usr/share/games/zelvaro. It holds data and is chosen even though the compiled
    // install path also holds data.
    const layout_case cases[] = {
        {"build tree: beside the executable", {"", "", "/src/build", "../share/games/zelvaro", build, installed},
         {build}, build, false},
        {"installed: relative to the executable", {"", "", "/usr/games", "../share/games/zelvaro", build, installed},
         {"/usr/share/games/zelvaro"}, "/usr/share/games/zelvaro", false},
        {"unpacked elsewhere: relative wins over the compiled path",
         {"", "", "/tmp/root/usr/games", "../share/games/zelvaro", build, installed},
         {"/tmp/root/usr/share/games/zelvaro", installed}, "/tmp/root/usr/share/games/zelvaro",
         false},
        {"a test binary elsewhere in the build: the compiled build tree",
         {"", "", "/src/build/tests", "../share/games/zelvaro", build, installed}, {build}, build, false},
        {"the options' data_dir when it holds data", {"", "/my/data", "/usr/games", "../share/games/zelvaro", build,
                                                       installed},
         {"/my/data", "/usr/share/games/zelvaro"}, "/my/data", false},
        {"a data_dir whose build tree is gone gives way", {"", "/gone/build/data", "/usr/games",
                                                          "../share/games/zelvaro", build, installed},
         {"/usr/share/games/zelvaro"}, "/usr/share/games/zelvaro", true},
        {"ZELVARO_DATA wins over everything", {"/env/data", "/my/data", "/src/build", "../share/games/zelvaro", build,
                                               installed},
         {"/env/data", "/my/data", build}, "/env/data", false},
        {"ZELVARO_DATA is taken even when empty of data", {"/env/none", "", "/src/build", "", build, installed},
         {build}, "/env/none", false},
        {"nothing anywhere", {"", "", "/opt/x", "../share/games/zelvaro", build, installed}, {}, "", false},
        {"unknown executable: the compiled paths", {"", "", "", "../share/games/zelvaro", build, installed},
         {installed}, installed, false},
    };
    for (const layout_case& c : cases) {
        // The lambda captures the current row by reference, so each call answers only from that
        // row's with_data set.
        data_dir_choice got = choose_data_dir(c.in, [&](const std::string& d) { return c.with_data.count(d) > 0; });
        EXPECT_EQ(got.dir, c.want) << c.name;
        EXPECT_EQ(got.configured_ignored, c.configured_ignored) << c.name;
        // A non-empty ZELVARO_DATA must always report overridden, even for /env/none, which holds
        // no data.
        EXPECT_EQ(got.overridden, !c.in.env_override.empty()) << c.name;
    }
}

TEST(DataDir, HoldsDataWithTheFirstStartUpScript)
{
    // The temporary directory starts empty, so the first check sees no start-up script at all.
    zv_test::TempDir dir;
    EXPECT_FALSE(is_data_dir(dir.path()));
    // The temporary ofstream creates an empty file and closes it at the end of the statement;
    // zelvaro_init.tcl alone does not make a data directory.
    std::ofstream(dir.path() + "/zelvaro_init.tcl") << "";
    EXPECT_FALSE(is_data_dir(dir.path()));
    std::ofstream(dir.path() + "/quorl_init.tcl") << "";
    EXPECT_TRUE(is_data_dir(dir.path())) << "a data set whose later scripts fail is reported by them, not skipped";
    // An empty path never counts as a data directory.
    EXPECT_FALSE(is_data_dir(""));
}

}  // namespace
