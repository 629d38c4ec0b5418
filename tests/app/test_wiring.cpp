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
    EXPECT_TRUE(course_mgr_get_icon_binder());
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
