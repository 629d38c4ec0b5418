// Warnings, debug modes, the zib_warning command, fatal errors and the diagnostic log.
#include "core/debug.h"
#include "core/error_util.h"
#include "app/wiring.h"
#include "config/game_config.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

namespace {

// Runs body with gtest capturing standard error and returns everything it wrote; callers must not
// already be capturing, since captures cannot nest.
std::string captured(const std::function<void()>& body)
{
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

// Configuration and debug modes are process-wide, so the fixture resets the configuration before
// each test, then resets it again and switches off every debug mode afterwards, leaving no warning
// level or active mode behind for the next test.
class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_program_hooks();
        init_game_configuration();
    }
    void TearDown() override
    {
        init_game_configuration();
        for (int m = 0; m < NUM_DEBUG_MODES; ++m) debug_mode_set_active(debug_mode_t(m), false);
    }
};

// Names of the active modes as a set, so a test can compare them with the expected ones regardless
// of enum order.
std::set<std::string> active_modes()
{
    std::set<std::string> names;
    for (int m = 0; m < NUM_DEBUG_MODES; ++m)
        if (debug_mode_is_active(debug_mode_t(m))) names.insert(debug_mode_name(debug_mode_t(m)));
    return names;
}

// The fourteen names the tests expect "all" to switch on; a mode added to the enum must be added
// here too, or the "all" rows fail.
const std::set<std::string> k_all = {"ode",  "quadtree", "control",    "sound", "texture",  "view",    "gl_ext",
                                     "font", "ui",       "game_logic", "save",  "joystick", "gl_info", "collision"};

std::set<std::string> all_but(const std::string& name)
{
    auto s = k_all;
    s.erase(name);
    return s;
}

// Each row is a debug parameter, the modes it leaves active and the warnings it prints. The words
// are read in order and are case-insensitive: "all -sound" turns everything on and then sound off,
// "-all view" clears and then adds view. An unknown word warns but the words after it still apply,
// and "-%s%n" checks that the bad word is echoed as text rather than used as a format.
TEST_F(Diagnostics, InitDebugWords)
{
    struct Row {
        const char* text;
        std::set<std::string> active;
        std::string warnings;
    } rows[] = {
        {"all -sound", all_but("sound"), ""},
        {"ALL", k_all, ""},
        {"-all view", {"view"}, ""},
        {"Sound ui", {"sound", "ui"}, ""},
        {"  sound   ui ", {"sound", "ui"}, ""},
        {"", {}, ""},
        {"-", {}, "%%% zelvaro warning: solitary `-' in debug parameter -- ignored.\n"},
        {"bogus quadtree", {"quadtree"}, "%%% zelvaro warning: unrecognized debug mode `bogus'\n"},
        {"-%s%n", {}, "%%% zelvaro warning: unrecognized debug mode `%s%n'\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // A mode is switched on before each call so that rows expecting nothing, such as the empty
        // string, prove init_debug clears the earlier modes.
        debug_mode_set_active(DEBUG_COLLISION, true);  // init_debug starts from nothing
        EXPECT_EQ(captured([&] { init_debug(row.text); }), row.warnings);
        EXPECT_EQ(active_modes(), row.active);
    }
}

// Warnings from init_debug are issued at level 50: silent at warning level 49, printed at 50.
TEST_F(Diagnostics, DebugWarningsAreLevel50)
{
    setparam_warning_level(49);
    EXPECT_EQ(captured([] { init_debug("bogus"); }), "");
    setparam_warning_level(50);
    EXPECT_NE(captured([] { init_debug("bogus"); }), "");
}

// A message of level L prints only when L is at most the warning level: level 0 prints at warning
// level 0, level 101 does not at 100.
TEST_F(Diagnostics, WarningLevels)
{
    struct Row {
        int warning_level;
        int level;
        bool printed;
    } rows[] = {
        {0, 1, false}, {0, 0, true}, {1, 1, true}, {1, 2, false}, {100, 100, true}, {100, 101, false}, {20, 20, true},
    };
    for (const auto& row : rows) {
        setparam_warning_level(row.warning_level);
        ::testing::internal::CaptureStderr();
        // The arguments are formatted ("%d%%" with 7 gives "7%"), while the "%%% " of the prefix
        // is printed literally.
        print_warning(row.level, "value %d%%", 7);
        std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, row.printed ? "%%% zelvaro warning: value 7%\n" : "")
            << "warning_level " << row.warning_level << ", level " << row.level;
    }
}

TEST_F(Diagnostics, DebugLinesOnlyForActiveModes)
{
    // Only sound is active, so the view line must not appear, and the printed line names its mode
    // in parentheses.
    debug_mode_set_active(DEBUG_SOUND, true);
    ::testing::internal::CaptureStderr();
    print_debug(DEBUG_SOUND, "loaded %d of %s", 3, "5");
    print_debug(DEBUG_VIEW, "hidden");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zelvaro debug (sound): loaded 3 of 5\n");
}

