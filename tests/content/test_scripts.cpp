// The bundled scripts evaluated by the real engine, the way the game does
// (quorl_init.tcl and zelvaro_init.tcl in the data directory, then each
// course.tcl in its own directory) through the snapshot tool: any script
// error, a call with wrong arguments, a reference to an object never created
// or a file that does not exist fails the run or warns.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kData = ZELVARO_DATA_DIR;

struct ScriptRun : ::testing::Test {
    void SetUp() override
    {
        if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    }
    // Runs the snapshot tool with the bundled data; the words --eval printed.
    std::vector<std::string> shot(std::vector<std::string> args)
    {
        std::vector<std::string> argv{ZELVARO_SHOT_EXE,           "--data", kData.string(), "--size", "64x48", "--out",
                                      home_.path() + "/frame.png"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = zv_test::run_process(
            argv, home_.path(), {"ZELVARO_HOME=" + home_.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"},
            180);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        std::istringstream words(r.out);
        std::vector<std::string> out;
        for (std::string w; words >> w;) out.push_back(w);
        return out;
    }
    zv_test::TempDir home_;
};

}  // namespace

TEST_F(ScriptRun, StartUpScriptsLoadTheSplashArtAndTheLoadingProcedure)
{
    auto out = shot({"--view", "splash", "--eval",
                     "list [objexists :textures:splash_screen_tl] [objexists :textures:splash_screen_tr] "
                     "[objexists :textures:splash_screen_bl] [objexists :textures:splash_screen_br] "
                     "[objexists :textures:snow_particle] [llength [info procs begin_loading_course]]"});
    EXPECT_EQ(out, (std::vector<std::string>{"1", "1", "1", "1", "1", "1"}));
}

TEST_F(ScriptRun, EveryCourseLoadsUnderEveryCondition)
{
    std::vector<std::string> courses;
    for (const auto& e : fs::directory_iterator(kData / "courses"))
        if (fs::is_regular_file(e.path() / "course.tcl")) courses.push_back(e.path().filename().string());
    ASSERT_GE(courses.size(), 8u);
    const std::string counts =
        "list [objget :start_points num_children] [objget :reset_points num_children] "
        "[llength [lsearch -all [objget :scene children] *herring*]] "
        "[objget :terrains num_children] [objexists :trophy:cup]";
    for (const std::string& course : courses)
        for (const char* conditions : {"sunny", "cloudy", "night"}) {
            SCOPED_TRACE(course + " " + conditions);
            auto out = shot({"--course", course, "--conditions", conditions, "--view", "top", "--eval", counts});
            ASSERT_EQ(out.size(), 5u);
            EXPECT_GE(std::stoi(out[0]), 8) << "start points";
            EXPECT_GE(std::stoi(out[1]), 8) << "reset points";
            EXPECT_GE(std::stoi(out[2]), 50) << "herring";
            EXPECT_EQ(std::stoi(out[3]), 4) << "terrains";
            EXPECT_EQ(out[4], "1") << "trophy";
        }
}
