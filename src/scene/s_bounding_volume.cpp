/*
 * Implements the box and sphere bounding volumes of the script object system. Both types answer
 * the same virtual queries: transform, expand, overlap, ray and frustum tests, and closest and
 * farthest points. The free s_bounding_volume_* functions forward to those virtuals. A box keeps
 * min, max and its eight corners in step through s_bounding_box_set, while a sphere keeps a centre
 * and radius. Queries that mix the two types go through get_aabb, get_bounding_sphere and the
 * closest or farthest point, so either type can be tested against the other. The class pointers
 * are filled by the register functions, the base first, and must be set before any create or copy.
 */
#include "scene/s_bounding_volume.h"

#include "objsys/s_class.h"
#include "scene/hooks.h"
#include "objsys/s_script.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {
// Null until the matching register function runs.
s_class* g_volume_class = nullptr;
s_class* g_box_class = nullptr;
s_class* g_sphere_class = nullptr;

float length_of(vector v) { return std::sqrt(dot_product(v, v)); }

float distance_between(point a, point b) { return length_of(subtract_points(a, b)); }

// With no clip_to_frustum hook, every box counts as inside, so nothing is culled.
frustum_clip clip_box(const point& min, const point& max)
{
    const auto& clip = scene_get_hooks().clip_to_frustum;
    return clip ? clip(min, max) : frustum_clip::inside;
}

