/*
 * Keeps a registry of every live model and wraps the s_model virtual interface in free functions
 * that accept a null model and then do nothing or return a neutral value. on_create adds a model
 * to the registry and on_destroy removes it, so s_model_recreate_all_display_lists reaches only
 * models between those two calls. s_model_create_bounding_volume turns the plain model_bounds
 * value into a new scene box or sphere. s_model_get_class returns null until
 * s_model_register_class has run.
 */
#include "scene/s_model.h"

#include "scene/s_bounding_volume.h"

#include <GL/glx.h>

#include <algorithm>
#include <vector>

namespace {
s_class* g_class = nullptr;

// Every live model, for rebuilding display lists after a context change.
std::vector<s_model*>& all_models()
{
    // A function-local static is built on first use, so the registry exists before any model's
    // on_create runs, whatever order static initialisers take.
    static std::vector<s_model*> models;
    return models;
}
} // namespace

void s_model::on_create()
{
    s_object::on_create();
    all_models().push_back(this);
}

void s_model::on_destroy()
{
    auto& models = all_models();
    // Erase-remove drops every entry equal to this before the base teardown, so the next
    // display-list rebuild never calls into a destroyed model.
    models.erase(std::remove(models.begin(), models.end(), this), models.end());
    s_object::on_destroy();
}

void s_model_draw(s_model* model)
{
    if (model) model->draw();
}

float s_model_shadow_reach(s_model* model, const matrix& world, vector light_direction, float max_length)
{
    // A null model casts no shadow, so it reaches 0 rather than the base virtual's default of
    // max_length.
    return model ? model->shadow_reach(world, light_direction, max_length) : 0.0f;
}

void s_model_draw_shadow_volume(s_model* model, const matrix& world, vector light_direction, bool cap,
                                s_object** shadow_slot)
{
    if (model) model->draw_shadow_volume(world, light_direction, cap, shadow_slot);
}

model_bounds s_model_get_bounding_volume(s_model* model)
{
    // A default model_bounds has kind none, which s_model_create_bounding_volume turns into a null
    // result.
    return model ? model->get_bounding_volume() : model_bounds{};
}

s_bounding_volume* s_model_create_bounding_volume(s_model* model)
{
    model_bounds b = s_model_get_bounding_volume(model);
    if (b.kind == model_bounds_kind::box) {
        s_bounding_box* box = s_bounding_box_create();
        s_bounding_box_set(box, b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z);
        return box;
    }
    if (b.kind == model_bounds_kind::sphere) {
        s_bounding_sphere* ball = s_bounding_sphere_create();
        s_bounding_sphere_set(ball, b.ball.centre.x, b.ball.centre.y, b.ball.centre.z, b.ball.radius);
        return ball;
    }
    // Kind none, from a null model or one with no bounds, yields null, so callers must check
    // before using the result.
    return nullptr;
}

bool s_model_supports_bump_mapping(s_model* model)
{
    return model && model->supports_bump_mapping();
}

void s_model_draw_diffuse_bump_map_pass(s_model* model, vector light_direction, s_object** render_slot)
{
    if (model) model->draw_diffuse_bump_map_pass(light_direction, render_slot);
}

void s_model_draw_specular_bump_map_pass(s_model* model, vector light_direction, point eye, s_object** render_slot)
{
    if (model) model->draw_specular_bump_map_pass(light_direction, eye, render_slot);
}

void s_model_draw_transparent(s_model* model, point eye, s_object** render_slot)
{
    if (model) model->draw_transparent(eye, render_slot);
}

void s_model_draw_towards_light(s_model* model, vector light_direction, s_object** render_slot)
{
    if (model) model->draw_towards_light(light_direction, render_slot);
}

void s_model_recreate_all_display_lists()
{
    // A copy: rebuilding never creates or deletes models, but stay safe if it did.
    std::vector<s_model*> models = all_models();
    // Each model rebuilds into whatever context is current; without one, the list-building models
    // end up with list 0.
    for (s_model* m : models) m->recreate_display_list();
}

bool s_model_have_gl_context()
{
    // Only a context current on this thread counts; a context that exists but is not current gives
    // false.
    return glXGetCurrentContext() != nullptr;
}

s_class* s_model_get_class() { return g_class; }

void s_model_register_class()
{
    // The abstract base exposes one read-only boolean, forwarded to the virtual, and scripts
    // cannot create it directly.
    g_class = s_class_def<s_model>("s_model", "A polygonal model", s_object_get_class())
                  .property<s_type::boolean>("supports_bump_mapping", "true iff this model can be bump-mapped",
                                             s_access::r,
                                             [](s_model& m) { return m.supports_bump_mapping(); }, nullptr)
                  .not_script_creatable()
                  .register_class();
}
