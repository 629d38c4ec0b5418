/*
 * Implements the scene-graph node: a transform from position, rotation and scale, with local,
 * world and reflection matrices, bounding volumes and per-node caches. All of these are computed
 * lazily and marked dirty by the setters. A transform change dirties the node's matrices and
 * volumes and each descendant's world matrix, marks every ancestor's drawable and shadow volumes,
 * and calls the update listeners. Drawing, shadow, update, animation and mute entry points check
 * the hook bits a subclass provides before calling its virtual hook; terrain, collision, octree
 * and camera services come through the scene hooks table. The class registration exposes
 * transform, display flags, derived state and methods to scripts.
 */
#include "scene/s_sgnode.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
// Set by s_sgnode_register_class.
s_class* g_sgnode_class = nullptr;

constexpr double RAD_TO_DEG = 57.29577951308232;

// Replaces the volume held in slot by fresh (which may be null) and deletes the old one.
template <class T>
void replace_volume(s_ref<T>& slot, T* fresh)
{
    T* old = slot.get();
    // Passing the volume already held returns early, since deleting it would free the volume just
    // stored.
    if (old == fresh) return;
    // The slot takes the fresh volume before the old one is deleted, so the slot never holds a
    // freed volume.
    slot = s_ref<T>(fresh);
    if (old) s_script_objdel(old);
}

void delete_cache(s_object*& cache)
{
    if (cache) s_script_objdel(cache);
    // Reset to null so a later delete or lookup finds no cache.
    cache = nullptr;
}

void delete_caches(s_sgnode* node)
{
    delete_cache(node->vertex_cache);
    delete_cache(node->shadow_cache);
    delete_cache(node->render_cache);
}

// Null when the container parent is not a scene-graph node, which makes this node a root for its
// world matrix.
s_sgnode* node_parent_of(s_object* obj) { return dynamic_cast<s_sgnode*>(s_object_get_parent(obj)); }

// Calls every update listener; a snapshot lets a callback change the table.
void call_update_listeners(s_sgnode* node)
{
    if (node->update_listeners.empty()) return;
    std::vector<s_sgnode::listener_entry> snapshot = node->update_listeners;
    for (auto& entry : snapshot) entry.callback(entry.listener.get(), node);
}

void add_listener(std::vector<s_sgnode::listener_entry>& table, s_object* listener, sgnode_listener_fn cb)
{
    // Keyed by the full object address: replacing an entry keeps its place.
    for (auto& entry : table) {
        if (entry.listener.get() == listener) {
            entry.callback = cb;
            return;
        }
    }
    // New listeners go to the end, so callbacks run in order of first registration.
    table.push_back({s_ref<s_object>(listener), cb});
}

void remove_listener(std::vector<s_sgnode::listener_entry>& table, s_object* listener)
{
    // Only the first match is removed; add_listener keeps at most one entry per listener.
    auto it = std::find_if(table.begin(), table.end(),
                           [listener](const s_sgnode::listener_entry& e) { return e.listener.get() == listener; });
    if (it != table.end()) table.erase(it);
}

std::vector<s_object*> listener_objects(const std::vector<s_sgnode::listener_entry>& table)
{
    std::vector<s_object*> out;
    out.reserve(table.size());
    for (const auto& entry : table) out.push_back(entry.listener.get());
    return out;
}

void compute_local_matrix(s_sgnode* node)
{
    matrix t, r;
    make_translation_matrix(t, node->position.x, node->position.y, node->position.z);
    make_matrix_from_quaternion(r, node->rotation);
    // Translation × rotation, then each of the first three columns is scaled, which equals T × R ×
    // S: scale acts first along the node's own axes. Example: scale (2, 1, 1) doubles the x
    // column, so local (1, 0, 0) lands 2 units along the rotated x axis.
    multiply_matrices(node->local_matrix, t, r);
    const double s[3] = {node->scale.x, node->scale.y, node->scale.z};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 4; ++row) node->local_matrix[col][row] *= s[col];
    node->local_matrix_dirty = false;
}

// The terrain plane under a reflecting node, when the node is close enough to mirror in it.
bool terrain_mirror(const point& p, matrix& mirror)
{
    const scene_hooks& hooks = scene_get_hooks();
    float h = 0;
    vector n{0, 1, 0};
    if (!hooks.terrain_height || !hooks.terrain_height(p.x, p.z, &h)) return false;
    // Example: a node at y 12 over terrain at 9 is 3 above and may mirror; at y 14 it is 5 above
    // and may not.
    if (p.y - h >= 5.0f) return false;
    if (!hooks.terrain_normal || !hooks.terrain_normal(p.x, p.z, &n)) return false;
    // Steep ground, with normal y of 0.5 or less, gives no mirror.
    if (n.y <= 0.5f) return false;
    // The plane passes through the terrain point straight below the node, with the terrain normal.
    point on_plane{p.x, h, p.z};
    p_make_reflect_in_plane_matrix(mirror, &n, &on_plane);
    return true;
}

// Values within 1e-6 of zero read as 0, so scripts do not see tiny float residues in angles.
float zero_tiny(float v) { return std::fabs(v) < 1e-6f ? 0.0f : v; }

