// Bounding boxes and spheres: growth, transforms, intersection tests, the
// points they report, and the frustum test through an installed clip function.
#include "scene/hooks.h"
#include "scene/s_bounding_volume.h"

#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// Owns one unnamed volume for the length of a test.
struct bv_deleter {
    // Deletes through s_script_objdel rather than delete, since each volume comes from an
    // s_bounding_*_create call; both smart pointer types below share this deleter.
    void operator()(s_bounding_volume* bv) const { s_script_objdel(bv); }
};
using box_ptr = std::unique_ptr<s_bounding_box, bv_deleter>;
using sphere_ptr = std::unique_ptr<s_bounding_sphere, bv_deleter>;

// Sets up the object-system interpreter, creates the box, then sets it from two opposite corners
// (x0, y0, z0) and (x1, y1, z1).
box_ptr box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    zv_test::objsys_interp();
    box_ptr b(s_bounding_box_create());
    s_bounding_box_set(b.get(), x0, y0, z0, x1, y1, z1);
    return b;
}

// The tests treat an all-zero box as undefined: it intersects nothing, stays undefined under a
// transform, and takes the other volume's bounds whole when expanded.
box_ptr empty_box() { return box(0, 0, 0, 0, 0, 0); }

// A radius of 0 makes the sphere undefined, whatever its centre, as the cases below rely on.
sphere_ptr ball(float x, float y, float z, float r)
{
    zv_test::objsys_interp();
    sphere_ptr s(s_bounding_sphere_create());
    s_bounding_sphere_set(s.get(), x, y, z, r);
    return s;
}

// Compares each axis separately within an absolute 1e-5, labelling any failure with what.
void expect_point(point p, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(p.x, x, 1e-5) << what;
    EXPECT_NEAR(p.y, y, 1e-5) << what;
    EXPECT_NEAR(p.z, z, 1e-5) << what;
}

void expect_aabb(const s_bounding_volume* bv, point lo, point hi, const std::string& what)
{
    point a, b;
    bv->get_aabb(&a, &b);
    expect_point(a, lo.x, lo.y, lo.z, what + " min");
    expect_point(b, hi.x, hi.y, hi.z, what + " max");
}

}  // namespace

// Checks the corner order that corners[k] follows, which later tests rely on for single corners
// such as 6 and 7.
TEST(BoundingVolume, CornersFollowTheNumbering)
{
    auto b = box(-1, -2, -3, 1, 2, 3);
    // k & 4: x = min; k & 2: y = min; k & 1: z = max.
    for (int k = 0; k < 8; ++k) {
        // For k = 5 (bits 4 and 1) the corner is (-1, 2, 3); for k = 0 it is (1, 2, -3), the
        // max-x, max-y, min-z corner.
        expect_point(b->corners[k], (k & 4) ? -1 : 1, (k & 2) ? -2 : 2, (k & 1) ? 3 : -3,
                     "corner " + std::to_string(k));
    }
}

