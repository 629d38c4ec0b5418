// The scene octree: filing and splitting, re-filing after moves, the deletion
// cascade, and sphere and ray queries checked against a brute-force scan of
// the same nodes over random scenes.
#include "collision_fixture.h"

#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using zv_test::collision_node;
using zv_test::find;
using zv_test::make_node;
using zv_test::run;

class Octree : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv_test::collision_setup();
        run("objnew s_sgnode : oscene; objnew s_octree_node : otree; objnew s_container : oshapes; "
            "objnew s_collidable_sphere :oshapes ball; objset :oshapes:ball -radius 0.5");
        tree = find<s_octree_node>(":otree");
        ball = find<s_collidable_sphere>(":oshapes:ball");
        // The root cube spans -64..64 on each axis, so its depth-1 children have half size 32 and
        // centres at ±32, as the split test checks.
        s_octree_node_set_middle(tree, {0, 0, 0});
        s_octree_node_set_half_size(tree, 64);
    }
    void TearDown() override
    {
        // Deleting the scene before the tree removes every node while the tree still exists, so
        // the next check shows that node deletion unfiles them.
        run("objdel :oscene");
        EXPECT_TRUE(tree->filed.empty()) << "deleted nodes leave the tree";
        s_octree_node_flush(tree);
        run("objdel :otree; objdel :oshapes");
        EXPECT_EQ(zv_test::name_table_problem(), "");
    }

    // The shape defaults to the fixture's ball. The node is inserted as soon as it is made, so the
    // caller can read its leaf and boxes straight away.
    collision_node* add(const std::string& name, point p, s_object* shape = nullptr)
    {
        collision_node* n = make_node(":oscene", name, p);
        n->collidable = shape ? shape : ball;
        s_octree_node_insert(tree, n);
        return n;
    }

    // An unfiled node gives "none" instead of dereferencing end(), so a failed comparison prints a
    // readable name.
    std::string leaf_of(s_sgnode* n)
    {
        auto it = tree->filed.find(n);
        return it == tree->filed.end() ? "none" : s_object_get_name(it->second);
    }

    s_octree_node* tree = nullptr;
    s_collidable_sphere* ball = nullptr;
};

TEST_F(Octree, FiveNodesStayInTheRootTheSixthSplitsIt)
{
    const point corners[] = {{10, 10, 10}, {-10, 10, 10}, {10, -10, 10}, {-10, -10, -10}, {10, 10, -10}};
    for (int i = 0; i < 5; ++i) add("n" + std::to_string(i), corners[i]);
    EXPECT_EQ(run("objget :otree leaf"), "1");
    // The root keeps its nodes newest first: n4 was added last and is listed first.
    EXPECT_EQ(run("objget :otree sgnodes"), ":oscene:n4 :oscene:n3 :oscene:n2 :oscene:n1 :oscene:n0") << "newest first";
    add("n5", {0, 0, 0});  // exactly on every centre plane: no bit set
    EXPECT_EQ(run("objget :otree leaf"), "0");
    EXPECT_EQ(run("objget :otree sgnodes"), "");
    // x -> 1, y -> 2, z -> 4, bit set below the centre.
    struct where {
        const char* node;
        const char* cell;
    };
    // Worked octants: n0 (10,10,10) is above the centre on every axis, so 0. n1 has x below, so 1.
    // n2 has y below, so 2. n4 has z below, so 4. n3 (-10,-10,-10) is below on all three, so 1+2+4
    // = 7. No node has x and y below with z above, so node3 is never made.
    const where expected[] = {{"n0", ":otree:node0"}, {"n1", ":otree:node1"}, {"n2", ":otree:node2"},
                              {"n3", ":otree:node7"}, {"n4", ":otree:node4"}, {"n5", ":otree:node0"}};
    for (const where& w : expected) EXPECT_EQ(leaf_of(find<s_sgnode>(std::string(":oscene:") + w.node)), w.cell);
    EXPECT_EQ(run("objget :otree:node0 sgnodes"), ":oscene:n5 :oscene:n0");
    // node7 lies on the negative side of every axis: its centre is 0 - 64/2 = -32 on each, with
    // half size 32 at depth 1.
    EXPECT_EQ(run("objget :otree:node7 middle"), "-32.0 -32.0 -32.0");
    EXPECT_EQ(run("objget :otree:node7 half_size"), "32.0");
    EXPECT_EQ(run("objget :otree:node7 depth"), "1");
    // The leaf box is the node's extent: n3 at -10 minus the ball's 0.5 gives -10.5. The root's
    // box reaches 10 + 0.5 = 10.5, so it covers all its children's boxes.
    EXPECT_EQ(run("objget :otree:node7 aabb_min"), "-10.5 -10.5 -10.5");
    EXPECT_EQ(run("objget :otree aabb_max"), "10.5 10.5 10.5");
    EXPECT_EQ(run("objexists :otree:node3"), "0");
    // Cells are made and removed only by the tree. The script commands are refused in both
    // directions.
    EXPECT_FALSE(zv_test::eval("objnew s_container :otree extra").ok) << "scripts add nothing among the cells";
    EXPECT_FALSE(zv_test::eval("objdel :otree:node0").ok) << "cells are held by their parents";
}

