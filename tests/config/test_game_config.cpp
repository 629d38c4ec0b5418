// Configuration parameters, the options file and the script commands, all
// against a real Tcl interpreter and a private ZELVARO_HOME.
#include "app/wiring.h"
#include "config/game_state.h"
#include "config/data_dir.h"
#include "config/game_config.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a private home through ZELVARO_HOME and its own interpreter in the global
// g_game.tcl_interp, which the configuration code reads.
class GameConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_program_hooks();  // the warning threshold is the option's
        // The environment is set before the interpreter is built, so every configuration path that
        // is looked up afterwards lands in the temporary home.
        setenv("ZELVARO_HOME", home_.path().c_str(), 1);
        fresh_interpreter();
    }

    void TearDown() override
    {
        // The interpreter is deleted first and the configuration is reset last, so later tests
        // start from defaults and no pointer to a deleted interpreter remains.
        drop_interpreter();
        unsetenv("ZELVARO_HOME");
        init_game_configuration();
    }

    // A new interpreter with defaults, as at a fresh start of the game.
    void fresh_interpreter()
    {
        // An existing interpreter is deleted before the new one is created. Defaults are then set
        // before the callbacks are registered on the new interpreter.
        drop_interpreter();
        g_game.tcl_interp = Tcl_CreateInterp();
        init_game_configuration();
        register_game_config_callbacks(g_game.tcl_interp);
    }

    void drop_interpreter()
    {
        // Returns early when there is no interpreter, so this can run both from fresh_interpreter
        // and from TearDown.
        if (!g_game.tcl_interp) return;
        Tcl_DeleteInterp(g_game.tcl_interp);
        g_game.tcl_interp = nullptr;
    }

    // Evaluates a script; returns the result text, prefixed with "ERROR: " on failure.
    std::string eval(const std::string& script)
    {
        // A length of -1 makes Tcl read up to the terminating NUL, and TCL_EVAL_GLOBAL runs the
        // script at global level.
        int code = Tcl_EvalEx(g_game.tcl_interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        std::string result = Tcl_GetStringResult(g_game.tcl_interp);
        return code == TCL_OK ? result : "ERROR: " + result;
    }

    std::string dir() const { return home_.path() + "/.zelvaro-v1"; }
    std::string options() const { return dir() + "/options"; }

    void write_options(const std::string& body)
    {
        // The body is wrapped in namespace eval ZelvaroConfig, so its plain set lines assign
        // ::ZelvaroConfig variables the way the real file does.
        home_.write_file(".zelvaro-v1/options", "namespace eval ZelvaroConfig {\n" + body + "\n}\n");
    }

    // Reads the options file into a fresh interpreter, returning what was printed on stderr.
    std::string restart_and_read()
    {
        // A fresh interpreter means the values come only from the file, not from setters called
        // earlier in the test.
        fresh_interpreter();
        ::testing::internal::CaptureStderr();
        read_config_file();
        return ::testing::internal::GetCapturedStderr();
    }

    zv_test::TempDir home_;
};

TEST_F(GameConfig, FirstRunWritesEveryDefaultInTableOrder)
{
    // On the first run neither the directory nor the file exists; reading must create both and
    // print nothing.
    ASSERT_FALSE(fs::exists(dir()));
    std::string err = restart_and_read();
    EXPECT_EQ(err, "");
    ASSERT_TRUE(fs::exists(options()));
    // umask can only be read by setting it, so it is set to 0 and then restored. With a umask of
    // 022 the directory is expected to be 0755.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir()).permissions() & fs::perms::all), 0775 & ~mask);

    std::string golden = zv_test::read_file(ZELVARO_TEST_FIXTURES "/game/default_options.tcl");
    ASSERT_FALSE(golden.empty());
    // 10 is the length of @DATA_DIR@. The placeholder is swapped for default_data_dir() because
    // that path differs from machine to machine.
    golden.replace(golden.find("@DATA_DIR@"), 10, default_data_dir());
    EXPECT_EQ(zv_test::read_file(options()), golden);
    // The write goes through options.tmp, as the failed-write test shows, and must leave no such
    // file behind.
    EXPECT_FALSE(fs::exists(options() + ".tmp"));
}

