// The program's wiring: the engine started the way the game and the snapshot
// tool start it has every hook of every subsystem installed, and the hooks
// reach the real facilities (a height asked through the scene graph is the
// heightmap's height on a loaded bundled course).
#include "anim/hooks.h"
#include "anim/s_event.h"
#include "app/startup.h"
#include "audio/audio.h"
#include "audio/mixer.h"
#include "collision/hooks.h"
#include "collision/s_collision_response.h"
#include "collision/s_octree_node.h"
#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/hooks.h"
#include "core/clock.h"
#include "core/error_util.h"
#include "core/hooks.h"
#include "course/course_render.h"
#include "course/hooks.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "objsys/s_script.h"
#include "physics/hooks.h"
#include "physics/phys_sim.h"
#include "physics/s_character_server.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/hooks.h"
#include "platform/joystick.h"
#include "platform/s_mode.h"
#include "platform/s_render_server.h"
#include "platform/winsys.h"
#include "race/part_sys.h"
#include "race/view.h"
#include "render/hooks.h"
#include "render/scene_pass.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/hooks.h"
#include "scene/s_bounding_volume.h"
#include "scene/s_model_obj.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"
#include "scene/stencil_probe.h"
#include "scene/texture_bindings.h"
#include "screens/loading.h"
#include "screens/s_splash_screen.h"
#include "ui/fonts.h"
#include "ui/hooks.h"
#include "ui/ui_mgr.h"
#include "ui/ui_painter.h"
#include "ui/ui_snow.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The engine as zelvaro-shot starts it: options from a private home, the
// bundled data, a window, the data scripts.
class Wiring : public ::testing::Test {
protected:
    // Runs once for the whole suite and starts the engine in a fixed order: interpreter and
    // options, then the data directory and windowed overrides, then the engine itself, then the
    // data scripts. With no display it returns early and leaves started_ false, so SetUp skips
    // every test instead of running them against a half-started engine.
    static void SetUpTestSuite()
    {
        // Static, so the private home directory is not removed when this function returns while
        // the engine started below keeps running for the rest of the suite.
        static zv_test::TempDir home;
        // The last argument 1 replaces any ZELVARO_HOME already set, so the tests never read or
        // write the user's real options.
        setenv("ZELVARO_HOME", home.path().c_str(), 1);
        if (!zv_test::ensure_display()) return;
        // Static, so the name and the argument list stay valid for the whole run, as main's argv
        // would. The list ends with nullptr as main's does.
        static char name[] = "zelvaro-wiring-test";
        static char* argv[] = {name, nullptr};
        start_interpreter_and_options(argv[0], "");
        // These two settings come after the options are started, so they take the place of
        // whatever data_dir and fullscreen values were in effect.
        setparam_data_dir(ZELVARO_DATA_DIR);
        setparam_fullscreen(false);
        // The count 1 matches the single name in argv.
        start_engine(1, argv, false);
        // The data scripts bind the fonts and textures and load the catalogue that later tests
        // look up, so they must run after the engine is up.
        run_data_script();
        // Set only once every step above has returned, so a skipped test means no display rather
        // than a partial start.
        started_ = true;
    }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display";
    }
    static bool started_;
};
bool Wiring::started_ = false;


// ---- every slot of every hook record ----
//
// The hook records are the structs named <folder>_hooks in src/<folder>/hooks.h.
// Each of their slots is listed here; a slot the program leaves empty is
// listed with the reason. HookSlots
// reads the headers, so a new slot that is not listed fails; Wiring checks
// that every slot without a reason is installed and that no slot with a
// reason has meanwhile been installed (its reason would be stale).
struct hook_slot {
    // Built in the same "<record>.<slot>" form that declared_hook_slots produces, so the two sets
    // can be compared name by name.
    const char* name;  // "<record>.<slot>"
    // Reads the slot each time it is called, so the answer reflects the hooks as they are when the
    // test runs, not when the list was built.
    std::function<bool()> installed;
    // Null means the slot must be installed. A reason means the slot must still be empty.
    const char* left_empty_because = nullptr;
};

