// Scene-graph nodes: everything placed in the 3D scene.
//
// An s_sgnode is a container of the object tree with a local transform
// (position, rotation, scale). The scene graph is simply the part of the tree
// made of nodes: a node's parent_node is its parent when that parent is a node,
// and node_children lists, in insertion order, the children that are nodes.
// ":scene" and the other fixed roots are plain nodes without a node parent.
//
// Derived values (local, world and reflection matrices; the drawable,
// collidable and shadow-volume bounding volumes) are computed on demand and
// kept behind dirty flags, so a static scene costs nothing per frame. Moving a
// node (a transform setter, or objmv) marks its world matrix dirty, which
// marks its whole subtree and the drawable volumes of all its ancestors, and
// calls its update listeners, once per change.
//
// Subclasses give a node its geometry through hooks. Optional hooks are
// "present" only when the class says so in provided_hooks(); callers test
// s_sgnode_has_hook first, and a node without a drawable hook has nothing to
// draw. The bounding volumes a node hands out stay owned by the node and are
// valid only until the node next changes. Listener objects are referenced by
// the node while they are in one of its tables.
//
// Facilities built elsewhere (terrain, course, camera, collidables, collision
// responses, octree) are reached through the scene hooks (scene/hooks.h).
#pragma once

#include "scene/hooks.h"
#include "scene/s_bounding_volume.h"
#include "objsys/s_container.h"
#include "math/alglib.h"

#include <cstdint>
#include <functional>
#include <vector>

class s_sgnode;
class s_player;

// The optional hooks a node class may provide (bits of provided_hooks()).
enum class sgnode_hook : unsigned {
    draw_drawable = 1u << 0,
    draw_shadow_volume = 1u << 1,
    update = 1u << 2,
    stop_anim = 1u << 3,
    set_anim_time = 1u << 4,
    anim = 1u << 5,
    update_world_matrix = 1u << 6,
    mute = 1u << 7,
};

// The bit of one hook, for provided_hooks() overrides.
constexpr unsigned sgnode_hook_bit(sgnode_hook h) { return static_cast<unsigned>(h); }

// Called as callback(listener, node).
using sgnode_listener_fn = void (*)(s_object* listener, s_sgnode* node);

// Render-list record flags.
namespace render_flag {
constexpr std::uint8_t draw_drawable = 0x01;
constexpr std::uint8_t draw_reflection = 0x02;
constexpr std::uint8_t draw_shadow_volume = 0x04;
constexpr std::uint8_t eye_in_shadow_volume = 0x08;
constexpr std::uint8_t draw_drawable_bv = 0x10;
constexpr std::uint8_t draw_collidable_bv = 0x20;
constexpr std::uint8_t draw_collidable = 0x40;
constexpr std::uint8_t transparent = 0x80;
}

// Render-list request flags.
namespace render_request {
constexpr unsigned eye_in_shadow_test = 1;
constexpr unsigned show_drawable_bvs = 2;
constexpr unsigned show_collidables = 4;
}

// The size of the scene pass's render list.
inline constexpr int SGNODE_RENDER_LIST_SIZE = 8192;

struct render_data {
    s_sgnode* node = nullptr;
    std::uint32_t drawable_uid = 0;
    float sort_key = 0;  // squared distance from the eye
    std::uint8_t flags = 0;
};

class s_sgnode : public s_container {
public:
    void on_create() override;
    void on_destroy() override;
    void handle_move() override;
    void add_child(s_object* obj) override;
    void remove_child(s_object* obj) override;

    // ---- hooks (override in subclasses) ----
    // The optional hooks this class provides (bits of sgnode_hook).
    virtual unsigned provided_hooks() const { return 0; }
    virtual void draw_drawable_hook(const vector& context) {}
    virtual void draw_shadow_volume_hook(const vector& light_dir, int flag, s_object** shadow_cache) {}
    // How far the node's own shadow volume reaches away from the light, at most max_length.
    virtual float shadow_reach_hook(const vector& light_dir, float max_length) { return max_length; }
    virtual void update_hook() {}
    virtual void stop_anim_hook(s_object* animation) {}
    virtual void set_anim_time_hook(s_object* anim_root, float time) {}
    virtual void anim_hook(s_object* animation) {}
    virtual void update_world_matrix_hook(const matrix& world) {}
    virtual void mute_hook(bool on) {}
    // A new empty local volume (owned by the caller) enclosing the node's own geometry.
    virtual s_bounding_volume* create_local_drawable_bv();
    // The collidable object, or null for none.
    virtual s_object* get_collidable_object() { return nullptr; }
    // The collision responses, in order (empty for none).
    virtual std::vector<s_object*> get_collision_response_list() { return {}; }
    virtual bool is_transparent() { return false; }
    // Identifies what will be drawn; 0 means nothing.
    virtual std::uint32_t get_drawable_uid() { return 0; }