TEST_F(GameConfig, DefaultsThroughScriptCommand)
{
    // The file has to be read, which on this first run also writes it, before the commands answer
    // from the loaded values.
    read_config_file();
    struct Row {
        const char* name;
        std::string value;
    } rows[] = {
        {"data_dir", default_data_dir()},
        {"language", "english"},
        {"fullscreen", "1"},
        {"x_resolution", "640"},
        {"player2_trick_modifier_key", "KP."},
        {"player1_joystick", "-1"},
        {"debug", ""},
        {"write_diagnostic_log", "0"},
    };
    // zib_get_param returns text: booleans come back as 1, and the empty debug parameter as an
    // empty string.
    for (const auto& row : rows) EXPECT_EQ(eval(std::string("zib_get_param ") + row.name), row.value) << row.name;
    // The default for use_cva is not fixed here; the test only checks that it is a strict boolean.
    EXPECT_EQ(eval("string is boolean -strict [zib_get_param use_cva]"), "1");
    EXPECT_EQ(getparam_desired_fps(), 30);
    EXPECT_TRUE(getparam_first_start());
}

TEST_F(GameConfig, ValuesInTheFileFollowTheParsingRules)
{
    struct Row {
        const char* name;
        const char* text;
        const char* expected;
    } rows[] = {
        {"capture_mouse", "TRUE", "1"}, {"capture_mouse", "1", "1"},    {"capture_mouse", "2", "1"},
        {"capture_mouse", "yes", "0"},  {"fullscreen", "FALSE", "0"},   {"fullscreen", "no", "1"},
        {"fullscreen", "0", "0"},       {"x_resolution", "abc", "640"}, {"x_resolution", "0x20", "32"},
        {"x_resolution", "08", "640"},  {"sound_volume", "-5", "-5"},   {"language", "{german}", "german"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " = " + row.text);
        write_options(std::string("set ") + row.name + " " + row.text);
        // Unparseable values fall back without any warning on stderr.
        EXPECT_EQ(restart_and_read(), "");
        EXPECT_EQ(eval(std::string("zib_get_param ") + row.name), row.expected);
    }
}

TEST_F(GameConfig, MissingLineResetsOnlyThatParameter)
{
    // The file has no y_resolution line, so that parameter alone takes its default of 480.
    write_options("set x_resolution 800\nset fov 75");
    restart_and_read();
    EXPECT_EQ(getparam_x_resolution(), 800);
    EXPECT_EQ(getparam_fov(), 75);
    EXPECT_EQ(getparam_y_resolution(), 480);
}

TEST_F(GameConfig, ErrorHalfWayKeepsEarlierValuesWarnsOnceAndKeepsTheFile)
{
    // The unmatched bracket in "set [oops" stops evaluation: x_resolution keeps 800, y_resolution
    // stays at its default, and the original text is copied to options.bad.
    write_options("set x_resolution 800\nset [oops\nset y_resolution 600");
    std::string original = zv_test::read_file(options());
    std::string err = restart_and_read();
    EXPECT_EQ(getparam_x_resolution(), 800);
    EXPECT_EQ(getparam_y_resolution(), 480);
    EXPECT_NE(err.find("%%% zelvaro warning: error evaluating " + options() + ": "), std::string::npos) << err;
    // The search starts one character past the first match, so any second warning would be found.
    EXPECT_EQ(err.find("error evaluating", err.find("error evaluating") + 1), std::string::npos) << err;
    EXPECT_EQ(zv_test::read_file(options() + ".bad"), original);

    // After the failed read, writing stores the current values again while options.bad keeps the
    // broken text.
    write_config_file();
    EXPECT_NE(zv_test::read_file(options()).find("set x_resolution 800\n"), std::string::npos);
    EXPECT_EQ(zv_test::read_file(options() + ".bad"), original);
}

