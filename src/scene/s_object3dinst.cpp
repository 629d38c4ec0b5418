/*
 * Draws and describes one placed copy of an s_object3d template as a scene-graph node.
 * draw_drawable_hook picks the high- or low-resolution version from the eye distance. It sends the
 * high version to the template's transparent, bump-mapped, billboard or normal drawing path,
 * turning the eye offset and light direction into model space first. Scene hooks supply the eye,
 * view matrix, light direction and far-corner distance; when one is missing the instance falls
 * back to high resolution or skips that step. Shadow, bounding-volume, collision and uid queries
 * go to the template, and the class registration exposes the template, responses and billboard
 * normal to scripts.
 */
#include "scene/s_object3dinst.h"

#include "config/game_state.h"
#include "platform/game_mode.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "scene/gl_state.h"
#include "scene/s_model.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Set by s_object3dinst_register_class and returned by s_object3dinst_get_class.
s_class* g_class = nullptr;


bool editor_active()
{
    // False when the editor hook is not installed.
    const auto& active = scene_get_hooks().editor_active;
    return active && active();
}

// The vector from the instance to the eye, in world space; false without a view.
bool eye_offset(s_object3dinst* inst, vector* v)
{
    auto& env = scene_get_hooks();
    point eye{0, 0, 0};
    // Fails without the eye hook or when it reports no eye; the instance's position comes from its
    // world matrix.
    if (!env.eye_point || !env.eye_point(&eye)) return false;
    point p = s_sgnode_get_world_position(inst);
    *v = {eye.x - p.x, eye.y - p.y, eye.z - p.z};
    return true;
}

// Replaces the modelview with view × billboard matrix; false (nothing changed) without a view.
bool apply_billboard(s_object3dinst* inst, const vector& to_eye)
{
    // The billboard faces inst->normal when use_normal is set, otherwise the horizontal part of
    // to_eye. Loading view × billboard replaces the world matrix pushed by s_sgnode_draw_drawable,
    // and that function's glPopMatrix restores the modelview afterwards. The normal (0, 0, 1)
    // matches the quad's forward axis for lighting.
    matrix view;
    auto& env = scene_get_hooks();
    if (!env.view_matrix || !env.view_matrix(&view)) return false;
    matrix bb, mv;
    s_object3d_billboard_matrix(bb, s_sgnode_get_world_position(inst), inst->scale,
                                inst->use_normal ? inst->normal : to_eye);
    multiply_matrices(mv, view, bb);
    glLoadMatrixd(mv.data());
    glNormal3f(0, 0, 1);
    return true;
}

// A world direction in model space; false when the world matrix is singular (the instance is skipped).
bool to_model_space(s_object3dinst* inst, vector world_dir, vector* out)
{
    // p_transform_vector_by_inverse returns 0 on success here.
    return p_transform_vector_by_inverse(out, s_sgnode_get_world_matrix(inst), &world_dir) == 0;
}

// In the shadowed pass of a course lit by its shadow light alone, the faces
// the instance may leave out; false when it draws them all.
bool light_faces(s_object3dinst* inst, object3d_light_faces* out)
{
    // Both must hold: this pass draws shadowed surfaces only, and the course is marked as lit by
    // its shadow light alone.
    if (!gl_shadowed_only() || !s_object3d_shadowed_pass_light_alone()) return false;
    auto& env = scene_get_hooks();
    vector light{0, 1, 0};
    if (!env.light_direction || !env.light_direction(&light)) return false;
    // The light is carried into model space, the frame the template's faces are drawn in.
    if (!to_model_space(inst, light, &out->towards_light)) return false;
    // The render cache belongs to the instance, so copies of one template keep separate caches.
    out->render_cache = &inst->render_cache;
    return true;
}

