// Template drawing: material set-up, the normal, low-resolution, transparent
// and bump-mapped paths, and the environment-map pass.
#include "scene/s_object3d.h"

#include "config/game_config.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_model.h"
#include "scene/s_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace {

// State sets used here, by number.

// True while a lit set is current (the fully lit pass of a frame with shadows).
bool in_lit_pass() { return get_gl_options_mode() == gl_set::objects_lit; }
// True while the reflections set is current; the additive specular pass and the environment-map
// pass are both skipped then.
bool in_reflection_pass() { return get_gl_options_mode() == gl_set::reflections; }

// With no texture, name 0 is bound so the template does not draw with whatever texture the
// previous draw left bound.
void bind_or_none(s_texture* texture)
{
    if (texture) s_texture_bind(texture);
    else glBindTexture(GL_TEXTURE_2D, 0);
}

// The same material goes to front and back faces; the diffuse colour also serves as ambient, and
// its alpha carries the template's transparency into lit vertices.
void set_material(const colour& diffuse, const colour& specular, float shininess)
{
    const GLfloat d[4] = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
    const GLfloat s[4] = {specular.r, specular.g, specular.b, specular.a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, d);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

// The material of the main pass: the specular highlight only when the separate specular colour exists.
void set_main_material(const s_object3d* obj)
{
    // With the separate specular colour the highlight is added after texturing within this one
    // pass; without it, a black specular with shininess 1 leaves the highlight to the additive
    // pass in s_object3d_draw.
    if (obj->specular_pass && have_separate_specular_color_ext())
        set_material(obj->diffuse_colour, obj->specular_colour, obj->specular_exp);
    else set_material(obj->diffuse_colour, {0, 0, 0, 1}, 1.0f);
}

// The mask lives on a second texture unit, so it is used only when the template has a mask and
// multitexturing exists.
bool alpha_mask_usable(const s_object3d* obj) { return obj->envmap_alpha_texture && have_multitexture(); }

// Sets unit 1 to pass unit 0's colour through unchanged and multiply its alpha by the mask's
// alpha, so the mask scales how much of the environment map shows per texel. It returns to unit 0
// so the caller's later binds land on the map's unit.
void begin_alpha_mask(const s_object3d* obj)
{
    if (!alpha_mask_usable(obj)) return;
    tglActiveTexture(GL_TEXTURE1_ARB);
    tglEnable(GL_TEXTURE_2D);
    tglTexEnvMode(GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_TEXTURE);
    s_texture_bind(obj->envmap_alpha_texture.get());
    tglActiveTexture(GL_TEXTURE0_ARB);
}

// Undoes begin_alpha_mask: unit 1 goes back to modulate and is disabled, so templates drawn
// afterwards use unit 0 alone.
void end_alpha_mask(const s_object3d* obj)
{
    if (!alpha_mask_usable(obj)) return;
    tglActiveTexture(GL_TEXTURE1_ARB);
    tglTexEnvMode(GL_MODULATE);
    tglDisable(GL_TEXTURE_2D);
    tglActiveTexture(GL_TEXTURE0_ARB);
}

// Draws the model a second time with the map bound on unit 0. The diffuse alpha is replaced by
// envmap_alpha, and the specular is black so this pass adds no highlight of its own.
void draw_envmap_model(s_object3d* obj, gl_set state_set, s_texture* map)
{
    colour d = obj->diffuse_colour;
    d.a = obj->envmap_alpha;
    set_gl_options(state_set);
    set_material(d, {0, 0, 0, 1}, 1.0f);
    s_texture_bind(map);
    begin_alpha_mask(obj);
    s_model_draw(obj->drawable_model.get());
    end_alpha_mask(obj);
}

void draw_envmap_pass(s_object3d* obj)
{
    if (!obj->envmap_texture && !obj->cubemap_texture) return;
    // Without multitexturing the mask cannot be applied, and an unmasked map would look wrong.
    if (obj->envmap_alpha_texture && !have_multitexture()) return;
    // Reflections are drawn without the environment map.
    if (in_reflection_pass()) return;
    // The caller's state set is restored at the end whichever branch runs.
    gl_set saved = get_gl_options_mode();
    bool b = in_lit_pass();
    matrix cam;
    auto& env = scene_get_hooks();
    // The cube map is used only when the extension exists and the camera-to-world matrix is
    // available. Otherwise a template that also has a sphere map falls back to it, and one with
    // only a cube map draws no environment pass.
    if (obj->cubemap_texture && have_texture_cube_map_ext() && env.camera_to_world && env.camera_to_world(&cam)) {
        // Zeroing the translation leaves only the camera's rotation in the texture matrix, so
        // generated coordinates are turned by the rotation alone.
        cam[3][0] = cam[3][1] = cam[3][2] = 0;
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadMatrixd(cam.data());
        glMatrixMode(GL_MODELVIEW);
        draw_envmap_model(obj, lit_twin(gl_set::cube_envmap, b), obj->cubemap_texture.get());
        // The texture matrix is popped so later passes do not get rotated texture coordinates.
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    } else if (obj->envmap_texture) {
        draw_envmap_model(obj, lit_twin(gl_set::sphere_envmap, b), obj->envmap_texture.get());
    }
    set_gl_options(saved);
}

// Written by s_object3d_set_shadowed_pass_light_alone; s_object3dinst's light_faces reads it to
// decide whether the shadowed pass may leave faces out.
bool g_light_alone = false;

// A pass blended over the main one would be counted twice where the main pass
// left faces out, so only templates drawn in one pass may leave faces out.
bool drawn_in_one_pass(const s_object3d* obj)
{
    // An environment map adds a pass every time; a specular pass adds one only without the
    // separate specular colour, the same test s_object3d_draw uses for its additive pass.
    if (obj->envmap_texture || obj->cubemap_texture) return false;
    return !obj->specular_pass || have_separate_specular_color_ext();
}

// A fully opaque texture under an opaque material passes the alpha test
// everywhere; without the test the renderer can reject hidden fragments by
// depth and stencil before shading them.
void draw_main_model(s_object3d* obj, s_model* model, s_texture* texture, const object3d_light_faces* only)
{
    bool skip_test = texture && texture->opaque && obj->diffuse_colour.a >= 1.0f && tglIsEnabled(GL_ALPHA_TEST);
    if (skip_test) tglDisable(GL_ALPHA_TEST);
    // Faces are left out only when the caller supplied the light-facing set and no second pass
    // will be blended over this one.
    if (only && drawn_in_one_pass(obj)) s_model_draw_towards_light(model, only->towards_light, only->render_cache);
    else s_model_draw(model);
    if (skip_test) tglEnable(GL_ALPHA_TEST);
}

} // namespace

