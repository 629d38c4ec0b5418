// The racers' cameras over a synthetic course, without a window: where each
// mode puts the camera, its lag, the terrain and obstacle limits, the view
// matrices, and the degenerate frames that must keep the last view.
#include "physics/physics_fixture.h"

#include "collision/s_collidable.h"
#include "collision/s_octree_node.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "race/view.h"
#include "scene/s_sgnode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using physics_test::on_surface;

// Euclidean length of v, used for the camera distances throughout.
float length(vector v) { return std::sqrt(dot_product(v, v)); }
// Converts radians to degrees by dividing by ZV_DEG_TO_RAD.
float deg(double rad) { return float(rad / ZV_DEG_TO_RAD); }
// Degrees of v above the horizontal.
float elevation(vector v) { return deg(std::asin(v.y / length(v))); }
// The cosine is clamped to [-1, 1] so that rounding just past 1 for parallel vectors cannot make
// acos return NaN.
float angle_between(vector a, vector b)
{
    return deg(std::acos(std::clamp(dot_product(a, b) / (length(a) * length(b)), -1.0f, 1.0f)));
}
// True only when all three coordinates are finite, so a NaN or infinity in any one fails.
bool finite(point p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class Camera : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test course comes from the physics fixture before the racer is created on it.
        physics_test::slope(20, 0.35f);
        // A player object named "cam" in g_game.players, set on the surface at x 20, z -100 and at
        // rest.
        racer = static_cast<s_player*>(s_script_objnew(g_game.players, "cam", s_player_get_class()));
        ASSERT_NE(racer, nullptr);
        racer->position = on_surface(20, -100);
        racer->velocity = {0, 0, 0};
    }
    // Deleting the racer lets the next test create a new one under the same name.
    void TearDown() override { s_script_objdel(racer); }

    // n frames of dt with the racer moving at its velocity.
    void run(int n, float dt)
    {
        // Each frame moves the racer by dt times its velocity, snaps its height back onto the
        // surface, then updates the camera with the same dt.
        for (int i = 0; i < n; ++i) {
            racer->position = move_point(racer->position, scale_vector(dt, racer->velocity));
            racer->position.y = on_surface(racer->position.x, racer->position.z).y;
            update_view(racer, dt);
        }
    }
    // Vector from the racer to the camera; its length is the camera distance.
    vector offset() const { return subtract_points(racer->view.view_pos, racer->position); }

    s_player* racer = nullptr;
};

TEST_F(Camera, AboveSitsFourMetresBehindAtThirtyDegreesAndLooksDownAtTheRacer)
{
    // In the air: on the ground the terrain up the slope would lift the camera.
    racer->position.y += 1;
    // The velocity is zero here, so "behind" is judged from the slope.
    set_view_mode(racer, 2);
    update_view(racer, 0.02f);
    vector off = offset();
    EXPECT_NEAR(length(off), 4, 1e-3);
    EXPECT_NEAR(elevation(off), 30, 0.05);
    EXPECT_GT(off.z, 0) << "behind, up the slope";
    EXPECT_NEAR(off.x, 0, 1e-4);
    vector to_racer = subtract_points(racer->position, racer->view.view_pos);
    EXPECT_LT(racer->view.view_dir.y, 0);
    // The view direction points downward and lies 20 degrees off the line from the camera to the
    // racer.
    EXPECT_NEAR(angle_between(racer->view.view_dir, to_racer), 20, 0.05) << "looks at the racer from above";
}