std::vector<float> to_list(float x, float y, float z) { return {x, y, z}; }

vector world_axis(s_sgnode* node, int col)
{
    const matrix& w = s_sgnode_get_world_matrix(node);
    // Column col of the world matrix, normalised so node scale does not change its length; 1 is
    // the y axis and 2 the z axis.
    vector v{float(w[col][0]), float(w[col][1]), float(w[col][2])};
    normalize_vector(&v);
    return v;
}

void push_and_multiply(const matrix& m)
{
    // Callers pair each call with glPopMatrix after drawing.
    glPushMatrix();
    glMultMatrixd(m.data());
}
}

// ---- life cycle ----------------------------------------------------------------

void s_sgnode::on_create()
{
    s_container::on_create();
    make_identity_matrix(local_matrix);
    make_identity_matrix(world_matrix);
    make_identity_matrix(reflection_matrix);
    // Each node owns its shadow box from creation; s_sgnode_get_shadow_volume_bv only rewrites its
    // contents.
    shadow_volume_bv = s_ref<s_bounding_box>(s_bounding_box_create());
    // Cached here and refreshed by handle_move.
    parent_node = node_parent_of(this);
}

void s_sgnode::on_destroy()
{
    // Update listeners are dropped without being called.
    update_listeners.clear();
    // Each delete listener is told while it is still referenced, then released.
    std::vector<listener_entry> to_tell = std::move(delete_listeners);
    // A moved-from vector is left in an unspecified state, so it is cleared before any callback
    // runs.
    delete_listeners.clear();
    for (auto& entry : to_tell) entry.callback(entry.listener.get(), this);
    to_tell.clear();
    replace_volume(drawable_bv, static_cast<s_bounding_volume*>(nullptr));
    replace_volume(shadow_volume_bv, static_cast<s_bounding_box*>(nullptr));
    replace_volume(collidable_bv, static_cast<s_bounding_volume*>(nullptr));
    // Only the node's own list of child nodes is emptied here.
    node_children.clear();
    node_children.shrink_to_fit();
    delete_caches(this);
    s_container::on_destroy();
}

void s_sgnode::handle_move()
{
    s_container::handle_move();
    // After a move the parent may be another node or none, so the cached parent is refreshed and
    // the subtree's world matrices are rebuilt on next use.
    parent_node = node_parent_of(this);
    s_sgnode_set_world_matrix_dirty(this);
}

void s_sgnode::add_child(s_object* obj)
{
    // The parent's volume is dirtied so the new child is included when it is next rebuilt.
    s_sgnode_set_drawable_bv_dirty(this);
    s_container::add_child(obj);
    auto* child = dynamic_cast<s_sgnode*>(obj);
    // Non-node children stay in the container but are left out of every recursion over
    // node_children.
    if (!child) return;
    node_children.push_back(child);
}

void s_sgnode::remove_child(s_object* obj)
{
    s_sgnode_set_drawable_bv_dirty(this);
    s_container::remove_child(obj);
    auto it = std::find(node_children.begin(), node_children.end(), obj);
    if (it == node_children.end()) return;
    node_children.erase(it);  // later entries move down: drawing order is insertion order
}

// A fresh box by default; subclasses with geometry return their own volume.
s_bounding_volume* s_sgnode::create_local_drawable_bv() { return s_bounding_box_create(); }

bool s_sgnode_has_hook(const s_sgnode* node, sgnode_hook hook)
{
    return (node->provided_hooks() & sgnode_hook_bit(hook)) != 0;
}


// ---- transform -------------------------------------------------------------------

void s_sgnode_set_position(s_sgnode* node, point p)
{
    node->position = p;
    s_sgnode_set_cached_matrix_dirty(node);
}

point s_sgnode_get_position(const s_sgnode* node) { return node->position; }

void s_sgnode_set_euler_rotation(s_sgnode* node, float x, float y, float z)
{
    // Angles are kept as given, not wrapped, so s_sgnode_rotate adding 20 to 350 stores 370.
    node->euler_angles = {x, y, z};
    auto half = [](float deg) { return static_cast<float>(deg * ZV_DEG_TO_RAD / 2); };
    quaternion qx{std::sin(half(x)), 0, 0, std::cos(half(x))};
    quaternion qy{0, std::sin(half(y)), 0, std::cos(half(y))};
    quaternion qz{0, 0, std::sin(half(z)), std::cos(half(z))};
    // Degrees in, combined as qz·qx·qy, the R(z)*R(x)*R(y) order named by the script property.
    // Each factor is (axis·sin(θ/2), cos(θ/2)), e.g. x = 90 gives qx = (0.7071, 0, 0, 0.7071).
    node->rotation = multiply_quaternions(qz, multiply_quaternions(qx, qy));
    s_sgnode_set_cached_matrix_dirty(node);
}

vector s_sgnode_get_euler_rotation(const s_sgnode* node) { return node->euler_angles; }