// The interpreter is made after the base setup and deleted before the base teardown, so
// zib_warning is registered for every eval.
class ZibWarning : public Diagnostics {
protected:
    void SetUp() override
    {
        Diagnostics::SetUp();
        interp_ = Tcl_CreateInterp();
        register_debug_callbacks(interp_);
    }
    void TearDown() override
    {
        Tcl_DeleteInterp(interp_);
        Diagnostics::TearDown();
    }
    // A length of -1 makes Tcl read the script up to its terminating NUL.
    int eval(const char* script) { return Tcl_EvalEx(interp_, script, -1, 0); }
    Tcl_Interp* interp_ = nullptr;
};

TEST_F(ZibWarning, PrintsScriptTextVerbatimAtLevel20)
{
    const char* texts[] = {"50%% done %s %n %d", "%%% nested", "plain words", ""};
    for (const char* text : texts) {
        // Passing the text through a variable keeps it one argument, even when empty, and out of
        // Tcl substitution, so the test sees exactly what zib_warning receives.
        Tcl_SetVar(interp_, "msg", text, 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(eval("zib_warning $msg"), TCL_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("%%% zelvaro warning: ") + text + "\n");
    }
    // Silence at warning level 19 shows that zib_warning prints at level 20.
    setparam_warning_level(19);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(eval("zib_warning quiet"), TCL_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ZibWarning, WrongArgumentCountFailsWithUsage)
{
    for (const char* script : {"zib_warning", "zib_warning a b"}) {
        EXPECT_EQ(eval(script), TCL_ERROR) << script;
        EXPECT_STREQ(Tcl_GetStringResult(interp_), "Error in call to zib_warning: Usage: zib_warning <message>");
    }
}

using DiagnosticsDeathTest = Diagnostics;

// Each call must print a single "*** zelvaro error:" line and exit with the status it was given;
// handle_system_error appends the text for errno in parentheses.
TEST_F(DiagnosticsDeathTest, FatalErrorsPrintAndExitWithStatus)
{
    EXPECT_EXIT(handle_error(3, "bad %s", "thing"), ::testing::ExitedWithCode(3),
                "^\\*\\*\\* zelvaro error: bad thing\n$");
    EXPECT_EXIT(
        {
            errno = ENOENT;
            handle_system_error(4, "open %s", "x");
        },
        ::testing::ExitedWithCode(4), "^\\*\\*\\* zelvaro error: open x \\(No such file or directory\\)\n$");
}

// The child writes into a fresh directory and must leave standard error empty. The expected log
// holds the quadtree and gl_info lines, though the test never switches those modes on, while the
// ode and collision lines stay out.
TEST_F(DiagnosticsDeathTest, DiagnosticLogCapturesStandardError)
{
    zv_test::TempDir cwd;
    EXPECT_EXIT(
        {
            if (chdir(cwd.path().c_str()) != 0) _exit(9);
            setup_diagnostic_log();
            print_warning(1, "into the %s", "log");
            print_debug(DEBUG_QUADTREE, "quadtree on");
            print_debug(DEBUG_GL_INFO, "gl_info on");
            print_debug(DEBUG_ODE, "ode stays off");
            print_debug(DEBUG_COLLISION, "collision stays off");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    std::string log = zv_test::read_file(cwd.path() + "/diagnostic_log.txt");
    // "Generated:       Www Mmm dd hh:mm:ss yyyy GMT": the date is 24 characters wide.
    const std::string generated = "Generated:       ";
    size_t date_at = log.find(generated);
    ASSERT_NE(date_at, std::string::npos) << log;
    // The 24-character date has a space after the weekday at index 3 and the colons of the time at
    // indexes 13 and 16.
    std::string date = log.substr(date_at + generated.size(), 24);
    EXPECT_EQ(log.substr(date_at + generated.size() + 24, 5), " GMT\n") << log;
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date.substr(13, 1) + date.substr(16, 1), "::");
    size_t os_at = log.find("OS:              Linux ");
    ASSERT_NE(os_at, std::string::npos) << log;
    size_t os_end = log.find('\n', os_at);
    // The OS line is copied from the log itself because its contents depend on the machine; only
    // its prefix is checked.
    std::string expected = "Zelvaro Diagnostic Log\n\n" + generated + date + " GMT\n" + "ZV Version:      1.1 DEMO\n" +
                           log.substr(os_at, os_end + 1 - os_at) + "\n" +
                           "%%% zelvaro warning: into the log\n"
                           "zelvaro debug (quadtree): quadtree on\n"
                           "zelvaro debug (gl_info): gl_info on\n";
    EXPECT_EQ(log, expected);
}

// A directory in the log file's place makes the open fail; the failure is reported on standard
// error, and later warnings still go there.
TEST_F(DiagnosticsDeathTest, UnopenableLogLeavesStandardErrorAlone)
{
    zv_test::TempDir cwd;
    std::filesystem::create_directory(cwd.path() + "/diagnostic_log.txt");
    EXPECT_EXIT(
        {
            if (chdir(cwd.path().c_str()) != 0) _exit(9);
            setup_diagnostic_log();
            print_warning(1, "still %s", "here");
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "couldn't open diagnostic_log.txt for writing: Is a directory\n%%% zelvaro warning: still here\n$");
}

}  // namespace
