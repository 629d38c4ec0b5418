// Matrix and quaternion conventions: the layout OpenGL reads, rotation
// directions in degrees, products applying the right factor first, and round
// trips between quaternions, matrices and Euler angles.
#include "math/alglib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr float TOL = 1e-5f;

void expect_vec(vector got, vector want, float tol = TOL)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Compares all 16 entries, reporting the first index pair that differs.
void expect_matrix_near(const matrix& a, const matrix& b, double tol = 1e-6)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "entry [" << i << "][" << j << "]";
}

// Normalizing four independent normal samples gives a direction spread evenly over the unit
// sphere, here used as random rotations.
quaternion random_unit_quaternion(std::mt19937& rng)
{
    std::normal_distribution<float> g;
    quaternion q = {g(rng), g(rng), g(rng), g(rng)};
    normalize_quaternion(&q);
    return q;
}

vector random_unit_vector(std::mt19937& rng)
{
    std::normal_distribution<float> g;
    vector v = {g(rng), g(rng), g(rng)};
    normalize_vector(&v);
    return v;
}

// The axis is one letter; 'q' is not one of x, y and z.
struct AxisRotationCase {
    char axis;
    double degrees;
    vector in;
    vector out;
};

// Right-handed and counter-clockwise seen from the tip of the axis.
const AxisRotationCase kAxisRotations[] = {
    {'z', 90, {1, 0, 0}, {0, 1, 0}}, {'z', -90, {1, 0, 0}, {0, -1, 0}},  {'x', 90, {0, 1, 0}, {0, 0, 1}},
    {'y', 90, {0, 0, 1}, {1, 0, 0}}, {'y', 180, {1, 2, 3}, {-1, 2, -3}}, {'q', 90, {1, 2, 3}, {1, 2, 3}},
};

}  // namespace

// Each case is checked twice, through the lettered-axis matrix and through the axis-vector matrix;
// 'q' has no vector form and is expected to leave every vector unchanged.
TEST(MatrixConventions, AxisRotationsTurnCounterClockwiseInDegrees)
{
    for (const auto& c : kAxisRotations) {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.degrees);
        matrix m;
        make_rotation_matrix(m, c.degrees, c.axis);
        expect_vec(transform_vector(m, c.in), c.out);
        // Rotating about a unit vector along the axis gives the same turn.
        if (c.axis != 'q') {
            vector u = {c.axis == 'x' ? 1.f : 0.f, c.axis == 'y' ? 1.f : 0.f, c.axis == 'z' ? 1.f : 0.f};
            matrix r;
            make_rotation_about_vector_matrix(r, u, c.degrees);
            expect_vec(transform_vector(r, c.in), c.out);
        }
    }
    matrix id, q;
    make_identity_matrix(id);
    make_rotation_matrix(q, 37, 'q');
    // Any angle about the unknown axis 'q' yields the identity matrix.
    EXPECT_TRUE(matrix_cmp(q, id));
}

TEST(MatrixConventions, LayoutTranslationAndProductOrderMatchOpenGL)
{
    matrix t, r, tr;
    make_translation_matrix(t, 10, 20, 30);
    EXPECT_EQ(t.data()[12], 10.0);  // glLoadMatrixd reads the translation from elements 12..14
    EXPECT_EQ(t.data()[14], 30.0);
    // Vectors ignore translation; only points are moved by it.
    expect_vec(transform_vector(t, {1, 2, 3}), {1, 2, 3});

    make_rotation_matrix(r, 90, 'z');
    // (1,0,0) is first turned to (0,1,0) and then moved by (10,20,30), giving (10,21,30).
    multiply_matrices(tr, t, r);  // rotate first, then translate
    point p = transform_point(tr, {1, 0, 0});
    expect_vec({p.x, p.y, p.z}, {10, 21, 30});

    // The result may alias an input.
    matrix want, a = t;
    multiply_matrices(want, t, r);
    // In-place products and transposes must match the results written to a separate matrix.
    multiply_matrices(a, a, r);
    EXPECT_TRUE(matrix_cmp(a, want));
    matrix tt;
    transpose_matrix(tt, want);
    transpose_matrix(want, want);
    EXPECT_TRUE(matrix_cmp(tt, want));
}

