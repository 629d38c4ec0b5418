// The view frustum: planes from known views, the box test against a table and
// against a brute-force corner test, the corner distance, the bounding-volume hook.
#include "scene/hooks.h"
#include "scene/s_bounding_volume.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "render/scene_pass.h"
#include "scene/viewfrustum.h"
#include "app/wiring.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Before each test the field of view is set to 60 and the aspect to 4:3, and brute_force assumes
// the same values.
struct FrustumTest : ::testing::Test {
    void SetUp() override
    {
        setparam_fov(60);
        set_frustum_aspect(4, 3);
    }
    // A camera at eye looking along dir, near 0.1, far 100.
    static void look(point eye, vector dir, vector up = {0, 1, 0}, float far_dist = 100)
    {
        scene_view v = make_scene_view(eye, dir, up);
        // The eye-to-world matrix is what the frustum set-up takes, with near 0.1 and far
        // far_dist.
        setup_view_frustum(v.inv_view_mat, 0.1f, far_dist);
    }
};

struct box_case {
    const char* what;
    point min, max;
    frustum_clip want;
};

TEST_F(FrustumTest, BoxesAgainstKnownViews)
{
    // Origin, looking down -z (the direction races run).
    look({0, 0, 0}, {0, 0, -1});
    // At 4:3 the half-height is depth·tan 30° and the half-width is 4/3 of that; at depth 20 these
    // are about 11.5 and 15.4, so x from −30 to −10 crosses the left plane, and y from 30 to 40
    // lies above the top plane.
    const box_case straight[] = {
        {"wholly inside", {-1, -1, -11}, {1, 1, -9}, frustum_clip::inside},
        {"a point inside", {0, 0, -50}, {0, 0, -50}, frustum_clip::inside},
        {"behind the far plane", {-1, -1, -150}, {1, 1, -120}, frustum_clip::outside},
        {"across the far plane", {-1, -1, -110}, {1, 1, -90}, frustum_clip::partly_inside},
        {"behind the eye", {-1, -1, 5}, {1, 1, 10}, frustum_clip::outside},
        {"across the near plane", {-1, -1, -1}, {1, 1, 1}, frustum_clip::partly_inside},
        {"across the left plane", {-30, -1, -21}, {-10, 1, -19}, frustum_clip::partly_inside},
        {"left of the left plane", {-60, -1, -21}, {-40, 1, -19}, frustum_clip::outside},
        {"right of the right plane", {40, -1, -21}, {60, 1, -19}, frustum_clip::outside},
        {"above the top plane", {-1, 30, -21}, {1, 40, -19}, frustum_clip::outside},
        {"across the bottom plane", {-1, -15, -21}, {1, -5, -19}, frustum_clip::partly_inside},
    };
    for (const box_case& c : straight) EXPECT_EQ(clip_aabb_to_view_frustum(c.min, c.max), c.want) << c.what;

    // Elsewhere, looking along +x: the eye-to-world transform must carry position and turn.
    look({10, 5, 20}, {1, 0, 0});
    // The eye is at x = 10, so a box at x ≈ 30 is 20 deep; z offsets from −18 to −10 cross the
    // −15.4 edge, while offsets from −40 to −30 lie wholly beyond it.
    const box_case turned[] = {
        {"ahead", {29, 4, 19}, {31, 6, 21}, frustum_clip::inside},
        {"behind", {-11, 4, 19}, {-9, 6, 21}, frustum_clip::outside},
        {"left is -z when looking along +x", {29, 4, -20}, {31, 6, -10}, frustum_clip::outside},
        {"across the left plane", {29, 4, 2}, {31, 6, 10}, frustum_clip::partly_inside},
        {"beyond the far plane", {115, 4, 19}, {120, 6, 21}, frustum_clip::outside},
    };
    for (const box_case& c : turned) EXPECT_EQ(clip_aabb_to_view_frustum(c.min, c.max), c.want) << c.what;
}

