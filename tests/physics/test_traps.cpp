// Nothing on a course may trap a racer: every collidable keeps its shape and
// its octree filing when the course is mirrored, racers driven at random reach
// the finish of every bundled course either way round, a reset lands on a free
// reset point facing down the course, and the no-progress guard frees a racer
// that is trapped all the same.
#include "physics_fixture.h"

#include "collision/s_octree_node.h"
#include "course/s_course.h"
#include "objsys/s_script.h"

#include <map>
#include <random>
#include <tuple>

namespace {

using namespace physics_test;

const std::vector<float> k_60hz{1.0f / 60};

const char* const k_courses[] = {"forest_run",   "ice_ridge",     "moonlit_hollow", "glacier_chute",
                                 "herring_bowl", "stonegate_run", "plunge_sprint",  "pinewood_slalom"};

void load_bundled(const char* course, bool mirrored)
{
    world();
    setparam_data_dir(ZELVARO_DATA_DIR);
    std::string error;
    testing::internal::CaptureStderr();
    bool ok = rig_load_course(course, &error);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << error;
    s_course_set_mirroring(g_game.course, mirrored);
}

// The nodes placed on the course that collide.
std::vector<s_sgnode*> collidable_nodes()
{
    std::vector<s_sgnode*> out;
    for (s_object* child : s_container_get_children(g_game.scene))
        if (auto* node = dynamic_cast<s_sgnode*>(child))
            if (s_sgnode_get_collidable_object(node)) out.push_back(node);
    return out;
}

struct probe_contact {
    float depth;
    vector normal;
};
// (probe, node) -> the contact the octree walk reported.
using probe_result = std::map<std::pair<int, s_sgnode*>, probe_contact>;

// Spheres in rings around every collidable node, asked through the octree as a
// racer's are; mirrored, each probe is the mirror image of the plain one.
probe_result probe_course(const std::vector<s_sgnode*>& nodes, const std::vector<point>& plain_centres, bool mirrored)
{
    float width = 0, length = 0;
    s_heightmap_get_dimensions(physics_get_surface(), &width, &length);
    std::map<s_object**, s_sgnode*> by_cache;
    for (s_sgnode* n : nodes) by_cache[&n->vertex_cache] = n;
    scene_hooks env = scene_get_hooks();
    scene_hooks saved = env;
    probe_result out;
    int probe = 0;
    env.collidable_collide = [&](s_object* c, const sphere& s, const matrix& world, s_object** cache,
                                 sgnode_contact* contact) {
        if (!saved.collidable_collide(c, s, world, cache, contact)) return false;
        auto it = by_cache.find(cache);
        if (it != by_cache.end()) out[{probe, it->second}] = {contact->depth, contact->normal};
        return false;  // nothing responds while probing
    };
    scene_set_hooks(env);
    const float rings[] = {0.2f, 0.5f, 0.8f, 1.1f, 1.6f};
    const float heights[] = {0.3f, 1.2f, 2.5f};
    for (point c : plain_centres) {
        for (float r : rings)
            for (float h : heights)
                for (int k = 0; k < 8; ++k) {
                    float a = float(k) * float(M_PI) / 4;
                    point p{c.x + r * std::cos(a), c.y + h, c.z + r * std::sin(a)};
                    if (mirrored) p.x = width - p.x;
                    s_octree_node_collide(g_game.octree, sphere{p, 0.5f}, nullptr);
                    ++probe;
                }
    }
    scene_set_hooks(saved);
    return out;
}

TEST(Traps, MirroringKeepsEveryCollidableShapeAndItsOctreeFiling)
{
    for (const char* course : k_courses) {
        SCOPED_TRACE(course);
        load_bundled(course, false);
        std::vector<s_sgnode*> nodes = collidable_nodes();
        ASSERT_GT(nodes.size(), 20u);
        std::vector<point> centres;
        for (s_sgnode* n : nodes) centres.push_back(s_sgnode_get_world_position(n));
        probe_result plain = probe_course(nodes, centres, false);
        s_course_set_mirroring(g_game.course, true);
        probe_result mirrored = probe_course(nodes, centres, true);
        s_course_set_mirroring(g_game.course, false);
        EXPECT_GT(plain.size(), nodes.size());
        // Mirrored arithmetic differs in the last bits, which can tip a probe
        // grazing an edge or an apex (where the faces meeting give other
        // normals) or the edge of a wall's flat box: a few may differ. Contacts
        // whose normals point into the mirrored shapes are what trapped racers:
        // before faces kept their outsides under mirroring, nearly all did.
        int missing = 0, extra = 0, turned = 0, reversed = 0;
        std::string first;
        for (const auto& [key, want] : plain) {
            auto it = mirrored.find(key);
            if (it == mirrored.end()) {
                ++missing;
                continue;
            }
            const probe_contact& got = it->second;
            vector mirror_normal{-want.normal.x, want.normal.y, want.normal.z};
            const float along = dot_product(got.normal, mirror_normal) /
                                std::sqrt(dot_product(got.normal, got.normal) * dot_product(want.normal, want.normal));
            turned += std::fabs(got.depth - want.depth) > 1e-3f || along < 0.999f;
            if (along < 0) {
                ++reversed;
                if (first.empty()) first = s_object_get_name(key.second);
            }
        }
        for (const auto& entry : mirrored) extra += plain.count(entry.first) == 0;
        std::printf("%-16s %zu collidables, %zu contacts; mirrored: %d missing, %d extra, %d other, %d reversed\n",
                    course, nodes.size(), plain.size(), missing, extra, turned, reversed);
        EXPECT_LE(reversed, int(plain.size() / 10000)) << "contacts pushing into the mirrored shape, first at " << first;
        EXPECT_LT(missing + extra + turned, int(plain.size() / 50)) << "the mirrored shapes are the plain ones' images";
    }
    s_course_reset(g_game.course);
}

// Random but repeatable controls: a new choice of steering, paddling, braking
// and jumping every few tenths of a second.
rig_script random_driver(unsigned seed)
{
    auto rng = std::make_shared<std::mt19937>(seed);
    auto held = std::make_shared<std::pair<float, racer_input>>(-1.0f, racer_input{});
    return [rng, held](float t) {
        if (t >= held->first) {
            std::uniform_real_distribution<float> unit(0, 1);
            racer_input in;
            in.turn = unit(*rng) * 2 - 1;
            in.paddle = unit(*rng) < 0.5f;
            in.brake = unit(*rng) < 0.15f;
            in.charge = unit(*rng) < 0.1f;
            in.roll_left = unit(*rng) < 0.05f;
            held->first = t + 0.2f + unit(*rng) * 0.6f;
            held->second = in;
        }
        return held->second;
    };
}

TEST(Traps, RandomlyDrivenRacersFinishEveryCourseMirroredOrNotWithoutTheGuard)
{
    unsigned seed = 7;
    for (const char* course : k_courses)
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << course << (mirrored ? " mirrored" : ""));
            load_bundled(course, mirrored);
            race_rig rig;
            for (int i = 0; i < 3; ++i)
                rig.add_racer("random" + std::to_string(i), rig_start_position(i), random_driver(seed++));
            rig.start();
            testing::internal::CaptureStderr();
            rig.run(k_60hz, 300);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.find("made no progress"), std::string::npos) << err;
            for (int i = 0; i < rig.num_racers(); ++i) {
                s_player* p = rig.racer(i);
                EXPECT_TRUE(p->finished) << s_object_get_name(p) << " stopped at " << p->position.x << ", "
                                         << p->position.z;
                EXPECT_EQ(p->progress_resets, 0) << s_object_get_name(p);
                std::printf("%-16s %-8s %s finished in %6.2f s\n", course, mirrored ? "mirrored" : "",
                            s_object_get_name(p), p->finish_time);
            }
        }
    s_course_reset(g_game.course);
}