// expand must return true only when self's bounds grow. For example, a unit sphere at the origin
// taking a box whose far corner is (0, 3, 4) grows to radius 5, giving the box ±5 on each axis.
TEST(BoundingVolume, ExpandReportsOnlyRealChanges)
{
    struct Case {
        const char* name;
        std::function<s_bounding_volume*()> self;
        std::function<s_bounding_volume*()> other;
        bool changed;
        point lo, hi;  // the result's axis-aligned box
    };
    // Holds every volume the lambdas create until the test ends, so the raw pointers they return
    // stay valid across the loop.
    std::vector<std::unique_ptr<s_bounding_volume, bv_deleter>> keep;
    auto mk_box = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
        keep.emplace_back(box(x0, y0, z0, x1, y1, z1).release());
        return keep.back().get();
    };
    auto mk_ball = [&](float x, float y, float z, float r) {
        keep.emplace_back(ball(x, y, z, r).release());
        return keep.back().get();
    };
    // self and other are functions, so each case's volumes are built only when the loop reaches
    // that case.
    const Case cases[] = {
        {"empty box by empty box",
         [&] { return mk_box(0, 0, 0, 0, 0, 0); },
         [&] { return mk_box(0, 0, 0, 0, 0, 0); },
         false,
         {0, 0, 0},
         {0, 0, 0}},
        {"empty sphere by empty sphere",
         [&] { return mk_ball(0, 0, 0, 0); },
         [&] { return mk_ball(0, 0, 0, 0); },
         false,
         {0, 0, 0},
         {0, 0, 0}},
        {"box by empty sphere",
         [&] { return mk_box(0, 0, 0, 1, 1, 1); },
         [&] { return mk_ball(5, 5, 5, 0); },
         false,
         {0, 0, 0},
         {1, 1, 1}},
        {"empty box takes a sphere's box",
         [&] { return mk_box(0, 0, 0, 0, 0, 0); },
         [&] { return mk_ball(5, 0, 0, 2); },
         true,
         {3, -2, -2},
         {7, 2, 2}},
        {"box by box",
         [&] { return mk_box(0, 0, 0, 1, 1, 1); },
         [&] { return mk_box(-1, 0.5f, 0.5f, 0.5f, 3, 0.5f); },
         true,
         {-1, 0, 0},
         {1, 3, 1}},
        {"box by a box inside it",
         [&] { return mk_box(0, 0, 0, 4, 4, 4); },
         [&] { return mk_box(1, 1, 1, 2, 2, 2); },
         false,
         {0, 0, 0},
         {4, 4, 4}},
        {"sphere by a farther box corner",
         [&] { return mk_ball(0, 0, 0, 1); },
         [&] { return mk_box(0, 3, 0, 0, 3, 4); },
         true,
         {-5, -5, -5},
         {5, 5, 5}},
        {"sphere by a sphere inside it",
         [&] { return mk_ball(0, 0, 0, 3); },
         [&] { return mk_ball(1, 0, 0, 1); },
         false,
         {-3, -3, -3},
         {3, 3, 3}},
        // Concentric: the farthest point has no direction from the centre.
        {"sphere by a larger concentric sphere",
         [&] { return mk_ball(1, 1, 1, 1); },
         [&] { return mk_ball(1, 1, 1, 2); },
         true,
         {-1, -1, -1},
         {3, 3, 3}},
        {"empty sphere takes a box's bounding sphere",
         [&] { return mk_ball(0, 0, 0, 0); },
         [&] { return mk_box(0, 0, 0, 2, 0, 0); },
         true,
         {0, -1, -1},
         {2, 1, 1}},
    };
    for (const Case& c : cases) {
        // self is created on its own line, before other, so the two creations happen in a fixed
        // order.
        s_bounding_volume* self = c.self();
        // After expand, self's axis-aligned box is checked whether or not it changed, so a false
        // result must also leave the bounds as they were.
        EXPECT_EQ(self->expand(c.other()), c.changed) << c.name;
        expect_aabb(self, c.lo, c.hi, c.name);
    }
}

// A rotated box stays axis-aligned by growing to enclose its turned corners, while a sphere's
// radius grows by the largest scale factor: 2 × 3 = 6.
TEST(BoundingVolume, TransformGrowsBoxesAndScalesSpheres)
{
    auto b = box(-1, -1, -1, 1, 1, 1);
    matrix rot;
    make_rotation_matrix(rot, 45, 'y');
    b->transform(rot);
    // The cube's corner (1, 1) in the xz plane has length √2, and after 45° about y it lies on an
    // axis, so the x and z extents become ±√2 while y stays ±1.
    float half = std::sqrt(2.0f);
    expect_aabb(b.get(), {-half, -1, -half}, {half, 1, half}, "45 degrees about y");
    // Corners stay in step with the new extremes.
    expect_point(b->corners[6], -half, -1, -half, "corner 6");

    // Starts from centre (1, 0, 0) with radius 2.
    auto s = ball(1, 0, 0, 2);
    matrix scale, move, m;
    make_scaling_matrix(scale, 1, 3, 2);
    make_translation_matrix(move, 0, 10, 0);
    // The expected centre (1, 10, 0) shows that the scale acts first: (1, 0, 0) scaled stays (1,
    // 0, 0), then the move adds 10 to y.
    multiply_matrices(m, move, scale);
    s->transform(m);
    expect_point(s->centre, 1, 10, 0, "sphere centre");
    EXPECT_NEAR(s->radius, 6, 1e-5);

    // A transform must not turn an undefined volume into a defined one, for spheres or boxes.
    auto empty = ball(0, 0, 0, 0);
    empty->transform(m);
    EXPECT_FALSE(empty->is_defined());
    auto empty_b = empty_box();
    empty_b->transform(m);
    EXPECT_FALSE(empty_b->is_defined());
}

