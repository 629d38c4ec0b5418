// Vector algebra: the geometry value types every subsystem shares.
//
// Points, vectors, planes, rays, spheres and quaternions are small records of
// single-precision floats passed by value; the matrix alone holds doubles, laid
// out column by column exactly as glLoadMatrixd expects (m[col][row]), so a
// matrix goes to OpenGL as &m[0][0] without transposing. Points are column
// vectors multiplied on the right: multiply_matrices(ret, a, b) gives a·b,
// which applies b first. Rotation constructors take degrees; Euler angles come
// back in radians; rotations are right-handed.
//
// Operations take and return values; matrix operations write their first
// argument, which may alias an input. Nothing here has state or allocates,
// and nothing needs OpenGL.
#pragma once

struct point {
    float x, y, z;
};

struct vector {
    float x, y, z;
};

struct point2d {
    float x, y;
};

struct index2d {
    int i, j;
};

// The plane n·p + d = 0, with n of unit length.
struct plane {
    float nx, ny, nz, d;
};

struct ray {
    point pt;
    vector vec;
};

struct sphere {
    point centre;
    float radius;
};

// Vector part first, scalar part last; rotations use unit quaternions.
struct quaternion {
    float x, y, z, w;
};

// An RGBA colour with components in [0, 1].
struct colour {
    float r, g, b, a;
};

// Three corners with texture coordinates, for the triangle cutter.
struct triangle {
    point p[3];
    point2d t[3];
};

// Sixteen doubles, m[i][j] = column i, row j; the translation is m[3][0..2].
struct matrix {
    double m[4][4];
    double* operator[](int col) { return m[col]; }
    const double* operator[](int col) const { return m[col]; }
    // The sixteen entries in the order glLoadMatrixd reads them.
    const double* data() const { return &m[0][0]; }
    double* data() { return &m[0][0]; }
};

inline constexpr double ZV_DEG_TO_RAD = 0.017453292519943295;

// ---- Construction ----------------------------------------------------------

// A vector from its components.
inline vector make_vector(float x, float y, float z) { return {x, y, z}; }

// ---- Vector arithmetic -----------------------------------------------------