// Pastes the folder into both the name and the getter. For example, ZV_SLOT(core, fatal_exit)
// yields the name "core_hooks.fatal_exit" and a check of core_get_hooks().fatal_exit. The cast to
// bool works for both std::function and plain function-pointer slots.
#define ZV_SLOT(folder, member) \
    hook_slot { #folder "_hooks." #member, [] { return static_cast<bool>(folder##_get_hooks().member); } }
#define ZV_EMPTY_SLOT(folder, member, why) \
    hook_slot { #folder "_hooks." #member, [] { return static_cast<bool>(folder##_get_hooks().member); }, why }

// Builds a fresh list on each call. The order is free, because both checks compare by name.
std::vector<hook_slot> hook_slots()
{
    return {
        ZV_SLOT(core, warning_level),
        ZV_SLOT(core, fatal_exit),
        ZV_SLOT(config, bind_icon),
        ZV_SLOT(platform, context_check_stencil),
        ZV_SLOT(platform, context_delete_textures),
        ZV_SLOT(platform, context_reset_gl_state),
        ZV_SLOT(platform, context_init_extensions),
        ZV_SLOT(platform, context_reload_textures),
        ZV_SLOT(platform, context_rebuild_display_lists),
        ZV_SLOT(platform, context_clear_node_caches),
        ZV_SLOT(platform, event_queues),
        ZV_SLOT(platform, before_swap),
        ZV_SLOT(platform, reshape),
        ZV_SLOT(platform, fog_clip_distance),
        ZV_SLOT(platform, capture_pointer),
        ZV_SLOT(platform, loading_text),
        ZV_SLOT(platform, joystick_start),
        ZV_SLOT(platform, joystick_open),
        ZV_SLOT(scene, terrain_height),
        ZV_SLOT(scene, terrain_normal),
        ZV_SLOT(scene, course_width),
        ZV_SLOT(scene, shadow_length),
        ZV_SLOT(scene, eye_point),
        ZV_SLOT(scene, editor_active),
        ZV_SLOT(scene, collidable_create_bv),
        ZV_SLOT(scene, collidable_collide),
        ZV_SLOT(scene, collidable_friction),
        ZV_SLOT(scene, collidable_collides_with_camera),
        ZV_SLOT(scene, collidable_camera_collide),
        ZV_SLOT(scene, collidable_draw),
        ZV_SLOT(scene, perform_response),
        ZV_SLOT(scene, before_collision_delete),
        ZV_SLOT(scene, far_corner_distance_sq),
        ZV_SLOT(scene, view_matrix),
        ZV_SLOT(scene, camera_to_world),
        ZV_SLOT(scene, light_direction),
        ZV_SLOT(scene, editor_camera),
        ZV_SLOT(scene, insert_into_octree),
        ZV_EMPTY_SLOT(scene, selection_name,
                      "the editor picks objects by their bounding volumes along the pointer's ray, not by OpenGL selection"),
        ZV_SLOT(scene, real_time),
        ZV_SLOT(scene, clip_to_frustum),
        ZV_SLOT(scene, fog_setup),
        ZV_SLOT(scene, fog_disable),
        ZV_SLOT(scene, fog_needs_reinit),
        ZV_SLOT(anim, real_time),
        ZV_SLOT(course, octree_set_bounds),
        ZV_SLOT(course, octree_flush),
        ZV_SLOT(course, release_players),
        ZV_SLOT(course, unload_characters),
        ZV_SLOT(course, create_players),
        ZV_SLOT(course, reset_surface_effects),
        ZV_SLOT(course, fog_frustum_planes),
        ZV_SLOT(collision, as_player),
        ZV_SLOT(collision, player_object),
        ZV_SLOT(collision, velocity),
        ZV_SLOT(collision, add_herring),
        ZV_SLOT(collision, spring_force),
        ZV_SLOT(collision, add_collision_force),
        ZV_SLOT(collision, accum_rebound_force),
        ZV_SLOT(collision, play_sound_at),
        ZV_SLOT(render, draw_racer),
        ZV_SLOT(render, draw_racer_reflection),
        ZV_SLOT(render, draw_racer_shadow_volume),
        ZV_SLOT(render, draw_track_marks),
        ZV_SLOT(render, draw_particles),
        ZV_SLOT(render, is_local_player),
        ZV_SLOT(physics, reinit_camera),
        ZV_SLOT(physics, set_view_mode),
        ZV_SLOT(physics, update_score),
        ZV_SLOT(physics, requirements_met),
        ZV_SLOT(physics, cup_complete),
        ZV_SLOT(physics, last_race_of_cup),
        ZV_SLOT(physics, offer_high_score),
        ZV_SLOT(physics, beat_best_results),
        ZV_SLOT(physics, generate_particles),
        ZV_SLOT(physics, add_track_mark),
        ZV_SLOT(physics, break_track_marks),
        ZV_SLOT(ui, loading_done),
        ZV_SLOT(ui, snow_colour),
    };
}

// "<record>.<slot>" for every function slot (std::function or function pointer) of the hook records under src/.
std::set<std::string> declared_hook_slots()
{
    namespace fs = std::filesystem;
    // Captures a struct whose name ends in _hooks and its body. The match is lazy, so the body
    // stops at the first newline followed by "};".
    const std::regex record_re(R"(struct (\w+_hooks)\s*\{([\s\S]*?)\n\};)");
    // Matches a std::function member with or without an initialiser. For example,
    // "std::function<void(int, int)> reshape = nullptr;" yields "reshape".
    const std::regex function_re(R"(std::function<[^;]*>\s+(\w+)\s*(?:=[^;]*)?;)");
    // Matches a function-pointer member. For example, "void (*name)(int);" yields "name".
    const std::regex pointer_re(R"(\(\s*\*\s*(\w+)\s*\)\s*\()");
    std::set<std::string> slots;
    // Every header under src is read, not only files named hooks.h, so a hook record declared
    // anywhere is found.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZELVARO_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // The default-constructed end iterator equals any exhausted sregex_iterator, so the inner
        // loop reuses it.
        for (std::sregex_iterator r(source.begin(), source.end(), record_re), end; r != end; ++r) {
            // The captures are copied into strings so the inner iterators run over text that lives
            // through the whole loop.
            const std::string record = (*r)[1], body = (*r)[2];
            for (const std::regex* re : {&function_re, &pointer_re})
                for (std::sregex_iterator m(body.begin(), body.end(), *re); m != end; ++m)
                    slots.insert(record + "." + (*m)[1].str());
        }
    }
    return slots;
}

// Checks both directions: a declared slot missing from the list, and a listed slot no header
// declares any more.
TEST(HookSlots, EverySlotOfEveryHookRecordIsListed)
{
    const std::set<std::string> declared = declared_hook_slots();
    // With no declared slots, the first loop below would pass vacuously, for example if the
    // regexes stopped matching or the source directory were wrong.
    ASSERT_FALSE(declared.empty());
    std::set<std::string> listed;
    for (const hook_slot& slot : hook_slots()) listed.insert(slot.name);
    for (const std::string& name : declared) EXPECT_TRUE(listed.count(name)) << name << " is not listed in hook_slots()";
    for (const std::string& name : listed) EXPECT_TRUE(declared.count(name)) << name << " is listed but no longer declared";
}
}  // namespace

