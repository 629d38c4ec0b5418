/*
 * Keeps the program's one view frustum in file-local state and rebuilds it once per frame.
 * set_frustum_aspect stores the viewport size, and setup_view_frustum then uses it with the option
 * fov. setup_view_frustum builds six unit-normal planes in eye space, carries each into world
 * space through the camera-to-world matrix and stores each plane's octant mask.
 * clip_aabb_to_view_frustum then tests a box against each plane, using that mask to pick just two
 * corners. Until the first setup the stored planes are all zero, and every box counts as inside.
 */
#include "scene/viewfrustum.h"

#include "scene/s_bounding_volume.h"
#include "config/game_config.h"

#include <cmath>

namespace {

// Planes are held in the order near, far, left, right, top, bottom. The aspect stays 4:3 until
// set_frustum_aspect is called, and the distances keep their defaults until the first setup.
struct frustum_state {
    std::array<frustum_plane, NUM_FRUSTUM_PLANES> planes{};
    float near_dist = 0.1f;
    float far_dist = 100.0f;
    int aspect_w = 4;
    int aspect_h = 3;
    bool set_up = false;
};

frustum_state g_frustum;

// The fov option is in degrees and is the full vertical angle, so this is half of it in radians: a
// fov of 60 gives 30°, about 0.5236.
double half_fov_radians() { return getparam_fov() * 0.5 * ZV_DEG_TO_RAD; }

// An eye-space plane carried into world space: the point -d·n moves as a point, n as a direction.
plane to_world(const matrix& inv_view_mat, plane eye)
{
    // For a unit normal, the point -d·n lies on the plane: n·(-d·n) + d = -d + d = 0.
    vector n{eye.nx, eye.ny, eye.nz};
    point p{-eye.d * eye.nx, -eye.d * eye.ny, -eye.d * eye.nz};
    vector wn = transform_vector(inv_view_mat, n);
    point wp = transform_point(inv_view_mat, p);
    // d is recomputed so that the world plane passes through the moved point: wn·wp + d = 0.
    float d = -(wn.x * wp.x + wn.y * wp.y + wn.z * wp.z);
    return {wn.x, wn.y, wn.z, d};
}

} // namespace

void set_frustum_aspect(int width, int height)
{
    g_frustum.aspect_w = width;
    g_frustum.aspect_h = height;
}

int frustum_octant_mask(const vector& normal)
{
    return (normal.x > 0 ? 4 : 0) | (normal.y > 0 ? 2 : 0) | (normal.z > 0 ? 1 : 0);
}

void setup_view_frustum(const matrix& inv_view_mat, float near_dist, float far_dist)
{
    // A collapsed viewport has no aspect; keep the previous width-to-height ratio then.
    double a = g_frustum.aspect_h > 0 && g_frustum.aspect_w > 0
                   ? double(g_frustum.aspect_w) / double(g_frustum.aspect_h)
                   : 1.0;
    double b = half_fov_radians();
    // The horizontal half angle g satisfies tan g = tan b · aspect. For a fov of 60 at 4:3 this is
    // tan 30° ≈ 0.577, times 1.333 ≈ 0.770, so g ≈ 37.6°.
    double g = std::atan(std::tan(b) * a);
    float cb = float(std::cos(b)), sb = float(std::sin(b));
    float cg = float(std::cos(g)), sg = float(std::sin(g));
    // The camera looks down -z. Near is outside when z > -near, far is outside when z < -far, and
    // the side planes lean by the half angles. Each normal has unit length because cos² + sin² =
    // 1.
    const plane eye_planes[NUM_FRUSTUM_PLANES] = {
        {0, 0, 1, near_dist}, {0, 0, -1, -far_dist}, {-cg, 0, sg, 0},
        {cg, 0, sg, 0},       {0, cb, sb, 0},        {0, -cb, sb, 0},
    };
    for (int i = 0; i < NUM_FRUSTUM_PLANES; ++i) {
        frustum_plane& fp = g_frustum.planes[size_t(i)];
        fp.pl = to_world(inv_view_mat, eye_planes[i]);
        // The mask is taken from the world normal, so it must be recomputed whenever the matrix
        // changes.
        fp.mask = frustum_octant_mask({fp.pl.nx, fp.pl.ny, fp.pl.nz});
    }
    g_frustum.near_dist = near_dist;
    g_frustum.far_dist = far_dist;
    g_frustum.set_up = true;
}

frustum_clip clip_aabb_to_view_frustum(const point& min, const point& max)
{
    if (!g_frustum.set_up) return frustum_clip::inside;
    bool partly = false;
    for (const frustum_plane& fp : g_frustum.planes) {
        // The corner deepest inside the plane, and the one farthest out.
        point in{(fp.mask & 4) ? min.x : max.x, (fp.mask & 2) ? min.y : max.y, (fp.mask & 1) ? min.z : max.z};
        point out{(fp.mask & 4) ? max.x : min.x, (fp.mask & 2) ? max.y : min.y, (fp.mask & 1) ? max.z : min.z};
        // If even the deepest corner lies outside one plane, the whole box does, and the remaining
        // planes are skipped.
        if (distance_to_plane(fp.pl, in) > 0) return frustum_clip::outside;
        if (distance_to_plane(fp.pl, out) > 0) partly = true;
    }
    return partly ? frustum_clip::partly_inside : frustum_clip::inside;
}

void get_near_clip_plane(plane* out) { *out = g_frustum.planes[0].pl; }
void get_far_clip_plane(plane* out) { *out = g_frustum.planes[1].pl; }
void get_left_clip_plane(plane* out) { *out = g_frustum.planes[2].pl; }
void get_right_clip_plane(plane* out) { *out = g_frustum.planes[3].pl; }
void get_top_clip_plane(plane* out) { *out = g_frustum.planes[4].pl; }
void get_bottom_clip_plane(plane* out) { *out = g_frustum.planes[5].pl; }

void get_view_frustum(std::array<frustum_plane, NUM_FRUSTUM_PLANES>* out) { *out = g_frustum.planes; }

double get_squared_distance_to_frustum_corner()
{
    double f = g_frustum.far_dist;
    double b = f * std::tan(half_fov_radians());
    // With a zero width, q falls back to b, as for a square viewport.
    double q = g_frustum.aspect_w > 0 ? b * double(g_frustum.aspect_h) / double(g_frustum.aspect_w) : b;
    return f * f + b * b + q * q;
}

bool view_frustum_is_set_up() { return g_frustum.set_up; }