void s_object3d_set_shadowed_pass_light_alone(bool on) { g_light_alone = on; }
bool s_object3d_shadowed_pass_light_alone() { return g_light_alone; }

// Draws the model once with the main material, then the additive specular pass when needed, then
// the environment map. A template without a drawable model draws nothing.
void s_object3d_draw(s_object3d* obj, const object3d_light_faces* only_towards_light)
{
    if (!obj->drawable_model) return;
    s_object3d_advance_anim_texture(obj);
    bind_or_none(obj->texture.get());
    set_main_material(obj);
    draw_main_model(obj, obj->drawable_model.get(), obj->texture.get(), only_towards_light);
    // Without the separate specular colour the highlight needs its own pass under specular_add:
    // black diffuse, the template's alpha kept, so only the specular term contributes.
    if (obj->specular_pass && !have_separate_specular_color_ext() && !in_reflection_pass()) {
        gl_set saved = get_gl_options_mode();
        set_gl_options(gl_set::specular_add);
        set_material({0, 0, 0, obj->diffuse_colour.a}, obj->specular_colour, obj->specular_exp);
        s_model_draw(obj->drawable_model.get());
        set_gl_options(saved);
    }
    draw_envmap_pass(obj);
}

// Each missing low-resolution part falls back to the high-resolution model or texture. This path
// draws no specular or environment pass and does not advance the animated texture.
void s_object3d_draw_lowres(s_object3d* obj, const object3d_light_faces* only_towards_light)
{
    s_model* model = obj->lowres_model ? obj->lowres_model.get() : obj->drawable_model.get();
    if (!model) return;
    s_texture* texture = obj->lowres_texture ? obj->lowres_texture.get() : obj->texture.get();
    bind_or_none(texture);
    set_main_material(obj);
    draw_main_model(obj, model, texture, only_towards_light);
}

// Switches to the transparent set, or its lit twin in the lit pass, and hands the model-space eye
// and the instance's render cache to s_model_draw_transparent. No specular or environment pass
// follows, and the caller's set is restored.
void s_object3d_draw_transparent(s_object3d* obj, point eye, s_object** render_cache)
{
    if (!obj->drawable_model) return;
    gl_set saved = get_gl_options_mode();
    set_gl_options(lit_twin(gl_set::transparent, in_lit_pass()));
    s_object3d_advance_anim_texture(obj);
    bind_or_none(obj->texture.get());
    set_main_material(obj);
    s_model_draw_transparent(obj->drawable_model.get(), eye, render_cache);
    set_gl_options(saved);
}

