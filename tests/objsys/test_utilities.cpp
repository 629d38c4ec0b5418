// Small utilities: tuples, strings, lists and file helpers.
#include "core/file_util.h"
#include "core/string_util.h"
#include "objsys/tcl_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <tcl.h>

namespace {
// Owns one Tcl interpreter per test; the comma expression calls Tcl_FindExecutable before the
// interpreter is created.
struct Interp {
    Tcl_Interp* ip;
    Interp() : ip((Tcl_FindExecutable(nullptr), Tcl_CreateInterp())) {}
    ~Interp() { Tcl_DeleteInterp(ip); }
};
}

// On failure get_tcl_tuple appends its message to the current result rather than replacing it; a
// short list ("1 2"), a non-number ("1 x 3") and a malformed list ("{1 2") all fail, while "3e2"
// parses as 300.
TEST(ObjsysUtilities, TuplesReportFailureWithOneAndAppend)
{
    Interp t;
    struct Case {
        const char* text;
        int count;
        bool ok;
    };
    const Case cases[] = {{"1 2 3", 3, true}, {"1 2", 3, false}, {"1 x 3", 3, false}, {"1.5 -2 3e2", 3, true},
                          {"{1 2", 3, false}};
    for (const Case& c : cases) {
        // Seeds a known prefix so the check can see the failure text was appended after it.
        Tcl_SetResult(t.ip, const_cast<char*>("before: "), TCL_STATIC);
        float f[3];
        bool ok = get_tcl_tuple(t.ip, c.text, f, c.count);
        EXPECT_EQ(ok, c.ok) << c.text;
        std::string result = Tcl_GetStringResult(t.ip);
        if (!ok) {
            std::string tail = "Expected a tuple of 3 doubles.\n";
            EXPECT_EQ(result.substr(result.size() - tail.size()), tail) << c.text;
            EXPECT_EQ(result.rfind("before: ", 0), 0u) << "the result is appended to, not replaced";
        }
    }
    float f[3];
    ASSERT_TRUE(get_tcl_tuple(t.ip, "1.5 -2 3e2", f, 3));
    EXPECT_EQ(f[2], 300.0f);
}

TEST(ObjsysUtilities, StringHelpers)
{
    // The output outgrows the 1000-character argument: 1000 x's, "-" and "5" make 1002.
    EXPECT_EQ(zv_asprintf("%s-%d", std::string(1000, 'x').c_str(), 5).size(), 1002u);
}

// file_exists is also true for a directory, and a path below a regular file counts as neither.
TEST(ObjsysUtilities, FileAndDirectoryChecks)
{
    zv_test::TempDir tmp;
    std::string file = tmp.write_file("f.txt", "x");
    struct Case {
        std::string path;
        bool file;
        bool dir;
    };
    const Case cases[] = {{tmp.path() + "/missing", false, false},
                          {file, true, false},
                          {tmp.path(), true, true},
                          {file + "/below", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(file_exists(c.path.c_str()), c.file) << c.path;
        EXPECT_EQ(dir_exists(c.path.c_str()), c.dir) << c.path;
    }
    auto names = get_dir_file_list(tmp.path().c_str());
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->size(), 3u);  // ".", ".." and f.txt
    EXPECT_FALSE(get_dir_file_list((tmp.path() + "/missing").c_str()).has_value());
}

// change_dir reports the previous directory and enters a name holding brackets, "$" and spaces
// literally, as Tcl's pwd confirms; changing back to the reported path restores the starting
// directory.
TEST(ObjsysUtilities, ChangeDirTakesThePathLiterally)
{
    Interp t;
    zv_test::TempDir tmp;
    std::string odd = tmp.path() + "/a [b] $c d";
    std::filesystem::create_directories(odd);
    std::string previous;
    auto start = std::filesystem::current_path();
    change_dir(odd.c_str(), &previous);
    EXPECT_EQ(previous, start.string());
    ASSERT_EQ(Tcl_Eval(t.ip, "pwd"), TCL_OK);
    EXPECT_EQ(Tcl_GetStringResult(t.ip), std::filesystem::canonical(odd).string());
    change_dir(previous.c_str(), nullptr);
    EXPECT_EQ(std::filesystem::current_path(), start);
}