// A synthetic slope with reset points, a wall across it at z = -100 that
// pushes uphill and a tree standing on the reset point at -60.
void walled_slope()
{
    synthetic_course c;
    c.angle = 20;
    c.bands = {rig_terrain_band{0, -1e9f, 0.1f, 0}};
    c.reset_points = {-20, -60};
    world();
    std::string error;
    ASSERT_TRUE(rig_make_synthetic_course(c, &error)) << error;
    point tree = on_surface(20, -60), wall = on_surface(20, -100);
    must("objset [objnew s_collidable_sphere :collidables trunk] -radius 0.5 -center {0 0.4 0}\n"
         "objset [objnew s_collidable_boundary :collidables wall] -width 60\n"
         "objnew s_collision_response_physics :collision_responses physics\n"
         "foreach {t shape} {tree trunk wall wall} {objset [objnew s_object3d :objects $t] "
         "-collidable_object :collidables:$shape -collision_response_list :collision_responses:physics}\n"
         "objcall :objects:tree create_instance :scene tree\n"
         "objcall :objects:wall create_instance :scene wall\n"
         "objset :scene:tree -position {" + std::to_string(tree.x) + " " + std::to_string(tree.y) + " " +
         std::to_string(tree.z) + "}\n"
         // Local +x (the push) turned to world +z: up the slope.
         "objset :scene:wall -rotation {0 -90 0} -position {" + std::to_string(wall.x) + " " +
         std::to_string(wall.y) + " " + std::to_string(wall.z) + "}\n");
}

