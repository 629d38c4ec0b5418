// 3D-object templates: what all copies of a course object (tree, flag,
// herring, reset marker, sound source) share.
//
// An s_object3d lives in ":objects" and holds counted references to its
// models, textures, collidable, collision responses and sound action, plus
// the material, billboard, level-of-detail and default placement settings.
// Instances (s_object3dinst, scene/s_object3dinst.h) hold a reference to their
// template and carry only their own transform, so templates cannot be deleted
// while instances exist. s_object3d_create_instance places a new instance with
// the template's defaults; the drawing functions here are called by the
// instances with the world matrix already applied.
//
// Collidables, collision responses, sound actions, the octree, the view and
// the editor camera belong to other modules: reference setters check those
// classes by name at set time (a class that is not registered accepts only
// null), and the rest is reached through the scene hooks (scene/hooks.h).
#pragma once

#include "objsys/s_class.h"
#include "scene/hooks.h"
#include "math/alglib.h"

#include <cstdint>
#include <functional>
#include <vector>

class s_model;
class s_texture;
class s_sgnode;

// One element of an animated texture list.
struct object3d_anim_frame {
    s_ref<s_texture> texture;
    float duration = 0;  // seconds
};

class s_object3d : public s_object {
public:
    void on_create() override;
    void on_destroy() override;

    float height = 0;
    quaternion rotation{0, 0, 0, 1};
    vector scale{1, 1, 1};
    float size_variance = 0;
    bool billboard = false;
    bool lowres_billboard = false;
    vector normal{0, 0, 1};
    bool use_normal = false;
    float lowres_distance = 200;
    bool reset_point = false;
    bool start_point = false;
    bool animation = false;
    bool sound_emitter = false;
    vector sound_pos_variance{0, 0, 0};
    float sound_delay = 0;
    float sound_delay_variance = 0;
    bool sound_enabled = true;
    s_ref<s_model> drawable_model;
    s_ref<s_texture> texture;
    s_ref<s_model> lowres_model;
    s_ref<s_texture> lowres_texture;
    s_ref<s_texture> envmap_texture;
    s_ref<s_texture> envmap_alpha_texture;
    s_ref<s_texture> cubemap_texture;
    float envmap_alpha = 0;
    s_ref<s_object> collidable_object;
    std::vector<s_ref<s_object>> collision_response_list;
    s_ref<s_texture> bump_map_decal_texture;
    s_ref<s_texture> bump_map_texture;
    bool bump_mapping_enabled = false;
    bool bump_specular_pass = false;
    float bump_specular_factor = 1.0f;
    colour diffuse_colour{1, 1, 1, 1};
    colour specular_colour{0, 0, 0, 1};
    float specular_exp = 1.0f;
    bool specular_pass = false;
    bool is_transparent = false;
    bool cast_shadow = false;
    bool anim_texture = false;
    std::vector<object3d_anim_frame> anim_texture_list;
    int anim_current = -1;        // index into anim_texture_list, -1 before the first frame
    double anim_last_change = 0;  // real time of the last frame change
    s_ref<s_object> sound_action;
    // Program-wide creation serial; drawable uids derive from it, never from addresses.
    std::uint32_t serial = 0;
};

// ---- instances ----
// Restarts the sequence that gives instances their size variance (course
// loading does, so a course's objects get the same sizes on every load).
void s_object3d_seed_sizes(std::uint32_t seed);
// Creates an instance of the template under parent at (x, y, z) with the
// template's defaults; null (script error set) when the name is unusable.
s_sgnode* s_object3d_create_instance(s_object3d* obj, s_container* parent, const char* name, float x, float y,
                                     float z);
// Creates an instance 10 units ahead of the editor camera on the terrain; null without an editor camera.
s_sgnode* s_object3d_create_instance_rel(s_object3d* obj, s_container* parent, const char* name);
// The scale factor 1 + (r - 0.5) * variance * 2 for r in [0, 1), never below 0.01.
float s_object3d_size_factor(float r, float variance);

