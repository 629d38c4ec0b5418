/*
 * Geometry helpers for vectors, planes, rays, spheres, 4×4 matrices, quaternions and triangles,
 * plus a random float and a split of a time into parts. Matrices are indexed [column][row], so a
 * translation sits in m[3][0..2] and multiply_matrices applies a to each column of b. The two 3×3
 * linear systems (transforming by an inverse and meeting three planes) go through gauss on a 3×4
 * augmented double array; the result is written only when gauss returns 0. Quaternions convert to
 * and from matrices, and most rotation helpers expect unit-length axes and quaternions, which
 * normalize_vector and normalize_quaternion produce.
 */
#include "math/alglib.h"

#include "math/gauss.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float AXIS_EPSILON = 1e-6f;

// Index 0 gives x and 1 gives y; any other index gives z.
float& quat_component(quaternion& q, int i) { return i == 0 ? q.x : (i == 1 ? q.y : q.z); }

} // namespace

// ---- Vectors -----------------------------------------------------------------

float normalize_vector(vector* v)
{
    float ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    // A sum too small to change 1.0 in float counts as zero length: v is left as it is and 0 is
    // returned.
    if (1.0f + (ax + ay + az) == 1.0f) return 0.0f;

    // Dividing by the largest component first keeps the squares from overflowing.
    float m, a, b;
    if (ax >= ay && ax >= az) {
        m = ax; a = ay; b = az;
    } else if (ay >= az) {
        m = ay; a = ax; b = az;
    } else {
        m = az; a = ax; b = ay;
    }
    float ra = a / m, rb = b / m;
    // Example (3,4,0): m = 4, ra = 0.75, rb = 0, so len = 4·√1.5625 = 5 and v becomes (0.6,0.8,0).
    float len = m * std::sqrt(1.0f + ra * ra + rb * rb);
    v->x /= len;
    v->y /= len;
    v->z /= len;
    return len;
}

int p_transform_vector_by_inverse(vector* out, const matrix& m, const vector* v)
{
    // Each row holds one row of the upper 3×3 of m (column-major, so m[c][r]) with that component
    // of v, so solving gives M⁻¹v without building the inverse; out is untouched unless the status
    // is 0.
    double a[3][4] = {{m[0][0], m[1][0], m[2][0], v->x},
                      {m[0][1], m[1][1], m[2][1], v->y},
                      {m[0][2], m[1][2], m[2][2], v->z}};
    double x[3];
    int status = gauss(&a[0][0], 3, x);
    if (status == 0) *out = make_vector(float(x[0]), float(x[1]), float(x[2]));
    return status;
}

// ---- Planes, rays and spheres --------------------------------------------------

bool intersect_planes(plane s1, plane s2, plane s3, point* p)
{
    // A plane is n·p + d = 0, so each row reads n·p = −d.
    double a[3][4] = {{s1.nx, s1.ny, s1.nz, -s1.d},
                      {s2.nx, s2.ny, s2.nz, -s2.d},
                      {s3.nx, s3.ny, s3.nz, -s3.d}};
    double x[3];
    if (gauss(&a[0][0], 3, x) != 0) return false;
    *p = {float(x[0]), float(x[1]), float(x[2])};
    return true;
}

bool ray_intersect_plane(plane s, ray r, float* t)
{
    vector n = make_vector(s.nx, s.ny, s.nz);
    float nd = dot_product(n, r.vec);
    if (nd == 0.0f) return false;
    *t = -(dot_product(n, make_vector(r.pt.x, r.pt.y, r.pt.z)) + s.d) / nd;
    return true;
}

int ray_intersect_sphere(ray r, sphere s, float t[2])
{
    vector oc = subtract_points(r.pt, s.centre);
    float a = dot_product(r.vec, r.vec);
    float b = 2.0f * dot_product(r.vec, oc);
    float c = dot_product(oc, oc) - s.radius * s.radius;
    // Roots of a·t² + b·t + c = 0 along the ray. Example: from the origin along (1,0,0) to a
    // sphere at (5,0,0) of radius 1 gives a = 1, b = −10, c = 24 and disc = 4, so t[0] = 6 (far
    // side) and t[1] = 4 (near side).
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return 0;
    if (disc == 0.0f) {
        t[0] = -b / (2.0f * a);
        return 1;
    }
    float root = std::sqrt(disc);
    t[0] = (root - b) / (2.0f * a);
    t[1] = (-b - root) / (2.0f * a);
    return 2;
}

