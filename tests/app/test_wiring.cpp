// The program's wiring: the hooks lower layers offer are installed by
// install_program_hooks and lead to the real modules above them.
#include "app/startup.h"
#include "app/wiring.h"
#include "collision/s_collision_response.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "collision/s_collidable.h"
#include "collision/s_octree_node.h"
#include "config/game_state.h"
#include "course/s_course.h"
#include "objsys/s_script.h"
#include "scene/s_object3d.h"
#include "scene/s_object3dinst.h"
#include "scene/s_sgnode.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

namespace {

std::string run(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_TRUE(r.ok) << script << ": " << r.text;
    return r.text;
}

template <class T>
T* find(const char* path)
{
    s_object* obj = nullptr;
    s_script_lookup_object(path, &obj);
    return dynamic_cast<T*>(obj);
}

TEST(Wiring, SceneNodesReachCollidablesResponsesAndTheOctree)
{
    zv_test::objsys_interp();
    install_program_hooks();
    sgnode_environment& env = s_sgnode_get_environment();
    EXPECT_TRUE(env.collidable_create_bv);
    EXPECT_TRUE(env.collidable_collide);
    EXPECT_TRUE(env.collidable_friction);
    EXPECT_TRUE(env.collidable_collides_with_camera);
    EXPECT_TRUE(env.collidable_camera_collide);
    EXPECT_TRUE(env.collidable_draw);
    EXPECT_TRUE(env.perform_response);
    EXPECT_TRUE(env.before_collision_delete);
    EXPECT_TRUE(s_object3d_get_environment().insert_into_octree);
    EXPECT_TRUE(s_course_get_octree_hooks().set_bounds);
    EXPECT_TRUE(s_course_get_octree_hooks().flush);

    // A template with a herring shape and response: its instance is filed in
    // the game's octree, collides through the real shape and is collected.
    run("objnew s_container : wired; objnew s_octree_node :wired tree; objnew s_sgnode :wired scene; "
        "objnew s_collidable_herring :wired fish; objnew s_collision_response_herring :wired collect; "
        "objnew s_object3d :wired herring; "
        "objset :wired:herring -collidable_object :wired:fish -collision_response_list :wired:collect");
    s_octree_node* saved = g_game.octree;
    g_game.octree = find<s_octree_node>(":wired:tree");
    s_octree_node_set_half_size(g_game.octree, 50);
    run("objcall :wired:herring create_instance :wired:scene h1; objset :wired:scene:h1 -position {3 0 -4}");
    s_sgnode* h1 = find<s_sgnode>(":wired:scene:h1");
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(g_game.octree->filed.count(h1), 1u);
    EXPECT_EQ(run("objget :wired:tree sgnodes"), ":wired:scene:h1");
    EXPECT_EQ(s_octree_node_collide(g_game.octree, {{3, 0.5f, -4}, 0.5f}, nullptr), 1);
    EXPECT_EQ(run("objexists :wired:scene:h1"), "0") << "the herring response removed the node";
    EXPECT_TRUE(g_game.octree->filed.empty());

    // The course size places the octree's root cube.
    s_course_get_octree_hooks().set_bounds({1, 2, 3}, 40);
    EXPECT_EQ(run("objget :wired:tree middle"), "1.0 2.0 3.0");
    EXPECT_EQ(run("objget :wired:tree half_size"), "40.0");
    g_game.octree = saved;
    run("objdel :wired:herring; objdel :wired");
}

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

} // namespace
