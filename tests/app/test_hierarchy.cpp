// The fixed object hierarchy, the splash screen's input rules and the game's
// `source` command, in-process (no window: nothing here draws).
#include "platform/hooks.h"
#include "collision/s_collision_accum.h"
#include "anim/s_event.h"
#include "app/wiring.h"
#include "config/game_state.h"
#include "platform/winsys.h"
#include "platform/game_mode.h"
#include "screens/s_splash_screen.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "config/game_config.h"
#include "config/language.h"
#include "support/tcl_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Every test calls this first, so each one works no matter which runs first or alone. The
// hierarchy is built on the first call only, and later tests reuse the same tree and interpreter.
void ensure_hierarchy()
{
    // The static flag limits initialize_object_hierarchy and install_source_command to one call
    // per test process.
    static bool built = false;
    zv_test::objsys_interp();
    if (!built) {
        // The game's interpreter is the one zv_test::eval uses, so the objects built here are the
        // ones the tests query.
        g_game.tcl_interp = zv_test::objsys_interp();
        initialize_object_hierarchy();
        install_source_command(zv_test::objsys_interp());
        built = true;
    }
}

// A fixed object's path and its expected class name. The ":classes:" prefix is added when the name
// is compared.
struct fixed_row {
    const char* path;
    const char* cls;
};

TEST(FixedHierarchy, EveryFixedObjectExistsWithItsClassAndCannotBeDeleted)
{
    ensure_hierarchy();
    const fixed_row rows[] = {
        {":servers", "s_container"},
        {":servers:render", "s_render_server"},
        {":modes", "s_container"},
        {":modes:splash_screen", "s_splash_screen"},
        {":models", "s_container"},
        {":textures", "s_container"},
        {":textures:nml_cube_map", "s_texture_cube_nml"},
        {":actions:sounds", "s_container"},
        {":actions:animations", "s_container"},
        {":ai_resources", "s_container"},
        {":octree", "s_octree_node"},
        {":collidables", "s_container"},
        {":collision_responses", "s_container"},
        {":ai_resources:ai_target_model", "s_model_obj"},
        {":ai_resources:ai_target_collidable", "s_collidable_halfplane"},
        {":actions", "s_container"},
        {":anim", "s_container"},
        {":events", "s_container"},
    };
    // Each row is checked three ways: objexists answers "1"; objget class answers ":classes:" plus
    // cls (":octree" gives ":classes:s_octree_node"); and objdel fails with a message naming the
    // path as in use.
    for (const fixed_row& r : rows) {
        EXPECT_EQ(zv_test::eval(std::string("objexists ") + r.path).text, "1") << r.path;
        EXPECT_EQ(zv_test::eval(std::string("objget ") + r.path + " class").text, std::string(":classes:") + r.cls)
            << r.path;
        auto del = zv_test::eval(std::string("objdel ") + r.path);
        EXPECT_FALSE(del.ok) << r.path;
        EXPECT_NE(del.text.find(std::string("object '") + r.path + "' is in use"), std::string::npos) << del.text;
    }
    // The build also stores these objects in g_game, where the game reaches them without a path
    // lookup.
    EXPECT_NE(g_game.render_server, nullptr);
    EXPECT_NE(g_game.textures, nullptr);
    EXPECT_NE(g_game.nml_cube_map, nullptr);
    EXPECT_NE(g_game.octree, nullptr);
    EXPECT_NE(g_game.ai_target_collidable, nullptr);
    ASSERT_NE(g_game.collision_accum, nullptr);
    // The accumulator is kept outside the named tree. It has no name, yet its reference count
    // above zero shows something holds it.
    EXPECT_EQ(g_game.collision_accum->name(), std::nullopt) << "the racers' accumulator has no name";
    EXPECT_GT(s_object_get_ref_count(g_game.collision_accum), 0);
    EXPECT_EQ(g_game.splash_screen_mode->mode, SPLASH_SCREEN);
    // The name table must report no problem after the whole build.
    EXPECT_EQ(zv_test::name_table_problem(), "");
}

TEST(FixedHierarchy, ThreeEventQueuesServicedByTheWindowLoopAfterWiring)
{
    ensure_hierarchy();
    // There is one queue per clock, indexed by the clock number 0 to 2.
    for (int clock = 0; clock < 3; ++clock) {
        ASSERT_NE(g_game.event_queues[clock], nullptr);
        EXPECT_EQ(s_event_queue_get_clock(g_game.event_queues[clock]), clock);
        EXPECT_FALSE(g_game.event_queues[clock]->name().has_value()) << "queues live outside the named tree";
    }
    // The current hooks are saved here so they can be put back at the end, leaving later tests
    // with the window system as they found it.
    winsys_reset_callbacks();
    const platform_hooks before = platform_get_hooks();
    install_program_hooks();  // the event queues' pass and the real-time clock
    // Game time is set before the events are timed and reset to 0 at the end.
    g_game.game_time = 3;
    for (const char* clock : {"real time", "game time", "animation time"}) {
        // The suffix is the clock's first letter: "real time" gives ":events:due_r".
        std::string name = std::string(":events:due_") + (clock[0] == 'r' ? "r" : clock[0] == 'g' ? "g" : "a");
        // substr(8) drops ":events:" (eight characters), so objnew gets the short name "due_r"
        // under :events. Each event is due now on its own clock and is then enqueued.
        std::string make = "objnew s_event :events " + name.substr(8) + "; objset " + name + " -clock {" + clock +
                           "}; objcall " + name + " set_time_relative 0; objcall " + name + " enqueue";
        auto r = zv_test::eval(make);
        ASSERT_TRUE(r.ok) << r.text;
    }
    // A single pass of the window loop must fire all three events, one from each queue. A fired
    // event no longer exists.
    winsys_process_events_once();
    EXPECT_EQ(zv_test::eval("list [objexists :events:due_r] [objexists :events:due_g] [objexists :events:due_a]").text,
              "0 0 0");
    g_game.game_time = 0;
    winsys_reset_callbacks();
    platform_set_hooks(before);
}