TEST_F(Wiring, EveryHookIsInstalled)
{
    for (const hook_slot& slot : hook_slots()) {
        // Slots with a reason are checked the other way round: if one of them becomes installed,
        // the test asks for its reason to be dropped.
        if (slot.left_empty_because)
            EXPECT_FALSE(slot.installed()) << slot.name << " is installed now: drop its reason (" << slot.left_empty_because
                                           << ")";
        else
            EXPECT_TRUE(slot.installed()) << slot.name << " is installed by nothing";
    }
    // Modes and the stencil probe project through the scene pass's reshape.
    auto* projection = platform_get_hooks().reshape.target<void (*)(int, int)>();
    // target() returns null unless the slot holds exactly a plain function pointer of this type,
    // so a lambda installed there fails here instead of being dereferenced.
    ASSERT_NE(projection, nullptr);
    // The pointer must be the scene pass's free function reshape itself.
    EXPECT_EQ(*projection, &reshape);

    // Falling snow takes the colour the course's script gives its particles.
    const std::array<float, 4> kept = get_particle_colour();
    // The colour is set through the course-script command, and the UI hook must then return the
    // same four values, which shows the snow reads the colour scripts set.
    ASSERT_EQ(Tcl_Eval(g_game.tcl_interp, "zib_particle_colour {0.25 0.5 0.75 1}"), TCL_OK);
    EXPECT_EQ(ui_get_hooks().snow_colour(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
    // std::to_string writes six decimal places, so the restored colour is the kept one at that
    // precision.
    const std::string restore = "zib_particle_colour {" + std::to_string(kept[0]) + " " + std::to_string(kept[1]) + " " +
                                std::to_string(kept[2]) + " " + std::to_string(kept[3]) + "}";
    EXPECT_EQ(Tcl_Eval(g_game.tcl_interp, restore.c_str()), TCL_OK);

    // The program plays through SDL_mixer (tests put a recording mixer there).
    EXPECT_EQ(std::string(get_audio_mixer().name()), "SDL_mixer");
    // Passes only if audio was opened during start-up.
    EXPECT_TRUE(is_audio_open());

    Tcl_CmdInfo info;
    // Both load and unload commands must be registered on the game's interpreter.
    EXPECT_TRUE(Tcl_GetCommandInfo(g_game.tcl_interp, "zib_load_model", &info));
    EXPECT_TRUE(Tcl_GetCommandInfo(g_game.tcl_interp, "zib_unload_model", &info));
    // Both spellings of the particle colour command must be registered.
    EXPECT_TRUE(Tcl_GetCommandInfo(g_game.tcl_interp, "zib_particle_colour", &info));
    EXPECT_TRUE(Tcl_GetCommandInfo(g_game.tcl_interp, "zib_particle_color", &info));
}

// Saves and restores the splash flag and the resolution, because the engine state is shared by
// every test in the suite.
TEST_F(Wiring, InterfaceLearnsWhenLoadingIsOverAndPointerCaptureReadsItsPosition)
{
    s_splash_screen* splash = g_game.splash_screen_mode;
    ASSERT_NE(splash, nullptr);
    const bool was_done = splash->done;
    splash->done = false;
    // ui_loading_done follows the splash flag both ways, so it reads the flag when called rather
    // than a copy taken at start-up.
    EXPECT_FALSE(ui_loading_done());
    splash->done = true;
    EXPECT_TRUE(ui_loading_done());
    splash->done = was_done;

    const int w = getparam_x_resolution(), h = getparam_y_resolution();
    setparam_x_resolution(1024);
    setparam_y_resolution(768);
    // Motion at window (512, 576) on a 1024 by 768 window. Capture must report y counted from the
    // bottom: 768 - 576 = 192.
    ui_event_motion_func(512, 768 - 192);  // interface (320, 120)
    int x = -1, y = -1;
    platform_get_hooks().capture_pointer(&x, &y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 192);  // y up, as capture expects
    // Restoring the resolution keeps the change from reaching later tests.
    setparam_x_resolution(w);
    setparam_y_resolution(h);
}

TEST_F(Wiring, StartUpScriptsBindEveryFontAndScriptsCanRebindThem)
{
    const char* const bindings[] = {"splash_subtext",
                                    "demo_text2",
                                    "speed_mode_text",
                                    "button_label",
                                    "button_label_hilit",
                                    "button_label_disabled",
                                    "small_button_label",
                                    "small_button_label_hilit",
                                    "small_button_label_disabled",
                                    "listbox_item",
                                    "configure_listbox_item",
                                    "configure_menu_label",
                                    "ui_title",
                                    "menu_label",
                                    "event_and_cup_label",
                                    "cup_status",
                                    "race_description",
                                    "race_requirements_label",
                                    "race_requirements",
                                    "version",
                                    "race_over",
                                    "race_over_h2h",
                                    "race_stats_label",
                                    "race_stats_label_h2h",
                                    "race_stats",
                                    "race_stats_h2h",
                                    "race_result_msg",
                                    "cup_won",
                                    "high_score_title",
                                    "high_score_item",
                                    "paused",
                                    "replay",
                                    "loading",
                                    "loading_subtext",
                                    "credits_h1",
                                    "credits_h2",
                                    "credits_text",
                                    "credits_text_small",
                                    "flythru_help_text",
                                    "console_text",
                                    "console_stext",
                                    "time_label",
                                    "time_value",
                                    "time_hundredths",
                                    "place_label",
                                    "place_value",
                                    "diff_time_value",
                                    "herring_count",
                                    "player_name",
                                    "trick_bonus",
                                    "speed_digits",
                                    "speed_units",
                                    "fps",
                                    "course_map_text"};
    // The count guards the list against an entry being lost or duplicated while it is edited.
    EXPECT_EQ(std::size(bindings), 54u);
    for (const char* name : bindings) {
        const font_binding* b = nullptr;
        // ASSERT stops the test before b, still null, is dereferenced on the next lines.
        ASSERT_TRUE(get_font_binding(name, &b)) << name;
        EXPECT_GT(b->size, 0) << name;
        int width = 0;
        get_font_metrics(b, "Zelvaro", &width, nullptr, nullptr);
        // The seven-letter word must measure wider than the binding's size, which shows a real
        // font was measured rather than an empty one.
        EXPECT_GT(width, b->size) << name;
    }
    const font_binding* hilit = nullptr;
    ASSERT_TRUE(get_font_binding("button_label_hilit", &hilit));
    // The exact float comparison expects the start-up scripts' colour value to be given as 0.89.
    EXPECT_EQ(hilit->colour[1], 0.89f);

    Tcl_Interp* ip = g_game.tcl_interp;
    // The -color spelling is accepted alongside the -colour spelling shown in the usage text.
    ASSERT_EQ(Tcl_Eval(ip, "zib_bind_font -binding loading -font sans_mono -size 44 -color {0 0 1 1}"), TCL_OK)
        << Tcl_GetStringResult(ip);
    const font_binding* loading = nullptr;
    ASSERT_TRUE(get_font_binding("loading", &loading));
    EXPECT_EQ(loading->font, get_font("sans_mono"));
    EXPECT_EQ(loading->size, 44);
    // A rebinding to an unknown font must fail as a Tcl error, and the binding must still be found
    // afterwards.
    EXPECT_NE(Tcl_Eval(ip, "zib_bind_font -binding loading -font no_such_font"), TCL_OK);
    EXPECT_TRUE(get_font_binding("loading", &loading)) << "a failed rebinding keeps the binding";
}

// The widgets' painter and clock are slots only tests fill (a recording painter,
// a clock they set); the program leaves them empty, so widgets draw through
// GL and read the monotonic clock. Their pictures are bound by the start-up scripts.
TEST_F(Wiring, WidgetsReadTheMonotonicClockAndFindTheirPictures)
{
    // The widget clock must fall between two readings of the monotonic clock taken around it.
    const double before = get_monotonic_time();
    const double widget_now = ui_widget_time();
    EXPECT_GE(widget_now, before);
    EXPECT_LE(widget_now, get_monotonic_time());
    // Passing nullptr asks only whether each binding exists.
    for (const char* binding : {"checkbox_box", "checkbox_box_sel", "checkbox_check", "slider_bar", "slider_start",
                                "slider_end", "slider_knob", "slider_knob_sel", "listbox_arrows", "textarea_arrows"})
        EXPECT_TRUE(get_texture_binding(binding, nullptr)) << binding;
}

// The race display's pictures are bound by the start-up scripts under the names it draws with.
TEST_F(Wiring, TheRaceDisplayFindsItsPictures)
{
    for (const char* binding : {"herring_icon", "gauge_outline", "gauge_speed_mask", "gauge_energy_mask"})
        EXPECT_TRUE(get_texture_binding(binding, nullptr)) << binding;
}

TEST_F(Wiring, CatalogueIconsAreBoundUnderEventAndCupNames)
{
    // The first event and its first cup stand for the catalogue; their icons are bound under their
    // own names.
    const auto& events = get_events_list();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(get_texture_binding(events.front().name.c_str(), nullptr)) << events.front().name;
    EXPECT_TRUE(get_texture_binding(events.front().cups.front().name.c_str(), nullptr));
}

TEST_F(Wiring, WarningsFollowTheOption)
{
    // With the level at 5, a warning of level 6 is dropped and one of level 5 is printed.
    // Afterwards the level is set to 100, so later warnings up to that level print.
    setparam_warning_level(5);
    ::testing::internal::CaptureStderr();
    print_warning(6, "hidden");
    print_warning(5, "shown");
    // The whole captured text must be the prefixed line, so the hidden warning may leave no trace
    // at all.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "%%% zelvaro warning: shown\n");
    setparam_warning_level(100);
}

TEST_F(Wiring, HeightAboveTerrainOnALoadedCourseIsTheHeightmaps)
{
    std::string error;
    ASSERT_TRUE(s_course_try_load(g_game.course, "forest_run", true, &error)) << error;
    s_heightmap* hm = s_course_get_heightmap(g_game.course);
    ASSERT_NE(hm, nullptr);
    Tcl_Interp* ip = g_game.tcl_interp;
    // A plain scene node under :scene serves as the probe whose height is asked through the object
    // system.
    ASSERT_EQ(Tcl_Eval(ip, "objnew s_sgnode :scene probe"), TCL_OK) << Tcl_GetStringResult(ip);

    struct spot {
        float x, z, above;
    } spots[] = {{10, -20, 0}, {30.5f, -150.25f, 2}, {50, -400, 0.5f}};
    for (const spot& s : spots) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.z));
        // The ground is sampled straight from the heightmap, so the object system's answer is
        // compared with the source it should reach through the hooks.
        float ground = s_heightmap_get_height(hm, s.x, s.z);
        std::string pos =
            "{" + std::to_string(s.x) + " " + std::to_string(ground + s.above + 7) + " " + std::to_string(s.z) + "}";
        ASSERT_EQ(Tcl_Eval(ip, ("objset :scene:probe -position " + pos).c_str()), TCL_OK) << Tcl_GetStringResult(ip);
        ASSERT_EQ(Tcl_Eval(ip, "objget :scene:probe height_above_terrain"), TCL_OK) << Tcl_GetStringResult(ip);
        EXPECT_NEAR(std::atof(Tcl_GetStringResult(ip)), s.above + 7, 1e-3);

        ASSERT_EQ(Tcl_Eval(ip, ("objcall :scene:probe set_height_above_terrain " + std::to_string(s.above)).c_str()),
                  TCL_OK)
            << Tcl_GetStringResult(ip);
        ASSERT_EQ(Tcl_Eval(ip, "lindex [objget :scene:probe position] 1"), TCL_OK);
        EXPECT_NEAR(std::atof(Tcl_GetStringResult(ip)), ground + s.above, 1e-3);
    }
    // The probe is deleted so later tests do not find it under :scene.
    Tcl_Eval(ip, "objdel :scene:probe");
}

