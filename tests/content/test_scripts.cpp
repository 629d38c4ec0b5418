// Evaluates the bundled scripts the way the game does (quorl_init.tcl and
// zelvaro_init.tcl in the data directory, then each course.tcl in its own
// directory) against a stand-in of the engine's script commands, so that
// script errors, calls with wrong arguments, references to objects never
// created and files that do not exist show up before the engine has the
// real commands.
#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kData = ZELVARO_DATA_DIR;
const fs::path kFake = fs::path(__FILE__).parent_path() / "fake_engine.tcl";

// One interpreter with the stand-in commands; restores the working directory.
class ScriptRun {
public:
    ScriptRun() : old_cwd_(fs::current_path()) {
        Tcl_FindExecutable(nullptr);
        interp_ = Tcl_CreateInterp();
        EXPECT_EQ(eval("source {" + kFake.string() + "}"), TCL_OK) << result();
    }
    ~ScriptRun() {
        Tcl_DeleteInterp(interp_);
        fs::current_path(old_cwd_);
    }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Evaluates a script file with `dir` as working directory.
    int source_in(const fs::path& dir, const std::string& file) {
        fs::current_path(dir);
        const int status = eval("source " + file);
        fs::current_path(old_cwd_);
        return status;
    }
    int eval(const std::string& script) { return Tcl_EvalEx(interp_, script.c_str(), -1, TCL_EVAL_GLOBAL); }
    std::string result() const {
        const char* info = Tcl_GetVar(interp_, "errorInfo", TCL_GLOBAL_ONLY);
        return std::string(Tcl_GetStringResult(interp_)) + "\n" + (info ? info : "");
    }
    long number(const std::string& script) {
        EXPECT_EQ(eval(script), TCL_OK) << result();
        return std::stol(Tcl_GetStringResult(interp_));
    }
    std::vector<std::string> loaded_files() {
        EXPECT_EQ(eval("set ::fake::files"), TCL_OK);
        int count = 0;
        Tcl_Obj** items = nullptr;
        Tcl_ListObjGetElements(interp_, Tcl_GetObjResult(interp_), &count, &items);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(Tcl_GetString(items[i]));
        }
        return out;
    }

private:
    fs::path old_cwd_;
    Tcl_Interp* interp_ = nullptr;
};

void expect_files_exist(ScriptRun& run) {
    const auto files = run.loaded_files();
    EXPECT_FALSE(files.empty());
    for (const std::string& f : files) {
        EXPECT_TRUE(fs::is_regular_file(f)) << "a script loads a missing file: " << f;
    }
}

TEST(ContentScripts, StartUpScriptsEvaluateAndLoadExistingFiles) {
    ScriptRun run;
    ASSERT_EQ(run.source_in(kData, "quorl_init.tcl"), TCL_OK) << run.result();
    ASSERT_EQ(run.source_in(kData, "zelvaro_init.tcl"), TCL_OK) << run.result();
    expect_files_exist(run);
    // The splash needs its four logo quarters and the snow flakes.
    for (const char* name : {"splash_screen_tl", "splash_screen_tr", "splash_screen_bl", "splash_screen_br",
                             "snow_particle"}) {
        EXPECT_EQ(run.number(std::string("objexists :textures:") + name), 1) << name;
    }
    EXPECT_EQ(run.eval("info procs begin_loading_course"), TCL_OK);
}

TEST(ContentScripts, EveryCourseEvaluatesUnderEveryCondition) {
    std::vector<fs::path> courses;
    for (const auto& e : fs::directory_iterator(kData / "courses")) {
        if (fs::is_regular_file(e.path() / "course.tcl")) {
            courses.push_back(e.path());
        }
    }
    ASSERT_GE(courses.size(), 2u);
    for (const fs::path& course : courses) {
        for (const char* conditions : {"sunny", "cloudy", "night"}) {
            SCOPED_TRACE(course.string() + " " + conditions);
            ScriptRun run;
            ASSERT_EQ(run.source_in(kData, "quorl_init.tcl"), TCL_OK) << run.result();
            ASSERT_EQ(run.source_in(kData, "zelvaro_init.tcl"), TCL_OK) << run.result();
            ASSERT_EQ(run.eval(std::string("set ::fake::conditions ") + conditions), TCL_OK);
            ASSERT_EQ(run.source_in(course, "course.tcl"), TCL_OK) << run.result();
            expect_files_exist(run);
            EXPECT_GE(run.number("::fake::children :start_points"), 8);
            EXPECT_GE(run.number("::fake::children :reset_points"), 8);
            EXPECT_GE(run.number("llength [dict keys $::fake::objs :scene:herring-*]"), 50);
            EXPECT_EQ(run.number("::fake::children :terrains"), 4);
            EXPECT_EQ(run.number("objexists :trophy:cup"), 1);
        }
    }
}

}  // namespace