TEST_F(Octree, FiftyNodesAtOnePointEndInOneDepthSevenLeaf)
{
    // Every split sends all 50 coincident nodes into the same octant, so splitting goes on until
    // depth 7. That leaf then holds all 50, beyond the five a shallower leaf may hold.
    for (int i = 0; i < 50; ++i) add("same" + std::to_string(i), {1, 2, 3});
    std::set<std::string> leaves;
    // Gathers the distinct leaf names from the filed map. A single name means that every node
    // shares one leaf.
    for (auto& [node, leaf] : tree->filed) leaves.insert(s_object_get_name(leaf));
    ASSERT_EQ(leaves.size(), 1u);
    s_octree_node* leaf = tree->filed.begin()->second;
    EXPECT_EQ(leaf->depth, 7);
    EXPECT_EQ(leaf->nodes.size(), 50u);
    EXPECT_EQ(run("objget " + *leaves.begin() + " depth"), "7");
}

TEST_F(Octree, DeletingTheLastNodeOfADeepLeafRemovesTheEmptiedCellsButNotTheRoot)
{
    // Six coincident nodes exceed five at every depth, so as in the test above they sink to a
    // depth-7 leaf on the (1,1,1) path.
    for (int i = 0; i < 6; ++i) add("a" + std::to_string(i), {1, 1, 1});  // down to depth 7
    add("far", {-40, -40, -40});
    std::string deep = leaf_of(find<s_sgnode>(":oscene:a0"));
    ASSERT_EQ(find<s_octree_node>(deep)->depth, 7);
    // With a0..a4 deleted, a5 keeps the deep leaf alive.
    for (int i = 0; i < 5; ++i) run("objdel :oscene:a" + std::to_string(i));
    EXPECT_EQ(run("objexists " + deep), "1") << "a node is still filed there";
    run("objdel :oscene:a5");
    EXPECT_EQ(run("objexists " + deep), "0");
    // node0 is the depth-1 ancestor on the (1,1,1) path. It goes once nothing below it holds a
    // node.
    EXPECT_EQ(run("objexists :otree:node0"), "0") << "every emptied ancestor goes";
    EXPECT_EQ(run("objexists :otree:node7"), "1") << "the far node's cell stays";
    run("objdel :oscene:far");
    EXPECT_EQ(run("objexists :otree"), "1");
    // The emptied root is not turned back into a leaf. The next insert makes a fresh node0 under
    // it.
    EXPECT_EQ(run("objget :otree leaf"), "0") << "the emptied root stays an inner cell";
    EXPECT_EQ(tree->child_count, 0);
    add("again", {5, 5, 5});
    EXPECT_EQ(leaf_of(find<s_sgnode>(":oscene:again")), ":otree:node0");
}

