// Models: the drawable shapes of course objects and of the AI-target marker.
//
// s_model is the abstract drawing interface every model class fills in:
// draw, shadow volume, bounding volume, bump-mapping support and passes, and
// depth-sorted transparent drawing. Scene nodes own their models through
// references and call the s_model_* dispatch functions below with their own
// cache slots; a model never keeps per-node state itself. Models hold OpenGL
// display lists, which die with the OpenGL context: after a new context the
// window system calls s_model_recreate_all_display_lists (every model is
// registered for that from on_create to on_destroy). Drawing needs a current
// OpenGL context; everything else about a model works without one.
#pragma once

#include "objsys/s_class.h"
#include "math/alglib.h"

// Cache slots (s_object** arguments) are the scene node's vertex, shadow and
// render cache members, lent to the model for one call (see scene/s_cache.h);
// a null slot makes the model work without keeping anything.
enum class model_bounds_kind { none, box, sphere };

// A bounding volume in model space: an axis-aligned box, a sphere, or none.
struct model_bounds {
    model_bounds_kind kind = model_bounds_kind::none;
    point min{0, 0, 0};
    point max{0, 0, 0};
    sphere ball{{0, 0, 0}, 0};
};

class s_model : public s_object {
public:
    void on_create() override;
    void on_destroy() override;

    virtual void draw() {}
    // world: the node's world matrix; light_direction: towards the light, in world space.
    virtual void draw_shadow_volume(const matrix& world, vector light_direction, bool cap, s_object** shadow_slot) {}
    // How far the volume drawn by draw_shadow_volume reaches away from the light, at most max_length.
    virtual float shadow_reach(const matrix& world, vector light_direction, float max_length) { return max_length; }
    virtual model_bounds get_bounding_volume() { return {}; }
    virtual bool supports_bump_mapping() { return false; }
    // light_direction: towards the light, in model space.
    virtual void draw_diffuse_bump_map_pass(vector light_direction, s_object** render_slot) {}
    // light_direction: towards the light; eye: the eye's position; both in model space.
    virtual void draw_specular_bump_map_pass(vector light_direction, point eye, s_object** render_slot) {}
    // eye: the eye's position in model space (faces farther from it are drawn first).
    virtual void draw_transparent(point eye, s_object** render_slot) {}
    // light_direction: towards the light, in model space. A model that cannot
    // tell its faces apart draws them all.
    virtual void draw_towards_light(vector light_direction, s_object** render_slot) { draw(); }
    // Rebuilds the OpenGL objects after a new context; the old names are gone with the old one.
    virtual void recreate_display_list() {}
};

// Draws the model in the current modelview; a null model draws nothing.
void s_model_draw(s_model* model);
// Draws the shadow volume of the model placed by world for a directional light.
void s_model_draw_shadow_volume(s_model* model, const matrix& world, vector light_direction, bool cap,
                                s_object** shadow_slot);
// How far the model's shadow volume under world reaches away from the light
// (at most max_length); 0 for a null model, which casts nothing.
float s_model_shadow_reach(s_model* model, const matrix& world, vector light_direction, float max_length);
// The model-space bounding volume (kind none for a null or empty model).
model_bounds s_model_get_bounding_volume(s_model* model);
class s_bounding_volume;
// The model-space bounding volume as a new unnamed box or sphere (owned by the
// caller, deleted with s_script_objdel), or null when the model provides none.
s_bounding_volume* s_model_create_bounding_volume(s_model* model);
// True when the model can be bump-mapped.
bool s_model_supports_bump_mapping(s_model* model);
// Draws the diffuse bump-map pass (light vectors on texture unit 1).
void s_model_draw_diffuse_bump_map_pass(s_model* model, vector light_direction, s_object** render_slot);
// Draws the specular bump-map pass (half-angle vectors on texture unit 1).
void s_model_draw_specular_bump_map_pass(s_model* model, vector light_direction, point eye, s_object** render_slot);
// Draws the model's faces back to front as seen from eye (model space).
void s_model_draw_transparent(s_model* model, point eye, s_object** render_slot);
// Draws the faces with a corner turned towards the light (model space), or all of them.
void s_model_draw_towards_light(s_model* model, vector light_direction, s_object** render_slot);
// Rebuilds the display lists of every model after a new OpenGL context.
void s_model_recreate_all_display_lists();
// True when an OpenGL context is current (display lists can be made).
bool s_model_have_gl_context();

s_class* s_model_get_class();
void s_model_register_class();