// Paths are tried in order: transparent, then bump-mapped (outside reflections and only with a
// light direction), then billboard, then normal. A transparent or bump-mapped instance whose world
// matrix cannot be inverted draws nothing.
void draw_hires(s_object3dinst* inst, s_object3d* obj, const vector& to_eye)
{
    // The eye's offset carried into model space is the eye's position there.
    if (s_object3d_is_transparent(obj)) {
        vector model_eye{0, 0, 0};
        if (!to_model_space(inst, to_eye, &model_eye)) return;
        if (obj->billboard) apply_billboard(inst, to_eye);
        s_object3d_draw_transparent(obj, {model_eye.x, model_eye.y, model_eye.z}, &inst->render_cache);
        return;
    }
    vector light{0, 1, 0};
    auto& env = scene_get_hooks();
    if (s_object3d_will_be_bump_mapped(obj) && get_gl_options_mode() != gl_set::reflections && env.light_direction &&
        env.light_direction(&light)) {
        vector model_light{0, 0, 0}, model_eye{0, 0, 0};
        if (!to_model_space(inst, light, &model_light) || !to_model_space(inst, to_eye, &model_eye)) return;
        // The inverse of a scaled world matrix changes the light's length, e.g. a node scaled by 2
        // gives length 0.5, so it is normalised again. The eye is an offset, not a direction, and
        // keeps its length.
        normalize_vector(&model_light);
        if (obj->billboard) apply_billboard(inst, to_eye);
        s_object3d_draw_bump_mapped(obj, model_light, {model_eye.x, model_eye.y, model_eye.z}, &inst->render_cache);
        return;
    }
    if (obj->billboard) {
        apply_billboard(inst, to_eye);
        s_object3d_draw(obj);
        return;
    }
    // Only an opaque, non-billboard instance may pass a light-facing set.
    object3d_light_faces faces{};
    s_object3d_draw(obj, light_faces(inst, &faces) ? &faces : nullptr);
}

} // namespace

// ---- pure rules ----

bool s_object3d_use_hires(float distance_sq, float corner_distance_sq, float lowres_distance, int low_detail_distance)
{
    // Example: corner_distance_sq 10000, lowres_distance 50, low_detail_distance 10 gives 10000 ×
    // 50 × 0.01 × 10 × 0.1 = 5000. The high version is used within squared distance 5000, about
    // 70.7 units.
    return distance_sq <= corner_distance_sq * lowres_distance * 0.01f * float(low_detail_distance) * 0.1f;
}

std::uint32_t s_object3d_drawable_uid(const s_object3d* obj, bool hires)
{
    // Example: serial 3 gives 7 for high resolution and 8 for low. The +1 keeps template uids
    // above 0, the value get_drawable_uid returns for an instance with no template.
    return obj->serial * 2u + (hires ? 0u : 1u) + 1u;
}

// Columns are the x axis (dz, 0, -dx) and z axis (dx, 0, dz), each scaled by the node scale, while
// y stays vertical. Example: d = (3, 5, 4) gives len 5, so dx 0.6 and dz 0.8; the vertical 5 is
// ignored.
void s_object3d_billboard_matrix(matrix& out, point p, vector s, vector d)
{
    float dx = d.x, dz = d.z;
    float len = std::sqrt(dx * dx + dz * dz);
    // Straight above or below the eye there is no horizontal direction; face +z rather than produce NaNs.
    if (!(len > 1e-6f) || !std::isfinite(len)) {
        dx = 0;
        dz = 1;
    } else {
        dx /= len;
        dz /= len;
    }
    make_identity_matrix(out);
    out[0][0] = dz * s.x;
    out[0][1] = 0;
    out[0][2] = -dx * s.x;
    out[1][0] = 0;
    out[1][1] = s.y;
    out[1][2] = 0;
    out[2][0] = dx * s.z;
    out[2][1] = 0;
    out[2][2] = dz * s.z;
    out[3][0] = p.x;
    out[3][1] = p.y;
    out[3][2] = p.z;
}