TEST_F(Camera, EveryModeStaysAboveTheTerrainBehindTheRacerAndWithinFourMetres)
{
    // Three downhill velocities, one straight down the slope and two with sideways parts of
    // opposite sign.
    const vector velocities[] = {{0, -4, -12}, {6, -3, -10}, {-8, -3, -6}};
    for (int mode : {0, 1, 2}) {
        for (vector v : velocities) {
            racer->position = on_surface(20, -100);
            racer->velocity = v;
            set_view_mode(racer, mode);
            // Clearing view_initialised makes the first frame of each case place the camera
            // afresh, free of the previous case's position.
            racer->view.view_initialised = false;
            // 90 frames of 1/30 s are three seconds of motion.
            run(90, 1.0f / 30);
            point cam = racer->view.view_pos;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " velocity " << v.x << "," << v.z);
            // The camera must stay at least 0.3 m above the terrain below it, less 1e-3 for
            // rounding.
            EXPECT_GE(cam.y, on_surface(cam.x, cam.z).y + 0.3f - 1e-3f);
            float d = length(offset());
            EXPECT_LE(d, mode == 2 ? 4.5f : 4 + 1e-3f) << "the above camera is lifted clear of the slope";
            EXPECT_GE(d, 1);
            // h is the horizontal part of the velocity; a negative dot product with the offset
            // puts the camera behind the direction of travel.
            vector h{v.x, 0, v.z};
            vector off = offset();
            if (mode != 2) EXPECT_LT(dot_product(h, off), 0) << "behind the direction of travel";
            else EXPECT_GT(off.z, 0);
            // The racer is in front of the camera.
            EXPECT_LT(angle_between(racer->view.view_dir, scale_vector(-1, off)), 30);
        }
    }
}

TEST_F(Camera, BehindSwingsAtOnceFollowLagsAfterATurn)
{
    // lag[mode] is the horizontal angle between the line from the camera to the racer and the new
    // heading +x.
    float lag[2];
    for (int mode : {0, 1}) {
        racer->position = on_surface(20, -100);
        // 60 frames straight down the slope at 10 m/s let the camera settle behind the racer
        // before the turn.
        racer->velocity = {0, 0, -10};
        set_view_mode(racer, mode);
        racer->view.view_initialised = false;
        run(60, 1.0f / 30);
        racer->velocity = {10, 0, 0};  // a sharp turn to +x
        run(3, 1.0f / 30);
        vector off = offset();
        lag[mode] = angle_between({-off.x, 0, -off.z}, {1, 0, 0});  // 0: straight behind the new heading
    }
    // Three frames after the turn, mode 0 must be nearer straight behind than mode 1, and mode 1
    // must still be more than 20 degrees off.
    EXPECT_LT(lag[0], lag[1]) << "behind " << lag[0] << " follow " << lag[1];
    EXPECT_GT(lag[1], 20);
}

TEST_F(Camera, StandingStillTheCameraHardlyMovesAndAModeChangeJumps)
{
    set_view_mode(racer, 0);
    racer->velocity = {0, 0, -10};
    run(60, 1.0f / 30);
    racer->velocity = {1, 0, -1};  // below 2 m/s
    for (int i = 0; i < 10; ++i) {
        point before = racer->view.view_pos;
        run(1, 1.0f / 30);
        // At this low speed the camera moves less than 0.06 m in each of the ten frames.
        EXPECT_LT(length(subtract_points(racer->view.view_pos, before)), 0.06f);
    }

    racer->position.y += 1;
    set_view_mode(racer, 2);
    // set_view_mode clears view_initialised, so the next update places the camera at the new
    // mode's 30 degrees at once instead of easing toward it.
    EXPECT_FALSE(racer->view.view_initialised);
    update_view(racer, 1.0f / 30);
    EXPECT_NEAR(elevation(offset()), 30, 0.05) << "the new mode's place at once";
}

TEST_F(Camera, FollowElevationIsHeldAtFortyDegrees)
{
    point racer_pos{0, 0, 0};
    // The target is 4 m away at 60 degrees elevation: y = 4 sin 60 ≈ 3.46, z = 4 cos 60 = 2; the
    // result is held to 40 degrees at the same 4 m.
    point high{0, 4 * std::sin(60 * float(ZV_DEG_TO_RAD)), 4 * std::cos(60 * float(ZV_DEG_TO_RAD))};
    point got = interpolate_view_pos(racer_pos, racer_pos, 40, high, high, 4, 0.02f, 0.06f, 0.6f);
    EXPECT_NEAR(elevation(subtract_points(got, racer_pos)), 40, 0.05);
    EXPECT_NEAR(length(subtract_points(got, racer_pos)), 4, 1e-3);
    // Straight above has no "behind": still held, and finite.
    point above{0, 4, 0};
    got = interpolate_view_pos(racer_pos, racer_pos, 40, above, above, 4, 0.02f, 0.06f, 0.6f);
    EXPECT_NEAR(elevation(subtract_points(got, racer_pos)), 40, 0.05);
}

