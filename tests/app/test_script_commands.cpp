// Every script command refuses a wrong number of arguments with its own
// message, exactly as the data scripts and their authors have always seen it.
// The commands are registered as the game registers them; each row calls one
// with too few or too many words through Tcl and reads the error back.
#include "app/startup.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <tcl.h>

#include <string>

namespace {

// One row of the table: a Tcl command line that must fail, the exact text the interpreter must
// leave as its result, and the exact text standard error must receive while it runs. A row that
// gives no third field expects standard error to stay silent.
struct misuse_case {
    const char* script;
    const char* message;
    const char* warning = "";  // what standard error shows besides
};

// Most commands get one row with too few words and, where a count above the limit also fails, one
// with too many. For zib_fog, zib_load_font and zib_bind_font the expected result starts with a
// newline and a warning line on standard error is expected as well. The qualified rows expect the
// leading "::" to appear in both the message and its usage line.
const misuse_case k_cases[] = {
    {"zib_get_param", "zib_get_param: invalid number of arguments\nUsage: zib_get_param <parameter name>"},
    {"zib_get_param a b", "zib_get_param: invalid number of arguments\nUsage: zib_get_param <parameter name>"},
    {"zib_set_param a", "zib_set_param: invalid number of arguments\nUsage: zib_set_param <parameter name> <value>"},
    {"zib_set_param a b c",
     "zib_set_param: invalid number of arguments\nUsage: zib_set_param <parameter name> <value>"},
    {"zib_fog",
     "\nUsage: zib_fog [-on|-off] [-mode [exp|exp2|linear]] [-density <value>] [-start <value>] [-end <value>] "
     "[-colour { r g b a }] ",
     "%%% zelvaro warning: error in call to zib_fog\n"},
    {"zib_load_texture a",
     "zib_load_texture: invalid number of arguments\nUsage: zib_load_texture<texture name> <image file> [repeatable]"},
    {"zib_load_texture a b c d",
     "zib_load_texture: invalid number of arguments\nUsage: zib_load_texture<texture name> <image file> [repeatable]"},
    {"zib_bind_texture a",
     "zib_bind_texture: invalid number of arguments\nUsage: zib_bind_texture<object name> <texture name>"},
    {"zib_load_model a", "zib_load_model: invalid number of arguments\nUsage: zib_load_model <model name> <model file>"},
    {"zib_load_model a b c",
     "zib_load_model: invalid number of arguments\nUsage: zib_load_model <model name> <model file>"},
    {"zib_unload_model", "zib_unload_model: invalid number of arguments\nUsage: zib_unload_model <model name>"},
    {"zib_load_font -name", "\nUsage: zib_load_font -name <name> -file <file> -texture <name> ",
     "%%% zelvaro warning: error in call to zib_load_font\n"},
    {"zib_bind_font -binding a -font", "\nUsage: zib_bind_font -binding <name> -font <name> [-size <height>] ",
     "%%% zelvaro warning: error in call to zib_bind_font\n"},
    {"zib_load_sound a", "zib_load_sound: invalid number of arguments\nUsage: zib_load_sound <name> <sound file>"},
    {"zib_load_music a b c", "zib_load_music: invalid number of arguments\nUsage: zib_load_music <name> <sound file>"},
    {"zib_bind_sounds",
     "zib_bind_sounds: invalid number of arguments\nUsage: zib_bind_sounds <sound context> <sound name> [<sound name> "
     "...]"},
    {"zib_bind_music a b",
     "zib_bind_music: invalid number of arguments\nUsage: zib_bind_music <music context> <music name> <loops>"},
    {"zib_events", "Error in call to zib_events: Incorrect number of arguments\nUsage: zib_events { list of event data }"},
    {"zib_events a b",
     "Error in call to zib_events: Incorrect number of arguments\nUsage: zib_events { list of event data }"},
    {"zib_open_courses",
     "Error in call to zib_open_courses: Wrong number of arguments\nUsage: zib_open_courses { list of open courses }"},
    {"zib_get_race_conditions a",
     "Error in call to zib_get_race_conditions: Incorrect number of arguments\nUsage: zib_get_race_conditions"},
    {"zib_warning", "Error in call to zib_warning: Usage: zib_warning <message>"},
    {"zib_warning a b", "Error in call to zib_warning: Usage: zib_warning <message>"},
    // Commands that name themselves as called show the qualified name.
    {"::zib_load_model a", "::zib_load_model: invalid number of arguments\nUsage: ::zib_load_model <model name> <model file>"},
    {"::zib_get_param", "::zib_get_param: invalid number of arguments\nUsage: ::zib_get_param <parameter name>"},
    {"::zib_bind_texture", "::zib_bind_texture: invalid number of arguments\nUsage: ::zib_bind_texture<object name> <texture name>"},
    // The object commands answer in Tcl's own words.
    {"objnew a b", "wrong # args: should be \"objnew <class> <parent name> <child name>\""},
    {"objset :a -x", "wrong # args: should be \"objset <object> [-<property> <value> ...]\""},
    {"objcur a", "wrong # args: should be \"objcur\""},
    {"objexists", "wrong # args: should be \"objexists <object>\""},
};

// All rows run in one interpreter in table order, so a row must not depend on state left by an
// earlier failing call.
TEST(ScriptCommands, AWrongNumberOfArgumentsGetsTheCommandsOwnMessage)
{
    // The game's commands are added on top of the interpreter the harness returns, the same way
    // the game adds them, so the messages checked are the ones scripts see.
    Tcl_Interp* interp = zv_test::objsys_interp();
    register_script_commands(interp);
    for (const misuse_case& c : k_cases) {
        // Capture is started again for each row because GetCapturedStderr ends it, which keeps one
        // row's warning out of the next row's comparison.
        testing::internal::CaptureStderr();
        zv_test::TclResult r = zv_test::eval(c.script);
        const std::string warned = testing::internal::GetCapturedStderr();
        // The script text is streamed into each failure so a broken row can be found among the
        // thirty-odd cases.
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.text, c.message) << c.script;
        // The comparison is exact, so output beyond the expected warning, or a warning that was
        // not expected, fails the row.
        EXPECT_EQ(warned, c.warning) << c.script;
    }
}

}  // namespace