TEST(MatrixConventions, DegenerateAxisFallsBackToSignedXRotation)
{
    matrix m, want;
    // An axis along −x is handled as a turn about +x with the angle's sign flipped.
    make_rotation_about_vector_matrix(m, {-1, 0, 0}, 90);
    make_rotation_matrix(want, -90, 'x');
    EXPECT_TRUE(matrix_cmp(m, want));
}

TEST(MatrixConventions, GeneralAxisRotationAgreesWithQuaternion)
{
    std::mt19937 rng(7);
    // 50 random axes, with angles anywhere in (−360, 360), must give the same matrix from both
    // constructions.
    for (int n = 0; n < 50; ++n) {
        vector u = random_unit_vector(rng);
        double deg = std::uniform_real_distribution<double>(-360, 360)(rng);
        matrix m, from_q;
        make_rotation_about_vector_matrix(m, u, deg);
        make_matrix_from_quaternion(from_q, make_rotation_about_vector_quaternion(u, deg));
        expect_matrix_near(m, from_q, 1e-5);
        expect_vec(transform_vector(m, u), u);  // the axis stays put
    }
}

TEST(MatrixConventions, ReflectionChangeOfBasisAndNormals)
{
    matrix refl;
    vector n = {0, 1, 0};
    point on = {5, 2, -1};
    // The plane through (5,2,−1) with normal (0,1,0) is y = 2; y = 5 lies 3 above it and maps to
    // −1.
    p_make_reflect_in_plane_matrix(refl, &n, &on);
    point p = transform_point(refl, {1, 5, 3});
    expect_vec({p.x, p.y, p.z}, {1, -1, 3});

    // An orthonormal basis: m sends the unit axes to w1..w3 and inv undoes it.
    vector w1 = {0, 0, -1}, w2 = {1, 0, 0}, w3 = {0, -1, 0};
    matrix m, inv, prod, id;
    // m sends the axes to w1, w2 and w3; for this orthonormal basis, inv·m is expected to be the
    // identity.
    make_change_of_basis_matrix(m, inv, w1, w2, w3);
    expect_vec(transform_vector(m, {1, 0, 0}), w1);
    expect_vec(transform_vector(m, {0, 0, 1}), w3);
    multiply_matrices(prod, inv, m);
    make_identity_matrix(id);
    expect_matrix_near(prod, id);

    // Under non-uniform scaling a normal transformed with the inverse stays
    // perpendicular to the transformed surface.
    matrix s, s_inv;
    // The tangent (1,−1,0) becomes (4,−1,0), and the normal (1,1,0) through the inverse becomes
    // (0.25,1,0); 4·0.25 − 1 = 0.
    make_scaling_matrix(s, 4, 1, 1);
    make_scaling_matrix(s_inv, 0.25, 1, 1);
    vector tangent = transform_vector(s, {1, -1, 0});
    vector normal = transform_normal({1, 1, 0}, s_inv);
    EXPECT_NEAR(dot_product(tangent, normal), 0.0f, TOL);
}

TEST(MatrixConventions, TransformByInverseSolvesAndReportsSingular)
{
    matrix rot, sc, m;
    make_rotation_matrix(rot, 30, 'y');
    make_scaling_matrix(sc, 2, 3, 0.5);
    multiply_matrices(m, rot, sc);
    vector v = {1, -2, 4}, out;
    // A result of 0 means out solves m·out = v; the looser tolerance allows for the 0.5 scale.
    ASSERT_EQ(p_transform_vector_by_inverse(&out, m, &v), 0);
    expect_vec(transform_vector(m, out), v, 1e-4f);

    // A zero y scale makes the matrix singular: the call returns 1 and leaves the output
    // untouched.
    make_scaling_matrix(sc, 1, 0, 1);
    vector untouched = {7, 7, 7};
    EXPECT_EQ(p_transform_vector_by_inverse(&untouched, sc, &v), 1);
    expect_vec(untouched, {7, 7, 7});
}