// An exact comparison, with no tolerance.
bool same_point(point a, point b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// True when [amin, amax] and [bmin, bmax] overlap on all three axes (touching counts).
bool boxes_overlap(point amin, point amax, point bmin, point bmax)
{
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
           bmin.z <= amax.z;
}

// One face of the box for segment clipping: outside when sign·(coord − bound) > 0.
struct face {
    int axis;
    float bound;
    float sign;  // -1 for a min face, +1 for a max face
};

float coord(point p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// A point lying on the face itself counts as inside.
bool outside_face(point p, const face& f) { return f.sign * (coord(p, f.axis) - f.bound) > 0; }

point crossing(point a, point b, const face& f)
{
    // Called only when a and b lie on opposite sides of the face, so the denominator is non-zero.
    // Example: a.x = 0, b.x = 4 and a max face at 1 give t = 0.25, which puts the point at x = 1.
    float t = (f.bound - coord(a, f.axis)) / (coord(b, f.axis) - coord(a, f.axis));
    return move_point(a, scale_vector(t, subtract_points(b, a)));
}

// A unit vector from c towards p, or +x when p is c (any direction is as far).
vector direction_from(point c, point p)
{
    vector d = subtract_points(p, c);
    float len = length_of(d);
    return len > 0 ? scale_vector(1 / len, d) : make_vector(1, 0, 0);
}

void set_material_for_outline()
{
    // Set both as the current colour and as the material, so the outline looks the same with
    // lighting on or off.
    const GLfloat colour[4] = {1.0f, 0.8f, 0.0f, 1.0f};
    glColor4fv(colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
}
}

// ---- box ---------------------------------------------------------------------

void s_bounding_box_set(s_bounding_box* box, float min_x, float min_y, float min_z, float max_x, float max_y,
                        float max_z)
{
    box->min = {min_x, min_y, min_z};
    box->max = {max_x, max_y, max_z};
    // Bit 2 of k picks min x, bit 1 min y and bit 0 max z. So corner 0 is (max x, max y, min z)
    // and corner 7 is (min x, min y, max z). The index tables in draw rely on this order.
    for (int k = 0; k < 8; ++k) {
        box->corners[k] = {(k & 4) ? min_x : max_x, (k & 2) ? min_y : max_y, (k & 1) ? max_z : min_z};
    }
}

void s_bounding_box::transform(const matrix& m)
{
    // The new box encloses all eight transformed corners, so after a rotation it is larger than
    // the rotated box itself.
    point lo = transform_point(m, corners[0]);
    point hi = lo;
    for (int k = 1; k < 8; ++k) {
        point p = transform_point(m, corners[k]);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    s_bounding_box_set(this, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

void s_bounding_box::draw()
{
    set_material_for_outline();
    const point* c = corners.data();
    // The four side faces as one strip around the box, then top and bottom.
    static const int strip[10] = {0, 1, 2, 3, 6, 7, 4, 5, 0, 1};
    glBegin(GL_QUAD_STRIP);
    for (int k : strip) glVertex3f(c[k].x, c[k].y, c[k].z);
    glEnd();
    // Corners 0, 1, 5 and 4 share max y, and corners 2, 3, 7 and 6 share min y.
    static const int caps[8] = {0, 1, 5, 4, 2, 3, 7, 6};
    glBegin(GL_QUADS);
    for (int k : caps) glVertex3f(c[k].x, c[k].y, c[k].z);
    glEnd();
}

// Collapsing the box to one point at the origin makes is_defined false.
void s_bounding_box::set_undef() { s_bounding_box_set(this, 0, 0, 0, 0, 0, 0); }

// A box whose min and max are the same point counts as undefined; one that is flat along only some
// axes is still defined.
bool s_bounding_box::is_defined() const { return !same_point(min, max); }

// Returns true only when the box changed. Example: the box (0,0,0)-(1,1,1) expanded by a sphere at
// (1,1,1) with radius 0.5 becomes (0,0,0)-(1.5,1.5,1.5).
bool s_bounding_box::expand(const s_bounding_volume* other)
{
    if (!other->is_defined()) return false;
    point omin, omax;
    other->get_aabb(&omin, &omax);
    if (!is_defined()) {
        s_bounding_box_set(this, omin.x, omin.y, omin.z, omax.x, omax.y, omax.z);
        return true;
    }
    point lo{std::min(min.x, omin.x), std::min(min.y, omin.y), std::min(min.z, omin.z)};
    point hi{std::max(max.x, omax.x), std::max(max.y, omax.y), std::max(max.z, omax.z)};
    if (same_point(lo, min) && same_point(hi, max)) return false;
    s_bounding_box_set(this, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    return true;
}

frustum_clip s_bounding_box::intersect_with_view_frustum() const { return clip_box(min, max); }

bool s_bounding_box::intersect_with_bounding_volume(const s_bounding_volume* other) const
{
    if (!is_defined() || !other->is_defined()) return false;
    point omin, omax;
    other->get_aabb(&omin, &omax);
    return boxes_overlap(min, max, omin, omax);
}

// The ray is taken as the segment from r.pt to r.pt + r.vec and clipped face by face. An end
// outside a face is moved onto it, and the segment misses as soon as both ends are outside one
// face; whatever survives all six faces lies in the box. Example: starting at (-1, 0.5, 0.5) with
// vec (2, 0, 0) against the unit box, a is clipped to x = 0 and the segment hits.
bool s_bounding_box::intersect_with_ray(const ray& r) const
{
    if (!is_defined()) return false;
    const face faces[6] = {{0, min.x, -1}, {0, max.x, 1}, {1, min.y, -1},
                           {1, max.y, 1},  {2, min.z, -1}, {2, max.z, 1}};
    point a = r.pt;
    point b = move_point(r.pt, r.vec);
    for (const face& f : faces) {
        bool a_out = outside_face(a, f);
        bool b_out = outside_face(b, f);
        if (a_out && b_out) return false;
        if (a_out) a = crossing(a, b, f);
        else if (b_out) b = crossing(a, b, f);
    }
    return true;
}

void s_bounding_box::get_aabb(point* lo, point* hi) const
{
    *lo = min;
    *hi = max;
}

sphere s_bounding_box::get_bounding_sphere() const
{
    point c{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    // The distance from a corner to the centre is half the diagonal, so the sphere passes through
    // all eight corners.
    return {c, distance_between(min, c)};
}

// Clamping each coordinate gives p itself when p is inside, and otherwise the nearest point on the
// surface.
void s_bounding_box::get_closest_point(point* out, point p) const
{
    *out = {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}

void s_bounding_box::get_farthest_point(point* out, point p) const
{
    int best = 0;
    float best_d = distance_between(corners[0], p);
    for (int k = 1; k < 8; ++k) {
        float d = distance_between(corners[k], p);
        // The comparison is strict, so among equally far corners the lowest-numbered one wins.
        if (d > best_d) best = k, best_d = d;
    }
    *out = corners[best];
}

s_bounding_volume* s_bounding_box::copy(s_container* parent, const char* name) const
{
    // Returns null when the object cannot be created; otherwise the new box sits under parent with
    // the given name.
    auto* box = s_script_objnew_as<s_bounding_box>(parent, name, g_box_class);
    if (box) s_bounding_box_set(box, min.x, min.y, min.z, max.x, max.y, max.z);
    return box;
}

// ---- sphere ------------------------------------------------------------------

void s_bounding_sphere_set(s_bounding_sphere* s, float x, float y, float z, float radius)
{
    s->centre = {x, y, z};
    s->radius = radius;
}

void s_bounding_sphere::transform(const matrix& m)
{
    // The centre moves even for an undefined sphere, which then stays undefined.
    centre = transform_point(m, centre);
    if (!is_defined()) return;
    // The radius is scaled by the longest image of a unit axis, so the sphere still covers its
    // content under non-uniform scaling. Example: a matrix that scales x by 2 and y by 0.5 doubles
    // the radius.
    float stretch = std::max({length_of(transform_vector(m, make_vector(1, 0, 0))),
                              length_of(transform_vector(m, make_vector(0, 1, 0))),
                              length_of(transform_vector(m, make_vector(0, 0, 1)))});
    radius *= stretch;
}

void s_bounding_sphere::draw()
{
    if (radius <= 0) return;
    set_material_for_outline();
    GLUquadric* q = gluNewQuadric();
    if (!q) return;
    glPushMatrix();
    glTranslatef(centre.x, centre.y, centre.z);
    // 8 slices and 8 stacks give a coarse outline.
    gluSphere(q, radius, 8, 8);
    glPopMatrix();
    gluDeleteQuadric(q);
}

void s_bounding_sphere::set_undef() { s_bounding_sphere_set(this, 0, 0, 0, 0); }

// Any non-zero radius counts as defined, a negative one included.
bool s_bounding_sphere::is_defined() const { return radius != 0; }

// The centre never moves; the radius only grows, far enough to reach other's farthest point from
// the centre. So the result covers both volumes but need not be the smallest sphere that does.
// Returns true when the sphere changed.
bool s_bounding_sphere::expand(const s_bounding_volume* other)
{
    if (!other->is_defined()) return false;
    if (!is_defined()) {
        sphere s = other->get_bounding_sphere();
        s_bounding_sphere_set(this, s.centre.x, s.centre.y, s.centre.z, s.radius);
        return true;
    }
    point far;
    other->get_farthest_point(&far, centre);
    float d = distance_between(far, centre);
    if (d <= radius) return false;
    radius = d;
    return true;
}

frustum_clip s_bounding_sphere::intersect_with_view_frustum() const
{
    // An undefined sphere is always outside. A defined one is tested by its enclosing box, so it
    // can be reported inside or crossing when only the box's corners reach the frustum.
    if (!is_defined()) return frustum_clip::outside;
    point lo, hi;
    get_aabb(&lo, &hi);
    return clip_box(lo, hi);
}

bool s_bounding_sphere::intersect_with_bounding_volume(const s_bounding_volume* other) const
{
    if (!is_defined() || !other->is_defined()) return false;
    point near;
    // other's closest point to the centre lies within the radius exactly when the two volumes
    // overlap or touch.
    other->get_closest_point(&near, centre);
    return distance_between(near, centre) <= radius;
}

bool s_bounding_sphere::intersect_with_ray(const ray& r) const
{
    if (!is_defined()) return false;
    sphere s{centre, radius};
    if (point_in_sphere(r.pt, s)) return true;
    if (dot_product(r.vec, r.vec) == 0) return false;  // an empty segment outside the sphere
    float t[2];
    int n = ray_intersect_sphere(r, s, t);
    if (n == 0) return false;
    // Roots behind the start count too: only "beyond the end" misses.
    return t[0] <= 1 || (n == 2 && t[1] <= 1);
}

void s_bounding_sphere::get_aabb(point* lo, point* hi) const
{
    *lo = {centre.x - radius, centre.y - radius, centre.z - radius};
    *hi = {centre.x + radius, centre.y + radius, centre.z + radius};
}

sphere s_bounding_sphere::get_bounding_sphere() const { return {centre, radius}; }

void s_bounding_sphere::get_closest_point(point* out, point p) const
{
    // A point inside is its own closest point. For one on or beyond the surface, the result is the
    // surface point in the direction of p.
    if (distance_between(p, centre) < radius) {
        *out = p;
        return;
    }
    *out = move_point(centre, scale_vector(radius, direction_from(centre, p)));
}

void s_bounding_sphere::get_farthest_point(point* out, point p) const
{
    *out = move_point(centre, scale_vector(-radius, direction_from(centre, p)));
}

s_bounding_volume* s_bounding_sphere::copy(s_container* parent, const char* name) const
{
    auto* s = s_script_objnew_as<s_bounding_sphere>(parent, name, g_sphere_class);
    if (s) s_bounding_sphere_set(s, centre.x, centre.y, centre.z, radius);
    return s;
}

// ---- wrappers ----------------------------------------------------------------

void s_bounding_volume_transform(s_bounding_volume* bv, const matrix& m) { bv->transform(m); }
void s_bounding_volume_draw(s_bounding_volume* bv) { bv->draw(); }
void s_bounding_volume_set_undef(s_bounding_volume* bv) { bv->set_undef(); }
bool s_bounding_volume_is_defined(const s_bounding_volume* bv) { return bv->is_defined(); }
bool s_bounding_volume_expand(s_bounding_volume* bv, const s_bounding_volume* other) { return bv->expand(other); }
frustum_clip s_bounding_volume_intersect_with_view_frustum(const s_bounding_volume* bv)
{
    return bv->intersect_with_view_frustum();
}
bool s_bounding_volume_intersect_with_bounding_volume(const s_bounding_volume* bv, const s_bounding_volume* other)
{
    return bv->intersect_with_bounding_volume(other);
}
bool s_bounding_volume_intersect_with_ray(const s_bounding_volume* bv, const ray& r)
{
    return bv->intersect_with_ray(r);
}
void s_bounding_volume_get_aabb(const s_bounding_volume* bv, point* min, point* max) { bv->get_aabb(min, max); }
sphere s_bounding_volume_get_bounding_sphere(const s_bounding_volume* bv) { return bv->get_bounding_sphere(); }
void s_bounding_volume_get_closest_point(const s_bounding_volume* bv, point* out, point p)
{
    bv->get_closest_point(out, p);
}
void s_bounding_volume_get_farthest_point(const s_bounding_volume* bv, point* out, point p)
{
    bv->get_farthest_point(out, p);
}
s_bounding_volume* s_bounding_volume_copy(const s_bounding_volume* bv, s_container* parent, const char* name)
{
    return bv->copy(parent, name);
}

bool s_bounding_volume_intersect_with_sphere(const s_bounding_volume* bv, const sphere& s)
{
    // Created once and kept for the whole run, so queries never allocate.
    static s_bounding_sphere* shared = s_bounding_sphere_create();
    // Every call overwrites the one shared sphere before the test, so its value matters only
    // within that call. It is created on the first call, so the sphere class must be registered by
    // then.
    s_bounding_sphere_set(shared, s.centre.x, s.centre.y, s.centre.z, s.radius);
    return bv->intersect_with_bounding_volume(shared);
}

s_bounding_box* s_bounding_box_create()
{
    // Created with no parent and no name.
    return s_script_objnew_as<s_bounding_box>(nullptr, nullptr, g_box_class);
}

s_bounding_sphere* s_bounding_sphere_create()
{
    return s_script_objnew_as<s_bounding_sphere>(nullptr, nullptr, g_sphere_class);
}


s_class* s_bounding_volume_get_class() { return g_volume_class; }
s_class* s_bounding_box_get_class() { return g_box_class; }
s_class* s_bounding_sphere_get_class() { return g_sphere_class; }

void s_bounding_volume_register_class()
{
    // The base class must be registered first, because it is the parent of the box and sphere
    // classes.
    g_volume_class = s_class_def<s_bounding_volume>("s_bounding_volume", "Virtual base class for bounding volumes",
                                                     s_object_get_class())
                         .register_class();
}

void s_bounding_sphere_register_class()
{
    g_sphere_class =
        s_class_def<s_bounding_sphere>("s_bounding_sphere", "Bounding sphere class", g_volume_class).register_class();
}

void s_bounding_box_register_class()
{
    g_box_class = s_class_def<s_bounding_box>("s_bounding_box", "Bounding box class", g_volume_class).register_class();
}