bool s_object3dinst_use_hires_version(s_object3dinst* inst)
{
    vector v{0, 0, 0};
    float corner_sq = 0;
    auto& env = scene_get_hooks();
    if (!inst->object3d || !eye_offset(inst, &v) || !env.far_corner_distance_sq ||
        !env.far_corner_distance_sq(&corner_sq))
        return true;
    // The squared distance is compared directly, so no square root is taken.
    float d2 = v.x * v.x + v.y * v.y + v.z * v.z;
    return s_object3d_use_hires(d2, corner_sq, inst->object3d->lowres_distance, getparam_low_detail_distance());
}

// ---- instance ----

void s_object3dinst::on_destroy()
{
    // The template and response references are dropped before the base class tears down the node.
    object3d.reset();
    collision_response_list.clear();
    s_sgnode::on_destroy();
}

unsigned s_object3dinst::provided_hooks() const
{
    // s_sgnode calls draw and shadow-volume hooks only when their bits are listed here.
    return sgnode_hook_bit(sgnode_hook::draw_drawable) | sgnode_hook_bit(sgnode_hook::draw_shadow_volume);
}

void s_object3dinst::draw_drawable_hook(const vector&)
{
    s_object3d* obj = object3d.get();
    if (!obj) return;
    auto& env = scene_get_hooks();
    // In the editor the instance is drawn under its selection name so GL picking can report it;
    // every path ends at the glPopName below.
    bool naming = editor_active() && env.selection_name;
    if (naming) glPushName(env.selection_name(this));
    // Without an eye the default +z makes billboards face +z.
    vector to_eye{0, 0, 1};
    eye_offset(this, &to_eye);
    if (s_object3dinst_use_hires_version(this)) {
        draw_hires(this, obj, to_eye);
    } else if (get_gl_options_mode() != gl_set::reflections) {
        object3d_light_faces faces{};
        if (obj->lowres_billboard) apply_billboard(this, to_eye);
        // A low-resolution billboard is turned to the eye and draws every face; otherwise faces
        // may be left out just as in the high path.
        s_object3d_draw_lowres(obj, !obj->lowres_billboard && light_faces(this, &faces) ? &faces : nullptr);
    }
    if (naming) glPopName();
}

void s_object3dinst::draw_shadow_volume_hook(const vector& light_dir, int flag, s_object** shadow_cache)
{
    if (!object3d) return;
    // Shadows use the low-resolution model while the instance is drawn in low resolution, subject
    // to casting_model's fallbacks.
    s_object3d_draw_shadow_volume(object3d.get(), s_sgnode_get_world_matrix(this), light_dir, flag != 0,
                                  !s_object3dinst_use_hires_version(this), shadow_cache);
}

float s_object3dinst::shadow_reach_hook(const vector& light_dir, float max_length)
{
    if (!object3d) return 0;
    // The reach covers both versions, so the shadow box does not change with the version drawn
    // this frame.
    return s_object3d_shadow_reach(object3d.get(), s_sgnode_get_world_matrix(this), light_dir, max_length);
}

s_bounding_volume* s_object3dinst::create_local_drawable_bv()
{
    s_bounding_volume* bv = object3d ? s_model_create_bounding_volume(object3d->drawable_model.get()) : nullptr;
    // Falls back to the base class's volume when there is no template or it yields none.
    return bv ? bv : s_sgnode::create_local_drawable_bv();
}

s_object* s_object3dinst::get_collidable_object()
{
    return object3d ? s_object3d_get_collidable_object(object3d.get()) : nullptr;
}

std::vector<s_object*> s_object3dinst::get_collision_response_list()
{
    // The instance's own responses replace the template's while the list has entries; an empty
    // list means the template's apply.
    if (!collision_response_list.empty()) {
        std::vector<s_object*> out;
        for (const auto& r : collision_response_list) out.push_back(r.get());
        return out;
    }
    return object3d ? s_object3d_get_collision_response_list(object3d.get()) : std::vector<s_object*>{};
}

bool s_object3dinst::is_transparent() { return object3d && s_object3d_is_transparent(object3d.get()); }

std::uint32_t s_object3dinst::get_drawable_uid()
{
    if (!object3d) return 0;
    // The uid follows the current resolution, so copies drawing the same version share one uid.
    return s_object3d_drawable_uid(object3d.get(), s_object3dinst_use_hires_version(this));
}