// Draws in passes: decal, diffuse bump, an optional specular bump, a fog pass over the plain
// model, then the environment map; the caller's set is restored at the end. Nothing is drawn
// without both a drawable model and a bump map.
void s_object3d_draw_bump_mapped(s_object3d* obj, vector light_direction, point eye, s_object** render_cache)
{
    if (!obj->drawable_model || !obj->bump_map_texture) return;
    s_model* model = obj->drawable_model.get();
    gl_set saved = get_gl_options_mode();
    bool b = in_lit_pass();
    set_gl_options(lit_twin(gl_set::bump_decal, b));
    // The decal pass's vertex alpha is bump_specular_factor when a specular bump pass follows,
    // otherwise 1.
    glColor4f(1, 1, 1, obj->bump_specular_pass ? obj->bump_specular_factor : 1.0f);
    s_object3d_advance_anim_texture(obj);
    bind_or_none(obj->bump_map_decal_texture ? obj->bump_map_decal_texture.get() : obj->texture.get());
    s_model_draw(model);

    // Sizes start at 1 and are clamped to at least 1 below, so a failed or zero size never divides
    // by zero.
    int w = 1, h = 1;
    s_texture_get_size(obj->bump_map_texture.get(), &w, &h);
    tglActiveTexture(GL_TEXTURE0_ARB);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // Shifts texture coordinates back by half a texel, e.g. a 256×128 bump map moves by -1/512 and
    // -1/256. The shift covers the diffuse and specular bump passes and is popped before the fog
    // pass.
    glTranslatef(-1.0f / (2.0f * float(w > 0 ? w : 1)), -1.0f / (2.0f * float(h > 0 ? h : 1)), 0);
    glMatrixMode(GL_MODELVIEW);
    set_gl_options(lit_twin(gl_set::bump_diffuse, b));
    s_texture_bind(obj->bump_map_texture.get());
    s_object* cube = nullptr;
    // When the named cube map is in the script tree it is bound on unit 1; otherwise unit 1 is
    // left as it is.
    if (s_script_lookup_object(":textures:nml_cube_map", &cube) && cube) {
        tglActiveTexture(GL_TEXTURE1_ARB);
        s_texture_bind(static_cast<s_texture*>(cube));
        tglActiveTexture(GL_TEXTURE0_ARB);
    }
    s_model_draw_diffuse_bump_map_pass(model, light_direction, render_cache);
    // The specular bump pass runs only when the caller's set was the fully lit one, or when
    // shadows are off, or when there is no hardware stencil buffer.
    if (obj->bump_specular_pass &&
        (saved == gl_set::objects_lit || !getparam_draw_shadows() || !have_hw_accel_stencil_buffer())) {
        set_gl_options(lit_twin(gl_set::bump_specular, b));
        s_model_draw_specular_bump_map_pass(model, light_direction, eye, render_cache);
    }
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    set_gl_options(lit_twin(gl_set::bump_fog, b));
    s_model_draw(model);
    draw_envmap_pass(obj);
    set_gl_options(saved);
}

namespace {
// A billboard's quad is turned to the eye by its own matrix and casts nothing sensible.
s_model* casting_model(s_object3d* obj, bool lowres)
{
    // Example: lowres requested with a low-resolution model that is not a billboard gives that
    // model; every other case gives the drawable model, so a low-resolution billboard never casts.
    bool use_lowres = lowres && obj->lowres_model && !obj->lowres_billboard;
    return use_lowres ? obj->lowres_model.get() : obj->drawable_model.get();
}
}

void s_object3d_draw_shadow_volume(s_object3d* obj, const matrix& world, vector light_direction, bool flag,
                                   bool lowres, s_object** shadow_cache)
{
    s_model_draw_shadow_volume(casting_model(obj, lowres), world, light_direction, flag, shadow_cache);
}

// Takes the larger reach of the two versions, so the shadow box covers the instance whichever
// version is drawn. When both resolve to the same model only one call is made.
float s_object3d_shadow_reach(s_object3d* obj, const matrix& world, vector light_direction, float max_length)
{
    s_model* near_model = casting_model(obj, false);
    s_model* far_model = casting_model(obj, true);
    float reach = s_model_shadow_reach(near_model, world, light_direction, max_length);
    if (far_model == near_model) return reach;
    return std::max(reach, s_model_shadow_reach(far_model, world, light_direction, max_length));
}
