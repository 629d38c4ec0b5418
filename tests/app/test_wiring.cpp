// The program installs the hooks lower layers offer: collision responses reach
// the racers through the hooks the wiring fills.
#include "app/startup.h"
#include "app/wiring.h"
#include "collision/s_collision_response.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

TEST(Wiring, CollisionResponsesReachTheRacers)
{
    Tcl_Interp* ip = zv_test::objsys_interp();
    if (!g_game.players) {
        g_game.tcl_interp = ip;
        initialize_object_hierarchy();
    }
    install_program_hooks();
    collision_racer_hooks& hooks = s_collision_get_racer_hooks();
    ASSERT_TRUE(hooks.as_player && hooks.player_object && hooks.velocity && hooks.add_herring && hooks.spring_force &&
                hooks.add_collision_force && hooks.accum_rebound_force);

    auto* p = static_cast<s_player*>(s_script_objnew(g_game.players, "wired", s_player_get_class()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(hooks.as_player(p), p);
    EXPECT_EQ(hooks.as_player(g_game.players), nullptr);
    EXPECT_EQ(hooks.player_object(p), p);
    p->velocity = {1, 2, 3};
    EXPECT_EQ(hooks.velocity(p).y, 2);
    hooks.add_herring(p, 2);
    EXPECT_EQ(p->herring, 2);
    vector f = hooks.spring_force(p, 0.1f, {0, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(f.y, s_player_calc_spring_force(p, 0.1f, {0, 0, 0}, {0, 1, 0}).y);
    hooks.add_collision_force(p, {0, 5, 0});
    EXPECT_EQ(p->player_collision_force.y, 5);
    hooks.accum_rebound_force(p, {0, 0, -2}, 0.01f);
    EXPECT_EQ(p->rebound_force.z, -2);
    EXPECT_FLOAT_EQ(p->rebound_time, 0.01f);
    s_script_objdel(p);
}
