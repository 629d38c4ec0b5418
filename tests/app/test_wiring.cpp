// The program's wiring: the engine started the way the game and the snapshot
// tool start it has every hook of every subsystem installed, and the hooks
// reach the real facilities (a height asked through the scene graph is the
// heightmap's height on a loaded bundled course).
#include "app/startup.h"
#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/course_render.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "render/scene_pass.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_bounding_volume.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"
#include "scene/texture_bindings.h"
#include "screens/s_splash_screen.h"
#include "support/test_env.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The engine as zelvaro-shot starts it: options from a private home, the
// bundled data, a window, the data scripts.
class Wiring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static zv_test::TempDir home;
        setenv("ZELVARO_HOME", home.path().c_str(), 1);
        if (!zv_test::ensure_display()) return;
        static char name[] = "zelvaro-wiring-test";
        static char* argv[] = {name, nullptr};
        start_interpreter_and_options(1, argv);
        setparam_data_dir(ZELVARO_DATA_DIR);
        setparam_fullscreen(false);
        start_engine(1, argv, false);
        run_data_script();
        started_ = true;
    }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display";
    }
    static bool started_;
};
bool Wiring::started_ = false;

} // namespace

TEST_F(Wiring, EveryHookIsInstalled)
{
    const sgnode_environment& sg = s_sgnode_get_environment();
    EXPECT_TRUE(sg.terrain_height);
    EXPECT_TRUE(sg.terrain_normal);
    EXPECT_TRUE(sg.course_width);
    EXPECT_TRUE(sg.shadow_length);
    EXPECT_TRUE(sg.eye_point);
    EXPECT_TRUE(sg.editor_active);

    const object3d_environment& obj = s_object3d_get_environment();
    EXPECT_TRUE(obj.far_corner_distance_sq);
    EXPECT_TRUE(obj.view_matrix);
    EXPECT_TRUE(obj.camera_to_world);
    EXPECT_TRUE(obj.light_direction);
    EXPECT_TRUE(obj.real_time);

    const gl_fog_hooks& fog = get_gl_fog_hooks();
    EXPECT_TRUE(fog.setup && fog.disable && fog.needs_reinit);
    EXPECT_NE(get_fog_clip_distance_hook(), nullptr);
    EXPECT_NE(get_fog_plane_frustum_source(), nullptr);
    EXPECT_NE(s_bounding_volume_get_frustum_clip(), nullptr);
    EXPECT_NE(course_quadtree_get_frustum_clip(), nullptr);
    EXPECT_EQ(get_gl_reshape_hook(), &reshape);
    EXPECT_EQ(s_mode_get_reshape_func(), &reshape);
    EXPECT_TRUE(winsys_has_before_swap_hook());
    for (winsys_context_step step :
         {winsys_context_step::check_stencil, winsys_context_step::delete_textures, winsys_context_step::reset_gl_state,
          winsys_context_step::init_extensions, winsys_context_step::reload_textures,
          winsys_context_step::rebuild_display_lists})
        EXPECT_NE(winsys_get_context_hook(step), nullptr) << static_cast<int>(step);
    EXPECT_NE(get_capture_pointer_source(), nullptr);
    EXPECT_TRUE(course_mgr_get_icon_binder());
}

TEST_F(Wiring, InterfaceLearnsWhenLoadingIsOverAndPointerCaptureReadsItsPosition)
{
    s_splash_screen* splash = g_game.splash_screen_mode;
    ASSERT_NE(splash, nullptr);
    const bool was_done = splash->done;
    splash->done = false;
    EXPECT_FALSE(ui_loading_done());
    splash->done = true;
    EXPECT_TRUE(ui_loading_done());
    splash->done = was_done;

    const int w = getparam_x_resolution(), h = getparam_y_resolution();
    setparam_x_resolution(1024);
    setparam_y_resolution(768);
    ui_event_motion_func(512, 768 - 192);  // interface (320, 120)
    int x = -1, y = -1;
    get_capture_pointer_source()(&x, &y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 192);  // y up, as capture expects
    setparam_x_resolution(w);
    setparam_y_resolution(h);
}