    // ---- state ----
    bool draw_drawable = true;
    bool draw_collidable = false;
    bool draw_drawable_bv = false;
    bool draw_collidable_bv = false;
    s_sgnode* parent_node = nullptr;
    point position{0, 0, 0};
    quaternion rotation{0, 0, 0, 1};
    vector scale{1, 1, 1};
    vector euler_angles{0, 0, 0};  // degrees
    matrix local_matrix{};
    bool local_matrix_dirty = true;
    matrix world_matrix{};
    bool world_matrix_dirty = true;
    matrix reflection_matrix{};
    bool reflection_matrix_dirty = true;
    bool reflection_valid = false;
    s_ref<s_bounding_volume> drawable_bv;
    bool drawable_bv_dirty = true;
    s_ref<s_bounding_box> shadow_volume_bv;
    bool shadow_volume_bv_dirty = true;
    bool use_fixed_drawable_bv = false;
    float fixed_drawable_bv_radius = 1.0f;
    bool check_child_visibility = true;
    s_ref<s_bounding_volume> collidable_bv;
    bool collidable_bv_dirty = true;
    struct listener_entry {
        s_ref<s_object> listener;
        sgnode_listener_fn callback = nullptr;
    };
    std::vector<listener_entry> update_listeners;  // in the order added
    std::vector<listener_entry> delete_listeners;
    int picked = 0;
    std::vector<s_sgnode*> node_children;
    bool allow_quadtreeify = true;
    bool collisions_enabled = true;
    bool draw_reflection = false;
    bool cast_shadow = false;
    s_object* vertex_cache = nullptr;
    s_object* shadow_cache = nullptr;
    s_object* render_cache = nullptr;
};

// True when the node's class provides the hook.
bool s_sgnode_has_hook(const s_sgnode* node, sgnode_hook hook);

// ---- transform ----
// Sets the local translation.
void s_sgnode_set_position(s_sgnode* node, point p);
point s_sgnode_get_position(const s_sgnode* node);
// Sets the rotation R(z)·R(x)·R(y) from Euler angles in degrees.
void s_sgnode_set_euler_rotation(s_sgnode* node, float x, float y, float z);
// The stored Euler angles in degrees.
vector s_sgnode_get_euler_rotation(const s_sgnode* node);
// Sets the rotation, normalised; a zero quaternion is refused with a warning.
void s_sgnode_set_rotation(s_sgnode* node, quaternion q);
quaternion s_sgnode_get_rotation(const s_sgnode* node);
void s_sgnode_set_scale(s_sgnode* node, vector s);
vector s_sgnode_get_scale(const s_sgnode* node);
// Adds the increments (degrees) to the stored Euler angles.
void s_sgnode_rotate(s_sgnode* node, float dx, float dy, float dz);
// Adds to the position.
void s_sgnode_translate(s_sgnode* node, float dx, float dy, float dz);
// Adds the values to the scale components (additive, unlike the "scale" method).
void s_sgnode_scale(s_sgnode* node, float sx, float sy, float sz);
// Multiplies all three scale components by f.
void s_sgnode_scale_uniformly(s_sgnode* node, float f);
// Reflects the node across the course's centre line (nothing without a course).
void s_sgnode_mirror(s_sgnode* node);
// The local matrix T·R·S.
const matrix& s_sgnode_get_cached_matrix(s_sgnode* node);
// Copies the local matrix to out.
void s_sgnode_get_matrix(s_sgnode* node, matrix& out);
// The world matrix.
const matrix& s_sgnode_get_world_matrix(s_sgnode* node);
// The reflection matrix; *valid tells whether it mirrors in the terrain.
const matrix& s_sgnode_get_reflection_matrix(s_sgnode* node, bool* valid);
// The world translation.
point s_sgnode_get_world_position(s_sgnode* node);

// ---- invalidation ----
void s_sgnode_set_cached_matrix_dirty(s_sgnode* node);
void s_sgnode_set_world_matrix_dirty(s_sgnode* node);
// Marks the reflection matrix of the node and all its descendants.
void s_sgnode_set_reflection_matrix_dirty(s_sgnode* node);
// Marks the drawable and shadow volumes of the node and all its ancestors.
void s_sgnode_set_drawable_bv_dirty(s_sgnode* node);
void s_sgnode_set_collidable_bv_dirty(s_sgnode* node);