bool point_in_sphere(point p, sphere s)
{
    vector d = subtract_points(p, s.centre);
    // Strict: a point exactly on the surface is outside.
    return std::sqrt(dot_product(d, d)) < s.radius;
}

// ---- Matrices ------------------------------------------------------------------

void make_identity_matrix(matrix& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = (i == j) ? 1.0 : 0.0;
}

void matrix_cp(matrix& dst, const matrix& src) { dst = src; }

bool matrix_cmp(const matrix& a, const matrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a[i][j] != b[i][j]) return false;
    return true;
}

void multiply_matrices(matrix& ret, const matrix& a, const matrix& b)
{
    // Built aside so that ret may alias a or b. Column i of a·b is a applied to column i of b.
    matrix tmp;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            tmp[i][j] = a[0][j] * b[i][0] + a[1][j] * b[i][1] + a[2][j] * b[i][2] + a[3][j] * b[i][3];
    ret = tmp;
}

void transpose_matrix(matrix& ret, const matrix& m)
{
    matrix tmp;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) tmp[i][j] = m[j][i];
    ret = tmp;
}

void make_translation_matrix(matrix& m, double x, double y, double z)
{
    make_identity_matrix(m);
    // The translation goes into the fourth column.
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void make_scaling_matrix(matrix& m, double x, double y, double z)
{
    make_identity_matrix(m);
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

void make_rotation_matrix(matrix& m, double angle, char axis)
{
    make_identity_matrix(m);
    // Rounding to float keeps the result bit-identical for cache comparisons.
    double rad = angle * ZV_DEG_TO_RAD;
    double c = float(std::cos(rad));
    double s = float(std::sin(rad));
    // Any axis other than 'x', 'y' or 'z' leaves the identity. For 'z', column 0 becomes (c,s,0),
    // so a positive angle turns x towards y.
    switch (axis) {
    case 'x':
        m[1][1] = c; m[1][2] = s; m[2][1] = -s; m[2][2] = c;
        break;
    case 'y':
        m[0][0] = c; m[0][2] = -s; m[2][0] = s; m[2][2] = c;
        break;
    case 'z':
        m[0][0] = c; m[0][1] = s; m[1][0] = -s; m[1][1] = c;
        break;
    default:
        break;
    }
}

void make_rotation_about_vector_matrix(matrix& m, vector u, double angle)
{
    // d is the length of u's y-z part; near zero, u lies along x and its sign picks the direction
    // of the turn.
    double d = std::sqrt(double(u.y) * u.y + double(u.z) * u.z);
    if (d < 1e-6) {
        make_rotation_matrix(m, u.x >= 0 ? angle : -angle, 'x');
        return;
    }
    // Axis-angle in closed form; the same rotation as turning u onto z,
    // rotating about z and turning back.
    double rad = angle * ZV_DEG_TO_RAD;
    double c = std::cos(rad), s = std::sin(rad), k = 1.0 - c;
    double x = u.x, y = u.y, z = u.z;
    make_identity_matrix(m);
    // This closed form holds only for a unit-length u; a longer u would scale as well as turn.
    m[0][0] = c + k * x * x;     m[1][0] = k * x * y - s * z; m[2][0] = k * x * z + s * y;
    m[0][1] = k * x * y + s * z; m[1][1] = c + k * y * y;     m[2][1] = k * y * z - s * x;
    m[0][2] = k * x * z - s * y; m[1][2] = k * y * z + s * x; m[2][2] = c + k * z * z;
}

void make_change_of_basis_matrix(matrix& m, matrix& inv, vector w1, vector w2, vector w3)
{
    make_identity_matrix(m);
    const vector cols[3] = {w1, w2, w3};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = cols[i].x;
        m[i][1] = cols[i].y;
        m[i][2] = cols[i].z;
    }
    // The transpose is the inverse only when w1, w2 and w3 are orthonormal.
    transpose_matrix(inv, m);
}

vector extract_euler_angles_from_matrix(const matrix& m)
{
    // Rounding (or a matrix from a not quite unit quaternion) can push the
    // entry past 1; the clamp keeps the angle finite.
    double s = m[1][2];
    // m[1][2] is the sine of the x angle.
    double x = std::atan2(s, std::sqrt(std::max(0.0, 1.0 - s * s)));
    double y, z;
    // When both entries are near zero (x near ±90°), y and z can't be told apart, so y is set to 0
    // and z is read from column 0.
    if (std::fabs(m[1][0]) >= 1e-6 || std::fabs(m[1][1]) >= 1e-6) {
        y = std::atan2(-m[0][2], m[2][2]);
        z = std::atan2(-m[1][0], m[1][1]);
    } else {
        y = 0.0;
        z = std::atan2(m[0][1], m[0][0]);
    }
    return make_vector(float(x), float(y), float(z));
}

void p_make_reflect_in_plane_matrix(matrix& m, const vector* n, const point* p)
{
    double x = n->x, y = n->y, z = n->z;
    double k = 2.0 * (x * p->x + y * p->y + z * p->z);
    // For a unit n the upper 3×3 equals I − 2nnᵀ (for example y²+z²−x² = 1−2x²), and the fourth
    // column moves the plane through p back onto itself by 2(n·p)n.
    m[0][0] = y * y + z * z - x * x; m[1][0] = -2.0 * x * y;          m[2][0] = -2.0 * x * z;
    m[0][1] = -2.0 * x * y;          m[1][1] = x * x + z * z - y * y; m[2][1] = -2.0 * y * z;
    m[0][2] = -2.0 * x * z;          m[1][2] = -2.0 * y * z;          m[2][2] = x * x + y * y - z * z;
    m[3][0] = k * x;
    m[3][1] = k * y;
    m[3][2] = k * z;
    m[0][3] = m[1][3] = m[2][3] = 0.0;
    m[3][3] = 1.0;
}

// ---- Quaternions ---------------------------------------------------------------

quaternion multiply_quaternions(quaternion q, quaternion r)
{
    // Hamilton product with w last; the order matters, as q·r applies r first when used to rotate.
    return {q.w * r.x + r.w * q.x + (q.y * r.z - q.z * r.y), q.w * r.y + r.w * q.y + (q.z * r.x - q.x * r.z),
            q.w * r.z + r.w * q.z + (q.x * r.y - q.y * r.x), q.w * r.w - (q.x * r.x + q.y * r.y + q.z * r.z)};
}

float normalize_quaternion(quaternion* q)
{
    float len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    if (len == 0.0f) return 0.0f;
    q->x /= len;
    q->y /= len;
    q->z /= len;
    q->w /= len;
    return len;
}

void make_matrix_from_quaternion(matrix& m, quaternion q)
{
    double x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1.0 - 2.0 * (y * y + z * z);
    m[0][1] = 2.0 * (x * y + z * w);
    m[0][2] = 2.0 * (x * z - y * w);
    m[1][0] = 2.0 * (x * y - z * w);
    m[1][1] = 1.0 - 2.0 * (x * x + z * z);
    m[1][2] = 2.0 * (y * z + x * w);
    m[2][0] = 2.0 * (x * z + y * w);
    m[2][1] = 2.0 * (y * z - x * w);
    m[2][2] = 1.0 - 2.0 * (x * x + y * y);
    m[0][3] = m[1][3] = m[2][3] = 0.0;
    m[3][0] = m[3][1] = m[3][2] = 0.0;
    m[3][3] = 1.0;
}

quaternion make_quaternion_from_matrix(const matrix& m)
{
    quaternion q;
    double t = m[0][0] + m[1][1] + m[2][2];
    // A positive trace makes w the largest part and √(t+1) safely non-zero.
    if (t > 0.0) {
        double s = std::sqrt(t + 1.0);
        q.w = float(s / 2.0);
        s = 0.5 / s;
        q.x = float((m[1][2] - m[2][1]) * s);
        q.y = float((m[2][0] - m[0][2]) * s);
        q.z = float((m[0][1] - m[1][0]) * s);
        return q;
    }
    static const int next[3] = {1, 2, 0};
    // Otherwise the largest diagonal entry picks the component computed first, which keeps s away
    // from zero; j and k follow it cyclically.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    int j = next[i], k = next[j];
    double s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
    quat_component(q, i) = float(s / 2.0);
    if (s != 0.0) s = 0.5 / s;
    q.w = float((m[j][k] - m[k][j]) * s);
    quat_component(q, j) = float((m[i][j] + m[j][i]) * s);
    quat_component(q, k) = float((m[i][k] + m[k][i]) * s);
    return q;
}

quaternion make_rotation_quaternion(vector u, vector v)
{
    vector a = cross_product(u, v);
    float len = normalize_vector(&a);
    float c = dot_product(u, v);
    if (len >= AXIS_EPSILON) {
        // Half-angle forms: sin(θ/2) = √((1−c)/2) and cos(θ/2) = √((1+c)/2), with c the dot
        // product of the unit vectors u and v; the max guards against rounding below zero.
        float sa = std::sqrt(std::max(0.0f, (1.0f - c) / 2.0f));
        return {a.x * sa, a.y * sa, a.z * sa, std::sqrt(std::max(0.0f, (1.0f + c) / 2.0f))};
    }
    // Parallel vectors in the same direction need no turn.
    if (c > 0.0f) return {0.0f, 0.0f, 0.0f, 1.0f};
    // u and v opposite: a half turn about any axis perpendicular to u. The axis
    // is normalised, or the result would scale as well as turn.
    vector axis;
    // Example u = (1,0,0): u.y is below the threshold, so the axis is (0,0,−1).
    if (std::fabs(u.x) >= AXIS_EPSILON && std::fabs(u.y) >= AXIS_EPSILON)
        axis = make_vector(u.y, -u.x, 0.0f);
    else if (std::fabs(u.x) >= AXIS_EPSILON)
        axis = make_vector(u.z, 0.0f, -u.x);
    else
        axis = make_vector(0.0f, u.z, -u.y);
    normalize_vector(&axis);
    return {axis.x, axis.y, axis.z, 0.0f};
}

quaternion make_rotation_about_vector_quaternion(vector u, double angle)
{
    double half = angle * ZV_DEG_TO_RAD / 2.0;
    float s = float(std::sin(half));
    return {u.x * s, u.y * s, u.z * s, float(std::cos(half))};
}

quaternion interpolate_quaternions(quaternion q1, quaternion q2, float t)
{
    float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // q and −q are the same rotation; flipping q2 makes the blend take the shorter arc.
    if (c < 0.0f) {
        c = -c;
        q2 = scale_quaternion(-1.0f, q2);
    }
    float a = 1.0f - t, b = t;
    // Within 1e-6 of the same rotation sin(omega) is near zero, so the linear weights 1−t and t
    // stay in use. The result is not normalised again.
    if (1.0f - c > 1e-6f) {
        float omega = std::atan2(std::sqrt(1.0f - c * c), c);
        float so = std::sin(omega);
        a = std::sin((1.0f - t) * omega) / so;
        b = std::sin(t * omega) / so;
    }
    return add_quaternions(scale_quaternion(a, q1), scale_quaternion(b, q2));
}

vector rotate_vector(quaternion q, vector v)
{
    quaternion p = {v.x, v.y, v.z, 0.0f};
    // q·p·q* with v as a pure quaternion; this equals a rotation only for a unit q.
    quaternion r = multiply_quaternions(multiply_quaternions(q, p), quaternion_conjugate(q));
    return {r.x, r.y, r.z};
}

// ---- Triangles -----------------------------------------------------------------

void cut_line(const triangle* tri, int from, int to, float fraction, point* p, point2d* t)
{
    const point& a = tri->p[from];
    const point& b = tri->p[to];
    const point2d& ta = tri->t[from];
    const point2d& tb = tri->t[to];
    // fraction 0 gives the corner from, 1 the corner to; the texture coordinates blend the same
    // way.
    float g = 1.0f - fraction;
    *p = {g * a.x + fraction * b.x, g * a.y + fraction * b.y, g * a.z + fraction * b.z};
    *t = {g * ta.x + fraction * tb.x, g * ta.y + fraction * tb.y};
}

namespace {

bool opposite(float a, float b) { return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f); }

// The crossing point of edge from→to, where the interpolated distance is zero.
void cut_edge(const triangle* tri, const float d[3], int from, int to, point* p, point2d* t)
{
    // Example d[from] = 2, d[to] = −1: fraction 2/3, a third of the way back from to.
    cut_line(tri, from, to, d[from] / (d[from] - d[to]), p, t);
}

triangle make_tri(point p0, point2d t0, point p1, point2d t1, point p2, point2d t2)
{
    triangle r;
    r.p[0] = p0; r.t[0] = t0;
    r.p[1] = p1; r.t[1] = t1;
    r.p[2] = p2; r.t[2] = t2;
    return r;
}

} // namespace