TEST_F(Wiring, CourseObjectsAreFiledInTheOctreeAndCollideThroughTheirShapes)
{
    std::string error;
    ASSERT_TRUE(s_course_try_load(g_game.course, "forest_run", true, &error)) << error;
    s_heightmap* hm = s_course_get_heightmap(g_game.course);
    point centre{0, 0, 0};
    float half = 0;
    s_heightmap_get_octree_bounds(hm, &centre, &half);
    // The octree's root cube must take exactly the half size and middle the heightmap gives for
    // this course.
    EXPECT_EQ(s_octree_node_get_half_size(g_game.octree), half) << "the course size placed the root cube";
    EXPECT_EQ(s_octree_node_get_middle(g_game.octree).x, centre.x);

    // A herring of the course: filed, hit through its herring shape, removed by its response.
    s_sgnode* herring = nullptr;
    for (s_object* child : s_container_get_children(g_game.scene)) {
        std::string name = s_object_get_name(child);
        // find(...) == 0 keeps only names that start with ":scene:herring", and the first one
        // found is used.
        if (name.find(":scene:herring") == 0) {
            herring = dynamic_cast<s_sgnode*>(child);
            break;
        }
    }
    ASSERT_NE(herring, nullptr);
    EXPECT_EQ(g_game.octree->filed.count(herring), 1u);
    // The name is copied before the collision, because the response removes the herring and the
    // pointer must not be used after that.
    std::string path = s_object_get_name(herring);
    point p = s_sgnode_get_world_position(herring);
    // A sphere of radius 0.5, centred 0.3 above the herring, must report at least one hit. Its
    // response then deletes the object, so objexists answers "0".
    EXPECT_GE(s_octree_node_collide(g_game.octree, {{p.x, p.y + 0.3f, p.z}, 0.5f}, nullptr, 0.01f), 1);
    Tcl_Interp* ip = g_game.tcl_interp;
    ASSERT_EQ(Tcl_Eval(ip, ("objexists " + path).c_str()), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(ip), "0");

    // A course reset must take every object out of the octree and leave the root with no child
    // cells.
    s_course_reset(g_game.course);
    EXPECT_TRUE(g_game.octree->filed.empty());
    EXPECT_EQ(s_container_num_children(g_game.octree), 0) << "the reset left no cells";
}