void s_object3dinst_set_object3d(s_object3dinst* inst, s_object3d* obj)
{
    // A null obj detaches the template.
    inst->object3d = s_ref<s_object3d>(obj);
    // The node is filed at most once and only for a template with a collidable object; detaching
    // never removes it from the octree.
    if (obj && !inst->in_octree && s_object3d_get_collidable_object(obj)) {
        auto& env = scene_get_hooks();
        // The scene octree files the node once; it follows the node's moves through update listeners.
        if (env.insert_into_octree) {
            env.insert_into_octree(inst);
            inst->in_octree = true;
        }
    }
    // The drawable and collidable volumes come from the template.
    s_sgnode_set_drawable_bv_dirty(inst);
    s_sgnode_set_collidable_bv_dirty(inst);
    // A copy of the listener table is iterated so a callback may add or remove listeners.
    for (auto& entry : std::vector<s_sgnode::listener_entry>(inst->update_listeners))
        entry.callback(entry.listener.get(), inst);
}

s_object3d* s_object3dinst_get_object3d(const s_object3dinst* inst) { return inst->object3d.get(); }

void s_object3dinst_set_normal(s_object3dinst* inst, vector n)
{
    // Example: (3, 7, 4) has horizontal length 5 and becomes (0.6, 0, 0.8).
    float len = std::sqrt(n.x * n.x + n.z * n.z);
    if (!(len > 1e-6f) || !std::isfinite(len)) inst->normal = {0, 0, 1};
    else inst->normal = {n.x / len, 0, n.z / len};
}

vector s_object3dinst_get_normal(const s_object3dinst* inst) { return inst->normal; }

s_class* s_object3dinst_get_class() { return g_class; }

void s_object3dinst_register_class()
{
    using I = s_object3dinst;
    s_class_def<I> def("s_object3dinst", "Three dimensional scene object", s_sgnode_get_class());
    def.property<s_type::object>(
        "object3d", "The s_object3d object used by this node", s_access::rw,
        [](I& i) { return static_cast<s_object*>(i.object3d.get()); },
        [](I& i, s_object* const& obj) {
            // A null object is accepted and detaches the template.
            if (obj && !s_object_is_a(obj, s_object3d_get_class())) {
                s_script_set_error_msg("'%s' is not an instance of s_object3d", s_object_get_name(obj));
                return false;
            }
            s_object3dinst_set_object3d(&i, static_cast<s_object3d*>(obj));
            return true;
        });
    def.property<s_type::object_list>(
        "collision_response_list", "List of collision response objects", s_access::rw,
        [](I& i) {
            std::vector<s_object*> out;
            for (const auto& r : i.collision_response_list) out.push_back(r.get());
            return out;
        },
        [](I& i, const std::vector<s_object*>& v) {
            // Every entry is checked before any is stored, so a rejected list leaves the previous
            // one untouched.
            s_class* cls = s_script_lookup_class("s_collision_response");
            for (s_object* obj : v) {
                if (!obj) return s_script_set_error_msg("collision responses may not be null"), false;
                if (!cls || !s_object_is_a(obj, cls))
                    return s_script_set_error_msg("%s is not an s_collision_response", s_object_get_name(obj)), false;
            }
            std::vector<s_ref<s_object>> fresh;
            for (s_object* obj : v) fresh.emplace_back(obj);
            i.collision_response_list = std::move(fresh);
            return true;
        });
    def.member("use_normal", "Orient according to set normal (not eye pt)", &I::use_normal);
    def.property<s_type::scalar_list>(
        "normal", "Orientation", s_access::rw,
        [](I& i) { return std::vector<float>{i.normal.x, i.normal.y, i.normal.z}; },
        [](I& i, const std::vector<float>& v) {
            // s_object3dinst_set_normal flattens and normalises the value, so reading it back can
            // differ from what was written.
            s_object3dinst_set_normal(&i, {v[0], v[1], v[2]});
            return true;
        },
        3);
    g_class = def.register_class();
}