void s_sgnode_set_rotation(s_sgnode* node, quaternion q)
{
    float sum = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A zero, NaN or infinite quaternion is refused and the node is left unchanged.
    if (!(sum > 0) || !std::isfinite(sum)) {
        print_warning(20, "Refusing a zero or invalid rotation quaternion for %s", s_object_get_name(node));
        return;
    }
    // Other quaternions are normalised, e.g. (0, 0, 0, 2) has sum 4 and becomes (0, 0, 0, 1).
    if (std::fabs(sum - 1) > 1e-6f) {
        float len = std::sqrt(sum);
        q = {q.x / len, q.y / len, q.z / len, q.w / len};
    }
    matrix m;
    make_matrix_from_quaternion(m, q);
    vector e = extract_euler_angles_from_matrix(m);
    // The Euler angles are taken back from the matrix in radians and stored in degrees, so they
    // describe q but need not match angles written earlier.
    node->euler_angles = {float(e.x * RAD_TO_DEG), float(e.y * RAD_TO_DEG), float(e.z * RAD_TO_DEG)};
    node->rotation = q;
    s_sgnode_set_cached_matrix_dirty(node);
}

quaternion s_sgnode_get_rotation(const s_sgnode* node) { return node->rotation; }

void s_sgnode_set_scale(s_sgnode* node, vector s)
{
    node->scale = s;
    s_sgnode_set_cached_matrix_dirty(node);
}

vector s_sgnode_get_scale(const s_sgnode* node) { return node->scale; }

void s_sgnode_rotate(s_sgnode* node, float dx, float dy, float dz)
{
    vector e = node->euler_angles;
    // Works from the stored Euler angles and rebuilds the quaternion from them, so after
    // s_sgnode_set_rotation it starts from the extracted angles.
    s_sgnode_set_euler_rotation(node, e.x + dx, e.y + dy, e.z + dz);
}

void s_sgnode_translate(s_sgnode* node, float dx, float dy, float dz)
{
    point p = node->position;
    s_sgnode_set_position(node, {p.x + dx, p.y + dy, p.z + dz});
}

void s_sgnode_scale(s_sgnode* node, float sx, float sy, float sz)
{
    vector s = node->scale;
    // Adds to the scale rather than multiplying: (1, 0, 0) on scale (2, 2, 2) gives (3, 2, 2).
    s_sgnode_set_scale(node, {s.x + sx, s.y + sy, s.z + sz});
}

void s_sgnode_scale_uniformly(s_sgnode* node, float f)
{
    // Multiplies each component by f.
    s_sgnode_set_scale(node, scale_vector(f, node->scale));
}

void s_sgnode_mirror(s_sgnode* node)
{
    const scene_hooks& hooks = scene_get_hooks();
    float width = 0;
    if (!hooks.course_width || !hooks.course_width(&width)) return;
    // Reflects across x = width / 2, e.g. width 100 moves x 30 to 70; the sign of the x scale
    // flips and the rotation is left as it is. Nothing changes when the course width is
    // unavailable.
    node->position.x = width - node->position.x;
    node->scale.x = -node->scale.x;
    s_sgnode_set_cached_matrix_dirty(node);
}

const matrix& s_sgnode_get_cached_matrix(s_sgnode* node)
{
    // The local matrix is rebuilt only when a transform setter marked it.
    if (node->local_matrix_dirty) compute_local_matrix(node);
    return node->local_matrix;
}

void s_sgnode_get_matrix(s_sgnode* node, matrix& out) { matrix_cp(out, s_sgnode_get_cached_matrix(node)); }

const matrix& s_sgnode_get_world_matrix(s_sgnode* node)
{
    if (!node->world_matrix_dirty) return node->world_matrix;
    const matrix& local = s_sgnode_get_cached_matrix(node);
    // The parent's world matrix is asked for first, recursing up through dirty ancestors, and
    // multiplied by the local matrix.
    if (node->parent_node) multiply_matrices(node->world_matrix, s_sgnode_get_world_matrix(node->parent_node), local);
    else matrix_cp(node->world_matrix, local);
    node->world_matrix_dirty = false;
    // The flag is cleared before the hook runs, so a hook reading the world matrix gets the cached
    // one without recomputing.
    if (s_sgnode_has_hook(node, sgnode_hook::update_world_matrix)) node->update_world_matrix_hook(node->world_matrix);
    return node->world_matrix;
}

point s_sgnode_get_world_position(s_sgnode* node)
{
    const matrix& w = s_sgnode_get_world_matrix(node);
    return {float(w[3][0]), float(w[3][1]), float(w[3][2])};
}

const matrix& s_sgnode_get_reflection_matrix(s_sgnode* node, bool* valid)
{
    if (node->reflection_matrix_dirty) {
        node->reflection_matrix_dirty = false;
        matrix mirror;
        // A node drawing its reflection over near, flat terrain mirrors its world matrix in that
        // plane. Otherwise it takes its parent's reflection times its local matrix and inherits
        // the parent's validity. A root with neither is invalid, and s_sgnode_draw_reflection
        // skips it.
        if (node->draw_reflection && terrain_mirror(s_sgnode_get_world_position(node), mirror)) {
            multiply_matrices(node->reflection_matrix, mirror, s_sgnode_get_world_matrix(node));
            node->reflection_valid = true;
        } else if (node->parent_node) {
            bool parent_valid = false;
            const matrix& pr = s_sgnode_get_reflection_matrix(node->parent_node, &parent_valid);
            multiply_matrices(node->reflection_matrix, pr, s_sgnode_get_cached_matrix(node));
            node->reflection_valid = parent_valid;
        } else {
            matrix_cp(node->reflection_matrix, s_sgnode_get_cached_matrix(node));
            node->reflection_valid = false;
        }
    }
    if (valid) *valid = node->reflection_valid;
    return node->reflection_matrix;
}

