// Damaged courses met by the real game: a copy of the bundled data whose
// first practice course is damaged file by file while the game runs (a
// truncated elevation bitmap, a terrain bitmap of another size, an empty
// object bitmap, an error in the course script, a model or texture that is
// not there). Each try gives one message naming the file and lands back in
// race selection; the mended course then loads and races. From the command
// line the same damage ends the game with status 1 and the message.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A data directory sharing everything with the bundled data but the course
// damaged, which is a copy of its own.
std::string damaged_data(const zv_test::TempDir& dir, const std::string& course)
{
    const fs::path data = fs::path(dir.path()) / "data";
    fs::create_directories(data / "courses");
    for (const auto& entry : fs::directory_iterator(ZELVARO_DATA_DIR))
        if (entry.path().filename() != "courses") fs::create_directory_symlink(entry.path(), data / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(fs::path(ZELVARO_DATA_DIR) / "courses"))
        if (entry.path().filename() != course)
            fs::create_directory_symlink(entry.path(), data / "courses" / entry.path().filename());
    fs::copy(fs::path(ZELVARO_DATA_DIR) / "courses" / course, data / "courses" / course);
    return data.string();
}

// The damage, one per line: a name and the Tcl that does it in the course's
// directory (the pristine copy is in $::pristine, another course's in $::other).
const char* const k_cases = R"(
set ::cases {
    {elevation_truncated {
        set in [open $::pristine/elev.png rb]; set bytes [read $in 300]; close $in
        set out [open elev.png wb]; puts -nonewline $out $bytes; close $out }}
    {terrain_other_size { file copy -force $::other/terrain.png terrain.png }}
    {objects_empty { close [open objects.png w] }}
    {script_error { set f [open course.tcl a]; puts $f "ZV::course::nosuchstep 1"; close $f }}
    {model_missing { set f [open course.tcl a]; puts $f "::ZV::model fence models/nosuch_fence.obj.strip"; close $f }}
    {texture_missing { set f [open course.tcl a]; puts $f "::ZV::texture wood textures/models/nosuch_wood.png"; close $f }}
}
)";

// Practice race selection, then for each case: mend, damage, Return, and
// wait for race selection to settle again; at last the mended course races.
const char* const k_driver = R"(
proc press {key} { zv_test key $key press; zv_test key $key release }
proc note {args} { puts stderr "note: [join $args]" }
proc mend {} {
    foreach f [glob -directory $::pristine *] { file copy -force $f [file tail $f] }
}
set ::case -1
set ::settled 0
set ::polls 0
proc wait_mode {mode then} {
    if {[incr ::polls] > 3000} { note stuck in mode [zv_test mode]; exit 3 }
    if {[zv_test mode] != $mode} { after 100 [list wait_mode $mode $then]; return }
    set ::polls 0
    after 600 $then
}
proc next_case {} {
    # Race selection must hold for a moment: a failed load passes through loading and back.
    if {[zv_test mode] != 13} { set ::settled 0; after 200 next_case; return }
    if {[incr ::settled] < 3} { after 300 next_case; return }
    set ::settled 0
    cd $::course_dir
    mend
    if {[incr ::case] >= [llength $::cases]} {
        note mended [zv_test game race]
        press enter
        wait_mode 16 { note raced [zv_test game race]; exit 0 }
        return
    }
    lassign [lindex $::cases $::case] name damage
    eval $damage
    note case $name
    press enter
    after 500 next_case
}
after 100 { wait_mode 1 { press p; wait_mode 9 { press enter; wait_mode 13 next_case } } }
)";

std::string options_text(const std::string& data)
{
    return "namespace eval ZelvaroConfig {\nset data_dir {" + data +
           "}\nset fullscreen 0\nset ui_snow 0\nset do_intro_animation 0\n}\n";
}

TEST(DamagedCourseProcess, EachDamageIsReportedInRaceSelectionAndTheMendedCourseRaces)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    const std::string data = damaged_data(work, "forest_run");
    const std::string course_dir = data + "/courses/forest_run";
    const std::string pristine = std::string(ZELVARO_DATA_DIR) + "/courses/forest_run";
    home.write_file(".zelvaro-v1/options", options_text(data));
    const std::string script = work.write_file(
        "damage.tcl", "set ::course_dir {" + course_dir + "}\nset ::pristine {" + pristine + "}\nset ::other {" +
                          std::string(ZELVARO_DATA_DIR) + "/courses/ice_ridge}\n" + k_cases + k_driver);
    zv_test::GameRun run;
    run.home = home.path();
    run.cwd = work.path();
    run.timeout_seconds = 600;
    run.env = {"ZELVARO_TEST_SCRIPT=" + script, "ZELVARO_DATA=" + data};
    auto r = zv_test::run_game(run);
    ASSERT_EQ(r.status, 0) << r.err;

    // Each case's lines up to the next note: one message, naming what is wrong.
    struct expected {
        const char* name;
        const char* names;  // the file or what the message must name
    };
    const expected cases[] = {
        {"elevation_truncated", "couldn't load elev.png"},
        {"terrain_other_size", "terrain bitmap must have same dimensions as elevation bitmap"},
        {"objects_empty", "objects.png"},
        {"script_error", "ZV::course::nosuchstep"},
        {"model_missing", "nosuch_fence.obj.strip"},
        {"texture_missing", "nosuch_wood.png"},
    };
    const std::string course_script = course_dir + "/course.tcl";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const size_t from = r.err.find(std::string("note: case ") + cases[i].name);
        ASSERT_NE(from, std::string::npos) << r.err;
        const size_t to = r.err.find("note: ", from + 1);
        const std::string part = r.err.substr(from, to == std::string::npos ? std::string::npos : to - from);
        const std::string message = "%%% zelvaro warning: error evaluating " + course_script + ": ";
        EXPECT_TRUE(has(part, message)) << part;
        EXPECT_EQ(part.find(message), part.rfind(message)) << "one message\n" << part;
        EXPECT_TRUE(has(part, cases[i].names)) << part;
        EXPECT_FALSE(has(part, "*** zelvaro error")) << part;
    }
    EXPECT_TRUE(has(r.err, "note: mended Forest Run")) << r.err;
    EXPECT_TRUE(has(r.err, "note: raced Forest Run")) << r.err;
    EXPECT_FALSE(has(r.err, "not flushed after course reset")) << "a failed load leaves nothing behind\n" << r.err;

    // From the command line: status 1 and the message, nothing else fatal.
    std::ofstream(course_script, std::ios::app) << "ZV::course::nosuchstep 2\n";
    zv_test::GameRun line;
    line.home = home.path();
    line.cwd = work.path();
    line.args = {"--race", "forest_run"};
    line.timeout_seconds = 300;
    line.env = {"ZELVARO_DATA=" + data};
    auto fatal = zv_test::run_game(line);
    EXPECT_EQ(fatal.status, 1) << fatal.err;
    EXPECT_TRUE(has(fatal.err, "*** zelvaro error: error evaluating " + course_script + ": invalid command name \"ZV::course::nosuchstep\""))
        << fatal.err;
}

} // namespace
