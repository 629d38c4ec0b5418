// Bounding volumes: the coarse shapes used for view-frustum culling, the
// octree, the scene graph and the broad phase of collision.
//
// Two kinds exist, an axis-aligned box (s_bounding_box) and a sphere
// (s_bounding_sphere), both objects of the object system under the abstract
// s_bounding_volume. Whoever creates a volume owns it and deletes it with
// s_script_objdel; volumes are usually unnamed. A volume may be "undefined",
// meaning empty: a box with min = max (so a true point box at the origin cannot
// be told from an empty one) or a sphere of radius 0. Undefined volumes never
// meet another volume or a segment, and expanding by one changes nothing. The
// frustum test of an undefined sphere is "outside"; that of an undefined box
// is the test of its single point.
//
// Box and sphere are not symmetric when tested against each other: a box tests
// another volume by that volume's axis-aligned box (conservative), a sphere by
// the other volume's closest point to its centre.
//
// The view frustum belongs to the scene pass; until its test is installed in
// the scene's clip_to_frustum hook every volume counts as inside it.
#pragma once

#include "objsys/s_object.h"
#include "math/alglib.h"

#include <array>

class s_container;

// The outcome of a view-frustum test; the numbers are those the culling code stores.
enum class frustum_clip : int { inside = 0, partly_inside = 1, outside = 2 };

// Tests the box [min, max] against the current view frustum.
using frustum_clip_fn = frustum_clip (*)(const point& min, const point& max);

class s_bounding_volume : public s_object {
public:
    // Moves the volume by m (the volume stays axis-aligned or spherical, so it may grow).
    virtual void transform(const matrix& m) = 0;
    // Debug outline in the current GL state.
    virtual void draw() = 0;
    // Makes the volume empty.
    virtual void set_undef() = 0;
    virtual bool is_defined() const = 0;
    // Grows the volume to enclose other; true only when something changed.
    virtual bool expand(const s_bounding_volume* other) = 0;
    virtual frustum_clip intersect_with_view_frustum() const = 0;
    // False unless both volumes are defined.
    virtual bool intersect_with_bounding_volume(const s_bounding_volume* other) const = 0;
    // Whether the segment from r.pt to r.pt + r.vec meets the volume.
    virtual bool intersect_with_ray(const ray& r) const = 0;
    virtual void get_aabb(point* min, point* max) const = 0;
    virtual sphere get_bounding_sphere() const = 0;
    // The point of the volume nearest to p.
    virtual void get_closest_point(point* out, point p) const = 0;
    // The point of the volume farthest from p.
    virtual void get_farthest_point(point* out, point p) const = 0;
    // A new volume of the same kind and extent, created under parent with that name (both may be null).
    virtual s_bounding_volume* copy(s_container* parent, const char* name) const = 0;
};

class s_bounding_box : public s_bounding_volume {
public:
    void transform(const matrix& m) override;
    void draw() override;
    void set_undef() override;
    bool is_defined() const override;
    bool expand(const s_bounding_volume* other) override;
    frustum_clip intersect_with_view_frustum() const override;
    bool intersect_with_bounding_volume(const s_bounding_volume* other) const override;
    bool intersect_with_ray(const ray& r) const override;
    void get_aabb(point* min, point* max) const override;
    sphere get_bounding_sphere() const override;
    void get_closest_point(point* out, point p) const override;
    void get_farthest_point(point* out, point p) const override;
    s_bounding_volume* copy(s_container* parent, const char* name) const override;

    point min{0, 0, 0};
    point max{0, 0, 0};
    // Corner k: x = min.x when k & 4 else max.x; y = min.y when k & 2 else
    // max.y; z = max.z when k & 1 else min.z. Kept in step by s_bounding_box_set.
    std::array<point, 8> corners{};
};

class s_bounding_sphere : public s_bounding_volume {
public:
    void transform(const matrix& m) override;
    void draw() override;
    void set_undef() override;
    bool is_defined() const override;
    bool expand(const s_bounding_volume* other) override;
    frustum_clip intersect_with_view_frustum() const override;
    bool intersect_with_bounding_volume(const s_bounding_volume* other) const override;
    bool intersect_with_ray(const ray& r) const override;
    void get_aabb(point* min, point* max) const override;
    sphere get_bounding_sphere() const override;
    void get_closest_point(point* out, point p) const override;
    void get_farthest_point(point* out, point p) const override;
    s_bounding_volume* copy(s_container* parent, const char* name) const override;

    float radius = 0;
    point centre{0, 0, 0};
};

// Dispatch wrappers.
void s_bounding_volume_transform(s_bounding_volume* bv, const matrix& m);
void s_bounding_volume_draw(s_bounding_volume* bv);
void s_bounding_volume_set_undef(s_bounding_volume* bv);
bool s_bounding_volume_is_defined(const s_bounding_volume* bv);
bool s_bounding_volume_expand(s_bounding_volume* bv, const s_bounding_volume* other);
frustum_clip s_bounding_volume_intersect_with_view_frustum(const s_bounding_volume* bv);
bool s_bounding_volume_intersect_with_bounding_volume(const s_bounding_volume* bv, const s_bounding_volume* other);
bool s_bounding_volume_intersect_with_ray(const s_bounding_volume* bv, const ray& r);
void s_bounding_volume_get_aabb(const s_bounding_volume* bv, point* min, point* max);
sphere s_bounding_volume_get_bounding_sphere(const s_bounding_volume* bv);
void s_bounding_volume_get_closest_point(const s_bounding_volume* bv, point* out, point p);
void s_bounding_volume_get_farthest_point(const s_bounding_volume* bv, point* out, point p);
s_bounding_volume* s_bounding_volume_copy(const s_bounding_volume* bv, s_container* parent, const char* name);

// Tests bv against a sphere through one shared sphere object (no allocation
// per query). Not re-entrant: finish with one result before asking again.
bool s_bounding_volume_intersect_with_sphere(const s_bounding_volume* bv, const sphere& s);

// Stores the extremes and recomputes the corners.
void s_bounding_box_set(s_bounding_box* box, float min_x, float min_y, float min_z, float max_x, float max_y,
                        float max_z);
// Stores centre and radius.
void s_bounding_sphere_set(s_bounding_sphere* s, float x, float y, float z, float radius);

// A new unnamed empty box (owned by the caller).
s_bounding_box* s_bounding_box_create();
// A new unnamed empty sphere (owned by the caller).
s_bounding_sphere* s_bounding_sphere_create();


s_class* s_bounding_volume_get_class();
s_class* s_bounding_box_get_class();
s_class* s_bounding_sphere_get_class();
void s_bounding_volume_register_class();
void s_bounding_sphere_register_class();
void s_bounding_box_register_class();
