// Vectors, quaternion constructions, the linear solver, intersections, the
// triangle cutter and the small helpers, with the degenerate inputs that break
// naive versions: zero and huge vectors, opposite directions, singular systems.
#include "math/alglib.h"
#include "math/gauss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Compares component by component, each within tol.
void expect_vec(vector got, vector want, float tol = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The four-dimensional length; rotation results are expected to be 1 here.
float quat_length(quaternion q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

}  // namespace

TEST(Vectors, NormalizeTable)
{
    struct Case {
        vector in;
        float length;
        vector out;
    };
    // The 1e30 case would overflow if the squares were summed directly (1e60 is far past the float
    // maximum), so the expected length shows the routine avoids that; the zero and 1e-9 vectors
    // both report length 0 and are left as they came in.
    const Case cases[] = {
        {{3, 4, 0}, 5, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, 2, {0, 0, -1}},
        {{1e30f, 1e30f, 1e30f}, 1.7320508e30f, {0.57735026f, 0.57735026f, 0.57735026f}},  // no overflow
        {{0, 0, 0}, 0, {0, 0, 0}},  // degenerate: unchanged, 0
        {{1e-9f, 0, 0}, 0, {1e-9f, 0, 0}},  // too small to matter against 1
    };
    for (const auto& c : cases) {
        vector v = c.in;
        float len = normalize_vector(&v);
        // The tolerance scales with the expected length, so for the degenerate cases it is 0 and
        // the reported length must be exactly 0.
        EXPECT_NEAR(len, c.length, c.length * 1e-6f);
        expect_vec(v, c.out, 1e-6f);
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}

TEST(Vectors, ArithmeticAndProjection)
{
    expect_vec(cross_product({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expect_vec(subtract_vectors({1, 2, 3}, {3, 2, 1}), {-2, 0, 2});
    expect_vec(subtract_points({1, 1, 1}, {0, 2, 4}), {1, -1, -3});
    // (1,2,3) moved by (1,1,1) gives (2,3,4); taking away (2,0,0) leaves (0,3,4).
    point p = point_minus_vector(move_point({1, 2, 3}, {1, 1, 1}), {2, 0, 0});
    expect_vec({p.x, p.y, p.z}, {0, 3, 4});
    // The normal comes first: (3,5,-2) loses its 5 along (0,1,0) and becomes (3,0,-2).
    expect_vec(project_into_plane({0, 1, 0}, {3, 5, -2}), {3, 0, -2});
}

TEST(Quaternions, RotationBetweenVectorsTable)
{
    // diag has length 1 (0.2304 + 0.36 + 0.4096); opposite pairs admit any perpendicular axis,
    // which is where a construction has to choose one.
    const vector diag = {0.48f, -0.6f, 0.64f};
    struct Case {
        vector u, v;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0.6f, 0, 0.8f}},
        {{1, 0, 0}, {1, 0, 0}},  // identical
        {{1, 0, 0}, {-1, 0, 0}},  // opposite, on each axis
        {{0, 1, 0}, {0, -1, 0}},
        {{0, 0, 1}, {0, 0, -1}},
        {diag, {-diag.x, -diag.y, -diag.z}},  // opposite, general: the listed axis is not unit length
        {{0.6f, 0, 0.8f}, {-0.6f, 0, -0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u.x << "," << c.u.y << "," << c.u.z);
        quaternion q = make_rotation_quaternion(c.u, c.v);
        // Each result must be a unit quaternion that carries u exactly onto v.
        EXPECT_NEAR(quat_length(q), 1.0f, 1e-5f);
        expect_vec(rotate_vector(q, c.u), c.v);
    }
    // Identical vectors give w exactly 1; opposite vectors give a half turn, whose w, cos 90°, is
    // exactly 0.
    quaternion same = make_rotation_quaternion({0, 1, 0}, {0, 1, 0});
    EXPECT_EQ(same.w, 1.0f);
    EXPECT_EQ(make_rotation_quaternion({0, 1, 0}, {0, -1, 0}).w, 0.0f);
}

TEST(Quaternions, InterpolationTakesTheShorterArc)
{
    quaternion id = {0, 0, 0, 1};
    quaternion q90 = make_rotation_about_vector_quaternion({0, 0, 1}, 90);
    quaternion q45 = make_rotation_about_vector_quaternion({0, 0, 1}, 45);
    // Halfway between the identity and 90° about z must equal the 45° rotation, in angle and in
    // axis.
    quaternion mid = interpolate_quaternions(id, q90, 0.5f);
    EXPECT_NEAR(mid.z, q45.z, 1e-6f);
    EXPECT_NEAR(mid.w, q45.w, 1e-6f);
    quaternion end = interpolate_quaternions(id, q90, 1.0f);
    EXPECT_NEAR(end.z, q90.z, 1e-6f);

    // q and −q are the same rotation: every t gives q back.
    quaternion q = make_rotation_about_vector_quaternion({0.6f, 0.8f, 0}, 70);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        // q and −q are the same rotation; taking the shorter arc means treating them as one
        // endpoint, so no t moves away from q.
        quaternion r = interpolate_quaternions(q, scale_quaternion(-1, q), t);
        EXPECT_NEAR(r.x, q.x, 1e-6f);
        EXPECT_NEAR(r.w, q.w, 1e-6f);
    }
    // Going from identity to the negated 90° turn still turns by 45° halfway.
    quaternion flipped = interpolate_quaternions(id, scale_quaternion(-1, q90), 0.5f);
    // fabs because the result may come back as either sign of the 45° quaternion.
    EXPECT_NEAR(std::fabs(flipped.w), q45.w, 1e-6f);
}

TEST(Quaternions, ZeroQuaternionNormalizesToDefinedValue)
{
    // A zero quaternion reports length 0 and keeps w at 0 instead of being turned into the
    // identity.
    quaternion z = {0, 0, 0, 0};
    EXPECT_EQ(normalize_quaternion(&z), 0.0f);
    EXPECT_EQ(z.w, 0.0f);
    // (0,0,3,4) has length 5, so z becomes 3/5 = 0.6.
    quaternion q = {0, 0, 3, 4};
    EXPECT_EQ(normalize_quaternion(&q), 5.0f);
    EXPECT_NEAR(q.z, 0.6f, 1e-7f);
}

// gauss takes an n × (n+1) augmented matrix in row-major order, returns 0 when solved and 1 when
// singular, and must leave x untouched (-99) on failure.
TEST(Gauss, SolvesAndReportsSingularSystems)
{
    struct Case {
        const char* name;
        double a[3][4];
        int status;
        double x[3];
    };
    const Case cases[] = {
        {"well posed", {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}}, 0, {2, 3, -1}},
        {"needs a row swap", {{0, 1, 0, 5}, {1, 0, 0, 4}, {0, 0, 1, 6}}, 0, {4, 5, 6}},
        {"first column zero", {{0, 1, 2, 1}, {0, 3, 4, 1}, {0, 5, 6, 1}}, 1, {}},
        {"last pivot zero", {{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 1}}, 1, {}},
        {"dependent rows", {{1, 2, 3, 1}, {2, 4, 6, 2}, {1, 1, 1, 0}}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double a[3][4];
        // The working copy is needed because gauss changes the matrix in place, as
        // PivotTiesKeepTheUpperRow reads back.
        std::copy(&c.a[0][0], &c.a[0][0] + 12, &a[0][0]);
        double x[3] = {-99, -99, -99};
        ASSERT_EQ(gauss(&a[0][0], 3, x), c.status);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], c.status == 0 ? c.x[i] : -99, 1e-12);
    }
}

TEST(Gauss, PivotTiesKeepTheUpperRow)
{
    // Both rows have a leading entry of magnitude 1; the tie keeps row 0 as pivot. The solution of
    // x + y = 3, −x + y = 1 is x = 1, y = 2.
    double a[2][3] = {{1, 1, 3}, {-1, 1, 1}};
    double x[2];
    ASSERT_EQ(gauss(&a[0][0], 2, x), 0);
    EXPECT_EQ(a[0][0], 1.0);  // no swap happened
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 2.0, 1e-12);
}

