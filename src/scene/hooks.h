// What the program lends the scene: the terrain, the view, the course light,
// the collidables and their responses, the octree, the editor, the fog and
// the view-frustum test, all built in folders above this one.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through scene_set_hooks; the
// scene's code reads the slots through scene_get_hooks(). An empty slot means
// "not available" (no course loaded, no view, no collidables) unless its
// comment says otherwise.
#pragma once

#include "math/alglib.h"
#include "scene/s_bounding_volume.h"

#include <functional>

class s_object;
class s_player;
class s_sgnode;

// A contact between a racer's sphere and a node's collidable geometry.
struct sgnode_contact {
    point pt{0, 0, 0};
    float depth = 0;
    vector normal{0, 1, 0};
};

struct scene_hooks {
    // ---- scene-graph nodes ----
    // Terrain height at (x, z); false when no course is loaded.
    std::function<bool(float x, float z, float* height)> terrain_height;
    // Terrain normal at (x, z); false when no course is loaded.
    std::function<bool(float x, float z, vector* normal)> terrain_normal;
    // The course's width (for mirroring); false when no course is loaded.
    std::function<bool(float* width)> course_width;
    // The course's shadow length (empty: 0).
    std::function<float()> shadow_length;
    // The eye point of the current view; false when there is none.
    std::function<bool(point* eye)> eye_point;
    // Whether the course editor is active.
    std::function<bool()> editor_active;
    // A new world-space volume of the collidable under world (owned by the caller), or null.
    std::function<s_bounding_volume*(s_object* collidable, const matrix& world)> collidable_create_bv;
    // Collides the sphere with the collidable's geometry under world.
    std::function<bool(s_object* collidable, const sphere& s, const matrix& world, s_object** vertex_cache,
                       sgnode_contact* contact)>
        collidable_collide;
    // Friction coefficient of the collidable at the contact (empty: 0).
    std::function<float(s_object* collidable, const sgnode_contact& contact)> collidable_friction;
    // Whether the collidable blocks the camera.
    std::function<bool(s_object* collidable)> collidable_collides_with_camera;
    // Camera ray test; lowers *distance to the nearest hit.
    std::function<bool(s_object* collidable, const ray& r, const matrix& world, s_object** vertex_cache,
                       float* distance)>
        collidable_camera_collide;
    // Draws the collidable's geometry (the world matrix is already applied).
    std::function<void(s_object* collidable)> collidable_draw;
    // Performs one collision response; sets *delete_node to ask for the node's deletion.
    std::function<void(s_object* response, s_sgnode* node, const sgnode_contact& contact, float friction,
                       s_player* player, bool* delete_node)>
        perform_response;
    // Called before a node is deleted by a collision (e.g. to take it out of the octree).
    std::function<void(s_sgnode* node)> before_collision_delete;

    // ---- 3D-object templates and instances ----
    // Squared distance from the eye to a corner of the far clipping plane; false without a view.
    std::function<bool(float* distance_sq)> far_corner_distance_sq;
    // The current view matrix (world to eye); false without a view.
    std::function<bool(matrix* view)> view_matrix;
    // The current camera-to-world matrix; false without a view.
    std::function<bool(matrix* camera_to_world)> camera_to_world;
    // Direction towards the light in world space; false without a course light.
    std::function<bool(vector* towards_light)> light_direction;
    // The course editor's camera eye and unit viewing direction; false when there is no editor camera.
    std::function<bool(point* eye, vector* direction)> editor_camera;
    // Files a node with a collidable in the scene octree ":octree" (the one call site).
    std::function<void(s_sgnode* node)> insert_into_octree;
    // The OpenGL selection name of a node while the course editor is active (the editor maps it back).
    std::function<unsigned(s_sgnode* node)> selection_name;
    // The real-time clock in seconds (empty: the monotonic clock).
    std::function<double()> real_time;

    // ---- drawing ----
    // Tests the box [min, max] against the current view frustum (empty: every box is inside).
    std::function<frustum_clip(const point& min, const point& max)> clip_to_frustum;
    // The fog operations the GL state manager runs when a state set switches fog;
    // empty: plain enable/disable of GL_FOG, and the settings never need re-applying.
    std::function<void()> fog_setup;
    std::function<void()> fog_disable;
    std::function<bool()> fog_needs_reinit;
};

// Installs the scene's hooks, replacing every slot.
void scene_set_hooks(scene_hooks hooks);
// The installed hooks.
const scene_hooks& scene_get_hooks();