// ---- bounding volumes (owned by the node) ----
s_bounding_volume* s_sgnode_get_drawable_bv(s_sgnode* node);
// Null when the node has no collidable object.
s_bounding_volume* s_sgnode_get_collidable_bv(s_sgnode* node);
s_bounding_box* s_sgnode_get_shadow_volume_bv(s_sgnode* node, const vector& light_dir);

// ---- drawing (each under the matching matrix; nothing without the hook) ----
void s_sgnode_draw_drawable(s_sgnode* node, const vector& context);
void s_sgnode_draw_reflection(s_sgnode* node, const vector& context);
void s_sgnode_draw_shadow_volume(s_sgnode* node, const vector& light_dir, int flag);
void s_sgnode_draw_drawable_bv(s_sgnode* node);
void s_sgnode_draw_collidable_bv(s_sgnode* node);
void s_sgnode_draw_collidable(s_sgnode* node);

// ---- render list ----
// Lists root's subtree into list (at most capacity records), culled against the view frustum; returns the count.
int s_sgnode_build_render_list(s_sgnode* root, render_data* list, int capacity, const vector& light_dir,
                               unsigned request_flags);
// As s_sgnode_build_render_list without any frustum test.
int s_sgnode_build_render_list_no_cull(s_sgnode* root, render_data* list, int capacity, const vector& light_dir,
                                       unsigned request_flags);
// Sets the sort keys from the eye and sorts: opaque by uid then near to far, then transparent far to near.
void s_sgnode_sort_render_list(render_data* list, int count);

// ---- per-frame recursion (hook first, then the node children in order) ----
void s_sgnode_update(s_sgnode* node);
// Calls the update hook of this node only.
void s_sgnode_update_no_recurse(s_sgnode* node);
// True when the node has an update hook.
bool s_sgnode_needs_update(const s_sgnode* node);
void s_sgnode_anim(s_sgnode* node, s_object* animation);
void s_sgnode_stop_anim(s_sgnode* node, s_object* animation);
void s_sgnode_set_anim_time(s_sgnode* node, s_object* anim_root, float time);
void s_sgnode_mute(s_sgnode* node, bool on);

// ---- collision ----
// 1 when the sphere hit the node's collidable geometry (responses were
// performed). *deleted (if given) tells whether a response deleted the node;
// the caller must not touch the node afterwards then.
int s_sgnode_collide(s_sgnode* node, const sphere& s, s_player* player, bool* deleted = nullptr);
// Whether the camera ray hits the node; *distance is lowered to the hit.
bool s_sgnode_camera_collide(s_sgnode* node, const ray& r, float* distance);
void s_sgnode_set_collisions_enabled(s_sgnode* node, bool enabled);

// ---- listeners ----
// Adds (or replaces) the listener's entry and references the listener.
void s_sgnode_add_update_listener(s_sgnode* node, s_object* listener, sgnode_listener_fn callback);
void s_sgnode_remove_update_listener(s_sgnode* node, s_object* listener);
void s_sgnode_add_delete_listener(s_sgnode* node, s_object* listener, sgnode_listener_fn callback);
void s_sgnode_remove_delete_listener(s_sgnode* node, s_object* listener);

// ---- other ----
// World height above the terrain; 0 without a course.
float s_sgnode_get_height_above_terrain(s_sgnode* node);
// Moves the node vertically to that height above the terrain (ignored without a course).
void s_sgnode_set_height_above_terrain(s_sgnode* node, float height);
void s_sgnode_set_cast_shadow(s_sgnode* node, bool on);
bool s_sgnode_get_draw_reflection(const s_sgnode* node);
void s_sgnode_set_draw_reflection(s_sgnode* node, bool on);
void s_sgnode_set_picked(s_sgnode* node, int picked);
int s_sgnode_get_picked(const s_sgnode* node);
bool s_sgnode_is_transparent(s_sgnode* node);
std::uint32_t s_sgnode_get_drawable_uid(s_sgnode* node);
s_object* s_sgnode_get_collidable_object(s_sgnode* node);
std::vector<s_object*> s_sgnode_get_collision_response_list(s_sgnode* node);
// Deletes the caches of every node in the object tree (after an OpenGL context change).
void s_sgnode_clear_all_caches();

s_class* s_sgnode_get_class();
void s_sgnode_register_class();