TEST(Traps, TheGuardResetsATrappedRacerToAFreeResetPointFacingDownTheCourse)
{
    walled_slope();
    race_rig rig;
    // Beside the tree, straight down into the wall.
    s_player* p = rig.add_racer("trapped", on_surface(23, -10), [](float) {
        racer_input in;
        in.paddle = true;
        return in;
    });
    rig.start();
    testing::internal::CaptureStderr();
    float stopped_at = 0, reset_at = 0;
    point landed{};
    while (rig.time() < 40 && !reset_at) {
        rig.frame(1.0f / 60);
        if (!stopped_at && p->position.z < -98) stopped_at = rig.time();
        if (p->progress_resets > 0 && p->mode == player_mode::reset_blink) {
            reset_at = rig.time();
            landed = p->position;
        }
    }
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_GT(stopped_at, 0) << "the racer reaches the wall";
    EXPECT_GT(p->position.z, -101) << "the wall holds it";
    ASSERT_GT(reset_at, 0) << "the guard resets it";
    EXPECT_EQ(p->progress_resets, 1);
    EXPECT_NEAR(reset_at - stopped_at, PLAYER_PROGRESS_TIMEOUT + 0.5f, 2.0f);
    EXPECT_NE(err.find("trapped made no progress down the course"), std::string::npos) << err;
    // The tree stands on the nearer reset point (-60): the free one at -20 is taken.
    EXPECT_NEAR(landed.z, -20, 0.5f);
    EXPECT_LT(p->velocity.z, 0) << "facing down the course";
    EXPECT_LT(std::fabs(p->velocity.x), 0.1f);
    rig.run(k_60hz, rig.time() + 2);
    EXPECT_EQ(p->mode, player_mode::racing);
    EXPECT_LT(p->position.z, -25) << "racing on from the reset point";
}

TEST(Traps, AResetInputFreesACrashingRacerAndAFinishedOneIsNotWatched)
{
    walled_slope();
    race_rig rig;
    bool press = false;
    s_player* p = rig.add_racer("crasher", on_surface(20, -75), [&press](float) {
        racer_input in;
        in.reset = press;
        return in;
    });
    rig.start();
    rig.run(k_60hz, 1);
    p->mode = player_mode::crashing;
    p->crash_start_time = g_game.game_time;
    p->crash_duration = 1000;  // a crash that would never end by itself
    press = true;
    rig.frame(1.0f / 60);
    press = false;
    EXPECT_EQ(p->mode, player_mode::reset_jump);
    rig.run(k_60hz, rig.time() + 0.6f);
    EXPECT_NEAR(p->position.z, -20, 3) << "the tree on the reset point at -60 is passed over";

    // Finished racers stand about at the bottom: the guard leaves them alone.
    p->finished = true;
    p->progress_resets = 0;
    for (int i = 0; i < 60 * 2 * int(PLAYER_PROGRESS_TIMEOUT); ++i) rig.frame(1.0f / 60);
    EXPECT_EQ(p->progress_resets, 0);
}

}  // namespace