TEST(QuaternionRoundTrip, MatrixAndBackOverRandomRotations)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 200; ++n) {
        quaternion q = random_unit_quaternion(rng);
        matrix m, m2;
        make_matrix_from_quaternion(m, q);
        quaternion back = make_quaternion_from_matrix(m);
        // back may equal −q; matching the sign through the dot product first lets the components
        // be compared directly.
        float sign = (q.x * back.x + q.y * back.y + q.z * back.z + q.w * back.w) < 0 ? -1.f : 1.f;
        EXPECT_NEAR(sign * back.x, q.x, 1e-5);
        EXPECT_NEAR(sign * back.y, q.y, 1e-5);
        EXPECT_NEAR(sign * back.z, q.z, 1e-5);
        EXPECT_NEAR(sign * back.w, q.w, 1e-5);
        make_matrix_from_quaternion(m2, back);
        expect_matrix_near(m, m2, 1e-5);

        vector v = random_unit_vector(rng);
        expect_vec(rotate_vector(q, v), transform_vector(m, v));
    }
}

TEST(QuaternionRoundTrip, HalfTurnsTakeTheNegativeTraceBranches)
{
    // Trace −1: each of x, y, z can be the largest diagonal entry.
    for (vector axis : {vector{1, 0, 0}, vector{0, 1, 0}, vector{0, 0, 1}}) {
        matrix m;
        // A half turn has trace 1 + 2·cos 180° = −1, and the expected quaternion is the axis with
        // w = 0, up to sign.
        make_rotation_about_vector_matrix(m, axis, 180);
        quaternion q = make_quaternion_from_matrix(m);
        EXPECT_NEAR(std::fabs(q.x), axis.x, 1e-6);
        EXPECT_NEAR(std::fabs(q.y), axis.y, 1e-6);
        EXPECT_NEAR(std::fabs(q.z), axis.z, 1e-6);
        EXPECT_NEAR(q.w, 0.0f, 1e-6);
    }
}

TEST(EulerAngles, InvertTheZXYConstructionInRadians)
{
    std::mt19937 rng(3);
    // Pitch stays within ±80°, away from ±90°, where the other two angles can no longer be told
    // apart.
    std::uniform_real_distribution<double> deg(-170, 170), pitch(-80, 80);
    for (int n = 0; n < 100; ++n) {
        double ax = pitch(rng), ay = deg(rng), az = deg(rng);
        matrix rx, ry, rz, m;
        make_rotation_matrix(rx, ax, 'x');
        make_rotation_matrix(ry, ay, 'y');
        make_rotation_matrix(rz, az, 'z');
        // The matrix is built as rz·rx·ry, and the angles come back in radians.
        multiply_matrices(m, rz, rx);
        multiply_matrices(m, m, ry);
        vector e = extract_euler_angles_from_matrix(m);
        EXPECT_NEAR(e.x, ax * ZV_DEG_TO_RAD, 1e-5);
        EXPECT_NEAR(e.y, ay * ZV_DEG_TO_RAD, 1e-5);
        EXPECT_NEAR(e.z, az * ZV_DEG_TO_RAD, 1e-5);
    }
}

TEST(EulerAngles, EntryPastOneStaysFinite)
{
    // A matrix from a slightly long quaternion: m[1][2] exceeds 1.
    matrix m;
    // This quaternion is slightly longer than 1; an inverse sine of a value past 1 would not be
    // finite, yet the test expects x to come out as π/2, as it would for exactly 1.
    make_matrix_from_quaternion(m, {0.7072f, 0, 0, 0.7072f});
    ASSERT_GT(m[1][2], 1.0);
    vector e = extract_euler_angles_from_matrix(m);
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    EXPECT_NEAR(e.x, M_PI / 2, 1e-6);
}
