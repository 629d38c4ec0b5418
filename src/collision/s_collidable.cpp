/*
 * Implements the five collidable kinds. Each kind turns a racer's sphere and the node's world
 * matrix into one sgnode_contact (point, depth, outward unit normal), builds a world-space
 * bounding volume for the broad phase, and draws itself for debugging. Free functions wrap the
 * virtual methods so callers may pass null. The register functions publish each kind and its
 * checked properties to scripts. Mesh contacts are merged through collision_accum_data into one
 * net contact. The subclass register functions read g_collidable as their base class, so
 * s_collidable_register_class has to run before them.
 */
#include "collision/s_collidable.h"

#include "collision/s_collision_accum.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/gl_state.h"
#include "scene/s_cache.h"
#include "scene/s_model.h"
#include "scene/s_model_obj.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

// Class handles set by the register functions below and returned by the matching get_class
// functions; each stays null until its registration has run.
s_class* g_collidable = nullptr;
s_class* g_halfplane = nullptr;
s_class* g_boundary = nullptr;
s_class* g_herring = nullptr;
s_class* g_obj = nullptr;
s_class* g_sphere = nullptr;

constexpr vector k_up{0, 1, 0};

// The node's world position, read from the translation held in m[3].
point origin_of(const matrix& m) { return {float(m[3][0]), float(m[3][1]), float(m[3][2])}; }

// Column col of the matrix as a unit vector; a column without direction gives `fallback`.
vector unit_axis(const matrix& m, int col, float sign, vector fallback)
{
    // Columns carry the node's scale, hence the normalising; sign flips the axis, as the
    // half-plane does with its local z.
    vector v{float(m[col][0]) * sign, float(m[col][1]) * sign, float(m[col][2]) * sign};
    return normalize_vector(&v) > 0 ? v : fallback;
}

// v normalised, or up when v has no direction.
vector unit_or_up(vector v) { return normalize_vector(&v) > 0 ? v : k_up; }