TEST_F(GameConfig, TrickyValuesSurviveWriteAndRead)
{
    // Every key holds a character that Tcl treats specially: quotes, brackets for command
    // substitution, $ for variables, backslashes, unbalanced braces, newlines, and ; or # for
    // comments. Substituting "[exit 3]" would end the process.
    const std::vector<std::string> keys = {
        "\"", "[",        "]",   "$x",         "\\",         "a b",          "{",
        "}{", "[exit 3]", "\\n", "line\nnext", "trailing\\", "\"[$x]\" {y}", ";#",
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        fresh_interpreter();
        setparam_player1_jump_key(key.c_str());
        // Non-default integer and boolean values go into the same file, so their round trip is
        // checked alongside the awkward key.
        setparam_player2_joystick(-1);
        setparam_fov(-12);
        setparam_fullscreen(false);
        setparam_track_marks(true);
        write_config_file();
        EXPECT_EQ(restart_and_read(), "");
        EXPECT_EQ(getparam_player1_jump_key(), key);
        // The C getter and the script command must return the same text.
        EXPECT_EQ(eval("zib_get_param player1_jump_key"), key);
        EXPECT_EQ(getparam_fov(), -12);
        EXPECT_FALSE(getparam_fullscreen());
        EXPECT_TRUE(getparam_track_marks());
    }
}

// The file is written in UTF-8; a start under a Latin-1 locale used to read it
// back as Latin-1, so every start and exit turned "ü" into "Ã¼" and longer.
TEST_F(GameConfig, NonAsciiValuesSurviveWhateverTheLocale)
{
    // The current system encoding is saved so that it can be put back after the loop switches it.
    const std::string before = Tcl_GetEncodingName(nullptr);
    // The name mixes characters Latin-1 can hold with Japanese ones it cannot.
    const std::string dir_name = "/home/zoë/Zürich \u00e9 日本";
    for (const char* encoding : {"utf-8", "iso8859-1"}) {
        SCOPED_TRACE(encoding);
        ASSERT_EQ(Tcl_SetSystemEncoding(nullptr, encoding), TCL_OK);
        fresh_interpreter();
        setparam_data_dir(dir_name.c_str());
        write_config_file();
        // Reading and rewriting twice means any re-encoding would compound and the name would no
        // longer compare equal.
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(restart_and_read(), "");
            EXPECT_EQ(getparam_data_dir(), dir_name);
            write_config_file();
        }
    }
    Tcl_SetSystemEncoding(nullptr, before.c_str());
}

TEST_F(GameConfig, ScriptCommandErrors)
{
    read_config_file();
    struct Row {
        const char* script;
        const char* result;
    } rows[] = {
        {"zib_get_param", "zib_get_param: invalid number of arguments\nUsage: zib_get_param <parameter name>"},
        {"zib_get_param a b", "zib_get_param: invalid number of arguments\nUsage: zib_get_param <parameter name>"},
        {"zib_set_param a",
         "zib_set_param: invalid number of arguments\nUsage: zib_set_param <parameter name> <value>"},
        {"zib_get_param X_resolution", "zib_get_param: invalid parameter `X_resolution'"},
        {"zib_set_param nope 1", "zib_set_param: invalid parameter `nope'"},
        {"zib_set_param fullscreen maybe",
         "expected boolean value but got \"maybe\"\nzib_set_param: value for `fullscreen' must be a boolean"},
        {"zib_set_param x_resolution 12x",
         "expected integer but got \"12x\"\nzib_set_param: value for `x_resolution' must be an integer"},
        {"rename zib_get_param getp; getp", "getp: invalid number of arguments\nUsage: getp <parameter name>"},
    };
    // Error messages name the command as it was invoked, so after the rename they say getp.
    for (const auto& row : rows) EXPECT_EQ(eval(row.script), std::string("ERROR: ") + row.result) << row.script;
    // The rejected sets leave both parameters at their defaults.
    EXPECT_TRUE(getparam_fullscreen());
    EXPECT_EQ(getparam_x_resolution(), 640);
}