// ---- drawing (current modelview = the instance's world matrix) ----
// The faces a pass may leave out: those turned away from the light (model
// space); render_cache is the instance's slot that keeps the face list.
struct object3d_light_faces {
    vector towards_light;
    s_object** render_cache;
};
// With only_towards_light, a template drawn in a single pass draws only the
// faces with a corner turned towards that light (see s_object3d_set_shadowed_pass_light_alone).
void s_object3d_draw(s_object3d* obj, const object3d_light_faces* only_towards_light = nullptr);
void s_object3d_draw_lowres(s_object3d* obj, const object3d_light_faces* only_towards_light = nullptr);
// While on, instances drawn in the shadowed pass leave out their faces turned
// away from the environment's light: with that light alone lighting the course
// such faces get only ambient light in both passes and look the same. The
// scene pass turns it on for courses lit by their directional shadow light alone.
void s_object3d_set_shadowed_pass_light_alone(bool on);
bool s_object3d_shadowed_pass_light_alone();
// eye: the eye's position in model space.
void s_object3d_draw_transparent(s_object3d* obj, point eye, s_object** render_cache);
// light_direction: towards the light; eye: the eye's position; both in model space.
void s_object3d_draw_bump_mapped(s_object3d* obj, vector light_direction, point eye, s_object** render_cache);
// Forwards to the drawable model's shadow volume, or with lowres to the
// low-resolution model's when that is a mesh (so a far object's shadow has its drawn outline).
void s_object3d_draw_shadow_volume(s_object3d* obj, const matrix& world, vector light_direction, bool flag,
                                   bool lowres, s_object** shadow_cache);
// How far the volume drawn by s_object3d_draw_shadow_volume under world can
// reach away from the light, near or far (at most max_length).
float s_object3d_shadow_reach(s_object3d* obj, const matrix& world, vector light_direction, float max_length);
// Moves the animated texture on by the real-time clock (at most one element per call).
void s_object3d_advance_anim_texture(s_object3d* obj);

// ---- accessors ----
s_model* s_object3d_get_drawable_model(const s_object3d* obj);
s_model* s_object3d_get_lowres_model(const s_object3d* obj);
s_texture* s_object3d_get_texture(const s_object3d* obj);
bool s_object3d_is_transparent(const s_object3d* obj);
s_object* s_object3d_get_collidable_object(const s_object3d* obj);
std::vector<s_object*> s_object3d_get_collision_response_list(const s_object3d* obj);
// Appends a response (ignored when already listed or null).
void s_object3d_add_collision_response(s_object3d* obj, s_object* response);
void s_object3d_remove_collision_response(s_object3d* obj, s_object* response);
s_object* s_object3d_get_sound_action(const s_object3d* obj);
// True iff bump mapping is enabled, possible for the model and texture, supported and switched on.
bool s_object3d_will_be_bump_mapped(const s_object3d* obj);
// Setters hold the new reference and release the old one (no class checks: native callers know).
void s_object3d_set_drawable_model(s_object3d* obj, s_model* model);
void s_object3d_set_lowres_model(s_object3d* obj, s_model* model);
void s_object3d_set_texture(s_object3d* obj, s_texture* texture);
void s_object3d_set_lowres_texture(s_object3d* obj, s_texture* texture);
void s_object3d_set_collidable_object(s_object3d* obj, s_object* collidable);
void s_object3d_set_sound_action(s_object3d* obj, s_object* action);
// Sets the default rotation from Euler angles in degrees, R(z)·R(x)·R(y).
void s_object3d_set_euler_rotation(s_object3d* obj, float x, float y, float z);
// The default rotation in degrees; components below 1e-6 in magnitude read 0.
vector s_object3d_get_euler_rotation(const s_object3d* obj);

s_class* s_object3d_get_class();
void s_object3d_register_class();
