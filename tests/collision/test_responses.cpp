// Collision responses through the octree: herring collected once each with
// their nodes and emptied cells gone, scripts that delete nodes during the
// walk, the sound response's per-pair delay, Newton's third law between two
// racers, and the script response's arguments and errors.
#include "collision_fixture.h"

#include "collision/s_collision_accum.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using zv_test::collision_node;
using zv_test::find;
using zv_test::make_node;
using zv_test::run;
using zv_test::standin_racer;

// Tests collision responses reached through the octree and through direct calls. The fixture
// registers two racers with the collision setup. It creates a scene, a tree of half size 100 and a
// parts container holding the racers' objects a and b, a herring and a sphere collidable, and a
// herring and a physics response. add makes a node under :rscene, looks up its collidable and
// responses by name under :rparts, and files it. Each test then calls s_octree_node_collide with a
// racer's sphere, or s_collision_response_perform directly, and reads back the racer's fields,
// g_game and Tcl variables. TearDown deletes the scene, flushes and deletes the tree and the
// parts, and checks the name table.
class Responses : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv_test::collision_setup({&racer_a, &racer_b});
        run("objnew s_sgnode : rscene; objnew s_octree_node : rtree; objnew s_container : rparts; "
            "objnew s_container :rparts a; objnew s_container :rparts b; "
            "objnew s_collidable_herring :rparts fish; objnew s_collidable_sphere :rparts ball; "
            "objnew s_collision_response_herring :rparts collect; objnew s_collision_response_physics :rparts push");
        // The racers are registered before the objects exist, so their object pointers are filled
        // in once the objects have been made.
        racer_a.object = find<s_object>(":rparts:a");
        racer_b.object = find<s_object>(":rparts:b");
        tree = find<s_octree_node>(":rtree");
        s_octree_node_set_half_size(tree, 100);
    }
    void TearDown() override
    {
        run("objdel :rscene");
        s_octree_node_flush(tree);
        run("objdel :rtree; objdel :rparts");
        EXPECT_EQ(zv_test::name_table_problem(), "");
    }

    collision_node* add(const std::string& name, point p, const char* shape, std::vector<std::string> responses)
    {
        collision_node* n = make_node(":rscene", name, p);
        n->collidable = find<s_object>(std::string(":rparts:") + shape);
        for (const std::string& r : responses) n->responses.push_back(find<s_object>(":rparts:" + r));
        s_octree_node_insert(tree, n);
        return n;
    }

    standin_racer racer_a, racer_b;
    s_octree_node* tree = nullptr;
};