TEST_F(FrustumTest, HorizontalHalfAngleFollowsTheAspect)
{
    // A point 45° to the right: outside a square view (half angle 30°), inside a
    // split-screen half of 2:1 (half angle atan(2 tan 30°) ≈ 49°).
    point p{10, 0, -10};
    // A square view has a horizontal half-angle of 30°, so the point at 45° is outside.
    set_frustum_aspect(1, 1);
    look({0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(clip_aabb_to_view_frustum(p, p), frustum_clip::outside);
    // The top half of a 640×640 window is 640×320, an aspect of 2:1, so tan of the half-angle is
    // 2·0.577 ≈ 1.155, about 49°.
    viewport_rect half = split_viewport_rect(640, 640, true);
    set_frustum_aspect(half.w, half.h);
    look({0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(clip_aabb_to_view_frustum(p, p), frustum_clip::inside);
}

TEST_F(FrustumTest, PlanesAndMasks)
{
    look({0, 0, 0}, {0, 0, -1});
    std::array<frustum_plane, NUM_FRUSTUM_PLANES> f{};
    get_view_frustum(&f);
    plane near_plane{}, far_plane{}, left{}, right{}, bottom{};
    get_near_clip_plane(&near_plane);
    get_far_clip_plane(&far_plane);
    get_left_clip_plane(&left);
    get_right_clip_plane(&right);
    get_bottom_clip_plane(&bottom);
    // Near: outward normal towards the viewer (+z), through z = -0.1.
    EXPECT_NEAR(near_plane.nz, 1, 1e-6);
    EXPECT_NEAR(near_plane.d, 0.1, 1e-6);
    EXPECT_NEAR(far_plane.nz, -1, 1e-6);
    // The far plane faces −z through z = −100, so its d is −100.
    EXPECT_NEAR(far_plane.d, -100, 1e-4);
    EXPECT_LT(left.nx, 0);
    EXPECT_GT(right.nx, 0);
    EXPECT_LT(bottom.ny, 0);
    // Mask bits: 4 for x, 2 for y, 1 for z.
    EXPECT_EQ(f[0].mask, 1);  // near (0, 0, 1)
    EXPECT_EQ(f[1].mask, 0);  // far (0, 0, -1)
    EXPECT_EQ(f[3].mask, 4 | 1);  // right (cos g, 0, sin g)
    EXPECT_EQ(f[4].mask, 2 | 1);  // top (0, cos b, sin b)
    EXPECT_EQ(frustum_octant_mask({1, 0, 0}), 4);
    EXPECT_EQ(frustum_octant_mask({0, 1, 0}), 2);
    EXPECT_EQ(frustum_octant_mask({0, 0, 1}), 1);
}

// The brute-force answer in eye space, independent of the world planes: 2 when all
// eight corners lie outside one plane, 0 when all lie inside every plane, else 1.
int brute_force(const scene_view& v, point mn, point mx, double a, double far_dist, bool* near_tie)
{
    // tb is the tangent of the vertical half-angle and tg the tangent of the horizontal one,
    // widened by the aspect a.
    double tb = std::tan(30 * ZV_DEG_TO_RAD), tg = tb * a;
    int outside_count[6] = {};
    *near_tie = false;
    for (int k = 0; k < 8; ++k) {
        // Bits 4, 2 and 1 of k choose the max or min for x, y and z, giving all eight corners.
        point c{(k & 4) ? mx.x : mn.x, (k & 2) ? mx.y : mn.y, (k & 1) ? mx.z : mn.z};
        point e = transform_point(v.view_mat, c);
        // In eye space the camera looks down −z, so depth is −e.z.
        double depth = -e.z;
        // A positive s[i] puts the corner outside plane i; the order is near, far, left, right,
        // top, bottom.
        double s[6] = {0.1 - depth,      depth - far_dist, -e.x - depth * tg,
                       e.x - depth * tg, e.y - depth * tb, -e.y - depth * tb};
        for (int i = 0; i < 6; ++i) {
            // A corner within 0.01 of any plane marks the case as a tie, which the caller skips so
            // that float rounding cannot decide the outcome.
            if (std::fabs(s[i]) < 1e-2) *near_tie = true;
            if (s[i] > 0) ++outside_count[i];
        }
    }
    bool all_inside = true;
    for (int n : outside_count) {
        // Only all eight corners outside one single plane count as outside; a box past a frustum
        // corner but not wholly past any one plane returns 1, and the function under test must
        // give the same answer.
        if (n == 8) return 2;
        if (n) all_inside = false;
    }
    return all_inside ? 0 : 1;
}

TEST_F(FrustumTest, AgreesWithCornerTestForRandomViews)
{
    // The fixed seed makes every run draw the same 3000 views.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1, 1);
    int counts[3] = {};
    for (int n = 0; n < 3000; ++n) {
        vector dir{u(rng), u(rng), u(rng)};
        // Skips directions that are too short, and up vectors nearly parallel to the direction,
        // either of which gives no usable view basis.
        if (dot_product(dir, dir) < 0.01f) continue;
        vector up{u(rng), u(rng), u(rng)};
        if (dot_product(cross_product(up, dir), cross_product(up, dir)) < 0.01f) continue;
        point eye{20 * u(rng), 20 * u(rng), 20 * u(rng)};
        scene_view v = make_scene_view(eye, dir, up);
        setup_view_frustum(v.inv_view_mat, 0.1f, 60);
        point c{eye.x + 50 * u(rng), eye.y + 50 * u(rng), eye.z + 50 * u(rng)};
        vector h{1 + 8 * std::fabs(u(rng)), 1 + 8 * std::fabs(u(rng)), 1 + 8 * std::fabs(u(rng))};
        point mn = point_minus_vector(c, h), mx = move_point(c, h);
        bool tie = false;
        // The 4/3 aspect and the far distance of 60 must match SetUp and the setup_view_frustum
        // call above.
        int want = brute_force(v, mn, mx, 4.0 / 3.0, 60, &tie);
        if (tie) continue;
        // The cast relies on the enum's order (inside, partly_inside, outside) matching
        // brute_force's 0, 1 and 2.
        ASSERT_EQ(int(clip_aabb_to_view_frustum(mn, mx)), want) << "case " << n;
        ++counts[want];
    }
    // Every outcome must have been exercised for the comparison to mean anything.
    EXPECT_GT(counts[0], 20);
    EXPECT_GT(counts[1], 20);
    EXPECT_GT(counts[2], 20);
}

TEST_F(FrustumTest, CornerDistanceUsesHeightOverWidth)
{
    look({0, 0, 0}, {0, 0, -1});
    // b = 100·tan 30° ≈ 57.735, so the expected value is 10000 + 3333.3 + 0.5625·3333.3 ≈ 15208.3,
    // taking the width as 0.75 of the height.
    double b = 100 * std::tan(30 * ZV_DEG_TO_RAD);
    EXPECT_NEAR(get_squared_distance_to_frustum_corner(), 100.0 * 100 + b * b + 0.75 * b * 0.75 * b, 1e-3);
    EXPECT_NEAR(get_squared_distance_to_frustum_corner(), 15208.3, 0.1);
}

TEST_F(FrustumTest, BoundingVolumesUseTheInstalledTest)
{
    zv_test::objsys_interp();
    // Installs the hooks through which the bounding volumes reach the frustum test.
    install_program_hooks();
    look({0, 0, 0}, {0, 0, -1});
    s_bounding_box* box = s_bounding_box_create();
    s_bounding_sphere* ball = s_bounding_sphere_create();
    s_bounding_box_set(box, -1, -1, -150, 1, 1, -120);
    EXPECT_EQ(s_bounding_volume_intersect_with_view_frustum(box), frustum_clip::outside);
    s_bounding_box_set(box, -1, -1, -11, 1, 1, -9);
    EXPECT_EQ(s_bounding_volume_intersect_with_view_frustum(box), frustum_clip::inside);
    s_bounding_sphere_set(ball, 0, 0, -20, 2);
    EXPECT_EQ(s_bounding_volume_intersect_with_view_frustum(ball), frustum_clip::inside);
    // The sphere spans z from −1 to 3, which straddles the near plane at z = −0.1.
    s_bounding_sphere_set(ball, 0, 0, 1, 2);  // around the eye: across the near plane
    EXPECT_EQ(s_bounding_volume_intersect_with_view_frustum(ball), frustum_clip::partly_inside);
    s_bounding_sphere_set(ball, 0, 0, 30, 2);
    EXPECT_EQ(s_bounding_volume_intersect_with_view_frustum(ball), frustum_clip::outside);
    s_script_objdel(box);
    s_script_objdel(ball);
    // Removes the frustum hook again, so tests that run later do not use it.
    scene_hooks hooks = scene_get_hooks();
    hooks.clip_to_frustum = nullptr;
    scene_set_hooks(std::move(hooks));
}

TEST(Viewports, SplitScreenHalvesRoundDown)
{
    struct split_case {
        int w, h;
        viewport_rect top, bottom;
    };
    // The halves are h/2 rounded down: 481 gives two halves of 240 with the top row left unused,
    // and 1 gives two halves of height 0.
    const split_case cases[] = {
        {640, 480, {0, 240, 640, 240}, {0, 0, 640, 240}},
        {640, 481, {0, 240, 640, 240}, {0, 0, 640, 240}},  // the odd row stays unused at the top
        {800, 1, {0, 0, 800, 0}, {0, 0, 800, 0}},
    };
    for (const split_case& c : cases) {
        EXPECT_EQ(split_viewport_rect(c.w, c.h, true), c.top) << c.w << "x" << c.h;
        EXPECT_EQ(split_viewport_rect(c.w, c.h, false), c.bottom) << c.w << "x" << c.h;
    }
}

TEST(Viewports, InterfaceRectanglesScaleToTheWindow)
{
    // Rectangles are given for a 640×480 window and scaled to the real one: ×2 at 1280×960 and
    // ×1.25 at 800×600, so the full 640×480 rectangle fills 800×600.
    EXPECT_EQ(ui_viewport_rect(640, 480, 10, 20, 300, 200), (viewport_rect{10, 20, 300, 200}));
    EXPECT_EQ(ui_viewport_rect(1280, 960, 10, 20, 300, 200), (viewport_rect{20, 40, 600, 400}));
    EXPECT_EQ(ui_viewport_rect(800, 600, 0, 0, 640, 480), (viewport_rect{0, 0, 800, 600}));
}

}  // namespace