// The bundled characters load into racers on a course (body, animations,
// sounds, a collider filed in the octree), show as display racers after the
// splash, and a course reset takes them down without leftovers.
TEST_F(Wiring, BundledCharactersLoadAndACourseResetClearsThem)
{
    s_character_server* server = g_game.character_server;
    ASSERT_NE(server, nullptr);
    const std::vector<std::string> names = s_character_server_names(server);
    // The bundled character list must come back in exactly this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Zib", "Tuva", "Selka", "Kodi"}));
    s_character_server_load_display_players(server);
    ASSERT_EQ(s_character_server_display_players(server).size(), names.size());
    for (s_player* shown : s_character_server_display_players(server)) {
        EXPECT_FALSE(shown->character.empty()) << s_object_get_name(shown);
        // Display racers get a drawable body but never a collider.
        EXPECT_TRUE(shown->drawable && !shown->collidable_node) << "display racers have no collider";
        s_object* idle = nullptr;
        std::string path = std::string(s_object_get_name(shown->character_container.get())) + ":act_idle";
        ASSERT_TRUE(s_script_lookup_object(path.c_str(), &idle) && idle) << path;
        // The idle action container holding one child shows the idle loop was started for each
        // display racer.
        EXPECT_EQ(s_container_num_children(static_cast<s_container*>(idle)), 1) << "the idle loop runs";
    }
    // A new list takes the display racers down, idle animations and all, without leftovers.
    ::testing::internal::CaptureStderr();
    // Setting the list again must take down the display racers silently: anything printed fails
    // the check.
    s_character_server_set_names(server, names);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s_container_num_children(g_game.display_characters), 0);

    std::string error;
    ASSERT_TRUE(s_course_try_load(g_game.course, "forest_run", true, &error)) << error;
    std::vector<s_player*> racers;
    for (const std::string& name : names) {
        auto* p = static_cast<s_player*>(s_script_objnew(g_game.players, name.c_str(), s_player_get_class()));
        // Every racer except Zib is marked as AI.
        p->is_ai = name != "Zib";
        ASSERT_TRUE(s_player_load_character(p, name)) << name;
        EXPECT_TRUE(p->drawable);
        ASSERT_TRUE(p->collidable_node);
        EXPECT_EQ(g_game.octree->filed.count(p->collidable_node.get()), 1u);
        int bound = 0;
        for (const player_anim_entry& e : p->anims) bound += e.action ? 1 : 0;
        // Each character must bind exactly 18 animation actions.
        EXPECT_EQ(bound, 18) << name;
        EXPECT_TRUE(p->sounds[size_t(player_sound::paddle)].action && p->airborne_sound);
        racers.push_back(p);
    }
    // Racing a moment drives the racing pose and places the body.
    s_player* zib = racers.front();
    // Zib starts 0.2 above the ground at (30, -40).
    zib->position = {30, s_heightmap_get_height(s_course_get_heightmap(g_game.course), 30, -40) + 0.2f, -40};
    s_player_init_physical_simulation(zib);
    // Ten steps of 1/30 s each, about a third of a second, steering with turn -1.
    for (int i = 0; i < 10; ++i) {
        s_player_set_inputs(zib, racer_input{.turn = -1});
        s_player_update(zib, 1.0f / 30);
        s_player_update_anim(zib);
    }
    EXPECT_TRUE(zib->anims[size_t(player_anim::racing)].instance);
    EXPECT_TRUE(zib->anims[size_t(player_anim::left_turn)].instance);
    point at = s_sgnode_get_world_position(zib->drawable.get());
    // The body's world position must follow the simulated position along z.
    EXPECT_NEAR(at.z, zib->position.z, 1e-3);
    // The joints move: the head turns into the left turn, the flippers swing out while paddling.
    std::string root = s_object_get_name(zib->drawable.get());
    // Joints are found by name under the body of the racer's drawable, and their Euler rotation is
    // returned.
    auto joint = [&](const char* name) {
        s_object* obj = nullptr;
        EXPECT_TRUE(s_script_lookup_object((root + ":body:" + name).c_str(), &obj)) << name;
        return s_sgnode_get_euler_rotation(static_cast<s_sgnode*>(obj));
    };
    EXPECT_LT(joint("head").z, -10) << "head turned left";
    // The rest angle is taken after the turn, so the change measured below comes from the ten
    // paddling steps only.
    float rest = joint("flipper_l").z;
    for (int i = 0; i < 10; ++i) {
        s_player_set_inputs(zib, racer_input{.paddle = true});
        s_player_update(zib, 1.0f / 30);
        s_player_update_anim(zib);
    }
    EXPECT_GT(joint("flipper_l").z - rest, 40) << "left flipper reaching forward";
    EXPECT_LT(joint("flipper_r").z, -40) << "right flipper mirrored";

    ::testing::internal::CaptureStderr();
    s_course_reset(g_game.course);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The reset must print no "not flushed" message, and both the players and characters
    // containers must end empty.
    EXPECT_EQ(err.find("not flushed"), std::string::npos) << err;
    EXPECT_EQ(s_container_num_children(g_game.players), 0);
    EXPECT_EQ(s_container_num_children(g_game.characters), 0);
}