// ---- invalidation ------------------------------------------------------------------

void s_sgnode_set_cached_matrix_dirty(s_sgnode* node)
{
    node->local_matrix_dirty = true;
    s_sgnode_set_world_matrix_dirty(node);
}

void s_sgnode_set_world_matrix_dirty(s_sgnode* node)
{
    node->world_matrix_dirty = true;
    // Marks the drawable and shadow volumes of this node and every ancestor, then recurses into
    // each descendant. Each descendant's call walks the ancestors again and fires its own update
    // listeners, so every node in the moved subtree notifies its listeners.
    s_sgnode_set_drawable_bv_dirty(node);
    node->collidable_bv_dirty = true;
    // Each child's own call marks its subtree's reflections.
    node->reflection_matrix_dirty = true;
    for (s_sgnode* child : node->node_children) s_sgnode_set_world_matrix_dirty(child);
    call_update_listeners(node);
}

void s_sgnode_set_reflection_matrix_dirty(s_sgnode* node)
{
    // Used when only the reflection changes; world matrices and volumes stay valid.
    node->reflection_matrix_dirty = true;
    for (s_sgnode* child : node->node_children) s_sgnode_set_reflection_matrix_dirty(child);
}

void s_sgnode_set_drawable_bv_dirty(s_sgnode* node)
{
    // Walks to the root, because a parent's drawable volume is built from its children's and each
    // shadow box from the drawable volume.
    for (s_sgnode* n = node; n; n = n->parent_node) {
        n->drawable_bv_dirty = true;
        n->shadow_volume_bv_dirty = true;
    }
}

// Only this node: collidable volumes are not built from children.
void s_sgnode_set_collidable_bv_dirty(s_sgnode* node) { node->collidable_bv_dirty = true; }

// ---- bounding volumes ------------------------------------------------------------------

s_bounding_volume* s_sgnode_get_drawable_bv(s_sgnode* node)
{
    // A fixed volume is a sphere of fixed radius around the world position, rebuilt on every call,
    // ignoring children and local geometry. A slot that does not hold a sphere is replaced first.
    if (node->use_fixed_drawable_bv) {
        auto* s = dynamic_cast<s_bounding_sphere*>(node->drawable_bv.get());
        if (!s) {
            s = s_bounding_sphere_create();
            replace_volume(node->drawable_bv, static_cast<s_bounding_volume*>(s));
        }
        point c = s_sgnode_get_world_position(node);
        s_bounding_sphere_set(s, c.x, c.y, c.z, node->fixed_drawable_bv_radius);
        node->drawable_bv_dirty = false;
        return s;
    }
    if (!node->drawable_bv_dirty && node->drawable_bv) return node->drawable_bv.get();
    // The local volume is moved into world space and grown by each child's world volume, which
    // recurses down the subtree.
    s_bounding_volume* bv = node->create_local_drawable_bv();
    // A subclass returning null still gets a fresh box, so callers can rely on a non-null result.
    if (!bv) bv = s_bounding_box_create();
    bv->transform(s_sgnode_get_world_matrix(node));
    for (s_sgnode* child : node->node_children) bv->expand(s_sgnode_get_drawable_bv(child));
    replace_volume(node->drawable_bv, bv);
    node->drawable_bv_dirty = false;
    return bv;
}

s_bounding_volume* s_sgnode_get_collidable_bv(s_sgnode* node)
{
    const scene_hooks& hooks = scene_get_hooks();
    // The result, null included, is cached until the node or its transform is dirtied again.
    if (!node->collidable_bv_dirty) return node->collidable_bv.get();
    s_object* collidable = node->get_collidable_object();
    s_bounding_volume* bv = nullptr;
    if (collidable && hooks.collidable_create_bv)
        bv = hooks.collidable_create_bv(collidable, s_sgnode_get_world_matrix(node));
    replace_volume(node->collidable_bv, bv);
    node->collidable_bv_dirty = false;
    return bv;
}