TEST_F(Responses, ARacerSlidingThroughAHerringLineCollectsEachOnce)
{
    // A second herring response worth 2 makes the "double" node count 1 + 2 = 3 when it is
    // collected, which the expected 8 + 3 relies on.
    run("objnew s_collision_response_herring :rparts collect2; objset :rparts:collect2 -herring_value 2");
    // The herring lie 3 apart along x, from 0 to 21.
    for (int i = 0; i < 8; ++i) add("h" + std::to_string(i), {float(i * 3), 0, 0}, "fish", {"collect"});
    add("double", {40, 0, 0}, "fish", {"collect", "collect2"});
    // With ten nodes the root must split. The ASSERT below confirms that the herring are found
    // through child cells.
    add("far", {-60, 0, -60}, "ball", {"push"});
    ASSERT_EQ(run("objget :rtree leaf"), "0");
    // The sphere slides from -2 to 45 in steps of 0.25, so it overlaps each herring on several
    // steps. The total proves each is counted once, because its node goes on the first hit.
    for (float x = -2; x < 45; x += 0.25f)
        s_octree_node_collide(tree, {{x, 0.5f, 0}, 0.5f}, zv_test::as_player(racer_a), 0.01f);
    EXPECT_EQ(racer_a.herring, 8 + 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(run("objexists :rscene:h" + std::to_string(i)), "0");
    EXPECT_EQ(run("objexists :rscene:double"), "0") << "deleted once after both responses";
    // Only "far" is left. The one remaining child is the cell that holds it.
    EXPECT_EQ(tree->filed.size(), 1u);
    EXPECT_EQ(tree->child_count, 1) << "every emptied cell went with its last herring";
}

TEST_F(Responses, ScriptsMayDeleteOtherNodesOfTheLeafDuringTheWalk)
{
    // The zap script records its node's name, then deletes whichever of n1..n3 still exist.
    run("objnew s_collision_response_script :rparts zap; objset :rparts:zap -script {apply {{node player} {"
        "    lappend ::zapped $node; foreach n {:rscene:n1 :rscene:n2 :rscene:n3} {if {[objexists $n]} {objdel $n}}"
        "}}}");
    run("set ::zapped {}");
    // One leaf of four; the newest (tested first) deletes the others, then the
    // leaf empties through a herring.
    add("n1", {1, 0, 0}, "ball", {"push"});
    add("n2", {1.2f, 0, 0}, "ball", {"push"});
    add("n3", {0.8f, 0, 0}, "ball", {"zap", "collect"});
    add("n0", {1, 0.1f, 0}, "ball", {"zap", "collect"});
    g_game.collision_accum = nullptr;
    // One hit: only n0 is tested. Its herring response adds 1 and removes n0, so the leaf ends up
    // empty.
    int hits = s_octree_node_collide(tree, {{1, 0, 0}, 0.5f}, zv_test::as_player(racer_a));
    EXPECT_EQ(hits, 1) << "the deleted nodes are not tested";
    EXPECT_EQ(run("set ::zapped"), ":rscene:n0");
    EXPECT_EQ(racer_a.herring, 1);
    EXPECT_TRUE(tree->filed.empty());
    EXPECT_EQ(run("objget :rtree sgnodes"), "");
}

TEST_F(Responses, PhysicsContactsReachTheRacersAccumulator)
{
    // The accumulator is swapped into g_game for this test and the saved one is put back at the
    // end.
    run("objnew s_collision_accum :rparts accum");
    auto* accum = find<s_collision_accum>(":rparts:accum");
    s_collision_accum* saved = g_game.collision_accum;
    g_game.collision_accum = accum;
    add("left", {-1, 0, 0}, "ball", {"push"});
    add("down", {0, -1, 0}, "ball", {"push"});
    // Worked contact: the racer's sphere of radius 0.5 at the origin meets each ball of radius 0.8
    // at distance 1, overlapping by 0.3 along x and along y. The net depth is sqrt(0.3² + 0.3²) =
    // sqrt(0.18), about 0.424, and the normal is (1,1,0)/√2.
    run("objset :rparts:ball -radius 0.8 -friction_coeff 0.4");
    s_octree_node_collide(tree, {{0, 0, 0}, 0.5f}, zv_test::as_player(racer_a));
    point pt;
    float depth = 0, friction = 0;
    vector n;
    s_collision_accum_get_net_collision(accum, &pt, &depth, &n, &friction);
    EXPECT_EQ(accum->data.count, 2);
    EXPECT_NEAR(depth, std::sqrt(0.18f), 1e-4f) << "a corner pushes out along both";
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(friction, 0.4f, 1e-6f);
    g_game.collision_accum = saved;
}

TEST_F(Responses, SoundPlaysOncePerDelayForEachNodeAndRacer)
{
    std::vector<point> played;
    collision_hooks hooks = collision_get_hooks();
    hooks.play_sound_at = [&played](s_object*, point p) { played.push_back(p); };
    collision_set_hooks(hooks);
    run("objnew s_collision_response_sound3d :rparts thud; objset :rparts:thud -delay 2 -min_speed 1");
    auto* thud = find<s_collision_response_sound3d>(":rparts:thud");
    // The script setter only accepts sound actions, so a container is refused.
    EXPECT_FALSE(zv_test::eval("objset :rparts:thud -action :rparts:a").ok) << "only sound actions";
    // Assigning the field directly skips the script's type check, so the response has a non-null
    // action to pass to the hook.
    thud->action = s_ref<s_object>(find<s_object>(":rparts:b"));  // the stand-in action
    collision_node* tree_node = add("tree", {0, 0, 0}, "ball", {"thud"});
    sgnode_contact contact{{1, 2, 3}, 0.1f, {-1, 0, 0}};
    // The velocity of 3 along x, against the contact normal along -x, exceeds min_speed 1. The
    // later 0.5 does not.
    racer_a.velocity = {3, 0, 0};
    racer_b.velocity = {3, 0, 0};
    struct step {
        float time;
        standin_racer* who;
        bool plays;
    };
    // Each node and racer pair has its own delay of 2. A plays at 0, is silent at 1 and at 1.9,
    // and plays again at 2. B plays at 1, its first time, and is silent at 2.5, only 1.5 after
    // that.
    const step steps[] = {{0, &racer_a, true},     {1, &racer_a, false}, {1, &racer_b, true},
                          {1.9f, &racer_a, false}, {2, &racer_a, true},  {2.5f, &racer_b, false}};
    float saved_time = g_game.game_time;
    for (const step& s : steps) {
        g_game.game_time = s.time;
        size_t before = played.size();
        bool del = false;
        s_collision_response_perform(thud, tree_node, contact, 0, 0, zv_test::as_player(*s.who), &del);
        EXPECT_EQ(played.size() > before, s.plays) << "at " << s.time;
        EXPECT_FALSE(del);
    }
    racer_a.velocity = {0.5f, 0, 0};
    g_game.game_time = 10;
    size_t before = played.size();
    bool del = false;
    s_collision_response_perform(thud, tree_node, contact, 0, 0, zv_test::as_player(racer_a), &del);
    EXPECT_EQ(played.size(), before) << "too slow an approach is silent";
    // Sounds play at the contact point (1,2,3), so the last one played has z = 3.
    EXPECT_EQ(played.back().z, 3);
    // The response keeps one last-played time per racer for this node: 2.
    EXPECT_EQ(thud->last_played.size(), 2u);
    run("objdel :rscene:tree");
    EXPECT_TRUE(thud->last_played.empty()) << "a deleted node's times go with it";
    g_game.game_time = saved_time;
    thud->action.reset();
    hooks.play_sound_at = nullptr;
    collision_set_hooks(hooks);
}

TEST_F(Responses, ReboundConservesMomentumBetweenTwoRacers)
{
    run("objnew s_collision_response_player_rebound :rparts rebound");
    // -player accepts only s_player objects. The error quotes the offending name.
    EXPECT_FALSE(zv_test::eval("objset :rparts:rebound -player :rparts:fish").ok);
    EXPECT_NE(zv_test::eval("objset :rparts:rebound -player :rparts:fish")
                  .text.find("'"
                             ":rparts:fish' is not an s_player"),
              std::string::npos);
    run("objset :rparts:rebound -player :rparts:b");
    run("objset :rparts:ball -radius 0.5");
    // This node is B's body. Its rebound response acts on racer b.
    collision_node* body_b = add("b", {0, 0, 0}, "ball", {"rebound"});  // B's own collidable node
    racer_a.spring_c = 0;  // frictionless, undamped: the bounce is elastic
    racer_b.spring_c = 0;
    // A starts 2 to the left of B, moving at 3. With radii of 0.5 they touch once the gap is below
    // 1, after about 0.33 s.
    float xa = -2, xb = 0;
    racer_a.velocity = {3, 0, 0};
    racer_b.velocity = {0, 0, 0};
    const float dt = 0.001f, mass = 1;
    float p_before = mass * (racer_a.velocity.x + racer_b.velocity.x);
    // 3000 steps of 1 ms give 3 s, enough for the contact to start and end.
    for (int step = 0; step < 3000; ++step) {
        // An intermediate stage (dt 0) pushes A only.
        racer_a.collision_force = {0, 0, 0};
        vector impulse_before = racer_b.rebound_impulse;
        s_octree_node_collide(tree, {{xa, 0, 0}, 0.5f}, zv_test::as_player(racer_a), 0);
        EXPECT_EQ(racer_b.rebound_impulse.x, impulse_before.x);
        // The end-of-step evaluation pushes both.
        racer_a.collision_force = {0, 0, 0};
        s_octree_node_collide(tree, {{xa, 0, 0}, 0.5f}, zv_test::as_player(racer_a), dt);
        // Explicit Euler steps: A's velocity changes by force·dt, while B's impulse is already a
        // change in momentum. B's impulse is cleared so each step's impulse counts once, and B's
        // body is moved so the next step's contact sees it in its new place.
        racer_a.velocity.x += racer_a.collision_force.x / mass * dt;
        racer_b.velocity.x += racer_b.rebound_impulse.x / mass;
        racer_b.rebound_impulse = {0, 0, 0};
        xa += racer_a.velocity.x * dt;
        xb += racer_b.velocity.x * dt;
        s_sgnode_set_position(body_b, {xb, 0, 0});
    }
    EXPECT_GT(racer_b.rebound_time, 0) << "the racers met";
    EXPECT_LT(racer_a.velocity.x, 0.5f) << "A was pushed back";
    EXPECT_GT(racer_b.velocity.x, 2.5f) << "B was pushed on";
    // With equal masses and an elastic bounce the velocities roughly swap, and their sum stays at
    // the initial 3.
    EXPECT_NEAR(mass * (racer_a.velocity.x + racer_b.velocity.x), p_before, 1e-3f);
    // Clears the player reference before teardown deletes the parts.
    run("objset :rparts:rebound -player null");
}

TEST_F(Responses, ScriptGetsNodeAndRacerAsWordsAndErrorsOnlyWarn)
{
    // The object's name contains Tcl brackets, a dollar sign and spaces, to show how the name
    // reaches the script.
    s_object* odd =
        s_script_objnew(find<s_object>(":rparts")->as_container(), "p [set ::pwned 1] $x", s_container_get_class());
    ASSERT_NE(odd, nullptr);
    racer_a.object = odd;
    run("objnew s_collision_response_script :rparts log; objset :rparts:log -script {lappend ::seen first}; "
        "set ::seen {}; unset -nocomplain ::pwned");
    collision_node* n = add("odd", {0, 0, 0}, "ball", {"log"});
    bool del = false;
    s_collision_response_perform(find<s_object>(":rparts:log"), n, {}, 0, 0, zv_test::as_player(racer_a), &del);
    // Three elements: "first" from the script itself, then the node and player names appended as
    // two separate words.
    EXPECT_EQ(run("llength $::seen"), "3");
    EXPECT_EQ(run("lindex $::seen 1"), ":rscene:odd");
    EXPECT_EQ(run("lindex $::seen 2"), ":rparts:p [set ::pwned 1] $x") << "the name arrives as it is";
    // ::pwned stays unset, so the bracketed text in the name was never evaluated.
    EXPECT_EQ(run("info exists ::pwned"), "0");
    EXPECT_FALSE(del);

    run("objset :rparts:log -script {error boom}");
    testing::internal::CaptureStderr();
    s_collision_response_perform(find<s_object>(":rparts:log"), n, {}, 0, 0, zv_test::as_player(racer_a), &del);
    std::string err = testing::internal::GetCapturedStderr();
    // A failing script is reported on stderr and the call returns normally.
    EXPECT_NE(err.find("Error executing script: boom"), std::string::npos) << err;
    // The script of a node may not delete that node under the collision code.
    run("objset :rparts:log -script {apply {{node player} {objdel $node}}}");
    testing::internal::CaptureStderr();
    // The node's own script tries to delete it during the walk. The deletion is refused with an
    // "in use" message and the node survives.
    s_octree_node_collide(tree, {{0, 0, 0}, 0.5f}, zv_test::as_player(racer_a));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run("objexists :rscene:odd"), "1");
    EXPECT_NE(err.find("in use"), std::string::npos) << err;
    // Puts back racer a's normal object for teardown.
    racer_a.object = find<s_object>(":rparts:a");
}

}  // namespace
