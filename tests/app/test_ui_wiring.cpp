// The user-interface manager's hooks as the program installs them: it learns
// from the splash screen when loading is over, and pointer capture reads its
// pointer position in window pixels.
#include "app/startup.h"
#include "app/wiring.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "screens/s_splash_screen.h"
#include "support/tcl_harness.h"
#include "ui/ui_mgr.h"

#include <gtest/gtest.h>

TEST(UiWiring, LoadingDoneFollowsTheSplashAndCaptureReadsTheInterfacePointer)
{
    zv_test::objsys_interp();
    if (!g_game.splash_screen_mode) {
        g_game.tcl_interp = zv_test::objsys_interp();
        initialize_object_hierarchy();
    }
    ui_set_loading_done_source(nullptr);
    set_capture_pointer_source(nullptr);
    install_program_hooks();

    s_splash_screen* splash = g_game.splash_screen_mode;
    ASSERT_NE(splash, nullptr);
    const bool was_done = splash->done;
    splash->done = false;
    EXPECT_FALSE(ui_loading_done());
    splash->done = true;
    EXPECT_TRUE(ui_loading_done());
    splash->done = was_done;

    pointer_source_t source = get_capture_pointer_source();
    ASSERT_NE(source, nullptr);
    init_game_configuration();
    setparam_x_resolution(1024);
    setparam_y_resolution(768);
    init_ui_manager();
    ui_event_motion_func(512, 768 - 192);  // interface (320, 120)
    int x = -1, y = -1;
    source(&x, &y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 192);  // y up, as capture expects
    init_game_configuration();
}