TEST_F(Wiring, StartUpScriptsBindEveryFontAndScriptsCanRebindThem)
{
    const char* const bindings[] = {
        "splash_subtext", "demo_text2", "speed_mode_text", "button_label", "button_label_hilit",
        "button_label_disabled", "small_button_label", "small_button_label_hilit", "small_button_label_disabled",
        "listbox_item", "configure_listbox_item", "configure_menu_label", "ui_title", "menu_label",
        "event_and_cup_label", "cup_status", "race_description", "race_requirements_label", "race_requirements",
        "version", "race_over", "race_over_h2h", "race_stats_label", "race_stats_label_h2h", "race_stats",
        "race_stats_h2h", "race_result_msg", "cup_won", "high_score_title", "high_score_item", "paused", "loading",
        "loading_subtext", "credits_h1", "credits_h2", "credits_text", "credits_text_small", "flythru_help_text",
        "console_text", "console_stext", "time_label", "time_value", "time_hundredths", "place_label",
        "place_value", "diff_time_value", "herring_count", "player_name", "trick_bonus", "speed_digits",
        "speed_units", "fps", "course_map_text"};
    EXPECT_EQ(std::size(bindings), 53u);
    for (const char* name : bindings) {
        const font_binding* b = nullptr;
        ASSERT_TRUE(get_font_binding(name, &b)) << name;
        EXPECT_GT(b->size, 0) << name;
        int width = 0;
        get_font_metrics(b, "Zelvaro", &width, nullptr, nullptr);
        EXPECT_GT(width, b->size) << name;
    }
    const font_binding* hilit = nullptr;
    ASSERT_TRUE(get_font_binding("button_label_hilit", &hilit));
    EXPECT_EQ(hilit->colour[1], 0.89f);

    Tcl_Interp* ip = g_game.tcl_interp;
    ASSERT_EQ(Tcl_Eval(ip, "zib_bind_font -binding loading -font sans_mono -size 44 -color {0 0 1 1}"), TCL_OK)
        << Tcl_GetStringResult(ip);
    const font_binding* loading = nullptr;
    ASSERT_TRUE(get_font_binding("loading", &loading));
    EXPECT_EQ(loading->font, get_font("sans_mono"));
    EXPECT_EQ(loading->size, 44);
    EXPECT_NE(Tcl_Eval(ip, "zib_bind_font -binding loading -font no_such_font"), TCL_OK);
    EXPECT_TRUE(get_font_binding("loading", &loading)) << "a failed rebinding keeps the binding";
}

TEST_F(Wiring, CatalogueIconsAreBoundUnderEventAndCupNames)
{
    const auto& events = get_events_list();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(get_texture_binding(events.front().name.c_str(), nullptr)) << events.front().name;
    EXPECT_TRUE(get_texture_binding(events.front().cups.front().name.c_str(), nullptr));
}

TEST_F(Wiring, WarningsFollowTheOption)
{
    setparam_warning_level(5);
    ::testing::internal::CaptureStderr();
    print_warning(6, "hidden");
    print_warning(5, "shown");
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
    ASSERT_EQ(Tcl_Eval(ip, "objnew s_sgnode :scene probe"), TCL_OK) << Tcl_GetStringResult(ip);

    struct spot { float x, z, above; } spots[] = {{10, -20, 0}, {30.5f, -150.25f, 2}, {50, -400, 0.5f}};
    for (const spot& s : spots) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.z));
        float ground = s_heightmap_get_height(hm, s.x, s.z);
        std::string pos = "{" + std::to_string(s.x) + " " + std::to_string(ground + s.above + 7) + " " +
                          std::to_string(s.z) + "}";
        ASSERT_EQ(Tcl_Eval(ip, ("objset :scene:probe -position " + pos).c_str()), TCL_OK) << Tcl_GetStringResult(ip);
        ASSERT_EQ(Tcl_Eval(ip, "objget :scene:probe height_above_terrain"), TCL_OK) << Tcl_GetStringResult(ip);
        EXPECT_NEAR(std::atof(Tcl_GetStringResult(ip)), s.above + 7, 1e-3);

        ASSERT_EQ(Tcl_Eval(ip, ("objcall :scene:probe set_height_above_terrain " + std::to_string(s.above)).c_str()),
                  TCL_OK)
            << Tcl_GetStringResult(ip);
        ASSERT_EQ(Tcl_Eval(ip, "lindex [objget :scene:probe position] 1"), TCL_OK);
        EXPECT_NEAR(std::atof(Tcl_GetStringResult(ip)), ground + s.above, 1e-3);
    }
    Tcl_Eval(ip, "objdel :scene:probe");
}