TEST_F(Camera, ViewMatrixIsTheInverseOfTheCameraToWorldMatrix)
{
    racer->velocity = {3, -2, -9};
    set_view_mode(racer, 1);
    run(20, 1.0f / 30);
    // After 20 frames in mode 1, view_mat times inv_view_mat must be the identity within 1e-5 per
    // element, and the eye must map to the camera-space origin.
    calculate_view_matrix(racer->view);
    matrix product;
    multiply_matrices(product, racer->view.view_mat, racer->view.inv_view_mat);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-5) << i << "," << j;
    point eye_in_camera = transform_point(racer->view.view_mat, racer->view.view_pos);
    EXPECT_NEAR(length({eye_in_camera.x, eye_in_camera.y, eye_in_camera.z}), 0, 1e-3);
}

TEST_F(Camera, DegenerateFramesKeepTheLastValidView)
{
    set_view_mode(racer, 0);
    racer->velocity = {0, 0, -10};
    run(10, 1.0f / 30);
    // The racer exactly at the camera (the finished camera stays where it is).
    set_view_mode(racer, 4);
    point high = racer->position;
    high.y += 3;
    // The camera is put 3 m above the racer and the view is saved, so each degenerate update below
    // can be compared with it.
    racer->view.view_pos = high;
    const player_view before = racer->view;
    auto unchanged = [&](const char* what) {
        EXPECT_TRUE(finite(racer->view.view_pos)) << what;
        EXPECT_EQ(racer->view.view_pos.x, before.view_pos.x) << what;
        EXPECT_EQ(racer->view.view_pos.y, before.view_pos.y) << what;
        EXPECT_EQ(racer->view.view_dir.y, before.view_dir.y) << what;
    };
    point saved = racer->position;
    // With the racer on the camera, the line between them has zero length; the update must leave
    // the position and the direction's y exactly as they were.
    racer->position = high;
    update_view(racer, 1.0f / 30);
    unchanged("racer at the camera");
    // A non-finite racer.
    racer->position = {NAN, 0, 0};
    update_view(racer, 1.0f / 30);
    unchanged("NaN position");
    racer->position = saved;
    // Zero-length rays give no collision adjustment and no NaN.
    point at = racer->position;
    // The same lifted point from which the obstacle test measures; a camera placed on it gives
    // zero-length rays, and its position must come back unchanged.
    at.y += racer->sgnode_y_correction;
    point same = at;
    adjust_camera_for_collisions(racer, &same);
    EXPECT_EQ(same.x, at.x);
    EXPECT_EQ(same.y, at.y);
    // Interpolation with both cameras at their racers.
    point got = interpolate_view_pos(at, at, 40, at, at, 4, 0.02f, 0.06f, 0.6f);
    EXPECT_TRUE(finite(got));
    vector up, dir;
    // One direction given here is the zero vector; the resulting up and direction must still be
    // finite.
    interpolate_view_frame({0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, 0.02f, 0.06f, &up, &dir);
    EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(dir.x));
}

// A scene node whose collidable the test chooses.
class blocker_node : public s_sgnode {
public:
    // Returns whatever shape the test assigned, so one node class can stand in for either a sphere
    // or a halfplane.
    s_object* get_collidable_object() override { return shape; }
    s_object* shape = nullptr;
};