// Sets both the current colour and the lit material colour, so the debug shape keeps its colour
// whether lighting is on or off.
void set_debug_colour(float r, float g, float b, float a = 1.0f)
{
    const GLfloat c[4] = {r, g, b, a};
    glColor4fv(c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

// The world volume of a box given in local coordinates.
s_bounding_volume* local_box(const matrix& world, point lo, point hi, s_container* parent, const char* name)
{
    // The box is created through the script object system under parent and name, and a failed
    // creation gives null. Its corners are local, so it is transformed by world after being set.
    auto* box = s_script_objnew_as<s_bounding_box>(parent, name, s_bounding_box_get_class());
    if (!box) return nullptr;
    s_bounding_box_set(box, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    box->transform(world);
    return box;
}

s_bounding_volume* world_sphere(point c, float radius, s_container* parent, const char* name)
{
    // The sphere is set directly in world coordinates and never transformed, so node rotation and
    // scale do not reach it.
    auto* s = s_script_objnew_as<s_bounding_sphere>(parent, name, s_bounding_sphere_get_class());
    if (s) s_bounding_sphere_set(s, c.x, c.y, c.z, radius);
    return s;
}

} // namespace

// ---- half-plane ------------------------------------------------------------------

void s_collidable_halfplane::on_create()
{
    s_collidable::on_create();
    // Half-planes have no camera test; the flag is set false so scripts read what the dispatch
    // does.
    collide_with_camera = false;
}

bool s_collidable_halfplane::collide(const matrix& world, point c, float r, s_object**, sgnode_contact* out)
{
    // The outward normal is local -z, normalised, and d is the centre's signed distance on the
    // open side. Example: r = 1 and d = 0.3 give depth 0.7. A centre 2 behind the plane (d = -2)
    // gives depth 3, so a sphere fully inside is still pushed out. The contact point is the centre
    // projected onto the plane.
    vector n = unit_axis(world, 2, -1, k_up);
    float d = dot_product(subtract_points(c, origin_of(world)), n);
    if (d > r) return false;
    *out = {point_minus_vector(c, scale_vector(d, n)), r - d, n};
    return true;
}

s_bounding_volume* s_collidable_halfplane::create_bounding_volume(const matrix& world, s_container* parent,
                                                                   const char* name)
{
    // The box covers only the solid side (local z from 0 to 2000) and cuts the unbounded
    // half-space to ±2000 across its plane.
    return local_box(world, {-2000, -2000, 0}, {2000, 2000, 2000}, parent, name);
}

void s_collidable_halfplane::draw()
{
    // Two quads with opposite normals and opposite windings, one coloured for each side of the
    // plane.
    glBegin(GL_QUADS);
    set_debug_colour(0.2f, 0.8f, 0.2f, 0.5f);  // the open side, facing local -z
    glNormal3f(0, 0, -1);
    glVertex3f(-2000, -2000, 0);
    glVertex3f(-2000, 2000, 0);
    glVertex3f(2000, 2000, 0);
    glVertex3f(2000, -2000, 0);
    set_debug_colour(0.8f, 0.2f, 0.2f, 0.5f);  // the solid side
    glNormal3f(0, 0, 1);
    glVertex3f(-2000, -2000, 0);
    glVertex3f(2000, -2000, 0);
    glVertex3f(2000, 2000, 0);
    glVertex3f(-2000, 2000, 0);
    glEnd();
}

// ---- boundary --------------------------------------------------------------------

bool s_collidable_boundary::collide(const matrix& world, point c, float r, s_object**, sgnode_contact* out)
{
    // The test treats the wall as an unbounded plane through the origin with normal local +x;
    // width and height enter only through the bounding volume.
    vector n = unit_axis(world, 0, 1, k_up);
    float d = dot_product(subtract_points(c, origin_of(world)), n);
    // A contact counts on either side within r. Example: with r = 1, a centre 0.5 in front gives
    // depth 0.5 and one 0.5 behind gives depth 1.5.
    if (std::fabs(d) > r) return false;
    // Behind the wall the sphere counts as deeper than its radius: the push always points along +x.
    *out = {point_minus_vector(c, scale_vector(d, n)), r - d, n};
    return true;
}

s_bounding_volume* s_collidable_boundary::create_bounding_volume(const matrix& world, s_container* parent,
                                                                  const char* name)
{
    // A zero-thickness box: touching it counts as meeting it.
    return local_box(world, {0, -1000, -width / 2}, {0, 1000, width / 2}, parent, name);
}

void s_collidable_boundary::draw()
{
    set_debug_colour(0.9f, 0.5f, 0.1f);
    float w = width / 2;
    // The outline is drawn 2 units tall at x = 0, while the volume spans 2000; the cone that
    // follows marks the push direction.
    glBegin(GL_LINE_LOOP);
    glVertex3f(0, -1, -w);
    glVertex3f(0, 1, -w);
    glVertex3f(0, 1, w);
    glVertex3f(0, -1, w);
    glEnd();
    GLUquadric* q = gluNewQuadric();
    // A failed quadric allocation skips only the arrow; the outline is already drawn.
    if (!q) return;
    glPushMatrix();
    glRotatef(90, 0, 1, 0);  // the cone's axis (local z) onto local +x
    gluCylinder(q, 0.5, 0.0, 1.0, 8, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

// ---- herring ---------------------------------------------------------------------

bool s_collidable_herring::collide(const matrix& world, point c, float r, s_object**, sgnode_contact* out)
{
    // Only the node's origin is used, so the matrix's rotation and scale never tilt or resize the
    // cylinder, which stands along world y.
    point o = origin_of(world);
    float dx = c.x - o.x, dz = c.z - o.z;
    // h is the squared horizontal distance from the axis; comparing it with m squared avoids a
    // square root.
    float h = dx * dx + dz * dz;
    float m = r + radius;
    if (h > m * m) return false;
    // The sphere's vertical span must overlap the cylinder from o.y to o.y + height; the ends are
    // flat cuts, not rounded.
    if (c.y + r < o.y || c.y - r > o.y + height) return false;
    // The normal is horizontal, from the axis toward the centre; exactly on the axis it falls back
    // to up.
    vector n = unit_or_up({dx, 0, dz});
    *out = {move_point({o.x, c.y, o.z}, scale_vector(radius, n)), m * m - h, n};
    return true;
}

s_bounding_volume* s_collidable_herring::create_bounding_volume(const matrix& world, s_container* parent,
                                                                 const char* name)
{
    point o = origin_of(world);
    // The smallest sphere around the cylinder, centred at mid-height: radius 0.5 and height 1 give
    // sqrt(0.25 + 0.25), about 0.707.
    return world_sphere({o.x, o.y + height / 2, o.z}, std::sqrt(radius * radius + height * height / 4), parent,
                        name);
}

void s_collidable_herring::draw()
{
    set_debug_colour(0.3f, 0.6f, 1.0f);
    GLUquadric* q = gluNewQuadric();
    if (!q) return;
    glPushMatrix();
    glRotatef(-90, 1, 0, 0);  // the cylinder's axis (local z) onto local +y
    gluCylinder(q, radius, radius, height, 10, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

// ---- sphere ----------------------------------------------------------------------

bool s_collidable_sphere::collide(const matrix& world, point c, float r, s_object**, sgnode_contact* out)
{
    // center is added along world axes without rotation or scale, like the unscaled radius.
    point s = move_point(origin_of(world), center);
    vector v = subtract_points(c, s);
    float dist = std::sqrt(dot_product(v, v));
    if (dist > r + radius) return false;
    // The unit normal runs from the sphere's centre toward the racer's, or up when the centres
    // coincide. Example: radius 1, r 0.5 and a distance of 1.2 give depth 0.3 and a point on the
    // sphere's surface.
    vector n = dist > 0 ? scale_vector(1 / dist, v) : k_up;
    *out = {move_point(s, scale_vector(radius, n)), r + radius - dist, n};
    return true;
}

s_bounding_volume* s_collidable_sphere::create_bounding_volume(const matrix& world, s_container* parent,
                                                                const char* name)
{
    return world_sphere(move_point(origin_of(world), center), radius, parent, name);
}

void s_collidable_sphere::draw()
{
    set_debug_colour(1.0f, 0.3f, 0.3f);
    GLUquadric* q = gluNewQuadric();
    if (!q) return;
    glPushMatrix();
    glTranslatef(center.x, center.y, center.z);
    gluSphere(q, radius, 10, 10);
    glPopMatrix();
    gluDeleteQuadric(q);
}

// ---- mesh ------------------------------------------------------------------------

namespace {
// The world cache in the node's vertex-cache slot, or scratch when there is no node.
model_world_cache* node_vertex_cache(s_object** slot, s_model_obj* model, model_world_cache* scratch)
{
    // With a slot, the cache lives with the node and is obtained for this model and its
    // generation. Without one, the caller's stack scratch serves this single call only.
    return slot ? &s_vertex_cache_obtain(slot, model, model->generation)->data : scratch;
}
} // namespace

void s_collidable_obj::on_destroy()
{
    // Both model references are released before the base teardown runs.
    model.reset();
    camera_model.reset();
    s_collidable::on_destroy();
}

bool s_collidable_obj::collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out)
{
    if (!model) return false;
    model_contacts contacts;
    model_world_cache scratch;
    model_world_cache* cache = node_vertex_cache(cache_slot, model.get(), &scratch);
    // The model test gathers every touched face's contact into contacts; false means none was
    // found.
    if (!s_model_obj_collide(model.get(), world, c, r, double_sided, cache, &contacts)) return false;
    collision_accum_data accum;
    // Each contact is added with friction 0, and the accumulator keeps at most
    // k_collision_accum_capacity of them, dropping the rest.
    for (const model_contact& mc : contacts.list) accum.add(mc.pt, mc.depth, mc.normal, 0);
    collision_net net = accum.net();
    *out = {net.pt, net.depth, net.depth > 0 ? net.normal : k_up};
    return true;
}

bool s_collidable_obj::camera_collide(const matrix& world, const ray& seg, s_object** cache_slot, float* distance)
{
    model_world_cache scratch;
    // The node's vertex cache holds the collision model; a camera model of
    // its own is placed afresh (once a frame, for the few nodes along the ray).
    if (camera_model) return s_model_obj_camera_collide(camera_model.get(), world, seg, &scratch, distance);
    // Without a camera model the collision model stands in, sharing the node's vertex cache.
    if (!model) return false;
    model_world_cache* cache = node_vertex_cache(cache_slot, model.get(), &scratch);
    return s_model_obj_camera_collide(model.get(), world, seg, cache, distance);
}

s_bounding_volume* s_collidable_obj::create_bounding_volume(const matrix& world, s_container* parent,
                                                             const char* name)
{
    // Volumes come back in model-local space. The camera model's volume is merged in so the broad
    // phase also finds nodes that only the camera model reaches.
    s_bounding_volume* local = model ? s_model_create_bounding_volume(model.get()) : nullptr;
    if (camera_model) {
        s_bounding_volume* seen = s_model_create_bounding_volume(camera_model.get());
        if (!local) {
            local = seen;
        } else if (seen) {
            local->expand(seen);
            // The camera volume is deleted once expanded into local, leaving one temporary.
            s_script_objdel(seen);
        }
    }
    if (!local) return nullptr;
    // With neither parent nor name, the temporary volume itself is moved to world space and handed
    // to the caller. Otherwise it is copied under parent and name and then deleted; a failed copy
    // yields null.
    if (!parent && !name) {
        local->transform(world);
        return local;
    }
    s_bounding_volume* bv = local->copy(parent, name);
    s_script_objdel(local);
    if (bv) bv->transform(world);
    return bv;
}

void s_collidable_obj::draw()
{
    // Only the collision model is drawn; a separate camera model is never shown.
    if (!model) return;
    set_debug_colour(0.9f, 0.9f, 0.2f);
    s_model_draw(model.get());
}

// ---- dispatch --------------------------------------------------------------------

bool s_collidable_collide(s_collidable* c, const matrix& world, point centre, float radius, s_object** cache_slot,
                          sgnode_contact* out)
{
    // Null c reports no contact and leaves *out untouched.
    return c && c->collide(world, centre, radius, cache_slot, out);
}

bool s_collidable_camera_collide(s_collidable* c, const matrix& world, const ray& seg, s_object** cache_slot,
                                 float* distance)
{
    // The check covers null c and kinds without a camera test, so only meshes with the flag on
    // reach their test.
    if (!s_collidable_blocks_camera(c)) return false;
    return c->camera_collide(world, seg, cache_slot, distance);
}

void s_collidable_draw(s_collidable* c)
{
    if (!c) return;
    // The caller's option set is saved for restoring; when it was none, debug_solids stays in
    // effect after drawing.
    gl_set previous = get_gl_options_mode();
    set_gl_options(gl_set::debug_solids);
    c->draw();
    if (previous != gl_set::none) set_gl_options(previous);
}

s_bounding_volume* s_collidable_create_bounding_volume(s_collidable* c, const matrix& world, s_container* parent,
                                                       const char* name)
{
    // Null c yields no volume.
    return c ? c->create_bounding_volume(world, parent, name) : nullptr;
}

// These accessors read c directly, so c must not be null.
float s_collidable_get_friction_coeff(const s_collidable* c) { return c->friction_coeff; }
void s_collidable_set_friction_coeff(s_collidable* c, float friction) { c->friction_coeff = friction; }
bool s_collidable_get_collide_with_camera(const s_collidable* c) { return c->collide_with_camera; }
void s_collidable_set_collide_with_camera(s_collidable* c, bool on) { c->collide_with_camera = on; }
// Needs both the script flag and a kind with a camera test; null gives false.
bool s_collidable_blocks_camera(const s_collidable* c) { return c && c->collide_with_camera && c->has_camera_test(); }

// ---- classes ---------------------------------------------------------------------

namespace {

// A size property refusing negative values (zero is accepted).
template <class T>
std::function<bool(T&, const float&)> non_negative(float T::*field, const char* message)
{
    // The returned setter refuses negative values with a script error and leaves the field
    // unchanged; zero and positive values are stored.
    return [field, message](T& c, const float& v) {
        if (v < 0) {
            s_script_set_error_msg("%s", message);
            return false;
        }
        c.*field = v;
        return true;
    };
}

} // namespace

s_class* s_collidable_get_class() { return g_collidable; }
s_class* s_collidable_halfplane_get_class() { return g_halfplane; }
s_class* s_collidable_boundary_get_class() { return g_boundary; }
s_class* s_collidable_herring_get_class() { return g_herring; }
s_class* s_collidable_obj_get_class() { return g_obj; }
s_class* s_collidable_sphere_get_class() { return g_sphere; }

void s_collidable_register_class()
{
    // The base of every kind: friction_coeff and collide_with_camera are plain members without
    // range checks.
    g_collidable =
        s_class_def<s_collidable>("s_collidable", "Virtual base class for collidable objects", s_object_get_class())
            .member("friction_coeff", "friction coefficient of object", &s_collidable::friction_coeff)
            .member("collide_with_camera", "If true then the camera will collide with this object",
                    &s_collidable::collide_with_camera)
            .register_class();
}

void s_collidable_boundary_register_class()
{
    using B = s_collidable_boundary;
    // width is checked only for sign; zero gives a box and outline with no width.
    g_boundary = s_class_def<B>("s_collidable_boundary", "Collidable boundary", g_collidable)
                     .property<s_type::scalar>("width", "width of boundary", s_access::rw,
                                               [](B& b) { return b.width; },
                                               non_negative<B>(&B::width, "width must be positive"))
                     .register_class();
}

void s_collidable_sphere_register_class()
{
    using S = s_collidable_sphere;
    g_sphere = s_class_def<S>("s_collidable_sphere", "Collidable sphere", g_collidable)
                   .property<s_type::scalar>("radius", "radius of sphere", s_access::rw,
                                             [](S& s) { return s.radius; },
                                             non_negative<S>(&S::radius, "radius must be positive"))
                   .property<s_type::scalar_list>(
                       "center", "center of sphere", s_access::rw,
                       [](S& s) { return std::vector<float>{s.center.x, s.center.y, s.center.z}; },
                       [](S& s, const std::vector<float>& v) {
                           // The three list values become x, y and z of center.
                           s.center = {v[0], v[1], v[2]};
                           return true;
                       },
                       3)
                   .register_class();
}

void s_collidable_herring_register_class()
{
    using H = s_collidable_herring;
    // Only radius is checked; height is a plain member, so any value is stored.
    g_herring = s_class_def<H>("s_collidable_herring", "Collidable herring", g_collidable)
                    .property<s_type::scalar>("radius", "radius of pseudo-cylinder used for collisions", s_access::rw,
                                              [](H& h) { return h.radius; },
                                              non_negative<H>(&H::radius, "radius must be positive"))
                    .member("height", "height of pseudo-cylinder used for collisions", &H::height)
                    .register_class();
}

namespace {
// A model property of s_collidable_obj: only s_model_obj objects (or null) are accepted.
std::function<s_object*(s_collidable_obj&)> model_getter(s_ref<s_model_obj> s_collidable_obj::*field)
{
    return [field](s_collidable_obj& o) { return static_cast<s_object*>((o.*field).get()); };
}
std::function<bool(s_collidable_obj&, s_object* const&)> model_setter(s_ref<s_model_obj> s_collidable_obj::*field)
{
    return [field](s_collidable_obj& o, s_object* const& obj) {
        // Null clears the reference. A non-model object is refused with an error naming it, and
        // the field keeps its old model.
        auto* m = dynamic_cast<s_model_obj*>(obj);
        if (obj && !m) {
            s_script_set_error_msg("%s is not an s_model_obj", s_object_get_name(obj));
            return false;
        }
        o.*field = s_ref<s_model_obj>(m);
        return true;
    };
}
} // namespace

void s_collidable_obj_register_class()
{
    using O = s_collidable_obj;
    // Both model slots share the same checked getter and setter; double_sided goes to
    // s_model_obj_collide without a check.
    g_obj = s_class_def<O>("s_collidable_obj", "Collidable OBJ model", g_collidable)
                .property<s_type::object>("model", "OBJ model used for collisions", s_access::rw,
                                          model_getter(&O::model), model_setter(&O::model))
                .property<s_type::object>("camera_model",
                                          "OBJ model the camera cannot see through (null: the collision model)",
                                          s_access::rw, model_getter(&O::camera_model),
                                          model_setter(&O::camera_model))
                .member("double_sided", "Treat this collidable's triangles as double-sided?", &O::double_sided)
                .register_class();
}

void s_collidable_halfplane_register_class()
{
    // Half-planes add no properties of their own; only the node's world matrix places them.
    g_halfplane =
        s_class_def<s_collidable_halfplane>("s_collidable_halfplane", "Collidable halfplane", g_collidable)
            .register_class();
}