TEST(Intersections, PlanesRaysAndSpheres)
{
    point p = {9, 9, 9};
    // Planes are (a,b,c,d) with ax + by + cz + d = 0, so these are x = 1, y = 2 and z = −3.
    ASSERT_TRUE(intersect_planes({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, 3}, &p));
    expect_vec({p.x, p.y, p.z}, {1, 2, -3});
    // x = 0, y = 0, x = 1 have no common point.
    p = {9, 9, 9};
    // With no common point the call fails and p keeps its earlier value.
    EXPECT_FALSE(intersect_planes({1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, -1}, &p));
    EXPECT_EQ(p.x, 9.0f);

    float t = -1;
    // t is measured in units of the direction vector: 10 − 2t = 2 gives t = 4, not the distance 8.
    // A ray parallel to the plane fails.
    EXPECT_TRUE(ray_intersect_plane({0, 1, 0, -2}, {{0, 10, 0}, {0, -2, 0}}, &t));
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FALSE(ray_intersect_plane({0, 1, 0, -2}, {{0, 10, 0}, {1, 0, 0}}, &t));
    // The point's y of 7 lies 5 above the plane y = 2.
    EXPECT_EQ(distance_to_plane({0, 1, 0, -2}, {5, 7, 5}), 5.0f);

    sphere s = {{0, 0, 0}, 1};
    float ts[2] = {0, 0};
    // From x = −5 along +x the unit sphere is hit at t = 4 and t = 6; the larger comes first. At y
    // = 1 the ray only touches, at t = 5, and at y = 2 it misses.
    ASSERT_EQ(ray_intersect_sphere({{-5, 0, 0}, {1, 0, 0}}, s, ts), 2);
    EXPECT_FLOAT_EQ(ts[0], 6.0f);  // the larger parameter first
    EXPECT_FLOAT_EQ(ts[1], 4.0f);
    ASSERT_EQ(ray_intersect_sphere({{-5, 1, 0}, {1, 0, 0}}, s, ts), 1);
    EXPECT_FLOAT_EQ(ts[0], 5.0f);
    EXPECT_EQ(ray_intersect_sphere({{-5, 2, 0}, {1, 0, 0}}, s, ts), 0);

    EXPECT_TRUE(point_in_sphere({0.5f, 0, 0}, s));
    EXPECT_FALSE(point_in_sphere({1, 0, 0}, s));  // on the surface is outside
}

