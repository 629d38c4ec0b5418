// The view frustum of the current view, in world coordinates, and its box test.
//
// One frustum exists for the program: the scene pass (or whoever sets up a
// view) calls set_frustum_aspect when the viewport changes and
// setup_view_frustum with the view's camera-to-world matrix once per frame;
// the culling code of the scene graph, the octree and the terrain quadtree
// then asks clip_aabb_to_view_frustum about world-space boxes. Planes are
// (n, d) with outward normals: a point p lies outside a plane when
// n·p + d > 0. Plane order: near, far, left, right, top, bottom. Each plane
// carries an octant mask (4 when nx > 0, + 2 when ny > 0, + 1 when nz > 0)
// that picks the box corner nearest to the inside of the plane.
// The program installs that test as the scene's clip_to_frustum hook, the
// culling test of volumes and the quadtree; before any setup_view_frustum
// every box counts as inside.
#pragma once

#include "math/alglib.h"
#include "scene/s_bounding_volume.h"

#include <array>

enum class frustum_plane_index : int { near_plane = 0, far_plane, left_plane, right_plane, top_plane, bottom_plane };
inline constexpr int NUM_FRUSTUM_PLANES = 6;

// One plane of the frustum with the octant mask of its normal.
struct frustum_plane {
    plane pl{0, 0, 0, 0};
    int mask = 0;
};

// Stores the viewport's size for the horizontal half angle and the corner distance.
void set_frustum_aspect(int width, int height);
// Builds the six world planes from the option fov, the stored aspect and the view's camera-to-world matrix.
void setup_view_frustum(const matrix& inv_view_mat, float near_dist, float far_dist);
// The octant mask of a normal: 4 for x > 0, 2 for y > 0, 1 for z > 0.
int frustum_octant_mask(const vector& normal);
// Inside when the box [min, max] lies inside every plane, outside when it lies
// wholly outside one, else partly inside; inside before any setup_view_frustum.
frustum_clip clip_aabb_to_view_frustum(const point& min, const point& max);
// The single planes (world space, outward normals).
void get_near_clip_plane(plane* out);
void get_far_clip_plane(plane* out);
void get_left_clip_plane(plane* out);
void get_right_clip_plane(plane* out);
void get_top_clip_plane(plane* out);
void get_bottom_clip_plane(plane* out);
// All six planes with their masks, in the order near, far, left, right, top, bottom.
void get_view_frustum(std::array<frustum_plane, NUM_FRUSTUM_PLANES>* out);
// f² + b² + q² with f the far distance, b = f·tan(fov/2), q = b·h/w: the level-of-detail
// measure of the 3D objects. It underestimates the true far-corner distance for a
// vertical fov (the half-width is really b·w/h); the detail switch is tuned to it as is.
double get_squared_distance_to_frustum_corner();
// True once setup_view_frustum has run.
bool view_frustum_is_set_up();