s_bounding_box* s_sgnode_get_shadow_volume_bv(s_sgnode* node, const vector& light_dir)
{
    const scene_hooks& hooks = scene_get_hooks();
    s_bounding_box* box = node->shadow_volume_bv.get();
    // The box is cached on the dirty flag alone, not on light_dir: a call with another direction
    // returns the old box until the node's volumes are dirtied.
    if (!node->shadow_volume_bv_dirty) return box;
    s_bounding_volume* dbv = s_sgnode_get_drawable_bv(node);
    if (dbv->is_defined()) {
        point lo, hi;
        dbv->get_aabb(&lo, &hi);
        float len = hooks.shadow_length ? hooks.shadow_length() : 0.0f;
        // A volume cut short under the ground needs no box to its full length;
        // the box of a node with children must hold their volumes as well.
        if (node->node_children.empty()) len = node->shadow_reach_hook(light_dir, len);
        // The drawable volume's box is moved by len opposite light_dir and then grown back over
        // the drawable volume. Example: box (0,0,0)-(1,1,1), len 10, light_dir (0,1,0) gives
        // (0,-10,0)-(1,-9,1), then (0,-10,0)-(1,1,1).
        vector off = scale_vector(-len, light_dir);
        lo = move_point(lo, off);
        hi = move_point(hi, off);
        s_bounding_box_set(box, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        box->expand(dbv);
    } else {
        // With no drawable geometry the box is marked undefined instead.
        box->set_undef();
    }
    node->shadow_volume_bv_dirty = false;
    return box;
}

// ---- drawing ---------------------------------------------------------------------------

void s_sgnode_draw_drawable(s_sgnode* node, const vector& context)
{
    // Only nodes providing draw_drawable are drawn, and children are not visited here. The world
    // matrix is pushed onto the modelview and popped after the hook, so hooks draw in local
    // coordinates.
    if (!s_sgnode_has_hook(node, sgnode_hook::draw_drawable)) return;
    push_and_multiply(s_sgnode_get_world_matrix(node));
    node->draw_drawable_hook(context);
    glPopMatrix();
}

void s_sgnode_draw_reflection(s_sgnode* node, const vector& context)
{
    if (!s_sgnode_has_hook(node, sgnode_hook::draw_drawable)) return;
    bool valid = false;
    const matrix& m = s_sgnode_get_reflection_matrix(node, &valid);
    // Invalid reflections, such as a root away from terrain, are not drawn.
    if (!valid) return;
    push_and_multiply(m);
    node->draw_drawable_hook(context);
    glPopMatrix();
}

void s_sgnode_draw_shadow_volume(s_sgnode* node, const vector& light_dir, int flag)
{
    if (!s_sgnode_has_hook(node, sgnode_hook::draw_shadow_volume)) return;
    push_and_multiply(s_sgnode_get_world_matrix(node));
    // Each node passes its own shadow cache to the hook.
    node->draw_shadow_volume_hook(light_dir, flag, &node->shadow_cache);
    glPopMatrix();
}

void s_sgnode_draw_drawable_bv(s_sgnode* node) { s_sgnode_get_drawable_bv(node)->draw(); }

void s_sgnode_draw_collidable_bv(s_sgnode* node)
{
    if (s_bounding_volume* bv = s_sgnode_get_collidable_bv(node)) bv->draw();
}

void s_sgnode_draw_collidable(s_sgnode* node)
{
    const scene_hooks& hooks = scene_get_hooks();
    s_object* collidable = node->get_collidable_object();
    if (!collidable || !hooks.collidable_draw) return;
    push_and_multiply(s_sgnode_get_world_matrix(node));
    hooks.collidable_draw(collidable);
    glPopMatrix();
}

// ---- per-frame recursion ----------------------------------------------------------------

void s_sgnode_update(s_sgnode* node)
{
    s_sgnode_update_no_recurse(node);
    // The children are copied first so an update hook may add or remove children without
    // disturbing the loop.
    for (s_sgnode* child : std::vector<s_sgnode*>(node->node_children)) s_sgnode_update(child);
}

void s_sgnode_update_no_recurse(s_sgnode* node)
{
    if (s_sgnode_needs_update(node)) node->update_hook();
}

bool s_sgnode_needs_update(const s_sgnode* node) { return s_sgnode_has_hook(node, sgnode_hook::update); }

void s_sgnode_anim(s_sgnode* node, s_object* animation)
{
    if (s_sgnode_has_hook(node, sgnode_hook::anim)) node->anim_hook(animation);
    // Node first, then children depth first; unlike s_sgnode_update this walks node_children
    // directly.
    for (s_sgnode* child : node->node_children) s_sgnode_anim(child, animation);
}

void s_sgnode_stop_anim(s_sgnode* node, s_object* animation)
{
    if (s_sgnode_has_hook(node, sgnode_hook::stop_anim)) node->stop_anim_hook(animation);
    for (s_sgnode* child : node->node_children) s_sgnode_stop_anim(child, animation);
}

void s_sgnode_set_anim_time(s_sgnode* node, s_object* anim_root, float time)
{
    if (s_sgnode_has_hook(node, sgnode_hook::set_anim_time)) node->set_anim_time_hook(anim_root, time);
    for (s_sgnode* child : node->node_children) s_sgnode_set_anim_time(child, anim_root, time);
}

void s_sgnode_mute(s_sgnode* node, bool on)
{
    if (s_sgnode_has_hook(node, sgnode_hook::mute)) node->mute_hook(on);
    for (s_sgnode* child : node->node_children) s_sgnode_mute(child, on);
}

// ---- collision ---------------------------------------------------------------------------

int s_sgnode_collide(s_sgnode* node, const sphere& s, s_player* player, bool* deleted)
{
    const scene_hooks& hooks = scene_get_hooks();
    // Cleared first so every early return reports no deletion.
    if (deleted) *deleted = false;
    if (!node->collisions_enabled) return 0;
    s_object* collidable = node->get_collidable_object();
    if (!collidable || !hooks.collidable_collide) return 0;
    s_bounding_volume* bv = s_sgnode_get_collidable_bv(node);
    // The cheap bounding-volume test comes before the exact collidable test.
    if (!bv || !s_bounding_volume_intersect_with_sphere(bv, s)) return 0;
    sgnode_contact contact;
    // Each node's vertex cache is handed to the exact test.
    if (!hooks.collidable_collide(collidable, s, s_sgnode_get_world_matrix(node), &node->vertex_cache, &contact))
        return 0;
    bool delete_node = false;
    if (hooks.perform_response) {
        // Friction is computed once per contact and shared by every response; it is 0 without the
        // friction hook.
        float friction = hooks.collidable_friction ? hooks.collidable_friction(collidable, contact) : 0.0f;
        // Responses run in list order, and all of them run even after one asks for deletion.
        for (s_object* response : node->get_collision_response_list())
            hooks.perform_response(response, node, contact, friction, player, &delete_node);
    }
    // Returns 1 for any contact, whether the node is deleted or not.
    if (!delete_node) return 1;
    // Whoever files the node (the octree) lets go of it first; a node still
    // held elsewhere is only switched off, never freed under its holder.
    if (hooks.before_collision_delete) hooks.before_collision_delete(node);
    if (s_object_can_delete(node)) {
        // The node must not be touched after this call; *deleted tells the caller so.
        s_script_objdel(node);
        if (deleted) *deleted = true;
    } else {
        print_warning(20, "Collision response could not delete %s; disabling it instead", s_object_get_name(node));
        // The node stays alive but takes no more collisions and is not drawn.
        node->collisions_enabled = false;
        node->draw_drawable = false;
    }
    return 1;
}

bool s_sgnode_camera_collide(s_sgnode* node, const ray& r, float* distance)
{
    const scene_hooks& hooks = scene_get_hooks();
    s_object* collidable = node->get_collidable_object();
    // Needs both camera hooks, and the collidable must opt in through the first one.
    if (!collidable || !hooks.collidable_collides_with_camera || !hooks.collidable_camera_collide) return false;
    if (!hooks.collidable_collides_with_camera(collidable)) return false;
    s_bounding_volume* bv = s_sgnode_get_collidable_bv(node);
    // The ray is tested against the bounding volume before the exact test, which receives
    // distance.
    if (!bv || !bv->intersect_with_ray(r)) return false;
    return hooks.collidable_camera_collide(collidable, r, s_sgnode_get_world_matrix(node), &node->vertex_cache,
                                           distance);
}

void s_sgnode_set_collisions_enabled(s_sgnode* node, bool enabled) { node->collisions_enabled = enabled; }

// ---- listeners ------------------------------------------------------------------------------

void s_sgnode_add_update_listener(s_sgnode* node, s_object* listener, sgnode_listener_fn callback)
{
    add_listener(node->update_listeners, listener, callback);
}

void s_sgnode_remove_update_listener(s_sgnode* node, s_object* listener)
{
    remove_listener(node->update_listeners, listener);
}

void s_sgnode_add_delete_listener(s_sgnode* node, s_object* listener, sgnode_listener_fn callback)
{
    // Delete listeners are called once, from on_destroy, with the node being destroyed.
    add_listener(node->delete_listeners, listener, callback);
}

void s_sgnode_remove_delete_listener(s_sgnode* node, s_object* listener)
{
    remove_listener(node->delete_listeners, listener);
}

// ---- other ------------------------------------------------------------------------------------

float s_sgnode_get_height_above_terrain(s_sgnode* node)
{
    const scene_hooks& hooks = scene_get_hooks();
    point p = s_sgnode_get_world_position(node);
    float h = 0;
    // Returns 0 when the terrain height is unavailable, the same value as resting on the terrain.
    if (!hooks.terrain_height || !hooks.terrain_height(p.x, p.z, &h)) return 0;
    return p.y - h;
}

void s_sgnode_set_height_above_terrain(s_sgnode* node, float height)
{
    const scene_hooks& hooks = scene_get_hooks();
    point p = s_sgnode_get_world_position(node);
    float h = 0;
    if (!hooks.terrain_height || !hooks.terrain_height(p.x, p.z, &h)) return;
    // Example: asking for 4 while 1.5 above moves up 2.5. The offset goes into the local position,
    // so it equals the world offset only when the parent's transform leaves the y axis unscaled
    // and unrotated.
    s_sgnode_translate(node, 0, height - (p.y - h), 0);
}

void s_sgnode_set_cast_shadow(s_sgnode* node, bool on) { node->cast_shadow = on; }
bool s_sgnode_get_draw_reflection(const s_sgnode* node) { return node->draw_reflection; }

void s_sgnode_set_draw_reflection(s_sgnode* node, bool on)
{
    node->draw_reflection = on;
    // Children inherit the parent's reflection, so the whole subtree is marked.
    s_sgnode_set_reflection_matrix_dirty(node);
}

void s_sgnode_set_picked(s_sgnode* node, int picked) { node->picked = picked; }
int s_sgnode_get_picked(const s_sgnode* node) { return node->picked; }
bool s_sgnode_is_transparent(s_sgnode* node) { return node->is_transparent(); }
std::uint32_t s_sgnode_get_drawable_uid(s_sgnode* node) { return node->get_drawable_uid(); }
s_object* s_sgnode_get_collidable_object(s_sgnode* node) { return node->get_collidable_object(); }
std::vector<s_object*> s_sgnode_get_collision_response_list(s_sgnode* node)
{
    return node->get_collision_response_list();
}

namespace {
void clear_caches_below(s_container* c)
{
    for (s_object* child : c->get_children()) {
        if (auto* node = dynamic_cast<s_sgnode*>(child)) delete_caches(node);
        // Walks every container in the script tree, not just scene-graph children, so nodes under
        // non-node containers are cleared too.
        if (s_container* sub = child->as_container()) clear_caches_below(sub);
    }
}
}

void s_sgnode_clear_all_caches()
{
    s_container* root = s_script_get_root();
    if (!root) return;
    // The root itself may be a node and is cleared as well.
    if (auto* node = dynamic_cast<s_sgnode*>(static_cast<s_object*>(root))) delete_caches(node);
    clear_caches_below(root);
}

// ---- class -------------------------------------------------------------------------------------

namespace {
using N = s_sgnode;
using scalars = std::vector<float>;

bool set_vec3(N& n, const scalars& v, void (*apply)(N*, float, float, float))
{
    // Values go through the setter, so dirty flags are set as for a direct call.
    apply(&n, v[0], v[1], v[2]);
    return true;
}

// The stored members written by scripts; changing the fixed volume settings
// must reach the ancestors' volumes, so those two mark the drawable volume.
bool set_fixed_bv(N& n, bool on)
{
    n.use_fixed_drawable_bv = on;
    s_sgnode_set_drawable_bv_dirty(&n);
    return true;
}

bool set_fixed_radius(N& n, float r)
{
    n.fixed_drawable_bv_radius = r;
    s_sgnode_set_drawable_bv_dirty(&n);
    return true;
}

s_class_def<N>& add_transform_properties(s_class_def<N>& def)
{
    return def
        .property<s_type::scalar_list>(
            "position", "Object center position", s_access::rw,
            [](N& n) { return to_list(n.position.x, n.position.y, n.position.z); },
            [](N& n, const scalars& v) {
                return set_vec3(n, v, [](N* m, float x, float y, float z) { s_sgnode_set_position(m, {x, y, z}); });
            },
            3)
        .property<s_type::scalar_list>(
            "rotation",
            "rotation of object specified as (x, y, z) Euler angles.\nmultiplication order is R(z)*R(x)*R(y)",
            s_access::rw,
            [](N& n) {
                vector e = n.euler_angles;
                // Angles within 1e-6 of zero read as 0.
                return to_list(zero_tiny(e.x), zero_tiny(e.y), zero_tiny(e.z));
            },
            [](N& n, const scalars& v) { return set_vec3(n, v, s_sgnode_set_euler_rotation); }, 3)
        .property<s_type::scalar_list>(
            "y_vector", "Direction of object y-vector in world space", s_access::r,
            [](N& n) {
                vector v = world_axis(&n, 1);
                return to_list(v.x, v.y, v.z);
            },
            nullptr, 3)
        .property<s_type::scalar_list>(
            "z_vector", "Direction of object z-vector in world space", s_access::r,
            [](N& n) {
                vector v = world_axis(&n, 2);
                return to_list(v.x, v.y, v.z);
            },
            nullptr, 3)
        .property<s_type::scalar_list>(
            "scale", "Object scale", s_access::rw, [](N& n) { return to_list(n.scale.x, n.scale.y, n.scale.z); },
            [](N& n, const scalars& v) {
                return set_vec3(n, v, [](N* m, float x, float y, float z) { s_sgnode_set_scale(m, {x, y, z}); });
            },
            3);
}

s_class_def<N>& add_display_properties(s_class_def<N>& def)
{
    return def
        .member("draw_drawable_bv", "If true then this node's drawable bounding volume will be draw.",
                &N::draw_drawable_bv)
        .member("draw_collidable_bv", "If true then this node's collidable bounding volume will be draw.",
                &N::draw_collidable_bv)
        .property<s_type::object_list>("update_listeners", "List of objects listening for changes in this node.",
                                       s_access::r, [](N& n) { return listener_objects(n.update_listeners); },
                                       nullptr)
        .property<s_type::object_list>("delete_listeners", "List of objects listening for changes in this node.",
                                       s_access::r, [](N& n) { return listener_objects(n.delete_listeners); },
                                       nullptr)
        .member("draw_drawable", "Draw drawable geometry.", &N::draw_drawable)
        .member("draw_collidable", "Draw collidable geometry.", &N::draw_collidable)
        .property<s_type::boolean>(
            "use_fixed_drawable_bv", "Use a fixed bounding volume instead of calculating it from child BVs?",
            s_access::rw, [](N& n) { return n.use_fixed_drawable_bv; }, set_fixed_bv)
        .property<s_type::scalar>(
            "fixed_drawable_bv_radius",
            "If use_fixed_drawable_bv is true, this is the radius of the bounding sphere for this node",
            s_access::rw, [](N& n) { return n.fixed_drawable_bv_radius; }, set_fixed_radius)
        .member("check_child_visibility", "If true the the children of this node will each perform a visibility test",
                &N::check_child_visibility);
}

s_class_def<N>& add_state_properties(s_class_def<N>& def)
{
    return def
        .property<s_type::boolean>(
            "world_matrix_is_identity", "True iff this node's world matrix is the identity matrix", s_access::r,
            [](N& n) {
                matrix id;
                make_identity_matrix(id);
                // Reading this builds the world matrix when it is dirty.
                return matrix_cmp(s_sgnode_get_world_matrix(&n), id);
            },
            nullptr)
        .property<s_type::boolean>("drawable_bv_is_defined",
                                   "True iff this node's drawable bounding volume is defined (i.e., this node or its "
                                   "children contain drawable geometry)",
                                   s_access::r, [](N& n) { return s_sgnode_get_drawable_bv(&n)->is_defined(); },
                                   nullptr)
        .property<s_type::scalar_list>(
            "drawable_bv_center", "Center of this node's drawable bounding volume", s_access::r,
            [](N& n) {
                // Centre and radius come from the drawable volume's bounding sphere, rebuilding
                // the volume first if it is dirty.
                point c = s_sgnode_get_drawable_bv(&n)->get_bounding_sphere().centre;
                return to_list(c.x, c.y, c.z);
            },
            nullptr, 3)
        .property<s_type::scalar>("drawable_bv_radius", "Radius of this node's drawable bounding volume",
                                  s_access::r,
                                  [](N& n) { return s_sgnode_get_drawable_bv(&n)->get_bounding_sphere().radius; },
                                  nullptr)
        .member("allow_quadtreeify", "If true then this node can be moved during the \"Quadtreeify\" operation",
                &N::allow_quadtreeify)
        .member("collisions_enabled", "If false then no collisions will occur with this node.",
                &N::collisions_enabled)
        .property<s_type::scalar>("height_above_terrain", "The height of the object above the terrain", s_access::r,
                                  [](N& n) { return s_sgnode_get_height_above_terrain(&n); }, nullptr)
        .property<s_type::boolean>(
            "draw_reflection", "If true then the object will be drawn reflected in the course plane", s_access::rw,
            [](N& n) { return n.draw_reflection; },
            [](N& n, const bool& on) {
                // Goes through the setter so the subtree's reflections are marked.
                s_sgnode_set_draw_reflection(&n, on);
                return true;
            })
        .member("cast_shadow", "If true then the object will cast a shadow", &N::cast_shadow);
}

s_class_def<N>& add_methods(s_class_def<N>& def)
{
    return def
        .method("scale", "Applies a uniform scaling to the object", "", {{s_type::scalar, 1, "scale factor"}},
                [](N& n, s_cmd& cmd) {
                    s_sgnode_scale_uniformly(&n, s_cmd_get_scalar(cmd, 0));
                    return true;
                })
        .method("grow", "Scales the object by 10%", "", {},
                [](N& n, s_cmd&) {
                    // grow and shrink multiply by 1.1 and 0.9, so grow followed by shrink leaves
                    // 0.99 of the scale.
                    s_sgnode_scale_uniformly(&n, 1.1f);
                    return true;
                })
        .method("shrink", "Scales the object by -10%", "", {},
                [](N& n, s_cmd&) {
                    s_sgnode_scale_uniformly(&n, 0.9f);
                    return true;
                })
        .method("set_animation_time", "Set the time value for an animation", "",
                {{s_type::object, 1, "anim_root"}, {s_type::scalar, 1, "time"}},
                [](N& n, s_cmd& cmd) {
                    // Reaches every node in the subtree that provides the set_anim_time hook.
                    s_sgnode_set_anim_time(&n, s_cmd_get_object(cmd, 0), s_cmd_get_scalar(cmd, 1));
                    return true;
                })
        .method("set_height_above_terrain", "Set the object height above the terrain", "",
                {{s_type::scalar, 1, "height"}}, [](N& n, s_cmd& cmd) {
                    s_sgnode_set_height_above_terrain(&n, s_cmd_get_scalar(cmd, 0));
                    return true;
                });
}
}

s_class* s_sgnode_get_class() { return g_sgnode_class; }

void s_sgnode_register_class()
{
    s_class_def<N> def("s_sgnode", "Scene graph node", s_container_get_class());
    add_transform_properties(def);
    add_display_properties(def);
    add_state_properties(def);
    add_methods(def);
    // s_object3dinst_register_class passes s_sgnode_get_class() as its parent class, so this
    // registration runs first.
    g_sgnode_class = def.register_class();
}