// Intersection depends on which volume asks. near_corner's box spans 0.7 to 2.5 on each axis and
// so overlaps the unit box. But the box point closest to its centre is (1, 1, 1), at √1.08 ≈ 1.04,
// beyond its radius of 0.9.
TEST(BoundingVolume, VolumeAgainstVolume)
{
    auto unit = box(0, 0, 0, 1, 1, 1);
    auto touching = box(1, 0, 0, 2, 1, 1);
    auto apart = box(1.01f, 0, 0, 2, 1, 1);
    auto empty = empty_box();
    // Near the box's corner: its AABB overlaps the box, the sphere itself does not.
    auto near_corner = ball(1.6f, 1.6f, 1.6f, 0.9f);
    auto empty_ball = ball(0.5f, 0.5f, 0.5f, 0);
    struct Case {
        const char* name;
        const s_bounding_volume* a;
        const s_bounding_volume* b;
        bool hit;
    } cases[] = {
        {"touching boxes", unit.get(), touching.get(), true},
        {"separated boxes", unit.get(), apart.get(), false},
        {"undefined other box", unit.get(), empty.get(), false},
        {"undefined self box", empty.get(), unit.get(), false},
        {"box tests a sphere by its box", unit.get(), near_corner.get(), true},
        {"sphere tests a box by its closest point", near_corner.get(), unit.get(), false},
        {"undefined sphere", empty_ball.get(), unit.get(), false},
        {"box against an undefined sphere", unit.get(), empty_ball.get(), false},
    };
    // Each case calls a's method with b, so swapping the pair can change the answer.
    for (const Case& c : cases) EXPECT_EQ(c.a->intersect_with_bounding_volume(c.b), c.hit) << c.name;

    // The shared sphere behaves like a real one, query after query.
    EXPECT_TRUE(s_bounding_volume_intersect_with_sphere(unit.get(), {{1.6f, 1.6f, 1.6f}, 0.9f}));
    // Centres (1.6, 1.6, 1.6) and (0.5, 0.5, 0.5) lie √3.63 ≈ 1.905 apart. Radii 0.9 + 0.5 = 1.4
    // miss, and 0.9 + 1.1 = 2.0 hit.
    EXPECT_FALSE(s_bounding_volume_intersect_with_sphere(near_corner.get(), {{0.5f, 0.5f, 0.5f}, 0.5f}));
    EXPECT_TRUE(s_bounding_volume_intersect_with_sphere(near_corner.get(), {{0.5f, 0.5f, 0.5f}, 1.1f}));
}