int cut_triangle(triangle* tri, triangle* out1, triangle* out2, point plane_point, vector plane_normal)
{
    const triangle src = *tri;
    float d[3];
    // Signed distances of the corners from the plane, in lengths of plane_normal.
    for (int k = 0; k < 3; ++k) d[k] = dot_product(subtract_points(src.p[k], plane_point), plane_normal);

    int cuts = 0;
    for (int k = 0; k < 3; ++k)
        if (opposite(d[k], d[(k + 1) % 3])) ++cuts;
    // No crossing edge: the triangle stays whole and only the return value 1 changes nothing.
    if (cuts == 0) return 1;

    for (int i = 0; i < 3; ++i) {
        int a = (i + 1) % 3, b = (i + 2) % 3;
        // Returns the number of triangles: tri is overwritten, out1 is set for 2 and out2 only for
        // 3.
        if (cuts == 1 && d[i] == 0.0f && opposite(d[a], d[b])) {
            // The plane runs through corner i: split the opposite edge.
            point p; point2d t;
            cut_edge(&src, d, a, b, &p, &t);
            *tri = make_tri(src.p[i], src.t[i], src.p[a], src.t[a], p, t);
            *out1 = make_tri(src.p[i], src.t[i], p, t, src.p[b], src.t[b]);
            return 2;
        }
        // The other two corners share a side, so the quad between them and the two cut points is
        // split into out1 and out2.
        if (cuts == 2 && opposite(d[i], d[a]) && opposite(d[i], d[b])) {
            // Corner i alone on its side: a small triangle there, a quad beyond.
            point pa, pb; point2d ta, tb;
            cut_edge(&src, d, i, a, &pa, &ta);
            cut_edge(&src, d, i, b, &pb, &tb);
            *tri = make_tri(src.p[i], src.t[i], pa, ta, pb, tb);
            *out1 = make_tri(pa, ta, src.p[a], src.t[a], src.p[b], src.t[b]);
            *out2 = make_tri(pa, ta, src.p[b], src.t[b], pb, tb);
            return 3;
        }
    }
    return 1;
}

// ---- Other ---------------------------------------------------------------------

static_assert(RAND_MAX == 2147483647, "frand expects 31 random bits from rand()");

float frand()
{
    // 24 random bits scaled by 2^-24 are exact in a float, so the result stays
    // below 1 even after rounding to single precision.
    return float(std::rand() >> 7) * (1.0f / 16777216.0f);
}

void get_time_components(float t, int* minutes, int* seconds, int* hundredths)
{
    *minutes = int(t * 0.016666668f);
    *seconds = int(t) % 60;
    *hundredths = int(t * 100.0f) % 100;
}