TEST(FixedHierarchy, SplashPropertiesAndRenderServerMethods)
{
    ensure_hierarchy();
    // loading starts at 0 and cannot be set from a script.
    EXPECT_EQ(zv_test::eval("objget :modes:splash_screen loading").text, "0");
    EXPECT_EQ(zv_test::eval("objget :modes:splash_screen loading_text").text, "Loading, Please Wait...");
    EXPECT_FALSE(zv_test::eval("objset :modes:splash_screen -loading 1").ok);
    // The loading screen's subtext is not the splash screen's loading text.
    EXPECT_EQ(zv_test::eval("objcall :servers:render set_loading_text x").text, "1");
    EXPECT_EQ(zv_test::eval("objget :modes:splash_screen loading_text").text, "Loading, Please Wait...");
}

TEST(SplashInput, KeysToggleSpeedModeUntilDoneThenLeave)
{
    ensure_hierarchy();
    s_splash_screen* splash = g_game.splash_screen_mode;
    // The mode table is cleared so no change is already pending from an earlier test.
    reset_mode_table();
    splash->done = false;
    setparam_speed_mode(false);
    struct key_case {
        int key;
        bool release;
        bool speed_mode_after;
    };
    // Trace from speed mode off: 's' pressed turns it on; 's' released leaves it on; 'S' pressed
    // leaves it on; 's' pressed again turns it off.
    const key_case cases[] = {{'s', false, true}, {'s', true, true}, {'S', false, true}, {'s', false, false}};
    for (const key_case& c : cases) {
        splash->key_cb(c.key, false, c.release, 0, 0);
        EXPECT_EQ(getparam_speed_mode(), c.speed_mode_after) << c.key << (c.release ? " up" : " down");
    }
    // While the splash is not done, neither keys nor a click ask for a mode change.
    EXPECT_FALSE(is_mode_change_pending());
    splash->mouse_cb(1, 1, 0, 0);
    EXPECT_FALSE(is_mode_change_pending()) << "a click while loading leads nowhere";

    // Once done, a key press leaves the splash, and a release does not.
    splash->done = true;
    splash->key_cb('x', false, true, 0, 0);
    EXPECT_FALSE(is_mode_change_pending()) << "releases are ignored";
    splash->key_cb('x', false, false, 0, 0);
    EXPECT_TRUE(is_mode_change_pending());
    splash->mouse_cb(1, 1, 0, 0);  // leaving twice is harmless
    // The table and the done flag are reset so later tests start from the splash's loading state.
    reset_mode_table();
    splash->done = false;
}

TEST(SourceCommand, OneFileOrTclsEncodingFormElseUsage)
{
    ensure_hierarchy();
    zv_test::TempDir dir;
    // source answers with the result of the script's last command, here 42.
    std::string file = dir.write_file("s.tcl", "set ::sourced [expr {6 * 7}]");
    EXPECT_EQ(zv_test::eval("source {" + file + "}").text, "42");
    EXPECT_EQ(zv_test::eval("source -encoding utf-8 {" + file + "}").text, "42");
    // A missing file, two files and an unknown option all give the same usage message.
    for (const char* bad : {"source", "source a b", "source -x y z"}) {
        auto r = zv_test::eval(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.text, "wrong # args: should be \"source <file>\"") << bad;
    }
    // A pending event is serviced at every source, so timers fire while data scripts load.
    EXPECT_EQ(zv_test::eval("set ::fired 0; after 0 {set ::fired 1}; source {" + file + "}; set ::fired").text, "1");
}

TEST(Language, CommandLineIsExactButTheOptionIgnoresCase)
{
    struct arg_case {
        std::vector<const char*> argv;
        const char* want;
    };
    // Only "--language" followed by an exact lower-case name as the last argument selects a
    // language. A capitalised name, a missing value, an extra argument and an abbreviated option
    // are all refused.
    const arg_case cases[] = {
        {{"zelvaro", "--language", "german"}, "german"},
        {{"zelvaro", "--language", "German"}, nullptr},
        {{"zelvaro", "--language"}, nullptr},
        {{"zelvaro", "--language", "german", "x"}, nullptr},
        {{"zelvaro", "--lang", "german"}, nullptr},
    };
    for (const arg_case& c : cases) {
        // The const_cast is there because the parser takes main's char** argv.
        command_line line = parse_command_line(static_cast<int>(c.argv.size()), const_cast<char**>(c.argv.data()));
        // A language counts only when the parse chose to play and the language is not empty.
        // Otherwise got is null.
        const char* got = line.what == command_line::action::play && !line.language.empty() ? line.language.c_str()
                                                                                           : nullptr;
        EXPECT_STREQ(got, c.want);
    }
    ensure_hierarchy();
    // The setting matches regardless of case: "SPANISH" selects Spanish. An unknown name falls
    // back to English.
    setparam_language("SPANISH");
    set_language();
    EXPECT_EQ(get_current_language(), LANGUAGE_SPANISH);
    setparam_language("klingon");
    set_language();
    EXPECT_EQ(get_current_language(), LANGUAGE_ENGLISH);
    // English is set back so the language left behind does not carry into later tests.
    setparam_language("english");
}

}  // namespace