TEST_F(GameConfig, SetParamUpdatesCacheAndVariable)
{
    read_config_file();
    // zib_set_param takes Tcl boolean words such as off, unlike the file reading above, and stores
    // them as 0 in the namespace variable.
    EXPECT_EQ(eval("zib_set_param fullscreen off"), "");
    EXPECT_FALSE(getparam_fullscreen());
    EXPECT_EQ(eval("set ::ZelvaroConfig::fullscreen"), "0");
    EXPECT_EQ(eval("zib_set_param language {a \"b\"}"), "");
    EXPECT_STREQ(getparam_language(), "a \"b\"");

    // Once read, a parameter is served from its cache: direct assignments are not seen.
    EXPECT_EQ(getparam_x_resolution(), 640);
    eval("set ::ZelvaroConfig::x_resolution 1024");
    EXPECT_EQ(getparam_x_resolution(), 640);
}

TEST_F(GameConfig, FailedWriteWarnsAndKeepsTheOldFile)
{
    write_options("set x_resolution 800");
    std::string original = zv_test::read_file(options());
    fs::create_directory(options() + ".tmp");  // cannot be opened as a file, even by root
    ::testing::internal::CaptureStderr();
    write_config_file();
    std::string err = ::testing::internal::GetCapturedStderr();
    // The message ends with the system's error text for the open failure.
    EXPECT_EQ(err, "%%% zelvaro warning: couldn't open " + options() + ".tmp for writing: Is a directory\n");
    EXPECT_EQ(zv_test::read_file(options()), original);

    // With the warning level at 0, the same failure prints nothing.
    setparam_warning_level(0);
    ::testing::internal::CaptureStderr();
    write_config_file();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(GameConfig, HomeDirectoryChoice)
{
    std::string path;
    // Each function returns whether it found a path and writes the path into its argument.
    ASSERT_TRUE(get_config_dir_name(path));
    EXPECT_EQ(path, dir());
    ASSERT_TRUE(get_config_file_name(path));
    EXPECT_EQ(path, options());

    setenv("ZELVARO_HOME", "", 1);  // empty means unset: the password database decides
    ASSERT_TRUE(get_config_dir_name(path));
    EXPECT_NE(path.find("/.zelvaro-v1"), std::string::npos);
    // The fallback home must give more than the bare suffix.
    EXPECT_NE(path, "/.zelvaro-v1" + std::string());

    // The 600-character component makes get_config_file_name fail. Reading then creates nothing,
    // and its stderr is captured only to keep it out of the test log.
    std::string too_long = home_.path() + "/" + std::string(600, 'x');
    setenv("ZELVARO_HOME", too_long.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(get_config_file_name(path));
    read_config_file();  // no file anywhere; defaults stay
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(getparam_x_resolution(), 640);
    // The error_code overload keeps exists from throwing on the overlong name.
    std::error_code ec;
    EXPECT_FALSE(fs::exists(too_long, ec));
}

TEST_F(GameConfig, WithoutInterpreterDefaultsAndSetsAreCachedUntilTheFileIsRead)
{
    // With no interpreter, getters return defaults and setters keep their values in the cache.
    write_options("set x_resolution 800");
    drop_interpreter();
    init_game_configuration();
    EXPECT_EQ(getparam_x_resolution(), 640);
    setparam_fov(90);
    EXPECT_EQ(getparam_fov(), 90);

    // The interpreter is created without registering callbacks; reading the file still loads it.
    // fov goes back to 60 because the file has no fov line and the value set earlier is dropped.
    g_game.tcl_interp = Tcl_CreateInterp();
    read_config_file();
    EXPECT_EQ(getparam_x_resolution(), 800);
    EXPECT_EQ(getparam_fov(), 60);
}

}  // namespace