// A ray here is a start point and a displacement, and counts only from the start to start +
// displacement. "Stops short" runs from x = -3 to x = -1, so it never reaches the box.
TEST(BoundingVolume, SegmentsAgainstBoxes)
{
    auto b = box(0, 0, 0, 1, 1, 1);
    auto empty = empty_box();
    struct Case {
        const char* name;
        const s_bounding_box* bv;
        ray r;
        bool hit;
    } cases[] = {
        {"through the middle", b.get(), {{-1, 0.5f, 0.5f}, {3, 0, 0}}, true},
        {"ends inside", b.get(), {{-1, 0.5f, 0.5f}, {1.5f, 0, 0}}, true},
        {"starts inside", b.get(), {{0.5f, 0.5f, 0.5f}, {5, 5, 5}}, true},
        {"stops short of the box (its extension would hit)", b.get(), {{-3, 0.5f, 0.5f}, {2, 0, 0}}, false},
        {"entirely beyond the max-y face", b.get(), {{-1, 2, 0.5f}, {3, 0, 0}}, false},
        {"diagonal clipped by two faces, then misses", b.get(), {{-1, 0.8f, 0.5f}, {1.5f, 1.5f, 0}}, false},
        {"diagonal through a corner region", b.get(), {{-0.5f, -0.5f, 0.5f}, {2, 2, 0}}, true},
        {"grazing along a face", b.get(), {{-1, 1, 0.5f}, {3, 0, 0}}, true},
        {"empty segment inside", b.get(), {{0.5f, 0.5f, 0.5f}, {0, 0, 0}}, true},
        {"empty segment outside", b.get(), {{2, 0.5f, 0.5f}, {0, 0, 0}}, false},
        {"undefined box", empty.get(), {{-1, 0, 0}, {2, 0, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bv->intersect_with_ray(c.r), c.hit) << c.name;
}

// The t = 1.1 case starts at x = -2.1 and reaches the surface at x = -1 only after its whole
// length of 1, so it misses.
TEST(BoundingVolume, SegmentsAgainstSpheres)
{
    auto s = ball(0, 0, 0, 1);
    auto empty = ball(0, 0, 0, 0);
    struct Case {
        const char* name;
        const s_bounding_sphere* bv;
        ray r;
        bool hit;
    } cases[] = {
        {"crosses", s.get(), {{-2, 0, 0}, {4, 0, 0}}, true},
        {"line meets it at t = 1.1", s.get(), {{-2.1f, 0, 0}, {1, 0, 0}}, false},
        {"line meets it only behind the start", s.get(), {{2, 0, 0}, {1, 0, 0}}, true},
        {"starts inside", s.get(), {{0.5f, 0, 0}, {10, 0, 0}}, true},
        {"passes beside", s.get(), {{-2, 1.5f, 0}, {4, 0, 0}}, false},
        {"empty segment outside", s.get(), {{2, 0, 0}, {0, 0, 0}}, false},
        {"undefined sphere", empty.get(), {{-2, 0, 0}, {4, 0, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bv->intersect_with_ray(c.r), c.hit) << c.name;
}

// The box's sphere is centred at the origin with radius √(1 + 4 + 9) = √14 ≈ 3.74, so every corner
// lies on it.
TEST(BoundingVolume, ReportedPoints)
{
    auto b = box(-1, -2, -3, 1, 2, 3);
    sphere bs = b->get_bounding_sphere();
    expect_point(bs.centre, 0, 0, 0, "box sphere centre");
    for (const point& c : b->corners) {
        vector d = subtract_points(c, bs.centre);
        EXPECT_NEAR(std::sqrt(dot_product(d, d)), bs.radius, 1e-5) << "the sphere passes through every corner";
    }

    point out;
    // The closest point clamps each coordinate into the box: (5, -5, 0) becomes (1, -2, 0), and a
    // point inside comes back unchanged.
    b->get_closest_point(&out, {0.5f, 0.5f, 0.5f});
    expect_point(out, 0.5f, 0.5f, 0.5f, "closest: inside");
    b->get_closest_point(&out, {5, -5, 0});
    expect_point(out, 1, -2, 0, "closest: outside");
    // From a point next to corner 0, the farthest is the opposite corner 7, (-1, -2, 3).
    b->get_farthest_point(&out, {0.9f, 1.9f, -2.9f});
    expect_point(out, -1, -2, 3, "farthest from near corner 0");
    // From the centre all eight corners are equally far; corner 0 must win the tie.
    b->get_farthest_point(&out, {0, 0, 0});
    expect_point(out, 1, 2, -3, "ties go to corner 0");

    auto s = ball(1, 1, 1, 2);
    // The sphere's closest and farthest points lie along the line from the centre through the
    // query point. From (1, 5, 1) the direction is +y, giving (1, 3, 1) and (1, -1, 1).
    s->get_closest_point(&out, {1, 1, 1.5f});
    expect_point(out, 1, 1, 1.5f, "sphere closest: inside");
    s->get_closest_point(&out, {1, 5, 1});
    expect_point(out, 1, 3, 1, "sphere closest: outside");
    s->get_farthest_point(&out, {1, 5, 1});
    expect_point(out, 1, -1, 1, "sphere farthest");
    // From the centre itself there is no direction, yet the result must still lie on the surface
    // at distance 2.
    s->get_farthest_point(&out, {1, 1, 1});
    vector d = subtract_points(out, s->centre);
    EXPECT_NEAR(std::sqrt(dot_product(d, d)), 2, 1e-5) << "farthest from the centre is on the surface, not NaN";
}

namespace {
// A frustum made of axis planes around [-10, 10]^3, with the box test of the scene pass.
frustum_clip cube_clip(const point& lo, const point& hi)
{
    // Six planes with axis normals and d = -10, and a positive distance counts as outside. For the
    // (1, 0, 0) plane, that is x beyond 10.
    const plane planes[6] = {{-1, 0, 0, -10}, {1, 0, 0, -10},  {0, -1, 0, -10},
                             {0, 1, 0, -10},  {0, 0, -1, -10}, {0, 0, 1, -10}};
    frustum_clip result = frustum_clip::inside;
    for (const plane& p : planes) {
        // For each plane, nearest is the box corner lowest along the normal and farthest the
        // highest. If even nearest is outside, the whole box is.
        point nearest{p.nx > 0 ? lo.x : hi.x, p.ny > 0 ? lo.y : hi.y, p.nz > 0 ? lo.z : hi.z};
        point farthest{p.nx > 0 ? hi.x : lo.x, p.ny > 0 ? hi.y : lo.y, p.nz > 0 ? hi.z : lo.z};
        if (distance_to_plane(p, nearest) > 0) return frustum_clip::outside;
        // For a box spanning x from 9 to 11, nearest x = 9 is inside and farthest x = 11 is
        // outside, so the result is partly_inside.
        if (distance_to_plane(p, farthest) > 0) result = frustum_clip::partly_inside;
    }
    return result;
}
}

TEST(BoundingVolume, FrustumTestGoesThroughTheInstalledClip)
{
    auto inside = box(-1, -1, -1, 1, 1, 1);
    auto across = box(9, 0, 0, 11, 1, 1);
    auto beyond = ball(20, 0, 0, 5);
    auto empty_ball = ball(0, 0, 0, 0);
    // With no clip function installed yet, every volume reports inside, even one far from the
    // cube.
    EXPECT_EQ(beyond->intersect_with_view_frustum(), frustum_clip::inside) << "no frustum: everything is inside";
    // Installs cube_clip as a scene hook. Spheres are tested by their box: the sphere at x = 20
    // with radius 5 spans 15 to 25, all past 10.
    scene_set_hooks({.clip_to_frustum = cube_clip});
    EXPECT_EQ(inside->intersect_with_view_frustum(), frustum_clip::inside);
    EXPECT_EQ(across->intersect_with_view_frustum(), frustum_clip::partly_inside);
    EXPECT_EQ(beyond->intersect_with_view_frustum(), frustum_clip::outside);
    // This sphere's box spans x from 9 to 19 and crosses the x = 10 plane.
    EXPECT_EQ(ball(14, 0, 0, 5)->intersect_with_view_frustum(), frustum_clip::partly_inside) << "sphere by its box";
    EXPECT_EQ(empty_ball->intersect_with_view_frustum(), frustum_clip::outside) << "an empty sphere is never seen";
    // Clears the hooks again, so tests that run later see no frustum.
    scene_set_hooks({});
}

// Checks the class entries the script side shows, and copying into a script container through the
// C++ copy method.
TEST(BoundingVolume, ClassesAndCopiesThroughScripts)
{
    zv_test::objsys_interp();
    auto r = zv_test::eval(
        "list [objget :classes:s_bounding_volume description] [objget :classes:s_bounding_box description]"
        " [objget :classes:s_bounding_sphere ancestor]");
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, "{Virtual base class for bounding volumes} {Bounding box class} :classes:s_bounding_volume");
    r = zv_test::eval("objnew s_bounding_volume : bvx");
    // s_bounding_volume has a class entry, but objnew on it must fail.
    EXPECT_FALSE(r.ok) << "the abstract base cannot be created";

    ASSERT_TRUE(zv_test::eval("objnew s_container : bvcopies").ok);
    s_object* parent = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":bvcopies", &parent));
    auto b = box(1, 2, 3, 4, 5, 6);
    auto s = ball(1, 2, 3, 4);
    // copy returns a base pointer, and dynamic_cast checks that each copy keeps its derived type.
    auto* bc = dynamic_cast<s_bounding_box*>(b->copy(parent->as_container(), "b"));
    auto* sc = dynamic_cast<s_bounding_sphere*>(s->copy(parent->as_container(), "s"));
    ASSERT_NE(bc, nullptr);
    ASSERT_NE(sc, nullptr);
    expect_aabb(bc, {1, 2, 3}, {4, 5, 6}, "copied box");
    expect_point(bc->corners[7], 1, 2, 6, "copied corners");
    // A copied sphere's box is its centre ± radius: (1, 2, 3) ± 4 gives (-3, -2, -1) to (5, 6, 7).
    expect_aabb(sc, {-3, -2, -1}, {5, 6, 7}, "copied sphere");
    // The copies are not in smart pointers; the script deletes their :bvcopies container, then
    // name_table_problem must report nothing.
    r = zv_test::eval("list [objexists :bvcopies:b] [objexists :bvcopies:s]; objdel :bvcopies");
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(zv_test::name_table_problem(), "");
}