TEST_F(Octree, MovesGrowTheLeafBoxOrRefileTheNode)
{
    const point spots[] = {{10, 10, 10}, {-10, 10, 10}, {10, -10, 10}, {-10, -10, 10}, {10, 10, -10}, {-10, -10, -10}};
    // The sixth add splits the root, so m0 at (10,10,10) lands in octant 0.
    for (int i = 0; i < 6; ++i) add("m" + std::to_string(i), spots[i]);
    s_sgnode* m0 = find<s_sgnode>(":oscene:m0");
    ASSERT_EQ(leaf_of(m0), ":otree:node0");
    // Inside the leaf's cube: the box grows and never shrinks.
    run("objset :oscene:m0 -position {1 10 10}");
    EXPECT_EQ(leaf_of(m0), ":otree:node0");
    EXPECT_EQ(run("objget :otree:node0 aabb_min"), "0.5 9.5 9.5");
    // Moving back to 10 leaves min x at 0.5, because the box does not shrink. The root's max is
    // unchanged because no move left its earlier extent.
    run("objset :oscene:m0 -position {10 10 10}");
    EXPECT_EQ(run("objget :otree:node0 aabb_min"), "0.5 9.5 9.5");
    EXPECT_EQ(run("objget :otree aabb_max"), "10.5 10.5 10.5");
    // Out of the leaf: filed again from the root; the emptied leaf goes.
    run("objset :oscene:m0 -position {-10 10 10}");
    EXPECT_EQ(leaf_of(m0), ":otree:node1");
    EXPECT_EQ(run("objexists :otree:node0"), "0");
    // Far outside the root cube: still filed where the octants lead, and found there.
    run("objset :oscene:m0 -position {-500 -500 -500}");
    EXPECT_EQ(leaf_of(m0), ":otree:node7");
    EXPECT_EQ(s_octree_node_collide(tree, {{-500, -500, -500}, 0.5f}, nullptr), 1);
    // A node whose parent moves is filed again too.
    collision_node* child = make_node(":oscene:m1", "child", {0, 0, 0});
    child->collidable = ball;
    s_octree_node_insert(tree, child);
    EXPECT_EQ(leaf_of(child), ":otree:node1");
    // Moving the parent to (11,-30,10) moves the child too. Only y is below the centre, so it is
    // re-filed in octant 2.
    run("objset :oscene:m1 -position {11 -30 10}");
    EXPECT_EQ(leaf_of(child), ":otree:node2");
}

TEST_F(Octree, CameraRayOnAnEmptyTreeIsTheWholeRay)
{
    // With nothing to hit, the returned fraction stays 1.0, meaning the whole segment from start
    // to end is clear.
    EXPECT_EQ(run("objcall :otree test_camera_collide {0 0 0} {10 0 0}"), "1.0");
}

// ---- differential queries over random scenes -------------------------------------