TEST_F(Camera, ObstaclesPullTheCameraInButNeverNearerThanOneMetre)
{
    // Static, so the class is registered only once per process even if the test runs again.
    static s_class* node_class =
        s_class_def<blocker_node>("s_test_camera_blocker", "camera test node", s_sgnode_get_class()).register_class();
    // Creates a container with a sphere of radius 0.5 and a halfplane; the container is deleted at
    // the end of the test.
    zv_test::eval("objnew s_container : camshapes; objnew s_collidable_sphere :camshapes ball; "
                  "objset :camshapes:ball -radius 0.5; objnew s_collidable_halfplane :camshapes half");
    s_object *ball = nullptr, *half = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":camshapes:ball", &ball));
    ASSERT_TRUE(s_script_lookup_object(":camshapes:half", &half));
    // Spheres stop the camera here as the meshes of trees do in the game.
    scene_hooks env = scene_get_hooks();
    const scene_hooks saved = env;
    // Only the ball counts as colliding with the camera, so the halfplane is never tested against.
    env.collidable_collides_with_camera = [ball](s_object* c) { return c == ball; };
    // Ray-sphere test for radius 0.5 (0.25 is the squared radius) centred on the node's world
    // translation: it solves a t² + b t + c = 0 and takes the nearer root, 0 when the ray starts
    // inside the sphere, or rejects a sphere lying behind; only a hit nearer than *best is kept
    // and stored.
    env.collidable_camera_collide = [](s_object*, const ray& r, const matrix& world, s_object**, float* best) {
        point c{float(world[3][0]), float(world[3][1]), float(world[3][2])};
        vector m = subtract_points(r.pt, c);
        float a = dot_product(r.vec, r.vec), b = 2 * dot_product(m, r.vec), cc = dot_product(m, m) - 0.25f;
        float disc = b * b - 4 * a * cc;
        if (disc < 0) return false;
        float t0 = (-b - std::sqrt(disc)) / (2 * a), t1 = (-b + std::sqrt(disc)) / (2 * a);
        float t = t0 >= 0 ? t0 : (t1 >= 0 ? 0.0f : -1.0f);
        if (t < 0 || t > *best) return false;
        *best = t;
        return true;
    };
    scene_set_hooks(env);

    point base = racer->position;
    base.y += racer->sgnode_y_correction;
    // Unit direction 30 degrees above the horizontal toward +z, with 0.5² + 0.866² = 1; the camera
    // starts 4 m along it.
    const vector d{0, 0.5f, 0.8660254f};
    const point camera = move_point(base, scale_vector(4, d));
    struct obstacle_case {
        const char* name;
        bool sphere;         // else a halfplane, which never stops the camera
        float centre_along;  // metres from the racer along the line
        float expected;      // camera distance afterwards
    };
    // A sphere centred 2.5 m along pulls the camera in to 1.5 m; one at 0.2 m would pull it nearer
    // than 1 m, so it is held at 1 m; the halfplane leaves it at 4 m.
    const obstacle_case cases[] = {
        {"none", true, -1, 4},
        {"sphere 2 m along", true, 2.5f, 1.5f},
        {"sphere at the racer", true, 0.2f, 1},
        {"halfplane across the line", false, 2.0f, 4},
    };
    for (const obstacle_case& c : cases) {
        blocker_node* node = nullptr;
        // A negative distance marks the case with no obstacle, where no node is made.
        if (c.centre_along >= 0) {
            node = s_script_objnew_as<blocker_node>(g_game.scene, "blocker", node_class);
            ASSERT_NE(node, nullptr);
            node->shape = c.sphere ? ball : half;
            s_sgnode_set_position(node, move_point(base, scale_vector(c.centre_along, d)));
            // The node goes into the octree so that the camera's collision query can find it; it
            // is deleted after its case.
            s_octree_node_insert(g_game.octree, node);
        }
        point pos = camera;
        adjust_camera_for_collisions(racer, &pos);
        EXPECT_NEAR(length(subtract_points(pos, base)), c.expected, 1e-3) << c.name;
        // The camera only moves along the same line; its direction from the racer does not change.
        EXPECT_NEAR(angle_between(subtract_points(pos, base), d), 0, 0.01) << c.name;
        if (node) s_script_objdel(node);
    }
    // The saved hooks are restored and the shapes deleted, so later tests see the scene as it was.
    scene_set_hooks(saved);
    zv_test::eval("objdel :camshapes");
}

}  // namespace