namespace {

// Half the magnitude of the cross product of two edges.
float tri_area(const triangle& t)
{
    vector c = cross_product(subtract_points(t.p[1], t.p[0]), subtract_points(t.p[2], t.p[0]));
    return 0.5f * std::sqrt(dot_product(c, c));
}

// -1, 0 or +1: the side of the plane x = 0 the whole triangle lies on (0 when it straddles).
int side(const triangle& t)
{
    // Vertices within 1e-6 of the plane count for neither side; a triangle lying wholly in the
    // plane therefore gets -1.
    bool neg = false, pos = false;
    for (const auto& p : t.p) {
        if (p.x < -1e-6f) neg = true;
        if (p.x > 1e-6f) pos = true;
    }
    return neg && pos ? 0 : (pos ? 1 : -1);
}

}  // namespace

TEST(TriangleCut, PiecesCoverTheOriginalOnOneSideEach)
{
    struct Case {
        const char* name;
        triangle tri;
        int pieces;
    };
    const Case cases[] = {
        {"uncut", {{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}}, 1},
        {"touching a corner", {{{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}}, 1},
        {"through a corner", {{{0, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, {{0, 1}, {0, 0}, {1, 0}}}, 2},
        {"two edges", {{{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {{0, 0}, {1, 0}, {1, 1}}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        triangle pieces[3] = {c.tri, {}, {}};
        // The cutting plane passes through the origin with normal (1,0,0), so it is x = 0;
        // pieces[0] holds the input and receives the first piece.
        int n = cut_triangle(&pieces[0], &pieces[1], &pieces[2], {0, 0, 0}, {1, 0, 0});
        ASSERT_EQ(n, c.pieces);
        float area = 0;
        for (int k = 0; k < n; ++k) {
            area += tri_area(pieces[k]);
            // A piece touching x = 0 only along an edge or at a corner still counts as one-sided,
            // thanks to the tolerance in side.
            if (n > 1) {
                EXPECT_NE(side(pieces[k]), 0) << "piece " << k;
            }
        }
        EXPECT_NEAR(area, tri_area(c.tri), 1e-5f);
    }
}

TEST(TriangleCut, TextureCoordinatesFollowThePosition)
{
    triangle tri = {{{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {{0, 0}, {1, 0}, {1, 1}}};
    point p;
    point2d t;
    // At 0.25 along the edge from (−1,0,0) to (1,0,0), x is −1 + 0.25·2 = −0.5, and the texture
    // coordinate moves the same fraction from (0,0) to (1,0).
    cut_line(&tri, 0, 1, 0.25f, &p, &t);
    EXPECT_FLOAT_EQ(p.x, -0.5f);
    EXPECT_FLOAT_EQ(t.x, 0.25f);
    EXPECT_FLOAT_EQ(t.y, 0.0f);
}

TEST(Helpers, TimeComponentsTable)
{
    struct Case {
        float t;
        int min, sec, hund;
    };
    // Minutes are not wrapped into hours: 3725.25 s is 62 min 5 s 25 hundredths, and 75.5 s is 1
    // min 15 s 50.
    const Case cases[] = {{75.5f, 1, 15, 50}, {0, 0, 0, 0}, {59.99f, 0, 59, 99}, {3725.25f, 62, 5, 25}};
    for (const auto& c : cases) {
        int m = -1, s = -1, h = -1;
        get_time_components(c.t, &m, &s, &h);
        EXPECT_EQ(m, c.min) << c.t;
        EXPECT_EQ(s, c.sec) << c.t;
        EXPECT_EQ(h, c.hund) << c.t;
    }
}

TEST(Helpers, FrandStaysBelowOneAsAFloat)
{
    // The fixed seed keeps the 200000 draws repeatable; the extremes check that the range is
    // actually used near both ends.
    std::srand(12345);
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        // A value close to 1 could round up to 1.0 once stored as a float, which is why the upper
        // bound is checked strictly.
        float f = frand();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}