// Recomputes every cell's box from scratch and checks it contains its subtree.
void check_boxes(s_octree_node* cell, std::vector<std::string>& faults)
{
    // This reads the cell's stored box. The lambda then checks that each inner volume lies inside
    // it.
    s_bounding_box* box = s_octree_node_get_bounding_box(cell);
    // A null or undefined inner volume is skipped. A defined one is a fault if the cell's box is
    // undefined or falls short of it on any side of any axis.
    auto contains = [&](s_bounding_volume* inner, const char* what) {
        if (!inner || !inner->is_defined()) return;
        point lo, hi;
        inner->get_aabb(&lo, &hi);
        if (!box->is_defined() || lo.x < box->min.x || lo.y < box->min.y || lo.z < box->min.z || hi.x > box->max.x ||
            hi.y > box->max.y || hi.z > box->max.z)
            faults.push_back(std::string(s_object_get_name(cell)) + " misses " + what);
    };
    // Inner cells recurse first and then check each child's box against their own. A misplaced box
    // is reported both in its own subtree and by its parent.
    if (!cell->leaf) {
        for (auto& child : cell->children) {
            if (!child) continue;
            check_boxes(child.get(), faults);
            contains(s_octree_node_get_bounding_box(child.get()), s_object_get_name(child.get()));
        }
        // Inner cells down to depth 6 must not hold nodes directly. Deeper cells are not checked
        // here.
        if (cell->depth <= 6 && cell->nodes.size() > 0) faults.push_back("inner cell with nodes");
        return;
    }
    // Leaves down to depth 6 may hold at most five nodes. A depth-7 leaf may hold more, as the
    // fifty-node test shows.
    if (cell->depth <= 6 && cell->nodes.size() > 5)
        faults.push_back(std::string(s_object_get_name(cell)) + " overfull");
    for (s_sgnode* n : cell->nodes) contains(s_sgnode_get_collidable_bv(n), s_object_get_name(n));
}

// Ray against the node's collidable sphere: the nearest t in [0, *best].
bool ray_sphere(const ray& r, point c, float radius, float* best)
{
    // Solves |pt + t·vec - c|² = radius². Example: a ray from (-5,0,0) with vec (10,0,0) against a
    // unit sphere at the origin gives a = 100, b = -100, cc = 24 and disc = 400, so t0 = 0.4 and
    // t1 = 0.6.
    vector oc = subtract_points(r.pt, c);
    float a = dot_product(r.vec, r.vec), b = 2 * dot_product(oc, r.vec), cc = dot_product(oc, oc) - radius * radius;
    float disc = b * b - 4 * a * cc;
    // A zero-length ray or a negative discriminant misses.
    if (a == 0 || disc < 0) return false;
    float t0 = (-b - std::sqrt(disc)) / (2 * a), t1 = (-b + std::sqrt(disc)) / (2 * a);
    // A start inside the sphere (t0 < 0 <= t1) counts as a hit at 0. A sphere wholly behind the
    // start gives -1, which is rejected below.
    float t = t0 >= 0 ? t0 : (t1 >= 0 ? 0.0f : -1.0f);
    // best is lowered only by a nearer hit, so calling this for every node leaves the minimum.
    if (t < 0 || t > *best) return false;
    *best = t;
    return true;
}