TEST_F(Wiring, CollisionResponsesReachTheRacers)
{
    const collision_hooks& hooks = collision_get_hooks();
    // All seven hooks are checked before any is called, so a missing one fails here instead of
    // calling an empty function.
    ASSERT_TRUE(hooks.as_player && hooks.player_object && hooks.velocity && hooks.add_herring && hooks.spring_force &&
                hooks.add_collision_force && hooks.accum_rebound_force);

    auto* p = static_cast<s_player*>(s_script_objnew(g_game.players, "wired", s_player_get_class()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(hooks.as_player(p), p);
    // A container that is not a player must give null.
    EXPECT_EQ(hooks.as_player(g_game.players), nullptr);
    EXPECT_EQ(hooks.player_object(p), p);
    p->velocity = {1, 2, 3};
    EXPECT_EQ(hooks.velocity(p).y, 2);
    hooks.add_herring(p, 2);
    EXPECT_EQ(p->herring, 2);
    vector f = hooks.spring_force(p, 0.1f, {0, 0, 0}, {0, 1, 0});
    // The spring-force hook must agree with calling the player's own function directly.
    EXPECT_FLOAT_EQ(f.y, s_player_calc_spring_force(p, 0.1f, {0, 0, 0}, {0, 1, 0}).y);
    hooks.add_collision_force(p, {0, 5, 0});
    EXPECT_EQ(p->player_collision_force.y, 5);
    hooks.accum_rebound_force(p, {0, 0, -2}, 0.01f);
    EXPECT_EQ(p->rebound_force.z, -2);
    EXPECT_FLOAT_EQ(p->rebound_time, 0.01f);
    // The test racer is deleted so :players is left as it was found.
    s_script_objdel(p);
}

TEST_F(Wiring, CoursesCreateTheSelectedPlayerWhoseCameraTheRacerResetsAndScriptsSetTheLoadingText)
{
    Tcl_Interp* ip = g_game.tcl_interp;
    // The render server's script method sets the text the loading screen reads back.
    ASSERT_EQ(Tcl_Eval(ip, "objcall :servers:render set_loading_text {Planting trees}"), TCL_OK);
    EXPECT_EQ(get_loading_text(), "Planting trees");

    g_game.player_name = "Tester";
    g_game.character_name.clear();
    s_course_load(g_game.course, "forest_run", false);
    ASSERT_NE(g_game.local_player, nullptr);
    // The course load creates the local player under :players, named after player_name.
    EXPECT_STREQ(s_object_get_name(g_game.local_player), ":players:Tester");
    s_player* p = g_game.local_player;
    p->view.view_initialised = true;
    physics_get_hooks().reinit_camera(p);
    // reinit_camera clears the flag that was set just before it.
    EXPECT_FALSE(p->view.view_initialised);
    physics_get_hooks().set_view_mode(p, 4);
    EXPECT_EQ(get_view_mode(p), 4);
    // A new load lets go of the player first (the course reset flushes ":players").
    g_game.player_name.clear();
    s_course_load(g_game.course, "forest_run", false);
    EXPECT_EQ(g_game.local_player, nullptr);
    EXPECT_TRUE(s_player_get_players().empty());
}

TEST_F(Wiring, TheStartUpScriptLoadsTheAiTargetMarker)
{
    ASSERT_NE(g_game.ai_target_model, nullptr);
    // The marker model must come from the start-up script with this exact file name and be loaded
    // with vertices.
    EXPECT_EQ(g_game.ai_target_model->filename, "models/ai_target.obj.strip");
    EXPECT_FALSE(s_model_obj_get_mesh(g_game.ai_target_model).vertices.empty());
}