// a·b.
inline float dot_product(vector a, vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// s·v.
inline vector scale_vector(float s, vector v) { return {s * v.x, s * v.y, s * v.z}; }
// a + b.
inline vector add_vectors(vector a, vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// a − b.
inline vector subtract_vectors(vector a, vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// p + v.
inline point move_point(point p, vector v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
// The vector p1 − p2.
inline vector subtract_points(point p1, point p2) { return {p1.x - p2.x, p1.y - p2.y, p1.z - p2.z}; }
// p − v.
inline point point_minus_vector(point p, vector v) { return {p.x - v.x, p.y - v.y, p.z - v.z}; }
// a × b (right-handed).
inline vector cross_product(vector a, vector b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v − (v·n)·n: the part of v in the plane with unit normal n.
inline vector project_into_plane(vector n, vector v) { return subtract_vectors(v, scale_vector(dot_product(v, n), n)); }

// Scales *v to unit length without intermediate overflow and returns its former
// length; a vector too small to matter against 1 is left as it is and 0 returned.
float normalize_vector(vector* v);

// ---- Transforms ------------------------------------------------------------

// The affine image of p: 3×3 part and translation.
inline point transform_point(const matrix& m, point p)
{
    return {float(m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0]),
            float(m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1]),
            float(m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2])};
}
// The image of v under the 3×3 part only.
inline vector transform_vector(const matrix& m, vector v)
{
    return {float(m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z),
            float(m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z),
            float(m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z)};
}
// n times the transpose of the 3×3 part; given an object's inverse matrix it
// transforms that object's normals. Note the argument order.
inline vector transform_normal(vector n, const matrix& m)
{
    return {float(n.x * m[0][0] + n.y * m[0][1] + n.z * m[0][2]),
            float(n.x * m[1][0] + n.y * m[1][1] + n.z * m[1][2]),
            float(n.x * m[2][0] + n.y * m[2][1] + n.z * m[2][2])};
}

// Solves (3×3 part of m)·out = v; returns gauss's status (0 success, 1 singular).
int p_transform_vector_by_inverse(vector* out, const matrix& m, const vector* v);

// ---- Planes, rays and spheres ----------------------------------------------

// Signed distance n·p + d of p from the plane.
inline float distance_to_plane(plane s, point p) { return s.nx * p.x + s.ny * p.y + s.nz * p.z + s.d; }

// The common point of three planes in *p; false (and *p untouched) when they have none.
bool intersect_planes(plane s1, plane s2, plane s3, point* p);

// The parameter *t where the ray meets the plane; false when it runs exactly parallel.
bool ray_intersect_plane(plane s, ray r, float* t);

// Intersections of the ray with the sphere: 0 none, 1 tangent (t[0]),
// 2 crossing (t[0] the larger parameter, t[1] the smaller).
int ray_intersect_sphere(ray r, sphere s, float t[2]);

// True when p lies strictly inside the sphere.
bool point_in_sphere(point p, sphere s);

// ---- Matrices --------------------------------------------------------------

// m = identity.
void make_identity_matrix(matrix& m);
// dst = src.
void matrix_cp(matrix& dst, const matrix& src);
// True only when all sixteen entries are exactly equal.
bool matrix_cmp(const matrix& a, const matrix& b);
// ret = a·b (b applied first); ret may be a or b.
void multiply_matrices(matrix& ret, const matrix& a, const matrix& b);
// ret = transpose of m; ret may be m.
void transpose_matrix(matrix& ret, const matrix& m);
// The identity with translation (x, y, z).
void make_translation_matrix(matrix& m, double x, double y, double z);
// The diagonal matrix (x, y, z, 1).
void make_scaling_matrix(matrix& m, double x, double y, double z);
// Rotation by angle degrees about axis 'x', 'y' or 'z'; any other axis gives the identity.
void make_rotation_matrix(matrix& m, double angle, char axis);
// Rotation by angle degrees about the unit vector u.
void make_rotation_about_vector_matrix(matrix& m, vector u, double angle);
// m has columns w1, w2, w3; inv is its transpose (its inverse for an orthonormal basis).
void make_change_of_basis_matrix(matrix& m, matrix& inv, vector w1, vector w2, vector w3);
// The Euler angles (radians) of a rotation matrix, as x, y, z of the result.
vector extract_euler_angles_from_matrix(const matrix& m);
// Reflection in the plane through p with unit normal n.
void p_make_reflect_in_plane_matrix(matrix& m, const vector* n, const point* p);

// ---- Quaternions -----------------------------------------------------------

// The Hamilton product q·r.
quaternion multiply_quaternions(quaternion q, quaternion r);
// q + r, componentwise.
inline quaternion add_quaternions(quaternion q, quaternion r) { return {q.x + r.x, q.y + r.y, q.z + r.z, q.w + r.w}; }
// s·q.
inline quaternion scale_quaternion(float s, quaternion q) { return {s * q.x, s * q.y, s * q.z, s * q.w}; }
// q with its vector part negated.
inline quaternion quaternion_conjugate(quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
// Divides *q by its length and returns that length; a zero quaternion stays as it is and 0 is returned.
float normalize_quaternion(quaternion* q);
// The rotation matrix of the unit quaternion q (no translation).
void make_matrix_from_quaternion(matrix& m, quaternion q);
// The unit quaternion of the rotation part of m.
quaternion make_quaternion_from_matrix(const matrix& m);
// The shortest rotation taking unit vector u onto unit vector v.
quaternion make_rotation_quaternion(vector u, vector v);
// Rotation by angle degrees about the unit vector u.
quaternion make_rotation_about_vector_quaternion(vector u, double angle);
// Spherical interpolation along the shorter arc (t = 0 gives q1); not renormalised.
quaternion interpolate_quaternions(quaternion q1, quaternion q2, float t);
// v rotated by the unit quaternion q.
vector rotate_vector(quaternion q, vector v);

// ---- Triangles -------------------------------------------------------------

// The point and texture coordinate a fraction of the way from corner `from` to corner `to`.
void cut_line(const triangle* tri, int from, int to, float fraction, point* p, point2d* t);

// Cuts tri by the plane through plane_point with normal plane_normal. Returns
// the number of pieces (1: uncut, 2 or 3), written to tri, out1 and out2 in turn.
int cut_triangle(triangle* tri, triangle* out1, triangle* out2, point plane_point, vector plane_normal);

// ---- Other -----------------------------------------------------------------

// A uniform number in [0, 1) from the C library's generator; never 1, even as a float.
float frand();

// Splits t seconds into whole minutes, seconds within the minute and hundredths.
void get_time_components(float t, int* minutes, int* seconds, int* hundredths);