TEST_F(Octree, QueriesMatchABruteForceScanOverRandomScenes)
{
    // The four shapes are the small ball, a larger sphere offset in y, a herring and a wall.
    // Random nodes use each of them.
    run("objnew s_collidable_sphere :oshapes big; objset :oshapes:big -radius 4 -center {0 1 0}; "
        "objnew s_collidable_herring :oshapes fish; objnew s_collidable_boundary :oshapes wall; "
        "objset :oshapes:wall -width 20");
    s_object* shapes[] = {ball, find<s_object>(":oshapes:big"), find<s_object>(":oshapes:fish"),
                          find<s_object>(":oshapes:wall")};
    // Record which nodes reach the shape test (they passed the volume test) ...
    scene_hooks env = scene_get_hooks();
    // The destructor puts the saved hooks back even when an ASSERT leaves the test early.
    struct restore {
        scene_hooks saved;
        ~restore() { scene_set_hooks(saved); }
    } keep{env};
    // Each node's vertex-cache address is unique, so the set of addresses tells which nodes
    // reached the shape test.
    std::set<s_object**> reached;
    // The hook always returns false, so the query's result does not depend on the shape, only on
    // which nodes it reaches.
    env.collidable_collide = [&reached](s_object*, const sphere&, const matrix&, s_object** cache, sgnode_contact*) {
        reached.insert(cache);
        return false;
    };
    // ... and let every node stop the camera at its bounding sphere.
    env.collidable_collides_with_camera = [](s_object*) { return true; };
    // Row 3 of the world matrix is the node's translation. The hook tests the ray against a unit
    // sphere there, the same sphere the brute-force check uses.
    env.collidable_camera_collide = [](s_object*, const ray& r, const matrix& world, s_object**, float* best) {
        return ray_sphere(r, {float(world[3][0]), float(world[3][1]), float(world[3][2])}, 1.0f, best);
    };
    scene_set_hooks(env);

    // A fixed seed makes every run build the same scenes, so a failing round and query can be
    // reproduced.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(-80, 80), unit(0, 1);
    std::vector<collision_node*> live;
    int serial = 0;
    auto random_point = [&] {
        // Clusters near a few centres, some outside the root cube.
        if (unit(rng) < 0.4f) return point{coord(rng), coord(rng) * 0.2f, coord(rng)};
        return point{20 + unit(rng) * 2, 3 + unit(rng), -20 + unit(rng) * 2};
    };
    std::vector<std::string> faults;
    for (int round = 0; round < 30; ++round) {
        for (int op = 0; op < 40; ++op) {
            float pick = unit(rng);
            // Below 20 live nodes the step always adds. Otherwise 45% of steps add, 35% move and
            // 20% delete.
            if (live.size() < 20 || pick < 0.45f) {
                collision_node* n =
                    add("r" + std::to_string(serial++), random_point(), shapes[size_t(unit(rng) * 3.99f)]);
                if (unit(rng) < 0.2f) s_sgnode_set_euler_rotation(n, 0, unit(rng) * 360, 0);
                live.push_back(n);
            } else if (pick < 0.8f) {
                collision_node* n = live[size_t(unit(rng) * float(live.size() - 1))];
                point p = s_sgnode_get_position(n);
                // 30% of moves jump to a new random point, which often forces re-filing. The rest
                // nudge x and z by up to ±0.5.
                bool far = unit(rng) < 0.3f;
                s_sgnode_set_position(
                    n, far ? random_point() : point{p.x + unit(rng) - 0.5f, p.y, p.z + unit(rng) - 0.5f});
            } else {
                size_t k = size_t(unit(rng) * float(live.size() - 1));
                // Deletes through the script command, so the tree's own removal path runs.
                s_script_objdel(live[k]);
                live.erase(live.begin() + long(k));
            }
        }
        // The box checks run after each round's changes. Faults are collected and reported at the
        // end.
        check_boxes(tree, faults);
        // Equal sizes mean every live node is filed and no deleted node is left behind.
        ASSERT_EQ(tree->filed.size(), live.size());
        for (int q = 0; q < 25; ++q) {
            sphere s{random_point(), 0.2f + unit(rng) * 6};
            reached.clear();
            s_octree_node_collide(tree, s, nullptr);
            std::set<s_object**> expected;
            // Brute force: exactly the live nodes whose bounding volume meets the sphere should
            // reach the shape hook, no more and no fewer.
            for (collision_node* n : live)
                if (s_bounding_volume_intersect_with_sphere(s_sgnode_get_collidable_bv(n), s))
                    expected.insert(&n->vertex_cache);
            ASSERT_EQ(reached, expected) << "round " << round << " query " << q;

            // The direction's y part is scaled by 0.1, so rays run mostly level through the flat
            // scenes.
            ray r{random_point(), {coord(rng), coord(rng) * 0.1f, coord(rng)}};
            // Starts at the full segment. The query can only lower it.
            float got = 1;
            s_octree_node_camera_collide(tree, r, &got);
            float want = 1;
            for (collision_node* n : live) {
                s_bounding_volume* bv = s_sgnode_get_collidable_bv(n);
                // Only nodes whose volume the ray meets are tested, as in the tree. The same float
                // arithmetic on both sides allows an exact comparison.
                if (bv && bv->intersect_with_ray(r)) ray_sphere(r, s_sgnode_get_world_position(n), 1.0f, &want);
            }
            ASSERT_EQ(got, want) << "round " << round << " ray " << q;
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
